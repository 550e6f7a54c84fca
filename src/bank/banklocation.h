#pragma once

// Where a bank lives: a file path, or a database on a PostgreSQL server named
// by a URL postgresql://user@host[:port]/dbname (postgres:// too).

#include <QString>

class QSqlDatabase;

namespace BankLocation {

bool isServer(const QString &location);

// Adds a connection (not yet open) to the server's database. The password
// never comes from the URL: libpq reads PGPASSWORD or ~/.pgpass itself. A URL
// that carries one, or names no host or database, is refused with a message.
bool addServerConnection(const QString &name, const QString &location, QString *error);

} // namespace BankLocation
