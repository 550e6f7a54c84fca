/*
 * Builds the files the import tests read. writeZip stores named byte blobs as a zip archive, and
 * writeXlsx puts together a minimal spreadsheet package from XlsxParts, fills in a default for
 * each part left empty, and hands the result to writeZip. sharedStringsXml produces the text a
 * caller can give as XlsxParts.sharedStrings. writeWorkbook writes a real workbook through
 * libxlsxwriter, one cell at a time. questionLayout builds the Cells grid for a question sheet
 * that writeWorkbook can write. encryptedPackage returns a compound file in memory with two
 * streams of filler bytes.
 */
#include "fixtures.h"

#include <QDate>
#include <QDateTime>
#include <QFile>

#include <xlsxwriter.h>
#include <zip.h>

namespace fixtures {

bool writeZip(const QString &path, const ZipEntries &entries, bool stored)
{
    int code = 0;
    zip_t *archive =
        zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!archive)
        return false;
    // Entries are added in list order, and ZIP_FL_OVERWRITE makes a later entry with the same name
    // replace an earlier one.
    for (const auto &[name, data] : entries) {
        // libzip reads the buffer only when the archive is closed, so it gets its own copy.
        void *copy = nullptr;
        // An empty blob adds a zero-length source with a null buffer, so nothing is allocated.
        if (!data.isEmpty()) {
            copy = malloc(std::size_t(data.size()));
            memcpy(copy, data.constData(), std::size_t(data.size()));
        }
        // The last argument 1 hands the copy to the source, which frees it from then on.
        zip_source_t *source = zip_source_buffer(archive, copy, zip_uint64_t(data.size()), 1);
        const zip_int64_t index = source ? zip_file_add(archive, name.toUtf8().constData(), source,
                                                        ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE)
                                         : -1;
        // When stored is set, the entry is kept uncompressed.
        if (index < 0 || (stored && zip_set_file_compression(archive, zip_uint64_t(index),
                                                             ZIP_CM_STORE, 0) < 0)) {
            // A source that was never added still belongs to this code. Once it is added, the
            // archive owns it and zip_discard releases it.
            if (index < 0)
                zip_source_free(source);
            zip_discard(archive);
            return false;
        }
    }
    return zip_close(archive) == 0;
}

namespace {

void put32(QByteArray &data, qsizetype at, quint32 value)
{
    // Writes the value little-endian. For example, 0x1000 at offset 56 becomes the bytes 00 10 00
    // 00.
    for (int i = 0; i < 4; ++i)
        data[at + i] = char((value >> (8 * i)) & 0xFF);
}

void putName(QByteArray &data, qsizetype at, const QString &name)
{
    for (qsizetype i = 0; i < name.size(); ++i) {
        // Writes the name as two bytes per character, low byte first, into a field of 64 bytes.
        data[at + 2 * i] = char(name.at(i).unicode() & 0xFF);
        data[at + 2 * i + 1] = char(name.at(i).unicode() >> 8);
    }
    // Stores the name's length in bytes, counting the terminator: "Root Entry" is 10 characters,
    // so 22.
    data[at + 64] = char((name.size() + 1) * 2);
}

} // namespace

