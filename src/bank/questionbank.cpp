#include "bank/questionbank.h"

#include "bank/schema.h"
#include "bank/statements.h"

#include <QAtomicInteger>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUrl>

#include <sqlite3.h>

#include <algorithm>
#include <random>

const std::array<QString, 4> StatisticsQueryNames{
    QStringLiteral("题型数量"), QStringLiteral("知识点数量"), QStringLiteral("题型知识点数量"),
    QStringLiteral("知识点题型数量")};

namespace {

// Long enough to outwait another process's import of a few rows or a grid edit.
constexpr int BusyTimeoutMs = 5000;

const QStringList QuestionFields{
    QStringLiteral("id"),   QStringLiteral("题号"),     QStringLiteral("题干"),
    QStringLiteral("A"),    QStringLiteral("B"),        QStringLiteral("C"),
    QStringLiteral("D"),    QStringLiteral("E"),        QStringLiteral("F"),
    QStringLiteral("答案"), QStringLiteral("固定组卷"), QStringLiteral("知识点"),
    QStringLiteral("题型"), QStringLiteral("解析"),     QStringLiteral("出处")};

QString sqlText(const QSqlError &e)
{
    return e.databaseText().isEmpty() ? e.text() : e.databaseText();
}

void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

QString newConnectionName()
{
    static QAtomicInteger<quint64> counter;
    return QStringLiteral("qinghe-bank-%1").arg(counter.fetchAndAddRelaxed(1));
}

// An SQLite URI that opens the file read-write (read-only when the file is
// write-protected) and never creates it.
QString openUri(const QString &path, bool mayCreate)
{
    QUrl url = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
    url.setQuery(mayCreate ? QStringLiteral("mode=rwc") : QStringLiteral("mode=rw"));
    return url.toString(QUrl::FullyEncoded);
}

QSqlDatabase addConnection(const QString &name, const QString &path, bool mayCreate)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(openUri(path, mayCreate));
    db.setConnectOptions(
        QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=%1").arg(BusyTimeoutMs));
    return db;
}

bool isAccessFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(20);
    return head.mid(4, 15) == "Standard Jet DB" || head.mid(4, 15) == "Standard ACE DB";
}

Question readQuestion(const QSqlQuery &q)
{
    Question r;
    r.id = q.value(0).toLongLong();
    r.题号 = q.value(1).toString();
    r.题干 = q.value(2).toString();
    r.A = q.value(3).toString();
    r.B = q.value(4).toString();
    r.C = q.value(5).toString();
    r.D = q.value(6).toString();
    r.E = q.value(7).toString();
    r.F = q.value(8).toString();
    r.答案 = q.value(9).toString();
    r.固定组卷 = q.value(10).toInt() != 0;
    r.知识点 = q.value(11).toString();
    r.题型 = q.value(12).toInt();
    r.解析 = q.value(13).toString();
    r.出处 = q.value(14).toString();
    return r;
}

QByteArray idsAsJson(const QList<qint64> &ids)
{
    QByteArray json;
    json.reserve(ids.size() * 8 + 2);
    json += '[';
    for (qsizetype i = 0; i < ids.size(); ++i) {
        if (i)
            json += ',';
        json += QByteArray::number(ids[i]);
    }
    json += ']';
    return json;
}

// A LIKE pattern that finds text anywhere, with \ escaping the wildcards.
QString containsPattern(const QString &text)
{
    QString escaped = text;
    escaped.replace(u'\\', QStringLiteral("\\\\"));
    escaped.replace(u'%', QStringLiteral("\\%"));
    escaped.replace(u'_', QStringLiteral("\\_"));
    return u'%' + escaped + u'%';
}

// The connection's own SQLite handle, for what QSqlQuery makes slow; nullptr
// when the bank is not open.
sqlite3 *sqliteHandle(const QSqlDatabase &db)
{
    if (!db.isOpen())
        return nullptr;
    const QVariant handle = db.driver()->handle();
    return handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0
               ? *static_cast<sqlite3 *const *>(handle.constData())
               : nullptr;
}

