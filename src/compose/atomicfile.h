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

// The two halves of writeFileAtomically, for writing several files all or
// none: stageFile writes data, flushed, into a new file beside path's target
// and gives its name (empty on failure, *error naming path); commitStagedFile
// renames it over path, and removes it if that fails. Remove a staged file
// that is not committed.
QString stageFile(const QString &path, const QByteArray &data, QString *error = nullptr);
bool commitStagedFile(const QString &temporary, const QString &path, QString *error = nullptr);
