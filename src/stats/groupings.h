#pragma once

#include <QString>

#include <array>

// The items of the statistics dialog's grouping list, in order. An item's
// position is the grouping QuestionBank::openStatistics takes.
extern const std::array<QString, 5> StatisticsGroupingNames;

// The position of a grouping's item text; -1 when it is none of them.
int statisticsGroupingFromName(const QString &name);
