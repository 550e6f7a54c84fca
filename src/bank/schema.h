#pragma once

#include <QString>

class QSqlDatabase;

// The one place that knows the bank's tables. Each version of the program
// adds a step; a bank is brought from its version to the current one in a
// single transaction, so a failed upgrade leaves it as it was.
namespace Schema {

inline constexpr int CurrentVersion = 1;

// Builds the bank in an empty database (fromVersion 0) or upgrades one of an
// older version. On failure nothing is changed and *error holds SQLite's text.
bool upgrade(QSqlDatabase &db, int fromVersion, QString *error);

} // namespace Schema
