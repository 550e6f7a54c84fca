#pragma once

#include "bank/bankfixture.h"
#include "bank/banklocation.h"
#include "bank/questionbank.h"
#include "clirun.h"
#include "compose/settingsfile.h"
#include "pgtestdb.h"

#include <QTemporaryDir>
#include <QTest>

#include <memory>

// A real bank and lumo.ini in a fresh temporary folder. The bank is a file
// there, or with server a new database on the tests' PostgreSQL cluster
// (why() then says why there is none).
class ComposeFixture
{
public:
    explicit ComposeFixture(bool server = false)
        : m_ini(m_dir.filePath(QStringLiteral("lumo.ini")))
    {
        m_location =
            server ? PgTest::newDatabase(&m_why) : m_dir.filePath(QStringLiteral("tkb.mdb"));
        m_ready = m_dir.isValid() && !m_location.isEmpty() &&
                  QuestionBank::create(m_location, &m_why) && m_bank.open(m_location, &m_why);
        if (!m_ready)
            qWarning() << "bank fixture:" << m_why;
    }

    const QString &why() const { return m_why; }
    bool isReady() const { return m_ready; }
    QString path() const { return m_dir.path(); }
    // The bank's location: a file path unless on the server.
    QString bankPath() const { return m_location; }
    QuestionBank &bank() { return m_bank; }
    SettingsFile &ini() { return m_ini; }

    // Adds a question; its stem doubles as its 题号, so tests can tell them apart.
    bool add(int type, const QString &stem, const QStringList &options = {}, bool fixed = false)
    {
        return add(question(type, stem, options, fixed));
    }

    // Adds a question with its 答案 and 解析.
    bool addAnswered(int type, const QString &stem, const QStringList &options,
                     const QString &answer, const QString &analysis = QString())
    {
        Question q = question(type, stem, options, false);
        q.答案 = answer;
        q.解析 = analysis;
        return add(q);
    }

    static Question question(int type, const QString &stem, const QStringList &options, bool fixed)
    {
        Question q;
        q.题号 = stem;
        q.题干 = stem;
        q.题型 = type;
        q.固定组卷 = fixed;
        QString *fields[] = {&q.A, &q.B, &q.C, &q.D, &q.E, &q.F};
        for (qsizetype i = 0; i < options.size() && i < 6; ++i)
            *fields[i] = options[i];
        return q;
    }

    bool add(const Question &q)
    {
        QString error;
        if (!m_bank.appendQuestion(q, &error)) {
            qWarning() << "appendQuestion:" << error;
            return false;
        }
        return true;
    }

    // Adds count questions of a type, stems prefix1, prefix2, ...
    bool addMany(int type, const QString &prefix, int count, bool fixed = false)
    {
        for (int i = 1; i <= count; ++i) {
            if (!add(type, prefix + QString::number(i), {}, fixed))
                return false;
        }
        return true;
    }

    // Breaks the bank behind its back, so its next statement fails. The
    // server refuses to drop what other tables refer to unless told.
    bool dropQuestionTable()
    {
        return runOnBank(bankPath(), BankLocation::isServer(bankPath())
                                         ? QStringLiteral("DROP TABLE t CASCADE")
                                         : QStringLiteral("DROP TABLE t"));
    }

    void set(const QString &key, const QString &value) { QVERIFY(m_ini.writeString(key, value)); }
    void set(const QString &key, int value) { QVERIFY(m_ini.writeInteger(key, value)); }

    // Random counts of the four types in code order.
    void setRandomCounts(int single, int multiple, int trueFalse, int open)
    {
        set(QStringLiteral("random_t0"), single);
        set(QStringLiteral("random_t1"), multiple);
        set(QStringLiteral("random_t2"), trueFalse);
        set(QStringLiteral("random_t3"), open);
    }

    // EveryLine off and the three thresholds of the option layout.
    void setOptionLayout(int oneOver, int abLessThan, int allLessThan)
    {
        set(QStringLiteral("EveryLine"), 0);
        set(QStringLiteral("OneOver"), oneOver);
        set(QStringLiteral("AB_Lessthan"), abLessThan);
        set(QStringLiteral("All_Lessthan"), allLessThan);
    }

private:
    QTemporaryDir m_dir;
    QString m_location;
    QString m_why;
    QuestionBank m_bank;
    SettingsFile m_ini;
    bool m_ready = false;
};

// Declares `name`, a ComposeFixture on the engine of the row's `server`
// column; skips when the server is not installed, fails when it cannot be made.
#define QINGHE_COMPOSE_FIXTURE(name)                                                               \
    QFETCH(bool, server);                                                                          \
    ComposeFixture name(server);                                                                   \
    do {                                                                                           \
        if (!name.isReady()) {                                                                     \
            if (server && PgTest::serverMissing())                                                 \
                QSKIP(qPrintable(name.why()));                                                     \
            QFAIL(qPrintable(name.why()));                                                         \
        }                                                                                          \
    } while (false)

// In init(): member (a std::unique_ptr<ComposeFixture>) made on the engine the
// running data row names ("server", any other row the file).
#define QINGHE_COMPOSE_FIXTURE_OF_ROW(member)                                                      \
    do {                                                                                           \
        const bool server_ = qstrcmp(QTest::currentDataTag(), "server") == 0;                      \
        member = std::make_unique<ComposeFixture>(server_);                                        \
        if (!member->isReady()) {                                                                  \
            if (server_ && PgTest::serverMissing())                                                \
                QSKIP(qPrintable(member->why()));                                                  \
            QFAIL(qPrintable(member->why()));                                                      \
        }                                                                                          \
    } while (false)

// Points the test's qinghe-cli runs at its fixture's bank: a file is found in
// the folder, a server's database is named by QINGHE_BANK (runCli).
class CliBank
{
public:
    explicit CliBank(const ComposeFixture &fixture)
    {
        if (BankLocation::isServer(fixture.bankPath()))
            cliBankVariable() = fixture.bankPath();
    }
    ~CliBank() { cliBankVariable().clear(); }
    CliBank(const CliBank &) = delete;
    CliBank &operator=(const CliBank &) = delete;
};
