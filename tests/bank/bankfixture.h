#pragma once

// A real bank file in a temporary directory, for tests that need questions,
// and ways to look at or change a bank file behind the program's back.

#include "bank/questionbank.h"
#include "pgtestdb.h"

#include <QAtomicInteger>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <unistd.h>

// Runs f on a connection of the test's own to the file, or to the database of
// a postgresql:// location, as another program would.
template <typename F> auto withBankConnection(const QString &path, F f)
{
    static QAtomicInteger<int> counter;
    const QString name = QStringLiteral("test-%1").arg(counter.fetchAndAddRelaxed(1));
    decltype(f(std::declval<QSqlDatabase &>())) result{};
    {
        QSqlDatabase db;
        if (path.startsWith(u"postgresql://")) {
            const QUrl url(path);
            db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
            db.setHostName(url.host());
            db.setPort(url.port());
            db.setUserName(url.userName());
            db.setDatabaseName(url.path().mid(1));
        } else {
            db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(path);
        }
        result = f(db);
    }
    QSqlDatabase::removeDatabase(name);
    return result;
}

// Runs one statement; false, with the engine's text in *error if given, when it fails.
inline bool runOnBank(const QString &path, const QString &statement, QString *error = nullptr)
{
    return withBankConnection(path, [&](QSqlDatabase &db) {
        QSqlQuery query(db);
        if (db.open() && query.exec(statement))
            return true;
        if (error)
            *error = db.isOpen() ? query.lastError().text() : db.lastError().text();
        return false;
    });
}

// The first value a statement yields; invalid when it yields none or fails.
inline QVariant peek(const QString &path, const QString &statement)
{
    return withBankConnection(path, [&](QSqlDatabase &db) {
        QSqlQuery query(db);
        return db.open() && query.exec(statement) && query.next() ? query.value(0) : QVariant();
    });
}

// Every stored question by id, as "题号|知识点|题型|题干|答案|解析|出处|A|B|C|D|E|F"
// with "|fixed" when flagged; an unset field shows as ∅.
inline QStringList storedRows(const QString &path)
{
    return withBankConnection(path, [&](QSqlDatabase &db) {
        if (!db.open())
            return QStringList{QStringLiteral("cannot open the bank")};
        QSqlQuery query(db);
        query.exec(QStringLiteral("select 题号, 知识点, 题型, 题干, 答案, 解析, 出处, A, B, C, D, "
                                  "E, F, 固定组卷 from t order by id"));
        QStringList rows;
        while (query.next()) {
            QStringList fields;
            for (int i = 0; i < 13; ++i)
                fields << (query.value(i).isNull() ? QStringLiteral("∅")
                                                   : query.value(i).toString());
            if (query.value(13).toInt() != 0)
                fields << QStringLiteral("fixed");
            rows << fields.join(u'|');
        }
        return rows;
    });
}

// A bank file, or with server a new database on the tests' PostgreSQL
// cluster (see QINGHE_BANK_FIXTURE); path() is its location either way.
class BankFixture
{
public:
    explicit BankFixture(bool server = false)
        : m_server(server)
        , m_path(server ? QString() : m_dir.filePath(QStringLiteral("tkb.mdb")))
    {
    }

    // Creates and opens the bank; false (with a test failure) when that fails.
    bool setUp()
    {
        QString error;
        if (m_server)
            m_path = PgTest::newDatabase(&error);
        if (m_path.isEmpty() || !QuestionBank::create(m_path, &error) ||
            !m_bank.open(m_path, &error)) {
            QTest::qFail(qPrintable(error), __FILE__, __LINE__);
            return false;
        }
        return true;
    }

    QuestionBank &bank() { return m_bank; }
    const QString &path() const { return m_path; }

    // Closes the bank, makes its file read-only and opens it again into
    // another. Root writes anyway, so as root it is opened as nobody, and the
    // file stays read-only to SQLite.
    bool reopenReadOnly(QuestionBank &other, QString *error)
    {
        m_bank.close();
        const auto readOnly = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther;
        const QString dir = m_dir.path();
        if (!QFile::setPermissions(m_path, readOnly) ||
            !QFile::setPermissions(dir, QFile::permissions(dir) | QFile::ReadGroup |
                                            QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther))
            return false;
        const bool root = geteuid() == 0;
        if (root && (setegid(65534) != 0 || seteuid(65534) != 0))
            return false;
        const bool opened = other.open(m_path, error);
        if (root && (seteuid(0) != 0 || setegid(0) != 0))
            qFatal("cannot become root again");
        return opened;
    }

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
    bool m_server;
    QString m_path;
    QuestionBank m_bank;
};

// Declares `name`, a BankFixture set up on the engine of the row's `server`
// column (engineRows() of enginebank.h); skips when the server is not installed.
#define QINGHE_BANK_FIXTURE(name)                                                                  \
    QFETCH(bool, server);                                                                          \
    if (server && PgTest::serverMissing())                                                         \
        QSKIP("the PostgreSQL server programs are not installed");                                 \
    BankFixture name(server);                                                                      \
    QVERIFY(name.setUp())
