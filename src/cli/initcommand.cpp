#include "cli/commands.h"

#include "bank/questionbank.h"

int runInit(const QStringList &args)
{
    if (!args.isEmpty()) {
        err() << "qinghe-cli: init 不带参数\n";
        return ExitUsage;
    }
    QString error;
    if (!QuestionBank::create(QStringLiteral("tkb.mdb"), &error)) {
        err() << error << "\n";
        return ExitFailure;
    }
    out() << "已新建空题库 tkb.mdb。\n";
    return ExitOk;
}
