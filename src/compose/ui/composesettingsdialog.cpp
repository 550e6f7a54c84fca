/*
 * Builds the composition settings dialog from six tabs, loads every stored field from the settings
 * file and the per-type question counts from the bank, and keeps a live table of question counts
 * and points while the user types. m_fields collects every stored widget in page order, and
 * loadField and storeField turn each one into settings reads and writes by its widget type, with
 * the object name as the key. Loading must come before the change signals are connected. The fixed
 * counts must be loaded before the first totals, and the bank's full counts before the
 * short-random check. OK writes the fields and the quota page and closes; Cancel writes nothing.
 */
#include "compose/ui/composesettingsdialog.h"

#include "bank/questionbank.h"
#include "compose/settingsfile.h"
#include "compose/ui/choicepage.h"
#include "compose/ui/fontdialog.h"
#include "compose/ui/fontlabel.h"
#include "compose/ui/integeredit.h"
#include "compose/ui/layoutpage.h"
#include "compose/ui/quotapage.h"
#include "compose/ui/radiogroup.h"
#include "compose/ui/versionspage.h"
#include "widgets/messagebox.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QtNumeric>

namespace {

// The face of the whole dialog, and the default name of every font label until a stored name
// replaces it.
const QString DialogFace = QStringLiteral("Tahoma");
// Backgrounds of the counts grid: sky blue for the bank's total per type, light green for the
// other counts and points; ShortRandomColor marks a random count the bank cannot fill.
const QColor SkyBlue(166, 202, 240);
const QColor LightGreen(192, 220, 192);
const QColor ShortRandomColor(255, 214, 170);

// Empty when either side is empty or the sum leaves int range, so one unknown or overflowing count
// blanks every total built on it: 5 and 3 give 8, INT_MAX and 1 give nothing.
std::optional<int> checkedAdd(std::optional<int> a, std::optional<int> b)
{
    int sum = 0;
    if (!a || !b || qAddOverflow(*a, *b, &sum))
        return std::nullopt;
    return sum;
}

// Same rule for a product: a score of 2 times a count of 8 gives 16, and an empty score gives
// nothing.
std::optional<int> checkedMultiply(std::optional<int> a, std::optional<int> b)
{
    int product = 0;
    if (!a || !b || qMulOverflow(*a, *b, &product))
        return std::nullopt;
    return product;
}

// Builds a per-type settings key: code 2 with prefix "t" and suffix "All" gives "t2All", code 0
// with "random_t" and no suffix gives "random_t0".
QString typeKey(int typeCode, const char *prefix, const char *suffix = "")
{
    return QLatin1String(prefix) + QString::number(typeCode) + QLatin1String(suffix);
}

// As wide as an IntegerEdit, so shown and typed numbers line up in the grid's columns; display
// boxes are named like keys but never join m_fields, so nothing stores them.
DisplayBox *createDisplayBox(const QString &name, const QColor &background, QWidget *parent)
{
    auto *box = new DisplayBox(background, parent);
    box->setObjectName(name);
    box->setFixedWidth(IntegerEdit::FieldWidth);
    return box;
}

QLabel *centredLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

} // namespace

