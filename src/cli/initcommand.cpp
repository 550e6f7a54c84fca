#include "cli/commands.h"

#include "bank/banklocation.h"
#include "bank/questionbank.h"

// Creates an empty bank at bankLocation() with QuestionBank::create. Any argument is a usage
// error, and a failure prints its reason on standard error.
int runInit(const QStringList &args)
{
    if (!args.isEmpty()) {
        err() << "qinghe-cli: init 不带参数\n";
        return ExitUsage;
    }
    QString error;
    if (!QuestionBank::create(bankLocation(), &error)) {
        err() << error << "\n";
        return ExitFailure;
    }
    out() << "已新建空题库 " << BankLocation::displayName(bankLocation()) << "。\n";
    return ExitOk;
}
