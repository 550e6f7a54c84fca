#include "import/xlsxruns.h"

#include "import/xlsxparts.h"
#include "import/xmlparser.h"

namespace {

// A toggle such as <b/> is on unless its val says off.
bool toggleOn(const char **attributes)
{
    const char *value = attributeValue(attributes, "val");
    return !value || !(isName(value, "0") || isName(value, "false") || isName(value, "none"));
}

// "FFRRGGBB" gives "RRGGBB"; black is the text's own colour, and theme or
// indexed colours are left to it too.
QString colorOf(const char **attributes)
{
    const char *rgb = attributeValue(attributes, "rgb");
    if (!rgb)
        return {};
    QString color = QString::fromLatin1(rgb).right(6).toUpper();
    bool ok = false;
    color.toUInt(&ok, 16);
    return ok && color.size() == 6 && color != u"000000" ? color : QString();
}

} // namespace

void RunCollector::clear()
{
    m_marks.clear();
    m_inProperties = false;
    m_formatted = false;
}

void RunCollector::startElement(const char *name, const char **attributes, qsizetype textBytes)
{
    if (isName(name, "r")) {
        m_marks.push_back({textBytes, TextRun()});
        return;
    }
    if (isName(name, "rPr")) {
        m_inProperties = !m_marks.empty();
        return;
    }
    if (!m_inProperties)
        return;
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
    m_formatted = m_formatted || !f.isPlain();
}

void RunCollector::endElement(const char *name)
{
    if (isName(name, "rPr"))
        m_inProperties = false;
}

TextRuns RunCollector::runs(const std::string &utf8) const
{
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
    return isFormatted(runs) ? runs : TextRuns();
}
