#include "cli/commands.h"

#include "bank/questionbank.h"
#include "import/importer.h"

int runImport(const QStringList &args)
{
    QStringList files = args;
    const bool replace = files.removeAll(QStringLiteral("--replace")) > 0;
    const bool skip = files.removeAll(QStringLiteral("--skip-duplicates")) > 0;
    if (files.size() != 1 || files.first().startsWith(u'-')) {
        err() << "qinghe-cli: 用法: qinghe-cli import [--replace] [--skip-duplicates] 文件\n";
        return ExitUsage;
    }

    QuestionBank bank;
    if (!openBank(bank))
        return ExitFailure;
    SkipDuplicates skipDuplicates;
    if (skip)
        skipDuplicates = [] { return true; };
    const ImportResult result =
        importWorkbook(bank, files.first(), replace, {}, {}, skipDuplicates);
    if (!result.ok) {
        err() << importFailureMessage(result) << "\n" << result.detail << "\n";
        return ExitFailure;
    }
    out() << importSuccessMessage(result.count) << "\n";
    if (skip)
        out() << duplicatesSkippedMessage(result.skipped) << "\n";
    return ExitOk;
}
