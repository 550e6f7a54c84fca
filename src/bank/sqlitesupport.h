#pragma once

// What the bank's own files share about talking to SQLite. Only src/bank
// includes this.

#include "bank/question.h"

#include <QList>
#include <QString>
#include <QStringView>
#include <QVariant>

#include <optional>

class QSqlDatabase;
class QSqlError;
class QSqlQuery;
class QVariant;
struct sqlite3;

namespace BankSql {

// How long a statement waits for another connection's lock before it fails.
// With WAL a reader waits only while another process recovers or checkpoints
// the log, which may take long after a large import; a writer waits for
// another process's import to end.
inline constexpr int BusyTimeoutMs = 60000;

// SQLite's or the server's own message when there is one, else Qt's; see engineText().
QString errorText(const QSqlError &error);

// The primary SQLite result code of a failure; a server's as the nearest of
// them (busy, read-only, no permission, disk full, connection lost as I/O);
// 0 when none fits.
int errorCode(const QSqlError &error);

// SQLite's message for a failure with result code `code`. A lock that outlasted
// the wait is said in words a user can act on, SQLite's text in brackets.
QString engineText(int code, const QString &sqliteText);
QString engineText(sqlite3 *db);

// Error out-parameters may be null: the caller does not want the text.
void setError(QString *error, const QString &text);

// The connection's own SQLite handle, for what QSqlQuery makes slow; nullptr
// when the connection is not open.
sqlite3 *handle(const QSqlDatabase &db);

// A question from a row whose first columns are t's fields in statements.h's order.
Question readQuestion(const QSqlQuery &query);

// Runs a statement whose parameters (ints or texts, ?1, ?2, ... in order; an
// invalid one stays unbound) yield one column of ids, straight through SQLite:
// through QSqlQuery a million rows take several times as long. A server's
// statement goes through QSqlQuery.
std::optional<QList<qint64>> readIds(const QSqlDatabase &db, QStringView statement,
                                     const QVariantList &parameters, QString *error);

// The ids as a JSON array, for statements that take a list of ids in one parameter.
QString idsAsJson(const QList<qint64> &ids);

} // namespace BankSql
