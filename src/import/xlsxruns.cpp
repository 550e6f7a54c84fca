/*
 * Turns run property elements of a workbook into TextRun formats, both for cell styles and for the
 * runs of one rich text. CellFontsHandler reads the styles part in one pass. It builds each font
 * from its property elements, then gives every cellXfs entry the font its fontId names, so only
 * fonts seen before cellXfs can be found. RunCollector is fed by a text handler. Each r element
 * marks the byte offset where its text begins, properties under rPr shape that mark's format, and
 * runs() later cuts the collected UTF-8 at those marks.
 */
#include "import/xlsxruns.h"

#include "import/xlsxparts.h"
#include "import/xmlparser.h"

namespace {

// A toggle such as <b/> is on unless its val says off.
bool toggleOn(const char **attributes)
{
    // A missing val means on. Only 0, false and none turn the toggle off; any other value, such as
    // 1 or true, leaves it on.
    const char *value = attributeValue(attributes, "val");
    return !value || !(isName(value, "0") || isName(value, "false") || isName(value, "none"));
}

// "FFRRGGBB" gives "RRGGBB"; black is the text's own colour, and theme or
// indexed colours are left to it too.
QString colorOf(const char **attributes)
{
    // Only rgb is read. The last six characters, upper-cased, must be hexadecimal: FF00AA11 gives
    // 00AA11, while FF000000 or a value that is not hexadecimal gives empty.
    const char *rgb = attributeValue(attributes, "rgb");
    if (!rgb)
        return {};
    QString color = QString::fromLatin1(rgb).right(6).toUpper();
    bool ok = false;
    color.toUInt(&ok, 16);
    return ok && color.size() == 6 && color != u"000000" ? color : QString();
}

// One cap serves both the number of fonts and the number of cell styles.
constexpr std::size_t MaxStyles = 65536;

// <fonts><font>…</font></fonts> and <cellXfs><xf fontId=…/></cellXfs>.
class CellFontsHandler : public XmlHandler
{
public:
    explicit CellFontsHandler(std::vector<TextRun> *result)
        : m_result(result)
    {
    }

    void startElement(const char *name, const char **attributes) override
    {
        if (isName(name, "fonts")) {
            m_inFonts = true;
        } else if (isName(name, "cellXfs")) {
            m_inCellXfs = true;
        } else if (m_inFonts && isName(name, "font")) {
            if (m_fonts.size() >= MaxStyles)
                fail(QStringLiteral("字体超过 %1 种。").arg(MaxStyles));
            m_fonts.emplace_back();
        } else if (m_inFonts && !m_fonts.empty()) {
            applyRunProperty(m_fonts.back(), name, attributes);
        } else if (m_inCellXfs && isName(name, "xf")) {
            if (m_result->size() >= MaxStyles)
                fail(QStringLiteral("单元格样式超过 %1 种。").arg(MaxStyles));
            const char *id = attributeValue(attributes, "fontId");
            // A missing or unreadable fontId means font 0. A negative or out-of-range id gives a
            // plain TextRun, so the result stays aligned by index with cellXfs. The xf elements
            // outside cellXfs are not counted.
            const qsizetype font = id ? QByteArray(id).toLongLong() : 0;
            m_result->push_back(font >= 0 && std::size_t(font) < m_fonts.size()
                                    ? m_fonts[std::size_t(font)]
                                    : TextRun());
        }
    }

    void endElement(const char *name) override
    {
        if (isName(name, "fonts"))
            m_inFonts = false;
        else if (isName(name, "cellXfs"))
            m_inCellXfs = false;
    }

private:
    std::vector<TextRun> *m_result;
    std::vector<TextRun> m_fonts;
    bool m_inFonts = false;
    bool m_inCellXfs = false;
};

} // namespace