ComposeSettingsDialog::ComposeSettingsDialog(QuestionBank &bank, SettingsFile &ini, QWidget *parent)
    : QDialog(parent)
    , m_bank(bank)
    , m_ini(ini)
{
    setObjectName(QStringLiteral("frm_set"));
    setWindowTitle(QStringLiteral("组卷选项"));
    QFont face = font();
    face.setFamily(DialogFace);
    setFont(face);

    m_page = new QTabWidget(this);
    m_page->setObjectName(QStringLiteral("page"));
    m_page->addTab(createGeneralPage(), QStringLiteral("常规"));
    m_page->addTab(createCountsPage(), QStringLiteral("题型数量"));
    auto *choicePage = new ChoicePage;
    m_page->addTab(choicePage, QStringLiteral("选择题"));
    // The general and counts pages added their fields while being built above, so the loading and
    // writing order is general, counts, choice, then the layout and versions pages.
    m_fields << choicePage->fields();
    auto *layoutPage = new LayoutPage;
    m_page->addTab(layoutPage, QStringLiteral("版式"));
    auto *versionsPage = new VersionsPage;
    m_page->addTab(versionsPage, QStringLiteral("答案与版本"));
    m_fields << layoutPage << versionsPage;
    // The quota page stays out of m_fields; loadSettings and saveSettings load and store it
    // themselves, each with its own error report.
    m_quotaPage = new QuotaPage(bank);
    m_page->addTab(m_quotaPage, QStringLiteral("知识点分配"));

    auto *btn_ok = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton),
                                   QStringLiteral("确定"), this);
    btn_ok->setObjectName(QStringLiteral("btn_ok"));
    btn_ok->setDefault(true);
    auto *btn_cancel = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton),
                                       QStringLiteral("取消"), this);
    btn_cancel->setObjectName(QStringLiteral("btn_cancel"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btn_ok);
    buttons->addWidget(btn_cancel);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_page);
    layout->addLayout(buttons);
    // The dialog takes the size its content asks for and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    loadSettings();

    // Connected after loading: the first totals are part of the loading.
    connect(btn_ok, &QPushButton::clicked, this, &ComposeSettingsDialog::saveSettings);
    connect(btn_cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Only labels whose tag() is above zero open the font dialog; loadField and storeField use the
    // same test, so any other label is neither loaded, stored nor editable.
    for (FontLabel *label : findChildren<FontLabel *>()) {
        if (label->tag() > 0)
            connect(label, &FontLabel::clicked, this, [this, label] { chooseFont(label); });
    }
    // The line-count box is connected along with every random and score box; any edit in them
    // recomputes the whole table, not just one row.
    QList<IntegerEdit *> totalled{findChild<IntegerEdit *>(QStringLiteral("wdt_lineCnt"))};
    totalled << QList<IntegerEdit *>(m_random.begin(), m_random.end())
             << QList<IntegerEdit *>(m_score.begin(), m_score.end());
    for (IntegerEdit *box : std::as_const(totalled))
        connect(box, &QLineEdit::textChanged, this, &ComposeSettingsDialog::updateTotals);
}

QWidget *ComposeSettingsDialog::createGeneralPage()
{
    // Kept so loadSettings can bring this tab to the front after a complete load.
    m_generalPage = new QWidget;
    m_generalPage->setObjectName(QStringLiteral("ts_option"));

    auto *sjmc = new QLineEdit(m_generalPage);
    sjmc->setObjectName(QStringLiteral("sjmc"));
    sjmc->setMinimumWidth(360);
    auto *ksxx = new QLineEdit(m_generalPage);
    ksxx->setObjectName(QStringLiteral("ksxx"));
    IntegerEdit *wdt_lineCnt = IntegerEdit::forKey(QStringLiteral("wdt_lineCnt"), m_generalPage);
    IntegerEdit *avoidRecent = IntegerEdit::forKey(QStringLiteral("avoidRecent"), m_generalPage);
    avoidRecent->setToolTip(QStringLiteral("随机抽题时避开最近几份试卷中出现过的题目；0 为不避开"));

    auto *bracket = new QCheckBox(QStringLiteral("判断题加括号"), m_generalPage);
    bracket->setObjectName(QStringLiteral("bracket"));
    auto *bracketPosition =
        new RadioGroup({QStringLiteral("前"), QStringLiteral("后")}, m_generalPage);
    bracketPosition->setObjectName(QStringLiteral("bracketPosition"));
    // Item 0 is what shows until loadField sets the stored index; an absent key also reads as 0.
    bracketPosition->setItemIndex(0);
    auto *bracketRow = new QHBoxLayout;
    bracketRow->addWidget(bracket);
    bracketRow->addWidget(bracketPosition);
    bracketRow->addStretch();

    auto *fonts = new QGroupBox(QStringLiteral("字体"), m_generalPage);
    auto *fontGrid = new QGridLayout;
    const std::array<std::pair<const char *, const char16_t *>, 4> fontLabels{{
        {"fGYMC", u"纲要/试卷名称"},
        {"fKSXX", u"考试信息"},
        {"fTmlx", u"题型"},
        {"fTmnr", u"题目内容"},
    }};
    QList<QWidget *> fontFields;
    // Four labels fill a two-by-two grid: i / 2 is the row and i % 2 the column, so index 3 lands
    // at row 1, column 1.
    for (int i = 0; i < int(fontLabels.size()); ++i) {
        auto *label = new FontLabel(QString::fromUtf16(fontLabels[i].second), fonts);
        label->setObjectName(QLatin1String(fontLabels[i].first));
        // The dialog face at 12 points is what loadField falls back on for the name when the file
        // holds none or an empty one.
        label->setFontSetting(FontSetting{DialogFace, 12, 0, {}});
        label->setMinimumSize(150, 36);
        fontGrid->addWidget(label, i / 2, i % 2);
        fontFields << label;
    }
    auto *TG_id_bold = new QCheckBox(QStringLiteral("题干小标号加粗"), fonts);
    TG_id_bold->setObjectName(QStringLiteral("TG_id_bold"));
    auto *fontLayout = new QVBoxLayout(fonts);
    fontLayout->addLayout(fontGrid);
    fontLayout->addWidget(TG_id_bold);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("试卷名称"), sjmc);
    form->addRow(QStringLiteral("考试信息"), ksxx);
    form->addRow(QStringLiteral("问答题空白行数"), wdt_lineCnt);
    form->addRow(QStringLiteral("避开最近试卷数"), avoidRecent);

    auto *layout = new QVBoxLayout(m_generalPage);
    layout->addLayout(form);
    layout->addLayout(bracketRow);
    layout->addWidget(fonts);
    layout->addStretch();

    // This is the order of reading and writing: the fonts come after the bracket options and
    // before TG_id_bold.
    m_fields << sjmc << ksxx << wdt_lineCnt << avoidRecent << bracket << bracketPosition
             << fontFields << TG_id_bold;
    return m_generalPage;
}

