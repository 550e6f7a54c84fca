/*
 * Tests the compose-settings dialog against a question bank and a settings file, both created
 * fresh in a temporary directory for each test. Each test writes keys and questions first, then
 * opens the dialog. It checks what the fields show, drives the fields, and checks what OK, Cancel
 * or closing leaves in the file. The message-box and font-dialog classes are reset in init and
 * given answers up front, so each test can count the messages and font requests its own dialog
 * produced. Separate tests cover the whole-number box and the font dialog on their own, outside
 * the settings dialog.
 */
#include "bank/questionbank.h"
#include "compose/settingsfile.h"
#include "compose/ui/composesettingsdialog.h"
#include "compose/ui/fontdialog.h"
#include "compose/ui/fontlabel.h"
#include "compose/ui/integeredit.h"
#include "compose/ui/radiogroup.h"
#include "widgets/messagebox.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Returned by stored() for a key the file lacks, so a missing key can be told apart from one
// stored with an empty value.
const QString Absent = QStringLiteral("<absent>");
// Each prefix is both the object name of a FontLabel in the dialog and the stem of four keys:
// _Fontname, _FontSize, _FontColor and _FontStyle.
const QStringList FontPrefixes{QStringLiteral("fGYMC"), QStringLiteral("fKSXX"),
                               QStringLiteral("fTmlx"), QStringLiteral("fTmnr")};

// Every key the dialog stores with the value an immediate OK on an empty
// settings file gives it.
QList<std::pair<QString, QString>> freshValues()
{
    // The counts add up to the 54 the fresh-settings test checks: 2 text keys, 22 numeric or
    // switch keys, 4 fonts times 4 keys, 9 layout keys and 5 key-and-version keys.
    QList<std::pair<QString, QString>> values;
    // Text boxes that were never filled are written back as empty strings, not left out.
    for (const char *key : {"sjmc", "ksxx"})
        values.append({QLatin1String(key), QString()});
    // Empty number boxes, unticked switches and an unselected radio group all store "0";
    // bracketPosition stores index 0, the first button.
    for (const char *key : {"wdt_lineCnt",  "avoidRecent", "bracket",   "bracketPosition",
                            "TG_id_bold",   "random_t0",   "random_t1", "random_t2",
                            "random_t3",    "f0",          "f1",        "f2",
                            "f3",           "EveryLine",   "Smart",     "OneOver",
                            "All_Lessthan", "tab3",        "tab4",      "AB_Lessthan",
                            "Tab1",         "Tab2"})
        values.append({QLatin1String(key), QStringLiteral("0")});
    // A font never stored is drawn as Tahoma 12 in black (colour 0) with no style flags, written
    // as the empty set "[]".
    for (const QString &prefix : FontPrefixes) {
        values.append({prefix + QStringLiteral("_Fontname"), QStringLiteral("Tahoma")});
        values.append({prefix + QStringLiteral("_FontSize"), QStringLiteral("12")});
        values.append({prefix + QStringLiteral("_FontColor"), QStringLiteral("0")});
        values.append({prefix + QStringLiteral("_FontStyle"), QStringLiteral("[]")});
    }
    // The layout page shows the paper's own defaults, so OK keeps today's paper.
    for (const char *key : {"studentLine", "scoreTable", "continuousNumbering", "examMinutes",
                            "paperLayout", "alignOptions", "answerLines"})
        values.append({QLatin1String(key), QStringLiteral("0")});
    // Unlike the keys above, these two defaults are not zero, so an absent key does not mean 0
    // here.
    values.append({QStringLiteral("pageNumbers"), QStringLiteral("1")});
    values.append({QStringLiteral("bracketWidth"), QStringLiteral("2")});
    // So does the page of the key and the versions: one paper, no key.
    for (const char *key : {"answerAnalysis", "versions", "shuffleQuestions", "shuffleOptions"})
        values.append({QLatin1String(key), QStringLiteral("1")});
    // The key is the only one of the five answer-page settings that defaults to off.
    values.append({QStringLiteral("answerKey"), QStringLiteral("0")});
    return values;
}

// What a field shows, as text: a box its text, a switch "1" or "0", the radio
// group its index.
QString shownValue(QWidget *field)
{
    // IntegerEdit derives from QLineEdit (the tests find the same widget through both types), so
    // number boxes also land here and report their formatted text, such as "1,250", not the
    // number.
    if (auto *edit = qobject_cast<QLineEdit *>(field))
        return edit->text();
    // Covers check boxes and radio buttons such as EveryLine and Smart, which are read as one
    // switch each.
    if (auto *button = qobject_cast<QAbstractButton *>(field))
        return button->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    // A RadioGroup reports -1 when no button is selected, as the bracketPosition rows expect.
    if (auto *group = qobject_cast<RadioGroup *>(field))
        return QString::number(group->itemIndex());
    if (auto *spin = qobject_cast<QSpinBox *>(field))
        return QString::number(spin->value());
    // The marker string makes the comparison fail visibly when a key names a widget of some other
    // kind.
    return QStringLiteral("<no field>");
}

} // namespace

// Each private slot runs as one test, with init before it and cleanup after it. The members hold
// the bank, the settings file and the directory containing both.
class TestComposeSettingsDialog : public QObject
{
    Q_OBJECT

private slots:
    // Order matters: the directory must exist before the bank file is created in it, and the bank
    // must be created before it is opened. The settings file is only given its path here; it does
    // not exist on disk until something is written.
    void init();
    // The bank and the settings file are released before the temporary directory that holds their
    // files is removed.
    void cleanup();

    void testFreshSettingsOpenEmptyAndOkWritesEveryKey();
    void testStoredValueIsShownAndStoredBack_data();
    void testStoredValueIsShownAndStoredBack();
    void testEveryLineWinsWhenBothRadioButtonsAreStoredTicked();
    void testStoredFontIsDrawnAndAnEmptyFaceKeepsTahoma();

