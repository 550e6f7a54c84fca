/*
 * Keeps a field's text as runs, pieces of text each in one format, whose texts together spell the
 * plain text. Helpers join neighbours of equal format and cut runs where a separator splits the
 * plain text. editedRuns carries formats over an edit by keeping the head and tail both texts
 * share. runsToJson and runsFromJson give the stored form, and QuestionRich hands out a field's
 * runs only while they still match its plain text.
 */
#include "bank/richtext.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

bool TextRun::isPlain() const
{
    return !bold && !italic && !underline && !strike && script == Script::Normal && color.isEmpty();
}

// Compares every format member but not the text; joining, splitting and editing merge pieces by
// it.
bool TextRun::sameFormat(const TextRun &other) const
{
    return bold == other.bold && italic == other.italic && underline == other.underline &&
           strike == other.strike && script == other.script && color == other.color;
}

QString plainText(const TextRuns &runs)
{
    QString text;
    for (const TextRun &run : runs)
        text += run.text;
    return text;
}

// A formatted run with no text does not count, so a lone empty bold run is not formatted.
bool isFormatted(const TextRuns &runs)
{
    for (const TextRun &run : runs) {
        if (!run.isPlain() && !run.text.isEmpty())
            return true;
    }
    return false;
}

// Empty runs are dropped before the comparison, so bold "a", empty italic, bold "b" become one
// bold "ab".
TextRuns joinedRuns(const TextRuns &runs)
{
    TextRuns joined;
    for (const TextRun &run : runs) {
        if (run.text.isEmpty())
            continue;
        if (!joined.isEmpty() && joined.last().sameFormat(run))
            joined.last().text += run.text;
        else
            joined.append(run);
    }
    return joined;
}

QList<TextRuns> splitRuns(const TextRuns &runs, const QString &separator)
{
    QList<TextRuns> parts(1);
    // Walk the plain text once; the separator may span runs.
    const QString text = plainText(runs);
    QList<qsizetype> cuts;
    // Each search resumes after the previous match, so matches never overlap. An empty separator
    // finds no cut and leaves one part.
    for (qsizetype at = text.indexOf(separator); !separator.isEmpty() && at >= 0;
         at = text.indexOf(separator, at + separator.size()))
        cuts.append(at);
    qsizetype position = 0;
    qsizetype cut = 0;
    for (const TextRun &run : runs) {
        for (qsizetype i = 0; i < run.text.size(); ++i, ++position) {
            // A new part opens once position passes the current separator. For "a,,b" with "," the
            // cuts are 1 and 2, giving "a", an empty part and "b".
            if (cut < cuts.size() && position >= cuts[cut] + separator.size()) {
                ++cut;
                parts.append(TextRuns());
            }
            if (cut < cuts.size() && position >= cuts[cut])
                continue; // inside the separator
            TextRuns &part = parts.last();
            // A piece starts only in a new part or on a change of format, so runs of equal format
            // end up merged.
            if (part.isEmpty() || !part.last().sameFormat(run)) {
                TextRun piece = run;
                piece.text.clear();
                part.append(piece);
            }
            part.last().text += run.text.at(i);
        }
    }
    // Separators at the very end leave parts that no character opened.
    while (cut < cuts.size()) {
        ++cut;
        parts.append(TextRuns());
    }
    return parts;
}

namespace {

// The runs of the plain text's characters from..to.
TextRuns slicedRuns(const TextRuns &runs, qsizetype from, qsizetype to)
{
    TextRuns slice;
    qsizetype start = 0;
    for (const TextRun &run : runs) {
        const qsizetype end = start + run.text.size();
        // Keeps each run that overlaps [from, to), trimmed to it: runs "ab", "cd" sliced from 1 to
        // 3 give "b", "c".
        if (end > from && start < to) {
            TextRun piece = run;
            piece.text = run.text.mid(qMax(from, start) - start, qMin(to, end) - qMax(from, start));
            slice.append(piece);
        }
        start = end;
    }
    return slice;
}

// The format of the character at, or none outside the text.
TextRun formatAt(const TextRuns &runs, qsizetype at)
{
    // For at -1 or past the end this gives a default TextRun, which is plain.
    const TextRuns one = slicedRuns(runs, at, at + 1);
    return one.isEmpty() ? TextRun() : one.first();
}

} // namespace

