/*
 * Converts between QString and GBK bytes with Qt's converters, plus a byte scan that measures one
 * character (two bytes for a lead and trail pair, otherwise one). fromGbk uses the scan to catch a
 * lone lead byte at the very end, which the decoder drops; leftGbk uses it to cut without
 * splitting a pair.
 */
#include "compose/gbktext.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace {

constexpr const char *Encoding = "GBK";

// 2 for a lead byte followed by a trail byte of the code page, else 1.
qsizetype characterLength(QByteArrayView bytes, qsizetype pos)
{
    const auto lead = uchar(bytes[pos]);
    if (lead >= 0x81 && lead <= 0xFE && pos + 1 < bytes.size()) {
        const auto trail = uchar(bytes[pos + 1]);
        if (trail >= 0x40 && trail <= 0xFE && trail != 0x7F)
            return 2;
    }
    return 1;
}

} // namespace

bool gbkAvailable()
{
    // Checked once; the static keeps the result for later calls.
    static const bool available = QStringEncoder(Encoding).isValid();
    return available;
}

QByteArray toGbk(QStringView text)
{
    QStringEncoder encoder(Encoding);
    return encoder.encode(text);
}

QString fromGbk(QByteArrayView bytes)
{
    bool ascii = true;
    for (const char c : bytes)
        ascii = ascii && uchar(c) < 0x80;
    // Pure ASCII skips the converter; this also sends empty input here, so bytes.back() below
    // never runs on empty data.
    if (ascii)
        return QString::fromLatin1(bytes);

    QStringDecoder decoder(Encoding);
    QString text = decoder.decode(bytes);
    // The decoder holds back a lead byte at the very end, waiting for a trail byte.
    qsizetype pos = 0;
    qsizetype last = 0;
    while (pos < bytes.size()) {
        last = pos;
        pos += characterLength(bytes, pos);
    }
    const auto lastByte = uchar(bytes.back());
    // Only a final lead byte with no byte after it ends in a one-byte step: "a" followed by 0x81
    // steps 1, 1, so one U+FFFD is added.
    if (pos - last == 1 && lastByte >= 0x81 && lastByte <= 0xFE)
        text += QChar::ReplacementCharacter;
    return text;
}

QByteArray leftGbk(const QByteArray &bytes, qsizetype maxBytes)
{
    if (bytes.size() <= maxBytes)
        return bytes;
    qsizetype pos = 0;
    while (pos < bytes.size()) {
        const qsizetype length = characterLength(bytes, pos);
        // Example: "a" plus a two-byte character with maxBytes 2 keeps only "a", because 1 + 2 >
        // 2.
        if (pos + length > maxBytes)
            break;
        pos += length;
    }
    return bytes.left(pos);
}
