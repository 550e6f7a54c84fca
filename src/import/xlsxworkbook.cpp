// .xlsx workbooks: the package is read with libzip, its XML with expat. Only the
// shared strings are held whole; the sheet is streamed row by row.

#include "import/readers.h"
#include "import/xlsxparts.h"
#include "import/xlsxpictures.h"
#include "import/xlsxruns.h"
#include "import/xlsxsheetreader.h"
#include "import/xmlparser.h"
#include "import/ziparchive.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <future>
#include <vector>

namespace {

// Reads the workbook's active worksheet. open() sets up the styles, shared strings and picture
// anchors, and a SheetReader for the sheet's rows. cell() and pictures() then take rows from that
// reader as they are asked for.
class XlsxWorkbook : public Workbook
{
public:
    bool open(const QString &path, QString *error);
    std::optional<CellValue> cell(int row, int column, QString *error) override;
    std::optional<QList<CellPicture>> pictures(int row, QString *error) override;

private:
    // The styles, the shared strings and the pictures' places.
    bool readOtherParts(const QList<Relationship> &relationships, const QString &sheetPart,
                        QString *error);
    std::optional<CellValue> value(int row, const RawCell &cell, QString *error) const;
    CellValue text(QString text, TextRuns runs, int style) const;

    // The styles, shared strings, pictures and the SheetReader all read through this archive. The
    // CRC check in open() uses an archive of its own.
    ZipArchive m_zip;
    bool m_date1904 = false;
    // Indexed by cell style. A style past the end counts as no date style.
    std::vector<bool> m_dateStyles;
    // Indexed like m_dateStyles. text() uses a non-plain entry to give a whole unformatted text
    // cell one run.
    std::vector<TextRun> m_cellFonts; // per cell style
    SharedStrings m_sharedStrings;
    SheetPictures m_pictures;
    PictureCache m_pictureCache;
    // Null until open() succeeds. cell() and pictures() dereference it, so they need a successful
    // open() first.
    std::unique_ptr<SheetReader> m_sheet;
};

// Opens the package and follows the officeDocument relationship to the workbook part, or uses
// xl/workbook.xml when there is none. From the workbook's own relationships it finds the active
// sheet. Each failure sets *error and returns false.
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
    // The last internal relationship with the id wins. External ones are skipped because their
    // target is not a part of this package.
    for (const Relationship &r : std::as_const(relationships)) {
        if (r.id == sheetId && !r.external)
            sheet = &r;
    }
    if (!sheet) {
        *error = QStringLiteral("活动工作表的关系 %1 不存在。").arg(sheetId);
        return false;
    }
    // A chart sheet's relationship has another type, so it is refused here.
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

    // The sheet is read once to its end first, so that a damaged one (its CRC
    // tells) fails before any of its rows are taken. That reading is mostly
    // inflating; it runs beside the parsing of the other parts, on an archive
    // of its own, as libzip reads one archive on one thread at a time.
    QString checkError;
    // sheet points into relationships, and checkError is captured by reference. Both live until
    // checked.get(), which is reached before any return.
    auto checked = std::async(std::launch::async, [&path, &sheet, &checkError] {
        ZipArchive zip;
        return zip.open(path, &checkError) &&
               zip.checkEntry(zip.locate(sheet->target), &checkError);
    });
    const bool read = readOtherParts(relationships, sheet->target, error);
    // If both fail, the other parts' error is kept. The check's error is reported only when
    // everything else read well.
    if (!checked.get() && read) {
        *error = checkError;
        return false;
    }
    if (!read)
        return false;
    // The SheetReader reads through m_zip. The check thread has finished by now, and it used its
    // own archive.
    m_sheet = std::make_unique<SheetReader>(m_zip, sheetIndex, sheet->target);
    return m_sheet->open(error);
}

// Without a styles relationship, no style is a date style and no style gives a font. The pictures
// are read in any case.
bool XlsxWorkbook::readOtherParts(const QList<Relationship> &relationships,
                                  const QString &sheetPart, QString *error)
{
    if (const Relationship *styles = findRelationship(relationships, QStringLiteral("styles"))) {
        if (!readDateStyles(m_zip, styles->target, &m_dateStyles, error) ||
            !readCellFonts(m_zip, styles->target, &m_cellFonts, error))
            return false;
    }
    if (const Relationship *strings =
            findRelationship(relationships, QStringLiteral("sharedStrings"))) {
        if (!m_sharedStrings.read(m_zip, strings->target, error))
            return false;
    }
    return m_pictures.read(m_zip, relationships, sheetPart, error);
}

// Coordinates outside the sheet, and cells missing from their row, give an empty value, not an
// error. Only a broken sheet or an invalid value gives nullopt. The row's cells are searched
// linearly by column.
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

// A text cell; one formatted as a whole by its style is one run in that format.
CellValue XlsxWorkbook::text(QString text, TextRuns runs, int style) const
{
    // Applies only when the text has no runs of its own and is not empty. For example, text
    // "Total" whose style has a bold font becomes one bold run "Total". A style past m_cellFonts,
    // or one with a plain font, leaves the runs empty.
    if (runs.isEmpty() && !text.isEmpty() && style >= 0 &&
        std::size_t(style) < m_cellFonts.size() && !m_cellFonts[std::size_t(style)].isPlain()) {
        TextRun whole = m_cellFonts[std::size_t(style)];
        whole.text = text;
        runs = {whole};
    }
    CellValue value = CellValue::makeText(std::move(text));
    value.runs = std::move(runs);
    return value;
}

