#include "bank/questionbank.h"

#include "bank/serverstatements.h"
#include "bank/sqlitesupport.h"
#include "bank/statements.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>

#include <sqlite3.h>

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

// A PostgreSQL regular expression that finds text where the grid's
// case-insensitive compare finds it: each character stands for every one Qt
// folds alike (ſ for s, ς for σ), which ILIKE's lower() would miss.
QString foldedPattern(const QString &text)
{
    static const QHash<char32_t, QList<char32_t>> alike = [] {
        QHash<char32_t, QList<char32_t>> classes;
        for (char32_t c = 0; c <= QChar::LastValidCodePoint; ++c) {
            const char32_t folded = QChar::toCaseFolded(c);
            if (folded != c)
                classes[folded].append(c);
        }
        return classes;
    }();
    QString pattern;
    for (const char32_t c : text.toUcs4()) {
        const char32_t folded = QChar::toCaseFolded(c);
        const auto others = alike.constFind(folded);
        if (others != alike.constEnd()) {
            // Letters only: nothing in the class is special inside brackets.
            pattern += u'[' + QString::fromUcs4(&folded, 1);
            for (const char32_t other : *others)
                pattern += QString::fromUcs4(&other, 1);
            pattern += u']';
        } else {
            if (c < 128 && !QChar::isLetterOrNumber(c))
                pattern += u'\\';
            pattern += QString::fromUcs4(&c, 1);
        }
    }
    return pattern;
}

// The trigrams of the text as an FTS5 query that all of them must match, or
// an empty text when it is too short for the index. A few dozen narrow the
// candidates enough; the LIKE decides anyway.
QString trigramQuery(const QString &text)
{
    // Where each character starts: a trigram is three characters, not three UTF-16 units.
    QList<qsizetype> starts;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!text[i].isLowSurrogate())
            starts.append(i);
    }
    starts.append(text.size());
    QStringList trigrams;
    for (qsizetype i = 0; i + 3 < starts.size() && trigrams.size() < 48; ++i) {
        QString trigram = text.mid(starts[i], starts[i + 3] - starts[i]);
        trigram.replace(u'"', QStringLiteral("\"\""));
        trigrams.append(u'"' + trigram + u'"');
    }
    return trigrams.join(u' ');
}

// The ids come in a few runs, each sorted: one per type and flag, from the
// type index. Merging the runs is several times quicker than sorting.
void mergeSortedRuns(QList<qint64> &ids)
{
    QList<qsizetype> bounds{0};
    for (qsizetype i = 1; i < ids.size(); ++i) {
        if (ids[i] < ids[i - 1])
            bounds.append(i);
    }
    bounds.append(ids.size());
    while (bounds.size() > 2) {
        QList<qsizetype> merged{0};
        for (qsizetype r = 0; r + 2 < bounds.size(); r += 2) {
            std::inplace_merge(ids.begin() + bounds[r], ids.begin() + bounds[r + 1],
                               ids.begin() + bounds[r + 2]);
            merged.append(bounds[r + 2]);
        }
        if (merged.last() != ids.size())
            merged.append(ids.size());
        bounds = std::move(merged);
    }
}

bool hasSearchIndex(const QSqlDatabase &db)
{
    QSqlQuery q(db);
    return q.exec(Sql::HasSearchIndex.toString()) && q.next() && q.value(0).toInt() > 0;
}

} // namespace

std::optional<QList<qint64>> QuestionBank::listedIds(const QString &searchText,
                                                     QString *error) const
{
    if (!searchText.isEmpty()) {
        const QString pattern = containsPattern(searchText);
        if (m_server)
            return BankSql::readIds(database(), ServerSql::ViewIdsMatching, {pattern}, error);
        const QString query = trigramQuery(searchText);
        if (query.isEmpty() || !hasSearchIndex(database()))
            return BankSql::readIds(database(), Sql::ViewIdsMatching, {pattern}, error);
        return BankSql::readIds(database(), Sql::ViewIdsMatchingIndexed,
                                QVariantList{pattern, query}, error);
    }
    auto ids = BankSql::readIds(database(), sql(Sql::ViewIds, ServerSql::ViewIds), {}, error);
    if (ids)
        mergeSortedRuns(*ids);
    return ids;
}

std::optional<std::pair<qint64, qint64>> QuestionBank::changeStamp() const
{
    if (m_server)
        return std::nullopt;
    sqlite3 *db = BankSql::handle(database());
    if (!db)
        return std::nullopt;
    // data_version tells the commits of other connections, the count of
    // changed rows those of this one.
    sqlite3_stmt *query = nullptr;
    std::optional<std::pair<qint64, qint64>> stamp;
    if (sqlite3_prepare_v2(db, "pragma data_version", -1, &query, nullptr) == SQLITE_OK &&
        sqlite3_step(query) == SQLITE_ROW)
        stamp.emplace(sqlite3_column_int64(query, 0), sqlite3_total_changes64(db));
    sqlite3_finalize(query);
    return stamp;
}

std::optional<QList<qint64>> QuestionBank::idsThatMayContain(const QString &text) const
{
    const QString query = trigramQuery(text);
    if (query.isEmpty() || (!m_server && !hasSearchIndex(database())))
        return std::nullopt;
    auto ids = BankSql::readIds(database(),
                                sql(Sql::SearchIndexCandidates, ServerSql::SearchIndexCandidates),
                                {m_server ? foldedPattern(text) : query}, nullptr);
    if (!ids)
        return std::nullopt;
    // Type names are few: compared here as the grid compares its cells.
    QSqlQuery names(database());
    names.setForwardOnly(true);
    if (!names.exec(Sql::TypeNames.toString()))
        return std::nullopt;
    while (names.next()) {
        if (!names.value(1).toString().contains(text, Qt::CaseInsensitive))
            continue;
        const auto ofType = BankSql::readIds(database(), sql(Sql::IdsOfType, ServerSql::IdsOfType),
                                             {names.value(0)}, nullptr);
        if (!ofType)
            return std::nullopt;
        ids->append(*ofType);
    }
    std::sort(ids->begin(), ids->end());
    ids->erase(std::unique(ids->begin(), ids->end()), ids->end());
    return ids;
}

std::optional<QList<ListedQuestion>> QuestionBank::listedQuestions(const QList<qint64> &ids,
                                                                   QString *error) const
{
    QSqlQuery q(database());
    q.setForwardOnly(true);
    // A statement that cannot be prepared would only run into Qt's "Parameter
    // count mismatch", which hides SQLite's reason.
    if (!q.prepare(sql(Sql::ViewRowsByIds, ServerSql::ViewRowsByIds).toString())) {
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
