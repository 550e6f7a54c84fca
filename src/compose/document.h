#pragma once

#include <QList>
#include <QString>

// A word-processor document typed at an insertion point at its end, with the
// carry-over rules of a word processor: a new paragraph takes over the current
// paragraph's alignment, line spacing and tab stops; character formatting set
// applies to what is typed next.
class Document
{
public:
    enum class Alignment { Left = 0, Center = 1 };
    enum class LineSpacing { Single = 0, OneAndHalf = 1 };

    // An empty font name stands for the document's default face.
    struct CharFormat
    {
        QString fontName;
        float fontSize = 10.5f; // points
        bool bold = false;

        friend bool operator==(const CharFormat &, const CharFormat &) = default;
    };

    struct Run : CharFormat
    {
        QString text; // may hold '\t' (to the next tab stop) and '\n' (line break); never '\r'
    };

    struct Paragraph
    {
        Alignment alignment = Alignment::Left;
        LineSpacing lineSpacing = LineSpacing::Single;
        QList<float> tabStops; // left tab stops in points, ascending, each position once
        QList<Run> runs;
        // The paragraph mark's format: it sets the height of an empty paragraph.
        CharFormat mark;

        QString text() const; // the runs' texts joined
    };

    Document();

    void setFontSize(float points);
    void setFontName(const QString &name);
    void setAlignment(Alignment alignment);
    // A '\r' (or "\r\n") starts a new paragraph; '\t' moves to the next tab
    // stop; a lone '\n' is a line break inside the paragraph.
    void typeText(const QString &text);
    void typeParagraph();
    void setLineSpacingRule(LineSpacing rule);
    void setBold(bool bold);
    // A stop at a position that already has one replaces it.
    void addTabStop(float points);
    void clearTabStops();

    // Every paragraph, the last one being the one that holds the insertion point.
    const QList<Paragraph> &paragraphs() const { return m_paragraphs; }

private:
    void appendToCurrent(QStringView text);
    void formatChanged();

    QList<Paragraph> m_paragraphs;
    CharFormat m_format;
};
