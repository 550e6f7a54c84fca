/*
 * Draws a caption in the font and colour of a stored FontSetting, emits clicked() on a left-button
 * release inside it, and converts between FontSetting and Qt's QFont and QColor. setFontSetting
 * keeps the setting as given and builds the shown font through fontOfSetting and colorOfSetting;
 * settingOfFont goes the other way, from a font and colour back to a setting.
 */
#include "compose/ui/fontlabel.h"

#include <QMouseEvent>

namespace {

// A stored size is shown within these bounds so that an odd value in the
// settings file cannot make the caption vanish or swamp the dialog.
constexpr int SmallestShownSize = 6;
constexpr int LargestShownSize = 48;

} // namespace

FontLabel::FontLabel(const QString &caption, QWidget *parent)
    : QLabel(caption, parent)
{
    setToolTip(QStringLiteral("双击修改字体"));
    setCursor(Qt::PointingHandCursor);
    setFontSetting(FontSetting{});
}

void FontLabel::setFontSetting(const FontSetting &setting)
{
    m_setting = setting;
    QFont shown = fontOfSetting(setting);
    // Only the drawn size is bounded. m_setting keeps the stored value, so a size of 0 is drawn at
    // 6 points and saved back as 0.
    shown.setPointSize(qBound(SmallestShownSize, setting.size, LargestShownSize));
    setFont(shown);
    QPalette colours = palette();
    colours.setColor(QPalette::WindowText, colorOfSetting(setting));
    setPalette(colours);
}

void FontLabel::mouseReleaseEvent(QMouseEvent *event)
{
    QLabel::mouseReleaseEvent(event);
    // A release outside the label is no click, so a press dragged off the caption is dropped.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}

QFont fontOfSetting(const FontSetting &setting)
{
    QFont font(setting.name);
    // A size of 0 or less keeps QFont's default size.
    if (setting.size > 0)
        font.setPointSize(setting.size);
    font.setBold(setting.style.testFlag(FontStyle::Bold));
    font.setItalic(setting.style.testFlag(FontStyle::Italic));
    font.setUnderline(setting.style.testFlag(FontStyle::Underline));
    font.setStrikeOut(setting.style.testFlag(FontStyle::StrikeOut));
    return font;
}

QColor colorOfSetting(const FontSetting &setting)
{
    if (setting.color < 0 || setting.color > 0xFFFFFF)
        return Qt::black;
    // Red sits in the low byte: 33023 = 255 + 256 * 128 gives red 255, green 128 and blue 0.
    return QColor(setting.color & 0xFF, (setting.color >> 8) & 0xFF, (setting.color >> 16) & 0xFF);
}

FontSetting settingOfFont(const QFont &font, const QColor &color)
{
    FontSetting setting;
    setting.name = font.family();
    // pointSizeF() is -1 for a font sized in pixels; then pointSize(), also -1, is stored.
    setting.size = font.pointSizeF() > 0 ? qRound(font.pointSizeF()) : font.pointSize();
    const QColor rgb = color.toRgb();
    setting.color = rgb.red() + 256 * rgb.green() + 65536 * rgb.blue();
    setting.style.setFlag(FontStyle::Bold, font.bold());
    setting.style.setFlag(FontStyle::Italic, font.italic());
    setting.style.setFlag(FontStyle::Underline, font.underline());
    setting.style.setFlag(FontStyle::StrikeOut, font.strikeOut());
    return setting;
}