QWidget *ComposeSettingsDialog::createCountsPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("ts_count"));
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(6);

    // Eleven headings, one for each grid column 0 to 10, reading as the sums each row shows: fixed
    // + random = count, count × score = points.
    const QStringList headers{
        QStringLiteral("总数量"),   QStringLiteral("题型"),     QStringLiteral("固定数量"),
        QStringLiteral("+"),        QStringLiteral("随机数量"), QStringLiteral("="),
        QStringLiteral("题型数量"), QStringLiteral("×"),        QStringLiteral("每题分数"),
        QStringLiteral("="),        QStringLiteral("题型分数")};
    for (int column = 0; column < int(headers.size()); ++column)
        grid->addWidget(centredLabel(headers.at(column), page), 0, column);

    // Row 0 holds the headings, so type n goes in row n + 1. Only the random and score boxes are
    // typed and stored; the other four come from the bank or from updateTotals.
    for (int n = 0; n < QuestionTypeCount; ++n) {
        const int row = n + 1;
        m_all[n] = createDisplayBox(typeKey(n, "t", "All"), SkyBlue, page);
        m_fixed[n] = createDisplayBox(typeKey(n, "t", "_fixed"), LightGreen, page);
        m_random[n] = IntegerEdit::forKey(typeKey(n, "random_t"), page);
        m_count[n] = createDisplayBox(typeKey(n, "t"), LightGreen, page);
        m_score[n] = IntegerEdit::forKey(typeKey(n, "f"), page);
        m_points[n] = createDisplayBox(typeKey(n, "xj"), LightGreen, page);
        // The grid's headings are not the fields' labels: a screen reader gets the names here.
        const QString type = QuestionTypeNames[n] + QStringLiteral("题");
        m_all[n]->setAccessibleName(type + QStringLiteral("总数量"));
        m_fixed[n]->setAccessibleName(type + QStringLiteral("固定数量"));
        m_random[n]->setAccessibleName(type + QStringLiteral("随机数量"));
        m_count[n]->setAccessibleName(type + QStringLiteral("题型数量"));
        m_score[n]->setAccessibleName(type + QStringLiteral("每题分数"));
        m_points[n]->setAccessibleName(type + QStringLiteral("题型分数"));
        grid->addWidget(m_all[n], row, 0);
        grid->addWidget(centredLabel(QuestionTypeNames[n] + QStringLiteral("题"), page), row, 1);
        grid->addWidget(m_fixed[n], row, 2);
        grid->addWidget(centredLabel(QStringLiteral("+"), page), row, 3);
        grid->addWidget(m_random[n], row, 4);
        grid->addWidget(centredLabel(QStringLiteral("="), page), row, 5);
        grid->addWidget(m_count[n], row, 6);
        grid->addWidget(centredLabel(QStringLiteral("×"), page), row, 7);
        grid->addWidget(m_score[n], row, 8);
        grid->addWidget(centredLabel(QStringLiteral("="), page), row, 9);
        grid->addWidget(m_points[n], row, 10);
    }
    // A gap row sets the totals apart.
    grid->setRowMinimumHeight(QuestionTypeCount + 1, 8);
    // Totals sit under the count and points columns, 6 and 10, two rows below the last type
    // because of the gap row.
    const int totalRow = QuestionTypeCount + 2;
    m_totalCount = createDisplayBox(QStringLiteral("hj_tm"), LightGreen, page);
    m_totalPoints = createDisplayBox(QStringLiteral("hj_fs"), LightGreen, page);
    m_totalCount->setAccessibleName(QStringLiteral("合计题数"));
    m_totalPoints->setAccessibleName(QStringLiteral("合计分数"));
    grid->addWidget(centredLabel(QStringLiteral("合计"), page), totalRow, 1);
    grid->addWidget(m_totalCount, totalRow, 6);
    grid->addWidget(m_totalPoints, totalRow, 10);

    m_shortNote = new QLabel(page);
    m_shortNote->setObjectName(QStringLiteral("lbl_short"));
    m_shortNote->setWordWrap(true);
    QPalette noteColours = m_shortNote->palette();
    noteColours.setColor(QPalette::WindowText, QColor(170, 80, 0));
    m_shortNote->setPalette(noteColours);

    auto *layout = new QVBoxLayout(page);
    layout->addLayout(grid);
    layout->addWidget(m_shortNote);
    layout->addStretch();

    // The random boxes of every type come before any score box in the loading and writing order.
    m_fields << QList<QWidget *>(m_random.begin(), m_random.end())
             << QList<QWidget *>(m_score.begin(), m_score.end());
    return page;
}

