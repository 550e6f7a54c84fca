// The import's appends on a server: one statement per row would cost a round
// trip each, so the rows are gathered and written a batch at a time. Each row
// gets its id at once, taken ahead from t's sequence, because the import
// stores its formatting under that id before the batch is written.

#include "bank/questionbank.h"

#include "bank/serverbatch_p.h"
#include "bank/serverschema.h"
#include "bank/serverstatements.h"
#include "bank/sqlitesupport.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlError>
#include <QSqlQuery>

namespace {

// Rows per statement, and ids taken from the sequence at a time.
constexpr int BatchRows = 1000;

QJsonValue jsonText(const QString &text)
{
    return text.isNull() ? QJsonValue(QJsonValue::Null) : QJsonValue(text);
}

} // namespace

bool QuestionBank::beginServerBatch(QString *error)
{
    QSqlQuery q(database());
    if (!q.exec(ServerSql::QuestionIdSequence.toString()) || !q.next())
        return failed(error, q.lastError());
    // A table made by hand without a sequence gets its rows one by one.
    if (q.value(0).isNull())
        return true;
    if (!setAppending(true, error))
        return false;
    auto batch = std::make_unique<ServerBatch>();
    batch->sequence = q.value(0).toString();
    batch->lastBefore = q.value(1);
    batch->start = q.value(2).toLongLong();
    m_serverBatch = std::move(batch);
    return true;
}

bool QuestionBank::appendToServerBatch(const Question &q, QString *error, qint64 *newId)
{
    // The server refuses it only with the whole batch, which would name a
    // later row: this row is the one to name.
    for (const QString *text : {&q.题号, &q.题干, &q.A, &q.B, &q.C, &q.D, &q.E, &q.F, &q.答案,
                                &q.知识点, &q.解析, &q.出处}) {
        if (text->contains(QChar(0)))
            return failed(error, 0, ServerSchema::NullCharacterRefused.toString());
    }
    ServerBatch &batch = *m_serverBatch;
    if (batch.ids.isEmpty()) {
        QSqlQuery take(database());
        take.setForwardOnly(true);
        if (!take.prepare(ServerSql::TakeIds.toString()))
            return failed(error, take.lastError());
        take.addBindValue(batch.sequence);
        take.addBindValue(BatchRows);
        if (!take.exec())
            return failed(error, take.lastError());
        while (take.next())
            batch.ids.append(take.value(0).toLongLong());
        if (batch.ids.isEmpty())
            return failed(error, 0, QStringLiteral("题库的编号序列没有给出编号"));
    }
    const qint64 id = batch.ids.takeFirst();
    QJsonObject row{
        {QStringLiteral("id"), id},
        {QStringLiteral("n"), jsonText(q.题号)},
        {QStringLiteral("s"), jsonText(q.题干)},
        {QStringLiteral("a"), jsonText(q.A)},
        {QStringLiteral("b"), jsonText(q.B)},
        {QStringLiteral("c"), jsonText(q.C)},
        {QStringLiteral("d"), jsonText(q.D)},
        {QStringLiteral("e"), jsonText(q.E)},
        {QStringLiteral("f"), jsonText(q.F)},
        {QStringLiteral("ans"), jsonText(q.答案)},
        {QStringLiteral("fixed"), q.固定组卷 ? 1 : 0},
        {QStringLiteral("point"), jsonText(q.知识点)},
        {QStringLiteral("qtype"), q.题型},
        {QStringLiteral("why"), jsonText(q.解析)},
        {QStringLiteral("src"), jsonText(q.出处)},
    };
    batch.rows.append(row);
    batch.lastUsed = id;
    if (newId)
        *newId = id;
    return batch.rows.size() < BatchRows || writeServerBatch(error);
}

bool QuestionBank::writeServerBatch(QString *error)
{
    ServerBatch &batch = *m_serverBatch;
    if (batch.rows.isEmpty())
        return true;
    QSqlQuery insert(database());
    if (!insert.prepare(ServerSql::AppendQuestions.toString()))
        return failed(error, insert.lastError());
    insert.addBindValue(
        QString::fromUtf8(QJsonDocument(batch.rows).toJson(QJsonDocument::Compact)));
    batch.rows = QJsonArray();
    return insert.exec() || failed(error, insert.lastError());
}

bool QuestionBank::endServerBatch(QString *error, bool keep)
{
    const std::unique_ptr<ServerBatch> batch = std::move(m_serverBatch);
    if (!batch)
        return true;
    // Ids taken and not used go back, so that ids go on as in a bank file;
    // other writers wait for the import's lock, so none took any meanwhile.
    QSqlQuery back(database());
    if (!back.prepare(ServerSql::SetSequence.toString()))
        return failed(error, back.lastError());
    back.addBindValue(batch->sequence);
    const bool used = keep && batch->lastUsed > 0;
    const bool wasCalled = !batch->lastBefore.isNull();
    back.addBindValue(used ? batch->lastUsed
                           : (wasCalled ? batch->lastBefore.toLongLong() : batch->start));
    back.addBindValue(used || wasCalled);
    if (!back.exec())
        return failed(error, back.lastError());
    return !keep || setAppending(false, error);
}

bool QuestionBank::setAppending(bool on, QString *error)
{
    QSqlQuery q(database());
    if (!q.prepare(ServerSql::SetAppending.toString()))
        return failed(error, q.lastError());
    q.addBindValue(on ? QStringLiteral("on") : QStringLiteral("off"));
    return q.exec() || failed(error, q.lastError());
}
