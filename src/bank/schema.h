#pragma once

#include <QString>

#include <functional>

class QSqlDatabase;

// The one place that knows the bank's tables. Each version of the program
// adds a step; a bank is brought from its version to the current one in a
// single transaction, so a failed upgrade leaves it as it was.
namespace Schema {

inline constexpr int CurrentVersion = 5;

// Told the percentage done of a long step (filling the search index of a bank
// that had none).
using Progress = std::function<void(int percent)>;

// Builds the bank in an empty database (fromVersion 0) or upgrades one of an
// older version. On failure nothing is changed and *error holds SQLite's text.
bool upgrade(QSqlDatabase &db, int fromVersion, QString *error, const Progress &progress = {});

// A bank of version 0 whose tables were made by hand or by another tool keeps
// its own tables and version; it gets the indexes and statistics groupings it
// lacks, and unset 固定组卷 flags become 0, all in one transaction. On failure
// nothing is changed and *error holds SQLite's text.
bool completeHandMade(QSqlDatabase &db, QString *error, const Progress &progress = {});

// Makes what Derived lacks (and fills it), inside the caller's transaction:
// the bank's clear drops the tables kept by triggers and has them made anew.
bool remakeDerived(QSqlDatabase &db, QString *error);

} // namespace Schema
