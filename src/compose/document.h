#pragma once

#include "bank/richtext.h"

#include <QByteArray>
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
    enum class Script { Normal, Super, Sub };

    // The paper and its text columns. Values are stored in lumo.ini.
    enum class PageLayout { A4Portrait = 0, A4Landscape = 1, A3Landscape = 2 };

    // A page layout's sizes, in twentieths of a point.
    struct PageGeometry
    {
        int width = 0;
        int height = 0;
        int top = 0;
        int right = 0;
        int bottom = 0;
        int left = 0;
        int footer = 0; // from the paper's edge
        int columns = 1;
        int columnGap = 0;

        int columnWidth() const
        {
            return (width - left - right - (columns - 1) * columnGap) / columns;
        }
    };
    static PageGeometry pageGeometry(PageLayout layout);

    // An empty font name stands for the document's default face.
    struct CharFormat
    {
        QString fontName;
        float fontSize = 10.5f; // points
        bool bold = false;
        bool italic = false;
        bool underline = false;
        bool strikeOut = false;
        int color = 0; // 0xRRGGBB; black is the default colour
        Script script = Script::Normal;

        friend bool operator==(const CharFormat &, const CharFormat &) = default;
    };

    struct Run : CharFormat
    {
        QString text; // may hold '\t' (to the next tab stop) and '\n' (line break); never '\r'
        qsizetype image = -1; // a run of one picture: its index in images(), and no text
    };

    // A picture as the paper shows it.
    struct Image
    {
        QByteArray bytes;
        QString type;  // as Picture::type
        qint64 cx = 0; // EMU
        qint64 cy = 0;
    };

    struct Paragraph
    {
        Alignment alignment = Alignment::Left;
        LineSpacing lineSpacing = LineSpacing::Single;
        QList<float> tabStops;        // left tab stops in points, ascending, each position once
        bool pageBreakBefore = false; // the paragraph starts a new page
        QList<Run> runs;
        // The paragraph mark's format: it sets the height of an empty paragraph.
        CharFormat mark;

        QString text() const; // the runs' texts joined
    };

    // A table with single borders all round, centred on the column, each
    // cell's text centred in it. It stands before the paragraph at paragraph.
    struct Table
    {
        qsizetype paragraph = 0;
        QList<QStringList> rows; // each row as long as the first
        CharFormat format;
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
    void setItalic(bool italic);
    void setUnderline(bool underline);
    void setStrikeOut(bool strikeOut);
    void setColor(int rgb);
    void setScript(Script script);
    // Puts the picture inline at the insertion point, at its shown size or
    // scaled down (never up) to maxWidth points, 0 meaning the column's width.
    void insertPicture(const Picture &picture, float maxWidth = 0);
    // A stop at a position that already has one replaces it.
    void addTabStop(float points);
    void clearTabStops();
    // The insertion point's paragraph starts a new page; unlike the other
    // paragraph formats, the next paragraph does not take this over.
    void startNewPage();

    // Puts a table, in the current character format, just before the
    // insertion point's paragraph.
    void insertTable(const QList<QStringList> &rows);

    void setPageLayout(PageLayout layout) { m_pageLayout = layout; }
    PageLayout pageLayout() const { return m_pageLayout; }
    // The width of one text column, in points.
    float columnWidth() const { return pageGeometry(m_pageLayout).columnWidth() / 20.0f; }
    // "第 X 页 共 Y 页" centred in the footer.
    void setPageNumbers(bool on) { m_pageNumbers = on; }
    bool pageNumbers() const { return m_pageNumbers; }

    // Every paragraph, the last one being the one that holds the insertion point.
    const QList<Paragraph> &paragraphs() const { return m_paragraphs; }
    const QList<Table> &tables() const { return m_tables; }
    const QList<Image> &images() const { return m_images; }

private:
    void appendToCurrent(QStringView text);
    void formatChanged();

    QList<Paragraph> m_paragraphs;
    QList<Table> m_tables;
    QList<Image> m_images;
    CharFormat m_format;
    PageLayout m_pageLayout = PageLayout::A4Portrait;
    bool m_pageNumbers = false;
};
