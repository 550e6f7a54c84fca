/*
 * Serves the reads a paper is built from: candidate ids and their span per type, fixed questions,
 * questions by id or by filter, recent uses and quotas. Most reads prepare a forward-only query on
 * the bank's connection and pick the file or server text through sql() where the two differ. On
 * any failure in preparing, running or stepping, they set *error and return std::nullopt.
 * readSnapshot opens one consistent view for reads that must agree, and the ReadSnapshot it
 * returns closes that view when destroyed.
 */
#include "bank/questionbank.h"

#include "bank/serverstatements.h"
#include "bank/sqlitesupport.h"
#include "bank/statements.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

using BankSql::setError;
using namespace Qt::StringLiterals;

namespace {

// prepared: whether the statement could be prepared; when not, the query holds
// SQLite's reason, which running it would replace with Qt's.
std::optional<QList<Question>> readQuestions(QSqlQuery &query, bool prepared, QString *error)
{
    if (!prepared || !query.exec()) {
        setError(error, BankSql::errorText(query.lastError()));
        return std::nullopt;
    }
    QList<Question> questions;
    while (query.next())
        questions.append(BankSql::readQuestion(query));
    return questions;
}

} // namespace

std::unique_ptr<ReadSnapshot> QuestionBank::readSnapshot(QString *error) const
{
    // A server's savepoint needs a transaction; a file's savepoint is one.
    const bool own = m_server && !m_inTransaction;
    QSqlQuery begin(database());
    // When own is false, the Sql text runs even on a server; the comment above says a server's
    // savepoint needs the transaction that is then already open.
    if (!begin.exec((own ? ServerSql::BeginSnapshot : Sql::BeginSnapshot).toString())) {
        setError(error, BankSql::errorText(begin.lastError()));
        return nullptr;
    }
    // The snapshot keeps own so that its destructor knows whether to end a transaction or a
    // savepoint.
    return std::unique_ptr<ReadSnapshot>(new ReadSnapshot(*this, own));
}

ReadSnapshot::~ReadSnapshot()
{
    QSqlQuery end(m_bank.database());
    if (m_ownTransaction) {
        // A transaction this snapshot began is committed, and it is rolled back if the commit
        // fails, so the connection is never left inside it.
        if (!end.exec(Sql::Commit.toString()))
            end.exec(Sql::Rollback.toString());
        return;
    }
    // Nothing is written inside it; should releasing ever fail, rolling back
    // first keeps the connection from staying in a transaction.
    if (!end.exec(Sql::EndSnapshot.toString())) {
        end.exec(Sql::AbandonSnapshot.toString());
        end.exec(Sql::EndSnapshot.toString());
    }
}

std::optional<QList<qint64>> QuestionBank::candidateIds(int type, QString *error) const
{
    // The type is the only bound value; readIds does the preparing, running and error reporting.
    return BankSql::readIds(database(), Sql::SelectCandidateIds, {type}, error);
}

std::optional<CandidateSpan> QuestionBank::candidateSpan(int type, QString *error) const
{
    QSqlQuery query(database());
    query.setForwardOnly(true);
    const bool prepared =
        query.prepare(sql(Sql::SelectCandidateSpan, ServerSql::SelectCandidateSpan).toString());
    // The server's statement names its one parameter four times.
    for (int i = 0; i < (m_server ? 1 : 4); ++i)
        query.addBindValue(type);
    // The span statement yields one row of aggregates, so a failed next() is treated as an error
    // like a failed exec.
    if (!prepared || !query.exec() || !query.next()) {
        setError(error, BankSql::errorText(query.lastError()));
        return std::nullopt;
    }
    CandidateSpan span;
    // The smallest id of the type's non-fixed rows is null when there are none, for example when
    // every question of the type is fixed; the default span is then returned.
    if (query.value(0).isNull())
        return span;
    span.first = query.value(0).toLongLong();
    span.last = query.value(1).toLongLong();
    // On the server, count is the type's total in t_counts less its fixed questions: 30 counted
    // with 5 fixed gives 25.
    span.count = query.value(2).toLongLong();
    return span;
}

