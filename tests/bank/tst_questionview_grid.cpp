/*
 * Puts QuestionView under a real, shown QTableView and checks three grid behaviours: an edit is
 * written only when the current row changes, Space on the Fixed cell toggles the flag, and an
 * appended row left empty is removed. Each test sets up a BankFixture, adds questions, wraps the
 * bank in a Grid and waits until the table is exposed. Grid connects the selection model's
 * currentRowChanged to leaveRow, so every write to the bank or removal of a row is seen only after
 * the test changes the current row.
 */
#include "bank/ui/questionview.h"
#include "bankfixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QTableView>
#include <QTest>

// The view under a real QTableView, wired as questionview.h tells the grid to.
class TestQuestionViewGrid : public QObject
{
    Q_OBJECT

private slots:
    void testCellEditedInTheGridIsWrittenWhenAnotherRowIsChosen();
    void testSpaceOnTheFixedCellTogglesTheFlag();
    void testAppendedRowLeftEmptyIsDroppedByTheGrid();

private:
    // The model is declared before the table, so the table is destroyed first and never refers to
    // a model that is already gone.
    struct Grid
    {
        explicit Grid(QuestionBank &bank)
            : model(bank)
        {
            table.setModel(&model);
            // This connection must come after setModel, which replaces the selection model; the
            // previous row is -1 when nothing was current.
            QObject::connect(table.selectionModel(), &QItemSelectionModel::currentRowChanged,
                             &model, [this](const QModelIndex &, const QModelIndex &previous) {
                                 model.leaveRow(previous.row());
                             });
            model.OpenQuestionView();
            table.resize(800, 400);
            table.show();
        }
        QuestionView model;
        QTableView table;
    };
};

void TestQuestionViewGrid::testCellEditedInTheGridIsWrittenWhenAnotherRowIsChosen()
{
    BankFixture f;
    // setUp's result is checked first, because every later step reads and writes the bank it
    // prepares.
    QVERIFY(f.setUp());
    const qint64 id = f.add(0, QStringLiteral("旧"));
    f.add(0, QStringLiteral("二"));
    Grid grid(f.bank());
    QVERIFY(QTest::qWaitForWindowExposed(&grid.table));

    const QModelIndex stem = grid.model.index(0, QuestionView::Stem);
    grid.table.setCurrentIndex(stem);
    // Text cells open a QLineEdit under the table, which findChild then locates.
    grid.table.edit(stem);
    auto *editor = grid.table.findChild<QLineEdit *>();
    QVERIFY(editor);
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("new stem"));
    QTest::keyClick(editor, Qt::Key_Tab); // next cell, same row: not yet written
    QCOMPARE(f.bank().listedQuestions({id}, nullptr)->first().question.题干, QStringLiteral("旧"));
    // Changing to row 1 calls leaveRow(0), and only then is the new stem written.
    grid.table.setCurrentIndex(grid.model.index(1, QuestionView::Stem));
    QCOMPARE(f.bank().listedQuestions({id}, nullptr)->first().question.题干,
             QStringLiteral("new stem"));
}

void TestQuestionViewGrid::testSpaceOnTheFixedCellTogglesTheFlag()
{
    BankFixture f;
    QVERIFY(f.setUp());
    f.add(1, QStringLiteral("一"));
    f.add(1, QStringLiteral("二"));
    Grid grid(f.bank());
    QVERIFY(QTest::qWaitForWindowExposed(&grid.table));
    grid.table.setFocus();
    grid.table.setCurrentIndex(grid.model.index(0, QuestionView::Fixed));
    QTest::keyClick(&grid.table, Qt::Key_Space);
    QCOMPARE(grid.model.data(grid.model.index(0, QuestionView::Fixed), Qt::CheckStateRole).toInt(),
             int(Qt::Checked));
    // The flag is visible in the model straight after Space, but the bank count is read only after
    // Key_Down has left row 0.
    QTest::keyClick(&grid.table, Qt::Key_Down);
    QCOMPARE(f.bank().CountFixedPerType(nullptr), (QList<TypeCount>{{1, 1}}));
}

void TestQuestionViewGrid::testAppendedRowLeftEmptyIsDroppedByTheGrid()
{
    BankFixture f;
    QVERIFY(f.setUp());
    f.add(2, QStringLiteral("一"));
    Grid grid(f.bank());
    QVERIFY(QTest::qWaitForWindowExposed(&grid.table));
    grid.table.setCurrentIndex(grid.model.index(0, 0));
    QVERIFY(grid.model.insertRows(1, 1));
    // The new row is current and still empty, so it is kept as the row being entered.
    grid.table.setCurrentIndex(grid.model.index(1, 0));
    QCOMPARE(grid.model.rowCount(), 2); // being entered: kept
    // Leaving the empty row through leaveRow(1) removes it, and the bank still holds only the one
    // question of type 2.
    grid.table.setCurrentIndex(grid.model.index(0, 0));
    QCOMPARE(grid.model.rowCount(), 1);
    QCOMPARE(f.bank().CountAllPerType(nullptr), (QList<TypeCount>{{2, 1}}));
}

QTEST_MAIN(TestQuestionViewGrid)
#include "tst_questionview_grid.moc"
