/*
 * Reads the parts of an .xlsx package by feeding parse events to one handler per part kind.
 * Relationships are collected with resolved targets. The workbook part yields its date system,
 * active tab and sheet relationship ids in order. The styles part gives a date or not-date flag
 * per cell format index. Shared strings are stored as text with runs in one pooled string, read
 * with XmlScanner first and Expat if the scanner gives up. Every handler caps how many items it
 * collects and fails the parse past that cap. The remaining helpers tell whether a number format
 * code shows dates and decode _xHHHH_ escapes.
 */
#include "import/xlsxparts.h"

#include "common/hexdigit.h"
#include "import/workbook.h"
#include "import/xlsxruns.h"
#include "import/xmlparser.h"
#include "import/xmlscanner.h"

#include <QUrl>

#include <cstring>

namespace {

// Far more relationships, sheets, number formats or cell styles than any
// workbook has (a spreadsheet program allows some 64000 styles); a part with
// more is hostile and would cost memory or time.
constexpr qsizetype MaxPartItems = 65536;

// The check runs before an append, so a list holds at most MaxPartItems entries and the next one
// fails.
bool tooMany(qsizetype count)
{
    return count >= MaxPartItems;
}

QString tooManyMessage()
{
    return QStringLiteral("部件中的条目超过 %1 个。").arg(MaxPartItems);
}

// A missing attribute gives a null QString, so numeric attributes read through toInt become 0.
QString attributeText(const char **attributes, const char *name)
{
    const char *value = attributeValue(attributes, name);
    return value ? QString::fromUtf8(value) : QString();
}

// "xl/workbook.xml" gives "xl/_rels/workbook.xml.rels".
QString relationshipsPart(const QString &part)
{
    // A part at the package root has no slash; lastIndexOf gives -1, so relationshipsPart("")
    // gives "_rels/.rels", the package's own relationships.
    const qsizetype slash = part.lastIndexOf(u'/');
    return part.left(slash + 1) + u"_rels/" + part.mid(slash + 1) + u".rels";
}

// A target is relative to the folder of its source part, or absolute with a
// leading slash; "." and ".." segments are resolved.
QString resolveTarget(const QString &sourcePart, const QString &target)
{
    // The target is percent-decoded first. A ".." at the top is dropped instead of escaping the
    // package, and the result has no leading slash. For example, "../media/image1.png" from
    // "xl/drawings/drawing1.xml" gives "xl/media/image1.png", and "/xl/styles.xml" gives
    // "xl/styles.xml".
    const QString decoded = QUrl::fromPercentEncoding(target.toUtf8());
    QString path = decoded.startsWith(u'/')
                       ? decoded
                       : sourcePart.left(sourcePart.lastIndexOf(u'/') + 1) + decoded;
    QStringList segments;
    for (const QString &segment : path.split(u'/', Qt::SkipEmptyParts)) {
        if (segment == u"..") {
            if (!segments.isEmpty())
                segments.removeLast();
        } else if (segment != u".") {
            segments.append(segment);
        }
    }
    return segments.join(u'/');
}

class RelationshipsHandler : public XmlHandler
{
public:
    RelationshipsHandler(QString sourcePart, QList<Relationship> *result)
        : m_sourcePart(std::move(sourcePart))
        , m_result(result)
    {
    }

    void startElement(const char *name, const char **attributes) override
    {
        if (!isName(name, "Relationship"))
            return;
        if (tooMany(m_result->size())) {
            fail(tooManyMessage());
            return;
        }
        Relationship r;
        r.id = attributeText(attributes, "Id");
        r.type = attributeText(attributes, "Type");
        r.external = attributeText(attributes, "TargetMode") == u"External";
        const QString target = attributeText(attributes, "Target");
        // External targets are not parts of the package, so they are kept as written.
        r.target = r.external ? target : resolveTarget(m_sourcePart, target);
        m_result->append(r);
    }
    void endElement(const char *) override {}

private:
    QString m_sourcePart;
    QList<Relationship> *m_result;
};

class WorkbookHandler : public XmlHandler
{
public:
    explicit WorkbookHandler(WorkbookPart *result)
        : m_result(result)
    {
    }

