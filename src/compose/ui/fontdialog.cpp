/*
 * Provides a modal font and colour chooser and the static FontDialog entry points around it.
 * getFont records every initial choice in s_offered. Normally it shows FontColorDialog and returns
 * its choice on OK. Once setNextFont or setNextCancel has queued an answer, it instead returns the
 * queued answers in order without showing anything, and nothing once the queue is empty. reset
 * turns that mode off and empties both lists. Inside the dialog every field change redraws the
 * sample, and the colour list remembers its last real entry so that a cancelled colour picker can
 * go back to it.
 */
#include "compose/ui/fontdialog.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <array>

namespace {

struct NamedColor
{
    const char16_t *name;
    QRgb rgb;
};

// The sixteen colours of the classic font dialog, which teachers know.
const std::array<NamedColor, 16> BasicColors{{
    {u"黑色", qRgb(0, 0, 0)},
    {u"褐红色", qRgb(128, 0, 0)},
    {u"绿色", qRgb(0, 128, 0)},
    {u"橄榄色", qRgb(128, 128, 0)},
    {u"藏青色", qRgb(0, 0, 128)},
    {u"紫色", qRgb(128, 0, 128)},
    {u"深青色", qRgb(0, 128, 128)},
    {u"灰色", qRgb(128, 128, 128)},
    {u"银色", qRgb(192, 192, 192)},
    {u"红色", qRgb(255, 0, 0)},
    {u"酸橙色", qRgb(0, 255, 0)},
    {u"黄色", qRgb(255, 255, 0)},
    {u"蓝色", qRgb(0, 0, 255)},
    {u"紫红色", qRgb(255, 0, 255)},
    {u"水绿色", qRgb(0, 255, 255)},
    {u"白色", qRgb(255, 255, 255)},
}};

// The last entry of the colour list; it holds no colour data and opens QColorDialog instead.
const QString OtherColorText = QStringLiteral("其他颜色…");
// Largest point size the sample is drawn at, which keeps big fonts within the fixed-height sample
// box; the chosen size itself is not capped.
constexpr int LargestSampleSize = 48;

// Matches the order of the style list, with bit 1 for italic and bit 2 for bold, so bold | italic
// gives 3, the bold italic entry, and & tests each flag.
enum StyleIndex { Regular = 0, Italic = 1, Bold = 2, BoldItalic = 3 };

// A 16 by 12 pixel block of solid colour for the colour list.
QIcon swatch(const QColor &color)
{
    QPixmap pixmap(16, 12);
    pixmap.fill(color);
    return QIcon(pixmap);
}

class FontColorDialog : public QDialog
{
public:
    FontColorDialog(QWidget *parent, const FontChoice &initial)
        : QDialog(parent)
    {
        setObjectName(QStringLiteral("fd"));
        setWindowTitle(QStringLiteral("字体"));

        m_face = new QComboBox(this);
        m_face->setObjectName(QStringLiteral("cbb_face"));
        m_face->setEditable(true);
        // NoInsert keeps typed names out of the list; the typed text is still what choice() uses.
        m_face->setInsertPolicy(QComboBox::NoInsert);
        m_face->addItems(QFontDatabase::families());
        m_face->setMinimumWidth(220);
        // A face that is not installed here (one chosen elsewhere) stays as it is.
        m_face->setEditText(initial.font.family());

        m_style = new QComboBox(this);
        m_style->setObjectName(QStringLiteral("cbb_style"));
        m_style->addItems({QStringLiteral("常规"), QStringLiteral("斜体"), QStringLiteral("粗体"),
                           QStringLiteral("粗斜体")});
        m_style->setCurrentIndex((initial.font.bold() ? Bold : Regular) |
                                 (initial.font.italic() ? Italic : Regular));

        m_size = new QSpinBox(this);
        m_size->setObjectName(QStringLiteral("spn_size"));
        m_size->setRange(1, 1638);
        m_size->setSuffix(QStringLiteral(" 磅"));
        // A font set by pixel size has no positive point size; 12 is shown then.
        m_size->setValue(initial.font.pointSize() > 0 ? initial.font.pointSize() : 12);

        m_strikeOut = new QCheckBox(QStringLiteral("删除线(&K)"), this);
        m_strikeOut->setObjectName(QStringLiteral("chk_strikeout"));
        m_strikeOut->setChecked(initial.font.strikeOut());
        m_underline = new QCheckBox(QStringLiteral("下划线(&U)"), this);
        m_underline->setObjectName(QStringLiteral("chk_underline"));
        m_underline->setChecked(initial.font.underline());

        m_color = new QComboBox(this);
        m_color->setObjectName(QStringLiteral("cbb_color"));
        for (const NamedColor &basic : BasicColors) {
            const QColor color = QColor::fromRgb(basic.rgb);
            m_color->addItem(swatch(color), QString::fromUtf16(basic.name), color);
        }
        // Added last: otherIndex() relies on this item staying at the end, with custom colours
        // inserted before it.
        m_color->addItem(OtherColorText);
        // An invalid initial colour shows as black.
        selectColor(initial.color.isValid() ? initial.color : QColor(Qt::black));

        m_sample = new QLabel(QStringLiteral("青禾组卷 AaBbYyZz"), this);
        m_sample->setObjectName(QStringLiteral("lbl_sample"));
        m_sample->setAlignment(Qt::AlignCenter);
        m_sample->setFrameShape(QFrame::StyledPanel);
        m_sample->setFixedHeight(80);
        m_sample->setAutoFillBackground(true);

        auto *buttons = new QDialogButtonBox(this);
        m_ok = buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole);
        buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
        m_ok->setObjectName(QStringLiteral("btn_ok"));
        m_ok->setDefault(true);

