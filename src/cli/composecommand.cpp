#include "bank/questionbank.h"
#include "cli/commands.h"
#include "compose/document.h"
#include "compose/docxwriter.h"
#include "compose/ownfiles.h"
#include "compose/paperoptions.h"
#include "compose/paperwriter.h"
#include "compose/settingsfile.h"
#include "compose/versions.h"

#include <QRandomGenerator>

#include <optional>

namespace {

int usage(const QString &problem)
{
    err() << "qinghe-cli compose: " << problem << "\n"
          << "用法: qinghe-cli compose -o 试卷.docx [--seed N] [--versions N] [--key 答案.docx]\n";
    return ExitUsage;
}

} // namespace

int runCompose(const QStringList &args)
{
    QString output;
    QString keyOutput;
    std::optional<quint32> seed;
    std::optional<int> versions;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &arg = args[i];
        const bool takesValue =
            arg == u"-o" || arg == u"--seed" || arg == u"--versions" || arg == u"--key";
        if (takesValue && i + 1 >= args.size())
            return usage(arg + QStringLiteral(" 缺少参数"));
        if (arg == u"-o") {
            output = args[++i];
        } else if (arg == u"--key") {
            keyOutput = args[++i];
            if (keyOutput.isEmpty())
                return usage(QStringLiteral("--key 缺少参数"));
        } else if (arg == u"--seed") {
            bool ok = false;
            seed = args[++i].toUInt(&ok);
            if (!ok)
                return usage(QStringLiteral("--seed 应为 0 到 4294967295 的整数"));
        } else if (arg == u"--versions") {
            bool ok = false;
            versions = args[++i].toInt(&ok);
            if (!ok || *versions < 1 || *versions > MaxVersions)
                return usage(QStringLiteral("--versions 应为 1 到 %1 的整数").arg(MaxVersions));
        } else {
            return usage(QStringLiteral("未知参数 ") + arg);
        }
    }
    if (output.isEmpty())
        return usage(QStringLiteral("缺少 -o 试卷文件"));

    QString error;
    const QString bankPath = QStringLiteral("tkb.mdb");
    const SettingsFile ini(QStringLiteral("lumo.ini"));
    if (!ini.isUsable(&error)) {
        err() << error << "\n"
              << "qinghe-cli compose: 组卷未完成，未写入 " << output << "\n";
        return ExitFailure;
    }
    VersionOptions options = readVersionOptions(ini);
    if (versions)
        options.versions = *versions;
    // Here the key is made when a file is named for it, and only then.
    options.answerKey = !keyOutput.isEmpty();
    QStringList targets;
    for (int i = 0; i < options.versions; ++i)
        targets << (options.versions == 1 ? output : versionFilePath(output, i));
    if (options.answerKey)
        targets << keyOutput;
    for (qsizetype i = 0; options.answerKey && i < options.versions; ++i) {
        if (sameFile(keyOutput, targets[i])) {
            err() << "qinghe-cli compose: 参考答案不能写入 " << keyOutput << "，那会覆盖试卷 "
                  << targets[i] << "\n";
            return ExitFailure;
        }
    }
    for (const QString &target : std::as_const(targets)) {
        if (const auto own = ownFileAt(target, bankPath, ini.path())) {
            err() << "qinghe-cli compose: 试卷不能写入 " << target << "，那会覆盖" << *own << "\n";
            return ExitFailure;
        }
    }

    QuestionBank bank;
    if (!bank.open(bankPath, &error)) {
        err() << error << "\n"
              << "qinghe-cli compose: 无法打开题库 tkb.mdb\n";
        return ExitFailure;
    }
    QRandomGenerator random = seed ? QRandomGenerator(*seed) : QRandomGenerator::securelySeeded();
    ComposedPapers papers;
    if (!composePapers(bank, ini, random, options, &papers, &error)) {
        err() << error << "\n"
              << "qinghe-cli compose: 组卷未完成，未写入 " << output << "\n";
        return ExitFailure;
    }
    QList<DocxFile> files;
    for (qsizetype i = 0; i < papers.papers.size(); ++i)
        files.append({&papers.papers[i], targets[i]});
    if (papers.key)
        files.append({&*papers.key, keyOutput});
    if (const auto failed = writeDocxFiles(files, &error)) {
        const bool key = papers.key && *failed == files.size() - 1;
        err() << (key ? "参考答案" : "试卷") << "无法写入 " << files[*failed].path << "\n"
              << "qinghe-cli compose: " << error << "\n";
        return ExitFailure;
    }
    return ExitOk;
}