    void startElement(const char *name, const char **attributes) override
    {
        // The first element decides whether this is a workbook part at all; later elements are
        // looked at only after it.
        if (!m_rootSeen) {
            m_rootSeen = true;
            if (!isName(name, "workbook"))
                fail(QStringLiteral("它不是工作簿。"));
        } else if (isName(name, "workbookPr")) {
            const QString value = attributeText(attributes, "date1904");
            // Any other value, or no attribute, keeps the 1900 date system.
            m_result->date1904 = value == u"1" || value == u"true" || value == u"on";
        } else if (isName(name, "workbookView") && !m_viewSeen) {
            // The first view is the one a spreadsheet program opens with.
            m_viewSeen = true;
            bool ok = false;
            const int tab = attributeText(attributes, "activeTab").toInt(&ok);
            // A missing, non-numeric or negative activeTab falls back to the first sheet. A tab
            // past the last sheet is not checked here.
            m_result->activeTab = ok && tab >= 0 ? tab : 0;
        } else if (isName(name, "sheet")) {
            if (tooMany(m_result->sheetRelationshipIds.size()))
                fail(tooManyMessage());
            else
                m_result->sheetRelationshipIds.append(attributeText(attributes, "id"));
        }
    }
    void endElement(const char *) override {}

private:
    WorkbookPart *m_result;
    bool m_rootSeen = false;
    bool m_viewSeen = false;
};

// Excel's built-in number formats that show dates or times, including those of
// the Chinese, Japanese and Korean editions (27 to 36, 50 to 58).
bool isBuiltInDateFormat(int id)
{
    // IDs 23 to 26 and 37 to 44 are excluded because they are not date or time formats.
    return (id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) ||
           (id >= 50 && id <= 58);
}

class StylesHandler : public XmlHandler
{
public:
    explicit StylesHandler(std::vector<bool> *result)
        : m_result(result)
    {
    }

    // Only xf elements inside cellXfs are counted, so each index in result is the style index that
    // cells refer to. Formats declared in cellStyleXfs are skipped.
    void startElement(const char *name, const char **attributes) override
    {
        if ((isName(name, "numFmt") && tooMany(m_customDate.size())) ||
            (isName(name, "xf") && tooMany(qsizetype(m_result->size())))) {
            fail(tooManyMessage());
        } else if (isName(name, "numFmt")) {
            m_customDate.append({attributeText(attributes, "numFmtId").toInt(),
                                 isDateFormatCode(attributeText(attributes, "formatCode"))});
        } else if (isName(name, "cellXfs")) {
            m_inCellXfs = true;
        } else if (isName(name, "xf") && m_inCellXfs) {
            // Only custom formats seen before this xf are consulted, and a missing numFmtId reads
            // as 0, which is not a date.
            m_result->push_back(isDate(attributeText(attributes, "numFmtId").toInt()));
        }
    }
    void endElement(const char *name) override
    {
        if (isName(name, "cellXfs"))
            m_inCellXfs = false;
    }

private:
    bool isDate(int id) const
    {
        // A custom format may take the number of a built-in one, and then wins.
        for (const auto &[customId, date] : m_customDate) {
            if (customId == id)
                return date;
        }
        return isBuiltInDateFormat(id);
    }

    std::vector<bool> *m_result;
    QList<std::pair<int, bool>> m_customDate;
    bool m_inCellXfs = false;
};

class SharedStringsHandler : public XmlHandler
{
public:
    explicit SharedStringsHandler(SharedStrings *result)
        : m_result(result)
    {
    }

