/*
 * Writes to the question bank: clearing, appending, updating, deleting and restoring questions.
 * Each write runs through allOrNothing, so a failed step leaves the rows as they were. An append
 * takes one of three ways: into the server's batch while one is open, as one prepared insert on a
 * server, or through a SQLite statement kept prepared across calls. beginAppending notes the last
 * id and suspends the per-row upkeep; endAppending catches up from that id and remakes the derived
 * objects. QuestionChanges maps its optional members onto Question's fields through forEachField,
 * which isEmpty, applyTo and valuesIn all share.
 */
#include "bank/questionbank.h"

#include "bank/schema.h"
#include "bank/serverstatements.h"
#include "bank/sqlitesupport.h"
#include "bank/statements.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <span>

#include <sqlite3.h>

#include <utility>

namespace {

// Reported when an update finds no row with the id, either from the row update or from the
// existence check.
const QString QuestionGone = QStringLiteral("这道题已不在题库中（可能已被删除），修改未能保存");

// Formatting and pictures as the bank keeps them: unformatted runs and empty
// fields are not stored, so they cannot tell a change.
QuestionRich asStored(const QuestionRich &rich)
{
    QuestionRich stored;
    for (auto it = rich.fields.cbegin(); it != rich.fields.cend(); ++it) {
        RichField field;
        // Runs are kept only when formatted, and they go through the JSON round trip so that they
        // compare in the form the bank would store them.
        if (isFormatted(it->runs))
            field.runs = runsFromJson(runsToJson(it->runs)).value_or(TextRuns{});
        field.pictures = it->pictures;
        // A field with neither runs nor pictures is dropped, so an empty field and an absent one
        // compare equal.
        if (!field.isEmpty())
            stored.fields.insert(it.key(), field);
    }
    return stored;
}

// A null QVariant leaves the field alone in UpdateQuestion; an edited empty
// text must still be written, so it is bound as non-null empty text.
QVariant changedText(const std::optional<QString> &value)
{
    if (!value)
        return QVariant(QMetaType(QMetaType::QString));
    // For example, a 出处 edited to a null QString is written as '' rather than leaving the old text
    // in place.
    return value->isNull() ? QVariant(QStringLiteral("")) : QVariant(*value);
}

// Unset gives a null Int variant, which leaves the number field as it is.
QVariant changedNumber(const std::optional<int> &value)
{
    return value ? QVariant(*value) : QVariant(QMetaType(QMetaType::Int));
}

// true becomes 1, false becomes 0, and unset becomes null, which leaves the flag alone.
QVariant changedFlag(const std::optional<bool> &value)
{
    return changedNumber(value ? std::optional<int>(*value ? 1 : 0) : std::nullopt);
}

// A null text stays unset.
QVariant storedText(const QString &text)
{
    return text.isNull() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(text);
}

} // namespace

// True only when every member visited by forEachField is unset.
bool QuestionChanges::isEmpty() const
{
    bool empty = true;
    forEachField([&](auto change, auto) { empty = empty && !(this->*change); });
    return empty;
}

// Copies each set member into q; fields with no change keep their values.
void QuestionChanges::applyTo(Question &q) const
{
    forEachField([&](auto change, auto field) {
        if (this->*change)
            q.*field = *(this->*change);
    });
}

// Takes q's present value for each set member, and only those. For example, changes {题型=2} on a
// question whose 题型 is 1 give {题型=1}, which undoes them.
QuestionChanges QuestionChanges::valuesIn(const Question &q) const
{
    QuestionChanges values;
    forEachField([&](auto change, auto field) {
        if (this->*change)
            values.*change = q.*field;
    });
    return values;
}

bool QuestionBank::clearBank(QString *error)
{
    // The file and the server each have their own list of statements, run in order inside the
    // Clear savepoint.
    const auto statements = m_server ? std::span<const QStringView>(ServerSql::ClearBank)
                                     : std::span<const QStringView>(Sql::ClearBank);
    return allOrNothing(&Sql::Clear, error, [&] {
        for (QStringView statement : statements) {
            if (!execute(statement, error))
                return false;
        }
        // Only a file bank remakes its derived objects afterwards; text from remakeDerived is
        // reported through failed with code 0.
        if (m_server)
            return true;
        QSqlDatabase db = database();
        QString text;
        return Schema::remakeDerived(db, &text) || failed(error, 0, text);
    });
}

