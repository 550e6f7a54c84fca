/*
 * Reads a worksheet part one row at a time, suspending the parser after each row so the caller can
 * ask for rows without the whole sheet being held. open reads up to the root element and checks
 * that it is a worksheet. row(n) resumes parsing until a row numbered n or later is complete;
 * asking for an earlier row restarts from the start of the part, except that rows 1 to 3 stay
 * pinned. step tries XmlScanner first. When the scanner gives up, it switches to XmlParser for
 * good, restarts, and parses back to the last row already handed out.
 */
#include "import/xlsxsheetreader.h"

#include "import/workbook.h"

#include <charconv>
#include <cstring>

namespace {

// Rows 1 to 3 hold the import's parameter cells; they stay at hand so that going
// on to the questions does not mean reading the sheet again.
constexpr int PinnedRows = 3;
// The row cap is sixteen cell caps, counted over all captured text in the row.
constexpr qsizetype MaxRowTextBytes = 16 * MaxCellTextBytes;

// The column of a reference such as "AB12"; 0 when it has no valid column.
int columnOfReference(const char *reference)
{
    // Letters A to Z are read in base 26 with A as 1, so AB gives 1*26+2 = 28. A reference that
    // starts with anything else gives 0. Passing MaxColumn at any letter returns 0 at once, which
    // also keeps the sum from overflowing.
    int column = 0;
    for (; *reference >= 'A' && *reference <= 'Z'; ++reference) {
        column = column * 26 + (*reference - 'A' + 1);
        if (column > MaxColumn)
            return 0;
    }
    return column;
}

} // namespace

int parseInt(const char *text)
{
    // The whole text must be a decimal number that fits an int; a leading minus is accepted. Empty
    // text, trailing characters or overflow give -1.
    int value = 0;
    const char *end = text + std::strlen(text);
    const auto [ptr, ec] = std::from_chars(text, end, value);
    return ec == std::errc() && ptr == end ? value : -1;
}

SheetReader::SheetReader(ZipArchive &zip, qint64 index, const QString &partName)
    : m_zip(zip)
    , m_index(index)
    , m_parser(this, partName)
    , m_scanner(this, sheetElementNames())
{
}

bool SheetReader::open(QString *error)
{
    return start(error);
}

bool SheetReader::start(QString *error)
{
    m_entry = m_zip.openEntry(m_index, error);
    if (!m_entry)
        return false;
    // The root element suspends the parser, so nothing else is read yet.
    while (!m_rootSeen) {
        switch (step(error)) {
        case XmlParser::Status::Suspended:
            break;
        case XmlParser::Status::Finished:
            return true; // no document at all fails in expat itself
        case XmlParser::Status::Failed:
            return false;
        }
    }
    return true;
}

