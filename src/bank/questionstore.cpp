#include "bank/questionbank.h"

#include "bank/sqlitesupport.h"
#include "bank/statements.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <sqlite3.h>

namespace {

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

bool QuestionBank::clearBank(QString *error)
{
    return execute(Sql::ClearBank, error);
}

bool QuestionBank::clearFixedFlags(QString *error)
{
    return execute(Sql::ClearFixedFlags, error);
}

bool QuestionBank::appendQuestion(const Question &question, QString *error, qint64 *newId)
{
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

bool QuestionBank::deleteQuestion(qint64 id, QString *error)
{
    QSqlQuery q(database());
    if (!q.prepare(Sql::DeleteQuestion.toString()))
        return failed(error, q.lastError());
    q.addBindValue(id);
    return q.exec() || failed(error, q.lastError());
}

bool QuestionBank::updateQuestion(qint64 id, const QuestionChanges &c, QString *error)
{
    if (c.isEmpty())
        return true;
    QSqlQuery q(database());
    if (!q.prepare(Sql::UpdateQuestion.toString()))
        return failed(error, q.lastError());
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
    if (!q.exec())
        return failed(error, q.lastError());
    if (q.numRowsAffected() < 1)
        return failed(error, 0, QStringLiteral("这道题已不在题库中（可能已被删除），修改未能保存"));
    return true;
}
