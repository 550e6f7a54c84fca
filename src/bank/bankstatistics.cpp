/*
 * Runs counting and statistics queries on the bank's connection and returns plain lists. On
 * failure it returns std::nullopt and sets the error text. countPerType reads the first two
 * columns of each row as integers. openStatistics picks one of the Sql::OpenStatistics queries by
 * index and returns its column names and every value as text.
 */
#include "bank/questionbank.h"

#include "bank/serverstatements.h"
#include "bank/sqlitesupport.h"
#include "bank/statements.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

using BankSql::setError;

const std::array<QString, 5> StatisticsQueryNames{
    QStringLiteral("题型数量"), QStringLiteral("知识点数量"), QStringLiteral("题型知识点数量"),
    QStringLiteral("知识点题型数量"), QStringLiteral("使用次数")};

std::optional<QList<TypeCount>> QuestionBank::countPerType(QStringView statement,
                                                           QString *error) const
{
    QSqlQuery q(database());
    q.setForwardOnly(true);
    if (!q.exec(statement.toString())) {
        setError(error, BankSql::errorText(q.lastError()));
        return std::nullopt;
    }
    QList<TypeCount> counts;
    // The first two columns, read as ints in the order the statement returns them; a value that is
    // no number becomes 0.
    while (q.next())
        counts.append({q.value(0).toInt(), q.value(1).toInt()});
    return counts;
}

std::optional<QList<TypeCount>> QuestionBank::countFixedPerType(QString *error) const
{
    // sql() is given the file form and the server form of the statement, while countAllPerType
    // uses one statement for both.
    return countPerType(sql(Sql::CountFixedPerType, ServerSql::CountFixedPerType), error);
}

std::optional<QList<TypeCount>> QuestionBank::countAllPerType(QString *error) const
{
    return countPerType(Sql::CountAllPerType, error);
}

std::optional<StatisticsTable> QuestionBank::openStatistics(int grouping, QString *error) const
{
    // A negative index, or one equal to the number of statements, is refused with a message naming
    // it.
    if (grouping < 0 || grouping >= int(Sql::OpenStatistics.size())) {
        setError(error, QStringLiteral("没有第 %1 种统计方式").arg(grouping));
        return std::nullopt;
    }
    QSqlQuery q(database());
    q.setForwardOnly(true);
    if (!q.exec(Sql::OpenStatistics[std::size_t(grouping)].toString())) {
        setError(error, BankSql::errorText(q.lastError()));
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