// A null QVariant leaves the field alone in UpdateQuestion; an edited empty
// text must still be written, so it is bound as non-null empty text.
QVariant changedText(const std::optional<QString> &value)
{
    if (!value)
        return QVariant(QMetaType(QMetaType::QString));
    return value->isNull() ? QVariant(QStringLiteral("")) : QVariant(*value);
}

} // namespace

bool QuestionChanges::isEmpty() const
{
    return !题号 && !题干 && !A && !B && !C && !D && !E && !F && !答案 && !固定组卷 && !知识点 &&
           !题型;
}

void QuestionChanges::applyTo(Question &q) const
{
    auto apply = [](auto &field, const auto &change) {
        if (change)
            field = *change;
    };
    apply(q.题号, 题号);
    apply(q.题干, 题干);
    apply(q.A, A);
    apply(q.B, B);
    apply(q.C, C);
    apply(q.D, D);
    apply(q.E, E);
    apply(q.F, F);
    apply(q.答案, 答案);
    apply(q.固定组卷, 固定组卷);
    apply(q.知识点, 知识点);
    apply(q.题型, 题型);
}

QuestionBank::QuestionBank() = default;

QuestionBank::~QuestionBank()
{
    close();
}

bool QuestionBank::create(const QString &path, QString *error)
{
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
        QSqlDatabase db = addConnection(connection, path, false);
        QString text;
        if (!db.open())
            text = sqlText(db.lastError());
        else if (Schema::upgrade(db, 0, &text))
            ok = true;
        db.close();
        if (!ok)
            setError(error, QStringLiteral("无法创建 %1：%2").arg(name, text));
    }
    QSqlDatabase::removeDatabase(connection);
    if (!ok)
        QFile::remove(path);
    return ok;
}

bool QuestionBank::open(const QString &path, QString *error)
{
    close();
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

    m_connectionName = newConnectionName();
    m_path = path;
    QString text;
    bool ok = false;
    {
        QSqlDatabase db = addConnection(m_connectionName, path, false);
        if (db.open())
            ok = checkBank(name, &text);
        else
            text = QStringLiteral("无法打开题库文件 %1：%2").arg(name, sqlText(db.lastError()));
    }
    if (!ok) {
        close();
        setError(error, text);
    }
    return ok;
}

// Reads the schema (SQLite says here when the file is no database or is
// damaged), checks the tables and fields, and brings an older bank up to date.
bool QuestionBank::checkBank(const QString &name, QString *error)
{
    auto notABank = [&](const QString &why) {
        setError(error, QStringLiteral("%1 不是有效的题库文件：%2").arg(name, why));
        return false;
    };
    // Only "not a database" and "malformed" say that the file is wrong; a lock
    // held too long or a read error say nothing about its content.
    auto failed = [&](const QSqlError &e) {
        const int code = e.nativeErrorCode().toInt() & 0xff;
        if (code == SQLITE_NOTADB || code == SQLITE_CORRUPT)
            return notABank(sqlText(e));
        setError(error, QStringLiteral("无法打开题库文件 %1：%2").arg(name, sqlText(e)));
        return false;
    };
    QSqlDatabase db = database();
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(Sql::CountSchemaObjects.toString()) || !q.exec(Sql::BankTables.toString()))
        return failed(q.lastError());
    QSet<QString> tables;
    while (q.next())
        tables.insert(q.value(0).toString());
    for (const QString &table : {QStringLiteral("t"), QStringLiteral("tmlx")}) {
        if (!tables.contains(table))
            return notABank(QStringLiteral("缺少表 %1").arg(table));
    }
    if (!q.exec(Sql::QuestionTableFields.toString()))
        return failed(q.lastError());
    QSet<QString> fields;
    while (q.next())
        fields.insert(q.value(0).toString().toLower());
    for (const QString &field : QuestionFields) {
        if (!fields.contains(field.toLower()))
            return notABank(QStringLiteral("表 t 缺少字段 %1").arg(field));
    }
    if (!q.exec(Sql::ReadSchemaVersion.toString()) || !q.next())
        return failed(q.lastError());
    const int version = q.value(0).toInt();
    q.finish();
    if (version > Schema::CurrentVersion) {
        setError(error, QStringLiteral("%1 的题库版本 %2 比本程序（版本 %3）新，请使用新版程序。")
                            .arg(name)
                            .arg(version)
                            .arg(Schema::CurrentVersion));
        return false;
    }
    // Version 0 with the tables present is a bank made by hand: used as it is.
    if (version > 0 && version < Schema::CurrentVersion) {
        QString text;
        if (!Schema::upgrade(db, version, &text)) {
            setError(error, QStringLiteral("无法升级题库 %1：%2").arg(name, text));
            return false;
        }
    }
    return true;
}

