/*
 * Helpers for the bank's SQL code. They turn a QSqlError from either SQLite or a server driver
 * into one message and one SQLite-style result code, reach the raw sqlite3 handle behind an open
 * QSqlDatabase, read a question row, and fetch one column of ids. errorText and errorCode both
 * tell the two engines apart with isServerError, and engineText rewords only busy and locked
 * failures. readIds sends a server's statement through QSqlQuery and an SQLite one straight
 * through the C API, on the handle from handle().
 */
#include "bank/sqlitesupport.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <sqlite3.h>

namespace {

// A server's failure carries its five-character SQLSTATE; SQLite's result
// codes have at most four digits.
bool isServerError(const QSqlError &error)
{
    // A five-character code marks a server SQLSTATE. An empty or numeric SQLite code such as "5"
    // or "517" fails this test and is treated as SQLite's.
    return error.nativeErrorCode().size() == 5;
}

// The server's first line without its "ERROR:  " (the details and the SQLSTATE follow it).
QString serverText(const QString &text)
{
    // Only the first line is kept: "ERROR:  x\nDETAIL: y" gives "x". A line with neither prefix
    // comes back trimmed but otherwise as it is.
    QString line = text.section(u'\n', 0, 0).trimmed();
    for (const QLatin1String severity : {QLatin1String("ERROR:"), QLatin1String("FATAL:")}) {
        if (line.startsWith(severity))
            return line.mid(severity.size()).trimmed();
    }
    return line;
}

} // namespace

QString BankSql::errorText(const QSqlError &error)
{
    // When there is no engine text at all, Qt's own combined text is returned as it is.
    if (error.databaseText().isEmpty())
        return error.text();
    if (isServerError(error))
        return engineText(errorCode(error), serverText(error.databaseText()));
    return engineText(errorCode(error), error.databaseText());
}

int BankSql::errorCode(const QSqlError &error)
{
    if (!isServerError(error))
        return error.nativeErrorCode().toInt() & 0xff;
    // Told as the nearest SQLite code, which the callers know.
    const QString state = error.nativeErrorCode();
    if (state == u"55P03" || state == u"40P01" || state == u"40001")
        return SQLITE_BUSY;
    if (state == u"25006")
        return SQLITE_READONLY;
    if (state == u"42501")
        return SQLITE_PERM;
    if (state == u"53100")
        return SQLITE_FULL;
    if (state.startsWith(u"08") || state.startsWith(u"57P"))
        return SQLITE_IOERR;
    // Any state not listed above yields 0, which matches no SQLite result code.
    return 0;
}

QString BankSql::engineText(int code, const QString &sqliteText)
{
    // The code is masked again, so an extended busy or locked code passed in directly still gets
    // the user message. Every other code keeps the engine's text unchanged.
    if ((code & 0xff) != SQLITE_BUSY && (code & 0xff) != SQLITE_LOCKED)
        return sqliteText;
    // %1 is the wait in whole seconds, 60 for BusyTimeoutMs 60000. %2 puts the engine's own text
    // in the brackets.
    return QStringLiteral("题库正被另一个程序使用（例如正在导入），等待 %1 秒后仍未空出，"
                          "请稍后再试。（%2）")
        .arg(BusyTimeoutMs / 1000)
        .arg(sqliteText);
}

QString BankSql::engineText(sqlite3 *db)
{
    return engineText(sqlite3_errcode(db), QString::fromUtf8(sqlite3_errmsg(db)));
}

void BankSql::setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

sqlite3 *BankSql::handle(const QSqlDatabase &db)
{
    if (!db.isOpen())
        return nullptr;
    const QVariant handle = db.driver()->handle();
    // The driver's QVariant holds the handle by pointer. Checking the type name first stops
    // another driver's handle from being read as sqlite3*.
    return handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0
               ? *static_cast<sqlite3 *const *>(handle.constData())
               : nullptr;
}

