/*
 * Writes the input to one temporary file per process and suffix, named by the process id, and
 * truncates it on each call so that every run reuses the same file; a failed or short write ends
 * the process through qFatal.
 */
#include "fuzzinput.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

QString writeInputFile(const char *suffix, const QByteArray &data)
{
    const QString path = QDir::temp().filePath(QStringLiteral("qinghe-fuzz-%1%2")
                                                   .arg(QCoreApplication::applicationPid())
                                                   .arg(QLatin1StringView(suffix)));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(data) != data.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}
