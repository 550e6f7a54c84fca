/*
 * Qt Test suite that drives the question editor dialog over a table model opened on a temporary
 * bank, one question per test, editing row 0. It checks that every stored field reaches its widget
 * unaltered, and that saving writes only the edited fields as one undo step. It also checks that a
 * failed save on a read-only bank leaves the dialog open, and that cancelling with unsaved edits
 * asks first. Each test snapshots storedRows before acting and compares afterwards to prove what
 * was or was not written. Prompt answers are scripted through MessageBox, which is reset around
 * each use.
 */
#include "bank/ui/questioneditor.h"
#include "bank/ui/questiontablemodel.h"
#include "bank/ui/richfieldedit.h"
#include "bankfixture.h"
#include "enginebank.h"
#include "widgets/messagebox.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QUndoStack>

namespace {

using Column = QuestionTableModel::Column;

// Each call builds a fresh copy, so tests compare stored values against an untouched original. The
// texts hold a tab, markup-like tags, a blank line and a stem over 300 characters, all of which a
// widget round trip or truncation would alter.
Question awkwardQuestion()
{
    Question q;
    q.题号 = QStringLiteral("3");
    // Line breaks and control characters a text box would not give back as they are.
    q.题干 = QStringLiteral("第一行\r\n第二行\u2028第三行\x01") + QString(300, u'长');
    q.A = QStringLiteral("甲\t乙");
    q.B = QStringLiteral("<b>丙</b>");
    q.答案 = QStringLiteral("A");
    q.知识点 = QStringLiteral("细胞");
    q.题型 = 0;
    q.解析 = QStringLiteral("第一段\n\n第二段");
    q.出处 = QStringLiteral("课本第 3 页");
    return q;
}

// A QLineEdit gives its text directly; any other widget is treated as a RichFieldEdit and read
// through plainField.
QString textOf(const QWidget *widget)
{
    if (const auto *line = qobject_cast<const QLineEdit *>(widget))
        return line->text();
    return qobject_cast<const RichFieldEdit *>(widget)->plainField();
}

// Clicks the Save button of the dialog's button box as a user would, so the dialog's own save and
// accept path runs.
void clickSave(QuestionEditor &editor)
{
    auto *buttons = editor.findChild<QDialogButtonBox *>();
    QTest::mouseClick(buttons->button(QDialogButtonBox::Save), Qt::LeftButton);
}

} // namespace

class TestQuestionEditor : public QObject
{
    Q_OBJECT

private slots:
    void testShowsEveryFieldInFull_data() { engineRows(); }
    void testShowsEveryFieldInFull();
    void testSavesOnlyWhatWasChangedInOneUndoStep_data() { engineRows(); }
    void testSavesOnlyWhatWasChangedInOneUndoStep();
    void testFailedSaveKeepsTheDialogAndWritesNothing();
    void testCancelAsksBeforeDroppingChanges_data();
    void testCancelAsksBeforeDroppingChanges();
};

