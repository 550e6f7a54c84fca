#include "compose/settingsfile.h"

#include "common/hexdigit.h"
#include "compose/atomicfile.h"
#include "compose/gbktext.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <ctime>
#include <limits>
#include <sys/stat.h>

namespace {

// The one section the program reads and writes.
const QString SettingsSection = QStringLiteral("Option");

// The file's text is in code page 936 (gbktext.h). A value reads back cut to this many bytes.
constexpr qsizetype MaxValueBytes = 2047;

// File times can be as coarse as two seconds (FAT), and on older kernels a few milliseconds:
// a change within that time of the last one may leave the time as it was.
constexpr qint64 TimeResolutionNs = 2'000'000'000;

bool isSectionHeader(QByteArrayView trimmedLine, bool *isOurs)
{
    const qsizetype close = trimmedLine.indexOf(']');
    if (!trimmedLine.startsWith('[') || close < 0)
        return false;
    const QString name = fromGbk(trimmedLine.sliced(1, close - 1).trimmed());
    *isOurs = name.compare(SettingsSection, Qt::CaseInsensitive) == 0;
    return true;
}

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

// "0x1A", or blanks, a sign and decimal or "$"-prefixed hexadecimal digits. Hexadecimal
// is a number like any other: beyond the signed 32-bit range it is refused, not wrapped.
// Blanks after the number are what a hand edit leaves and do not count.
std::optional<int> parseInteger(QStringView text)
{
    while (!text.isEmpty() && isBlank(text.back()))
        text.chop(1);
    int base = 10;
    bool negative = false;
    if (text.size() > 2 && text[0] == u'0' && (text[1] == u'x' || text[1] == u'X')) {
        base = 16;
        text = text.mid(2);
    } else {
        while (!text.isEmpty() && isBlank(text[0]))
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

qint64 nanoseconds(const timespec &time)
{
    return qint64(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

} // namespace

SettingsFile::SettingsFile(QString path)
    // Absolute now, so a later change of the current directory does not move the file.
    : m_path(QFileInfo(path).absoluteFilePath())
{
}

SettingsFile::FileStamp SettingsFile::stampOf(const QString &path)
{
    FileStamp stamp;
    struct stat info;
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) {
        stamp.statError = errno;
        return stamp;
    }
    stamp.regular = S_ISREG(info.st_mode);
    stamp.device = info.st_dev;
    stamp.inode = info.st_ino;
    stamp.size = info.st_size;
    stamp.modified = nanoseconds(info.st_mtim);
    stamp.changed = nanoseconds(info.st_ctim);
    return stamp;
}

void SettingsFile::parse(Snapshot &snapshot)
{
    // Only the first section of our name counts, and in it the first line of each key;
    // everything else (other sections, comments, lines without "=", repeats) is left
    // alone. A comment such as ";sjmc=x" never matches, since its key is ";sjmc".
    const QByteArray &content = snapshot.content;
    bool inSection = false;
    qsizetype pos = 0;
    while (pos < content.size()) {
        const qsizetype newline = content.indexOf('\n', pos);
        const qsizetype next = newline < 0 ? content.size() : newline + 1;
        qsizetype end = newline < 0 ? content.size() : newline;
        if (end > pos && content[end - 1] == '\r')
            --end;
        const QByteArrayView line = QByteArrayView(content).sliced(pos, end - pos);
        const QByteArrayView trimmed = line.trimmed();
        bool isOurs = false;
        if (isSectionHeader(trimmed, &isOurs)) {
            if (inSection)
                break;
            inSection = snapshot.sectionFound = isOurs;
            if (isOurs)
                snapshot.insertAt = next;
        } else if (inSection && !trimmed.isEmpty()) {
            snapshot.insertAt = next;
            const qsizetype equals = line.indexOf('=');
            if (equals >= 0) {
                const QString key = fromGbk(line.first(equals).trimmed()).toCaseFolded();
                if (!snapshot.keys.contains(key))
                    snapshot.keys.insert(key, KeyLine{pos, pos + equals + 1, end});
            }
        }
        pos = next;
    }
}

const SettingsFile::Snapshot &SettingsFile::current() const
{
    timespec now;
    ::clock_gettime(CLOCK_REALTIME, &now);
    const FileStamp stamp = stampOf(m_path);
    if (m_snapshot.trusted && m_snapshot.stamp == stamp)
        return m_snapshot;

    Snapshot fresh;
    fresh.stamp = stamp;
    fresh.trusted = stamp.statError == ENOENT ||
                    (stamp.statError == 0 && stamp.modified + TimeResolutionNs < nanoseconds(now));
    if (stamp.statError == ENOENT) {
        fresh.state = State::Absent;
    } else if (stamp.statError != 0 || !stamp.regular) {
        // A folder, a pipe or a device is no settings file: a pipe would block the read.
        fresh.state = State::Unreadable;
    } else if (stamp.size > MaxFileSize) {
        fresh.state = State::TooLarge;
    } else {
        QFile file(m_path);
        if (file.open(QIODevice::ReadOnly)) {
            fresh.content = file.read(MaxFileSize + 1);
            if (file.error() != QFileDevice::NoError)
                fresh.state = State::Unreadable;
            else if (fresh.content.size() > MaxFileSize)
                fresh.state = State::TooLarge;
            else
                fresh.state = State::Read;
        } else {
            fresh.state = State::Unreadable;
        }
    }
    if (fresh.state == State::Read)
        parse(fresh);
    else
        fresh.content.clear();
    m_snapshot = std::move(fresh);
    return m_snapshot;
}

bool SettingsFile::isUsable(QString *error) const
{
    if (current().state != State::TooLarge)
        return true;
    if (error)
        *error = tooLargeText();
    return false;
}

QString SettingsFile::tooLargeText() const
{
    // The file may have grown past the limit only while it was read.
    return QStringLiteral("设置文件 %1 过大（%2 字节），超过 1 MB 的上限，未读取")
        .arg(m_path)
        .arg(qMax(m_snapshot.stamp.size, MaxFileSize + 1));
}

std::optional<QByteArray> SettingsFile::rawValue(const QString &key) const
{
    const Snapshot &snapshot = current();
    if (snapshot.state != State::Read)
        return std::nullopt;
    const auto found = snapshot.keys.constFind(key.toCaseFolded());
    if (found == snapshot.keys.cend())
        return std::nullopt;
    return snapshot.content.sliced(found->valueBegin, found->end - found->valueBegin);
}

QString SettingsFile::readString(const QString &key, const QString &defaultValue) const
{
    const std::optional<QByteArray> value = rawValue(key);
    // Present but empty is empty text, not the default.
    return value ? fromGbk(leftGbk(*value, MaxValueBytes)) : defaultValue;
}

QByteArray SettingsFile::content() const
{
    const Snapshot &snapshot = current();
    return snapshot.state == State::Read ? snapshot.content : QByteArray();
}

int SettingsFile::readInteger(const QString &key, int defaultValue) const
{
    const std::optional<QByteArray> value = rawValue(key);
    if (!value)
        return defaultValue;
    return parseInteger(fromGbk(leftGbk(*value, MaxValueBytes))).value_or(defaultValue);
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

    if (!gbkAvailable())
        return fail();

    const Snapshot &snapshot = current();
    // An existing file that cannot be read must not be replaced by one holding a single key.
    if (snapshot.state == State::Unreadable)
        return fail();
    if (snapshot.state == State::TooLarge) {
        if (error)
            *error = tooLargeText();
        return false;
    }

    // A value is one line: a line break in it would start a line of its own.
    QString oneLine = value;
    oneLine.replace(u'\r', u' ').replace(u'\n', u' ');
    const QByteArray keyLine = toGbk(key) + '=' + toGbk(oneLine);

    QByteArray content = snapshot.content;
    const auto found = snapshot.keys.constFind(key.toCaseFolded());
    if (found != snapshot.keys.cend()) {
        content.replace(found->begin, found->end - found->begin, keyLine);
    } else if (snapshot.sectionFound) {
        qsizetype at = snapshot.insertAt;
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

    if (!writeFileAtomically(m_path, content))
        return fail();

    // The file is a new one of our own making: what it holds is known.
    Snapshot written;
    written.stamp = stampOf(m_path);
    written.trusted = written.stamp.statError == 0;
    written.state = State::Read;
    written.content = std::move(content);
    parse(written);
    m_snapshot = std::move(written);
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
