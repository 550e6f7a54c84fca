#include "compose/settingsfile.h"

#include "bank/question.h"
#include "common/hexdigit.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

#include <limits>
#include <optional>

namespace {

// The one section the program reads and writes.
const QString SettingsSection = QStringLiteral("Option");

// The file is in code page 936. ICU's "GBK" is that code page (0x80 is the euro sign);
// characters it cannot hold are written as '?', and bytes it cannot read become U+FFFD.
constexpr const char *FileEncoding = "GBK";
constexpr qsizetype MaxValueBytes = 2047;

QByteArray toGbk(QStringView text)
{
    QStringEncoder encoder(FileEncoding);
    return encoder.encode(text);
}

QString fromGbk(const QByteArray &bytes)
{
    QStringDecoder decoder(FileEncoding);
    return decoder.decode(bytes);
}

// Cuts a value to at most MaxValueBytes without splitting a double-byte character.
QByteArray cutValue(const QByteArray &value)
{
    if (value.size() <= MaxValueBytes)
        return value;
    qsizetype pos = 0;
    while (pos < value.size()) {
        qsizetype length = 1;
        const auto lead = uchar(value[pos]);
        if (lead >= 0x81 && lead <= 0xFE && pos + 1 < value.size()) {
            const auto trail = uchar(value[pos + 1]);
            if (trail >= 0x40 && trail <= 0xFE && trail != 0x7F)
                length = 2;
        }
        if (pos + length > MaxValueBytes)
            break;
        pos += length;
    }
    return value.left(pos);
}

bool isSectionHeader(const QByteArray &trimmedLine, bool *isOurs)
{
    const qsizetype close = trimmedLine.indexOf(']');
    if (!trimmedLine.startsWith('[') || close < 0)
        return false;
    const QString name = fromGbk(trimmedLine.mid(1, close - 1).trimmed());
    *isOurs = name.compare(SettingsSection, Qt::CaseInsensitive) == 0;
    return true;
}

// Where a key stands in the file. Only the first section of our name counts, and in it
// the first line of the key; everything else (other sections, comments, lines without
// "=", repeats) is left alone. A comment such as ";sjmc=x" never matches, since its key
// is ";sjmc".
struct KeyLocation
{
    bool sectionFound = false;
    qsizetype insertAt = -1; // after the section's last non-blank line
    bool keyFound = false;
    qsizetype lineBegin = 0; // the key's line, without its line end
    qsizetype lineEnd = 0;
    QByteArray value;
};

KeyLocation locateKey(const QByteArray &content, const QString &key)
{
    KeyLocation found;
    bool inSection = false;
    qsizetype pos = 0;
    while (pos < content.size()) {
        const qsizetype newline = content.indexOf('\n', pos);
        const qsizetype next = newline < 0 ? content.size() : newline + 1;
        qsizetype end = newline < 0 ? content.size() : newline;
        if (end > pos && content[end - 1] == '\r')
            --end;
        const QByteArray line = content.mid(pos, end - pos);
        const QByteArray trimmed = line.trimmed();
        bool isOurs = false;
        if (isSectionHeader(trimmed, &isOurs)) {
            if (inSection)
                break;
            inSection = found.sectionFound = isOurs;
            if (isOurs)
                found.insertAt = next;
        } else if (inSection && !trimmed.isEmpty()) {
            found.insertAt = next;
            const qsizetype equals = line.indexOf('=');
            if (equals >= 0 &&
                fromGbk(line.left(equals).trimmed()).compare(key, Qt::CaseInsensitive) == 0) {
                found.keyFound = true;
                found.lineBegin = pos;
                found.lineEnd = end;
                found.value = line.mid(equals + 1);
                return found;
            }
        }
        pos = next;
    }
    return found;
}

std::optional<QString> readValue(const QString &path, const QString &key)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const KeyLocation found = locateKey(file.readAll(), key);
    if (!found.keyFound)
        return std::nullopt;
    return fromGbk(cutValue(found.value));
}

// "0x1A", or blanks, a sign and decimal or "$"-prefixed hexadecimal digits. Hexadecimal
// is a number like any other: beyond the signed 32-bit range it is refused, not wrapped.
std::optional<int> parseInteger(QStringView text)
{
    int base = 10;
    bool negative = false;
    if (text.size() > 2 && text[0] == u'0' && (text[1] == u'x' || text[1] == u'X')) {
        base = 16;
        text = text.mid(2);
    } else {
        while (!text.isEmpty() && (text[0] == u' ' || text[0] == u'\t'))
            text = text.mid(1);
        if (!text.isEmpty() && (text[0] == u'+' || text[0] == u'-')) {
            negative = text[0] == u'-';
            text = text.mid(1);
        }
        if (!text.isEmpty() && text[0] == u'$') {
            base = 16;
            text = text.mid(1);
        }
    }
    if (text.isEmpty())
        return std::nullopt;
    constexpr qint64 limit = qint64(std::numeric_limits<int>::max()) + 1;
    qint64 value = 0;
    for (const QChar c : text) {
        const int digit = hexDigit(c);
        if (digit < 0 || digit >= base)
            return std::nullopt;
        value = value * base + digit;
        if (value > limit)
            return std::nullopt;
    }
    if (negative)
        value = -value;
    if (value > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(value);
}

} // namespace

