#pragma once

#include <QList>
#include <QString>

#include <optional>

class Document;

// Writes the document as a WordprocessingML (.docx) file: its page layout
// (A4 portrait by default), a footer part only when page numbers are asked
// for, fonts set for Chinese text as well, sizes in half-points.
// The file is written under a temporary name and renamed into place, so a
// failure never leaves a broken file at path; a path that names no regular
// file (a device, a pipe) is refused. Characters that XML cannot hold are
// left out. On failure *error says why: the zip library's text, or a Chinese
// message naming the path (a full disk, no permission).
bool writeDocx(const Document &document, const QString &path, QString *error);

struct DocxFile
{
    const Document *document;
    QString path;
};

// Writes every file or none: all go to temporaries beside their places first
// and replace older files of their names only when every one was written, so
// a failure (a full disk) keeps what the folder held. Gives the index of the
// file that failed, with *error saying why, or nothing when all were written.
std::optional<qsizetype> writeDocxFiles(const QList<DocxFile> &files, QString *error);