    void testWholeNumberBoxShowsWhatWasTypedGroupedOnceFocusLeaves_data();
    void testWholeNumberBoxShowsWhatWasTypedGroupedOnceFocusLeaves();
    void testWholeNumberBoxTakesOnlyPastedNumbers();
    void testTotalsFollowTheBankAndTheBoxes_data();
    void testTotalsFollowTheBankAndTheBoxes();
    void testRandomCountBeyondTheUnflaggedQuestionsIsMarked_data();
    void testRandomCountBeyondTheUnflaggedQuestionsIsMarked();

    void testFontChoiceIsDrawnAtOnceAndStoredAsFourKeys();
    void testCancelledFontChoiceChangesNothing();
    void testFontDialogReturnsFaceStyleSizeEffectsAndColour();

    void testClosingTheDialog_data();
    void testClosingTheDialog();
    void testWriteFailureIsShownAndTheDialogStillClosesWithOk();
    void testFailingCountQueryIsShownAndTheDialogOpensAllTheSame();

private:
    // Every test except the write-failure one reads and writes this single file.
    QString iniPath() const { return m_dir->filePath(QStringLiteral("lumo.ini")); }
    // Appends count questions of one type; the first `fixed` of them are flagged as fixed.
    void addQuestions(int type, int count, int fixed);
    std::unique_ptr<ComposeSettingsDialog> openDialog();
    // Reads the key straight from the file, so it sees only what was actually written, not what
    // the dialog shows.
    QString stored(const QString &key) const { return m_ini->readString(key, Absent); }
    // Uses qFatal rather than QVERIFY because QVERIFY returns from the enclosing function, which
    // cannot compile in a function that returns T*.
    template <typename T> T *field(ComposeSettingsDialog *dialog, const char *name) const
    {
        auto *found = dialog->findChild<T *>(QLatin1String(name));
        if (!found)
            qFatal("no field %s", name);
        return found;
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QuestionBank> m_bank;
    std::unique_ptr<SettingsFile> m_ini;
    // Not reset by init, so question numbers keep rising across tests; within one bank every
    // appended question still gets a distinct number.
    int m_nextNumber = 1;
};

void TestComposeSettingsDialog::init()
{
    // A new directory per test keeps the bank and the settings file of one test from leaking into
    // the next.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    const QString bankPath = m_dir->filePath(QStringLiteral("tkb.mdb"));
    QString error;
    QVERIFY2(QuestionBank::create(bankPath, &error), qPrintable(error));
    m_bank = std::make_unique<QuestionBank>();
    QVERIFY2(m_bank->open(bankPath, &error), qPrintable(error));
    m_ini = std::make_unique<SettingsFile>(iniPath());
    // Clears the recorded messages and queues Ok as the answer, so a test that expects no message
    // can check that shown() is empty.
    MessageBox::reset();
    MessageBox::setNextAnswer(QMessageBox::Ok);
    FontDialog::reset();
}

void TestComposeSettingsDialog::cleanup()
{
    m_bank.reset();
    m_ini.reset();
    m_dir.reset();
}

void TestComposeSettingsDialog::addQuestions(int type, int count, int fixed)
{
    QString error;
    // All appends share one transaction; any failing step stops the test at that step.
    QVERIFY2(m_bank->beginTransaction(&error), qPrintable(error));
    for (int i = 0; i < count; ++i) {
        Question question;
        question.题号 = QString::number(m_nextNumber++);
        question.题干 = QStringLiteral("题干") + question.题号;
        question.题型 = type;
        // With addQuestions(0, 40, 3), questions 0 to 2 are fixed and the other 37 are left for
        // random drawing.
        question.固定组卷 = i < fixed;
        QVERIFY2(m_bank->appendQuestion(question, &error), qPrintable(error));
    }
    QVERIFY2(m_bank->commitTransaction(&error), qPrintable(error));
}

std::unique_ptr<ComposeSettingsDialog> TestComposeSettingsDialog::openDialog()
{
    // The dialog works on the bank and the settings file by reference; the members own both, so
    // they outlive every dialog a test opens.
    return std::make_unique<ComposeSettingsDialog>(*m_bank, *m_ini);
}

void TestComposeSettingsDialog::testFreshSettingsOpenEmptyAndOkWritesEveryKey()
{
    auto dialog = openDialog();
    QCOMPARE(dialog->windowTitle(), QStringLiteral("组卷选项"));
    // The dialog opens on the page named ts_option.
    QCOMPARE(field<QTabWidget>(dialog.get(), "page")->currentWidget()->objectName(),
             QStringLiteral("ts_option"));
    auto *pages = field<QTabWidget>(dialog.get(), "page");
    QCOMPARE(pages->count(), 6);
    QCOMPARE(pages->tabText(3), QStringLiteral("版式"));
    QCOMPARE(pages->tabText(4), QStringLiteral("答案与版本"));
    QCOMPARE(pages->tabText(5), QStringLiteral("知识点分配"));
    // Opening on an empty settings file and an empty bank must raise no message.
    QVERIFY(MessageBox::shown().isEmpty());

    // Fields left empty by the loading; the boxes the totals read show 0.
    for (const char *name :
         {"sjmc", "ksxx", "wdt_lineCnt", "avoidRecent", "OneOver", "All_Lessthan", "tab3", "tab4",
          "AB_Lessthan", "Tab1", "Tab2", "t0All", "t3All", "t0_fixed", "t3_fixed"})
        QVERIFY2(field<QLineEdit>(dialog.get(), name)->text().isEmpty(), name);
    // These boxes show 0 rather than staying empty: the random counts, the points, and the
    // subtotals and totals computed from them.
    for (const char *name :
         {"random_t0", "random_t3", "f0", "f3", "t0", "t3", "xj0", "xj3", "hj_tm", "hj_fs"})
        QCOMPARE(field<QLineEdit>(dialog.get(), name)->text(), QStringLiteral("0"));
    for (const char *name : {"bracket", "TG_id_bold", "EveryLine", "Smart"})
        QVERIFY2(!field<QAbstractButton>(dialog.get(), name)->isChecked(), name);
    // The group starts on index 0, whose button reads 前.
    auto *bracketPosition = field<RadioGroup>(dialog.get(), "bracketPosition");
    QCOMPARE(bracketPosition->itemIndex(), 0);
    QCOMPARE(bracketPosition->button(0)->text(), QStringLiteral("前"));
    for (const QString &prefix : FontPrefixes) {
        // Font labels are found by object name, the prefix itself.
        auto *label = dialog->findChild<FontLabel *>(prefix);
        QVERIFY(label);
        QCOMPARE(label->font().family(), QStringLiteral("Tahoma"));
        QCOMPARE(label->font().pointSize(), 12);
        QVERIFY(!label->font().bold() && !label->font().italic() && !label->font().underline());
        QCOMPARE(label->palette().color(QPalette::WindowText), QColor(Qt::black));
        QCOMPARE(label->toolTip(), QStringLiteral("双击修改字体"));
    }

    // OK writes every key at once, including those the user never touched.
    QTest::mouseClick(field<QPushButton>(dialog.get(), "btn_ok"), Qt::LeftButton);
    QCOMPARE(dialog->result(), int(QDialog::Accepted));
    QVERIFY(MessageBox::shown().isEmpty());

    const QList<std::pair<QString, QString>> expected = freshValues();
    QCOMPARE(expected.size(), 54);
    for (const auto &[key, value] : expected)
        QCOMPARE(stored(key), value);
    QFile file(iniPath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The file holds the [Option] section header first and exactly 54 key=value lines, so no key
    // beyond freshValues is written.
    const QList<QByteArray> lines = file.readAll().split('\n');
    QCOMPARE(lines.first().trimmed(), QByteArray("[Option]"));
    QCOMPARE(std::count_if(lines.begin(), lines.end(),
                           [](const QByteArray &line) { return line.contains('='); }),
             54);
}

void TestComposeSettingsDialog::testStoredValueIsShownAndStoredBack_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("storedText");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("storedBack");

    // Radio-group rows: a value above the last index selects index 1, any negative selects none
    // (-1), and a non-number selects index 0; the shown index is what gets stored back.
    QTest::newRow("bracketPosition 5 selects 后")
        << u"bracketPosition"_s << u"5"_s << u"1"_s << u"1"_s;
    QTest::newRow("bracketPosition 1") << u"bracketPosition"_s << u"1"_s << u"1"_s << u"1"_s;
    QTest::newRow("bracketPosition -1 selects none")
        << u"bracketPosition"_s << u"-1"_s << u"-1"_s << u"-1"_s;
    QTest::newRow("bracketPosition -7 selects none")
        << u"bracketPosition"_s << u"-7"_s << u"-1"_s << u"-1"_s;
    QTest::newRow("bracketPosition junk selects 前")
        << u"bracketPosition"_s << u"x"_s << u"0"_s << u"0"_s;
    // Number boxes show thousands grouped with commas and negatives in parentheses, but store the
    // plain number: -1250 shows as (1,250).
    QTest::newRow("1250 is grouped") << u"random_t0"_s << u"1250"_s << u"1,250"_s << u"1250"_s;
    QTest::newRow("negative in parentheses") << u"f2"_s << u"-1250"_s << u"(1,250)"_s << u"-1250"_s;
    QTest::newRow("largest") << u"Tab1"_s << u"2147483647"_s << u"2,147,483,647"_s
                             << u"2147483647"_s;
    QTest::newRow("smallest") << u"Tab2"_s << u"-2147483648"_s << u"(2,147,483,648)"_s
                              << u"-2147483648"_s;
    // Hexadecimal text is read as its value (0x1A is 26) and written back in decimal.
    QTest::newRow("hexadecimal") << u"OneOver"_s << u"0x1A"_s << u"26"_s << u"26"_s;
    // Unlike junk, which shows 0, an empty stored value leaves the box empty; it is still saved as
    // 0.
    QTest::newRow("empty value leaves the box empty")
        << u"wdt_lineCnt"_s << u""_s << u""_s << u"0"_s;
    QTest::newRow("junk shows 0") << u"AB_Lessthan"_s << u"7abc"_s << u"0"_s << u"0"_s;
    // Any non-zero number ticks a check box, and a non-number leaves it unticked; the stored value
    // becomes 1 or 0.
    QTest::newRow("check box 2 is ticked") << u"bracket"_s << u"2"_s << u"1"_s << u"1"_s;
    QTest::newRow("check box junk is unticked") << u"TG_id_bold"_s << u"yes"_s << u"0"_s << u"0"_s;
    QTest::newRow("Smart alone") << u"Smart"_s << u"1"_s << u"1"_s << u"1"_s;
    QTest::newRow("text") << u"sjmc"_s << u"期中考试 <b>&amp;</b>"_s << u"期中考试 <b>&amp;</b>"_s
                          << u"期中考试 <b>&amp;</b>"_s;
    QTest::newRow("empty text stays empty") << u"ksxx"_s << u""_s << u""_s << u""_s;
    QTest::newRow("page numbers off") << u"pageNumbers"_s << u"0"_s << u"0"_s << u"0"_s;
    QTest::newRow("A3 sheet") << u"paperLayout"_s << u"2"_s << u"2"_s << u"2"_s;
    // A paper layout above the highest choice selects choice 2, like the high bracketPosition row
    // selects its last index.
    QTest::newRow("paper layout 9 selects A3") << u"paperLayout"_s << u"9"_s << u"2"_s << u"2"_s;
    QTest::newRow("ruled answer lines") << u"answerLines"_s << u"1"_s << u"1"_s << u"1"_s;
    QTest::newRow("exam minutes") << u"examMinutes"_s << u"120"_s << u"120"_s << u"120"_s;
    QTest::newRow("wide bracket") << u"bracketWidth"_s << u"6"_s << u"6"_s << u"6"_s;
    // An empty bracket width falls back to the default of 2, not to 0.
    QTest::newRow("empty bracket width shows 2") << u"bracketWidth"_s << u""_s << u"2"_s << u"2"_s;
    QTest::newRow("key") << u"answerKey"_s << u"1"_s << u"1"_s << u"1"_s;
    QTest::newRow("key without analysis") << u"answerAnalysis"_s << u"0"_s << u"0"_s << u"0"_s;
    QTest::newRow("three versions") << u"versions"_s << u"3"_s << u"3"_s << u"3"_s;
    // Versions are kept between 1 and 26: 40 gives 26, while 0 and a non-number give 1.
    QTest::newRow("40 versions give Z") << u"versions"_s << u"40"_s << u"26"_s << u"26"_s;
    QTest::newRow("no versions give one") << u"versions"_s << u"0"_s << u"1"_s << u"1"_s;
    QTest::newRow("junk versions give one") << u"versions"_s << u"AB"_s << u"1"_s << u"1"_s;
    QTest::newRow("questions in drawn order")
        << u"shuffleQuestions"_s << u"0"_s << u"0"_s << u"0"_s;
    QTest::newRow("options in stored order") << u"shuffleOptions"_s << u"0"_s << u"0"_s << u"0"_s;
}

void TestComposeSettingsDialog::testStoredValueIsShownAndStoredBack()
{
    QFETCH(QString, key);
    QFETCH(QString, storedText);
    QFETCH(QString, shown);
    QFETCH(QString, storedBack);

    // Only this one key is written, so every other field starts from its default.
    QVERIFY(m_ini->writeString(key, storedText));
    auto dialog = openDialog();
    // The field is looked up by the key's own name; shownValue then reads it according to its
    // widget type.
    auto *shownField = dialog->findChild<QWidget *>(key);
    QVERIFY(shownField);
    QCOMPARE(shownValue(shownField), shown);

    QTest::mouseClick(field<QPushButton>(dialog.get(), "btn_ok"), Qt::LeftButton);
    QCOMPARE(stored(key), storedBack);
}

void TestComposeSettingsDialog::testEveryLineWinsWhenBothRadioButtonsAreStoredTicked()
{
    // With both stored ticked, EveryLine is checked and Smart is not; saving then writes Smart as
    // 0, so the stale tick is cleared in the file.
    QVERIFY(m_ini->writeBool(QStringLiteral("EveryLine"), true));
    QVERIFY(m_ini->writeBool(QStringLiteral("Smart"), true));
    auto dialog = openDialog();
    QVERIFY(field<QRadioButton>(dialog.get(), "EveryLine")->isChecked());
    QVERIFY(!field<QRadioButton>(dialog.get(), "Smart")->isChecked());

    QTest::mouseClick(field<QPushButton>(dialog.get(), "btn_ok"), Qt::LeftButton);
    QCOMPARE(stored(QStringLiteral("EveryLine")), QStringLiteral("1"));
    QCOMPARE(stored(QStringLiteral("Smart")), QStringLiteral("0"));
}

void TestComposeSettingsDialog::testStoredFontIsDrawnAndAnEmptyFaceKeepsTahoma()
{
    // Colours are packed as red + 256 × green + 65536 × blue, so 128 + 65536 × 255 is drawn as
    // QColor(128, 0, 255).
    FontSetting title{QStringLiteral("黑体"), 22, 128 + 256 * 0 + 65536 * 255,
                      FontStyle::Bold | FontStyle::StrikeOut};
    QVERIFY(writeFontSetting(*m_ini, QStringLiteral("fGYMC"), title));
    // An empty face name makes the label fall back to Tahoma, and OK then writes Tahoma into the
    // file.
    QVERIFY(m_ini->writeString(QStringLiteral("fTmnr_Fontname"), QString()));
    QVERIFY(m_ini->writeInteger(QStringLiteral("fTmnr_FontSize"), 9));
    QVERIFY(m_ini->writeString(QStringLiteral("fTmnr_FontStyle"), QStringLiteral("[fsItalic]")));
    // A size of 100000 is drawn at 48 points and the out-of-range colour is drawn black, but both
    // are written back unchanged.
    QVERIFY(m_ini->writeInteger(QStringLiteral("fKSXX_FontSize"), 100000));
    QVERIFY(m_ini->writeInteger(QStringLiteral("fKSXX_FontColor"), -16777208));

    auto dialog = openDialog();
    auto *fGYMC = field<FontLabel>(dialog.get(), "fGYMC");
    QCOMPARE(fGYMC->font().family(), QStringLiteral("黑体"));
    QCOMPARE(fGYMC->font().pointSize(), 22);
    QVERIFY(fGYMC->font().bold() && fGYMC->font().strikeOut() && !fGYMC->font().italic());
    QCOMPARE(fGYMC->palette().color(QPalette::WindowText), QColor(128, 0, 255));
    auto *fTmnr = field<FontLabel>(dialog.get(), "fTmnr");
    QCOMPARE(fTmnr->font().family(), QStringLiteral("Tahoma"));
    QCOMPARE(fTmnr->font().pointSize(), 9);
    QVERIFY(fTmnr->font().italic());

    // Odd values are drawn within bounds and kept as they are.
    auto *fKSXX = field<FontLabel>(dialog.get(), "fKSXX");
    QCOMPARE(fKSXX->font().pointSize(), 48);
    QCOMPARE(fKSXX->palette().color(QPalette::WindowText), QColor(Qt::black));

    QTest::mouseClick(field<QPushButton>(dialog.get(), "btn_ok"), Qt::LeftButton);
    QCOMPARE(stored(QStringLiteral("fKSXX_FontSize")), QStringLiteral("100000"));
    QCOMPARE(stored(QStringLiteral("fKSXX_FontColor")), QStringLiteral("-16777208"));
    QCOMPARE(stored(QStringLiteral("fGYMC_Fontname")), QStringLiteral("黑体"));
    // 128 + 65536 × 255 is 16711808, the same packed value that was written.
    QCOMPARE(stored(QStringLiteral("fGYMC_FontColor")), QString::number(128 + 65536 * 255));
    QCOMPARE(stored(QStringLiteral("fGYMC_FontStyle")), QStringLiteral("[fsBold,fsStrikeOut]"));
    QCOMPARE(stored(QStringLiteral("fTmnr_Fontname")), QStringLiteral("Tahoma"));
    QCOMPARE(stored(QStringLiteral("fTmnr_FontSize")), QStringLiteral("9"));
}

void TestComposeSettingsDialog::testWholeNumberBoxShowsWhatWasTypedGroupedOnceFocusLeaves_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("whileTyping");
    QTest::addColumn<QString>("afterFocusLeaves");
    QTest::addColumn<int>("value");