// Joins the pictures anchored in the row by the drawing with in-cell pictures, which are formula
// cells whose formula dispimgId recognises. Each in-cell picture is a copy of its image, placed at
// this row and the cell's column.
std::optional<QList<Workbook::CellPicture>> XlsxWorkbook::pictures(int row, QString *error)
{
    QList<PlacedPicture> placed = m_pictures.anchoredIn(row);
    const RawRow *raw = nullptr;
    if (!m_sheet->row(row, &raw, error))
        return std::nullopt;
    for (qsizetype i = 0; raw && i < qsizetype(raw->cells.size()); ++i) {
        const RawCell &c = raw->cells[std::size_t(i)];
        if (c.type != 'f')
            continue;
        const QString id = dispimgId(c.value);
        if (id.isEmpty())
            continue;
        // An id that names no image fails the whole row rather than being skipped.
        const PlacedPicture *image = m_pictures.cellImage(id);
        if (!image) {
            *error =
                QStringLiteral("单元格 %1 的图片 %2 不存在。").arg(cellName(row, c.column), id);
            return std::nullopt;
        }
        PlacedPicture inCell = *image;
        inCell.row = row;
        inCell.column = c.column;
        placed.append(inCell);
    }
    // The sort is stable, so in a shared column the anchored pictures stay ahead of the in-cell
    // ones, which were appended after them.
    std::stable_sort(placed.begin(), placed.end(),
                     [](const auto &a, const auto &b) { return a.column < b.column; });
    QList<CellPicture> result;
    for (const PlacedPicture &p : std::as_const(placed)) {
        QString why;
        // One picture that can't be loaded fails the whole row.
        auto picture = m_pictureCache.load(m_zip, p, &why);
        if (!picture) {
            *error = QStringLiteral("单元格 %1 的%2").arg(cellName(row, p.column), why);
            return std::nullopt;
        }
        result.append({p.column, std::move(*picture)});
    }
    return result;
}

// Inline and formula text are turned into text even when empty. For every other type, an empty
// value is an empty cell.
std::optional<CellValue> XlsxWorkbook::value(int row, const RawCell &cell, QString *error) const
{
    const std::string &v = cell.value;
    const auto invalid = [&] {
        *error =
            QStringLiteral("单元格 %1 的值 “%2” 无效。")
                .arg(cellName(row, cell.column), QString::fromUtf8(v.data(), qsizetype(v.size())));
        return std::nullopt;
    };
    if (cell.type == 'i')
        return text(decodedText(v), cell.runs, cell.style);
    if (cell.type == 'f') // a cell picture's formula is no text: the picture is its content
        return dispimgId(v).isEmpty() ? text(decodedText(v), {}, cell.style)
                                      : CellValue::makeText(QString());
    if (v.empty())
        return CellValue();

    switch (cell.type) {
    case 's': {
        // parseInt gives -1 for anything but digits, so "abc" fails the range check just as "-1"
        // does.
        const int index = parseInt(v.c_str());
        if (index < 0 || index >= m_sharedStrings.size()) {
            *error = QStringLiteral("单元格 %1 引用的共享字符串 %2 不存在（共 %3 个）。")
                         .arg(cellName(row, cell.column), QString::fromUtf8(v.c_str()))
                         .arg(m_sharedStrings.size());
            return std::nullopt;
        }
        return text(m_sharedStrings.at(index), m_sharedStrings.runsAt(index), cell.style);
    }
    case 'b':
        // Only these four spellings are accepted; "TRUE" is invalid.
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
        // The date and time are kept as written and marked as UTC. A time given with an offset
        // keeps its clock reading, and the offset is dropped.
        dateTime = QDateTime(dateTime.date(), dateTime.time(), Qt::UTC);
        return CellValue::makeDate(dateTime);
    }
    // Used for 'n' and for any type letter not handled above.
    default: {
        const char *begin = v.data();
        const char *end = v.data() + v.size();
        // std::from_chars doesn't skip white space, so the text is trimmed first.
        while (begin < end && std::isspace(static_cast<unsigned char>(*begin)))
            ++begin;
        while (end > begin && std::isspace(static_cast<unsigned char>(end[-1])))
            --end;
        double number = 0;
        // The whole trimmed text must parse: " 12.5 " passes, "12.5x" fails because ptr stops
        // short of end. "inf" and "nan" parse but are rejected by isfinite.
        const auto [ptr, ec] = std::from_chars(begin, end, number);
        if (ec != std::errc() || ptr != end || !std::isfinite(number))
            return invalid();
        const bool dateStyle = cell.style >= 0 && std::size_t(cell.style) < m_dateStyles.size() &&
                               m_dateStyles[std::size_t(cell.style)];
        // A serial that dateTimeFromSerial rejects stays a plain number even under a date style.
        if (dateStyle) {
            if (const auto dateTime = dateTimeFromSerial(number, m_date1904))
                return CellValue::makeDate(*dateTime);
        }
        return CellValue::makeNumber(number);
    }
    }
}

} // namespace

// Any failure of open() is wrapped by notWorkbookMessage, and nullptr is returned.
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
