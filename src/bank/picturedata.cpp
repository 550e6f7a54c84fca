/*
 * Finds the type and pixel size of PNG, JPEG, GIF and BMP bytes from their headers alone, and
 * refuses bytes or sizes over the caps. The result's default shown size in EMU is derived from the
 * pixel size. The JPEG helper walks the marker segments up to the first frame header.
 */
#include "bank/picturedata.h"

namespace {

// The caller must make sure at..at+size−1 lie inside b. For example, bytes 01 F4 read as 500.
quint32 bigEndian(const QByteArray &b, qsizetype at, int size)
{
    quint32 value = 0;
    for (int i = 0; i < size; ++i)
        value = value << 8 | quint8(b[at + i]);
    return value;
}

// For example, bytes F4 01 read as 500.
quint32 littleEndian(const QByteArray &b, qsizetype at, int size)
{
    quint32 value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = value << 8 | quint8(b[at + i]);
    return value;
}

// The size in a JPEG's frame header: the first SOFn segment.
bool jpegSize(const QByteArray &b, qint64 *width, qint64 *height)
{
    // Starts after the two-byte start marker. Each segment is FF, a marker byte and, for most
    // markers, a two-byte length that counts itself.
    qsizetype at = 2;
    while (at + 4 <= b.size()) {
        if (quint8(b[at]) != 0xFF)
            return false;
        const quint8 marker = quint8(b[at + 1]);
        if (marker == 0xFF) { // fill byte
            ++at;
            continue;
        }
        // TEM and the RSTn markers carry no length.
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            at += 2;
            continue;
        }
        const qsizetype length = bigEndian(b, at + 2, 2);
        // The SOF markers C0 to CF, except C4, C8 and CC, which are not frame headers. Height sits
        // at +5 and width at +7, after the length and a precision byte.
        const bool frame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            // The width's two bytes end at at+8, so at+9 bytes are needed.
            if (length < 7 || at + 9 > b.size())
                return false;
            *height = bigEndian(b, at + 5, 2);
            *width = bigEndian(b, at + 7, 2);
            return true;
        }
        if (marker == 0xD9 || marker == 0xDA || length < 2)
            return false; // scan data or the end before any frame
        // For example, a segment at offset 2 with length 16 puts the next marker at 20.
        at += 2 + length;
    }
    return false;
}

} // namespace

std::optional<Picture> PictureData::sniff(const QByteArray &b, QString *error)
{
    const auto refuse = [&](const QString &why) {
        *error = why;
        return std::nullopt;
    };
    // Checked before any header is read. MaxBytes >> 20 gives the cap in MB.
    if (b.size() > MaxBytes)
        return refuse(QStringLiteral("图片超过 %1 MB。").arg(MaxBytes >> 20));
    Picture picture;
    qint64 width = 0;
    qint64 height = 0;
    // IHDR follows the 8-byte signature and its length; width and height fill bytes 16 to 23,
    // hence the 24-byte minimum.
    if (b.startsWith("\x89PNG\r\n\x1a\n") && b.size() >= 24 && b.mid(12, 4) == "IHDR") {
        picture.type = QStringLiteral("png");
        width = bigEndian(b, 16, 4);
        height = bigEndian(b, 20, 4);
    } else if (b.startsWith("\xFF\xD8\xFF")) {
        picture.type = QStringLiteral("jpeg");
        if (!jpegSize(b, &width, &height))
            return refuse(QStringLiteral("JPEG 图片已损坏。"));
    } else if ((b.startsWith("GIF87a") || b.startsWith("GIF89a")) && b.size() >= 10) {
        picture.type = QStringLiteral("gif");
        width = littleEndian(b, 6, 2);
        height = littleEndian(b, 8, 2);
    } else if (b.startsWith("BM") && b.size() >= 26) {
        picture.type = QStringLiteral("bmp");
        // A 12-byte header has 16-bit sizes; larger headers have signed 32-bit sizes. A negative
        // width is refused below.
        if (littleEndian(b, 14, 4) == 12) {
            width = littleEndian(b, 18, 2);
            height = littleEndian(b, 20, 2);
        } else {
            width = qint32(littleEndian(b, 18, 4));
            // Negative for rows stored top-down.
            height = qAbs(qint64(qint32(littleEndian(b, 22, 4))));
        }
    } else {
        return refuse(QStringLiteral("不是 PNG、JPEG、GIF 或 BMP 图片。"));
    }
    if (width <= 0 || height <= 0)
        return refuse(QStringLiteral("图片的尺寸无效。"));
    // Sides are at most 10000, so the product fits in qint64. A 10000×10000 picture, 100 million
    // pixels, still exceeds MaxPixels.
    if (width > MaxSide || height > MaxSide || width * height > MaxPixels)
        return refuse(QStringLiteral("图片尺寸 %1×%2 过大（每边至多 %3 像素，共至多 %4 万像素）。")
                          .arg(width)
                          .arg(height)
                          .arg(MaxSide)
                          .arg(MaxPixels / 10000));
    picture.bytes = b;
    picture.width = int(width);
    picture.height = int(height);
    // For example, 96 pixels × 9525 = 914400 EMU, one inch.
    picture.cx = width * EmuPerPixel;
    picture.cy = height * EmuPerPixel;
    return picture;
}

QString PictureData::mimeType(const QString &type)
{
    return QStringLiteral("image/") + type;
}

QString PictureData::extension(const QString &type)
{
    return type == u"jpeg" ? QStringLiteral("jpg") : type;
}