        auto *choice = new QGridLayout;
        auto addColumn = [&](int column, const QString &caption, QWidget *field) {
            auto *label = new QLabel(caption, this);
            label->setBuddy(field);
            choice->addWidget(label, 0, column);
            choice->addWidget(field, 1, column);
        };
        addColumn(0, QStringLiteral("字体(&F):"), m_face);
        addColumn(1, QStringLiteral("字形(&Y):"), m_style);
        addColumn(2, QStringLiteral("大小(&S):"), m_size);
        choice->setColumnStretch(0, 1);

        auto *effects = new QGroupBox(QStringLiteral("效果"), this);
        auto *effectsLayout = new QHBoxLayout(effects);
        effectsLayout->addWidget(m_strikeOut);
        effectsLayout->addWidget(m_underline);
        effectsLayout->addSpacing(16);
        auto *colorLabel = new QLabel(QStringLiteral("颜色(&C):"), effects);
        colorLabel->setBuddy(m_color);
        effectsLayout->addWidget(colorLabel);
        effectsLayout->addWidget(m_color);
        effectsLayout->addStretch();

        auto *sample = new QGroupBox(QStringLiteral("示例"), this);
        auto *sampleLayout = new QVBoxLayout(sample);
        sampleLayout->addWidget(m_sample);

        auto *layout = new QVBoxLayout(this);
        layout->addLayout(choice);
        layout->addWidget(effects);
        layout->addWidget(sample);
        layout->addWidget(buttons);
        layout->setSizeConstraint(QLayout::SetFixedSize);

        // Every field that changes the font redraws the sample; the colour list goes through
        // colorActivated, which redraws once it has settled the entry.
        connect(m_face, &QComboBox::editTextChanged, this, [this] { updateSample(); });
        connect(m_style, &QComboBox::currentIndexChanged, this, [this] { updateSample(); });
        connect(m_size, &QSpinBox::valueChanged, this, [this] { updateSample(); });
        connect(m_strikeOut, &QCheckBox::toggled, this, [this] { updateSample(); });
        connect(m_underline, &QCheckBox::toggled, this, [this] { updateSample(); });
        // activated fires only on a user's pick, not when selectColor or colorActivated sets the
        // index.
        connect(m_color, &QComboBox::activated, this, [this](int index) { colorActivated(index); });
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        // Draws the sample and enables or disables OK for the initial values.
        updateSample();
    }

