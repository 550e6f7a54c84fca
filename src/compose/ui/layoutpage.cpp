/*
 * Builds a settings page from paper, header and question groups and moves its values between these
 * widgets and a PaperOptions. load and store go through readPaperOptions and writePaperOptions.
 * setOptions and options() reach each widget by object name with findChild, so the names given
 * while building are what link the form to the struct.
 */
#include "compose/ui/layoutpage.h"

#include "compose/paperoptions.h"
#include "compose/ui/integeredit.h"
#include "compose/ui/radiogroup.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QVBoxLayout>

namespace {

// Sets the object name and hands the widget back, so a widget can be named where it is created,
// inside the constructor's expressions.
template <typename T> T *named(T *widget, const char *key)
{
    widget->setObjectName(QLatin1String(key));
    return widget;
}

} // namespace

LayoutPage::LayoutPage(QWidget *parent)
    : SettingsPage(parent)
{
    setObjectName(QStringLiteral("ts_layout"));

    auto *paper = new QGroupBox(QStringLiteral("纸张"), this);
    // The order of the items is the paperLayout index kept in PaperOptions: 0, 1 or 2.
    auto *paperLayout =
        named(new RadioGroup({QStringLiteral("A4 纵向"), QStringLiteral("A4 横向两栏"),
                              QStringLiteral("A3 横向两栏（8开）")},
                             paper),
              "paperLayout");
    auto *pageNumbers =
        named(new QCheckBox(QStringLiteral("页脚页码“第 X 页 共 Y 页”"), paper), "pageNumbers");
    auto *paperBox = new QVBoxLayout(paper);
    paperBox->addWidget(paperLayout);
    paperBox->addWidget(pageNumbers);

    auto *header = new QGroupBox(QStringLiteral("卷头"), this);
    auto *studentLine =
        named(new QCheckBox(QStringLiteral("班级、姓名、考号栏"), header), "studentLine");
    auto *scoreTable =
        named(new QCheckBox(QStringLiteral("得分表（每大题一栏及总分）"), header), "scoreTable");
    // forKey gives the box its key as object name, as named() does for the other fields.
    auto *examMinutes = IntegerEdit::forKey(QStringLiteral("examMinutes"), header);
    examMinutes->setToolTip(QStringLiteral("大于 0 时在考试信息下注明满分和考试时间"));
    auto *headerBox = new QFormLayout(header);
    headerBox->addRow(studentLine);
    headerBox->addRow(scoreTable);
    headerBox->addRow(QStringLiteral("考试时间（分钟）"), examMinutes);

    auto *questions = new QGroupBox(QStringLiteral("题目"), this);
    auto *continuousNumbering = named(
        new QCheckBox(QStringLiteral("题号跨大题连续编排"), questions), "continuousNumbering");
    auto *alignOptions =
        named(new QCheckBox(QStringLiteral("选项按列对齐"), questions), "alignOptions");
    // Item 0 and item 1 stand for answerLines false and true.
    auto *answerLines =
        named(new RadioGroup({QStringLiteral("空白行"), QStringLiteral("横线")}, questions),
              "answerLines");
    auto *bracketWidth = IntegerEdit::forKey(QStringLiteral("bracketWidth"), questions);
    auto *questionBox = new QFormLayout(questions);
    questionBox->addRow(continuousNumbering);
    questionBox->addRow(alignOptions);
    questionBox->addRow(QStringLiteral("问答题作答区"), answerLines);
    questionBox->addRow(QStringLiteral("判断题括号内空格数"), bracketWidth);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(paper);
    layout->addWidget(header);
    layout->addWidget(questions);
    // The stretch keeps the groups at the top when the page is taller than they need.
    layout->addStretch();
}

void LayoutPage::load(const SettingsFile &ini)
{
    setOptions(readPaperOptions(ini));
}

bool LayoutPage::store(SettingsFile &ini, QString *error) const
{
    return writePaperOptions(ini, options(), error);
}

void LayoutPage::setOptions(const PaperOptions &options)
{
    auto check = [this](const char *key, bool on) {
        // Each key must name a check box built in the constructor; otherwise findChild gives null.
        findChild<QCheckBox *>(QLatin1String(key))->setChecked(on);
    };
    check("pageNumbers", options.pageNumbers);
    check("studentLine", options.studentLine);
    check("scoreTable", options.scoreTable);
    check("continuousNumbering", options.continuousNumbering);
    check("alignOptions", options.alignOptions);
    findChild<IntegerEdit *>(QStringLiteral("examMinutes"))->setValue(options.examMinutes);
    findChild<IntegerEdit *>(QStringLiteral("bracketWidth"))->setValue(options.bracketWidth);
    // setItemIndex clamps an out-of-range stored index to the nearest end, so a paperLayout of 7
    // ticks the last item.
    findChild<RadioGroup *>(QStringLiteral("paperLayout"))->setItemIndex(options.paperLayout);
    // The bool converts to 0 or 1, the index of the matching item.
    findChild<RadioGroup *>(QStringLiteral("answerLines"))->setItemIndex(options.answerLines);
}

PaperOptions LayoutPage::options() const
{
    auto checked = [this](const char *key) {
        return findChild<QCheckBox *>(QLatin1String(key))->isChecked();
    };
    PaperOptions options;
    options.pageNumbers = checked("pageNumbers");
    options.studentLine = checked("studentLine");
    options.scoreTable = checked("scoreTable");
    options.continuousNumbering = checked("continuousNumbering");
    options.alignOptions = checked("alignOptions");
    // value() gives 0 for an empty box or for text that is no number, and leaves what the box
    // shows unchanged.
    options.examMinutes = findChild<IntegerEdit *>(QStringLiteral("examMinutes"))->value();
    options.bracketWidth = findChild<IntegerEdit *>(QStringLiteral("bracketWidth"))->value();
    // This is -1 when no item is ticked.
    options.paperLayout = findChild<RadioGroup *>(QStringLiteral("paperLayout"))->itemIndex();
    // Comparing with 1 makes "no item ticked" (-1) read as false, the same as item 0.
    options.answerLines = findChild<RadioGroup *>(QStringLiteral("answerLines"))->itemIndex() == 1;
    return options;
}
