/*
 * Builds the in-memory word-processor model that documentXml writes out. It holds a list of
 * paragraphs whose last one holds the insertion point, tables anchored to paragraph indices, and a
 * pool of images that runs refer to by index. The constructor's empty paragraph keeps m_paragraphs
 * non-empty, which every last() call relies on. Character setters change m_format and copy it onto
 * the current paragraph mark. Typed text is appended in that format, merged into the previous text
 * run when the format is unchanged.
 */
#include "compose/document.h"

#include "bank/picturedata.h"

#include <algorithm>
#include <cmath>

QString Document::Paragraph::text() const
{
    QString joined;
    for (const Run &run : runs)
        joined += run.text;
    return joined;
}

Document::Document()
{
    m_paragraphs.append(Paragraph{});
}

// The usual margins of a school paper: the landscape sheets are folded or cut
// down the middle, so their two columns sit apart with a wide gap.
Document::PageGeometry Document::pageGeometry(PageLayout layout)
{
    // Sizes are in twentieths of a point, in the field order width, height, top, right, bottom,
    // left, footer, columns, gap: A4 landscape gives two columns of (16838 - 2268 - 850) / 2 =
    // 6860, about 343 points.
    switch (layout) {
    case PageLayout::A4Landscape:
        return {16838, 11906, 1134, 1134, 1134, 1134, 567, 2, 850};
    case PageLayout::A3Landscape:
        return {23811, 16838, 1134, 1418, 1134, 1418, 567, 2, 1701};
    case PageLayout::A4Portrait:
        break;
    }
    // A4 portrait, and any value outside the enum, gets one column of 11906 - 1800 - 1800 = 8306
    // twentieths, about 415 points.
    return {11906, 16838, 1440, 1800, 1440, 1800, 992, 1, 425};
}

void Document::setFontSize(float points)
{
    m_format.fontSize = points;
    formatChanged();
}

void Document::setFontName(const QString &name)
{
    m_format.fontName = name;
    formatChanged();
}

void Document::setBold(bool bold)
{
    m_format.bold = bold;
    formatChanged();
}

void Document::setItalic(bool italic)
{
    m_format.italic = italic;
    formatChanged();
}

void Document::setUnderline(bool underline)
{
    m_format.underline = underline;
    formatChanged();
}

void Document::setStrikeOut(bool strikeOut)
{
    m_format.strikeOut = strikeOut;
    formatChanged();
}

void Document::setColor(int rgb)
{
    m_format.color = rgb;
    formatChanged();
}

void Document::setScript(Script script)
{
    m_format.script = script;
    formatChanged();
}

void Document::insertPicture(const Picture &picture, float maxWidth)
{
    // The bank may have been written by another program: only a picture whose
    // header reads as one of the known types goes into the paper.
    QString why;
    // Type and intrinsic size come from the sniffed header; why is discarded, so a rejected
    // picture just leaves nothing at the insertion point.
    const std::optional<Picture> checked = PictureData::sniff(picture.bytes, &why);
    if (!checked)
        return;
    constexpr double EmuPerPoint = 12700;
    // Widths are compared in EMU, 12700 per point: a 0 maxWidth on A4 portrait gives about 415.3 *
    // 12700 = 5274310 EMU.
    const double limit = (maxWidth > 0 ? maxWidth : columnWidth()) * EmuPerPoint;
    // A stored size wins over the header's, each side only when positive.
    Image image{picture.bytes, checked->type, picture.cx > 0 ? picture.cx : checked->cx,
                picture.cy > 0 ? picture.cy : checked->cy};
    // Nor taller than a page's text, whatever size a workbook claimed.
    const PageGeometry page = pageGeometry(m_pageLayout);
    const double pageLimit = (page.height - page.top - page.bottom) / 20.0 * EmuPerPoint;
    // One scale for both sides keeps the aspect ratio, and the 1.0 bound means pictures only
    // shrink: a 10000000 by 2000000 EMU picture with a 5000000 EMU limit gets 0.5 and becomes
    // 5000000 by 1000000.
    const double scale = std::min({1.0, limit / double(image.cx), pageLimit / double(image.cy)});
    if (scale < 1) {
        // Rounding never gives 0, so a very thin picture keeps at least 1 EMU per side.
        image.cx = std::max<qint64>(1, std::llround(double(image.cx) * scale));
        image.cy = std::max<qint64>(1, std::llround(double(image.cy) * scale));
    }
    m_images.append(image);
    Run run;
    static_cast<CharFormat &>(run) = m_format;
    // The run carries the current format but no text; its image index is the position just
    // appended.
    run.image = m_images.size() - 1;
    m_paragraphs.last().runs.append(run);
}

// The insertion point's paragraph mark takes the format too, as in a word
// processor, so an empty paragraph keeps the height of the text before it.
void Document::formatChanged()
{
    m_paragraphs.last().mark = m_format;
}

void Document::setAlignment(Alignment alignment)
{
    m_paragraphs.last().alignment = alignment;
}

void Document::setLineSpacingRule(LineSpacing rule)
{
    m_paragraphs.last().lineSpacing = rule;
}

void Document::typeText(const QString &text)
{
    qsizetype start = 0;
    // The <= lets an empty text, or one ending in '\r', reach a final empty append, which
    // appendToCurrent ignores; "a\r\nb" types "a", starts a paragraph, skips the '\n' and types
    // "b".
    while (start <= text.size()) {
        qsizetype end = text.indexOf(u'\r', start);
        if (end < 0) {
            appendToCurrent(QStringView(text).mid(start));
            break;
        }
        appendToCurrent(QStringView(text).mid(start, end - start));
        typeParagraph();
        start = end + 1;
        if (start < text.size() && text.at(start) == u'\n')
            ++start;
    }
}

void Document::appendToCurrent(QStringView text)
{
    // Empty pieces add no run, so two '\r' in a row leave an empty paragraph with no runs.
    if (text.isEmpty())
        return;
    QList<Run> &runs = m_paragraphs.last().runs;
    // Text joins the last run only when that run is text in the same format; a picture run is
    // never extended.
    if (!runs.isEmpty() && runs.last().image < 0 &&
        static_cast<const CharFormat &>(runs.last()) == m_format) {
        runs.last().text += text;
    } else {
        Run run;
        static_cast<CharFormat &>(run) = m_format;
        run.text = text.toString();
        runs.append(run);
    }
}

void Document::typeParagraph()
{
    Paragraph next;
    const Paragraph &current = m_paragraphs.last();
    next.alignment = current.alignment;
    next.lineSpacing = current.lineSpacing;
    next.tabStops = current.tabStops;
    // Only the paragraph formats and the current character format carry over; runs and
    // pageBreakBefore start fresh.
    next.mark = m_format;
    m_paragraphs.append(next);
}

void Document::addTabStop(float points)
{
    QList<float> &stops = m_paragraphs.last().tabStops;
    // Binary search keeps the list ascending; an equal position is left as is, since a left stop
    // there is already identical.
    auto at = std::lower_bound(stops.begin(), stops.end(), points);
    if (at != stops.end() && *at == points)
        return;
    stops.insert(at, points);
}

void Document::insertTable(const QList<QStringList> &rows)
{
    // The table is anchored to the current last paragraph's index, so it is written before that
    // paragraph even if more text is typed into it afterwards.
    m_tables.append(Table{m_paragraphs.size() - 1, rows, m_format});
}

void Document::clearTabStops()
{
    m_paragraphs.last().tabStops.clear();
}

void Document::startNewPage()
{
    m_paragraphs.last().pageBreakBefore = true;
}
