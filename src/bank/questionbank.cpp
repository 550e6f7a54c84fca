#include "bank/questionbank.h"

#include "bank/banklocation.h"
#include "bank/schema.h"
#include "bank/serverbatch_p.h"
#include "bank/serverschema.h"
#include "bank/serverstatements.h"
#include "bank/sqlitesupport.h"
#include "bank/statements.h"

#include <QAtomicInteger>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>

#include <sqlite3.h>

using BankSql::setError;

namespace {

const QStringList QuestionFields{
    QStringLiteral("id"),   QStringLiteral("题号"),     QStringLiteral("题干"),
    QStringLiteral("A"),    QStringLiteral("B"),        QStringLiteral("C"),
    QStringLiteral("D"),    QStringLiteral("E"),        QStringLiteral("F"),
    QStringLiteral("答案"), QStringLiteral("固定组卷"), QStringLiteral("知识点"),
    QStringLiteral("题型"), QStringLiteral("解析"),     QStringLiteral("出处")};

QString newConnectionName()
{
    static QAtomicInteger<quint64> counter;
    return QStringLiteral("qinghe-bank-%1").arg(counter.fetchAndAddRelaxed(1));
}

// An SQLite URI that opens the file read-write (read-only when the file is
// write-protected) and never creates it. An immutable file is read as it is,
// without the WAL's shared memory and without locks.
QString openUri(const QString &path, bool immutable)
{
    QUrl url = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
    url.setQuery(immutable ? QStringLiteral("mode=ro&immutable=1") : QStringLiteral("mode=rw"));
    return url.toString(QUrl::FullyEncoded);
}

QSqlDatabase addConnection(const QString &name, const QString &path, bool immutable = false)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(openUri(path, immutable));
    db.setConnectOptions(
        QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=%1").arg(BankSql::BusyTimeoutMs));
    return db;
}

// WAL lets readers go on while another process imports. Switching needs the
// file to itself for a moment: when another program holds it, the bank stays
// as it is this time rather than waiting.
void useWal(const QSqlDatabase &connection)
{
    sqlite3 *db = BankSql::handle(connection);
    if (!db || sqlite3_db_readonly(db, "main") != 0)
        return;
    sqlite3_busy_timeout(db, 0);
    QSqlQuery(connection).exec(Sql::UseWal.toString());
    sqlite3_busy_timeout(db, BankSql::BusyTimeoutMs);
}

// Committed changes still in the log, which only a reader with the shared
// memory beside the bank can see.
bool hasPendingLog(const QString &path)
{
    return QFileInfo(path + QStringLiteral("-wal")).size() > 0;
}

bool isAccessFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(20);
    return head.mid(4, 15) == "Standard Jet DB" || head.mid(4, 15) == "Standard ACE DB";
}

} // namespace

QuestionBank::QuestionBank() = default;

QuestionBank::~QuestionBank()
{
    close();
}

