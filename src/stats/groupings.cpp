/*
 * Holds the grouping list's item texts and maps a text back to its position by exact,
 * case-sensitive comparison; unmatched text gives -1.
 */
#include "stats/groupings.h"

const std::array<QString, 5> StatisticsGroupingNames{
    QStringLiteral("题型"), QStringLiteral("知识点"), QStringLiteral("题型-知识点"),
    QStringLiteral("知识点-题型"), QStringLiteral("使用次数")};

int statisticsGroupingFromName(const QString &name)
{
    for (std::size_t i = 0; i < StatisticsGroupingNames.size(); ++i) {
        if (StatisticsGroupingNames[i] == name)
            return int(i);
    }
    return -1;
}