bool QuestionBank::clearFixedFlags(QString *error)
{
    // A single statement with no savepoint; on a server, allOrNothing still wraps it in a
    // transaction of its own.
    return allOrNothing(nullptr, error, [&] { return execute(Sql::ClearFixedFlags, error); });
}

bool QuestionBank::appendOnServer(const Question &q, QString *error, qint64 *newId)
{
    // Prepared once and kept. A failed prepare drops the query, so the next call tries again.
    if (!m_serverAppend) {
        m_serverAppend = std::make_unique<QSqlQuery>(database());
        if (!m_serverAppend->prepare(ServerSql::AppendQuestion.toString())) {
            failed(error, m_serverAppend->lastError());
            m_serverAppend.reset();
            return false;
        }
    }
    QSqlQuery &query = *m_serverAppend;
    // The bind order must follow the statement's parameters: nine texts, the flag as 0/1, 知识点, 题型,
    // 解析, 出处.
    for (const QString *text : {&q.题号, &q.题干, &q.A, &q.B, &q.C, &q.D, &q.E, &q.F, &q.答案})
        query.addBindValue(storedText(*text));
    query.addBindValue(q.固定组卷 ? 1 : 0);
    query.addBindValue(storedText(q.知识点));
    query.addBindValue(q.题型);
    query.addBindValue(storedText(q.解析));
    query.addBindValue(storedText(q.出处));
    // The statement returns the new id as a row; next() fetches it, and a missing row counts as a
    // failure.
    if (!query.exec() || !query.next())
        return failed(error, query.lastError());
    if (newId)
        *newId = query.value(0).toLongLong();
    // Releases the result so that the kept query can run again for the next append.
    query.finish();
    return true;
}

bool QuestionBank::appendQuestion(const Question &question, QString *error, qint64 *newId)
{
    // An open server batch takes precedence; otherwise a server append runs alone in allOrNothing.
    if (m_serverBatch)
        return appendToServerBatch(question, error, newId);
    if (m_server)
        return allOrNothing(nullptr, error, [&] { return appendOnServer(question, error, newId); });
    // Bound straight through SQLite: through QSqlQuery the binding alone takes
    // longer than the insert.
    if (!m_appendStatement) {
        sqlite3 *db = BankSql::handle(database());
        if (!db)
            return failed(error, 0, QStringLiteral("题库未打开"));
        const QByteArray sql = Sql::AppendQuestion.toUtf8();
        if (sqlite3_prepare_v3(db, sql.constData(), int(sql.size()), SQLITE_PREPARE_PERSISTENT,
                               &m_appendStatement, nullptr) != SQLITE_OK) {
            failed(error, sqlite3_errcode(db), BankSql::engineText(db));
            // On a failed prepare the handle is cleared, so the next call prepares afresh.
            sqlite3_finalize(m_appendStatement);
            m_appendStatement = nullptr;
            return false;
        }
    }
    sqlite3_stmt *statement = m_appendStatement;
    // Looking the handle up through Qt for every row would cost more than a bind.
    sqlite3 *db = sqlite3_db_handle(statement);
    int column = 0;
    // The texts outlive the step, so SQLite need not copy them; a null text stays NULL.
    const auto bindText = [&](const QString &text) {
        ++column;
        if (text.isNull())
            sqlite3_bind_null(statement, column);
        else
            sqlite3_bind_text16(statement, column, text.utf16(), int(text.size() * 2),
                                SQLITE_STATIC);
    };
    const Question &q = question;
    for (const QString *text : {&q.题号, &q.题干, &q.A, &q.B, &q.C, &q.D, &q.E, &q.F, &q.答案})
        bindText(*text);
    sqlite3_bind_int(statement, ++column, q.固定组卷 ? 1 : 0);
    bindText(q.知识点);
    sqlite3_bind_int(statement, ++column, q.题型);
    bindText(q.解析);
    bindText(q.出处);
    // The step result is kept so that reset and clear_bindings run on failure too. This leaves the
    // kept statement ready for the next row, holding no pointers into q's texts.
    const int rc = sqlite3_step(statement);
    if (rc != SQLITE_DONE)
        failed(error, rc, BankSql::engineText(rc, QString::fromUtf8(sqlite3_errmsg(db))));
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    if (rc != SQLITE_DONE)
        return false;
    if (newId)
        *newId = sqlite3_last_insert_rowid(db);
    return true;
}

