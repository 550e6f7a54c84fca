#pragma once

#include "compose/settingsfile.h"

#include <QColor>
#include <QFont>
#include <QLabel>

// A caption drawn in the font it stands for. The font is a FontSetting kept
// under the label's object name as key prefix; a click asks for a new one.
class FontLabel : public QLabel
{
    Q_OBJECT

public:
    explicit FontLabel(const QString &caption, QWidget *parent = nullptr);

    // A label marked with a positive tag (99 by default) is loaded and stored
    // as a font; 0 leaves it a plain caption.
    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }

    const FontSetting &fontSetting() const { return m_setting; }
    // Redraws the caption in the new font at once.
    void setFontSetting(const FontSetting &setting);

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    int m_tag = 99;
    FontSetting m_setting;
};

// Conversions between a stored font and Qt's font and colour. A stored colour
// is red + 256 * green + 65536 * blue; anything outside that range is black.
QFont fontOfSetting(const FontSetting &setting);
QColor colorOfSetting(const FontSetting &setting);
FontSetting settingOfFont(const QFont &font, const QColor &color);