    // Typed characters that are not digits, a leading sign or a parenthesis are dropped; grouping
    // commas appear only after focus leaves the box.
    QTest::newRow("1250") << u"1250"_s << u"1250"_s << u"1,250"_s << 1250;
    QTest::newRow("letters, blanks and commas are not typed")
        << u"1a2 5,0."_s << u"1250"_s << u"1,250"_s << 1250;
    QTest::newRow("parentheses are negative")
        << u"(1250)"_s << u"(1250)"_s << u"(1,250)"_s << -1250;
    // An unclosed parenthesis still means negative and is closed once focus leaves: "(7" becomes
    // "(7)" and -7.
    QTest::newRow("open parenthesis is negative") << u"(7"_s << u"(7"_s << u"(7)"_s << -7;
    QTest::newRow("leading minus")
        << u"-1234567"_s << u"-1234567"_s << u"(1,234,567)"_s << -1234567;
    QTest::newRow("leading plus") << u"+42"_s << u"+42"_s << u"42"_s << 42;
    QTest::newRow("zero") << u"0"_s << u"0"_s << u"0"_s << 0;
    // A sign with no digits, or a sign after digits, shows 0 once focus leaves.
    QTest::newRow("lone minus counts as 0") << u"-"_s << u"-"_s << u"0"_s << 0;
    QTest::newRow("sign after digits is no number") << u"5-"_s << u"5-"_s << u"0"_s << 0;
    // The tenth 9 would make 9999999999, which is beyond 2147483647, so that key and every later
    // one are refused, leaving nine digits.
    QTest::newRow("digits beyond 32 bits are refused")
        << u"99999999999"_s << u"999999999"_s << u"999,999,999"_s << 999999999;
    // Written as -2147483647 - 1 because the literal 2147483648 does not fit in an int, so
    // -2147483648 would not have type int.
    QTest::newRow("smallest") << u"-2147483648"_s << u"-2147483648"_s << u"(2,147,483,648)"_s
                              << -2147483647 - 1;
    // An empty box stays empty after focus leaves but reads as 0.
    QTest::newRow("nothing typed stays empty") << u""_s << u""_s << u""_s << 0;
}