std::optional<QList<qint64>> QuestionBank::candidatesAmong(int type, const QList<qint64> &ids,
                                                           QString *error) const
{
    // The ids travel as one JSON array parameter, so the statement text stays the same for any
    // number of ids.
    return BankSql::readIds(database(),
                            sql(Sql::SelectCandidatesAmong, ServerSql::SelectCandidatesAmong),
                            {BankSql::idsAsJson(ids), type}, error);
}

std::optional<QList<Question>> QuestionBank::fixedQuestions(int type, QString *error) const
{
    QSqlQuery query(database());
    query.setForwardOnly(true);
    const bool prepared = query.prepare(Sql::SelectFixedOfType.toString());
    query.addBindValue(type);
    return readQuestions(query, prepared, error);
}

std::optional<QList<Question>> QuestionBank::questionsByIds(const QList<qint64> &ids,
                                                            QString *error) const
{
    QSqlQuery query(database());
    query.setForwardOnly(true);
    // On the server, rows come back in the order of ids, sorted by each element's ordinality in
    // the array.
    const bool prepared =
        query.prepare(sql(Sql::SelectQuestionsByIds, ServerSql::SelectQuestionsByIds).toString());
    query.addBindValue(BankSql::idsAsJson(ids));
    return readQuestions(query, prepared, error);
}

std::optional<QList<Question>> QuestionBank::questions(std::optional<int> type,
                                                       const std::optional<QString> &point,
                                                       QString *error) const
{
    QSqlQuery query(database());
    query.setForwardOnly(true);
    const bool prepared = query.prepare(
        sql(Sql::SelectQuestionsFiltered, ServerSql::SelectQuestionsFiltered).toString());
    // An empty optional binds SQL NULL, which the server statement reads as no filter on that
    // field; both empty returns every question in id order.
    query.bindValue(u":type"_s, type ? QVariant(*type) : QVariant());
    query.bindValue(u":point"_s, point ? QVariant(*point) : QVariant());
    return readQuestions(query, prepared, error);
}

std::optional<QList<qint64>> QuestionBank::candidateIdsOfPoint(int type, const QString &point,
                                                               QString *error) const
{
    QSqlQuery query(database());
    query.setForwardOnly(true);
    const bool prepared = query.prepare(Sql::SelectCandidateIdsOfPoint.toString());
    // A null QString is bound as empty text rather than SQL NULL.
    query.addBindValue(point.isNull() ? QStringLiteral("") : point);
    query.addBindValue(type);
    if (!prepared || !query.exec()) {
        setError(error, BankSql::errorText(query.lastError()));
        return std::nullopt;
    }
    QList<qint64> ids;
    while (query.next())
        ids.append(query.value(0).toLongLong());
    return ids;
}

std::optional<QHash<qint64, qint64>> QuestionBank::recentUses(int papers, QString *error) const
{
    QHash<qint64, qint64> uses;
    // Zero or a negative count asks for nothing, so an empty map is returned without touching the
    // database.
    if (papers < 1)
        return uses;
    QSqlQuery query(database());
    query.setForwardOnly(true);
    const bool prepared = query.prepare(Sql::SelectRecentUses.toString());
    query.addBindValue(papers);
    if (!prepared || !query.exec()) {
        setError(error, BankSql::errorText(query.lastError()));
        return std::nullopt;
    }
    while (query.next())
        uses.insert(query.value(0).toLongLong(), query.value(1).toLongLong());
    return uses;
}

std::optional<QList<Quota>> QuestionBank::quotas(QString *error) const
{
    QSqlQuery query(database());
    query.setForwardOnly(true);
    if (!query.exec(Sql::SelectQuotas.toString())) {
        setError(error, BankSql::errorText(query.lastError()));
        return std::nullopt;
    }
    QList<Quota> quotas;
    while (query.next())
        quotas.append({query.value(0).toInt(), query.value(1).toString(), query.value(2).toInt()});
    return quotas;
}
