#pragma once

#include "bank/bankfixture.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

// The small bank most statistics tests count: six questions by type code and
// knowledge point, one of them without a knowledge point.
inline void addSmallBank(BankFixture &fixture)
{
    const QList<QPair<int, QString>> questions{
        {0, QStringLiteral("力学")}, {0, QStringLiteral("力学")}, {0, QStringLiteral("光学")},
        {1, QStringLiteral("力学")}, {2, QStringLiteral("光学")}, {3, QString()}};
    for (const auto &[type, point] : questions)
        fixture.add(type, QStringLiteral("题干"), false, point);
}

// Runs one statement on the bank file over a connection of its own, as
// another program would.
inline bool runRawSql(const QString &path, const QString &statement, QString *error)
{
    const QString name = QUuid::createUuid().toString();
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        if (db.open()) {
            QSqlQuery query(db);
            ok = query.exec(statement);
            if (!ok)
                *error = query.lastError().text();
        } else {
            *error = db.lastError().text();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}
