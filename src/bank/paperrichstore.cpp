// The formatting and pictures of recorded papers, as printed.

#include "bank/questionbank.h"

#include "bank/sqlitesupport.h"
#include "bank/statements.h"

#include <QMap>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <tuple>

namespace {

// Binds the values to placeholders 0 to n−1 and runs the statement; the prepared statement is
// reused for every row.
bool bindAndRun(QSqlQuery &query, const QVariantList &values)
{
    for (qsizetype i = 0; i < values.size(); ++i)
        query.bindValue(int(i), values[i]);
    return query.exec();
}

} // namespace

// Runs inside the caller's transaction and returns false at the first failure, leaving the
// rollback to the caller.
bool QuestionBank::recordPaperRich(qint64 paperId, const PaperRecord &record, QString *error)
{
    QSqlQuery runs(database());
    QSqlQuery media(database());
    QSqlQuery pictures(database());
    if (!runs.prepare(Sql::InsertPaperRuns.toString()))
        return failed(error, runs.lastError());
    if (!media.prepare(Sql::InsertPaperMedia.toString()))
        return failed(error, media.lastError());
    if (!pictures.prepare(Sql::InsertPaperPicture.toString()))
        return failed(error, pictures.lastError());
    // Versions print the same pictures: their bytes are stored once.
    QHash<QByteArray, int> numbers;
    for (const RecordedQuestion &r : record.questions) {
        // The key of a printed question: paper, version, section and position.
        const QVariantList at{paperId, r.version, r.section, r.position};
        for (auto it = r.rich.fields.cbegin(); it != r.rich.fields.cend(); ++it) {
            // Only formatted runs get a row. An unformatted field has no row and reads back with
            // its runs untouched.
            if (isFormatted(it->runs) &&
                !bindAndRun(runs,
                            at + QVariantList{it.key(), QString::fromUtf8(runsToJson(it->runs))}))
                return failed(error, runs.lastError());
            for (qsizetype i = 0; i < it->pictures.size(); ++i) {
                const Picture &p = it->pictures[i];
                auto number = numbers.constFind(p.bytes);
                if (number == numbers.cend()) {
                    // The number is the count of pictures seen so far, giving 0, 1, 2… in
                    // first-seen order. A picture printed in both versions A and B gets one media
                    // row, number 0, and two picture rows that point to it.
                    number = numbers.insert(p.bytes, int(numbers.size()));
                    if (!bindAndRun(media, {paperId, *number, p.type, p.width, p.height, p.bytes}))
                        return failed(error, media.lastError());
                }
                // i is the picture's place within its field; cx and cy are the shown size of this
                // particular occurrence.
                if (!bindAndRun(pictures, at + QVariantList{it.key(), int(i), *number, p.cx, p.cy}))
                    return failed(error, pictures.lastError());
            }
        }
    }
    return true;
}

bool QuestionBank::readPaperRich(PaperRecord &record, QString *error) const
{
    QSqlQuery query(database());
    query.setForwardOnly(true);
    // Every read reuses the one query with the paper id bound, and sets *error when it fails.
    const auto run = [&](QStringView statement) {
        if (query.prepare(statement.toString())) {
            query.addBindValue(record.id);
            if (query.exec())
                return true;
        }
        BankSql::setError(error, BankSql::errorText(query.lastError()));
        return false;
    };
    QMap<std::tuple<int, int, int>, RecordedQuestion *> printed;
    for (RecordedQuestion &r : record.questions)
        printed.insert({r.version, r.section, r.position}, &r);
    // Gives null for a row whose question is not in the record; otherwise it creates or finds the
    // field named in column 3.
    const auto fieldAt = [&](RichField **field) {
        RecordedQuestion *r =
            printed.value({query.value(0).toInt(), query.value(1).toInt(), query.value(2).toInt()});
        *field = r ? &r->rich.fields[query.value(3).toString()] : nullptr;
        return *field != nullptr;
    };

    if (!run(Sql::SelectPaperRuns))
        return false;
    RichField *field = nullptr;
    while (query.next()) {
        // Runs that do not read back are printed plain, as in the question table.
        const auto runs = runsFromJson(query.value(4).toString().toUtf8());
        // A field that exists only on an unparseable run row is still created, but stays without
        // runs.
        if (runs && fieldAt(&field))
            field->runs = *runs;
    }
    if (!run(Sql::SelectPaperMedia))
        return false;
    QHash<int, Picture> media;
    while (query.next()) {
        Picture p;
        p.type = query.value(1).toString();
        p.width = query.value(2).toInt();
        p.height = query.value(3).toInt();
        p.bytes = query.value(4).toByteArray();
        media.insert(query.value(0).toInt(), p);
    }
    if (!run(Sql::SelectPaperPictures))
        return false;
    while (query.next()) {
        // A picture row whose media number or question is missing is skipped. Each copy takes its
        // own shown size from the row.
        const auto found = media.constFind(query.value(4).toInt());
        if (found == media.cend() || !fieldAt(&field))
            continue;
        Picture p = *found;
        p.cx = query.value(5).toLongLong();
        p.cy = query.value(6).toLongLong();
        field->pictures.append(p);
    }
    return true;
}
