// qinghe-xls-reader FILE: reads the first worksheet of a legacy .xls workbook
// with FreeXL and writes its cells to standard output (xlsprotocol.h).
//
// FreeXL over-reads and crashes on some damaged files, so it runs here, in a
// process of its own, with as few rights as reading one file needs: no new
// privileges, a system-call filter, and limits on memory, CPU time and file
// size. The program that starts it takes a crash or a hang for a damaged file.

#include "import/xlsprotocol.h"

#include <freexl.h>
#include <seccomp.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QINGHE_ADDRESS_SANITIZER
#endif
#elif defined(__SANITIZE_ADDRESS__)
#define QINGHE_ADDRESS_SANITIZER
#endif

#ifdef QINGHE_ADDRESS_SANITIZER
// The leak check at exit traces the process, which the filter forbids.
extern "C" const char *__asan_default_options()
{
    return "detect_leaks=0";
}
#endif

namespace {

using namespace XlsProtocol;

constexpr rlim_t MaxMemoryBytes = rlim_t(2) << 30;
constexpr rlim_t MaxCpuSeconds = 60;
constexpr int MaxOpenFiles = 64;

void limit(int resource, rlim_t value)
{
    const rlimit r{value, value};
    if (::setrlimit(resource, &r) != 0)
        std::_Exit(2);
}

// Reading files (the workbook, and the character set tables iconv loads),
// memory, and writing to standard output and error; anything else ends the
// process.
void confine()
{
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0)
        std::_Exit(2);
    scmp_filter_ctx filter = seccomp_init(SCMP_ACT_KILL_PROCESS);
    if (!filter)
        std::_Exit(2);
    for (const int call :
         {SCMP_SYS(read),      SCMP_SYS(readv),  SCMP_SYS(pread64),      SCMP_SYS(lseek),
          SCMP_SYS(close),     SCMP_SYS(fstat),  SCMP_SYS(newfstatat),   SCMP_SYS(stat),
          SCMP_SYS(lstat),     SCMP_SYS(statx),  SCMP_SYS(fcntl),        SCMP_SYS(mmap),
          SCMP_SYS(munmap),    SCMP_SYS(mremap), SCMP_SYS(mprotect),     SCMP_SYS(madvise),
          SCMP_SYS(brk),       SCMP_SYS(futex),  SCMP_SYS(rt_sigreturn), SCMP_SYS(exit),
          SCMP_SYS(exit_group)}) {
        // A call this machine does not have is simply left out.
        if (call >= 0)
            seccomp_rule_add(filter, SCMP_ACT_ALLOW, call, 0);
    }
    // Files open only for reading.
    constexpr scmp_datum_t WriteFlags = O_ACCMODE | O_CREAT | O_TRUNC | O_APPEND;
    seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(openat), 1,
                     SCMP_A2(SCMP_CMP_MASKED_EQ, WriteFlags, O_RDONLY));
    if (SCMP_SYS(open) >= 0)
        seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(open), 1,
                         SCMP_A1(SCMP_CMP_MASKED_EQ, WriteFlags, O_RDONLY));
    for (const int fd : {STDOUT_FILENO, STDERR_FILENO}) {
        seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(write), 1,
                         SCMP_A0(SCMP_CMP_EQ, scmp_datum_t(fd)));
        seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(writev), 1,
                         SCMP_A0(SCMP_CMP_EQ, scmp_datum_t(fd)));
    }
    if (seccomp_load(filter) != 0)
        std::_Exit(2);
    seccomp_release(filter);
}

// Buffered writes to standard output; a failed write ends the process.
class Output
{
public:
    ~Output() { flush(); }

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
            const ssize_t n = ::write(STDOUT_FILENO, m_buffer + done, m_used - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                std::_Exit(1);
            done += std::size_t(n);
        }
        m_used = 0;
    }

private:
    char m_buffer[64 * 1024];
    std::size_t m_used = 0;
};

void putCell(Output &out, unsigned int row, unsigned short column, const FreeXL_CellValue &value)
{
    out.put(std::uint8_t(RecordCell));
    out.put(std::uint32_t(row + 1));
    out.put(std::uint16_t(column + 1));
    out.put(std::uint8_t(value.type));
    if (value.type == FREEXL_CELL_INT) {
        out.put(std::int32_t(value.value.int_value));
    } else if (value.type == FREEXL_CELL_DOUBLE) {
        out.put(value.value.double_value);
    } else {
        const char *text = value.value.text_value ? value.value.text_value : "";
        const auto length = std::uint32_t(std::strlen(text));
        out.put(length);
        out.put(text, length);
    }
}

void sendSheet(const char *path)
{
    Output out;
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
                if (freexl_get_cell_value(handle, r, c, &value) == FREEXL_OK &&
                    value.type != FREEXL_CELL_NULL)
                    putCell(out, r, c, value);
            }
        }
    }
    out.put(std::uint8_t(RecordEnd));
    out.flush();
    if (handle)
        freexl_close(handle);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2)
        return 2;
    // Nothing the starting program left open by mistake stays reachable.
    ::close_range(STDERR_FILENO + 1, ~0U, 0);
    // A crash is an answer, not an event: no crash handler, no core.
    for (const int sig : {SIGSEGV, SIGBUS, SIGABRT, SIGFPE, SIGILL, SIGPIPE})
        ::signal(sig, SIG_DFL);
    limit(RLIMIT_CORE, 0);
#ifndef QINGHE_ADDRESS_SANITIZER // it reserves far more address space
    limit(RLIMIT_AS, MaxMemoryBytes);
#endif
    limit(RLIMIT_CPU, MaxCpuSeconds);
    limit(RLIMIT_FSIZE, 0);
    limit(RLIMIT_NOFILE, MaxOpenFiles);
    confine();
    sendSheet(argv[1]);
    return 0;
}
