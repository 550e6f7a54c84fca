/*
 * Keeps composed papers in the bank and the per-type knowledge-point quotas. recordPaper writes
 * the paper row, one row per printed question and then, through recordPaperRich, the formatting
 * and pictures, all in one transaction that is rolled back on any failure. paperRecord reads the
 * same three layers back in that order. deletePaper removes the child rows before the paper
 * itself. The quota setters run through allOrNothing, so when replaceQuotas already holds a
 * transaction they join it rather than opening their own.
 */
#include "bank/questionbank.h"

#include "bank/sqlitesupport.h"
#include "bank/statements.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

using BankSql::setError;

namespace {

// A null text is bound as NULL, so an unset field reads back unset.
QVariant text(const QString &value)
{
    // A null-valued QVariant of string type binds SQL NULL, where an empty QString would bind
    // empty text.
    return value.isNull() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(value);
}

// Copies the query's error text into *error; the result is always false.
bool queryFailed(const QSqlQuery &query, QString *error)
{
    setError(error, BankSql::errorText(query.lastError()));
    return false;
}

} // namespace

// Nothing is left behind on failure: every error after the transaction begins rolls it back, and
// *id is written only after a successful commit.
bool QuestionBank::recordPaper(const PaperRecord &record, QString *error, qint64 *id)
{
    if (!beginTransaction(error))
        return false;
    // failed() records the error code before the rollback, so callers can still read the cause
    // afterwards.
    const auto fail = [&](const QSqlQuery &query) {
        failed(error, query.lastError());
        rollbackTransaction();
        return false;
    };
    QSqlQuery paper(database());
    if (!paper.prepare(Sql::InsertPaper.toString()))
        return fail(paper);
    // Stored as text in PaperTimeFormat, the same format paperSummaries and paperRecord parse it
    // back with.
    paper.addBindValue(record.created.toString(PaperTimeFormat));
    paper.addBindValue(record.title);
    // Widening keeps seeds above 2^31 positive: 4000000000 is stored as 4000000000, and
    // paperRecord narrows it back with quint32.
    paper.addBindValue(qint64(record.seed));
    // No lumo.ini at all is kept as empty settings: every default.
    paper.addBindValue(record.settings.isNull() ? QByteArray("") : record.settings);
    paper.addBindValue(record.versions);
    paper.addBindValue(record.answerKey ? 1 : 0);
    paper.addBindValue(record.questionCount);
    // The insert hands back the new paper's id as a result row; a missing row is treated as a
    // failure.
    if (!paper.exec() || !paper.next())
        return fail(paper);
    const qint64 paperId = paper.value(0).toLongLong();
    // Releases the insert's result before the question rows are written on the same connection.
    paper.finish();

    QSqlQuery row(database());
    if (!row.prepare(Sql::InsertPaperQuestion.toString()))
        return fail(row);
    for (const RecordedQuestion &r : record.questions) {
        const Question &q = r.question;
        // Seventeen values in the order of InsertPaperQuestion's placeholders. The texts keep NULL
        // for unset fields, while a null optionOrder is stored as empty text.
        for (const QVariant &value :
             {QVariant(paperId), QVariant(r.version), QVariant(r.section), QVariant(r.position),
              QVariant(r.type), QVariant(r.score), QVariant(q.id), text(q.题干), text(q.A),
              text(q.B), text(q.C), text(q.D), text(q.E), text(q.F), text(q.答案), text(q.解析),
              QVariant(r.optionOrder.isNull() ? QStringLiteral("") : r.optionOrder)})
            row.addBindValue(value);
        if (!row.exec())
            return fail(row);
    }
    // The rich data joins the same transaction. recordPaperRich does not roll back itself, so the
    // rollback happens here.
    if (!recordPaperRich(paperId, record, error)) {
        rollbackTransaction();
        return false;
    }
    if (!commitTransaction(error)) {
        rollbackTransaction();
        return false;
    }
    if (id)
        *id = paperId;
    return true;
}

std::optional<QList<PaperSummary>> QuestionBank::paperSummaries(QString *error) const
{
    QSqlQuery query(database());
    query.setForwardOnly(true);
    if (!query.exec(Sql::SelectPaperSummaries.toString())) {
        queryFailed(query, error);
        return std::nullopt;
    }
    QList<PaperSummary> papers;
    while (query.next()) {
        // Columns are id, time, title, version count and question count. A time that does not
        // parse gives an invalid QDateTime.
        papers.append({query.value(0).toLongLong(),
                       QDateTime::fromString(query.value(1).toString(), PaperTimeFormat),
                       query.value(2).toString(), query.value(3).toInt(), query.value(4).toInt()});
    }
    return papers;
}

