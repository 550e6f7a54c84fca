/*
 * Creates a new, empty PostgreSQL database on each call, on the test cluster whose state is kept
 * as small files in the directory named by QINGHE_TEST_PG_DIR: a "missing" marker, the admin "url"
 * and its "password". adminUrl checks those files in that order and exports the password to
 * PGPASSWORD. newDatabase then opens an admin connection from that URL, runs create database under
 * a unique name and returns the same URL pointing at the new database. QINGHE_NEW_PG_DATABASE
 * wraps newDatabase for a test function: it skips when serverMissing holds and fails on any other
 * error.
 */
#pragma once

// Fresh databases on the tests' throw-away PostgreSQL cluster (scripts/pgcluster.sh,
// started by CTest for tests added with the PG option).
//
//   QINGHE_NEW_PG_DATABASE(url);   // skips when the server is not installed, else fails
//                                  // unless url names a new empty database

#include <QAtomicInt>
#include <QCoreApplication>
#include <QFile>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QUrl>

namespace PgTest {

inline QString clusterFile(const QString &name)
{
    // With the variable empty the result is "/" followed by the name, so callers check the
    // variable first.
    return qEnvironmentVariable("QINGHE_TEST_PG_DIR") + u'/' + name;
}

inline QString readLine(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Returns empty when the file is missing or cannot be opened; trimmed drops the trailing
    // newline the file is written with.
    return QString::fromUtf8(file.readAll()).trimmed();
}

// True only when the server programs are missing: the one reason to skip.
inline bool serverMissing()
{
    return !qEnvironmentVariableIsEmpty("QINGHE_TEST_PG_DIR") &&
           QFile::exists(clusterFile(QStringLiteral("missing")));
}

// The cluster's admin URL; sets PGPASSWORD for this process (and its children).
inline QString adminUrl(QString *why)
{
    // why must not be null: every failure below writes to it before returning an empty URL.
    if (qEnvironmentVariableIsEmpty("QINGHE_TEST_PG_DIR")) {
        *why = QStringLiteral("QINGHE_TEST_PG_DIR is not set: run the test through ctest, "
                              "which starts the PostgreSQL cluster");
        return {};
    }
    if (serverMissing()) {
        *why = QStringLiteral("server tests skipped: ") +
               readLine(clusterFile(QStringLiteral("missing"))) +
               QStringLiteral(" (apt-get install postgresql)");
        return {};
    }
    const QString url = readLine(clusterFile(QStringLiteral("url")));
    const QString password = readLine(clusterFile(QStringLiteral("password")));
    if (url.isEmpty() || password.isEmpty()) {
        *why = QStringLiteral("the PostgreSQL test cluster did not start (see pg_cluster_start)");
        return {};
    }
    // The connection in newDatabase sets no password of its own, so libpq takes it from this
    // variable.
    qputenv("PGPASSWORD", password.toUtf8());
    return url;
}

// A new empty database, as a bank location; empty with *why set when there is none.
inline QString newDatabase(QString *why)
{
    // Cleared first, so an empty why afterwards means success, both for the check below and for
    // the macro.
    why->clear();
    const QString admin = adminUrl(why);
    if (admin.isEmpty())
        return {};
    // The pid separates concurrent test processes, the counter separates calls within one process,
    // and the random part guards against a reused pid. For example, pid 4711 on its first call
    // gives a name like test_4711_0_123456789.
    static QAtomicInt counter;
    const QString name = QStringLiteral("test_%1_%2_%3")
                             .arg(QCoreApplication::applicationPid())
                             .arg(counter.fetchAndAddRelaxed(1))
                             .arg(QRandomGenerator::global()->generate());
    QUrl url(admin);
    const QString connection = QStringLiteral("pgtest-admin-") + name;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connection);
        db.setHostName(url.host());
        db.setPort(url.port());
        db.setUserName(url.userName());
        // The URL path is "/dbname"; mid(1) drops the slash to give the database name.
        db.setDatabaseName(url.path().mid(1));
        if (!db.open()) {
            *why = QStringLiteral("cannot reach the PostgreSQL test cluster: ") + db.lastError().text();
        } else {
            QSqlQuery query(db);
            if (!query.exec(QStringLiteral("create database \"%1\"").arg(name)))
                *why = QStringLiteral("cannot create a test database: ") + query.lastError().text();
        }
    }
    QSqlDatabase::removeDatabase(connection);
    // Either failure above leaves why set, and no URL is returned for it.
    if (!why->isEmpty())
        return {};
    // Host, port and user stay as in the admin URL; only the database part changes.
    url.setPath(u'/' + name);
    return url.toString();
}

} // namespace PgTest

// Declares url in the caller's scope, outside the do block, so the test can use it afterwards.
// QSKIP returns from the test function, so QFAIL is reached only when the server is present.
#define QINGHE_NEW_PG_DATABASE(url)                                                                \
    QString url;                                                                                   \
    do {                                                                                           \
        QString why_;                                                                              \
        url = PgTest::newDatabase(&why_);                                                          \
        if (url.isEmpty()) {                                                                       \
            if (PgTest::serverMissing())                                                           \
                QSKIP(qPrintable(why_));                                                           \
            QFAIL(qPrintable(why_));                                                               \
        }                                                                                          \
    } while (false)
