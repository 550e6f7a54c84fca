#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <string>

// An .xlsx package of one sheet and its pictures, written with libzip. The
// sheet's rows are made on a thread of their own while the package is
// compressed, and no more than a few pieces of them are held at a time.

// A picture anchored with its top left corner in a cell.
struct XlsxPicture
{
    int row = 0;       // from 0, as the drawing counts
    int column = 0;    // from 0
    qint64 offset = 0; // EMU right of and below the cell's corner
    qint64 cx = 0;     // shown size in EMU
    qint64 cy = 0;
    QString type; // "png", "jpeg", "gif" or "bmp"
    // Read when the package is written, so that the pictures of a large
    // bank are never all in memory. Called on the caller's thread.
    std::function<std::optional<QByteArray>(QString *error)> bytes;
};

// Appends the XML of the next rows to piece; false once there are no more.
// Called on a thread of its own: it must use only what nothing else changes
// meanwhile.
using SheetRows = std::function<bool(std::string &piece)>;

// Writes the package to path. On failure path is left as libzip leaves it
// (unchanged) and error holds libzip's or a picture's own text.
bool writeXlsxPackage(const QString &path, const SheetRows &rows,
                      const QList<XlsxPicture> &pictures, QString *error);
