#include "bank/questionbank.h"

#include "bank/sqlitesupport.h"
#include "bank/statements.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>

using BankSql::setError;

namespace {

// A LIKE pattern that finds text anywhere, with \ escaping the wildcards.
QString containsPattern(const QString &text)
{
    QString escaped = text;
    escaped.replace(u'\\', QStringLiteral("\\\\"));
    escaped.replace(u'%', QStringLiteral("\\%"));
    escaped.replace(u'_', QStringLiteral("\\_"));
    return u'%' + escaped + u'%';
}

} // namespace

std::optional<QList<qint64>> QuestionBank::listedIds(const QString &searchText,
                                                     QString *error) const
{
    if (!searchText.isEmpty())
        return BankSql::readIds(database(), Sql::ViewIdsMatching, containsPattern(searchText),
                                error);
    auto ids = BankSql::readIds(database(), Sql::ViewIds, {}, error);
    if (ids)
        std::sort(ids->begin(), ids->end());
    return ids;
}

std::optional<QList<ListedQuestion>> QuestionBank::listedQuestions(const QList<qint64> &ids,
                                                                   QString *error) const
{
    QSqlQuery q(database());
    q.setForwardOnly(true);
    // A statement that cannot be prepared would only run into Qt's "Parameter
    // count mismatch", which hides SQLite's reason.
    if (!q.prepare(Sql::ViewRowsByIds.toString())) {
        setError(error, BankSql::errorText(q.lastError()));
        return std::nullopt;
    }
    q.addBindValue(BankSql::idsAsJson(ids));
    if (!q.exec()) {
        setError(error, BankSql::errorText(q.lastError()));
        return std::nullopt;
    }
    QList<ListedQuestion> rows;
    rows.reserve(ids.size());
    while (q.next())
        rows.append({BankSql::readQuestion(q), q.value(15).toString()});
    return rows;
}
