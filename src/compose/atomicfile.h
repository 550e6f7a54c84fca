#pragma once

#include <QByteArray>
#include <QString>

// The file that writing to path replaces: symbolic links followed to the file
// they name (which need not exist yet), in a folder given without links.
QString writeTarget(const QString &path);

// Writes data as the whole new content of path: into a new file beside it,
// flushed to the disk, then renamed over it, so a crash, a full disk or a
// killed process leaves either the old file or the new one, never part of
// one. A link at path stays and the file it names is replaced. Anything at
// path that is not a regular file (a device, a pipe, a folder) is refused.
// On failure *error says why, in Chinese, naming the path.
bool writeFileAtomically(const QString &path, const QByteArray &data, QString *error = nullptr);
