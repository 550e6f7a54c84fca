#pragma once

#include <QString>

class QSqlDatabase;

// The bank's tables on a PostgreSQL server: the same tables, fields and
// groupings as schema.cpp makes in a file, in the server's own terms. A table
// added to one is added to the other.
namespace ServerSchema {

// The version in the database's bank_schema table; 0 when it has none (an
// empty database, or tables made by hand).
bool readVersion(QSqlDatabase &db, int *version, QString *error);

// Makes the bank in an empty database, completes one made by hand, or
// upgrades an older one, in one transaction; on failure nothing is changed
// and *error holds the server's text.
bool upgrade(QSqlDatabase &db, int fromVersion, QString *error);

// What upgrade does, inside the caller's transaction: the copy of a bank
// makes the tables and fills them all or nothing.
bool build(QSqlDatabase &db, QString *error);

// Why a text with U+0000 cannot go to a server: its text type has no such
// character, and the driver would cut a statement short there without saying so.
inline constexpr QStringView NullCharacterRefused =
    u"文字中含有空字符（U+0000），服务器上的题库不能保存它";

} // namespace ServerSchema
