// Legacy .xls workbooks through FreeXL. FreeXL cannot tell which sheet was active
// when the workbook was saved, so the first worksheet is read. It cannot see
// the results of formulas either: a formula cell reads as empty.
//
// FreeXL crashes on some damaged files, so it runs in a forked child that sends
// the sheet's cells back through a pipe; a crash there is a damaged file here.

#include "import/readers.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QHash>

#include <freexl.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The child's answers besides FreeXL's own error codes.
constexpr int ProtectedCode = 1000;
constexpr int NoSheetCode = 1001;
// More than any .xls sheet holds (65536 rows of 256 cells of 32767 characters
// is far beyond what FreeXL keeps in memory anyway).
constexpr qsizetype MaxTransferBytes = qsizetype(512) << 20;
constexpr int ReadTimeoutMs = 120 * 1000;

enum Record : quint8 { RecordEnd = 0, RecordError = 1, RecordCell = 2 };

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
    case NoSheetCode:
        return QStringLiteral("其中没有工作表。");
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

// --- The child: only FreeXL, malloc and write, then _exit ---

class ChildWriter
{
public:
    explicit ChildWriter(int fd)
        : m_fd(fd)
    {
    }
    ~ChildWriter() { flush(); }
    ChildWriter(const ChildWriter &) = delete;
    ChildWriter &operator=(const ChildWriter &) = delete;

    void put(const void *data, std::size_t size)
    {
        const char *bytes = static_cast<const char *>(data);
        while (size > 0) {
            const std::size_t n = std::min(size, sizeof m_buffer - m_used);
            std::memcpy(m_buffer + m_used, bytes, n);
            m_used += n;
            bytes += n;
            size -= n;
            if (m_used == sizeof m_buffer)
                flush();
        }
    }
    template <typename T> void put(T value) { put(&value, sizeof value); }
    void flush()
    {
        for (std::size_t done = 0; done < m_used;) {
            const ssize_t n = ::write(m_fd, m_buffer + done, m_used - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                _exit(1);
            done += std::size_t(n);
        }
        m_used = 0;
    }

private:
    int m_fd;
    char m_buffer[64 * 1024];
    std::size_t m_used = 0;
};

void sendSheet(const char *path, int fd)
{
    ChildWriter out(fd);
    const auto fail = [&](int code) {
        out.put(quint8(RecordError));
        out.put(qint32(code));
    };
    const void *handle = nullptr;
    unsigned int info = 0;
    unsigned int rows = 0;
    unsigned short columns = 0;
    int rc = freexl_open(path, &handle);
    if (rc != FREEXL_OK) {
        fail(rc);
    } else if (freexl_get_info(handle, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK &&
               info == FREEXL_BIFF_OBFUSCATED) {
        fail(ProtectedCode);
    } else if (freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &info) != FREEXL_OK || info == 0) {
        fail(NoSheetCode);
    } else if ((rc = freexl_select_active_worksheet(handle, 0)) != FREEXL_OK ||
               (rc = freexl_worksheet_dimensions(handle, &rows, &columns)) != FREEXL_OK) {
        fail(rc);
    } else {
        for (unsigned int r = 0; r < rows; ++r) {
            for (unsigned short c = 0; c < columns; ++c) {
                FreeXL_CellValue value;
                if (freexl_get_cell_value(handle, r, c, &value) != FREEXL_OK ||
                    value.type == FREEXL_CELL_NULL)
                    continue;
                out.put(quint8(RecordCell));
                out.put(quint32(r + 1));
                out.put(quint16(c + 1));
                out.put(quint8(value.type));
                if (value.type == FREEXL_CELL_INT) {
                    out.put(qint32(value.value.int_value));
                } else if (value.type == FREEXL_CELL_DOUBLE) {
                    out.put(value.value.double_value);
                } else {
                    const char *text = value.value.text_value ? value.value.text_value : "";
                    const quint32 length = quint32(std::strlen(text));
                    out.put(length);
                    out.put(text, length);
                }
            }
        }
    }
    out.put(quint8(RecordEnd));
    out.flush();
    freexl_close(handle);
}

// --- The parent ---

// FreeXL gives dates as "YYYY-MM-DD", "YYYY-MM-DD HH:MM:SS" or "HH:MM:SS".
CellValue dateValue(int type, const QString &text)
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

class XlsWorkbook : public Workbook
{
public:
    std::optional<CellValue> cell(int row, int column, QString *) override
    {
        return m_cells.value(key(row, column));
    }

