/*
 * Drives a MainWindow opened on a temporary five-question bank to check cell editing, undo and
 * redo, opening the whole-question editor, clearing the bank, the duplicates dialog, and edits
 * that meet a change made through a second connection. Each test starts from init, which creates
 * the bank file in a fresh QTemporaryDir and appends five questions. cleanup deletes that
 * directory. Results are read back from the file through peek and storedRows rather than from the
 * view, so a check sees what was actually written. MessageBox::reset and setNextAnswer script the
 * confirmation boxes, and MessageBox::shown lists the boxes raised so far.
 */
#include "app/duplicatesdialog.h"
#include "app/mainwindow.h"
#include "bank/ui/questioneditor.h"
#include "bank/ui/questiongrid.h"
#include "bank/ui/questiontablemodel.h"
#include "bank/ui/searchpanel.h"
#include "widgets/messagebox.h"

#include "../bank/bankfixture.h"
#include "shownwindow.h"

#include <QAction>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTreeWidget>

namespace {

using Column = QuestionTableModel::Column;

// Gives every row the same options, answer and two-line 解析, so rows differ only in number, stem
// and 题型. testWholeQuestionOpens relies on the line break in 解析 reaching the editor unchanged.
Question question(const QString &number, const QString &stem, int type)
{
    Question q;
    q.题号 = number;
    q.题干 = stem;
    q.A = QStringLiteral("甲");
    q.B = QStringLiteral("乙");
    q.答案 = QStringLiteral("A");
    q.题型 = type;
    q.解析 = QStringLiteral("解析第一行\n解析第二行");
    return q;
}

} // namespace

// Every test opens its own window on the bank that init builds, and checks outcomes against the
// file as well as the grid.
class TestEditing : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void testCtrlDeleteInACellEditorEmptiesOnlyTheTextAndCtrlZBringsItBack();
    void testWholeQuestionOpens_data();
    void testWholeQuestionOpens();
    void testClearingTheBankForgetsTheUndoSteps();
    void testDuplicatesLeadToTheRowsAndDeleteExtras();
    void testAnotherTeachersChangeIsShownNotOverwritten_data();
    void testAnotherTeachersChangeIsShownNotOverwritten();

private:
    // Returns null if the window fails to show or to become active, so each caller can stop at
    // QVERIFY(w).
    std::unique_ptr<MainWindow> openActiveWindow();
    // The number goes into the query text as it is, so the tests pass only plain numbers such as 2
    // and 2b.
    QString stemInFile(const QString &number) const
    {
        return peek(bankPath(), QStringLiteral("select 题干 from t where 题号='%1'").arg(number))
            .toString();
    }
    int countInFile() const
    {
        return peek(bankPath(), QStringLiteral("select count(*) from t")).toInt();
    }
    // The window is opened on m_dir's path and is expected to find this file there.
    QString bankPath() const { return m_dir->filePath(QStringLiteral("tkb.mdb")); }

    // Replaced in every init and reset in cleanup, so no test sees another test's edits.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestEditing::initTestCase()
{
    // Only read: clearing the saved window state would race the tests that check it.
    QStandardPaths::setTestModeEnabled(true);
}

void TestEditing::init()
{
    MessageBox::reset();
    // A new directory per test means the bank file is always created fresh rather than reopened.
    m_dir = std::make_unique<QTemporaryDir>();
    QString error;
    // create makes an empty bank and open connects to it. A failure stops the test and prints the
    // error text.
    QVERIFY2(QuestionBank::create(bankPath(), &error), qPrintable(error));
    QuestionBank bank;
    QVERIFY2(bank.open(bankPath(), &error), qPrintable(error));
    // The stems get numbers 1 to 5 in order. The tests below rely on this order: grid row 1 is
    // question 2 and row 3 is question 4.
    const QStringList stems{
        QStringLiteral("细胞膜的主要成分是"), QStringLiteral("下列属于原核生物的是"),
        QStringLiteral("光合作用在叶绿体中进行"), QStringLiteral("简述有丝分裂的过程"),
        QStringLiteral("酶的本质是蛋白质")};
    // i % 4 cycles the type through 0, 1, 2, 3 and back to 0, so question 5 (i = 4) has type 0.
    for (int i = 0; i < stems.size(); ++i)
        QVERIFY2(bank.appendQuestion(question(QString::number(i + 1), stems[i], i % 4), &error),
                 qPrintable(error));
}

void TestEditing::cleanup()
{
    MessageBox::reset();
    m_dir.reset();
}

