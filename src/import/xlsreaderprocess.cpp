/*
 * Starts the .xls reader as a child process and collects its standard output. xlsReaderProgram
 * chooses the executable under programMutex, and spawnReader starts it on a pipe. runXlsReader
 * polls that pipe in slices of at most StopCheckMs, so the stop flag and the deadline are both
 * checked between reads, and it reaps the child whatever the outcome.
 */
#include "import/xlsreaderprocess.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

const QString ProgramName = QStringLiteral("qinghe-xls-reader");
// How long a stop may wait for the reader to be killed.
constexpr qint64 StopCheckMs = 100;

// Guards chosenProgram, which any thread may set or read.
std::mutex programMutex;
QString chosenProgram;

QString systemError(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

// Starts the program with its standard output on a pipe; the read end, or -1.
int spawnReader(const QByteArray &program, const QByteArray &path, pid_t *pid, QString *why)
{
    int fds[2];
    // Both ends are close-on-exec; the dup2 onto standard output gives the child a copy without
    // that flag, so only the write end reaches the reader.
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        *why = systemError(errno);
        return -1;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    char *const argv[] = {const_cast<char *>(program.constData()),
                          const_cast<char *>(path.constData()), nullptr};
    const int rc = ::posix_spawn(pid, program.constData(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (rc != 0) {
        *why = QStringLiteral("无法启动 .xls 读取程序 %1：%2")
                   .arg(QFile::decodeName(program), systemError(rc));
        ::close(fds[0]);
        return -1;
    }
    return fds[0];
}

} // namespace

void setXlsReaderProgram(const QString &path)
{
    const std::lock_guard lock(programMutex);
    chosenProgram = path;
}

QString xlsReaderProgram()
{
    {
        const std::lock_guard lock(programMutex);
        // The lock is released before the file system checks below.
        if (!chosenProgram.isEmpty())
            return chosenProgram;
    }
    if (QCoreApplication::instance()) {
        const QFileInfo beside(QCoreApplication::applicationDirPath() + u'/' + ProgramName);
        if (beside.isFile() && beside.isExecutable())
            return beside.absoluteFilePath();
    }
    return QStringLiteral(QINGHE_XLS_READER_PATH);
}

std::optional<QByteArray> runXlsReader(const QString &path, const XlsReaderLimits &limits,
                                       QString *why)
{
    QString reason;
    pid_t pid = 0;
    const int fd =
        spawnReader(QFile::encodeName(xlsReaderProgram()), QFile::encodeName(path), &pid, &reason);
    if (fd < 0) {
        if (why)
            *why = reason;
        return std::nullopt;
    }

    QByteArray records;
    const QDeadlineTimer deadline(limits.timeoutMs);
    bool complete = false;
    for (;;) {
        if (limits.stop && limits.stop->load()) {
            reason = QStringLiteral("读取已取消。");
            break;
        }
        pollfd p{fd, POLLIN, 0};
        const qint64 left = qMax<qint64>(deadline.remainingTime(), 0);
        // Waits no longer than StopCheckMs, so a stop is seen within that time.
        const int ready = ::poll(&p, 1, int(qMin(left, StopCheckMs)));
        if (ready < 0 && errno == EINTR)
            continue;
        // An empty slice with more than a slice still left is only a chance to check stop; an
        // empty last slice means the deadline has passed. With 80 ms left, for example, a quiet
        // poll ends the read as timed out.
        if (ready == 0 && left > StopCheckMs)
            continue;
        if (ready <= 0) {
            reason = QStringLiteral("读取超时。");
            break;
        }
        char buffer[64 * 1024];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // End of file is the only normal end; a read error keeps its system message.
            complete = n == 0;
            if (n < 0)
                reason = systemError(errno);
            break;
        }
        // Checked before appending, so records never exceed maxBytes.
        if (records.size() + n > limits.maxBytes) {
            reason = QStringLiteral("工作表的内容超过 %1 字节。").arg(limits.maxBytes);
            break;
        }
        records.append(buffer, n);
    }
    ::close(fd);
    // Any early end kills the reader; a reader that closed its output itself is left to exit.
    if (!complete)
        ::kill(pid, SIGKILL);
    int status = 0;
    // Reaped in every case, so no zombie is left behind.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // Even a full read counts only when the reader exited with status 0; a crash or a nonzero exit
    // after its output marks the file as damaged.
    if (complete && !(WIFEXITED(status) && WEXITSTATUS(status) == 0)) {
        reason = QStringLiteral("文件已损坏，读取时出错。");
        complete = false;
    }
    if (!complete) {
        if (why)
            *why = reason;
        return std::nullopt;
    }
    return records;
}
