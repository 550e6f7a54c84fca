// Legacy .xls workbooks through FreeXL. FreeXL cannot tell which sheet was active
// when the workbook was saved, so the first worksheet is read. It cannot see
// the results of formulas either: a formula cell reads as empty.
//
// FreeXL crashes on some damaged files, so it runs in a program of its own
// (xlsreadermain.cpp); a crash there is a damaged file here.

#include "import/xlsworkbook.h"

#include "import/readers.h"
#include "import/xlsprotocol.h"
#include "import/xlsreaderprocess.h"

#include <QFile>

#include <freexl.h>

#include <cstring>

namespace {

// FreeXL gives dates as "YYYY-MM-DD", "YYYY-MM-DD HH:MM:SS" or "HH:MM:SS".
CellValue dateValue(int type, const QString &text)
{
    // A time-only value is given a fixed day and a date-only value is given midnight, so each kind
    // becomes a full UTC date-time. For "YYYY-MM-DD HH:MM:SS", left(10) takes the date part and
    // right(8) takes the time part.
    const QDate date = type == FREEXL_CELL_TIME
                           ? QDate(1899, 12, 30)
                           : QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd"));
    const QTime time = type == FREEXL_CELL_DATE
                           ? QTime(0, 0)
                           : QTime::fromString(text.right(8), QStringLiteral("HH:mm:ss"));
    // Text FreeXL gives in any other shape is kept as text rather than dropped.
    if (!date.isValid() || !time.isValid())
        return CellValue::makeText(text);
    return CellValue::makeDate(QDateTime(date, time, Qt::UTC));
}

// A password-protected .xlsx is an OLE compound file holding the encrypted
// package under this stream name (UTF-16LE in the directory).
bool holdsEncryptedPackage(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QString name = QStringLiteral("EncryptedPackage");
    // The stream name is 16 UTF-16 units, so the needle is 32 bytes of UTF-16LE, compared byte for
    // byte against the raw file.
    const QByteArray needle(reinterpret_cast<const char *>(name.utf16()), name.size() * 2);
    QByteArray carry;
    while (!file.atEnd()) {
        // The file is read in 1 MiB chunks so a large file is never held whole.
        const QByteArray chunk = carry + file.read(1 << 20);
        if (chunk.contains(needle))
            return true;
        // Keeping the last 31 bytes (needle size minus one) in front of the next chunk finds a
        // name split across two reads without matching any byte twice.
        carry = chunk.right(needle.size() - 1);
    }
    return false;
}

} // namespace

// Several FreeXL codes share one message; XlsProtocol::NoSheetCode is the reader's own code. Any
// unknown code gets the generic damaged-file text.
QString xlsErrorText(int code)
{
    switch (code) {
    case FREEXL_FILE_NOT_FOUND:
        return QStringLiteral("文件不存在或无法打开。");
    case FREEXL_INSUFFICIENT_MEMORY:
        return QStringLiteral("内存不足。");
    case FREEXL_INVALID_CFBF_HEADER:
    case FREEXL_CFBF_INVALID_SIGNATURE:
    case FREEXL_CFBF_INVALID_SECTOR_SIZE:
        return QStringLiteral("复合文档的文件头无效。");
    case FREEXL_CFBF_READ_ERROR:
    case FREEXL_CFBF_SEEK_ERROR:
        return QStringLiteral("文件被截断或已损坏。");
    case FREEXL_CFBF_EMPTY_FAT_CHAIN:
    case FREEXL_CFBF_ILLEGAL_FAT_ENTRY:
    case FREEXL_INVALID_MINI_STREAM:
    case FREEXL_CFBF_ILLEGAL_MINI_FAT_ENTRY:
        return QStringLiteral("复合文档的分配表已损坏。");
    case FREEXL_BIFF_INVALID_BOF:
    case FREEXL_BIFF_ILLEGAL_SHEET_INDEX:
        return QStringLiteral("工作簿的记录已损坏。");
    case FREEXL_BIFF_INVALID_SST:
    case FREEXL_BIFF_ILLEGAL_SST_INDEX:
        return QStringLiteral("工作簿的共享文本表已损坏。");
    case FREEXL_BIFF_WORKBOOK_NOT_FOUND:
        return QStringLiteral("其中没有 Excel 工作簿。");
    case FREEXL_INVALID_CHARACTER:
        return QStringLiteral("其中有无法转换的字符。");
    case FREEXL_UNSUPPORTED_CHARSET:
        return QStringLiteral("不支持工作簿的字符集。");
    case FREEXL_ILLEGAL_RK_VALUE:
        return QStringLiteral("其中有无法读取的数值。");
    case FREEXL_CRAFTED_FILE:
        return QStringLiteral("文件严重损坏（可能是恶意构造的）。");
    case XlsProtocol::NoSheetCode:
        return QStringLiteral("其中没有工作表。");
    default:
        return QStringLiteral("文件已损坏，无法识别其内容。");
    }
}

