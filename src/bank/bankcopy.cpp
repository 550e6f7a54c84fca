#include "bank/banklocation.h"
#include "bank/questionbank.h"
#include "bank/serverschema.h"
#include "bank/serverstatements.h"
#include "bank/sqlitesupport.h"
#include "bank/statements.h"

#include <QAtomicInteger>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUrl>

#include <array>

using BankSql::setError;

namespace {

// The tables that hold the bank's own data, each before those that name its
// rows. What triggers keep (the counts, a file's search index) fills itself
// as the rows arrive.
constexpr std::array<QStringView, 10> DataTables{u"tmlx",
                                                 u"t",
                                                 u"t_runs",
                                                 u"t_pictures",
                                                 u"papers",
                                                 u"quotas",
                                                 u"paper_questions",
                                                 u"paper_runs",
                                                 u"paper_media",
                                                 u"paper_pictures"};
// Tables whose ids come from a counter: the copy's counter goes on from the
// same number, so that the id of a deleted question (still named by paper
// records) is never given again.
constexpr std::array<QStringView, 3> CountedTables{u"t", u"papers", u"t_pictures"};
constexpr qint64 ProgressStep = 1000;
// Rows per insert: far below either engine's limit on parameters (32766) for
// the widest table.
constexpr int BatchRows = 500;
// An insert also ends at this many bytes of pictures and settings, which
// would otherwise be held by the hundreds, and by a server's statement as
// text several times over.
constexpr qint64 BatchBytes = 8 << 20;
// What a server would keep row by row while the rows arrive: made anew (and
// filled) once after them, several times quicker.
constexpr std::array<QStringView, 5> DropKeptByRow{
    u"drop index if exists t_search",
    u"drop trigger if exists t_counts_insert on t",
    u"drop trigger if exists t_counts_delete on t",
    u"drop trigger if exists t_counts_update on t",
    u"drop table if exists t_counts cascade",
};
constexpr QStringView EmptyBank =
    u"select not exists (select 1 from t) and (to_regclass('papers') is null or not exists "
    u"(select 1 from papers)) and (to_regclass('quotas') is null or not exists "
    u"(select 1 from quotas))";

QString connectionName()
{
    static QAtomicInteger<quint64> counter;
    return QStringLiteral("qinghe-copy-%1").arg(counter.fetchAndAddRelaxed(1));
}

bool exec(QSqlQuery &query, const QString &statement, QString *error)
{
    if (query.exec(statement))
        return true;
    setError(error, BankSql::errorText(query.lastError()));
    return false;
}

// The last id the table's counter gave (its highest id when that is higher).
std::optional<qint64> lastId(const QSqlDatabase &db, bool server, QStringView table, QString *error)
{
    QSqlQuery query(db);
    const QString counter =
        server ? QStringLiteral("select coalesce(pg_sequence_last_value("
                                "pg_get_serial_sequence('%1','id')),0)")
               : QStringLiteral("select coalesce((select seq from sqlite_sequence where "
                                "name='%1'),0)");
    const QString highest = QStringLiteral("select coalesce(max(id),0) from %1");
    if (!exec(query, counter.arg(table), error) || !query.next())
        return std::nullopt;
    const qint64 last = query.value(0).toLongLong();
    if (!exec(query, highest.arg(table), error) || !query.next())
        return std::nullopt;
    return std::max(last, query.value(0).toLongLong());
}

bool setLastId(const QSqlDatabase &db, bool server, QStringView table, qint64 id, QString *error)
{
    if (id <= 0)
        return true;
    QSqlQuery query(db);
    if (server)
        return exec(query,
                    QStringLiteral("select setval(pg_get_serial_sequence('%1','id'),%2)")
                        .arg(table)
                        .arg(id),
                    error);
    return exec(query, QStringLiteral("delete from sqlite_sequence where name='%1'").arg(table),
                error) &&
           exec(query,
                QStringLiteral("insert into sqlite_sequence (name,seq) values ('%1',%2)")
                    .arg(table)
                    .arg(id),
                error);
}

// Copies the rows of one table; the columns are the source's.
bool copyTable(const QSqlDatabase &from, const QSqlDatabase &to, QStringView table, QString *error,
               const QuestionBank::CopyProgress &progress)
{
    const QString name = table.toString();
    const QSqlRecord record = from.record(name);
    // A bank of an older program lacks the tables added since: nothing to copy.
    if (record.isEmpty())
        return true;
    // The columns both banks have, quoted as each engine spells them: the
    // names come from a bank file that may be anyone's.
    const QSqlRecord target = to.record(name);
    QStringList columns;
    QStringList targetColumns;
    for (int i = 0; i < record.count(); ++i) {
        const int k = target.indexOf(record.fieldName(i));
        if (k < 0)
            continue;
        columns << from.driver()->escapeIdentifier(record.fieldName(i), QSqlDriver::FieldName);
        targetColumns << to.driver()->escapeIdentifier(target.fieldName(k), QSqlDriver::FieldName);
    }
    QSqlQuery count(from);
    if (!exec(count, QStringLiteral("select count(*) from ") + name, error) || !count.next())
        return false;
    const qint64 total = count.value(0).toLongLong();
    count.finish();

    QSqlQuery clear(to);
    // The new bank's own rows (the four types) make way for the source's.
    if (!exec(clear, QStringLiteral("delete from ") + name, error))
        return false;
    // Rows go in batches: one statement per row is one round trip to a
    // server per row, minutes for a hundred thousand questions.
    const QString tuple = u'(' + QStringList(columns.size(), QStringLiteral("?")).join(u',') + u')';
    const auto insertOf = [&](qsizetype rows) {
        return QStringLiteral("insert into %1 (%2) values ")
            .arg(name, targetColumns.join(u','))
            .append(QStringList(rows, tuple).join(u','));
    };
    const bool toServer = to.driverName() == u"QPSQL";
    QVariantList pending;
    qint64 pendingBytes = 0;
    QSqlQuery batch(to);
    if (!batch.prepare(insertOf(BatchRows))) {
        setError(error, BankSql::errorText(batch.lastError()));
        return false;
    }
    // A full batch goes through the prepared insert, a shorter one through its own.
    const auto flush = [&] {
        const qsizetype rows = pending.size() / columns.size();
        QSqlQuery rest(to);
        if (rows < BatchRows && !rest.prepare(insertOf(rows))) {
            setError(error, BankSql::errorText(rest.lastError()));
            return false;
        }
        QSqlQuery &write = rows < BatchRows ? rest : batch;
        for (qsizetype i = 0; i < pending.size(); ++i)
            write.bindValue(int(i), pending[i]);
        pending.clear();
        pendingBytes = 0;
        if (write.exec())
            return true;
        setError(error, name + QStringLiteral("：") + BankSql::errorText(write.lastError()));
        return false;
    };
    QSqlQuery read(from);
    read.setForwardOnly(true);
    if (!exec(read, QStringLiteral("select %1 from %2").arg(columns.join(u','), name), error))
        return false;
    qint64 done = 0;
    qint64 reported = 0;
    if (progress)
        progress(name, done, total);
    while (read.next()) {
        for (int i = 0; i < columns.size(); ++i) {
            pending.append(read.value(i));
            const QVariant &value = pending.constLast();
            if (value.typeId() == QMetaType::QByteArray) {
                pendingBytes += value.toByteArray().size();
            } else if (toServer && value.typeId() == QMetaType::QString &&
                       value.toString().contains(QChar(0))) {
                setError(error, name + QStringLiteral("：") +
                                    ServerSchema::NullCharacterRefused.toString());
                return false;
            }
        }
        ++done;
        if (pending.size() < BatchRows * columns.size() && pendingBytes < BatchBytes)
            continue;
        if (!flush())
            return false;
        if (progress && done / ProgressStep > reported / ProgressStep)
            progress(name, reported = done, total);
    }
    if (read.lastError().isValid()) {
        setError(error, BankSql::errorText(read.lastError()));
        return false;
    }
    if (!pending.isEmpty() && !flush())
        return false;
    if (progress && done != reported)
        progress(name, done, total);
    return true;
}

bool copyCounters(const QSqlDatabase &from, bool fromServer, const QSqlDatabase &to, bool toServer,
                  QString *error)
{
    for (QStringView table : CountedTables) {
        if (from.record(table.toString()).isEmpty())
            continue;
        const std::optional<qint64> last = lastId(from, fromServer, table, error);
        if (!last || !setLastId(to, toServer, table, *last, error))
            return false;
    }
    return true;
}

// Opens a database on the server and begins a transaction that holds the
// write lock. *holdsBank tells whether it holds a bank with anything in it.
bool beginServerTarget(const QString &connection, const QString &location, bool *holdsBank,
                       QString *error)
{
    if (!BankLocation::addServerConnection(connection, location, error))
        return false;
    QSqlDatabase db = QSqlDatabase::database(connection, false);
    if (!db.open()) {
        setError(error, BankSql::errorText(db.lastError()));
        return false;
    }
    QSqlQuery query(db);
    for (QStringView statement : ServerSql::Setup) {
        if (!exec(query, statement.toString(), error))
            return false;
    }
    if (!exec(query, ServerSql::BeginWrite.toString(), error) ||
        !exec(query, ServerSql::BankTables.toString(), error))
        return false;
    if (!query.next())
        return true;
    // A bank just made by init, with nothing in it yet, is as good as none.
    if (!exec(query, EmptyBank.toString(), error) || !query.next())
        return false;
    *holdsBank = !query.value(0).toBool();
    return true;
}

// A new file bank at path, open in a transaction that holds the write lock.
bool beginFileTarget(const QString &connection, const QString &path, QString *error)
{
    if (!QuestionBank::create(path, error))
        return false;
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
    db.setDatabaseName(path);
    if (!db.open()) {
        setError(error, BankSql::errorText(db.lastError()));
        return false;
    }
    QSqlQuery query(db);
    return exec(query, Sql::BeginWrite.toString(), error);
}

void removeFileBank(const QString &path)
{
    for (const char *suffix : {"", "-journal", "-wal", "-shm"})
        QFile::remove(path + QLatin1StringView(suffix));
}

} // namespace

