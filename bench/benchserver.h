#pragma once

// Banks on the PostgreSQL server that bench/run starts (scripts/pgcluster.sh):
// QINGHE_BENCH_PG is its admin URL, PGPASSWORD its password. Without it the
// benchmarks measure the bank file only.

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QUrl>

inline QString benchServer()
{
    return qEnvironmentVariable("QINGHE_BENCH_PG");
}

// Runs one statement on the server's admin database; false with *error set.
inline bool runOnBenchServer(const QString &statement, QString *error)
{
    const QUrl admin(benchServer());
    const QString connection = QStringLiteral("bench-admin");
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connection);
        db.setHostName(admin.host());
        db.setPort(admin.port());
        db.setUserName(admin.userName());
        db.setDatabaseName(admin.path().mid(1));
        QSqlQuery query(db);
        ok = db.open() && query.exec(statement);
        if (!ok)
            *error = db.isOpen() ? query.lastError().text() : db.lastError().text();
    }
    QSqlDatabase::removeDatabase(connection);
    return ok;
}

// A new empty database named name (dropped first if a killed run left it),
// as a bank location; empty with *error set.
inline QString newBenchDatabase(const QString &name, QString *error)
{
    if (!runOnBenchServer(QStringLiteral("drop database if exists \"%1\"").arg(name), error) ||
        !runOnBenchServer(QStringLiteral("create database \"%1\"").arg(name), error))
        return {};
    QUrl url(benchServer());
    url.setPath(u'/' + name);
    return url.toString();
}

// Once no bank has it open.
inline void dropBenchDatabase(const QString &name)
{
    QString error;
    runOnBenchServer(QStringLiteral("drop database if exists \"%1\"").arg(name), &error);
}