void applyRunProperty(TextRun &f, const char *name, const char **attributes)
{
    if (isName(name, "b")) {
        f.bold = toggleOn(attributes);
    } else if (isName(name, "i")) {
        f.italic = toggleOn(attributes);
    } else if (isName(name, "u")) {
        f.underline = toggleOn(attributes);
    } else if (isName(name, "strike")) {
        f.strike = toggleOn(attributes);
    } else if (isName(name, "color")) {
        f.color = colorOf(attributes);
    } else if (isName(name, "vertAlign")) {
        const char *value = attributeValue(attributes, "val");
        // A vertAlign without val, or with any value other than superscript or subscript, gives
        // normal script.
        f.script = !value                         ? TextRun::Script::Normal
                   : isName(value, "superscript") ? TextRun::Script::Super
                   : isName(value, "subscript")   ? TextRun::Script::Sub
                                                  : TextRun::Script::Normal;
    }
}

bool readCellFonts(ZipArchive &zip, const QString &partName, std::vector<TextRun> *result,
                   QString *error)
{
    CellFontsHandler handler(result);
    return parsePart(zip, partName, &handler, error);
}

// Called before each rich text so that the marks and the formatted flag of the previous one do not
// carry over.
void RunCollector::clear()
{
    m_marks.clear();
    m_inProperties = false;
    m_formatted = false;
}

// textBytes is the length of the text collected so far, so each mark records where its run's text
// will begin. For example, two empty runs at offset 5 leave one mark at 5.
void RunCollector::startElement(const char *name, const char **attributes, qsizetype textBytes)
{
    if (isName(name, "r")) {
        // A run that held no text gives its place to this one, so that runs
        // without text cannot pile up with no text to bound them.
        if (!m_marks.empty() && m_marks.back().offset == textBytes)
            m_marks.back() = {textBytes, TextRun()};
        else
            m_marks.push_back({textBytes, TextRun()});
        return;
    }
    if (isName(name, "rPr")) {
        // Properties are recorded only once a run is open; an rPr before any r is ignored.
        m_inProperties = !m_marks.empty();
        return;
    }
    if (!m_inProperties)
        return;
    // Properties always land on the newest mark, which is the run whose rPr is open.
    TextRun &f = m_marks.back().format;
    if (isName(name, "b"))
        f.bold = toggleOn(attributes);
    else if (isName(name, "i"))
        f.italic = toggleOn(attributes);
    else if (isName(name, "u"))
        f.underline = toggleOn(attributes);
    else if (isName(name, "strike"))
        f.strike = toggleOn(attributes);
    else if (isName(name, "color"))
        f.color = colorOf(attributes);
    else if (isName(name, "vertAlign")) {
        const char *value = attributeValue(attributes, "val");
        f.script = !value                         ? TextRun::Script::Normal
                   : isName(value, "superscript") ? TextRun::Script::Super
                   : isName(value, "subscript")   ? TextRun::Script::Sub
                                                  : TextRun::Script::Normal;
    }
    // The flag turns on once any format becomes non-plain and stays on even if a later property
    // clears it. runs() checks the result once more.
    m_formatted = m_formatted || !f.isPlain();
}

void RunCollector::endElement(const char *name)
{
    if (isName(name, "rPr"))
        m_inProperties = false;
}

TextRuns RunCollector::runs(const std::string &utf8) const
{
    // A plain text gives no runs, and the text is not cut at all.
    if (!m_formatted)
        return {};
    TextRuns runs;
    const auto slice = [&](qsizetype from, qsizetype to, TextRun format) {
        format.text = decodedText(utf8.substr(std::size_t(from), std::size_t(to - from)));
        runs.append(format);
    };
    // Text outside any run (not in the schema, but written) keeps no format.
    if (m_marks.front().offset > 0)
        slice(0, m_marks.front().offset, TextRun());
    for (std::size_t i = 0; i < m_marks.size(); ++i) {
        const qsizetype end =
            i + 1 < m_marks.size() ? m_marks[i + 1].offset : qsizetype(utf8.size());
        slice(m_marks[i].offset, end, m_marks[i].format);
    }
    runs = joinedRuns(runs);
    // The runs are kept only if they still carry a format after joining.
    return isFormatted(runs) ? runs : TextRuns();
}
