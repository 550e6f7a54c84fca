#include "compose/ownfiles.h"

#include "compose/atomicfile.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

bool sameFile(const QString &a, const QString &b)
{
    struct stat first;
    struct stat second;
    // Existing files compare as files: one may have two names (a bind mount, a file system
    // blind to letter case).
    if (::stat(QFile::encodeName(a).constData(), &first) == 0 &&
        ::stat(QFile::encodeName(b).constData(), &second) == 0)
        return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
    return writeTarget(a) == writeTarget(b);
}

std::optional<QString> ownFileAt(const QString &path, const QString &bank, const QString &settings)
{
    if (sameFile(path, settings))
        return QStringLiteral("设置文件 ") + settings;
    // SQLite names its files after the bank's real path, links followed.
    const QString bankNames[] = {QFileInfo(bank).absoluteFilePath(), writeTarget(bank)};
    for (const QString &name : bankNames) {
        if (bank.isEmpty())
            break;
        for (const char *suffix : {"", "-journal", "-wal", "-shm"}) {
            if (sameFile(path, name + QLatin1StringView(suffix)))
                return QStringLiteral("题库文件 ") + bank + QLatin1StringView(suffix);
        }
    }
    return std::nullopt;
}
