/*
 * Writes a Document as the WordprocessingML of a .docx main part, appending UTF-8 bytes to one
 * QByteArray. documentXml walks the paragraphs in order and emits each table just before the
 * paragraph it is anchored to. It then closes with section properties for page size, margins,
 * columns and an optional footer reference. Table cells are written through the same paragraph and
 * run helpers, as centred paragraphs in the table's format. imagePart and imageRelationship give
 * the part name and relationship id for each picture index, and appendDrawing embeds the id
 * imageRelationship returns for that same index.
 */
#include "compose/docxbody.h"

#include "compose/document.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace {

const char DocumentStart[] =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships" xmlns:wp="http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing" xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" xmlns:pic="http://schemas.openxmlformats.org/drawingml/2006/picture"><w:body>)";

// Appends text as XML character data with the markup characters escaped.
// Left out: what XML 1.0 cannot hold (most control characters, lone
// surrogates, U+FFFE, U+FFFF) and tab and line feeds too, which a paragraph
// writes as elements of their own.
void appendEscaped(QByteArray &out, QStringView text)
{
    // Building a QString and converting once at the end keeps surrogate pairs together for toUtf8.
    QString clean;
    clean.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A valid pair is copied whole here, before the surrogate test below, which would
        // otherwise drop both halves.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            clean += c;
            clean += text.at(++i);
            continue;
        }
        const char16_t u = c.unicode();
        // Everything below U+0020 is dropped, tab, line feed and carriage return included:
        // "a\x01b" becomes "ab".
        if (u < 0x20 || c.isSurrogate() || u == 0xFFFE || u == 0xFFFF)
            continue;
        switch (u) {
        case u'&':
            clean += u"&amp;";
            break;
        case u'<':
            clean += u"&lt;";
            break;
        case u'>':
            clean += u"&gt;";
            break;
        // Quotes are escaped because the same routine writes attribute values, which
        // appendAttribute wraps in double quotes.
        case u'"':
            clean += u"&quot;";
            break;
        default:
            clean += c;
        }
    }
    out += clean.toUtf8();
}

void appendAttribute(QByteArray &out, const char *name, QStringView value)
{
    out += ' ';
    out += name;
    out += "=\"";
    appendEscaped(out, value);
    out += '"';
}

void appendNumber(QByteArray &out, const char *element, long long value)
{
    out += '<';
    out += element;
    out += " w:val=\"";
    out += QByteArray::number(value);
    out += "\"/>";
}

void appendRunProperties(QByteArray &out, const Document::CharFormat &format)
{
    out += "<w:rPr>";
    if (!format.fontName.isEmpty()) {
        out += "<w:rFonts";
        appendAttribute(out, "w:ascii", format.fontName);
        appendAttribute(out, "w:hAnsi", format.fontName);
        appendAttribute(out, "w:eastAsia", format.fontName);
        appendAttribute(out, "w:cs", format.fontName);
        out += " w:hint=\"eastAsia\"/>";
    }
    if (format.bold)
        out += "<w:b/><w:bCs/>";
    if (format.italic)
        out += "<w:i/><w:iCs/>";
    if (format.strikeOut)
        out += "<w:strike/>";
    // Black, 0, writes no colour element; any other value is masked to 24 bits and written as six
    // upper-case hex digits, so 0x00ff00 becomes "00FF00".
    if (format.color != 0) {
        out += "<w:color w:val=\"";
        out += QByteArray::number(format.color & 0xFFFFFF, 16).rightJustified(6, '0').toUpper();
        out += "\"/>";
    }
    // Word takes sizes from 1 to 1638 points only.
    const long long halfPoints = std::clamp(std::llround(double(format.fontSize) * 2), 2LL, 3276LL);
    // w:sz and w:szCs take half-points: the default 10.5 points becomes 21, while 0.4 or 5000
    // points are clamped to 2 and 3276.
    appendNumber(out, "w:sz", halfPoints);
    appendNumber(out, "w:szCs", halfPoints);
    if (format.underline)
        out += "<w:u w:val=\"single\"/>";
    if (format.script != Document::Script::Normal)
        out += format.script == Document::Script::Super ? "<w:vertAlign w:val=\"superscript\"/>"
                                                        : "<w:vertAlign w:val=\"subscript\"/>";
    out += "</w:rPr>";
}

void appendTextElement(QByteArray &out, QStringView text)
{
    if (text.isEmpty())
        return;
    // An edge blank can be dropped when the XML is read unless xml:space is "preserve", so the
    // attribute is added only when the first or last character is a space.
    const bool blankAtEnd = text.front().isSpace() || text.back().isSpace();
    out += blankAtEnd ? "<w:t xml:space=\"preserve\">" : "<w:t>";
    appendEscaped(out, text);
    out += "</w:t>";
}