bool QuestionBank::copy(const QString &from, const QString &to, QString *error,
                        const CopyProgress &progress)
{
    const bool toServer = BankLocation::isServer(to);
    if (const QString why = BankLocation::problem(to); !why.isEmpty()) {
        setError(error, why);
        return false;
    }
    // Onto itself an empty bank would wait for its own lock.
    if (toServer && BankLocation::isServer(from)) {
        const QUrl a(from.trimmed());
        const QUrl b(to.trimmed());
        if (a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && a.port(0) == b.port(0) &&
            a.path() == b.path()) {
            setError(error, QStringLiteral("来源和目标是同一个题库，未做任何改动。"));
            return false;
        }
    }
    if (!toServer && QFileInfo::exists(to)) {
        setError(error, QStringLiteral("%1 已存在，未做任何改动。").arg(to));
        return false;
    }
    QuestionBank source;
    if (!source.open(from, error))
        return false;
    const QString connection = connectionName();
    // A file is made under a name of its own beside the target and takes the
    // target's name only when complete; a server's database gets the bank's
    // tables in the very transaction that fills them.
    const QString staged =
        toServer ? QString()
                 : QStringLiteral("%1.copy-%2").arg(to).arg(QRandomGenerator::global()->generate());
    QString text;
    bool holdsBank = false;
    bool ok = false;
    {
        ok = toServer ? beginServerTarget(connection, to, &holdsBank, &text)
                      : beginFileTarget(connection, staged, &text);
        ok = ok && !holdsBank;
        QSqlDatabase target = QSqlDatabase::database(connection, false);
        ok = ok && (!toServer || ServerSchema::build(target, &text));
        QSqlQuery drop(target);
        for (QStringView statement : DropKeptByRow)
            ok = ok && (!toServer || exec(drop, statement.toString(), &text));
        // The source is read as it was at one moment, however long the copy takes.
        std::unique_ptr<ReadSnapshot> snapshot = ok ? source.readSnapshot(&text) : nullptr;
        ok = ok && snapshot;
        const QSqlDatabase read = source.database();
        for (QStringView table : DataTables)
            ok = ok && copyTable(read, target, table, &text, progress);
        ok = ok && copyCounters(read, source.isServer(), target, toServer, &text);
        ok = ok && (!toServer || ServerSchema::build(target, &text));
        snapshot.reset();
        QSqlQuery end(target);
        ok = ok && exec(end, Sql::Commit.toString(), &text);
        if (!ok && target.isOpen())
            end.exec(Sql::Rollback.toString());
        target.close();
    }
    QSqlDatabase::removeDatabase(connection);
    source.close();
    if (ok && !toServer && !QFile::rename(staged, to)) {
        text = QFileInfo::exists(to) ? QStringLiteral("%1 已存在").arg(to)
                                     : QStringLiteral("无法改名为 %1").arg(to);
        ok = false;
    }
    if (!toServer && !ok)
        removeFileBank(staged);
    if (holdsBank)
        setError(error, QStringLiteral("%1 中已有题库，未做任何改动。").arg(to));
    else if (!ok)
        setError(error, QStringLiteral("无法把题库复制到 %1：%2。%1 未做任何改动。")
                            .arg(BankLocation::displayName(to), text));
    return ok;
}
