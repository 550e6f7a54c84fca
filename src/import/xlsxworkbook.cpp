// .xlsx workbooks: the package is read with libzip, its XML with expat. Only the
// shared strings are held whole; the sheet is streamed row by row.

#include "import/readers.h"
#include "import/xlsxparts.h"
#include "import/xmlparser.h"
#include "import/ziparchive.h"

#include <charconv>
#include <cstring>
#include <vector>

namespace {

constexpr int MaxRow = 1048576;
constexpr int MaxColumn = 16384;
// Rows 1 to 3 hold the import's parameter cells; they stay at hand so that going
// on to the questions does not mean reading the sheet again.
constexpr int PinnedRows = 3;
constexpr qsizetype MaxRowTextBytes = 16 * MaxCellTextBytes;

// The column of a reference such as "AB12"; 0 when it has no valid column.
int columnOfReference(const char *reference)
{
    int column = 0;
    for (; *reference >= 'A' && *reference <= 'Z'; ++reference) {
        column = column * 26 + (*reference - 'A' + 1);
        if (column > MaxColumn)
            return 0;
    }
    return column;
}

int parseInt(const char *text)
{
    int value = 0;
    const char *end = text + std::strlen(text);
    const auto [ptr, ec] = std::from_chars(text, end, value);
    return ec == std::errc() && ptr == end ? value : -1;
}

struct RawCell
{
    int column = 0;
    char type = 'n'; // n number, s shared string, f formula text, i inline text, b, e, d
    int style = 0;
    std::string value;
};

struct RawRow
{
    int number = 0;
    std::vector<RawCell> cells;
};

// Streams the rows of one worksheet: it holds the last row read and rows 1 to 3.
class SheetReader : public XmlHandler
{
public:
    SheetReader(ZipArchive &zip, qint64 index, const QString &partName)
        : m_zip(zip)
        , m_index(index)
        , m_parser(this, partName)
    {
    }

    bool start(QString *error)
    {
        m_entry = m_zip.openEntry(m_index, error);
        return m_entry != nullptr;
    }

    // The row, or nullptr when it has no cells; false with *error when the sheet
    // is broken before it.
    bool row(int number, const RawRow **result, QString *error)
    {
        *result = nullptr;
        if (number <= PinnedRows && number <= m_lastRow) {
            for (const RawRow &r : m_pinned) {
                if (r.number == number)
                    *result = &r;
            }
            return true;
        }
        if (number < m_lastRow && !restart(error))
            return false;
        while (!m_ended && m_lastRow < number) {
            if (!m_error.isEmpty()) {
                *error = m_error;
                return false;
            }
            switch (m_parser.parse(*m_entry, &m_error)) {
            case XmlParser::Status::Suspended:
                break;
            case XmlParser::Status::Finished:
                m_ended = true;
                break;
            case XmlParser::Status::Failed:
                *error = m_error;
                return false;
            }
        }
        if (m_current.number == number)
            *result = &m_current;
        return true;
    }

    void startElement(const char *name, const char **attributes) override
    {
        if (m_inCell) {
            if (isName(name, "v")) {
                m_capturing = true;
            } else if (isName(name, "rPh")) {
                m_inPhonetic = true;
            } else if (isName(name, "t") && !m_inPhonetic) {
                m_capturing = true;
            }
        } else if (m_inRow) {
            if (isName(name, "c"))
                startCell(attributes);
        } else if (m_inSheetData) {
            if (isName(name, "row"))
                startRow(attributes);
        } else if (isName(name, "sheetData")) {
            m_inSheetData = true;
        }
    }

    void endElement(const char *name) override
    {
        if (m_inCell) {
            if (isName(name, "v") || isName(name, "t")) {
                m_capturing = false;
            } else if (isName(name, "rPh")) {
                m_inPhonetic = false;
            } else if (isName(name, "c")) {
                m_inCell = false;
                m_building.cells.push_back(std::move(m_cell));
            }
        } else if (m_inRow) {
            if (isName(name, "row"))
                endRow();
        } else if (m_inSheetData && isName(name, "sheetData")) {
            m_inSheetData = false;
            m_ended = true;
            suspend(); // nothing after the cells matters
        }
    }

    void characters(const char *data, int length) override
    {
        if (!m_capturing)
            return;
        m_rowBytes += length;
        if (qsizetype(m_cell.value.size()) + length > MaxCellTextBytes) {
            fail(QStringLiteral("单元格 %1 的文本超过 %2 字节。")
                     .arg(cellName(m_building.number, m_cell.column))
                     .arg(MaxCellTextBytes));
        } else if (m_rowBytes > MaxRowTextBytes) {
            fail(QStringLiteral("第 %1 行的文本超过 %2 字节。")
                     .arg(m_building.number)
                     .arg(MaxRowTextBytes));
        } else {
            m_cell.value.append(data, std::size_t(length));
        }
    }

private:
    void startRow(const char **attributes)
    {
        const char *r = attributeValue(attributes, "r");
        const int number = r ? parseInt(r) : m_lastRow + 1;
        if (number < 1 || number > MaxRow) {
            fail(QStringLiteral("行号 %1 无效。").arg(QString::fromUtf8(r)));
            return;
        }
        if (number <= m_lastRow) {
            fail(QStringLiteral("行号 %1 出现在第 %2 行之后。").arg(number).arg(m_lastRow));
            return;
        }
        m_inRow = true;
        m_building.number = number;
        m_building.cells.clear();
        m_lastColumn = 0;
        m_rowBytes = 0;
    }