void TestComposeSettingsDialog::testWholeNumberBoxShowsWhatWasTypedGroupedOnceFocusLeaves()
{
    QFETCH(QString, typed);
    QFETCH(QString, whileTyping);
    QFETCH(QString, afterFocusLeaves);
    QFETCH(int, value);

    // A real shown window with a second box is needed, because the box regroups only when keyboard
    // focus moves away from it.
    QWidget window;
    auto *box = new IntegerEdit(&window);
    auto *next = new QLineEdit(&window);
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(box);
    layout->addWidget(next);
    window.show();
    // The window has to be active before setFocus gives the box keyboard focus.
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));
    box->setFocus();
    QTRY_VERIFY(box->hasFocus());

    QTest::keyClicks(box, typed);
    QCOMPARE(box->text(), whileTyping);
    next->setFocus();
    QTRY_VERIFY(next->hasFocus());
    QCOMPARE(box->text(), afterFocusLeaves);
    QCOMPARE(box->value(), value);
}

void TestComposeSettingsDialog::testWholeNumberBoxTakesOnlyPastedNumbers()
{
    IntegerEdit box;
    // A paste is taken whole or not at all: text containing letters or a number beyond 32 bits
    // leaves the box empty, while grouped, parenthesised text is read as -1250.
    QApplication::clipboard()->setText(QStringLiteral("12abc"));
    box.paste();
    QVERIFY(box.text().isEmpty());
    QApplication::clipboard()->setText(QStringLiteral("99,999,999,999"));
    box.paste();
    QVERIFY(box.text().isEmpty());
    QApplication::clipboard()->setText(QStringLiteral("(1,250)"));
    box.paste();
    QCOMPARE(box.value(), -1250);
}

