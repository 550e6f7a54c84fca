// qinghe-xls-reader FILE: reads the first worksheet of a legacy .xls workbook
// with FreeXL and writes its cells to standard output (xlsprotocol.h).
//
// FreeXL over-reads and crashes on some damaged files, so it runs here, in a
// process of its own, with as few rights as reading one file needs: no new
// privileges, a system-call filter, and limits on memory, CPU time and file
// size. The program that starts it takes a crash or a hang for a damaged file.

#include "import/xlsrecords.h"

#include <seccomp.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <initializer_list>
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
    writeXlsRecords(argv[1], STDOUT_FILENO);
    return 0;
}