    void startElement(const char *name, const char **attributes) override
    {
        // Each si starts a new string. A rich string's several t elements are joined into one
        // m_text, with run positions recorded as byte offsets into it.
        if (isName(name, "si")) {
            m_text.clear();
            m_runs.clear();
            return;
        }
        m_runs.startElement(name, attributes, qsizetype(m_text.size()));
        if (isName(name, "rPh")) {
            m_inPhonetic = true; // the reading aid above East Asian text is not the text
        } else if (isName(name, "t") && !m_inPhonetic) {
            m_inText = true;
        }
    }
    void endElement(const char *name) override
    {
        m_runs.endElement(name);
        if (isName(name, "t")) {
            m_inText = false;
        } else if (isName(name, "rPh")) {
            m_inPhonetic = false;
        } else if (isName(name, "si")) {
            // Three limits bound a hostile part: the count of strings, the total characters of all
            // strings, and the bytes of any one string while it is being read.
            if (m_result->size() >= SharedStrings::MaxItems) {
                fail(QStringLiteral("共享字符串超过 %1 个。").arg(SharedStrings::MaxItems));
                return;
            }
            const QString text = decodedText(m_text);
            m_chars += text.size();
            if (m_chars > SharedStrings::MaxChars) {
                fail(QStringLiteral("共享字符串总长超过 %1 个字符。").arg(SharedStrings::MaxChars));
                return;
            }
            m_result->append(text, m_runs.runs(m_text));
        }
    }
    void characters(const char *data, int length) override
    {
        if (!m_inText)
            return;
        if (qsizetype(m_text.size()) + length > MaxCellTextBytes) {
            fail(QStringLiteral("共享字符串 %1 的文本超过 %2 字节。")
                     .arg(m_result->size())
                     .arg(MaxCellTextBytes));
            return;
        }
        m_text.append(data, std::size_t(length));
    }

private:
    SharedStrings *m_result;
    RunCollector m_runs;
    std::string m_text;
    qsizetype m_chars = 0;
    bool m_inText = false;
    bool m_inPhonetic = false;
};

} // namespace

bool readRelationships(ZipArchive &zip, const QString &sourcePart, QList<Relationship> *result,
                       QString *error)
{
    const QString part = relationshipsPart(sourcePart);
    // A part without a relationships part simply has none, which is not an error; result is left
    // as it was.
    if (zip.locate(part) < 0)
        return true;
    RelationshipsHandler handler(sourcePart, result);
    return parsePart(zip, part, &handler, error);
}

const Relationship *findRelationship(const QList<Relationship> &relationships, const QString &kind)
{
    for (const Relationship &r : relationships) {
        // The match is on the last path segment, so kind "styles" matches ".../styles" but not
        // ".../stylesWithEffects". External relationships never match, and the first match wins.
        if (!r.external && r.type.endsWith(u'/' + kind))
            return &r;
    }
    return nullptr;
}

bool readWorkbookPart(ZipArchive &zip, const QString &partName, WorkbookPart *result,
                      QString *error)
{
    WorkbookHandler handler(result);
    return parsePart(zip, partName, &handler, error);
}

bool readDateStyles(ZipArchive &zip, const QString &partName, std::vector<bool> *result,
                    QString *error)
{
    StylesHandler handler(result);
    return parsePart(zip, partName, &handler, error);
}

