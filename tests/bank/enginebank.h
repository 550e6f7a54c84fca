#pragma once

// A new empty bank on either engine, for tests that run the same body on a
// bank file and on a bank on the tests' PostgreSQL cluster:
//
//   void tst::foo_data() { engineRows(); }
//   void tst::foo() { QINGHE_ENGINE_BANK(bank); ... bank.bank() ... }

#include "bank/questionbank.h"
#include "pgtestdb.h"

#include <QTemporaryDir>
#include <QTest>

inline void engineRows()
{
    QTest::addColumn<bool>("server");
    QTest::newRow("file") << false;
    QTest::newRow("server") << true;
}

class EngineBank
{
public:
    // A new location: a file path, or a new empty database. Empty with *why
    // set when there is none (PgTest::serverMissing says whether to skip).
    QString newLocation(bool server, QString *why)
    {
        if (server)
            return PgTest::newDatabase(why);
        return m_dir.filePath(QStringLiteral("bank%1.mdb").arg(++m_files));
    }

    // Creates the bank and opens it.
    bool setUp(bool server, QString *why)
    {
        m_location = newLocation(server, why);
        return !m_location.isEmpty() && QuestionBank::create(m_location, why) &&
               m_bank.open(m_location, why);
    }

    QuestionBank &bank() { return m_bank; }
    const QString &location() const { return m_location; }

    qint64 add(int type, const QString &stem, bool fixed = false, const QString &point = {})
    {
        Question q;
        q.题型 = type;
        q.题干 = stem;
        q.固定组卷 = fixed;
        q.知识点 = point;
        return add(q);
    }

    qint64 add(const Question &q)
    {
        qint64 id = 0;
        QString error;
        if (!m_bank.appendQuestion(q, &error, &id))
            QTest::qFail(qPrintable(error), __FILE__, __LINE__);
        return id;
    }

private:
    QTemporaryDir m_dir;
    int m_files = 0;
    QString m_location;
    QuestionBank m_bank;
};

// Declares `name`, a bank of the row's engine; skips when the server is not
// installed, fails when it cannot be made.
#define QINGHE_ENGINE_BANK(name)                                                                   \
    QFETCH(bool, server);                                                                          \
    EngineBank name;                                                                               \
    do {                                                                                           \
        QString why_;                                                                              \
        if (!name.setUp(server, &why_)) {                                                          \
            if (server && PgTest::serverMissing())                                                 \
                QSKIP(qPrintable(why_));                                                           \
            QFAIL(qPrintable(why_));                                                               \
        }                                                                                          \
    } while (false)