void TestComposeSettingsDialog::testTotalsFollowTheBankAndTheBoxes_data()
{
    QTest::addColumn<QStringList>("typed");
    QTest::addColumn<QString>("count");
    QTest::addColumn<QString>("points");
    QTest::addColumn<QString>("totalCount");
    QTest::addColumn<QString>("totalPoints");

    // The bank: 40 single-choice questions, 3 of them fixed.
    QTest::newRow("5 random at 2 points")
        << QStringList{u"random_t0=5"_s, u"f0=2"_s} << u"8"_s << u"16"_s << u"8"_s << u"16"_s;
    // A type's count is its random count plus its fixed count, and its points are that count times
    // the points box: (5 + 3) × 2 = 16.
    QTest::newRow("no random still counts the fixed ones")
        << QStringList{u"random_t0=0"_s, u"f0=2"_s} << u"3"_s << u"6"_s << u"3"_s << u"6"_s;
    QTest::newRow("empty boxes count as 0")
        << QStringList{u"random_t0="_s, u"f0="_s} << u"3"_s << u"0"_s << u"3"_s << u"0"_s;
    // -1000 random plus 3 fixed gives -997, and -997 × 2 gives -1994; the sums are not clamped at
    // zero.
    QTest::newRow("grouped and negative text")
        << QStringList{u"random_t0=(1,000)"_s, u"f0=2"_s} << u"-997"_s << u"-1994"_s << u"-997"_s
        << u"-1994"_s;
    // Type 2 has no questions, so its count is its random count alone, 4, at 3 points (12). The
    // totals become 8 + 4 = 12 and 16 + 12 = 28.
    QTest::newRow("a type without questions counts its random ones")
        << QStringList{u"random_t0=5"_s, u"f0=2"_s, u"random_t2=4"_s, u"f2=3"_s} << u"8"_s
        << u"16"_s << u"12"_s << u"28"_s;
    // 8 × 2,000,000,000 exceeds the 32-bit range, so the points and the point total show 溢出.
    QTest::newRow("points beyond 32 bits") << QStringList{u"random_t0=5"_s, u"f0=2,000,000,000"_s}
                                           << u"8"_s << u"溢出"_s << u"8"_s << u"溢出"_s;
    // 2147483647 + 3 fixed overflows the count itself, so every derived value shows 溢出.
    QTest::newRow("count beyond 32 bits") << QStringList{u"random_t0=2,147,483,647"_s, u"f0=1"_s}
                                          << u"溢出"_s << u"溢出"_s << u"溢出"_s << u"溢出"_s;
    // Each subtotal fits (8 × 200,000,000 = 1,600,000,000, and 1 × 1,000,000,000), but their sum
    // 2,600,000,000 does not, so only the point total overflows. The computed boxes show numbers
    // without grouping.
    QTest::newRow("total beyond 32 bits") << QStringList{u"random_t0=5"_s, u"f0=200,000,000"_s,
                                                         u"random_t1=1"_s, u"f1=1,000,000,000"_s}
                                          << u"8"_s << u"1600000000"_s << u"9"_s << u"溢出"_s;
}