    void endRow()
    {
        m_inRow = false;
        std::swap(m_current, m_building);
        m_lastRow = m_current.number;
        if (m_current.number <= PinnedRows)
            m_pinned.push_back(m_current);
        suspend();
    }

    void startCell(const char **attributes)
    {
        if (m_building.cells.size() >= std::size_t(MaxColumn)) {
            fail(QStringLiteral("第 %1 行的单元格超过 %2 个。")
                     .arg(m_building.number)
                     .arg(MaxColumn));
            return;
        }
        const char *r = attributeValue(attributes, "r");
        const int column = r ? columnOfReference(r) : m_lastColumn + 1;
        if (column < 1 || column > MaxColumn) {
            fail(r ? QStringLiteral("单元格引用 %1 无效。").arg(QString::fromUtf8(r))
                   : QStringLiteral("第 %1 行的单元格超出 %2 列。")
                         .arg(m_building.number)
                         .arg(MaxColumn));
            return;
        }
        const char *t = attributeValue(attributes, "t");
        char type = 'n';
        if (!t || isName(t, "n"))
            type = 'n';
        else if (isName(t, "s"))
            type = 's';
        else if (isName(t, "str"))
            type = 'f';
        else if (isName(t, "inlineStr"))
            type = 'i';
        else if (isName(t, "b"))
            type = 'b';
        else if (isName(t, "e"))
            type = 'e';
        else if (isName(t, "d"))
            type = 'd';
        else {
            fail(QStringLiteral("单元格 %1 的类型 %2 未知。")
                     .arg(cellName(m_building.number, column), QString::fromUtf8(t)));
            return;
        }
        const char *s = attributeValue(attributes, "s");
        m_cell = RawCell();
        m_cell.column = column;
        m_cell.type = type;
        m_cell.style = s ? parseInt(s) : 0;
        m_lastColumn = column;
        m_inCell = true;
        m_inPhonetic = false;
        m_capturing = false;
    }

    bool restart(QString *error)
    {
        m_entry.reset();
        m_parser.reset();
        m_current = RawRow();
        m_pinned.clear();
        m_lastRow = 0;
        m_ended = false;
        m_error.clear();
        m_inSheetData = m_inRow = m_inCell = m_capturing = m_inPhonetic = false;
        return start(error);
    }

    ZipArchive &m_zip;
    qint64 m_index;
    std::unique_ptr<ZipArchive::Entry> m_entry;
    XmlParser m_parser;

    RawRow m_current; // the last row read
    std::vector<RawRow> m_pinned;
    int m_lastRow = 0;
    bool m_ended = false;
    QString m_error;

    RawRow m_building;
    RawCell m_cell;
    int m_lastColumn = 0;
    qsizetype m_rowBytes = 0;
    bool m_inSheetData = false;
    bool m_inRow = false;
    bool m_inCell = false;
    bool m_capturing = false;
    bool m_inPhonetic = false;
};

class XlsxWorkbook : public Workbook
{
public:
    bool open(const QString &path, QString *error);
    std::optional<CellValue> cell(int row, int column, QString *error) override;

private:
    std::optional<CellValue> value(int row, const RawCell &cell, QString *error) const;

