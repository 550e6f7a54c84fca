#pragma once

#include <QByteArray>
#include <QFlags>
#include <QHash>
#include <QString>

#include <optional>

#include <sys/types.h>

// lumo.ini: one section "Option" of key=value lines, GBK text, CR LF.
// The file is read once and its content kept for every later lookup while the
// file on disk stays the same (same file, size and times); a file changed by
// anyone else is read afresh at the next lookup, so one object can serve a
// whole program run. Every write changes the file before it returns (by
// writing a new file and renaming it into place) and the content kept.
// Keys and the section name compare without regard to letter case.
class SettingsFile
{
public:
    // Settings take a few kilobytes; a larger file is refused rather than
    // read, since every command reads all of it.
    static constexpr qint64 MaxFileSize = 1 << 20;

    // Remembers the path, made absolute now; reads and creates nothing.
    explicit SettingsFile(QString path);

    const QString &path() const { return m_path; }

    // False, with the reason in *error, when the file is larger than
    // MaxFileSize. Commands check this first: the reads below would quietly
    // give every default instead of the user's settings.
    bool isUsable(QString *error = nullptr) const;

    // Reads never fail: an absent, unreadable or too large file, an absent
    // section or key gives the default.
    // A text key that is present with an empty value reads as empty text.
    QString readString(const QString &key, const QString &defaultValue) const;
    // Blanks around the number, one sign, decimal or "0x"/"0X"/"$" hexadecimal;
    // an empty value, junk or a number outside 32 bits gives the default.
    int readInteger(const QString &key, int defaultValue) const;
    // Stored as an integer; true when it is not 0.
    bool readBool(const QString &key, bool defaultValue) const;

    // The file as the reads see it; empty when they give every default.
    QByteArray content() const;

    // Text is stored as given, except that a character GBK cannot hold becomes '?'
    // and a line break becomes a blank. A value reads back cut to 2047 bytes.
    // A failed write returns false and sets *error to "Unable to write to <path>",
    // or for a too large file to the reason isUsable() gives.
    bool writeString(const QString &key, const QString &value, QString *error = nullptr);
    bool writeInteger(const QString &key, int value, QString *error = nullptr);
    bool writeBool(const QString &key, bool value, QString *error = nullptr);

private:
    // What identifies one state of the file on disk.
    struct FileStamp
    {
        int statError = 0; // errno of a failed stat, ENOENT for an absent file
        bool regular = false;
        dev_t device = 0;
        ino_t inode = 0;
        qint64 size = 0;
        qint64 modified = 0; // nanoseconds since the epoch
        qint64 changed = 0;
        bool operator==(const FileStamp &) const = default;
    };
    enum class State { Absent, Read, Unreadable, TooLarge };
    // Where a key's first line in our section stands in the content.
    struct KeyLine
    {
        qsizetype begin = 0; // the line, without its line end
        qsizetype valueBegin = 0;
        qsizetype end = 0;
    };
    struct Snapshot
    {
        FileStamp stamp;
        // False while a change made right after the read could still leave the
        // stamp as it was (file times are coarser than a write takes).
        bool trusted = false;
        State state = State::Absent;
        QByteArray content;
        bool sectionFound = false;
        qsizetype insertAt = -1;      // after the section's last non-blank line
        QHash<QString, KeyLine> keys; // by case-folded key
    };

    static FileStamp stampOf(const QString &path);
    static void parse(Snapshot &snapshot);
    // The snapshot of the file as it is now, read again only when it changed.
    const Snapshot &current() const;
    QString tooLargeText() const;
    std::optional<QByteArray> rawValue(const QString &key) const;

    QString m_path;
    mutable Snapshot m_snapshot;
};

enum class FontStyle { Bold = 0x1, Italic = 0x2, Underline = 0x4, StrikeOut = 0x8 };
Q_DECLARE_FLAGS(FontStyles, FontStyle)
Q_DECLARE_OPERATORS_FOR_FLAGS(FontStyles)

// "[fsBold,fsUnderline]"; "[]" for no style.
QString fontStyleToText(FontStyles style);
// Each member present when its word occurs anywhere, with exact case.
FontStyles textToFontStyle(const QString &text);

// A font stored under four keys sharing a prefix: _Fontname, _FontSize,
// _FontColor (red + 256 * green + 65536 * blue) and _FontStyle.
struct FontSetting
{
    QString name;
    int size = 12;
    int color = 0;
    FontStyles style;
};

// Reads the four keys, each with the matching field of defaults as default.
FontSetting readFontSetting(const SettingsFile &ini, const QString &prefix,
                            const FontSetting &defaults);
// Writes name, size, colour, style in that order; stops at the first failure.
bool writeFontSetting(SettingsFile &ini, const QString &prefix, const FontSetting &font,
                      QString *error = nullptr);
