#pragma once

#include <QFlags>
#include <QString>

// lumo.ini: one section "Option" of key=value lines, GBK text, CR LF.
// Nothing is cached: every read goes to the file and every write changes it
// before it returns (by writing a new file and renaming it into place).
// Keys and the section name compare without regard to letter case.
class SettingsFile
{
public:
    // Remembers the path, made absolute now; reads and creates nothing.
    explicit SettingsFile(QString path);

    const QString &path() const { return m_path; }

    // Reads never fail: an absent file, section or key gives the default.
    // A text key that is present with an empty value reads as empty text.
    QString readString(const QString &key, const QString &defaultValue) const;
    // Leading blanks, one sign, decimal or "0x"/"0X"/"$" hexadecimal; an
    // empty value, junk or a number outside 32 bits gives the default.
    int readInteger(const QString &key, int defaultValue) const;
    // Stored as an integer; true when it is not 0.
    bool readBool(const QString &key, bool defaultValue) const;

    // Text is stored as given, except that a character GBK cannot hold becomes '?'
    // and a line break becomes a blank. A value reads back cut to 2047 bytes.
    // A failed write returns false and sets *error to "Unable to write to <path>".
    bool writeString(const QString &key, const QString &value, QString *error = nullptr);
    bool writeInteger(const QString &key, int value, QString *error = nullptr);
    bool writeBool(const QString &key, bool value, QString *error = nullptr);

private:
    QString m_path;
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
