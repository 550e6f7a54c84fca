/*
 * Implements qinghe-cli compose. It parses the options and reads the version options from
 * lumo.ini. It then checks the target files, opens the bank, composes with a seeded generator,
 * writes the papers and records them with their seed. Every failure before the write prints why on
 * standard error and leaves no file written. A failure to record comes after the files exist and
 * only warns.
 */
#include "bank/banklocation.h"
#include "bank/questionbank.h"
#include "cli/commands.h"
#include "cli/paperfiles.h"
#include "compose/paperhistory.h"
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
        // Each option that takes a value needs one more argument; checking here lets every branch
        // below take args[++i] without going past the end.
        if (takesValue && i + 1 >= args.size())
            return usage(arg + QStringLiteral(" 缺少参数"));
        if (arg == u"-o") {
            output = args[++i];
        } else if (arg == u"--key") {
            keyOutput = args[++i];
            // An empty key path would mean that no key is made, so an explicit empty value is
            // refused.
            if (keyOutput.isEmpty())
                return usage(QStringLiteral("--key 缺少参数"));
        } else if (arg == u"--seed") {
            bool ok = false;
            // toUInt fails on negatives and on values above 4294967295, so every accepted seed
            // fits quint32.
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
    const SettingsFile ini(QStringLiteral("lumo.ini"));
    if (!ini.isUsable(&error)) {
        err() << error << "\n"
              << "qinghe-cli compose: 组卷未完成，未写入 " << output << "\n";
        return ExitFailure;
    }
    VersionOptions options = readVersionOptions(ini);
    // A count given on the command line overrides the one from lumo.ini.
    if (versions)
        options.versions = *versions;
    // Here the key is made when a file is named for it, and only then.
    options.answerKey = !keyOutput.isEmpty();
    // The targets are checked before the bank is opened, so a clash costs no composing work.
    const auto targets =
        paperTargets(QStringLiteral("compose"), output, options.versions, keyOutput, ini);
    if (!targets)
        return ExitFailure;

    QuestionBank bank;
    if (!bank.open(bankLocation(), &error)) {
        err() << error << "\n"
              << "qinghe-cli compose: 无法打开题库 " << BankLocation::displayName(bankLocation())
              << "\n";
        return ExitFailure;
    }
    // A seed of its own is recorded with the paper all the same.
    if (!seed)
        seed = QRandomGenerator::system()->generate();
    // The generator is seeded explicitly, so the seed saved by recordPapers is the one that
    // produced these papers.
    QRandomGenerator random(*seed);
    ComposedPapers papers;
    if (!composePapers(bank, ini, random, options, &papers, &error)) {
        err() << error << "\n"
              << "qinghe-cli compose: 组卷未完成，未写入 " << output << "\n";
        return ExitFailure;
    }
    if (!writePaperFiles(QStringLiteral("compose"), papers, *targets))
        return ExitFailure;
    // Notes from composing are printed only once the files are written.
    for (const QString &note : std::as_const(papers.notes))
        err() << note << "\n";
    // The paper is written; a bank that cannot keep it (read-only) only loses its record.
    if (!recordPapers(bank, papers, *seed, &error))
        err() << "qinghe-cli compose: 试卷未记入试卷记录：" << error << "\n";
    return ExitOk;
}
