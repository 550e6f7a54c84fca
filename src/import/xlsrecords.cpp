/*
 * Runs inside the reader process. It opens the workbook with FreeXL, checks protection and sheet
 * count, and streams every non-empty cell of the first worksheet as protocol records through
 * Output, a 64 KiB buffer over the output descriptor. At most one Error record is written, and End
 * follows in every case.
 */
#include "import/xlsrecords.h"

#include "import/xlsprotocol.h"

#include <freexl.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

using namespace XlsProtocol;

// Buffered writes to a descriptor; a failed write ends the process.
class Output
{
public:
    explicit Output(int fd)
        : m_fd(fd)
    {
    }
    ~Output() { flush(); }

    void put(const void *data, std::size_t size)
    {
        const char *bytes = static_cast<const char *>(data);
        while (size > 0) {
            // A put larger than the free space fills the buffer, flushes it and continues with the
            // rest.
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
            // A failed or zero-length write exits with status 1, which runXlsReader reports as a
            // damaged file.
            if (n <= 0)
                std::_Exit(1);
            done += std::size_t(n);
        }
        m_used = 0;
    }

private:
    int m_fd;
    char m_buffer[64 * 1024];
    std::size_t m_used = 0;
};

void putCell(Output &out, unsigned int row, unsigned short column, const FreeXL_CellValue &value)
{
    out.put(std::uint8_t(RecordCell));
    // FreeXL counts rows and columns from 0, the protocol from 1.
    out.put(std::uint32_t(row + 1));
    out.put(std::uint16_t(column + 1));
    out.put(std::uint8_t(value.type));
    if (value.type == FREEXL_CELL_INT) {
        out.put(std::int32_t(value.value.int_value));
    } else if (value.type == FREEXL_CELL_DOUBLE) {
        // Written as the raw double, in the machine's byte order.
        out.put(value.value.double_value);
    } else {
        // Every other type carries text; a null text goes out with length 0.
        const char *text = value.value.text_value ? value.value.text_value : "";
        const auto length = std::uint32_t(std::strlen(text));
        out.put(length);
        out.put(text, length);
    }
}

} // namespace

void writeXlsRecords(const char *path, int fd)
{
    Output out(fd);
    const auto fail = [&](std::int32_t code) {
        out.put(std::uint8_t(RecordError));
        out.put(code);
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
                // Cells FreeXL fails to read and empty cells are both left out.
                if (freexl_get_cell_value(handle, r, c, &value) == FREEXL_OK &&
                    value.type != FREEXL_CELL_NULL)
                    putCell(out, r, c, value);
            }
        }
    }
    out.put(std::uint8_t(RecordEnd));
    // All records, End included, are written before freexl_close runs; the destructor's flush then
    // finds nothing left.
    out.flush();
    if (handle)
        freexl_close(handle);
}
