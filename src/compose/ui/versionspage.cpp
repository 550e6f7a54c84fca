/*
 * Builds the settings page for answer keys and paper versions, and moves its values between the
 * widgets and a SettingsFile through VersionOptions. The constructor gives each control the object
 * name of its settings key. setOptions and options later find the controls by those same names, so
 * a name changed in only one place breaks the lookup. load reads the options and fills every
 * widget. store reads the widgets back and returns writeVersionOptions' result and error
 * unchanged.
 */
#include "compose/ui/versionspage.h"

#include "compose/paperoptions.h"
#include "compose/ui/integeredit.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// Sets the object name that setOptions and options look the widget up by, and returns the widget
// so it can be named where it is created.
template <typename T> T *named(T *widget, const char *key)
{
    widget->setObjectName(QLatin1String(key));
    return widget;
}

} // namespace

VersionsPage::VersionsPage(QWidget *parent)
    : SettingsPage(parent)
{
    setObjectName(QStringLiteral("ts_versions"));

    auto *key = new QGroupBox(QStringLiteral("参考答案"), this);
    auto *answerKey =
        named(new QCheckBox(QStringLiteral("组卷时同时生成参考答案"), key), "answerKey");
    auto *answerAnalysis =
        named(new QCheckBox(QStringLiteral("参考答案附解析"), key), "answerAnalysis");
    auto *keyBox = new QVBoxLayout(key);
    keyBox->addWidget(answerKey);
    keyBox->addWidget(answerAnalysis);

    auto *versions = new QGroupBox(QStringLiteral("试卷版本"), this);
    auto *count = named(new QSpinBox(versions), "versions");
    // At least one version, so the page never asks for a paper without versions; the spin box
    // pulls any value outside 1 to MaxVersions to the nearer end.
    count->setRange(1, MaxVersions);
    count->setFixedWidth(IntegerEdit::FieldWidth);
    count->setToolTip(QStringLiteral("2 及以上时生成 A、B、C… 卷：题目相同，顺序不同"));
    auto *shuffleQuestions =
        named(new QCheckBox(QStringLiteral("各卷打乱每道大题内的题目顺序"), versions),
              "shuffleQuestions");
    auto *shuffleOptions = named(
        new QCheckBox(QStringLiteral("各卷打乱选择题的选项顺序"), versions), "shuffleOptions");
    shuffleOptions->setToolTip(QStringLiteral("只打乱答案为选项字母的选择题，答案随之改写"));
    const QString countCaption = QStringLiteral("版本数（A 卷起）");
    // The box's own line edit takes the focus, so a screen reader names it too.
    count->setAccessibleName(countCaption);
    count->findChild<QLineEdit *>()->setAccessibleName(countCaption);
    auto *versionBox = new QFormLayout(versions);
    // The caption is both the row's label and the accessible name set above, so the two cannot
    // drift apart.
    versionBox->addRow(countCaption, count);
    versionBox->addRow(shuffleQuestions);
    versionBox->addRow(shuffleOptions);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(key);
    layout->addWidget(versions);
    layout->addStretch();
}

void VersionsPage::load(const SettingsFile &ini)
{
    // setOptions writes all five controls, so nothing shown keeps a value from before the load.
    setOptions(readVersionOptions(ini));
}

bool VersionsPage::store(SettingsFile &ini, QString *error) const
{
    return writeVersionOptions(ini, options(), error);
}

void VersionsPage::setOptions(const VersionOptions &options)
{
    // The key must be one of the object names given in the constructor, since the result of
    // findChild is used without a check.
    auto check = [this](const char *key, bool on) {
        findChild<QCheckBox *>(QLatin1String(key))->setChecked(on);
    };
    check("answerKey", options.answerKey);
    check("answerAnalysis", options.answerAnalysis);
    check("shuffleQuestions", options.shuffleQuestions);
    check("shuffleOptions", options.shuffleOptions);
    // Out of range takes the nearest end, as the spin box shows it.
    findChild<QSpinBox *>(QStringLiteral("versions"))->setValue(options.versions);
}

VersionOptions VersionsPage::options() const
{
    // As in setOptions, the key must match a name given in the constructor.
    auto checked = [this](const char *key) {
        return findChild<QCheckBox *>(QLatin1String(key))->isChecked();
    };
    VersionOptions options;
    options.answerKey = checked("answerKey");
    options.answerAnalysis = checked("answerAnalysis");
    options.shuffleQuestions = checked("shuffleQuestions");
    options.shuffleOptions = checked("shuffleOptions");
    // The spin box keeps its value within its range, so the stored count is always between 1 and
    // MaxVersions.
    options.versions = findChild<QSpinBox *>(QStringLiteral("versions"))->value();
    return options;
}