void TestComposeSettingsDialog::testTotalsFollowTheBankAndTheBoxes()
{
    QFETCH(QStringList, typed);
    QFETCH(QString, count);
    QFETCH(QString, points);
    QFETCH(QString, totalCount);
    QFETCH(QString, totalPoints);

    addQuestions(0, 40, 3);
    auto dialog = openDialog();
    // t0All shows all 40 questions of type 0 and t0_fixed shows the 3 fixed ones; types with no
    // questions leave both boxes empty.
    QCOMPARE(field<QLineEdit>(dialog.get(), "t0All")->text(), QStringLiteral("40"));
    QCOMPARE(field<QLineEdit>(dialog.get(), "t0_fixed")->text(), QStringLiteral("3"));
    for (const char *name : {"t1All", "t1_fixed", "t2All", "t2_fixed"})
        QVERIFY2(field<QLineEdit>(dialog.get(), name)->text().isEmpty(), name);

    // Each entry is "name=text", split at the first '='. setText alone recomputes the totals, with
    // no focus change needed.
    for (const QString &entry : typed) {
        const QString name = entry.section(QLatin1Char('='), 0, 0);
        auto *box = dialog->findChild<IntegerEdit *>(name);
        QVERIFY2(box, qPrintable(name));
        // section(..., 1) keeps everything after the first '=', so "(1,000)" and an empty text
        // both pass through whole.
        box->setText(entry.section(QLatin1Char('='), 1));
    }
    QCOMPARE(field<QLineEdit>(dialog.get(), "t0")->text(), count);
    QCOMPARE(field<QLineEdit>(dialog.get(), "xj0")->text(), points);
    QCOMPARE(field<QLineEdit>(dialog.get(), "hj_tm")->text(), totalCount);
    QCOMPARE(field<QLineEdit>(dialog.get(), "hj_fs")->text(), totalPoints);
}

void TestComposeSettingsDialog::testRandomCountBeyondTheUnflaggedQuestionsIsMarked_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("random");
    QTest::addColumn<QString>("note");

    // The bank: 40 single-choice questions, 3 of them fixed; no open questions.
    QTest::newRow("all unflagged ones") << u"random_t0"_s << u"37"_s << u""_s;
    QTest::newRow("one more") << u"random_t0"_s << u"38"_s
                              << u"单选题的随机数量超出题库：只有 37 道非固定题可抽取。"_s;
    QTest::newRow("negative") << u"random_t0"_s << u"-5"_s << u""_s;
    // A type with no questions has 0 to draw, so asking for 1 is marked and asking for 0 is not.
    QTest::newRow("type without questions")
        << u"random_t3"_s << u"1"_s << u"问答题的随机数量超出题库：只有 0 道非固定题可抽取。"_s;
    QTest::newRow("type without questions, none asked") << u"random_t3"_s << u"0"_s << u""_s;
}

void TestComposeSettingsDialog::testRandomCountBeyondTheUnflaggedQuestionsIsMarked()
{
    QFETCH(QString, box);
    QFETCH(QString, random);
    QFETCH(QString, note);

    addQuestions(0, 40, 3);
    QVERIFY(m_ini->writeString(box, random));
    auto dialog = openDialog();
    auto *randomBox = dialog->findChild<IntegerEdit *>(box);
    QVERIFY(randomBox);
    auto *shortNote = field<QLabel>(dialog.get(), "lbl_short");
    QCOMPARE(shortNote->text(), note);
    QCOMPARE(randomBox->toolTip(), note);
    // A marked box is painted with a base colour that differs from the dialog's, and only a marked
    // box is.
    QCOMPARE(randomBox->palette().color(QPalette::Base) != dialog->palette().color(QPalette::Base),
             !note.isEmpty());

    // The mark follows the typing.
    randomBox->setText(QStringLiteral("0"));
    QVERIFY(shortNote->text().isEmpty());
    QVERIFY(randomBox->toolTip().isEmpty());
}

