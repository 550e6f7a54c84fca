/*
 * Implements the stats command: it maps an optional grouping name to its index, defaulting to the
 * first of StatisticsGroupingNames, asks the bank for that grouping's table and prints its columns
 * and rows as tab-separated lines.
 */
#include "bank/questionbank.h"
#include "cli/commands.h"
#include "stats/groupings.h"

using namespace Qt::StringLiterals;

namespace {

const QString StatsUsage =
    u"用法: qinghe-cli stats [题型|知识点|题型-知识点|知识点-题型|使用次数]\n"_s;

} // namespace

int runStats(const QStringList &args)
{
    if (args.size() > 1) {
        err() << StatsUsage;
        return ExitUsage;
    }
    const QString name = args.value(0, StatisticsGroupingNames[0]);
    const int grouping = statisticsGroupingFromName(name);
    // A negative index means the name matched no grouping.
    if (grouping < 0) {
        err() << u"qinghe-cli: 未知的统计方式 "_s << name << u'\n' << StatsUsage;
        return ExitUsage;
    }

    QuestionBank bank;
    if (!openBank(bank))
        return ExitFailure;
    QString error;
    const std::optional<StatisticsTable> table = bank.openStatistics(grouping, &error);
    if (!table) {
        err() << error << u'\n';
        return ExitFailure;
    }
    out() << tabLine(table->columns);
    for (const QStringList &row : table->rows)
        out() << tabLine(row);
    return ExitOk;
}