bool isDateFormatCode(const QString &code)
{
    // Only the letters outside quoted text, escapes, fills, paddings and [...]
    // (colours, conditions, locales) count; [h], [m] and [s] are elapsed times.
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code.at(i);
        if (c == u'"') {
            // A quote with no closing quote ends the search without a date.
            i = code.indexOf(u'"', i + 1);
            if (i < 0)
                return false;
        } else if (c == u'\\' || c == u'_' || c == u'*') {
            // An escape, padding or fill takes the next character, which the loop's increment then
            // skips, so "\d" or "*m" is not a date letter.
            ++i;
        } else if (c == u'[') {
            const qsizetype end = code.indexOf(u']', i + 1);
            if (end < 0)
                return false;
            const QString inner = code.mid(i + 1, end - i - 1).toLower();
            // A bracket holding only one repeated letter from h, m or s, such as "[h]" or "[mm]",
            // is elapsed time. Others, such as "[Red]" or "[$-409]", are skipped whole.
            if (inner.size() > 0 && QStringLiteral("hms").contains(inner.at(0)) &&
                inner.count(inner.at(0)) == inner.size())
                return true;
            i = end;
        } else if (c == u';') {
            return false; // the first section decides
        } else {
            // Any remaining d, m, y, h or s counts, so "yyyy-mm-dd" is a date while "General" and
            // "0.00" are not.
            switch (c.toLower().unicode()) {
            case u'd':
            case u'm':
            case u'y':
            case u'h':
            case u's':
                return true;
            default:
                break;
            }
        }
    }
    return false;
}

bool SharedStrings::read(ZipArchive &zip, const QString &partName, QString *error)
{
    {
        const auto entry = openPart(zip, partName, error);
        if (!entry)
            return false;
        SharedStringsHandler handler(this);
        XmlScanner scanner(&handler, sharedStringElementNames());
        XmlScanner::Status status;
        // The scanner may pause with Suspended partway through, so it is called until it finishes,
        // fails or gives up.
        do
            status = scanner.scan(*entry, error);
        while (status == XmlScanner::Status::Suspended);
        // The block closes the entry before any second read. Only GaveUp leads to the Expat pass;
        // Failed is returned as false with the scanner's error.
        if (status != XmlScanner::Status::GaveUp)
            return status == XmlScanner::Status::Finished;
    }
    // Expat reads it again and says what is wrong, or takes what the scanner does not.
    *this = SharedStrings();
    SharedStringsHandler handler(this);
    return parsePart(zip, partName, &handler, error);
}

QString SharedStrings::at(qsizetype index) const
{
    // The index is not range-checked. Each span is a start and length in m_pool, so every string
    // lives in one shared QString rather than in one object each.
    const auto [start, length] = m_spans[std::size_t(index)];
    return m_pool.mid(start, length);
}

TextRuns SharedStrings::runsAt(qsizetype index) const
{
    // Runs are stored only for strings that have any, so other indexes give empty TextRuns.
    return m_runs.value(index);
}

void SharedStrings::append(const QString &text, const TextRuns &runs)
{
    // The runs are keyed by size() taken before the span is added.
    if (!runs.isEmpty())
        m_runs.insert(size(), runs);
    m_spans.emplace_back(quint32(m_pool.size()), quint32(text.size()));
    m_pool += text;
}

QString decodedText(const std::string &utf8)
{
    const QString text = QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
    // Most strings hold no "_x", so they skip the escape pass.
    return utf8.find("_x") == std::string::npos ? text : decodeEscapes(text);
}

QString decodeEscapes(const QString &text)
{
    qsizetype at = text.indexOf(u"_x");
    if (at < 0)
        return text;
    QString result;
    result.reserve(text.size());
    qsizetype done = 0;
    // An escape is exactly 7 characters, "_x", four hex digits and "_". at + 7 <= size keeps every
    // index read within the text.
    for (; at >= 0 && at + 7 <= text.size(); at = text.indexOf(u"_x", at)) {
        int code = 0;
        bool valid = text.at(at + 6) == u'_';
        for (int k = 2; valid && k < 6; ++k) {
            const int digit = hexDigit(text.at(at + k));
            valid = digit >= 0;
            code = code * 16 + digit;
        }
        // A non-matching "_x" stays as written, and the search resumes one character later.
        if (!valid) {
            ++at;
            continue;
        }
        result += QStringView(text).mid(done, at - done);
        // Each escape becomes one UTF-16 unit, so "_x000D_" becomes the character with code 13.
        result += QChar(char16_t(code));
        at += 7;
        done = at;
    }
    result += QStringView(text).mid(done);
    return result;
}