void TestComposeSettingsDialog::testFontChoiceIsDrawnAtOnceAndStoredAsFourKeys()
{
    QFont chosen(QStringLiteral("黑体"), 14);
    chosen.setBold(true);
    chosen.setItalic(true);
    // Queues the font and colour the next font request returns; opening the dialog must not
    // consume it.
    FontDialog::setNextFont(chosen, QColor(255, 0, 0));
    auto dialog = openDialog();
    auto *fTmlx = field<FontLabel>(dialog.get(), "fTmlx");
    QTest::mouseClick(fTmlx, Qt::LeftButton);

    // Clicking a font label makes exactly one request, offering the label's current font and
    // colour.
    QCOMPARE(FontDialog::offered().size(), 1);
    const FontChoice offered = FontDialog::offered().first();
    QCOMPARE(offered.font.family(), QStringLiteral("Tahoma"));
    QCOMPARE(offered.font.pointSize(), 12);
    QVERIFY(!offered.font.bold());
    QCOMPARE(offered.color, QColor(Qt::black));

    QCOMPARE(fTmlx->font().family(), QStringLiteral("黑体"));
    QCOMPARE(fTmlx->font().pointSize(), 14);
    QVERIFY(fTmlx->font().bold() && fTmlx->font().italic());
    QCOMPARE(fTmlx->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    // Only the clicked label changes; the other labels keep Tahoma.
    QCOMPARE(field<FontLabel>(dialog.get(), "fTmnr")->font().family(), QStringLiteral("Tahoma"));

    QTest::mouseClick(field<QPushButton>(dialog.get(), "btn_ok"), Qt::LeftButton);
    QCOMPARE(stored(QStringLiteral("fTmlx_Fontname")), QStringLiteral("黑体"));
    QCOMPARE(stored(QStringLiteral("fTmlx_FontSize")), QStringLiteral("14"));
    // Red packs as 255 + 256 × 0 + 65536 × 0, so 255 is stored.
    QCOMPARE(stored(QStringLiteral("fTmlx_FontColor")), QStringLiteral("255"));
    QCOMPARE(stored(QStringLiteral("fTmlx_FontStyle")), QStringLiteral("[fsBold,fsItalic]"));
    QCOMPARE(stored(QStringLiteral("fTmnr_Fontname")), QStringLiteral("Tahoma"));
}

void TestComposeSettingsDialog::testCancelledFontChoiceChangesNothing()
{
    // The next font request is answered as cancelled, so the clicked label keeps Tahoma 12.
    FontDialog::setNextCancel();
    auto dialog = openDialog();
    auto *fKSXX = field<FontLabel>(dialog.get(), "fKSXX");
    QTest::mouseClick(fKSXX, Qt::LeftButton);
    QCOMPARE(FontDialog::offered().size(), 1);
    QCOMPARE(fKSXX->font().family(), QStringLiteral("Tahoma"));
    QCOMPARE(fKSXX->font().pointSize(), 12);
}

void TestComposeSettingsDialog::testFontDialogReturnsFaceStyleSizeEffectsAndColour()
{
    std::optional<FontChoice> result;
    bool driven = false;
    // getFont runs a modal loop and blocks, so a zero-delay timer drives the real dialog from
    // inside that loop.
    QTimer::singleShot(0, this, [&] {
        QWidget *fd = QApplication::activeModalWidget();
        QVERIFY(fd && fd->objectName() == QStringLiteral("fd"));
        auto *face = fd->findChild<QComboBox *>(QStringLiteral("cbb_face"));
        QCOMPARE(face->currentText(), QStringLiteral("Tahoma"));
        face->setEditText(QStringLiteral("黑体"));
        // Style index 3 combined with the underline box gives Bold, Italic and Underline, as the
        // last check of this block expects.
        fd->findChild<QComboBox *>(QStringLiteral("cbb_style"))->setCurrentIndex(3);
        fd->findChild<QSpinBox *>(QStringLiteral("spn_size"))->setValue(14);
        fd->findChild<QCheckBox *>(QStringLiteral("chk_underline"))->setChecked(true);
        auto *color = fd->findChild<QComboBox *>(QStringLiteral("cbb_color"));
        QCOMPARE(color->currentText(), QStringLiteral("黑色"));
        color->setCurrentIndex(color->findText(QStringLiteral("红色")));
        QTest::mouseClick(fd->findChild<QPushButton *>(QStringLiteral("btn_ok")), Qt::LeftButton);
        driven = true;
    });
    result = FontDialog::getFont(nullptr, {QFont(QStringLiteral("Tahoma"), 12), QColor(Qt::black)});
    QVERIFY(driven);
    QVERIFY(result);
    // Converts the returned font and colour into the four stored parts: face, size, packed colour
    // and style flags.
    const FontSetting setting = settingOfFont(result->font, result->color);
    QCOMPARE(setting.name, QStringLiteral("黑体"));
    QCOMPARE(setting.size, 14);
    QCOMPARE(setting.color, 255);
    QCOMPARE(setting.style, FontStyle::Bold | FontStyle::Italic | FontStyle::Underline);

    // Escape closes the modal dialog without a choice, so getFont returns an empty optional.
    QTimer::singleShot(0, this, [] {
        QWidget *fd = QApplication::activeModalWidget();
        QVERIFY(fd);
        QTest::keyClick(fd, Qt::Key_Escape);
    });
    QVERIFY(!FontDialog::getFont(nullptr, {QFont(QStringLiteral("Tahoma"), 12), Qt::black}));
}

void TestComposeSettingsDialog::testClosingTheDialog_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("result");

    QTest::newRow("确定") << u"btn_ok"_s << int(QDialog::Accepted);
    // Return in a text box accepts the dialog like OK; Esc and the window frame reject it like
    // Cancel.
    QTest::newRow("Enter in a text box") << u"enter"_s << int(QDialog::Accepted);
    QTest::newRow("取消") << u"btn_cancel"_s << int(QDialog::Rejected);
    QTest::newRow("Esc") << u"escape"_s << int(QDialog::Rejected);
    QTest::newRow("window frame") << u"close"_s << int(QDialog::Rejected);
}