void QuestionBank::close()
{
    // Finalized before its connection closes, which it would otherwise keep open.
    sqlite3_finalize(m_appendStatement);
    m_appendStatement = nullptr;
    if (m_connectionName.isEmpty())
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connectionName);
    m_connectionName.clear();
    m_path.clear();
}

bool QuestionBank::isOpen() const
{
    return !m_connectionName.isEmpty() && database().isOpen();
}

QSqlDatabase QuestionBank::database() const
{
    return QSqlDatabase::database(m_connectionName, false);
}

bool QuestionBank::execute(QStringView statement, QString *error)
{
    QSqlQuery q(database());
    if (q.exec(statement.toString()))
        return true;
    setError(error, sqlText(q.lastError()));
    return false;
}

bool QuestionBank::clearBank(QString *error)
{
    return execute(Sql::ClearBank, error);
}

bool QuestionBank::clearFixedFlags(QString *error)
{
    return execute(Sql::ClearFixedFlags, error);
}

bool QuestionBank::resetBankForImport(QString *error)
{
    return execute(Sql::ResetBankForImport, error);
}

std::optional<QList<TypeCount>> QuestionBank::countPerType(QStringView statement,
                                                           QString *error) const
{
    QSqlQuery q(database());
    q.setForwardOnly(true);
    if (!q.exec(statement.toString())) {
        setError(error, sqlText(q.lastError()));
        return std::nullopt;
    }
    QList<TypeCount> counts;
    while (q.next())
        counts.append({q.value(0).toInt(), q.value(1).toInt()});
    return counts;
}

std::optional<QList<TypeCount>> QuestionBank::countFixedPerType(QString *error) const
{
    return countPerType(Sql::CountFixedPerType, error);
}

std::optional<QList<TypeCount>> QuestionBank::countAllPerType(QString *error) const
{
    return countPerType(Sql::CountAllPerType, error);
}

std::optional<QList<Question>> QuestionBank::selectQuestionsForType(int k, int n, bool addFixed,
                                                                    QRandomGenerator &random,
                                                                    QString *error) const
{
    QSqlDatabase db = database();
    QSqlQuery snapshot(db);
    // Both parts read one state of the bank, so a flag set meanwhile by
    // another process cannot put a question in both.
    if (!snapshot.exec(Sql::BeginSnapshot.toString())) {
        setError(error, sqlText(snapshot.lastError()));
        return std::nullopt;
    }
    // Nothing is written inside it; should releasing ever fail, rolling back
    // first keeps the connection from staying in a transaction.
    const auto endSnapshot = [&snapshot] {
        if (!snapshot.exec(Sql::EndSnapshot.toString())) {
            snapshot.exec(Sql::AbandonSnapshot.toString());
            snapshot.exec(Sql::EndSnapshot.toString());
        }
    };
    auto fail = [&](const QSqlQuery &q) {
        setError(error, sqlText(q.lastError()));
        endSnapshot();
        return std::nullopt;
    };

    auto candidates = readIds(Sql::SelectCandidateIds, k, error);
    if (!candidates) {
        endSnapshot();
        return std::nullopt;
    }
    QList<qint64> &ids = *candidates;

    // Partial Fisher-Yates: the first `picks` places end up a uniform random
    // sample in random order.
    const qsizetype picks = std::clamp<qsizetype>(n, 0, ids.size());
    for (qsizetype i = 0; i < picks; ++i) {
        std::uniform_int_distribution<qsizetype> place(i, ids.size() - 1);
        std::swap(ids[i], ids[place(random)]);
    }
    ids.resize(picks);

    QList<Question> result;
    if (picks > 0) {
        const auto rows = listedQuestions(ids, error);
        if (!rows) {
            endSnapshot();
            return std::nullopt;
        }
        QHash<qint64, qsizetype> drawnAt;
        drawnAt.reserve(picks);
        for (qsizetype i = 0; i < picks; ++i)
            drawnAt.insert(ids[i], i);
        result.resize(picks);
        for (const ListedQuestion &row : *rows)
            result[drawnAt.value(row.question.id)] = row.question;
    }

    if (addFixed) {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        q.prepare(Sql::SelectFixedOfType.toString());
        q.addBindValue(k);
        if (!q.exec())
            return fail(q);
        while (q.next())
            result.append(readQuestion(q));
    }
    endSnapshot();
    return result;
}

