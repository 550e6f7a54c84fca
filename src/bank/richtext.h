#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>

// Formatting and pictures of a question's text fields. The plain text of each
// field stays in table t; this is what comes on top of it.

// A piece of text in one format.
struct TextRun
{
    enum class Script : quint8 { Normal, Super, Sub };

    QString text;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    Script script = Script::Normal;
    QString color; // "RRGGBB"; empty for the text's own colour

    bool isPlain() const;
    bool sameFormat(const TextRun &other) const;
    friend bool operator==(const TextRun &, const TextRun &) = default;
};

using TextRuns = QList<TextRun>;

// The text of the runs together.
QString plainText(const TextRuns &runs);
// Whether any run carries a format; runs that do not are not worth keeping.
bool isFormatted(const TextRuns &runs);
// Neighbours in the same format joined and empty runs dropped.
TextRuns joinedRuns(const TextRuns &runs);
// The runs cut where the plain text is split by separator, as QString::split
// with KeepEmptyParts cuts it.
QList<TextRuns> splitRuns(const TextRuns &runs, const QString &separator);
// The runs of a text edited into text, as one insert, delete or replace
// between the parts both texts share at their start and end: those keep their
// formats. New text in place of old in one format takes that format (H₂O to
// H₃O), in place of mixed formats none; text only inserted takes that of its neighbours
// when both have the same one (an insert inside a bold word stays bold), else
// none (nothing typed after "x²" becomes a superscript).
TextRuns editedRuns(const TextRuns &runs, const QString &text);
// A compact JSON form for the bank, and back; nullopt for text that is not one.
QByteArray runsToJson(const TextRuns &runs);
std::optional<TextRuns> runsFromJson(const QByteArray &json);

// A picture as the workbook or the teacher gave it: its file bytes, checked.
struct Picture
{
    QByteArray bytes;
    QString type;   // "png", "jpeg", "gif" or "bmp"
    int width = 0;  // pixels
    int height = 0; // pixels
    qint64 cx = 0;  // the size it is shown at, in EMU (914400 per inch)
    qint64 cy = 0;

    friend bool operator==(const Picture &, const Picture &) = default;
};

// One field's formatting (only when formatted) and pictures, in order.
struct RichField
{
    TextRuns runs;
    QList<Picture> pictures;

    bool isEmpty() const { return runs.isEmpty() && pictures.isEmpty(); }
    friend bool operator==(const RichField &, const RichField &) = default;
};

// By field name as in table t: 题干, A to F, 答案, 解析…
struct QuestionRich
{
    QMap<QString, RichField> fields;

    bool isEmpty() const;
    // The field's runs when they still spell its plain text; an edit of the
    // plain text alone makes them stale, and then the plain text wins.
    TextRuns runsFor(const QString &field, const QString &plain) const;
    QList<Picture> picturesFor(const QString &field) const;
    friend bool operator==(const QuestionRich &, const QuestionRich &) = default;
};
