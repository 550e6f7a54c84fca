/*
 * Writes and reads the formatting runs and pictures of questions through prepared SQL statements.
 * appendRich inserts one runs row per formatted field and one picture row per picture. replaceRich
 * deletes a question's stored runs and pictures first and then calls appendRich. richContent and
 * richFields bind the whole id list as one JSON text and group the returned rows by question id.
 * On a failed prepare or exec they return nullopt and set the error text.
 */
#include "bank/questionbank.h"

#include "bank/serverstatements.h"
#include "bank/sqlitesupport.h"
#include "bank/statements.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

// With no fields this returns true without touching the database. Runs are stored only where
// isFormatted holds, so unformatted runs never reach the bank.
bool QuestionBank::appendRich(qint64 id, const QuestionRich &rich, QString *error)
{
    if (rich.fields.isEmpty())
        return true;
    return allOrNothing(nullptr, error, [&] {
        // Prepared at their first use: most questions have no runs or no pictures.
        QSqlQuery runs(database());
        QSqlQuery pictures(database());
        bool runsReady = false;
        bool picturesReady = false;
        for (auto it = rich.fields.cbegin(); it != rich.fields.cend(); ++it) {
            if (isFormatted(it->runs)) {
                // The assignment inside the condition prepares each statement once; later fields
                // only rebind and execute again.
                if (!runsReady && !(runsReady = runs.prepare(Sql::InsertRuns.toString())))
                    return failed(error, runs.lastError());
                runs.bindValue(0, id);
                runs.bindValue(1, it.key());
                runs.bindValue(2, QString::fromUtf8(runsToJson(it->runs)));
                if (!runs.exec())
                    return failed(error, runs.lastError());
            }
            for (qsizetype i = 0; i < it->pictures.size(); ++i) {
                const Picture &p = it->pictures[i];
                if (!picturesReady &&
                    !(picturesReady = pictures.prepare(Sql::InsertPicture.toString())))
                    return failed(error, pictures.lastError());
                // Bound in placeholder order: question id, field name, the picture's index within
                // its field as position, type, pixel size, shown size cx and cy, then the file
                // bytes.
                const QVariantList values{id,       it.key(), int(i), p.type, p.width,
                                          p.height, p.cx,     p.cy,   p.bytes};
                for (int k = 0; k < values.size(); ++k)
                    pictures.bindValue(k, values[k]);
                if (!pictures.exec())
                    return failed(error, pictures.lastError());
            }
        }
        return true;
    });
}

// The deletes come first so the new rows neither clash with the stored runs of a field nor add
// pictures beside the old ones.
bool QuestionBank::replaceRich(qint64 id, const QuestionRich &rich, QString *error)
{
    return allOrNothing(&Sql::RichEdit, error, [&] {
        QSqlQuery q(database());
        for (QStringView statement : {Sql::DeleteRunsOf, Sql::DeletePicturesOf}) {
            if (!q.prepare(statement.toString()))
                return failed(error, q.lastError());
            q.addBindValue(id);
            if (!q.exec())
                return failed(error, q.lastError());
        }
        return appendRich(id, rich, error);
    });
}

// Questions without stored rows are absent from the hash, and a field appears only when it has
// runs or pictures. Pictures keep the order in which the rows arrive.
std::optional<QHash<qint64, QuestionRich>> QuestionBank::richContent(const QList<qint64> &ids,
                                                                     QString *error) const
{
    QHash<qint64, QuestionRich> result;
    QSqlQuery q(database());
    q.setForwardOnly(true);
    const QString json = BankSql::idsAsJson(ids);
    const auto failure = [&] {
        BankSql::setError(error, BankSql::errorText(q.lastError()));
        return std::nullopt;
    };
    if (!q.prepare(sql(Sql::SelectRuns, ServerSql::SelectRuns).toString()))
        return failure();
    q.addBindValue(json);
    if (!q.exec())
        return failure();
    while (q.next()) {
        // Runs another program wrote wrongly are left out, not fatal.
        if (const auto runs = runsFromJson(q.value(2).toString().toUtf8()))
            result[q.value(0).toLongLong()].fields[q.value(1).toString()].runs = *runs;
    }
    if (!q.prepare(sql(Sql::SelectPictures, ServerSql::SelectPictures).toString()))
        return failure();
    q.addBindValue(json);
    if (!q.exec())
        return failure();
    while (q.next()) {
        Picture p;
        p.type = q.value(2).toString();
        p.width = q.value(3).toInt();
        p.height = q.value(4).toInt();
        p.cx = q.value(5).toLongLong();
        p.cy = q.value(6).toLongLong();
        p.bytes = q.value(7).toByteArray();
        result[q.value(0).toLongLong()].fields[q.value(1).toString()].pictures.append(p);
    }
    return result;
}

// Maps each id to the names of the fields that have stored rows, in row order. The statement takes
// the ids JSON in two places, hence the two bindings.
std::optional<QHash<qint64, QStringList>> QuestionBank::richFields(const QList<qint64> &ids,
                                                                   QString *error) const
{
    QSqlQuery q(database());
    q.setForwardOnly(true);
    if (!q.prepare(sql(Sql::SelectRichFields, ServerSql::SelectRichFields).toString())) {
        BankSql::setError(error, BankSql::errorText(q.lastError()));
        return std::nullopt;
    }
    const QString json = BankSql::idsAsJson(ids);
    q.addBindValue(json);
    q.addBindValue(json);
    if (!q.exec()) {
        BankSql::setError(error, BankSql::errorText(q.lastError()));
        return std::nullopt;
    }
    QHash<qint64, QStringList> result;
    while (q.next())
        result[q.value(0).toLongLong()].append(q.value(1).toString());
    return result;
}