// An inline picture at its size; ids count from 1 in the order of the pictures.
void appendDrawing(QByteArray &out, const Document::Image &image, qsizetype index)
{
    // docPr and cNvPr both use index + 1, so the first picture is id 1, named "图片 1"; wp:extent
    // and a:ext both come from the scaled cx and cy.
    const QByteArray id = QByteArray::number(index + 1);
    const QByteArray extent =
        "cx=\"" + QByteArray::number(image.cx) + "\" cy=\"" + QByteArray::number(image.cy) + "\"";
    out += "<w:drawing><wp:inline distT=\"0\" distB=\"0\" distL=\"0\" distR=\"0\"><wp:extent " +
           extent + "/><wp:docPr id=\"" + id + "\" name=\"图片 " + id +
           "\"/><wp:cNvGraphicFramePr><a:graphicFrameLocks noChangeAspect=\"1\"/>"
           "</wp:cNvGraphicFramePr><a:graphic><a:graphicData "
           "uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"><pic:pic>"
           "<pic:nvPicPr><pic:cNvPr id=\"" +
           id + "\" name=\"图片 " + id +
           "\"/><pic:cNvPicPr/></pic:nvPicPr><pic:blipFill><a:blip r:embed=\"" +
           imageRelationship(index) +
           "\"/><a:stretch><a:fillRect/></a:stretch></pic:blipFill><pic:spPr><a:xfrm>"
           "<a:off x=\"0\" y=\"0\"/><a:ext " +
           extent +
           "/></a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></pic:spPr></pic:pic>"
           "</a:graphicData></a:graphic></wp:inline></w:drawing>";
}

void appendRun(QByteArray &out, const Document &document, const Document::Run &run)
{
    out += "<w:r>";
    appendRunProperties(out, run);
    // A picture run holds no text, so it is closed right after its drawing.
    if (run.image >= 0) {
        appendDrawing(out, document.images().at(run.image), run.image);
        out += "</w:r>";
        return;
    }
    // Text is cut at each tab or line feed into w:t pieces with w:tab or w:br between them:
    // "A\tB\nC" writes A, tab, B, break, C.
    qsizetype start = 0;
    for (qsizetype i = 0; i < run.text.size(); ++i) {
        const QChar c = run.text.at(i);
        if (c != u'\t' && c != u'\n')
            continue;
        appendTextElement(out, QStringView(run.text).mid(start, i - start));
        out += c == u'\t' ? "<w:tab/>" : "<w:br/>";
        start = i + 1;
    }
    appendTextElement(out, QStringView(run.text).mid(start));
    out += "</w:r>";
}

void appendTabStops(QByteArray &out, const QList<float> &stops)
{
    // Word takes stops up to 22 inches (31680 twentieths of a point) either
    // way; one further out would lie beyond any line, so it is left out.
    QByteArray tabs;
    for (float stop : stops) {
        // Stops are rounded to twentieths of a point: 72.5 points becomes 1450.
        const long long twips = std::llround(double(stop) * 20);
        if (twips < -31680 || twips > 31680)
            continue;
        tabs += "<w:tab w:val=\"left\" w:leader=\"none\" w:pos=\"";
        tabs += QByteArray::number(twips);
        tabs += "\"/>";
    }
    // No w:tabs element is written when there were no stops or none were in range.
    if (!tabs.isEmpty())
        out += "<w:tabs>" + tabs + "</w:tabs>";
}

void appendParagraph(QByteArray &out, const Document &document,
                     const Document::Paragraph &paragraph)
{
    out += "<w:p><w:pPr>";
    if (paragraph.pageBreakBefore)
        out += "<w:pageBreakBefore/>";
    appendTabStops(out, paragraph.tabStops);
    // Single spacing writes nothing and relies on the default; 360 under the auto rule is 1.5
    // lines, counted in 240ths of a line.
    if (paragraph.lineSpacing == Document::LineSpacing::OneAndHalf)
        out += "<w:spacing w:line=\"360\" w:lineRule=\"auto\"/>";
    out += paragraph.alignment == Document::Alignment::Center ? "<w:jc w:val=\"center\"/>"
                                                              : "<w:jc w:val=\"left\"/>";
    // The mark's run properties carry the format Document kept for the paragraph mark, which sets
    // an empty paragraph's height.
    appendRunProperties(out, paragraph.mark);
    out += "</w:pPr>";
    for (const Document::Run &run : paragraph.runs)
        appendRun(out, document, run);
    out += "</w:p>";
}