QByteArray encryptedPackage()
{
    // Version 3, 512-byte sectors: sector 0 the FAT, 1 the directory, 2-9 and
    // 10-17 the two streams of 4096 bytes each (too long for the mini stream).
    constexpr quint32 Free = 0xFFFFFFFF, End = 0xFFFFFFFE, FatSector = 0xFFFFFFFD;
    // The 512-byte header is followed by sectors 0 to 17, so sector n starts at 512 * (n + 1).
    // That gives 19 * 512 bytes in total, puts the FAT at 512 and puts the directory at 1024.
    QByteArray file(512 * 19, '\0');
    file.replace(0, 8, QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8));
    file[24] = 0x3E;
    file[26] = 0x03;
    file[28] = char(0xFE);
    file[29] = char(0xFF);
    file[30] = 0x09;
    file[32] = 0x06;
    put32(file, 44, 1);      // FAT sectors
    put32(file, 48, 1);      // first directory sector
    put32(file, 56, 0x1000); // mini stream cutoff
    put32(file, 60, End);
    put32(file, 68, End);
    put32(file, 76, 0);
    for (int i = 1; i < 109; ++i)
        put32(file, 76 + 4 * i, Free);

    const qsizetype fat = 512;
    for (int i = 0; i < 128; ++i)
        put32(file, fat + 4 * i, Free);
    put32(file, fat, FatSector);
    put32(file, fat + 4, End);
    // Chains sectors 2 to 9 and 10 to 17, each chain closed by End. That is 8 sectors, or 4096
    // bytes, for each of the two streams.
    for (quint32 s = 2; s < 18; ++s)
        put32(file, fat + 4 * s, s == 9 || s == 17 ? End : s + 1);

    const qsizetype dir = 1024;
    // All four directory entries start with Free in these three fields, before the named entries
    // overwrite what they need.
    for (int e = 0; e < 4; ++e) {
        put32(file, dir + 128 * e + 68, Free);
        put32(file, dir + 128 * e + 72, Free);
        put32(file, dir + 128 * e + 76, Free);
    }
    putName(file, dir, QStringLiteral("Root Entry"));
    file[dir + 66] = 5;
    put32(file, dir + 76, 1);
    put32(file, dir + 116, End);
    putName(file, dir + 128, QStringLiteral("EncryptionInfo"));
    file[dir + 128 + 66] = 2;
    put32(file, dir + 128 + 72, 2);
    put32(file, dir + 128 + 116, 2);
    put32(file, dir + 128 + 120, 4096);
    putName(file, dir + 256, QStringLiteral("EncryptedPackage"));
    file[dir + 256 + 66] = 2;
    put32(file, dir + 256 + 116, 10);
    put32(file, dir + 256 + 120, 4096);

    // From sector 2 onward the streams hold a repeating nonzero pattern in place of real content.
    for (qsizetype i = 512 * 3; i < file.size(); ++i)
        file[i] = char((i * 131) & 0xFF);
    return file;
}

QByteArray sharedStringsXml(const QList<QByteArray> &items)
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                     "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">";
    for (const QByteArray &item : items)
        xml += "<si>" + item + "</si>";
    return xml + "</sst>";
}

