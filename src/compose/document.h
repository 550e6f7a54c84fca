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

    struct Run
    {
        QString text; // may hold '\t'; never '\r'
        QString fontName;
        float fontSize = 10.5f; // points
        bool bold = false;
    };

    struct Paragraph
    {
        Alignment alignment = Alignment::Left;
        LineSpacing lineSpacing = LineSpacing::Single;
        QList<float> tabStops; // left tab stops, in points, in the order added
        QList<Run> runs;

        QString text() const; // the runs' texts joined
    };

    Document();

    void setFontSize(float points);
    void setFontName(const QString &name);
    void setAlignment(Alignment alignment);
    // A '\r' in the text starts a new paragraph; '\t' moves to the next tab stop.
    void typeText(const QString &text);
    void typeParagraph();
    void setLineSpacingRule(LineSpacing rule);
    void setBold(bool bold);
    void addTabStop(float points);
    void clearTabStops();

    // Every paragraph, the last one being the one that holds the insertion point.
    const QList<Paragraph> &paragraphs() const { return m_paragraphs; }

private:
    QList<Paragraph> m_paragraphs;
    Run m_format; // character format of what is typed next (text unused)
};
