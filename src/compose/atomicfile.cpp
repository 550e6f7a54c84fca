#include "compose/atomicfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// As many links as the system itself follows on open.
constexpr int MaxLinkHops = 40;
// Names for the new file are drawn at random; a clash this often means something else is wrong.
constexpr int MaxAttempts = 100;

QString failureText(int code, const QString &path)
{
    switch (code) {
    case ENOSPC:
        return QStringLiteral("磁盘已满，无法写入 %1").arg(path);
    case EDQUOT:
        return QStringLiteral("磁盘配额已用完，无法写入 %1").arg(path);
    case EFBIG:
        return QStringLiteral("文件过大，无法写入 %1").arg(path);
    case EIO:
        return QStringLiteral("写入失败：%1（磁盘读写出错）").arg(path);
    case EROFS:
        return QStringLiteral("写入失败：%1 所在的磁盘是只读的").arg(path);
    case EACCES:
    case EPERM:
        return QStringLiteral("写入失败：没有写入 %1 的权限").arg(path);
    case ENOENT:
    case ENOTDIR:
        return QStringLiteral("写入失败：%1 所在的文件夹不存在").arg(path);
    default:
        return QStringLiteral("写入失败：%1（%2）").arg(path, qt_error_string(code));
    }
}

QByteArray randomSuffix()
{
    static const char Letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QByteArray suffix(6, '\0');
    for (char &c : suffix)
        c = Letters[QRandomGenerator::global()->bounded(int(sizeof(Letters) - 1))];
    return suffix;
}

bool writeAll(int fd, const QByteArray &data)
{
    const char *next = data.constData();
    qsizetype left = data.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, next, size_t(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        next += written;
        left -= written;
    }
    return true;
}

} // namespace

QString writeTarget(const QString &path)
{
    QFileInfo info(QFileInfo(path).absoluteFilePath());
    for (int hops = 0; hops < MaxLinkHops && info.isSymLink(); ++hops)
        info.setFile(info.symLinkTarget());
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return folder.isEmpty() ? info.absoluteFilePath() : QDir(folder).filePath(info.fileName());
}

QString stageFile(const QString &path, const QByteArray &data, QString *error)
{
    const auto fail = [&](int code) {
        if (error)
            *error = failureText(code, path);
        return QString();
    };

    const QByteArray target = QFile::encodeName(writeTarget(path));
    struct stat existing;
    const bool exists = ::stat(target.constData(), &existing) == 0;
    if (exists && !S_ISREG(existing.st_mode)) {
        if (error)
            *error = QStringLiteral("写入失败：%1 不是普通文件").arg(path);
        return {};
    }

    // A new file is made as any file here would be (the umask applies); one
    // that replaces another keeps the old one's permissions, set below.
    QByteArray temporary;
    int fd = -1;
    for (int attempt = 0; fd < 0; ++attempt) {
        temporary = target + '.' + randomSuffix();
        fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                    exists ? 0600 : 0666);
        if (fd < 0 && ((errno != EEXIST && errno != EINTR) || attempt == MaxAttempts))
            return fail(errno);
    }
    const auto discard = [&](int code) {
        if (fd >= 0)
            ::close(fd);
        ::unlink(temporary.constData());
        return fail(code);
    };
    // Permissions are not the content: a file system without them still gets the paper.
    if (exists)
        (void)::fchmod(fd, existing.st_mode & 0777);
    // Network file systems report a full disk as late as the sync or the close.
    if (!writeAll(fd, data) || ::fdatasync(fd) != 0)
        return discard(errno);
    const int closed = ::close(fd);
    fd = -1;
    if (closed != 0)
        return discard(errno);
    return QFile::decodeName(temporary);
}

bool commitStagedFile(const QString &temporary, const QString &path, QString *error)
{
    const QByteArray from = QFile::encodeName(temporary);
    if (::rename(from.constData(), QFile::encodeName(writeTarget(path)).constData()) == 0)
        return true;
    const int code = errno;
    ::unlink(from.constData());
    if (error)
        *error = failureText(code, path);
    return false;
}

bool writeFileAtomically(const QString &path, const QByteArray &data, QString *error)
{
    const QString temporary = stageFile(path, data, error);
    return !temporary.isEmpty() && commitStagedFile(temporary, path, error);
}