    FontChoice choice() const
    {
        // The typed face is trimmed, and a face that is not installed is kept by name.
        QFont font(m_face->currentText().trimmed());
        font.setPointSize(m_size->value());
        font.setBold(m_style->currentIndex() & Bold);
        font.setItalic(m_style->currentIndex() & Italic);
        font.setUnderline(m_underline->isChecked());
        font.setStrikeOut(m_strikeOut->isChecked());
        // Taken from the current entry's data, which every entry but the last one holds;
        // colorActivated never leaves the last one selected.
        return {font, m_color->currentData().value<QColor>()};
    }

private:
    int otherIndex() const { return m_color->count() - 1; }

    // Selects the colour's entry, adding one for a colour not in the list.
    void selectColor(const QColor &color)
    {
        // Searches every entry before the last, custom ones included, so picking the same custom
        // colour again reuses its entry; a new colour is inserted just before the last entry and
        // becomes current.
        for (int i = 0; i < otherIndex(); ++i) {
            if (m_color->itemData(i).value<QColor>() == color) {
                m_color->setCurrentIndex(i);
                m_lastColorIndex = i;
                return;
            }
        }
        m_color->insertItem(otherIndex(), swatch(color), QStringLiteral("自定义"), color);
        m_color->setCurrentIndex(otherIndex() - 1);
        m_lastColorIndex = m_color->currentIndex();
    }

    void colorActivated(int index)
    {
        // Opens the picker at the last real colour. A cancelled picker gives an invalid colour,
        // and the list then returns to that entry, so the last entry never stays selected.
        if (index == otherIndex()) {
            const QColor current = m_color->itemData(m_lastColorIndex).value<QColor>();
            const QColor chosen = QColorDialog::getColor(current, this, QStringLiteral("颜色"));
            if (chosen.isValid())
                selectColor(chosen);
            else
                m_color->setCurrentIndex(m_lastColorIndex);
        } else {
            m_lastColorIndex = index;
        }
        updateSample();
    }

    void updateSample()
    {
        // OK is off while the face is blank after trimming, so an accepted choice always names a
        // face.
        m_ok->setEnabled(!m_face->currentText().trimmed().isEmpty());
        const FontChoice chosen = choice();
        QFont shown = chosen.font;
        // A 72-point choice is drawn at 48 points, while choice() still returns 72.
        shown.setPointSize(qMin(chosen.font.pointSize(), LargestSampleSize));
        m_sample->setFont(shown);
        QPalette colours = m_sample->palette();
        colours.setColor(QPalette::WindowText, chosen.color);
        // The sample background is always white, whatever colour is chosen.
        colours.setColor(QPalette::Window, Qt::white);
        m_sample->setPalette(colours);
    }

    QComboBox *m_face = nullptr;
    QComboBox *m_style = nullptr;
    QSpinBox *m_size = nullptr;
    QCheckBox *m_strikeOut = nullptr;
    QCheckBox *m_underline = nullptr;
    QComboBox *m_color = nullptr;
    QLabel *m_sample = nullptr;
    QPushButton *m_ok = nullptr;
    // Index of the last colour entry holding a real colour; it starts on the initial colour's
    // entry.
    int m_lastColorIndex = 0;
};

} // namespace

std::optional<FontChoice> FontDialog::getFont(QWidget *parent, const FontChoice &initial)
{
    // Recorded before either path, so every call, cancelled or not, appears in offered().
    s_offered.append(initial);
    if (s_automatic)
        return s_answers.isEmpty() ? std::nullopt : s_answers.takeFirst();

    FontColorDialog dialog(parent, initial);
    // Closing the dialog any way other than OK gives nothing.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.choice();
}

void FontDialog::setNextFont(const QFont &font, const QColor &color)
{
    // Switches getFont to queued answers until reset(), even after the queue runs dry.
    s_automatic = true;
    s_answers.append(FontChoice{font, color});
}

void FontDialog::setNextCancel()
{
    s_automatic = true;
    s_answers.append(std::nullopt);
}

const QList<FontChoice> &FontDialog::offered()
{
    return s_offered;
}

// Back to showing the real dialog, with no queued answers and no record of offered choices.
void FontDialog::reset()
{
    s_automatic = false;
    s_answers.clear();
    s_offered.clear();
}