bool QuestionBank::beginAppending(QString *error)
{
    // A server keeps the counts and the trigram index row by row, inside the
    // import's transaction; its rows go in batches.
    if (m_server)
        return !m_inTransaction || beginServerBatch(error);
    QSqlQuery q(database());
    // The last id is read before the upkeep is suspended, so that endAppending's catch-up is bound
    // with the id that preceded the first appended row.
    if (!q.exec(Sql::LastQuestionId.toString()) || !q.next())
        return failed(error, q.lastError());
    const qint64 last = q.value(0).toLongLong();
    q.finish();
    for (QStringView statement : Sql::BeginAppending) {
        if (!execute(statement, error))
            return false;
    }
    // Set only once every statement has succeeded. After a failure it stays -1 and endAppending
    // does nothing.
    m_appendedAfter = last;
    return true;
}

bool QuestionBank::endAppending(QString *error)
{
    // Writes the rows still held, then ends the batch keeping their ids.
    if (m_serverBatch)
        return writeServerBatch(error) && endServerBatch(error, true);
    if (m_appendedAfter < 0)
        return true;
    // Reset to -1 before the statements run, so a later call does nothing even if one of them
    // fails. For example, with 120 noted at begin and rows 121–150 appended, both statements are
    // bound with 120.
    const qint64 after = std::exchange(m_appendedAfter, -1);
    for (QStringView statement : {Sql::IndexAppended, Sql::CountAppended}) {
        QSqlQuery q(database());
        if (!q.prepare(statement.toString()))
            return failed(error, q.lastError());
        q.addBindValue(after);
        if (!q.exec())
            return failed(error, q.lastError());
    }
    // The triggers come back for every later write.
    QSqlDatabase db = database();
    QString text;
    return Schema::remakeDerived(db, &text) || failed(error, 0, text);
}

bool QuestionBank::deleteQuestion(qint64 id, QString *error, Question *deleted)
{
    return allOrNothing(nullptr, error, [&] {
        QSqlQuery q(database());
        if (!q.prepare(Sql::DeleteQuestion.toString()))
            return failed(error, q.lastError());
        q.addBindValue(id);
        if (!q.exec())
            return failed(error, q.lastError());
        // The row is gone with the first step; the returned fields are all it leaves.
        const bool found = q.next();
        // A missing row is no failure: deleted then receives a default Question.
        if (deleted)
            *deleted = found ? BankSql::readQuestion(q) : Question{};
        q.finish();
        return true;
    });
}

bool QuestionBank::restoreQuestion(const Question &question, const QuestionRich &rich,
                                   QString *error)
{
    // The row insert and its formatting share the Restore savepoint, so a failed appendRich undoes
    // the insert as well.
    return allOrNothing(&Sql::Restore, error, [&] {
        QSqlQuery q(database());
        // The prepare result is checked together with exec; a failed prepare is reported through
        // lastError.
        bool ok = q.prepare(Sql::RestoreQuestion.toString());
        // The id is bound first so the question returns under its own id; the remaining binds
        // follow the append's order.
        q.addBindValue(question.id);
        for (const QString *text :
             {&question.题号, &question.题干, &question.A, &question.B, &question.C, &question.D,
              &question.E, &question.F, &question.答案})
            q.addBindValue(storedText(*text));
        q.addBindValue(question.固定组卷 ? 1 : 0);
        q.addBindValue(storedText(question.知识点));
        q.addBindValue(question.题型);
        q.addBindValue(storedText(question.解析));
        q.addBindValue(storedText(question.出处));
        if (!(ok && q.exec()))
            return failed(error, q.lastError());
        return appendRich(question.id, rich, error);
    });
}