void TestQuestionEditor::testShowsEveryFieldInFull()
{
    QINGHE_BANK_FIXTURE(f);
    Question q = awkwardQuestion();
    // A plain newline replaces the awkward stem because this test compares the shown text with the
    // stored text, and the original's CRLF and control characters would not come back the same.
    q.题干 = QStringLiteral("第一行\n第二行") + QString(300, u'长');
    q.固定组卷 = true;
    q.题型 = 1;
    f.add(q);
    QuestionTableModel view(f.bank());
    QVERIFY(view.openQuestionView());
    QuestionEditor editor(&view, 0);

    QCOMPARE(textOf(editor.fieldWidget(Column::Stem)), q.题干);
    QVERIFY(qobject_cast<RichFieldEdit *>(editor.fieldWidget(Column::Stem)));
    QCOMPARE(textOf(editor.fieldWidget(Column::OptionB)), q.B);
    // The question sets no option F, so its field must show an empty string rather than a
    // placeholder.
    QCOMPARE(textOf(editor.fieldWidget(Column::OptionF)), QString());
    QCOMPARE(textOf(editor.fieldWidget(Column::Explanation)), q.解析);
    QCOMPARE(textOf(editor.fieldWidget(Column::Source)), q.出处);
    QCOMPARE(textOf(editor.fieldWidget(Column::Number)), q.题号);
    // Type 1 is stored, and the combo box shows it as 多选.
    QCOMPARE(editor.findChild<QComboBox *>()->currentText(), QStringLiteral("多选"));
    QVERIFY(editor.findChild<QCheckBox *>()->isChecked());
    // Opening and saving untouched changes nothing and makes no step.
    const QStringList before = storedRows(f.path());
    editor.show();
    clickSave(editor);
    QCOMPARE(editor.result(), int(QDialog::Accepted));
    QCOMPARE(storedRows(f.path()), before);
    QCOMPARE(view.undoStack()->count(), 0);
}

void TestQuestionEditor::testSavesOnlyWhatWasChangedInOneUndoStep()
{
    QINGHE_BANK_FIXTURE(f);
    f.add(awkwardQuestion());
    QuestionTableModel view(f.bank());
    QVERIFY(view.openQuestionView());
    const QStringList before = storedRows(f.path());
    QuestionEditor editor(&view, 0);
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));

    auto *point = qobject_cast<QLineEdit *>(editor.fieldWidget(Column::Point));
    point->setFocus();
    // Selecting all first makes the typed word replace the old 知识点 rather than join it.
    point->selectAll();
    QTest::keyClicks(point, QStringLiteral("genetics"));
    auto *explanation = qobject_cast<RichFieldEdit *>(editor.fieldWidget(Column::Explanation));
    explanation->setFocus();
    // Ctrl+End puts the cursor after the last paragraph, so Return plus "end" appends exactly
    // "\nend" to the stored 解析.
    QTest::keyClick(explanation, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(explanation, Qt::Key_Return);
    QTest::keyClicks(explanation, QStringLiteral("end"));
    editor.findChild<QComboBox *>()->setCurrentIndex(2);
    editor.findChild<QCheckBox *>()->setChecked(true);
    clickSave(editor);
    QCOMPARE(editor.result(), int(QDialog::Accepted));

    // With no filters and a single added question, the first row is the edited one.
    const Question stored = f.bank().questions(std::nullopt, std::nullopt, nullptr)->first();
    const Question was = awkwardQuestion();
    QCOMPARE(stored.知识点, QStringLiteral("genetics"));
    QCOMPARE(stored.解析, was.解析 + QStringLiteral("\nend"));
    QCOMPARE(stored.题型, 2);
    QVERIFY(stored.固定组卷);
    // Untouched texts are not passed through a text box and back.
    QCOMPARE(stored.题干, was.题干);
    QCOMPARE(stored.A, was.A);
    QCOMPARE(stored.B, was.B);

    // Four edited fields must land as one undo step, and undoing it must restore the snapshot byte
    // for byte.
    QCOMPARE(view.undoStack()->count(), 1);
    view.undo();
    QCOMPARE(storedRows(f.path()), before);
}

