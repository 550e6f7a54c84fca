#pragma once

#include "bank/richtext.h"

#include <QByteArray>
#include <QString>

#include <optional>

// Pictures come from workbooks and the clipboard, so their headers are read
// here, by hand, before anything decodes them.
namespace PictureData {

inline constexpr qsizetype MaxBytes = 16 * 1024 * 1024;
inline constexpr int MaxSide = 10000;
inline constexpr qint64 MaxPixels = 40'000'000;
// Shown size of a picture that brings none, per pixel at 96 dpi.
inline constexpr qint64 EmuPerPixel = 9525;

// The picture of these bytes (type and pixel size, shown at its pixel size),
// or nullopt with why in *error: an unknown type, a broken header, a size
// over the caps.
std::optional<Picture> sniff(const QByteArray &bytes, QString *error);

// The MIME type and file name extension of a picture type.
QString mimeType(const QString &type);
QString extension(const QString &type);

} // namespace PictureData