// Shortcuts reach only the active window.
std::unique_ptr<MainWindow> TestEditing::openActiveWindow()
{
    auto w = showMainWindow(m_dir->path());
    if (!w)
        return nullptr;
    w->activateWindow();
    if (!QTest::qWaitForWindowActive(w.get()))
        return nullptr;
    // Focus on the grid lets the later keyClick calls on it act as shortcuts in this window.
    w->grid()->setFocus();
    return w;
}

void TestEditing::testCtrlDeleteInACellEditorEmptiesOnlyTheTextAndCtrlZBringsItBack()
{
    const auto w = openActiveWindow();
    QVERIFY(w);
    QuestionGrid *grid = w->grid();
    // Row 1 is question number 2, the row whose stem stemInFile reads below.
    const QModelIndex stem = grid->model()->index(1, Column::Stem);
    grid->setCurrentIndex(stem);
    const QString original = stemInFile(QStringLiteral("2"));

    // A second click on the current cell opens its editor with the text selected.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(stem).center());
    QLineEdit *editor = nullptr;
    // The editor appears only after the click is processed, so the check is retried, and the
    // assignment keeps the found editor for the lines after it.
    QTRY_VERIFY((editor = grid->viewport()->findChild<QLineEdit *>()) && editor->isVisible());
    QCOMPARE(editor->selectedText(), original);

    // Ctrl+Delete is the editor's: the text goes, the row stays and nothing asks.
    QTest::keyClick(editor, Qt::Key_Delete, Qt::ControlModifier);
    QCOMPARE(editor->text(), QString());
    QVERIFY(MessageBox::shown().isEmpty());
    // The row count staying at 5 shows that Ctrl+Delete removed no row.
    QCOMPARE(grid->model()->rowCount(), 5);

    // Return commits the edit. The empty stem must then be in the file, not just in the view.
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_VERIFY(!grid->isEditing());
    QCOMPARE(stemInFile(QStringLiteral("2")), QString());
    // Enter that ended the cell edit opens nothing else.
    QVERIFY(!w->findChild<QuestionEditor *>());

    QTest::keyClick(grid, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(stemInFile(QStringLiteral("2")), original);
    // Undo restores the text and also leaves the cursor on the edited row.
    QCOMPARE(grid->currentIndex().row(), 1);
    // The index taken before the edit is still valid and now shows the restored text.
    QCOMPARE(stem.data().toString(), original);
    // Both redo keys, each undone again.
    for (const auto redo :
         {Qt::ControlModifier | Qt::Key_Y, Qt::ControlModifier | Qt::ShiftModifier | Qt::Key_Z}) {
        // Each entry is a QKeyCombination, split here into key and modifiers for keyClick.
        QTest::keyClick(grid, redo.key(), redo.keyboardModifiers());
        QCOMPARE(stemInFile(QStringLiteral("2")), QString());
        QTest::keyClick(grid, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(stemInFile(QStringLiteral("2")), original);
    }
    // After all the undo and redo steps, the file still holds five questions.
    QCOMPARE(countInFile(), 5);
}

void TestEditing::testWholeQuestionOpens_data()
{
    QTest::addColumn<QString>("way");
    QTest::newRow("Enter") << "Enter";
    QTest::newRow("row indicator") << "row indicator";
    QTest::newRow("context menu") << "context menu";
}

void TestEditing::testWholeQuestionOpens()
{
    QFETCH(QString, way);
    const auto w = openActiveWindow();
    QVERIFY(w);
    QuestionGrid *grid = w->grid();
    if (way == QStringLiteral("Enter")) {
        // The Answer column is used so that Enter opens the whole question from a column other
        // than the stem.
        grid->setCurrentIndex(grid->model()->index(3, Column::Answer));
        QTest::keyClick(grid, Qt::Key_Return);
    } else if (way == QStringLiteral("row indicator")) {
        QHeaderView *rows = grid->verticalHeader();
        // The centre of row 3's section in the vertical header, measured in that header's
        // viewport.
        const QPoint at(rows->width() / 2,
                        rows->sectionViewportPosition(3) + rows->sectionSize(3) / 2);
        QTest::mouseDClick(rows->viewport(), Qt::LeftButton, {}, at);
    } else {
        grid->setCurrentIndex(grid->model()->index(3, Column::Stem));
        auto *action = w->findChild<QAction *>(QStringLiteral("editQuestionAction"));
        // The action is on both the grid and its frozen view, so ActionsContextMenu offers it from
        // either part.
        QVERIFY(grid->actions().contains(action));
        QVERIFY(grid->frozenView()->actions().contains(action));
        QCOMPARE(grid->contextMenuPolicy(), Qt::ActionsContextMenu);
        action->trigger();
    }
    QuestionEditor *editor = nullptr;
    QTRY_VERIFY((editor = w->findChild<QuestionEditor *>()) && editor->isVisible());
    // All three ways must open row 3, and the editor must carry the stored 解析 with its line break.
    QCOMPARE(editor->row(), 3);
    QCOMPARE(editor->question().解析, QStringLiteral("解析第一行\n解析第二行"));
    QVERIFY(editor->isModal());

    editor->reject();
    // The editor must be gone from the window's children after reject, not just hidden.
    QTRY_VERIFY(!w->findChild<QuestionEditor *>());
}

void TestEditing::testClearingTheBankForgetsTheUndoSteps()
{
    const auto w = openActiveWindow();
    QVERIFY(w);
    QAbstractItemModel *view = w->grid()->model();
    auto *undo = w->findChild<QAction *>(QStringLiteral("undoAction"));
    // A freshly opened bank has no undo steps.
    QVERIFY(!undo->isEnabled());
    QVERIFY(view->setData(view->index(0, Column::Stem), QStringLiteral("改过")));
    // submit writes the edited row, and that write is what makes undo available.
    QVERIFY(view->submit());
    QVERIFY(undo->isEnabled());

    // Answers the confirmation that clearBank asks for.
    MessageBox::setNextAnswer(QMessageBox::Ok);
    w->clearBank();
    QCOMPARE(countInFile(), 0);
    QVERIFY(!undo->isEnabled());
    // With the steps forgotten, Ctrl+Z has nothing to restore and the file stays empty.
    QTest::keyClick(w->grid(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(countInFile(), 0);
}

void TestEditing::testDuplicatesLeadToTheRowsAndDeleteExtras()
{
    {
        // The block closes this connection before the window opens the same file.
        QuestionBank bank;
        QVERIFY(bank.open(bankPath(), nullptr));
        // The second question again, under another number and with blanks around.
        Question copy =
            question(QStringLiteral("2b"), QStringLiteral(" 下列属于原核生物的是　"), 1);
        QVERIFY(bank.appendQuestion(copy, nullptr));
    }
    const auto w = openActiveWindow();
    QVERIFY(w);
    // A search that hides both.
    w->findChild<SearchPanel *>()->setText(QStringLiteral("细胞膜"));
    // Only question 1 matches, so both question 2 and its copy are filtered out.
    QCOMPARE(w->grid()->model()->rowCount(), 1);

    w->showDuplicates();
    DuplicatesDialog *dialog = nullptr;
    QTRY_VERIFY((dialog = w->findChild<DuplicatesDialog *>()) && dialog->isVisible());
    QTreeWidget *groups = dialog->groupList();
    // One group with two members, question 2 first and the copy 2b second, so the trimmed stems
    // counted as equal.
    QCOMPARE(groups->topLevelItemCount(), 1);
    QCOMPARE(groups->topLevelItem(0)->childCount(), 2);
    QCOMPARE(groups->topLevelItem(0)->child(1)->text(0), QStringLiteral("2b"));

    // Going to the copy shows every row again.
    groups->setCurrentItem(groups->topLevelItem(0)->child(1));
    QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("goToButton")),
                      Qt::LeftButton);
    QTRY_VERIFY(!w->findChild<DuplicatesDialog *>());
    // Going to a hidden row drops the search, so all six rows show: the five from init plus the
    // copy.
    QCOMPARE(w->grid()->model()->rowCount(), 6);
    const QModelIndex current = w->grid()->currentIndex();
    QCOMPARE(current.siblingAtColumn(Column::Number).data().toString(), QStringLiteral("2b"));

    w->showDuplicates();
    QTRY_VERIFY((dialog = w->findChild<DuplicatesDialog *>()) && dialog->isVisible());
    groups = dialog->groupList();
    groups->setCurrentItem(groups->topLevelItem(0)->child(1));
    MessageBox::setNextAnswer(QMessageBox::Ok);
    QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("deleteButton")),
                      Qt::LeftButton);
    // Exactly one box, the delete confirmation answered Ok.
    QCOMPARE(MessageBox::shown().size(), 1); // asked first
    QCOMPARE(countInFile(), 5);
    // With one member left the pair is no longer a duplicate, so the group list empties.
    QCOMPARE(groups->topLevelItemCount(), 0);
    dialog->close();

    // The deletion is one undo step, like any other.
    w->findChild<QAction *>(QStringLiteral("undoAction"))->trigger();
    QCOMPARE(countInFile(), 6);
    // Undo brings back the copy with its surrounding blanks intact.
    QCOMPARE(stemInFile(QStringLiteral("2b")), QStringLiteral(" 下列属于原核生物的是　"));
}