bool writeXlsx(const QString &path, const XlsxParts &parts)
{
    const QByteArray main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
    const QByteArray relNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    // A full parts.sheet is used as it stands. Otherwise parts.sheetData is wrapped in a worksheet
    // element.
    const QByteArray sheet =
        !parts.sheet.isEmpty()
            ? parts.sheet
            : "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<worksheet xmlns=\"" + main +
                  "\"><sheetData>" + parts.sheetData + "</sheetData></worksheet>";
    const QByteArray workbook = !parts.workbook.isEmpty()
                                    ? parts.workbook
                                    : "<workbook xmlns=\"" + main + "\" xmlns:r=\"" + relNs +
                                          "\"><sheets><sheet name=\"Sheet1\" sheetId=\"1\" "
                                          "r:id=\"rId1\"/></sheets></workbook>";
    QByteArray workbookRels = parts.workbookRels;
    // Relationships are generated only when the caller gives none. The shared strings and styles
    // relationships appear only when those parts exist.
    if (workbookRels.isEmpty()) {
        workbookRels = "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/"
                       "relationships\"><Relationship Id=\"rId1\" Type=\"" +
                       relNs + "/worksheet\" Target=\"worksheets/sheet1.xml\"/>";
        if (!parts.sharedStrings.isEmpty())
            workbookRels += "<Relationship Id=\"rId2\" Type=\"" + relNs +
                            "/sharedStrings\" Target=\"sharedStrings.xml\"/>";
        if (!parts.styles.isEmpty())
            workbookRels +=
                "<Relationship Id=\"rId3\" Type=\"" + relNs + "/styles\" Target=\"styles.xml\"/>";
        workbookRels += "</Relationships>";
    }

    ZipEntries entries{
        {QStringLiteral("[Content_Types].xml"),
         "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
         "<Default Extension=\"xml\" ContentType=\"application/xml\"/></Types>"},
        {QStringLiteral("_rels/.rels"),
         "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"rId1\" Type=\"" +
             relNs + "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
        {QStringLiteral("xl/workbook.xml"), workbook},
        {QStringLiteral("xl/_rels/workbook.xml.rels"), workbookRels},
        {QStringLiteral("xl/worksheets/sheet1.xml"), sheet},
    };
    if (!parts.sharedStrings.isEmpty())
        entries.append({QStringLiteral("xl/sharedStrings.xml"), parts.sharedStrings});
    if (!parts.styles.isEmpty())
        entries.append({QStringLiteral("xl/styles.xml"), parts.styles});
    // Extra entries come last, so with ZIP_FL_OVERWRITE one that is named like a default part
    // replaces it.
    entries += parts.extra;
    return writeZip(path, entries, parts.stored);
}

namespace {

lxw_datetime toLxw(const QDateTime &dateTime)
{
    const QDate d = dateTime.date();
    const QTime t = dateTime.time();
    // Only whole seconds are kept; milliseconds are dropped.
    return lxw_datetime{d.year(), d.month(), d.day(), t.hour(), t.minute(), double(t.second())};
}

bool writeCell(lxw_worksheet *sheet, int row, int column, const QVariant &value,
               lxw_format *dateFormat, lxw_format *dateTimeFormat)
{
    // The Cells coordinates are 1-based, and libxlsxwriter's are 0-based, so (1, 1) becomes A1.
    const lxw_row_t r = lxw_row_t(row - 1);
    const lxw_col_t c = lxw_col_t(column - 1);
    switch (value.typeId()) {
    // An invalid QVariant leaves the cell empty and counts as success.
    case QMetaType::UnknownType:
        return true;
    case QMetaType::QString:
        return worksheet_write_string(sheet, r, c, value.toString().toUtf8().constData(),
                                      nullptr) == LXW_NO_ERROR;
    case QMetaType::Bool:
        return worksheet_write_boolean(sheet, r, c, value.toBool(), nullptr) == LXW_NO_ERROR;
    // A date is written as a datetime at midnight with the short date format.
    case QMetaType::QDate: {
        lxw_datetime dt = toLxw(QDateTime(value.toDate(), QTime(0, 0)));
        return worksheet_write_datetime(sheet, r, c, &dt, dateFormat) == LXW_NO_ERROR;
    }
    case QMetaType::QDateTime: {
        lxw_datetime dt = toLxw(value.toDateTime());
        return worksheet_write_datetime(sheet, r, c, &dt, dateTimeFormat) == LXW_NO_ERROR;
    }
    default:
        return worksheet_write_number(sheet, r, c, value.toDouble(), nullptr) == LXW_NO_ERROR;
    }
}

} // namespace

bool writeWorkbook(const QString &path, const QList<Sheet> &sheets, int activeSheet,
                   bool constantMemory)
{
    lxw_workbook_options options{};
    // In constant-memory mode rows have to arrive in order, which the ordered map of cells
    // provides.
    options.constant_memory = constantMemory ? LXW_TRUE : LXW_FALSE;
    lxw_workbook *workbook = workbook_new_opt(QFile::encodeName(path).constData(), &options);
    if (!workbook)
        return false;
    lxw_format *dateFormat = workbook_add_format(workbook);
    // Format index 14 is used as the built-in short date format.
    format_set_num_format_index(dateFormat, 14); // the built-in short date
    lxw_format *dateTimeFormat = workbook_add_format(workbook);
    format_set_num_format(dateTimeFormat, "yyyy/m/d h:mm:ss");

    bool ok = true;
    for (qsizetype i = 0; i < sheets.size(); ++i) {
        // An empty name passes nullptr, so libxlsxwriter gives the sheet its default name.
        lxw_worksheet *sheet = workbook_add_worksheet(
            workbook, sheets[i].name.isEmpty() ? nullptr : sheets[i].name.toUtf8().constData());
        // std::map is ordered by row, as constant-memory mode needs.
        for (const auto &[at, value] : sheets[i].cells)
            ok = writeCell(sheet, at.first, at.second, value, dateFormat, dateTimeFormat) && ok;
        if (i == activeSheet)
            worksheet_activate(sheet);
    }
    // The workbook is written to disk on close, so a failure there also returns false.
    return workbook_close(workbook) == LXW_NO_ERROR && ok;
}

bool writeWorkbook(const QString &path, const Cells &cells)
{
    // Writes the cells as one unnamed sheet, with the remaining arguments left at their defaults.
    return writeWorkbook(path, {Sheet{QString(), cells}});
}

Cells questionLayout(const QList<Row> &rows, const QVariant &separator, const QVariant &marker,
                     const QVariant &equalText, const QVariant &otherText)
{
    Cells cells;
    const char *const heading[] = {"题号", "知识点", "题型", "题干", "答案", "解析", "A",
                                   "B",    "C",      "D",    "E",    "F",    "出处"};
    // Row 1 holds the 13 headings in columns 1 to 13, and the data rows begin at row 2.
    for (int c = 0; c < 13; ++c)
        cells[{1, c + 1}] = QString::fromUtf8(heading[c]);
    for (int r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < rows[r].size(); ++c)
            cells[{r + 2, c + 1}] = rows[r][c];
    }
    // These four values sit in columns 16 and 17, at P1, P2, Q2 and Q3. A data row with more than
    // 15 values reaches column 16, and its value at P2 is replaced by marker.
    cells[{1, 16}] = separator;
    cells[{2, 16}] = marker;
    cells[{2, 17}] = equalText;
    cells[{3, 17}] = otherText;
    return cells;
}

} // namespace fixtures
