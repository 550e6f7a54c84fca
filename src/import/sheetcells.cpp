/*
 * Builds the inline-string cells of a sheet directly as XML bytes appended to a caller's
 * std::string. openCell writes the <c> and <is> start tags with the cell reference, appendT wraps
 * each text in <t>, appendEscaped turns UTF-16 into escaped UTF-8, and appendProperties writes a
 * run's <rPr>. Both entry points return the count of stored characters, where each _xHHHH_ escape
 * counts seven, for comparing against MaxCharacters. appendRuns hands each run the first character
 * of the next run, so an underscore at a run's end is escaped according to what follows it in the
 * whole cell.
 */
#include "import/sheetcells.h"

#include <charconv>
#include <cstring>

namespace {

bool isXmlSpace(char16_t c)
{
    // The four XML whitespace characters; a text that starts or ends with any of them gets
    // xml:space="preserve".
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

void appendLiteral(std::string &out, const char *text)
{
    out.append(text, std::strlen(text));
}

// Opens the cell: <c r="D2" t="inlineStr"><is>
void openCell(std::string &out, int row, int column)
{
    // The column counts from 0 and gives one or two letters, and the row counts from 1 and follows
    // them. Row 2, column 3 gives "D2". Column 26 gives 'A' for 26/26-1=0, then 'A' for 26%26, so
    // "AA2".
    char reference[16];
    char *p = reference;
    if (column >= 26)
        *p++ = char('A' + column / 26 - 1);
    *p++ = char('A' + column % 26);
    p = std::to_chars(p, reference + sizeof reference, row).ptr;
    appendLiteral(out, "<c r=\"");
    out.append(reference, std::size_t(p - reference));
    appendLiteral(out, "\" t=\"inlineStr\"><is>");
}

// Appends text as stored (escaped, UTF-8, XML-escaped); following is the
// character after it in the cell, which decides an underscore's escape.
// Returns the characters stored.
qsizetype appendEscaped(std::string &out, QStringView text, char16_t following)
{
    const std::size_t start = out.size();
    // Seven bytes at most per UTF-16 unit: an escape _xHHHH_.
    out.resize(start + std::size_t(text.size()) * 7);
    char *const begin = out.data() + start;
    char *p = begin;
    qsizetype characters = 0;
    const auto escape = [&p, &characters](char16_t c) {
        static const char Hex[] = "0123456789ABCDEF";
        *p++ = '_';
        *p++ = 'x';
        *p++ = Hex[(c >> 12) & 0xF];
        *p++ = Hex[(c >> 8) & 0xF];
        *p++ = Hex[(c >> 4) & 0xF];
        *p++ = Hex[c & 0xF];
        *p++ = '_';
        // An escape is seven stored characters, whereas an entity such as &amp; and a whole
        // surrogate pair each count as one.
        characters += 7;
    };
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text[i].unicode();
        if (c < 0x80) {
            switch (c) {
            case u'&':
                std::memcpy(p, "&amp;", 5);
                p += 5;
                break;
            case u'<':
                std::memcpy(p, "&lt;", 4);
                p += 4;
                break;
            case u'>':
                std::memcpy(p, "&gt;", 4);
                p += 4;
                break;
            case u'_':
                // Only an underscore followed by x is escaped, looking past the text's end to
                // following: "_x" becomes "_x005F_x", while "_a" stays as it is, and so does an
                // underscore that ends the cell with following 0.
                if ((i + 1 < n ? text[i + 1].unicode() : following) == u'x') {
                    escape(c);
                    continue;
                }
                *p++ = '_';
                break;
            default:
                // Tab and line feed pass through; every other control character, carriage return
                // included, becomes an escape such as _x000D_.
                if (c < 0x20 && c != u'\t' && c != u'\n') {
                    escape(c);
                    continue;
                }
                *p++ = char(c);
            }
            ++characters;
        } else if (c < 0x800) {
            *p++ = char(0xC0 | c >> 6);
            *p++ = char(0x80 | (c & 0x3F));
            ++characters;
        } else if (QChar::isSurrogate(c)) {
            // A valid high-low pair becomes one four-byte UTF-8 character and consumes both units.
            if (QChar::isHighSurrogate(c) && i + 1 < n && text[i + 1].isLowSurrogate()) {
                const char32_t u = QChar::surrogateToUcs4(c, text[++i].unicode());
                *p++ = char(0xF0 | u >> 18);
                *p++ = char(0x80 | ((u >> 12) & 0x3F));
                *p++ = char(0x80 | ((u >> 6) & 0x3F));
                *p++ = char(0x80 | (u & 0x3F));
                ++characters;
            } else {
                escape(c); // a lone half of a pair is no character at all
            }
        } else if (c >= 0xFFFE) {
            escape(c);
        } else {
            *p++ = char(0xE0 | c >> 12);
            *p++ = char(0x80 | ((c >> 6) & 0x3F));
            *p++ = char(0x80 | (c & 0x3F));
            ++characters;
        }
    }
    // Drops the unused tail of the worst-case reservation.
    out.resize(start + std::size_t(p - begin));
    return characters;
}

// <t>…</t>, keeping blanks at its ends for the programs that would trim them.
qsizetype appendT(std::string &out, QStringView text, char16_t following)
{
    // An empty text never needs preserve.
    const bool preserve = !text.isEmpty() &&
                          (isXmlSpace(text.front().unicode()) || isXmlSpace(text.back().unicode()));
    appendLiteral(out, preserve ? "<t xml:space=\"preserve\">" : "<t>");
    const qsizetype characters = appendEscaped(out, text, following);
    appendLiteral(out, "</t>");
    return characters;
}

bool isColor(const QString &color)
{
    // Exactly six hex digits in either case; anything else leaves the run without a colour
    // element.
    return color.size() == 6 && std::all_of(color.begin(), color.end(), [](QChar c) {
               return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') ||
                      (c >= u'a' && c <= u'f');
           });
}

// A run's format in the order spreadsheet programs write it, with the font
// of the rest of the sheet.
void appendProperties(std::string &out, const TextRun &run)
{
    appendLiteral(out, "<rPr>");
    if (run.bold)
        appendLiteral(out, "<b/>");
    if (run.italic)
        appendLiteral(out, "<i/>");
    if (run.strike)
        appendLiteral(out, "<strike/>");
    if (isColor(run.color))
        out += "<color rgb=\"FF" + run.color.toUpper().toStdString() + "\"/>";
    // Every formatted run carries size 11 and the Calibri font, so a run differs from the rest of
    // the sheet only in the flags written here.
    appendLiteral(out, "<sz val=\"11\"/>");
    if (run.underline)
        appendLiteral(out, "<u/>");
    if (run.script == TextRun::Script::Super)
        appendLiteral(out, "<vertAlign val=\"superscript\"/>");
    else if (run.script == TextRun::Script::Sub)
        appendLiteral(out, "<vertAlign val=\"subscript\"/>");
    appendLiteral(out, "<rFont val=\"Calibri\"/><family val=\"2\"/></rPr>");
}

} // namespace

qsizetype SheetCells::appendText(std::string &out, int row, int column, QStringView text)
{
    openCell(out, row, column);
    // Following 0 marks the end of the cell, so a trailing underscore is written as is.
    const qsizetype characters = appendT(out, text, 0);
    appendLiteral(out, "</is></c>");
    return characters;
}

qsizetype SheetCells::appendRuns(std::string &out, int row, int column, const TextRuns &runs)
{
    const TextRuns joined = joinedRuns(runs);
    openCell(out, row, column);
    qsizetype characters = 0;
    for (qsizetype i = 0; i < joined.size(); ++i) {
        const TextRun &run = joined[i];
        // The next run's text supplies the character after this run; the last run gets an empty
        // text, hence 0.
        const QString &next = i + 1 < joined.size() ? joined[i + 1].text : QString();
        appendLiteral(out, "<r>");
        // A plain run is written as <r> with no <rPr>.
        if (!run.isPlain())
            appendProperties(out, run);
        characters += appendT(out, run.text, next.isEmpty() ? char16_t(0) : next.front().unicode());
        appendLiteral(out, "</r>");
    }
    appendLiteral(out, "</is></c>");
    return characters;
}
