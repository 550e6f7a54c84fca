/*
 * Groups questions whose type, stem and options read the same after blank normalisation.
 * duplicateGroups hashes each question's key to the index of its group. Groups therefore follow
 * the order of their first member, members keep input order, and singletons are removed at the
 * end.
 */
#include "import/duplicates.h"

#include <QHash>

namespace {

QString comparedText(const QString &text)
{
    QString unified = text;
    for (QChar &c : unified) {
        // Inner full-width and no-break spaces become plain spaces too, not only the ones trimmed
        // at the ends.
        if (c == QChar(0x3000) || c == QChar(0x00A0))
            c = u' ';
    }
    return unified.trimmed();
}

} // namespace

QString duplicateKey(const Question &q)
{
    // The unit separator keeps "ab"+"c" apart from "a"+"bc".
    QString key = QString::number(q.题型) + QChar(0x1F) + comparedText(q.题干);
    for (const QString &option : q.options())
        key += QChar(0x1F) + comparedText(option);
    return key;
}

QList<QList<Question>> duplicateGroups(const QList<Question> &questions)
{
    QHash<QString, qsizetype> groupOf;
    QList<QList<Question>> groups;
    for (const Question &q : questions) {
        const QString key = duplicateKey(q);
        auto at = groupOf.constFind(key);
        if (at == groupOf.constEnd()) {
            at = groupOf.insert(key, groups.size());
            groups.append(QList<Question>());
        }
        groups[*at].append(q);
    }
    groups.removeIf([](const QList<Question> &group) { return group.size() < 2; });
    return groups;
}
