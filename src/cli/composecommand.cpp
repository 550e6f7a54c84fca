#include "bank/questionbank.h"
#include "cli/commands.h"
#include "compose/document.h"
#include "compose/docxwriter.h"
#include "compose/paperoptions.h"
#include "compose/paperwriter.h"
#include "compose/settingsfile.h"
#include "compose/versions.h"

#include <QFile>
#include <QRandomGenerator>

#include <optional>

namespace {

int usage(const QString &problem)
{
    err() << "qinghe-cli compose: " << problem << "\n"
          << "用法: qinghe-cli compose -o 试卷.docx [--seed N] [--versions N] [--key 答案.docx]\n";
    return ExitUsage;
}

// what names the document in the message: 试卷 or 参考答案.
bool writeFile(const Document &document, const QString &path, const QString &what)
{
    QString error;
    if (writeDocx(document, path, &error))
        return true;
    err() << what << "无法写入 " << path << "\n"
          << "qinghe-cli compose: " << error << "\n";
    return false;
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

    QuestionBank bank;
    QString error;
    if (!bank.open(QStringLiteral("tkb.mdb"), &error)) {
        err() << error << "\n"
              << "qinghe-cli compose: 无法打开题库 tkb.mdb\n";
        return ExitFailure;
    }
    const SettingsFile ini(QStringLiteral("lumo.ini"));
    VersionOptions options = readVersionOptions(ini);
    if (versions)
        options.versions = *versions;
    // Here the key is made when a file is named for it, and only then.
    options.answerKey = !keyOutput.isEmpty();
    QRandomGenerator random = seed ? QRandomGenerator(*seed) : QRandomGenerator::securelySeeded();
    ComposedPapers papers;
    if (!composePapers(bank, ini, random, options, &papers, &error)) {
        err() << error << "\n"
              << "qinghe-cli compose: 组卷未完成，未写入 " << output << "\n";
        return ExitFailure;
    }
    // All files or none: a failure takes back the ones written before it.
    QStringList written;
    auto write = [&written](const Document &document, const QString &path, const QString &what) {
        if (writeFile(document, path, what)) {
            written << path;
            return true;
        }
        for (const QString &done : std::as_const(written))
            QFile::remove(done);
        return false;
    };
    for (qsizetype i = 0; i < papers.papers.size(); ++i) {
        const QString path = papers.papers.size() == 1 ? output : versionFilePath(output, int(i));
        if (!write(papers.papers[i], path, QStringLiteral("试卷")))
            return ExitFailure;
    }
    if (papers.key && !write(*papers.key, keyOutput, QStringLiteral("参考答案")))
        return ExitFailure;
    return ExitOk;
}
