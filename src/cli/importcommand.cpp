#include "cli/commands.h"

#include "bank/questionbank.h"
#include "import/importer.h"

int runImport(const QStringList &args)
{
    QStringList files = args;
    const bool replace = files.removeAll(QStringLiteral("--replace")) > 0;
    if (files.size() != 1 || files.first().startsWith(u'-')) {
        err() << "qinghe-cli: 用法: qinghe-cli import [--replace] 文件\n";
        return ExitUsage;
    }

    QuestionBank bank;
    QString error;
    if (!bank.open(QStringLiteral("tkb.mdb"), &error)) {
        err() << error << "\n";
        return ExitFailure;
    }
    const ImportResult result = importWorkbook(bank, files.first(), replace);
    if (!result.ok) {
        err() << importFailureMessage(result) << "\n" << result.detail << "\n";
        return ExitFailure;
    }
    out() << importSuccessMessage(result.count) << "\n";
    return ExitOk;
}
