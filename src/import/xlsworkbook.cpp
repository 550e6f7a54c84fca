// Legacy .xls workbooks through FreeXL. FreeXL cannot tell which sheet was active
// when the workbook was saved, so the first worksheet is read.

#include "import/readers.h"

#include <QFile>

#include <freexl.h>

namespace {

QString freexlErrorText(int code)
{
    switch (code) {
    case FREEXL_FILE_NOT_FOUND:
        return QStringLiteral("文件不存在。");
    case FREEXL_INSUFFICIENT_MEMORY:
        return QStringLiteral("内存不足。");
    case FREEXL_INVALID_CFBF_HEADER:
    case FREEXL_CFBF_INVALID_SIGNATURE:
    case FREEXL_CFBF_INVALID_SECTOR_SIZE:
        return QStringLiteral("复合文档的文件头无效。");
    case FREEXL_CFBF_READ_ERROR:
    case FREEXL_CFBF_SEEK_ERROR:
        return QStringLiteral("文件被截断或已损坏。");
    case FREEXL_BIFF_WORKBOOK_NOT_FOUND:
        return QStringLiteral("其中没有 Excel 工作簿。");
    case FREEXL_CRAFTED_FILE:
        return QStringLiteral("文件严重损坏（可能是恶意构造的）。");
    case FREEXL_UNSUPPORTED_CHARSET:
        return QStringLiteral("不支持工作簿的字符集。");
    default:
        return QStringLiteral("文件已损坏（FreeXL 错误 %1）。").arg(code);
    }
}

// A password-protected .xlsx is an OLE compound file holding the encrypted
// package under this stream name (UTF-16LE in the directory).
bool holdsEncryptedPackage(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QString name = QStringLiteral("EncryptedPackage");
    const QByteArray needle(reinterpret_cast<const char *>(name.utf16()), name.size() * 2);
    QByteArray carry;
    while (!file.atEnd()) {
        const QByteArray chunk = carry + file.read(1 << 20);
        if (chunk.contains(needle))
            return true;
        carry = chunk.right(needle.size() - 1);
    }
    return false;
}

class XlsWorkbook : public Workbook
{
public:
    explicit XlsWorkbook(const void *handle)
        : m_handle(handle)
    {
    }
    ~XlsWorkbook() override { freexl_close(m_handle); }
    XlsWorkbook(const XlsWorkbook &) = delete;
    XlsWorkbook &operator=(const XlsWorkbook &) = delete;

    std::optional<CellValue> cell(int row, int column, QString *error) override
    {
        if (row < 1 || column < 1 || column > 0xFFFF)
            return CellValue();
        FreeXL_CellValue value;
        const int rc = freexl_get_cell_value(m_handle, unsigned(row - 1),
                                             (unsigned short)(column - 1), &value);
        if (rc == FREEXL_ILLEGAL_CELL_ROW_COL)
            return CellValue(); // outside the used range
        if (rc != FREEXL_OK) {
            *error = freexlErrorText(rc);
            return std::nullopt;
        }
        switch (value.type) {
        case FREEXL_CELL_INT:
            return CellValue::makeNumber(value.value.int_value);
        case FREEXL_CELL_DOUBLE:
            return CellValue::makeNumber(value.value.double_value);
        case FREEXL_CELL_TEXT:
        case FREEXL_CELL_SST_TEXT:
            return CellValue::makeText(QString::fromUtf8(value.value.text_value));
        case FREEXL_CELL_DATE:
        case FREEXL_CELL_DATETIME:
        case FREEXL_CELL_TIME:
            return dateValue(value.type, QString::fromLatin1(value.value.text_value));
        default:
            return CellValue();
        }
    }

private:
    // FreeXL gives dates as "YYYY-MM-DD", "YYYY-MM-DD HH:MM:SS" or "HH:MM:SS".
    static CellValue dateValue(int type, const QString &text)
    {
        const QDate date = type == FREEXL_CELL_TIME
                               ? QDate(1899, 12, 30)
                               : QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd"));
        const QTime time = type == FREEXL_CELL_DATE
                               ? QTime(0, 0)
                               : QTime::fromString(text.right(8), QStringLiteral("HH:mm:ss"));
        if (!date.isValid() || !time.isValid())
            return CellValue::makeText(text);
        return CellValue::makeDate(QDateTime(date, time, Qt::UTC));
    }

    const void *m_handle;
};

} // namespace

std::unique_ptr<Workbook> openXlsWorkbook(const QString &path, QString *error)
{
    const void *handle = nullptr;
    const int rc = freexl_open(QFile::encodeName(path).constData(), &handle);
    if (rc != FREEXL_OK) {
        freexl_close(handle);
        *error = holdsEncryptedPackage(path) ? protectedWorkbookMessage(path)
                                             : notWorkbookMessage(path, freexlErrorText(rc));
        return nullptr;
    }
    auto workbook = std::make_unique<XlsWorkbook>(handle);

    unsigned int info = 0;
    if (freexl_get_info(handle, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK &&
        info == FREEXL_BIFF_OBFUSCATED) {
        *error = protectedWorkbookMessage(path);
        return nullptr;
    }
    if (freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &info) != FREEXL_OK || info == 0) {
        *error = notWorkbookMessage(path, QStringLiteral("其中没有工作表。"));
        return nullptr;
    }
    const int selected = freexl_select_active_worksheet(handle, 0);
    if (selected != FREEXL_OK) {
        *error = notWorkbookMessage(path, freexlErrorText(selected));
        return nullptr;
    }
    return workbook;
}