Question BankSql::readQuestion(const QSqlQuery &query)
{
    Question question;
    // Columns are read by position, so the select must list t's fields in QINGHE_QUESTION_FIELDS
    // order. A null 固定组卷 reads as 0, and so as false.
    question.id = query.value(0).toLongLong();
    question.题号 = query.value(1).toString();
    question.题干 = query.value(2).toString();
    question.A = query.value(3).toString();
    question.B = query.value(4).toString();
    question.C = query.value(5).toString();
    question.D = query.value(6).toString();
    question.E = query.value(7).toString();
    question.F = query.value(8).toString();
    question.答案 = query.value(9).toString();
    question.固定组卷 = query.value(10).toInt() != 0;
    question.知识点 = query.value(11).toString();
    question.题型 = query.value(12).toInt();
    question.解析 = query.value(13).toString();
    question.出处 = query.value(14).toString();
    return question;
}

std::optional<QList<qint64>> BankSql::readIds(const QSqlDatabase &connection, QStringView statement,
                                              const QVariantList &parameters, QString *error)
{
    if (connection.driverName() == u"QPSQL") {
        QSqlQuery query(connection);
        query.setForwardOnly(true);
        // If prepare fails, the values are still bound but exec is skipped, and lastError reports
        // the prepare failure.
        bool ok = query.prepare(statement.toString());
        for (const QVariant &parameter : parameters)
            query.addBindValue(parameter);
        QList<qint64> ids;
        if (ok && query.exec()) {
            while (query.next())
                ids.append(query.value(0).toLongLong());
            return ids;
        }
        setError(error, errorText(query.lastError()));
        return std::nullopt;
    }
    sqlite3 *db = handle(connection);
    if (!db) {
        setError(error, QStringLiteral("题库未打开"));
        return std::nullopt;
    }
    const QByteArray sql = statement.toUtf8();
    sqlite3_stmt *query = nullptr;
    // A failed prepare leaves query null and rc not OK. Binding then never starts, the step loop
    // never runs, and the failure is reported below.
    int rc = sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &query, nullptr);
    for (int i = 0; rc == SQLITE_OK && i < parameters.size(); ++i) {
        const QVariant &parameter = parameters[i];
        // An invalid QVariant leaves its ?N unbound, which SQLite reads as NULL. Indexes still
        // follow list positions, so parameter i is always ?(i+1).
        if (!parameter.isValid())
            continue;
        if (parameter.typeId() == QMetaType::Int || parameter.typeId() == QMetaType::LongLong) {
            rc = sqlite3_bind_int64(query, i + 1, parameter.toLongLong());
        } else {
            const QByteArray text = parameter.toString().toUtf8();
            // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because text is freed
            // at the end of this iteration.
            rc = sqlite3_bind_text(query, i + 1, text.constData(), int(text.size()),
                                   SQLITE_TRANSIENT);
        }
    }
    QList<qint64> ids;
    // Steps until SQLITE_DONE or an error. Each SQLITE_ROW appends column 0 as a 64-bit id.
    while (rc == SQLITE_OK || rc == SQLITE_ROW) {
        rc = sqlite3_step(query);
        if (rc == SQLITE_ROW)
            ids.append(sqlite3_column_int64(query, 0));
    }
    // The message is read before finalize, while the failed step is still the connection's latest
    // error.
    if (rc != SQLITE_DONE)
        setError(error, engineText(db));
    // Runs on every path, including a failed prepare where query is null, which sqlite3_finalize
    // accepts.
    sqlite3_finalize(query);
    if (rc != SQLITE_DONE)
        return std::nullopt;
    return ids;
}

QString BankSql::idsAsJson(const QList<qint64> &ids)
{
    QByteArray json;
    // Reserves about eight bytes per id plus the brackets. For example, {3, 17} gives "[3,17]" and
    // an empty list gives "[]". Digits, commas and minus signs are all Latin-1, so fromLatin1 is
    // exact.
    json.reserve(ids.size() * 8 + 2);
    json += '[';
    for (qsizetype i = 0; i < ids.size(); ++i) {
        if (i)
            json += ',';
        json += QByteArray::number(ids[i]);
    }
    json += ']';
    return QString::fromLatin1(json);
}