bool QuestionBank::appendQuestion(const Question &question, QString *error, qint64 *newId)
{
    // Bound straight through SQLite: through QSqlQuery the binding alone takes
    // longer than the insert.
    if (!m_appendStatement) {
        sqlite3 *db = sqliteHandle(database());
        if (!db) {
            setError(error, QStringLiteral("题库未打开"));
            return false;
        }
        const QByteArray sql = Sql::AppendQuestion.toUtf8();
        if (sqlite3_prepare_v3(db, sql.constData(), int(sql.size()), SQLITE_PREPARE_PERSISTENT,
                               &m_appendStatement, nullptr) != SQLITE_OK) {
            setError(error, QString::fromUtf8(sqlite3_errmsg(db)));
            sqlite3_finalize(m_appendStatement);
            m_appendStatement = nullptr;
            return false;
        }
    }
    sqlite3_stmt *s = m_appendStatement;
    // Looking the handle up through Qt for every row would cost more than a bind.
    sqlite3 *db = sqlite3_db_handle(s);
    const Question &x = question;
    int i = 0;
    // The texts outlive the step, so SQLite need not copy them; a null text stays NULL.
    const auto bindText = [&](const QString &text) {
        ++i;
        if (text.isNull())
            sqlite3_bind_null(s, i);
        else
            sqlite3_bind_text16(s, i, text.utf16(), int(text.size() * 2), SQLITE_STATIC);
    };
    for (const QString *text : {&x.题号, &x.题干, &x.A, &x.B, &x.C, &x.D, &x.E, &x.F, &x.答案})
        bindText(*text);
    sqlite3_bind_int(s, ++i, x.固定组卷 ? 1 : 0);
    bindText(x.知识点);
    sqlite3_bind_int(s, ++i, x.题型);
    bindText(x.解析);
    bindText(x.出处);
    const int rc = sqlite3_step(s);
    if (rc != SQLITE_DONE)
        setError(error, QString::fromUtf8(sqlite3_errmsg(db)));
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);
    if (rc != SQLITE_DONE)
        return false;
    if (newId)
        *newId = sqlite3_last_insert_rowid(db);
    return true;
}

bool QuestionBank::deleteQuestion(qint64 id, QString *error)
{
    QSqlQuery q(database());
    q.prepare(Sql::DeleteQuestion.toString());
    q.addBindValue(id);
    if (q.exec())
        return true;
    setError(error, sqlText(q.lastError()));
    return false;
}

std::optional<StatisticsTable> QuestionBank::openStatistics(int grouping, QString *error) const
{
    if (grouping < 0 || grouping >= int(Sql::OpenStatistics.size())) {
        setError(error, QStringLiteral("没有第 %1 种统计方式").arg(grouping));
        return std::nullopt;
    }
    QSqlQuery q(database());
    q.setForwardOnly(true);
    if (!q.exec(Sql::OpenStatistics[std::size_t(grouping)].toString())) {
        setError(error, sqlText(q.lastError()));
        return std::nullopt;
    }
    StatisticsTable table;
    const QSqlRecord record = q.record();
    for (int c = 0; c < record.count(); ++c)
        table.columns.append(record.fieldName(c));
    while (q.next()) {
        QStringList row;
        row.reserve(record.count());
        for (int c = 0; c < record.count(); ++c)
            row.append(q.value(c).toString());
        table.rows.append(row);
    }
    return table;
}

bool QuestionBank::beginTransaction(QString *error)
{
    QSqlDatabase db = database();
    if (db.transaction())
        return true;
    setError(error, sqlText(db.lastError()));
    return false;
}

bool QuestionBank::commitTransaction(QString *error)
{
    QSqlDatabase db = database();
    if (db.commit())
        return true;
    setError(error, sqlText(db.lastError()));
    return false;
}