// On a failed quota load or bank query the error is shown and loading stops: later counts stay
// unset, m_allCountsKnown stays false so no random count is flagged, and the general tab is not
// brought forward.
void ComposeSettingsDialog::loadSettings()
{
    for (QWidget *field : std::as_const(m_fields))
        loadField(field);
    if (QString error; !m_quotaPage->load(&error)) {
        MessageBox::showError(parentWidget(), error);
        return;
    }
    // Fixed counts first, because updateTotals adds them to the random counts. The totals are
    // drawn before the full counts are known, and markShortRandomCounts, called from updateTotals,
    // clears every flag until then.
    if (!loadCounts(&QuestionBank::countFixedPerType, m_fixed))
        return;
    updateTotals();
    if (!loadCounts(&QuestionBank::countAllPerType, m_all))
        return;
    // Only from here on can a random count be checked against what the bank holds.
    m_allCountsKnown = true;
    markShortRandomCounts();
    m_page->setCurrentWidget(m_generalPage);
}

void ComposeSettingsDialog::loadField(QWidget *field)
{
    const QString key = field->objectName();
    // IntegerEdit is tested before QLineEdit, which it derives from, so number boxes are not
    // loaded as plain text.
    if (auto *box = qobject_cast<IntegerEdit *>(field)) {
        // An absent key and a key stored empty both leave the box blank instead of showing 0; any
        // other value goes through readInteger, so junk shows as 0.
        if (m_ini.readString(key, QString()).isEmpty())
            box->clear();
        else
            box->setValue(m_ini.readInteger(key, 0));
    } else if (auto *edit = qobject_cast<QLineEdit *>(field)) {
        edit->setText(m_ini.readString(key, QString()));
    } else if (auto *button = qobject_cast<QAbstractButton *>(field)) {
        // Ticking a radio button unticks its partner; unticking is never needed
        // on a fresh dialog.
        if (m_ini.readBool(key, false))
            button->setChecked(true);
    } else if (auto *group = qobject_cast<RadioGroup *>(field)) {
        // An absent key selects item 0.
        group->setItemIndex(m_ini.readInteger(key, 0));
    } else if (auto *page = qobject_cast<SettingsPage *>(field)) {
        page->load(m_ini);
    } else if (auto *label = qobject_cast<FontLabel *>(field); label && label->tag() > 0) {
        // The label's own name is the default. A stored empty name reads as empty text rather than
        // as that default, so it is replaced just below. Size, colour and style default to 12, 0
        // and none.
        const FontSetting current = label->fontSetting();
        FontSetting font = readFontSetting(m_ini, key, FontSetting{current.name, 12, 0, {}});
        if (font.name.isEmpty())
            font.name = current.name;
        label->setFontSetting(font);
    }
}

// Same type tests in the same order as loadField. A widget of no handled type, or a font label
// with tag zero or less, stores nothing and counts as success.
bool ComposeSettingsDialog::storeField(QWidget *field, QString *error)
{
    const QString key = field->objectName();
    if (auto *box = qobject_cast<IntegerEdit *>(field))
        return m_ini.writeInteger(key, box->value(), error);
    if (auto *edit = qobject_cast<QLineEdit *>(field))
        return m_ini.writeString(key, edit->text(), error);
    if (auto *button = qobject_cast<QAbstractButton *>(field))
        return m_ini.writeBool(key, button->isChecked(), error);
    if (auto *group = qobject_cast<RadioGroup *>(field))
        return m_ini.writeInteger(key, group->itemIndex(), error);
    if (auto *page = qobject_cast<SettingsPage *>(field))
        return page->store(m_ini, error);
    if (auto *label = qobject_cast<FontLabel *>(field); label && label->tag() > 0)
        return writeFontSetting(m_ini, key, label->fontSetting(), error);
    return true;
}