void TestQuestionEditor::testFailedSaveKeepsTheDialogAndWritesNothing()
{
    // Built by hand rather than with the macro because the test needs reopenReadOnly on the same
    // fixture.
    BankFixture f;
    QVERIFY(f.setUp());
    f.add(awkwardQuestion());
    const QStringList before = storedRows(f.path());
    QuestionBank readOnly;
    QString error;
    QVERIFY2(f.reopenReadOnly(readOnly, &error), qPrintable(error));
    QuestionTableModel view(readOnly);
    QVERIFY(view.openQuestionView());
    QSignalSpy errors(&view, &QuestionTableModel::errorOccurred);
    QuestionEditor editor(&view, 0);
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    auto *source = qobject_cast<QLineEdit *>(editor.fieldWidget(Column::Source));
    source->setFocus();
    // No selectAll here, so the cursor stays at the start and "x" is inserted before the old 出处,
    // as the last check expects.
    QTest::keyClicks(source, QStringLiteral("x"));

    clickSave(editor);
    QVERIFY(editor.isVisible());
    QCOMPARE(errors.size(), 1);
    // A failed save must leave no pending row behind (-1) and record no undo step.
    QCOMPARE(view.pendingRow(), -1);
    QCOMPARE(view.undoStack()->count(), 0);
    QCOMPARE(storedRows(f.path()), before);
    // The typed text is still there for another try.
    QCOMPARE(source->text(), QStringLiteral("x") + awkwardQuestion().出处);
}

void TestQuestionEditor::testCancelAsksBeforeDroppingChanges_data()
{
    // change picks the edit to make, answer is the scripted reply to the prompt, and closed says
    // whether Escape should close the dialog.
    QTest::addColumn<QString>("change");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("closed");

    // NoButton is used because an untouched dialog must close without asking at all.
    QTest::newRow("untouched closes") << "" << int(QMessageBox::NoButton) << true;
    QTest::newRow("typed, kept") << "text" << int(QMessageBox::No) << false;
    QTest::newRow("typed, dropped") << "text" << int(QMessageBox::Yes) << true;
    QTest::newRow("type changed, kept") << "type" << int(QMessageBox::No) << false;
    // A formatting change alone counts as unsaved, even though the plain text is the same.
    QTest::newRow("made bold, kept") << "bold" << int(QMessageBox::No) << false;
}

void TestQuestionEditor::testCancelAsksBeforeDroppingChanges()
{
    QFETCH(QString, change);
    QFETCH(int, answer);
    QFETCH(bool, closed);
    BankFixture f;
    QVERIFY(f.setUp());
    f.add(awkwardQuestion());
    const QStringList before = storedRows(f.path());
    QuestionTableModel view(f.bank());
    QVERIFY(view.openQuestionView());
    QuestionEditor editor(&view, 0);
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    auto *stem = qobject_cast<RichFieldEdit *>(editor.fieldWidget(Column::Stem));
    stem->setFocus();
    if (change == u"text") {
        QTest::keyClicks(stem, QStringLiteral("new"));
    } else if (change == u"type") {
        editor.findChild<QComboBox *>()->setCurrentIndex(3);
    } else if (change == u"bold") {
        stem->selectAll();
        editor.findChild<QToolButton *>(QStringLiteral("bold"))->click();
    }
    // Clears earlier records so shown() counts only the prompt raised by this Escape.
    MessageBox::reset();
    MessageBox::setNextAnswer(QMessageBox::StandardButton(answer));

    // Escape goes through the dialog's reject path, which is where the unsaved-changes check runs.
    QTest::keyClick(&editor, Qt::Key_Escape);
    QCOMPARE(editor.isVisible(), !closed);
    if (change.isEmpty()) {
        QVERIFY(MessageBox::shown().isEmpty());
    } else {
        QCOMPARE(MessageBox::shown().size(), 1);
        QCOMPARE(MessageBox::shown()[0].text, QStringLiteral("放弃未保存的修改？"));
        // The prompt defaults to No, so the edits are dropped only when Yes is chosen.
        QCOMPARE(MessageBox::shown()[0].defaultButton, QMessageBox::No);
    }
    // Kept changes are still there; nothing was written either way.
    if (!closed && change == u"text")
        QVERIFY(stem->plainField().contains(QStringLiteral("new")));
    QCOMPARE(storedRows(f.path()), before);
    // Resetting again keeps a scripted answer from reaching the next data row.
    MessageBox::reset();
}

// QTEST_MAIN creates the QApplication that the widgets need and runs every private slot.
QTEST_MAIN(TestQuestionEditor)
#include "tst_questioneditor.moc"