void QuestionBank::rollbackTransaction()
{
    database().rollback();
}

std::optional<QList<qint64>> QuestionBank::listedIds(const QString &searchText,
                                                     QString *error) const
{
    if (!searchText.isEmpty())
        return readIds(Sql::ViewIdsMatching, containsPattern(searchText), error);
    auto ids = readIds(Sql::ViewIds, {}, error);
    if (ids)
        std::sort(ids->begin(), ids->end());
    return ids;
}

// Reads a column of ids straight from SQLite, on the same connection: through
// QSqlQuery a million rows take several times as long.
std::optional<QList<qint64>> QuestionBank::readIds(QStringView statement, const QVariant &parameter,
                                                   QString *error) const
{
    sqlite3 *db = sqliteHandle(database());
    if (!db) {
        setError(error, QStringLiteral("题库未打开"));
        return std::nullopt;
    }
    const QByteArray sql = statement.toUtf8();
    sqlite3_stmt *query = nullptr;
    int rc = sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &query, nullptr);
    if (rc == SQLITE_OK && parameter.isValid()) {
        if (parameter.typeId() == QMetaType::Int) {
            rc = sqlite3_bind_int64(query, 1, parameter.toInt());
        } else {
            const QByteArray text = parameter.toString().toUtf8();
            rc = sqlite3_bind_text(query, 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        }
    }
    QList<qint64> ids;
    while (rc == SQLITE_OK || rc == SQLITE_ROW) {
        rc = sqlite3_step(query);
        if (rc == SQLITE_ROW)
            ids.append(sqlite3_column_int64(query, 0));
    }
    if (rc != SQLITE_DONE)
        setError(error, QString::fromUtf8(sqlite3_errmsg(db)));
    sqlite3_finalize(query);
    if (rc != SQLITE_DONE)
        return std::nullopt;
    return ids;
}

std::optional<QList<ListedQuestion>> QuestionBank::listedQuestions(const QList<qint64> &ids,
                                                                   QString *error) const
{
    QSqlQuery q(database());
    q.setForwardOnly(true);
    q.prepare(Sql::ViewRowsByIds.toString());
    q.addBindValue(QString::fromLatin1(idsAsJson(ids)));
    if (!q.exec()) {
        setError(error, sqlText(q.lastError()));
        return std::nullopt;
    }
    QList<ListedQuestion> rows;
    rows.reserve(ids.size());
    while (q.next())
        rows.append({readQuestion(q), q.value(15).toString()});
    return rows;
}

bool QuestionBank::updateQuestion(qint64 id, const QuestionChanges &c, QString *error)
{
    if (c.isEmpty())
        return true;
    QSqlQuery q(database());
    q.prepare(Sql::UpdateQuestion.toString());
    q.bindValue(QStringLiteral(":n"), changedText(c.题号));
    q.bindValue(QStringLiteral(":s"), changedText(c.题干));
    q.bindValue(QStringLiteral(":a"), changedText(c.A));
    q.bindValue(QStringLiteral(":b"), changedText(c.B));
    q.bindValue(QStringLiteral(":c"), changedText(c.C));
    q.bindValue(QStringLiteral(":d"), changedText(c.D));
    q.bindValue(QStringLiteral(":e"), changedText(c.E));
    q.bindValue(QStringLiteral(":f"), changedText(c.F));
    q.bindValue(QStringLiteral(":ans"), changedText(c.答案));
    q.bindValue(QStringLiteral(":fixed"),
                c.固定组卷 ? QVariant(*c.固定组卷 ? 1 : 0) : QVariant(QMetaType(QMetaType::Int)));
    q.bindValue(QStringLiteral(":point"), changedText(c.知识点));
    q.bindValue(QStringLiteral(":type"),
                c.题型 ? QVariant(*c.题型) : QVariant(QMetaType(QMetaType::Int)));
    q.bindValue(QStringLiteral(":id"), id);
    if (!q.exec()) {
        setError(error, sqlText(q.lastError()));
        return false;
    }
    if (q.numRowsAffected() < 1) {
        setError(error, QStringLiteral("这道题已不在题库中（可能已被删除），修改未能保存"));
        return false;
    }
    return true;
}