namespace {

// Opens the connection to the server and sets it up; the error names the location.
bool openServerConnection(const QString &name, const QString &location, QString *error)
{
    if (!BankLocation::addServerConnection(name, location, error))
        return false;
    QSqlDatabase db = QSqlDatabase::database(name, false);
    QSqlQuery query(db);
    bool ok = db.open();
    for (QStringView statement : ServerSql::Setup)
        ok = ok && query.exec(statement.toString());
    if (!ok)
        setError(error, QStringLiteral("无法连接题库服务器 %1：%2")
                            .arg(location, BankSql::errorText(db.isOpen() ? query.lastError()
                                                                          : db.lastError())));
    return ok;
}

bool createOnServer(const QString &location, QString *error)
{
    const QString connection = newConnectionName();
    bool ok = openServerConnection(connection, location, error);
    if (ok) {
        QSqlDatabase db = QSqlDatabase::database(connection, false);
        QSqlQuery query(db);
        QString text;
        if (!query.exec(ServerSql::BankTables.toString())) {
            text = BankSql::errorText(query.lastError());
        } else if (query.next()) {
            setError(error, QStringLiteral("%1 中已有题库，未做任何改动。").arg(location));
            ok = false;
        }
        query.finish();
        if (ok && text.isEmpty())
            ok = ServerSchema::upgrade(db, 0, &text);
        if (!text.isEmpty()) {
            setError(error, QStringLiteral("无法创建 %1：%2").arg(location, text));
            ok = false;
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    return ok;
}

} // namespace

const QString QuestionBank::ChangedElsewhere =
    QStringLiteral("这道题在读出之后已被别人改动，未做任何改动");

bool QuestionBank::create(const QString &path, QString *error)
{
    if (BankLocation::isServer(path))
        return createOnServer(path, error);
    const QString name = QFileInfo(path).fileName();
    // NewOnly makes the file atomically, so a bank that appears meanwhile is not overwritten.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        if (QFileInfo::exists(path))
            setError(error, QStringLiteral("%1 已存在，未做任何改动。").arg(name));
        else
            setError(error, QStringLiteral("无法创建 %1：%2").arg(name, file.errorString()));
        return false;
    }
    file.close();

    const QString connection = newConnectionName();
    bool ok = false;
    {
        QSqlDatabase db = addConnection(connection, path);
        QString text;
        if (!db.open()) {
            text = BankSql::errorText(db.lastError());
        } else {
            useWal(db);
            ok = Schema::upgrade(db, 0, &text);
        }
        db.close();
        if (!ok)
            setError(error, QStringLiteral("无法创建 %1：%2").arg(name, text));
    }
    QSqlDatabase::removeDatabase(connection);
    if (!ok)
        QFile::remove(path);
    return ok;
}

bool QuestionBank::open(const QString &path, QString *error,
                        const std::function<void(int percent)> &progress)
{
    close();
    m_openProgress = progress;
    const auto forget = qScopeGuard([this] { m_openProgress = nullptr; });
    if (BankLocation::isServer(path)) {
        m_path = path;
        m_server = true;
        int code = 0;
        QString text;
        if (openConnection(false, &code, &text))
            return true;
        close();
        setError(error, text);
        return false;
    }
    const QFileInfo info(path);
    if (!info.exists()) {
        setError(error, QStringLiteral("找不到题库文件 %1").arg(info.absoluteFilePath()));
        return false;
    }
    const QString name = info.fileName();
    if (info.isFile() && isAccessFile(path)) {
        setError(error,
                 QStringLiteral("%1 是 Access 数据库，不是本程序的题库文件（SQLite）。").arg(name));
        return false;
    }

    m_path = path;
    QString text;
    int code = 0;
    bool ok = openConnection(false, &code, &text);
    // A read-only WAL bank whose folder does not let us make the shared memory
    // beside it: with no log waiting to be merged, the file alone is the bank.
    if (!ok && (code == SQLITE_READONLY || code == SQLITE_CANTOPEN) && !hasPendingLog(path))
        ok = openConnection(true, &code, &text);
    if (!ok) {
        close();
        setError(error, text);
    }
    return ok;
}

bool QuestionBank::openConnection(bool immutable, int *code, QString *error)
{
    dropConnection();
    m_connectionName = newConnectionName();
    if (m_server) {
        if (!openServerConnection(m_connectionName, m_path, error))
            return false;
        return checkBank(m_path, code, error);
    }
    const QString name = QFileInfo(m_path).fileName();
    QSqlDatabase db = addConnection(m_connectionName, m_path, immutable);
    if (!db.open()) {
        *code = BankSql::errorCode(db.lastError());
        setError(error, QStringLiteral("无法打开题库文件 %1：%2")
                            .arg(name, BankSql::errorText(db.lastError())));
        return false;
    }
    if (!checkBank(name, code, error))
        return false;
    useWal(db);
    return true;
}

// Reads the schema (SQLite says here when the file is no database or is
// damaged), checks the tables and fields, and brings an older bank up to date.
bool QuestionBank::checkBank(const QString &name, int *code, QString *error)
{
    auto notABank = [&](const QString &why) {
        setError(error, QStringLiteral("%1 不是有效的题库文件：%2").arg(name, why));
        return false;
    };
    // Only "not a database" and "malformed" say that the file is wrong; a lock
    // held too long or a read error say nothing about its content.
    auto unreadable = [&](const QSqlError &e) {
        *code = BankSql::errorCode(e);
        if (*code == SQLITE_NOTADB || *code == SQLITE_CORRUPT)
            return notABank(BankSql::errorText(e));
        setError(error, QStringLiteral("无法打开题库文件 %1：%2").arg(name, BankSql::errorText(e)));
        return false;
    };
    QSqlDatabase db = database();
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(sql(Sql::CountSchemaObjects, ServerSql::CountSchemaObjects).toString()) ||
        !q.exec(sql(Sql::BankTables, ServerSql::BankTables).toString()))
        return unreadable(q.lastError());
    QSet<QString> tables;
    while (q.next())
        tables.insert(q.value(0).toString());
    for (const QString &table : {QStringLiteral("t"), QStringLiteral("tmlx")}) {
        if (!tables.contains(table))
            return notABank(QStringLiteral("缺少表 %1").arg(table));
    }
    if (!q.exec(sql(Sql::QuestionTableFields, ServerSql::QuestionTableFields).toString()))
        return unreadable(q.lastError());
    QSet<QString> fields;
    while (q.next())
        fields.insert(q.value(0).toString().toLower());
    for (const QString &field : QuestionFields) {
        if (!fields.contains(field.toLower()))
            return notABank(QStringLiteral("表 t 缺少字段 %1").arg(field));
    }
    int version = 0;
    if (m_server) {
        QString text;
        if (!ServerSchema::readVersion(db, &version, &text)) {
            setError(error, QStringLiteral("无法打开题库 %1：%2").arg(name, text));
            return false;
        }
    } else {
        if (!q.exec(Sql::ReadSchemaVersion.toString()) || !q.next())
            return unreadable(q.lastError());
        version = q.value(0).toInt();
    }
    q.finish();
    if (version > Schema::CurrentVersion) {
        setError(error, QStringLiteral("%1 的题库版本 %2 比本程序（版本 %3）新，请使用新版程序。")
                            .arg(name)
                            .arg(version)
                            .arg(Schema::CurrentVersion));
        return false;
    }
    // Version 0 with the tables present is a bank made by hand: its tables
    // are used as they are, and what the program needs besides is added.
    if (m_server && version < Schema::CurrentVersion) {
        QString text;
        if (!ServerSchema::upgrade(db, version, &text)) {
            setError(error, QStringLiteral("无法升级题库 %1：%2").arg(name, text));
            return false;
        }
    } else if (version == 0) {
        QString text;
        if (!Schema::completeHandMade(db, &text, m_openProgress)) {
            setError(error, QStringLiteral("%1 缺少统计查询或索引，补全失败，题库未做任何改动：%2")
                                .arg(name, text));
            return false;
        }
    } else if (version < Schema::CurrentVersion) {
        QString text;
        if (!Schema::upgrade(db, version, &text, m_openProgress)) {
            setError(error, QStringLiteral("无法升级题库 %1：%2").arg(name, text));
            return false;
        }
    }
    return true;
}