bool SheetReader::row(int number, const RawRow **result, QString *error)
{
    *result = nullptr;
    // Pinned rows are served from m_pinned once parsing has passed them. A pinned row that the
    // sheet lacks gives a null result with success.
    if (number <= PinnedRows && number <= m_lastRow) {
        for (const RawRow &r : m_pinned) {
            if (r.number == number)
                *result = &r;
        }
        return true;
    }
    // Only a row below the last one read causes a restart; asking again for the last row reuses
    // m_current.
    if (number < m_lastRow && !restart(error))
        return false;
    while (!m_ended && m_lastRow < number) {
        // Errors that the handlers raise through fail land in m_error. They are returned on this
        // call and on every later one until a restart clears them.
        if (!m_error.isEmpty()) {
            *error = m_error;
            return false;
        }
        switch (step(&m_error)) {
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
    // Parsing stops at the first row numbered at or past the request, so a missing row gives null.
    // Asking for 5 when rows 4 and 7 exist reads row 7 and returns nothing; a following request
    // for 7 then returns it without parsing.
    if (m_current.number == number)
        *result = &m_current;
    return true;
}

void SheetReader::startElement(const char *name, const char **attributes)
{
    if (!m_rootSeen) {
        m_rootSeen = true;
        // A relationship may point anywhere, for instance at the shared strings.
        if (isName(name, "worksheet"))
            suspend();
        else
            fail(QStringLiteral("它不是工作表。"));
    } else if (m_inCell) {
        // In inline-string cells every element goes to m_runs with the current byte count, so the
        // run marks line up with m_cell.value.
        if (m_cell.type == 'i')
            m_runs.startElement(name, attributes, qsizetype(m_cell.value.size()));
        // Only the text of v and t is captured; a t inside rPh is phonetic text and stays out.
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

void SheetReader::endElement(const char *name)
{
    if (m_inCell) {
        if (m_cell.type == 'i')
            m_runs.endElement(name);
        if (isName(name, "v") || isName(name, "t")) {
            m_capturing = false;
        } else if (isName(name, "rPh")) {
            m_inPhonetic = false;
        } else if (isName(name, "c")) {
            m_inCell = false;
            // Runs are cut once the cell's whole text is known.
            if (m_cell.type == 'i')
                m_cell.runs = m_runs.runs(m_cell.value);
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

void SheetReader::characters(const char *data, int length)
{
    if (!m_capturing)
        return;
    // m_rowBytes counts every captured chunk of the row before the caps are checked.
    m_rowBytes += length;
    // The caps are checked before appending, so a cell's value never exceeds MaxCellTextBytes.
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

void SheetReader::startRow(const char **attributes)
{
    const char *r = attributeValue(attributes, "r");
    // A row without r takes the number after the previous row. Numbers must strictly increase,
    // which lets row() tell from m_lastRow whether a request lies behind.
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

void SheetReader::endRow()
{
    m_inRow = false;
    // The swap hands the finished row to m_current and reuses the older row's storage for the next
    // build; startRow clears its cells.
    std::swap(m_current, m_building);
    m_lastRow = m_current.number;
    // A copy of rows 1 to 3 is kept, so they can be served after parsing has moved past them.
    if (m_current.number <= PinnedRows)
        m_pinned.push_back(m_current);
    // Suspending after every row hands control back to row(), which decides whether to go on.
    suspend();
}

void SheetReader::startCell(const char **attributes)
{
    // The cell count is capped before the column is read, so a row cannot hold more cells than
    // MaxColumn.
    if (m_building.cells.size() >= std::size_t(MaxColumn)) {
        fail(QStringLiteral("第 %1 行的单元格超过 %2 个。").arg(m_building.number).arg(MaxColumn));
        return;
    }
    const char *r = attributeValue(attributes, "r");
    // A cell without r takes the column after the previous cell.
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
    // Each cell type becomes a one-letter code, and str, a formula's string result, becomes f.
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
    // A style that is not a plain non-negative number becomes -1.
    m_cell.style = s ? parseInt(s) : 0;
    if (type == 'i')
        m_runs.clear();
    m_lastColumn = column;
    m_inCell = true;
    m_inPhonetic = false;
    m_capturing = false;
}

XmlParser::Status SheetReader::step(QString *error)
{
    // Once the scanner has given up, m_scanning stays false and the parser takes every step.
    if (!m_scanning)
        return m_parser.parse(*m_entry, error);
    switch (m_scanner.scan(*m_entry, error)) {
    case XmlScanner::Status::Suspended:
        return XmlParser::Status::Suspended;
    case XmlScanner::Status::Finished:
        return XmlParser::Status::Finished;
    case XmlScanner::Status::Failed:
        return XmlParser::Status::Failed;
    case XmlScanner::Status::GaveUp:
        break;
    }
    // The last row handed out is remembered. Parsing after the restart runs until that row is
    // reached again, so the caller goes on where it was; pinned rows are rebuilt on the way.
    const int read = m_lastRow;
    m_scanning = false;
    if (!restart(error))
        return XmlParser::Status::Failed;
    while (!m_ended && m_lastRow < read) {
        const XmlParser::Status status = m_parser.parse(*m_entry, error);
        if (status != XmlParser::Status::Suspended)
            return status;
    }
    return m_ended ? XmlParser::Status::Finished : XmlParser::Status::Suspended;
}

bool SheetReader::restart(QString *error)
{
    // Every piece of parse state is reset except m_scanning, so after the scanner gives up, later
    // restarts use only the parser.
    m_entry.reset();
    m_parser.reset();
    m_scanner.reset();
    m_current = RawRow();
    m_pinned.clear();
    m_lastRow = 0;
    m_ended = false;
    m_error.clear();
    m_rootSeen = m_inSheetData = m_inRow = m_inCell = m_capturing = m_inPhonetic = false;
    return start(error);
}