// Cells of equal width, 1.5 cm each unless the column is too narrow for them.
void appendTable(QByteArray &out, const Document &document, const Document::Table &table,
                 int columnWidth)
{
    // Only the first row's length counts: shorter rows get empty cells through value(), and longer
    // rows are cut.
    const qsizetype columns = table.rows.isEmpty() ? 0 : table.rows.first().size();
    if (columns == 0)
        return;
    // 850 twentieths is the 1.5 cm default; a 6860-wide column split into 10 columns gives 686 per
    // cell instead.
    const QByteArray cellWidth =
        QByteArray::number(std::min<qsizetype>(850, columnWidth / columns));
    // The table is centred, and each border, outside and inside, is a single line of size 4, in
    // eighths of a point.
    out += "<w:tbl><w:tblPr><w:tblW w:w=\"0\" w:type=\"auto\"/><w:jc w:val=\"center\"/>"
           "<w:tblBorders>";
    for (const char *side : {"top", "left", "bottom", "right", "insideH", "insideV"}) {
        out += "<w:";
        out += side;
        out += " w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"auto\"/>";
    }
    out += "</w:tblBorders><w:tblLayout w:type=\"fixed\"/></w:tblPr><w:tblGrid>";
    for (qsizetype i = 0; i < columns; ++i)
        out += "<w:gridCol w:w=\"" + cellWidth + "\"/>";
    out += "</w:tblGrid>";
    for (const QStringList &row : table.rows) {
        // Rows tall enough to write a score in.
        out += "<w:tr><w:trPr><w:trHeight w:val=\"454\"/></w:trPr>";
        for (qsizetype i = 0; i < columns; ++i) {
            out += "<w:tc><w:tcPr><w:tcW w:w=\"" + cellWidth +
                   "\" w:type=\"dxa\"/><w:vAlign w:val=\"center\"/></w:tcPr>";
            // Each cell is a new paragraph without tab stops or spacing, so the document's
            // paragraph formats do not reach into the table.
            Document::Paragraph paragraph;
            paragraph.alignment = Document::Alignment::Center;
            paragraph.mark = table.format;
            const QString text = row.value(i);
            // An empty cell still gets its paragraph, which every cell needs, but no run.
            if (!text.isEmpty()) {
                Document::Run run;
                static_cast<Document::CharFormat &>(run) = table.format;
                run.text = text;
                paragraph.runs.append(run);
            }
            appendParagraph(out, document, paragraph);
            out += "</w:tc>";
        }
        out += "</w:tr>";
    }
    out += "</w:tbl>";
}

void appendSectionProperties(QByteArray &out, const Document &document)
{
    const Document::PageGeometry page = Document::pageGeometry(document.pageLayout());
    auto number = [](int value) { return QByteArray::number(value); };
    out += "<w:sectPr>";
    // rId3 is the footer's fixed relationship id; it is referenced only when page numbers are on.
    if (document.pageNumbers())
        out += "<w:footerReference w:type=\"default\" r:id=\"rId3\"/>";
    out += "<w:pgSz w:w=\"" + number(page.width) + "\" w:h=\"" + number(page.height) + '"';
    // Landscape is judged from the sizes, so both landscape layouts get w:orient.
    if (page.width > page.height)
        out += " w:orient=\"landscape\"";
    out += "/><w:pgMar w:top=\"" + number(page.top) + "\" w:right=\"" + number(page.right) +
           "\" w:bottom=\"" + number(page.bottom) + "\" w:left=\"" + number(page.left) +
           "\" w:header=\"851\" w:footer=\"" + number(page.footer) + "\" w:gutter=\"0\"/><w:cols";
    // w:num is left out for one column, its default.
    if (page.columns > 1)
        out += " w:num=\"" + number(page.columns) + '"';
    out += " w:space=\"" + number(page.columnGap) + "\"/></w:sectPr>";
}

} // namespace

QByteArray documentXml(const Document &document)
{
    QByteArray out(DocumentStart);
    const QList<Document::Table> &tables = document.tables();
    // Cell widths are derived from this width, in the same twentieths of a point.
    const int columnWidth = Document::pageGeometry(document.pageLayout()).columnWidth();
    qsizetype nextTable = 0;
    const QList<Document::Paragraph> &paragraphs = document.paragraphs();
    for (qsizetype i = 0; i < paragraphs.size(); ++i) {
        // Tables are appended in insertion order and their anchors never decrease, so one pass
        // with nextTable puts each table just before its paragraph: one anchored to 3 comes right
        // before paragraph 3.
        for (; nextTable < tables.size() && tables.at(nextTable).paragraph <= i; ++nextTable)
            appendTable(out, document, tables.at(nextTable), columnWidth);
        appendParagraph(out, document, paragraphs.at(i));
    }
    appendSectionProperties(out, document);
    out += "</w:body></w:document>";
    return out;
}

QByteArray imagePart(const Document &document, qsizetype index)
{
    const QString type = document.images().at(index).type;
    // Part names count from 1 like the relationship ids: picture 0 of type "jpeg" becomes
    // media/image1.jpg, and any other type is its own extension, so "png" gives media/image1.png.
    return "media/image" + QByteArray::number(index + 1) + '.' +
           (type == u"jpeg" ? QByteArray("jpg") : type.toLatin1());
}

QByteArray imageRelationship(qsizetype index)
{
    // Index 0 gives "rIdImage1", the value appendDrawing writes as r:embed.
    return "rIdImage" + QByteArray::number(index + 1);
}
