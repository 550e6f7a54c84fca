#pragma once

#include <QString>

class QSqlDatabase;

// Where the question bank is: a file (tkb.mdb by default) or a database on a
// PostgreSQL server, postgresql://user@host[:port]/dbname. The password never
// appears in a location: libpq reads it from PGPASSWORD or ~/.pgpass.
namespace BankLocation {

// The environment variable that names the bank for every program started with it.
inline constexpr char EnvironmentVariable[] = "QINGHE_BANK";

bool isServer(const QString &location);

// Why the location cannot be used (a password in it, a server address
// without host or database), or an empty text.
QString problem(const QString &location);

// The first that is set of given (the command line), QINGHE_BANK and stored
// (the program's settings); else fallback.
QString resolve(const QString &given, const QString &stored, const QString &fallback);

// A server location as a window shows it: "dbname（user@host:port）"; a file's path as it is.
QString displayName(const QString &location);

// Adds a connection (not yet open) to the server's database named by a
// location problem() finds nothing wrong with; else fails with its message.
// Other options of the URL (sslmode, …) go to libpq as they are.
bool addServerConnection(const QString &name, const QString &location, QString *error);

// A server location from its parts; port 0 leaves it out.
QString serverLocation(const QString &user, const QString &host, int port, const QString &database);

} // namespace BankLocation