    ZipArchive m_zip;
    bool m_date1904 = false;
    std::vector<bool> m_dateStyles;
    SharedStrings m_sharedStrings;
    std::unique_ptr<SheetReader> m_sheet;
};

bool XlsxWorkbook::open(const QString &path, QString *error)
{
    if (!m_zip.open(path, error))
        return false;

    QList<Relationship> packageRelationships;
    if (!readRelationships(m_zip, QString(), &packageRelationships, error))
        return false;
    const Relationship *main =
        findRelationship(packageRelationships, QStringLiteral("officeDocument"));
    const QString workbookPart = main ? main->target : QStringLiteral("xl/workbook.xml");
    if (m_zip.locate(workbookPart) < 0) {
        *error = QStringLiteral("其中没有工作簿部件 %1。").arg(workbookPart);
        return false;
    }

    WorkbookPart workbook;
    QList<Relationship> relationships;
    if (!readWorkbookPart(m_zip, workbookPart, &workbook, error) ||
        !readRelationships(m_zip, workbookPart, &relationships, error))
        return false;
    m_date1904 = workbook.date1904;
    if (workbook.sheetRelationshipIds.isEmpty()) {
        *error = QStringLiteral("其中没有工作表。");
        return false;
    }

    // A spreadsheet program opens an out-of-range active tab on the first sheet.
    const int active =
        workbook.activeTab < workbook.sheetRelationshipIds.size() ? workbook.activeTab : 0;
    const QString sheetId = workbook.sheetRelationshipIds.at(active);
    const Relationship *sheet = nullptr;
    for (const Relationship &r : std::as_const(relationships)) {
        if (r.id == sheetId && !r.external)
            sheet = &r;
    }
    if (!sheet) {
        *error = QStringLiteral("活动工作表的关系 %1 不存在。").arg(sheetId);
        return false;
    }
    if (!sheet->type.endsWith(u"/worksheet")) {
        *error =
            QStringLiteral("活动的工作表 %1 不是普通工作表（可能是图表）。").arg(sheet->target);
        return false;
    }
    const qint64 sheetIndex = m_zip.locate(sheet->target);
    if (sheetIndex < 0) {
        *error = QStringLiteral("缺少部件 %1。").arg(sheet->target);
        return false;
    }

    if (const Relationship *styles = findRelationship(relationships, QStringLiteral("styles"))) {
        if (!readDateStyles(m_zip, styles->target, &m_dateStyles, error))
            return false;
    }
    if (const Relationship *strings =
            findRelationship(relationships, QStringLiteral("sharedStrings"))) {
        if (!m_sharedStrings.read(m_zip, strings->target, error))
            return false;
    }

    m_sheet = std::make_unique<SheetReader>(m_zip, sheetIndex, sheet->target);
    return m_sheet->start(error);
}

std::optional<CellValue> XlsxWorkbook::cell(int row, int column, QString *error)
{
    if (row < 1 || row > MaxRow || column < 1 || column > MaxColumn)
        return CellValue();
    const RawRow *raw = nullptr;
    if (!m_sheet->row(row, &raw, error))
        return std::nullopt;
    if (raw) {
        for (const RawCell &c : raw->cells) {
            if (c.column == column)
                return value(row, c, error);
        }
    }
    return CellValue();
}

std::optional<CellValue> XlsxWorkbook::value(int row, const RawCell &cell, QString *error) const
{
    const std::string &v = cell.value;
    const auto invalid = [&] {
        *error =
            QStringLiteral("单元格 %1 的值 “%2” 无效。")
                .arg(cellName(row, cell.column), QString::fromUtf8(v.data(), qsizetype(v.size())));
        return std::nullopt;
    };
    if (cell.type == 'f' || cell.type == 'i')
        return CellValue::makeText(decodedText(v));
    if (v.empty())
        return CellValue();

    switch (cell.type) {
    case 's': {
        const int index = parseInt(v.c_str());
        if (index < 0 || index >= m_sharedStrings.size()) {
            *error = QStringLiteral("单元格 %1 引用的共享字符串 %2 不存在（共 %3 个）。")
                         .arg(cellName(row, cell.column), QString::fromUtf8(v.c_str()))
                         .arg(m_sharedStrings.size());
            return std::nullopt;
        }
        return CellValue::makeText(m_sharedStrings.at(index));
    }
    case 'b':
        if (v == "1" || v == "true")
            return CellValue::makeBoolean(true);
        if (v == "0" || v == "false")
            return CellValue::makeBoolean(false);
        return invalid();
    case 'e':
        return CellValue::makeError(QString::fromUtf8(v.data(), qsizetype(v.size())));
    case 'd': {
        QDateTime dateTime =
            QDateTime::fromString(QString::fromLatin1(v.data(), qsizetype(v.size())), Qt::ISODate);
        if (!dateTime.isValid())
            return invalid();
        dateTime = QDateTime(dateTime.date(), dateTime.time(), Qt::UTC);
        return CellValue::makeDate(dateTime);
    }
    default: {
        const char *begin = v.data();
        const char *end = v.data() + v.size();
        while (begin < end && std::isspace(static_cast<unsigned char>(*begin)))
            ++begin;
        while (end > begin && std::isspace(static_cast<unsigned char>(end[-1])))
            --end;
        double number = 0;
        const auto [ptr, ec] = std::from_chars(begin, end, number);
        if (ec != std::errc() || ptr != end || !std::isfinite(number))
            return invalid();
        const bool dateStyle = cell.style >= 0 && std::size_t(cell.style) < m_dateStyles.size() &&
                               m_dateStyles[std::size_t(cell.style)];
        if (dateStyle) {
            if (const auto dateTime = dateTimeFromSerial(number, m_date1904))
                return CellValue::makeDate(*dateTime);
        }
        return CellValue::makeNumber(number);
    }
    }
}

} // namespace

std::unique_ptr<Workbook> openXlsxWorkbook(const QString &path, QString *error)
{
    auto workbook = std::make_unique<XlsxWorkbook>();
    QString why;
    if (!workbook->open(path, &why)) {
        *error = notWorkbookMessage(path, why);
        return nullptr;
    }
    return workbook;
}