void QuestionBank::close()
{
    dropConnection();
    m_path.clear();
    m_server = false;
}

void QuestionBank::dropConnection()
{
    // Finalized before its connection closes, which it would otherwise keep open.
    sqlite3_finalize(m_appendStatement);
    m_appendStatement = nullptr;
    m_serverAppend.reset();
    m_serverBatch.reset();
    m_inTransaction = false;
    if (m_connectionName.isEmpty())
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connectionName);
    m_connectionName.clear();
}

bool QuestionBank::isOpen() const
{
    return !m_connectionName.isEmpty() && database().isOpen();
}

QSqlDatabase QuestionBank::database() const
{
    return QSqlDatabase::database(m_connectionName, false);
}

bool QuestionBank::failed(QString *error, int code, const QString &text)
{
    m_failureCode = code & 0xff;
    setError(error, text);
    return false;
}

bool QuestionBank::failed(QString *error, const QSqlError &sqlError)
{
    return failed(error, BankSql::errorCode(sqlError), BankSql::errorText(sqlError));
}

bool QuestionBank::execute(QStringView statement, QString *error)
{
    QSqlQuery q(database());
    return q.exec(statement.toString()) || failed(error, q.lastError());
}

bool QuestionBank::beginTransaction(QString *error)
{
    m_inTransaction = execute(sql(Sql::BeginWrite, ServerSql::BeginWrite), error);
    return m_inTransaction;
}

bool QuestionBank::commitTransaction(QString *error)
{
    if (!execute(Sql::Commit, error))
        return false;
    m_inTransaction = false;
    return true;
}

void QuestionBank::rollbackTransaction()
{
    m_appendedAfter = -1;
    // While the import still holds the lock; after a failed statement the
    // server refuses it, and those ids stay unused. The failure that led here
    // is what callers ask about afterwards.
    const int failure = m_failureCode;
    endServerBatch(nullptr, false);
    QSqlQuery(database()).exec(Sql::Rollback.toString());
    m_inTransaction = false;
    m_failureCode = failure;
}

bool QuestionBank::allOrNothing(const Sql::Savepoint *savepoint, QString *error,
                                const std::function<bool()> &change)
{
    if (m_server && !m_inTransaction) {
        if (!beginTransaction(error))
            return false;
        if (change() && commitTransaction(error))
            return true;
        rollbackTransaction();
        return false;
    }
    if (!savepoint)
        return change();
    if (!execute(savepoint->begin, error))
        return false;
    if (change() && execute(savepoint->end, error))
        return true;
    QSqlQuery(database()).exec(savepoint->abandon.toString());
    QSqlQuery(database()).exec(savepoint->end.toString());
    return false;
}