bool QuestionBank::updateQuestion(qint64 id, const QuestionChanges &c, QString *error,
                                  const QuestionChanges *expected, const QuestionRich *rich,
                                  const QuestionRich *expectedRich)
{
    // Without rich, empty changes succeed at once, without looking up the row.
    if (!rich) {
        if (c.isEmpty())
            return true;
        return allOrNothing(nullptr, error, [&] { return updateRow(id, c, error, expected); });
    }
    // With rich, the row update, the checks and the formatting replacement share one savepoint.
    return allOrNothing(&Sql::QuestionEdit, error, [&] {
        if (!c.isEmpty()) {
            if (!updateRow(id, c, error, expected))
                return false;
        } else {
            // No row update tells that the question is gone: runs and pictures
            // of a question that is not there would stay behind as orphans.
            QSqlQuery exists(database());
            if (!exists.prepare(Sql::QuestionExists.toString()))
                return failed(error, exists.lastError());
            exists.addBindValue(id);
            if (!exists.exec() || !exists.next())
                return failed(error, exists.lastError());
            if (!exists.value(0).toBool())
                return failed(error, 0, QuestionGone);
        }
        // Formatting or pictures saved since by another teacher are not overwritten.
        if (expectedRich) {
            const auto now = richContent({id}, error);
            if (!now)
                return false;
            // Both sides are compared in stored form; a question with no formatting yields an
            // empty QuestionRich from value().
            if (asStored(now->value(id)) != asStored(*expectedRich))
                return failed(error, 0, ChangedElsewhere);
        }
        return replaceRich(id, *rich, error);
    });
}

bool QuestionBank::updateRow(qint64 id, const QuestionChanges &c, QString *error,
                             const QuestionChanges *expected)
{
    QSqlQuery q(database());
    // sql picks the file's or the server's text of the statement.
    if (!q.prepare(sql(Sql::UpdateQuestion, ServerSql::UpdateQuestion).toString()))
        return failed(error, q.lastError());
    // Each field binds under ':' plus prefix plus its short name: the changes with no prefix, the
    // expected values with "x".
    const auto bindAll = [&q](const QuestionChanges &v, const QString &prefix) {
        const auto bind = [&](const char *name, const QVariant &value) {
            q.bindValue(u':' + prefix + QLatin1String(name), value);
        };
        bind("n", changedText(v.题号));
        bind("s", changedText(v.题干));
        bind("a", changedText(v.A));
        bind("b", changedText(v.B));
        bind("c", changedText(v.C));
        bind("d", changedText(v.D));
        bind("e", changedText(v.E));
        bind("f", changedText(v.F));
        bind("ans", changedText(v.答案));
        bind("fixed", changedFlag(v.固定组卷));
        bind("point", changedText(v.知识点));
        bind("type", changedNumber(v.题型));
        bind("why", changedText(v.解析));
        bind("src", changedText(v.出处));
    };
    bindAll(c, QString());
    // Without expected, every :x parameter comes from an empty QuestionChanges, so all are null,
    // as for fields no one named.
    bindAll(expected ? *expected : QuestionChanges{}, QStringLiteral("x"));
    q.bindValue(QStringLiteral(":id"), id);
    if (!q.exec())
        return failed(error, q.lastError());
    // Any affected row means the write went through.
    if (q.numRowsAffected() >= 1)
        return true;
    // No row was affected: either the id is gone or an expected value no longer held; the
    // existence query tells which.
    QSqlQuery exists(database());
    exists.prepare(Sql::QuestionExists.toString());
    exists.addBindValue(id);
    // Only when expected was given can a mismatch explain it. An existence query that fails or
    // finds nothing leads to QuestionGone.
    if (expected && exists.exec() && exists.next() && exists.value(0).toBool())
        return failed(error, 0, ChangedElsewhere);
    return failed(error, 0, QuestionGone);
}