void TestComposeSettingsDialog::testClosingTheDialog()
{
    QFETCH(QString, how);
    QFETCH(int, result);

    // Makes the fGYMC click change that label to 楷体, so the test can see whether the font change
    // survives the way the dialog was closed.
    FontDialog::setNextFont(QFont(QStringLiteral("楷体"), 20), Qt::blue);
    auto dialog = openDialog();
    dialog->show();
    // The dialog must be exposed for key events and close() to act on a visible window.
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    auto *sjmc = field<QLineEdit>(dialog.get(), "sjmc");
    sjmc->setText(QStringLiteral("期末考试"));
    QTest::mouseClick(field<FontLabel>(dialog.get(), "fGYMC"), Qt::LeftButton);

    if (how == QLatin1String("enter"))
        QTest::keyClick(sjmc, Qt::Key_Return);
    else if (how == QLatin1String("escape"))
        QTest::keyClick(sjmc, Qt::Key_Escape);
    else if (how == QLatin1String("close"))
        dialog->close();
    else
        QTest::mouseClick(dialog->findChild<QPushButton *>(how), Qt::LeftButton);

    // Every way of closing hides the dialog; only acceptance writes the file.
    QVERIFY(!dialog->isVisible());
    QCOMPARE(dialog->result(), result);
    if (result == QDialog::Accepted) {
        QCOMPARE(stored(QStringLiteral("sjmc")), QStringLiteral("期末考试"));
        QCOMPARE(stored(QStringLiteral("fGYMC_Fontname")), QStringLiteral("楷体"));
    } else {
        // On rejection no file is created at all, neither for the text nor for the font that was
        // changed.
        QVERIFY(!QFile::exists(iniPath()));
        // The next opening shows the old font.
        auto again = openDialog();
        // A fresh dialog reads only the file, so the rejected font change is gone.
        QCOMPARE(field<FontLabel>(again.get(), "fGYMC")->font().family(), QStringLiteral("Tahoma"));
    }
}

void TestComposeSettingsDialog::testWriteFailureIsShownAndTheDialogStillClosesWithOk()
{
    // The subdirectory "missing" is never created, so writing the settings file fails.
    const QString unwritable = m_dir->filePath(QStringLiteral("missing/lumo.ini"));
    m_ini = std::make_unique<SettingsFile>(unwritable);
    auto dialog = openDialog();
    QTest::mouseClick(field<QPushButton>(dialog.get(), "btn_ok"), Qt::LeftButton);

    // The failure does not keep the dialog open; OK still accepts it and shows a single Critical
    // message naming the path.
    QCOMPARE(dialog->result(), int(QDialog::Accepted));
    QCOMPARE(MessageBox::shown().size(), 1);
    QCOMPARE(MessageBox::shown().first().text, QStringLiteral("Unable to write to ") + unwritable);
    QCOMPARE(MessageBox::shown().first().icon, QMessageBox::Critical);
}

void TestComposeSettingsDialog::testFailingCountQueryIsShownAndTheDialogOpensAllTheSame()
{
    addQuestions(0, 40, 3);
    QVERIFY(m_ini->writeString(QStringLiteral("sjmc"), QStringLiteral("期中")));
    QVERIFY(m_ini->writeInteger(QStringLiteral("random_t0"), 50));
    {
        // Another connection takes the table away under the bank.
        auto other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
        // Assumes the bank is an SQLite file with a table named t, which the drop removes.
        other.setDatabaseName(m_bank->path());
        QVERIFY(other.open());
        QSqlQuery drop(other);
        QVERIFY2(drop.exec(QStringLiteral("drop table t")), qPrintable(drop.lastError().text()));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("other"));

    auto dialog = openDialog();
    // The failed count query raises a single message carrying the driver's "no such table" text;
    // the settings are still loaded.
    QCOMPARE(MessageBox::shown().size(), 1);
    QVERIFY2(MessageBox::shown().first().text.contains(QStringLiteral("no such table")),
             qPrintable(MessageBox::shown().first().text));
    QCOMPARE(field<QLineEdit>(dialog.get(), "sjmc")->text(), QStringLiteral("期中"));
    // With the counts unknown, the bank-derived boxes and the boxes computed from them stay empty
    // instead of showing 0.
    for (const char *name : {"t0_fixed", "t0", "hj_tm", "t0All"})
        QVERIFY2(field<QLineEdit>(dialog.get(), name)->text().isEmpty(), name);
    // Nothing is known about the bank, so nothing is marked as short.
    QVERIFY(field<QLabel>(dialog.get(), "lbl_short")->text().isEmpty());

    // The totals still follow the typing.
    field<QLineEdit>(dialog.get(), "f0")->setText(QStringLiteral("2"));
    // The stored random count of 50 times 2 points gives 100; the unknown fixed count adds
    // nothing.
    QCOMPARE(field<QLineEdit>(dialog.get(), "xj0")->text(), QStringLiteral("100"));
}

// Creates the QApplication the widgets, the clipboard and the focus handling need, then runs every
// private slot.
QTEST_MAIN(TestComposeSettingsDialog)
#include "tst_composesettingsdialog.moc"