// A cell not in m_cells reads as a default-constructed CellValue wrapped in the optional. The
// error argument is never set.
std::optional<CellValue> XlsWorkbook::cell(int row, int column, QString *)
{
    return m_cells.value(key(row, column));
}

// The records are a stream of one-byte kinds: RecordError with an int32 code, RecordCell with
// uint32 row, uint16 column, uint8 FreeXL type and a value, and a final RecordEnd. All fields are
// copied in native byte order.
bool XlsWorkbook::load(const QByteArray &records, int *errorCode)
{
    using namespace XlsProtocol;
    qsizetype at = 0;
    // take copies one field of its pointee's size and advances at. It returns false rather than
    // reading past the end of records.
    const auto take = [&](auto *value) {
        if (at + qsizetype(sizeof *value) > records.size())
            return false;
        std::memcpy(value, records.constData() + at, sizeof *value);
        at += sizeof *value;
        return true;
    };
    *errorCode = FREEXL_OK;
    // Several error records may come; the last code read is the one reported.
    for (;;) {
        quint8 record = 0;
        if (!take(&record))
            return false;
        // RecordEnd must be the last byte, so trailing data counts as a broken stream.
        if (record == RecordEnd)
            return at == records.size();
        if (record == RecordError) {
            qint32 code = 0;
            if (!take(&code))
                return false;
            *errorCode = code;
            continue;
        }
        quint32 row = 0;
        quint16 column = 0;
        quint8 type = 0;
        if (record != RecordCell || !take(&row) || !take(&column) || !take(&type))
            return false;
        CellValue value;
        if (type == FREEXL_CELL_INT) {
            qint32 number = 0;
            if (!take(&number))
                return false;
            value = CellValue::makeNumber(number);
        } else if (type == FREEXL_CELL_DOUBLE) {
            double number = 0;
            if (!take(&number))
                return false;
            value = CellValue::makeNumber(number);
        } else if (type >= FREEXL_CELL_TEXT && type <= FREEXL_CELL_TIME) {
            quint32 length = 0;
            if (!take(&length) || qsizetype(length) > records.size() - at)
                return false;
            const QString text = QString::fromUtf8(records.constData() + at, length);
            at += length;
            value = type == FREEXL_CELL_TEXT || type == FREEXL_CELL_SST_TEXT
                        ? CellValue::makeText(text)
                        : dateValue(type, text);
        } else {
            return false;
        }
        // A second record for the same row and column replaces the first.
        m_cells.insert(key(int(row), column), value);
    }
}

std::unique_ptr<Workbook> openXlsWorkbook(const QString &path, QString *error,
                                          const std::atomic_bool *stop)
{
    const auto fail = [&](const QString &message) {
        if (error)
            *error = message;
        return nullptr;
    };
    QString why;
    XlsReaderLimits limits;
    limits.stop = stop;
    // The reader runs as a separate process, so a crash or a stop request arrives here as nullopt
    // with why explaining it.
    const std::optional<QByteArray> records = runXlsReader(path, limits, &why);
    if (!records)
        return fail(notWorkbookMessage(path, why));
    auto workbook = std::make_unique<XlsWorkbook>();
    int code = FREEXL_OK;
    // A stream that breaks off, for example after the reader died mid-write, is reported as a
    // damaged file.
    if (!workbook->load(*records, &code))
        return fail(notWorkbookMessage(path, QStringLiteral("文件已损坏，读取时出错。")));
    // Protection is checked before the generic error text. Any FreeXL error on a file holding an
    // EncryptedPackage stream means a password-protected .xlsx rather than a broken .xls.
    if (code == XlsProtocol::ProtectedCode || (code != FREEXL_OK && holdsEncryptedPackage(path)))
        return fail(protectedWorkbookMessage(path));
    if (code != FREEXL_OK)
        return fail(notWorkbookMessage(path, xlsErrorText(code)));
    return workbook;
}
