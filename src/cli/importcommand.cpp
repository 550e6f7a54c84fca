/*
 * Implements qinghe-cli import. With --check it only checks the workbook. Otherwise it imports the
 * workbook into the bank, emptying the bank first with --replace and skipping duplicates with
 * --skip-duplicates. The flags may stand anywhere; exactly one file argument must remain.
 */
#include "cli/commands.h"

#include "bank/bankbackup.h"
#include "bank/questionbank.h"
#include "import/importcheck.h"
#include "import/importer.h"

namespace {

// Reads the whole file and writes nothing: the bank is not even opened.
int runCheck(const QString &file)
{
    const ImportCheck check = checkWorkbook(file);
    // Each problem is a data line on standard output; only the failure verdict goes to standard
    // error.
    for (const RowProblem &problem : check.problems)
        out() << problemLine(problem) << "\n";
    if (!check.ok()) {
        err() << QStringLiteral("共 %1 处问题，工作簿不能导入。").arg(check.problems.size())
              << "\n";
        return ExitFailure;
    }
    out() << QStringLiteral("未发现问题，可以导入 %1 条记录。").arg(check.count) << "\n";
    return ExitOk;
}

} // namespace

int runImport(const QStringList &args)
{
    QStringList files = args;
    // removeAll also drops repeats, so a flag given twice counts as given once.
    const bool replace = files.removeAll(QStringLiteral("--replace")) > 0;
    const bool skip = files.removeAll(QStringLiteral("--skip-duplicates")) > 0;
    const bool check = files.removeAll(QStringLiteral("--check")) > 0;
    // --check writes nothing, so combining it with --replace or --skip-duplicates is a usage
    // error.
    if (files.size() != 1 || files.first().startsWith(u'-') || (check && (replace || skip))) {
        err() << "qinghe-cli: 用法: qinghe-cli import [--replace] [--skip-duplicates] 文件\n"
                 "                 qinghe-cli import --check 文件\n";
        return ExitUsage;
    }
    if (check)
        return runCheck(files.first());

    QuestionBank bank;
    if (!openBank(bank))
        return ExitFailure;
    QString error;
    // Emptying first destroys the questions: a copy to go back to comes first.
    if (replace && !bank.backUp(&error)) {
        err() << error << "\n" << QStringLiteral("题库未做任何改动。") << "\n";
        return ExitFailure;
    }
    // For a server bank the message ServerBankNotCopied goes to standard error before the import
    // goes ahead.
    if (replace && bank.isServer())
        err() << ServerBankNotCopied << "\n";
    SkipDuplicates skipDuplicates;
    // Without the flag an empty SkipDuplicates is passed; with it, the callback answers yes for
    // every duplicate.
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