// Reads the header row, then the question rows through the same query, then the rich data. A
// failure at any step returns nullopt.
std::optional<PaperRecord> QuestionBank::paperRecord(qint64 id, QString *error) const
{
    QSqlQuery query(database());
    query.setForwardOnly(true);
    if (!query.prepare(Sql::SelectPaper.toString())) {
        queryFailed(query, error);
        return std::nullopt;
    }
    query.addBindValue(id);
    if (!query.exec()) {
        queryFailed(query, error);
        return std::nullopt;
    }
    if (!query.next()) {
        setError(error, QStringLiteral("没有编号为 %1 的试卷记录").arg(id));
        return std::nullopt;
    }
    PaperRecord record;
    record.id = query.value(0).toLongLong();
    record.created = QDateTime::fromString(query.value(1).toString(), PaperTimeFormat);
    record.title = query.value(2).toString();
    // Reverses the qint64 widening done by recordPaper.
    record.seed = quint32(query.value(3).toLongLong());
    record.settings = query.value(4).toByteArray();
    record.versions = query.value(5).toInt();
    record.answerKey = query.value(6).toInt() != 0;
    record.questionCount = query.value(7).toInt();

    if (!query.prepare(Sql::SelectPaperQuestions.toString())) {
        queryFailed(query, error);
        return std::nullopt;
    }
    query.addBindValue(id);
    if (!query.exec()) {
        queryFailed(query, error);
        return std::nullopt;
    }
    while (query.next()) {
        RecordedQuestion r;
        r.version = query.value(0).toInt();
        r.section = query.value(1).toInt();
        r.position = query.value(2).toInt();
        r.type = query.value(3).toInt();
        r.score = query.value(4).toInt();
        Question &q = r.question;
        q.id = query.value(5).toLongLong();
        // The question row stores the type only once, so it is copied into both places.
        q.题型 = r.type;
        // Columns 6 to 14 are the nine texts in the same order recordPaper binds them; column 15
        // is the option order.
        QString *fields[] = {&q.题干, &q.A, &q.B, &q.C, &q.D, &q.E, &q.F, &q.答案, &q.解析};
        for (int i = 0; i < 9; ++i)
            *fields[i] = query.value(6 + i).toString();
        r.optionOrder = query.value(15).toString();
        record.questions.append(std::move(r));
    }
    // Without its formatting the record is not returned at all.
    if (!readPaperRich(record, error))
        return std::nullopt;
    return record;
}

bool QuestionBank::deletePaper(qint64 id, QString *error)
{
    if (!beginTransaction(error))
        return false;
    QSqlQuery query(database());
    // The paper's own row last: whether it existed is told by that delete.
    for (QStringView statement :
         {Sql::DeletePaperQuestions, Sql::DeletePaperRuns, Sql::DeletePaperPictures,
          Sql::DeletePaperMedia, Sql::DeletePaper}) {
        if (!query.prepare(statement.toString())) {
            failed(error, query.lastError());
            rollbackTransaction();
            return false;
        }
        query.addBindValue(id);
        if (!query.exec()) {
            failed(error, query.lastError());
            rollbackTransaction();
            return false;
        }
    }
    // numRowsAffected belongs to the last statement, Sql::DeletePaper. Zero means no paper had
    // this id, and the rollback undoes the child deletes.
    if (query.numRowsAffected() < 1) {
        rollbackTransaction();
        return failed(error, 0, QStringLiteral("没有编号为 %1 的试卷记录").arg(id));
    }
    if (!commitTransaction(error)) {
        rollbackTransaction();
        return false;
    }
    return true;
}

// A count above zero upserts the quota; zero or less deletes it. A null point is stored as empty
// text, the "no knowledge point" key.
bool QuestionBank::setQuota(int type, const QString &point, int count, QString *error)
{
    return allOrNothing(nullptr, error, [&] {
        QSqlQuery query(database());
        if (!query.prepare((count > 0 ? Sql::UpsertQuota : Sql::DeleteQuota).toString()))
            return failed(error, query.lastError());
        query.addBindValue(type);
        query.addBindValue(point.isNull() ? QStringLiteral("") : point);
        if (count > 0)
            query.addBindValue(count);
        // True on success; otherwise false, with the code and text recorded through failed().
        return query.exec() || failed(error, query.lastError());
    });
}

// With no type, every quota is cleared.
bool QuestionBank::clearQuotas(std::optional<int> type, QString *error)
{
    return allOrNothing(nullptr, error, [&] {
        QSqlQuery query(database());
        if (!query.prepare((type ? Sql::ClearQuotasOfType : Sql::ClearQuotas).toString()))
            return failed(error, query.lastError());
        if (type)
            query.addBindValue(*type);
        return query.exec() || failed(error, query.lastError());
    });
}

// Because this transaction is open, the nested clearQuotas and setQuota calls run inside it. The
// ok && chain stops at the first failure and keeps that error.
bool QuestionBank::replaceQuotas(const QList<int> &types, const QList<Quota> &quotas,
                                 QString *error)
{
    if (!beginTransaction(error))
        return false;
    bool ok = true;
    for (int type : types)
        ok = ok && clearQuotas(type, error);
    for (const Quota &quota : quotas)
        ok = ok && setQuota(quota.type, quota.point, quota.count, error);
    if (ok && commitTransaction(error))
        return true;
    rollbackTransaction();
    return false;
}

std::optional<QList<PointCount>> QuestionBank::countCandidatesPerPoint(QString *error) const
{
    QSqlQuery query(database());
    query.setForwardOnly(true);
    if (!query.exec(Sql::CountCandidatesPerPoint.toString())) {
        queryFailed(query, error);
        return std::nullopt;
    }
    QList<PointCount> counts;
    // Columns are type, knowledge point and count.
    while (query.next())
        counts.append({query.value(0).toInt(), query.value(1).toString(), query.value(2).toInt()});
    return counts;
}
