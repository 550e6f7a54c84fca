/*
 * Reads one of the paper's fonts from the settings and applies it to the document's current typing
 * format. A size outside what a word processor accepts is refused before any property is set.
 */
#include "compose/paperfonts.h"

#include "compose/document.h"

namespace {

// A word processor takes sizes from 1 to 1638 points.
constexpr int MinFontSize = 1;
constexpr int MaxFontSize = 1638;

} // namespace

std::optional<FontStyles> setFont(Document &document, const SettingsFile &ini,
                                  const PaperFont &font, QString *error)
{
    const QString prefix = QString::fromUtf16(font.prefix);
    // A missing key falls back to the font's default size, so only a stored value can fall outside
    // the range.
    const int size = ini.readInteger(prefix % u"_fontSize", font.defaultSize);
    if (size < MinFontSize || size > MaxFontSize) {
        if (error)
            *error = u"“" % QString::fromUtf16(font.caption) % u"”的字号 " % QString::number(size) %
                     u" 无效，应为 " % QString::number(MinFontSize) % u" 到 " %
                     QString::number(MaxFontSize);
        return std::nullopt;
    }
    document.setFontSize(float(size));
    document.setFontName(
        ini.readString(prefix % u"_fontname", QString::fromUtf16(font.defaultName)));
    // The stored colour is red + 256 * green + 65536 * blue.
    const int color = ini.readInteger(prefix % u"_FontColor", 0);
    // Swaps the red and blue bytes: a stored 255 (red alone) becomes 0xFF0000, and a stored
    // 0xFF0000 (blue alone) becomes 0xFF.
    document.setColor(((color & 0xFF) << 16) | (color & 0xFF00) | ((color >> 16) & 0xFF));
    const FontStyles style = textToFontStyle(ini.readString(prefix % u"_FontStyle", QString()));
    document.setBold(style.testFlag(FontStyle::Bold));
    document.setItalic(style.testFlag(FontStyle::Italic));
    document.setUnderline(style.testFlag(FontStyle::Underline));
    document.setStrikeOut(style.testFlag(FontStyle::StrikeOut));
    return style;
}