    // Takes the child's records; false when they break off (the child died).
    bool load(const QByteArray &records, int *errorCode);

private:
    static quint64 key(int row, int column)
    {
        return (quint64(quint32(row)) << 16) | quint16(column);
    }

    QHash<quint64, CellValue> m_cells;
};

bool XlsWorkbook::load(const QByteArray &records, int *errorCode)
{
    qsizetype at = 0;
    const auto take = [&](auto *value) {
        if (at + qsizetype(sizeof *value) > records.size())
            return false;
        std::memcpy(value, records.constData() + at, sizeof *value);
        at += sizeof *value;
        return true;
    };
    for (;;) {
        quint8 record = 0;
        if (!take(&record))
            return false;
        if (record == RecordEnd)
            return true;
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
        } else {
            quint32 length = 0;
            if (!take(&length) || at + qsizetype(length) > records.size())
                return false;
            const QString text = QString::fromUtf8(records.constData() + at, length);
            at += length;
            value = type == FREEXL_CELL_TEXT || type == FREEXL_CELL_SST_TEXT
                        ? CellValue::makeText(text)
                        : dateValue(type, text);
        }
        m_cells.insert(key(int(row), column), value);
    }
}

// Runs FreeXL in a child and collects what it sends; empty with *why set when
// the child did not finish.
QByteArray readInChild(const QString &path, QString *why)
{
    const QByteArray nativePath = QFile::encodeName(path);
    int fds[2];
    if (::pipe(fds) != 0) {
        *why = QString::fromLocal8Bit(std::strerror(errno));
        return {};
    }
    const pid_t pid = ::fork();
    if (pid < 0) {
        *why = QString::fromLocal8Bit(std::strerror(errno));
        ::close(fds[0]);
        ::close(fds[1]);
        return {};
    }
    if (pid == 0) {
        // A crash here is an answer, not an event: no crash handler, no core.
        for (const int sig : {SIGSEGV, SIGBUS, SIGABRT, SIGFPE, SIGILL})
            ::signal(sig, SIG_DFL);
        const rlimit noCore{0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
        ::close(fds[0]);
        sendSheet(nativePath.constData(), fds[1]);
        _exit(0);
    }
    ::close(fds[1]);

    QByteArray records;
    QDeadlineTimer deadline(ReadTimeoutMs);
    bool complete = false;
    for (;;) {
        pollfd p{fds[0], POLLIN, 0};
        const int ready = ::poll(&p, 1, int(qMax<qint64>(deadline.remainingTime(), 0)));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0) {
            *why = QStringLiteral("读取超时。");
            break;
        }
        char buffer[64 * 1024];
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            complete = true;
            break;
        }
        if (records.size() + n > MaxTransferBytes) {
            *why = QStringLiteral("工作表的内容超过 %1 字节。").arg(MaxTransferBytes);
            break;
        }
        records.append(buffer, n);
    }
    ::close(fds[0]);
    if (!complete)
        ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (complete && !(WIFEXITED(status) && WEXITSTATUS(status) == 0)) {
        *why = QStringLiteral("文件已损坏，读取时出错。");
        complete = false;
    }
    return complete ? records : QByteArray();
}

} // namespace

std::unique_ptr<Workbook> openXlsWorkbook(const QString &path, QString *error)
{
    QString why;
    const QByteArray records = readInChild(path, &why);
    auto workbook = std::make_unique<XlsWorkbook>();
    int code = FREEXL_OK;
    if (records.isEmpty() || !workbook->load(records, &code)) {
        *error = notWorkbookMessage(path, why.isEmpty() ? QStringLiteral("文件已损坏，读取时出错。")
                                                        : why);
        return nullptr;
    }
    if (code == ProtectedCode) {
        *error = protectedWorkbookMessage(path);
        return nullptr;
    }
    if (code != FREEXL_OK) {
        *error = holdsEncryptedPackage(path) ? protectedWorkbookMessage(path)
                                             : notWorkbookMessage(path, freexlErrorText(code));
        return nullptr;
    }
    return workbook;
}