SettingsFile::SettingsFile(QString path)
    // Absolute now, so a later change of the current directory does not move the file.
    : m_path(QFileInfo(path).absoluteFilePath())
{
}

QString SettingsFile::readString(const QString &key, const QString &defaultValue) const
{
    return readValue(m_path, key).value_or(defaultValue);
}

int SettingsFile::readInteger(const QString &key, int defaultValue) const
{
    const std::optional<QString> text = readValue(m_path, key);
    if (!text)
        return defaultValue;
    return parseInteger(*text).value_or(defaultValue);
}

bool SettingsFile::readBool(const QString &key, bool defaultValue) const
{
    return readInteger(key, defaultValue ? 1 : 0) != 0;
}

bool SettingsFile::writeString(const QString &key, const QString &value, QString *error)
{
    const auto fail = [&] {
        if (error)
            *error = QStringLiteral("Unable to write to %1").arg(m_path);
        return false;
    };

    // Without a GBK codec every key would be written as empty bytes.
    static const bool gbkAvailable = QStringEncoder(FileEncoding).isValid();
    if (!gbkAvailable)
        return fail();

    // An existing file that cannot be read must not be replaced by one holding a single key.
    QByteArray content;
    QFile current(m_path);
    if (current.exists()) {
        if (!current.open(QIODevice::ReadOnly))
            return fail();
        content = current.readAll();
        if (current.error() != QFileDevice::NoError)
            return fail();
        current.close();
    }

    // A value is one line: a line break in it would start a line of its own.
    QString oneLine = value;
    oneLine.replace(u'\r', u' ').replace(u'\n', u' ');
    const QByteArray keyLine = toGbk(key) + '=' + toGbk(oneLine);

    const KeyLocation found = locateKey(content, key);
    if (found.keyFound) {
        content.replace(found.lineBegin, found.lineEnd - found.lineBegin, keyLine);
    } else if (found.sectionFound) {
        qsizetype at = found.insertAt;
        if (at > 0 && content[at - 1] != '\n') {
            content.insert(at, "\r\n");
            at += 2;
        }
        content.insert(at, keyLine + "\r\n");
    } else {
        if (!content.isEmpty() && !content.endsWith('\n'))
            content += "\r\n";
        content += '[' + toGbk(SettingsSection) + "]\r\n" + keyLine + "\r\n";
    }

    // Written beside the file and renamed over it: a power cut or a full disk leaves
    // either the old file or the new one, never half of one.
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly))
        return fail();
    if (file.write(content) != content.size() || !file.commit())
        return fail();
    return true;
}

bool SettingsFile::writeInteger(const QString &key, int value, QString *error)
{
    return writeString(key, QString::number(value), error);
}

bool SettingsFile::writeBool(const QString &key, bool value, QString *error)
{
    return writeString(key, value ? QStringLiteral("1") : QStringLiteral("0"), error);
}

namespace {

struct StyleWord
{
    FontStyle style;
    QLatin1StringView word;
};

constexpr StyleWord StyleWords[] = {
    {FontStyle::Bold, QLatin1StringView("fsBold")},
    {FontStyle::Italic, QLatin1StringView("fsItalic")},
    {FontStyle::Underline, QLatin1StringView("fsUnderline")},
    {FontStyle::StrikeOut, QLatin1StringView("fsStrikeOut")},
};

} // namespace

QString fontStyleToText(FontStyles style)
{
    QString text = QStringLiteral("[");
    for (const StyleWord &entry : StyleWords) {
        if (!style.testFlag(entry.style))
            continue;
        if (text.size() > 1)
            text += u',';
        text += entry.word;
    }
    return text + u']';
}

FontStyles textToFontStyle(const QString &text)
{
    FontStyles style;
    for (const StyleWord &entry : StyleWords) {
        if (text.contains(entry.word, Qt::CaseSensitive))
            style |= entry.style;
    }
    return style;
}

FontSetting readFontSetting(const SettingsFile &ini, const QString &prefix,
                            const FontSetting &defaults)
{
    FontSetting font;
    font.name = ini.readString(prefix + u"_Fontname", defaults.name);
    font.size = ini.readInteger(prefix + u"_FontSize", defaults.size);
    font.color = ini.readInteger(prefix + u"_FontColor", defaults.color);
    font.style =
        textToFontStyle(ini.readString(prefix + u"_FontStyle", fontStyleToText(defaults.style)));
    return font;
}

bool writeFontSetting(SettingsFile &ini, const QString &prefix, const FontSetting &font,
                      QString *error)
{
    return ini.writeString(prefix + u"_Fontname", font.name, error) &&
           ini.writeInteger(prefix + u"_FontSize", font.size, error) &&
           ini.writeInteger(prefix + u"_FontColor", font.color, error) &&
           ini.writeString(prefix + u"_FontStyle", fontStyleToText(font.style), error);
}
