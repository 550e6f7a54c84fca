#include "bank/banklocation.h"
#include "bank/questionbank.h"
#include "cli/commands.h"

// Implements qinghe-cli copy. It checks both locations with BankLocation::problem, then runs
// QuestionBank::copy with a progress callback. Progress goes to standard error, which keeps
// standard output for the success line.
int runCopy(const QStringList &args)
{
    if (args.size() != 2) {
        err() << "用法: qinghe-cli copy 来源 目标\n"
                 "  来源、目标: 题库文件的路径，或 postgresql://用户@服务器[:端口]/数据库\n";
        return ExitUsage;
    }
    for (const QString &location : args) {
        if (const QString why = BankLocation::problem(location); !why.isEmpty()) {
            err() << "qinghe-cli copy: " << why << '\n';
            return ExitUsage;
        }
    }
    // A line per tenth of each table: a million questions take minutes.
    int shown = -1;
    QString current;
    const auto progress = [&](const QString &table, qint64 done, qint64 total) {
        // Progress counts in tenths: 2500 of 10000 gives 2, and a line prints only when the table
        // or the tenth changes. A total of 0 counts as done.
        const int tenth = total > 0 ? int(done * 10 / total) : 10;
        if (table == current && tenth == shown)
            return;
        current = table;
        shown = tenth;
        err() << "复制 " << table << "：" << done << "/" << total << '\n';
        err().flush();
    };
    QString error;
    if (!QuestionBank::copy(args[0], args[1], &error, progress)) {
        err() << error << '\n';
        return ExitFailure;
    }
    out() << "已把题库 " << BankLocation::displayName(args[0]) << " 复制到 "
          << BankLocation::displayName(args[1]) << "。\n";
    return ExitOk;
}