TextRuns editedRuns(const TextRuns &runs, const QString &text)
{
    const QString old = plainText(runs);
    // The tail is bounded so that head and tail never overlap. Runs H, subscript 2, O edited to
    // "H3O" give head 1 and tail 1. The replaced slice is then the single subscript run, so 3
    // becomes subscript.
    const qsizetype shorter = qMin(old.size(), text.size());
    qsizetype head = 0;
    while (head < shorter && old[head] == text[head])
        ++head;
    qsizetype tail = 0;
    while (tail < shorter - head && old[old.size() - 1 - tail] == text[text.size() - 1 - tail])
        ++tail;
    // A character outside the basic plane is kept or replaced whole.
    if (head > 0 && old[head - 1].isHighSurrogate())
        --head;
    if (tail > 0 && old[old.size() - tail].isLowSurrogate())
        --tail;
    TextRun inserted;
    if (const TextRuns replaced = joinedRuns(slicedRuns(runs, head, old.size() - tail));
        !replaced.isEmpty()) {
        // Replaced text in several formats leaves inserted at the default plain format.
        if (replaced.size() == 1)
            inserted = replaced.first();
    } else if (const TextRun before = formatAt(runs, head - 1);
               before.sameFormat(formatAt(runs, old.size() - tail)))
        inserted = before;
    // Only the format: the text is the new one.
    inserted.text = text.mid(head, text.size() - head - tail);
    // A deletion leaves inserted empty; the final join drops it and merges the neighbours if their
    // formats match.
    TextRuns edited = slicedRuns(runs, 0, head);
    edited.append(inserted);
    edited.append(slicedRuns(runs, old.size() - tail, old.size()));
    return joinedRuns(edited);
}

// Only non-default formats are written: a plain run is {"t":"x"}, a bold one {"t":"x","b":1}.
QByteArray runsToJson(const TextRuns &runs)
{
    QJsonArray array;
    for (const TextRun &run : runs) {
        QJsonObject o{{QStringLiteral("t"), run.text}};
        if (run.bold)
            o.insert(QStringLiteral("b"), 1);
        if (run.italic)
            o.insert(QStringLiteral("i"), 1);
        if (run.underline)
            o.insert(QStringLiteral("u"), 1);
        if (run.strike)
            o.insert(QStringLiteral("k"), 1);
        if (run.script != TextRun::Script::Normal)
            o.insert(QStringLiteral("s"), run.script == TextRun::Script::Super
                                              ? QStringLiteral("sup")
                                              : QStringLiteral("sub"));
        if (!run.color.isEmpty())
            o.insert(QStringLiteral("c"), run.color);
        array.append(o);
    }
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

// Missing keys read as plain, with empty text and no colour. An "s" other than "sup" or "sub"
// reads as normal. QJsonValue::toInt gives 0 for non-numbers, so "b":true reads as not bold.
std::optional<TextRuns> runsFromJson(const QByteArray &json)
{
    const QJsonDocument document = QJsonDocument::fromJson(json);
    if (!document.isArray())
        return std::nullopt;
    TextRuns runs;
    for (const QJsonValue &value : document.array()) {
        if (!value.isObject())
            return std::nullopt;
        const QJsonObject o = value.toObject();
        TextRun run;
        run.text = o.value(QStringLiteral("t")).toString();
        run.bold = o.value(QStringLiteral("b")).toInt() != 0;
        run.italic = o.value(QStringLiteral("i")).toInt() != 0;
        run.underline = o.value(QStringLiteral("u")).toInt() != 0;
        run.strike = o.value(QStringLiteral("k")).toInt() != 0;
        const QString script = o.value(QStringLiteral("s")).toString();
        if (script == u"sup")
            run.script = TextRun::Script::Super;
        else if (script == u"sub")
            run.script = TextRun::Script::Sub;
        run.color = o.value(QStringLiteral("c")).toString();
        runs.append(run);
    }
    return runs;
}

bool QuestionRich::isEmpty() const
{
    for (const RichField &field : fields) {
        if (!field.isEmpty())
            return false;
    }
    return true;
}

TextRuns QuestionRich::runsFor(const QString &field, const QString &plain) const
{
    const auto it = fields.constFind(field);
    // An empty result tells the caller to use the plain text: there is no entry, no runs, or runs
    // that no longer spell plain.
    if (it == fields.cend() || it->runs.isEmpty() || plainText(it->runs) != plain)
        return {};
    return it->runs;
}

QList<Picture> QuestionRich::picturesFor(const QString &field) const
{
    // A missing field yields an empty list through a default RichField.
    return fields.value(field).pictures;
}