void TestEditing::testAnotherTeachersChangeIsShownNotOverwritten_data()
{
    QTest::addColumn<QString>("way");
    QTest::newRow("cell") << "cell";
    QTest::newRow("flag") << "flag";
    QTest::newRow("whole question") << "whole question";
    QTest::newRow("undo") << "undo";
}

// Two teachers on one bank: a second connection to the file stands for the
// other, as a second client of a server would.
void TestEditing::testAnotherTeachersChangeIsShownNotOverwritten()
{
    QFETCH(QString, way);
    const auto w = openActiveWindow();
    QVERIFY(w);
    QAbstractItemModel *view = w->grid()->model();
    const QModelIndex stem = view->index(1, Column::Stem);
    const QModelIndex flag = view->index(1, Column::Fixed);
    // The id is taken before the other connection changes the row, so both connections address the
    // same record.
    const qint64 id = view->index(1, Column::Id).data().toLongLong();
    // Here this window edits first, so undo has a step of its own to replay over the other
    // teacher's change.
    if (way == u"undo") {
        QVERIFY(view->setData(stem, QStringLiteral("我先改的")));
        QVERIFY(view->submit());
    }
    QCOMPARE(flag.data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked)); // the row is read

    QuestionBank other;
    QString error;
    QVERIFY2(other.open(bankPath(), &error), qPrintable(error));
    QuestionChanges theirs;
    if (way == u"flag")
        theirs.固定组卷 = true;
    else
        theirs.题干 = QStringLiteral("别人改的");
    QVERIFY2(other.updateQuestion(id, theirs, &error), qPrintable(error));
    // A snapshot after their change. The final comparison with it proves this window wrote nothing
    // over it.
    const QStringList stored = storedRows(bankPath());

    // Ok acknowledges the conflict box that each way is expected to raise.
    MessageBox::setNextAnswer(QMessageBox::Ok);
    if (way == u"cell") {
        QVERIFY(view->setData(stem, QStringLiteral("我改的")));
        w->grid()->setCurrentIndex(view->index(2, Column::Stem)); // leaving the row writes it
    } else if (way == u"flag") {
        QVERIFY(view->setData(flag, int(Qt::Checked), Qt::CheckStateRole));
        // submit reports failure because the row changed in the file.
        QVERIFY(!view->submit());
    } else if (way == u"whole question") {
        w->grid()->setCurrentIndex(stem);
        w->findChild<QAction *>(QStringLiteral("editQuestionAction"))->trigger();
        QuestionEditor *editor = nullptr;
        QTRY_VERIFY((editor = w->findChild<QuestionEditor *>()) && editor->isVisible());
        auto *field = editor->findChild<QTextEdit *>(QStringLiteral("题干"));
        QVERIFY(field);
        field->selectAll();
        field->insertPlainText(QStringLiteral("我改的"));
        // With the conflict, accept keeps the editor open. Rejecting it then asks about
        // discarding, answered Yes, so two boxes are shown.
        editor->accept();
        QVERIFY(editor->isVisible()); // the teacher's text stays for another look
        MessageBox::setNextAnswer(QMessageBox::Yes);
        editor->reject();
        QCOMPARE(MessageBox::shown().size(), 2);
        QCOMPARE(MessageBox::shown().last().text, QStringLiteral("放弃未保存的修改？"));
    } else {
        w->findChild<QAction *>(QStringLiteral("undoAction"))->trigger();
    }

    // The conflict box comes first in every case, and only the whole-question way adds the discard
    // question.
    QCOMPARE(MessageBox::shown().size(), way == u"whole question" ? 2 : 1);
    QVERIFY2(MessageBox::shown().first().text.contains(QuestionBank::ChangedElsewhere),
             qPrintable(MessageBox::shown().first().text));
    QCOMPARE(storedRows(bankPath()), stored);
    // After the conflict, the view shows the other teacher's value: the checked flag in the flag
    // case, their stem otherwise.
    if (way == u"flag")
        QCOMPARE(flag.data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    else
        QCOMPARE(stem.data().toString(), QStringLiteral("别人改的"));
}

QTEST_MAIN(TestEditing)
#include "tst_editing.moc"