// query is a member pointer into QuestionBank, so one routine serves both the fixed and the full
// counts.
bool ComposeSettingsDialog::loadCounts(CountQuery query,
                                       const std::array<DisplayBox *, QuestionTypeCount> &boxes)
{
    QString error;
    const std::optional<QList<TypeCount>> counts = (m_bank.*query)(&error);
    if (!counts) {
        // The dialog is not on screen yet; the box goes over the main window.
        MessageBox::showError(parentWidget(), error);
        return false;
    }
    // Types outside 0 to QuestionTypeCount - 1 are skipped, and a type the bank does not return
    // leaves its box untouched.
    for (const TypeCount &count : *counts) {
        if (count.type >= 0 && count.type < QuestionTypeCount)
            boxes[count.type]->setValue(count.count);
    }
    return true;
}

// Recomputes every row from scratch: count = random + fixed, points = score × count, so random 5,
// fixed 3 and score 2 show 8 and 16. When readValue() gives nothing for a random or score box, or
// a step overflows, that row's result and the totals built on it are empty.
void ComposeSettingsDialog::updateTotals()
{
    std::optional<int> totalCount = 0;
    std::optional<int> totalPoints = 0;
    for (int n = 0; n < QuestionTypeCount; ++n) {
        const std::optional<int> count = checkedAdd(m_random[n]->readValue(), m_fixed[n]->value());
        const std::optional<int> points = checkedMultiply(m_score[n]->readValue(), count);
        m_count[n]->setValue(count);
        m_quotaPage->setRandomCount(n, m_random[n]->value());
        m_points[n]->setValue(points);
        totalCount = checkedAdd(totalCount, count);
        totalPoints = checkedAdd(totalPoints, points);
    }
    m_totalCount->setValue(totalCount);
    m_totalPoints->setValue(totalPoints);
    // Runs on every edit, so the flags follow the random counts as they are typed.
    markShortRandomCounts();
}

// A random count beyond the type's unflagged questions gives a short paper;
// the teacher should see that here, without being stopped.
void ComposeSettingsDialog::markShortRandomCounts()
{
    QStringList notes;
    for (int n = 0; n < QuestionTypeCount; ++n) {
        IntegerEdit *box = m_random[n];
        // Questions left for random drawing are the bank's total minus the fixed ones. With 10 in
        // all and 4 fixed, a random count of 7 is flagged and the note says 6.
        const int available = m_all[n]->value() - m_fixed[n]->value();
        // Before the full counts are loaded, every box gets the default palette and no tooltip, so
        // a half-loaded table shows no flags.
        if (!m_allCountsKnown || box->value() <= available) {
            box->setPalette(QPalette());
            box->setToolTip(QString());
            continue;
        }
        const QString note = QStringLiteral("%1题的随机数量超出题库：只有 %2 道非固定题可抽取。")
                                 .arg(QuestionTypeNames[n])
                                 .arg(qMax(available, 0));
        QPalette colours = box->palette();
        colours.setColor(QPalette::Base, ShortRandomColor);
        box->setPalette(colours);
        box->setToolTip(note);
        notes << note;
    }
    // One line per flagged type; with no flags the note is emptied.
    m_shortNote->setText(notes.join(QLatin1Char('\n')));
}

void ComposeSettingsDialog::chooseFont(FontLabel *label)
{
    const FontSetting &current = label->fontSetting();
    const std::optional<FontChoice> chosen =
        FontDialog::getFont(this, {fontOfSetting(current), colorOfSetting(current)});
    // A cancelled font dialog leaves the label as it was; only an accepted choice is turned back
    // into a setting.
    if (chosen)
        label->setFontSetting(settingOfFont(chosen->font, chosen->color));
}

void ComposeSettingsDialog::saveSettings()
{
    // A failed write is reported and ends the writing; the paper is still
    // composed from what the file holds.
    QString error;
    for (QWidget *field : std::as_const(m_fields)) {
        if (!storeField(field, &error)) {
            MessageBox::showError(this, error);
            break;
        }
    }
    // The quota page is stored even after a field write failed, and accept() runs either way, so
    // the dialog never stays open on an error.
    if (!m_quotaPage->store(&error))
        MessageBox::showError(this, error);
    accept();
}
