#include "bank/ui/questiontablemodel.h"
#include "bankfixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QTableView>
#include <QTest>

// The view under a real QTableView, wired as questiontablemodel.h tells the grid to.
class TestQuestionTableModelGrid : public QObject
{
    Q_OBJECT

private slots:
    void testCellEditedInTheGridIsWrittenWhenAnotherRowIsChosen();
    void testSpaceOnTheFixedCellTogglesTheFlag();
    void testAppendedRowLeftEmptyIsDroppedByTheGrid();

private:
    struct Grid
    {
        explicit Grid(QuestionBank &bank)
            : model(bank)
        {
            table.setModel(&model);
            QObject::connect(table.selectionModel(), &QItemSelectionModel::currentRowChanged,
                             &model, [this](const QModelIndex &, const QModelIndex &previous) {
                                 model.leaveRow(previous.row());
                             });
            model.openQuestionView();
            table.resize(800, 400);
            table.show();
        }
        QuestionTableModel model;
        QTableView table;
    };
};

void TestQuestionTableModelGrid::testCellEditedInTheGridIsWrittenWhenAnotherRowIsChosen()
{
    BankFixture f;
    QVERIFY(f.setUp());
    const qint64 id = f.add(0, QStringLiteral("旧"));
    f.add(0, QStringLiteral("二"));
    Grid grid(f.bank());
    QVERIFY(QTest::qWaitForWindowExposed(&grid.table));

    const QModelIndex stem = grid.model.index(0, QuestionTableModel::Stem);
    grid.table.setCurrentIndex(stem);
    grid.table.edit(stem);
    auto *editor = grid.table.findChild<QLineEdit *>();
    QVERIFY(editor);
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("new stem"));
    QTest::keyClick(editor, Qt::Key_Tab); // next cell, same row: not yet written
    QCOMPARE(f.bank().listedQuestions({id}, nullptr)->first().question.题干, QStringLiteral("旧"));
    grid.table.setCurrentIndex(grid.model.index(1, QuestionTableModel::Stem));
    QCOMPARE(f.bank().listedQuestions({id}, nullptr)->first().question.题干,
             QStringLiteral("new stem"));
}

void TestQuestionTableModelGrid::testSpaceOnTheFixedCellTogglesTheFlag()
{
    BankFixture f;
    QVERIFY(f.setUp());
    f.add(1, QStringLiteral("一"));
    f.add(1, QStringLiteral("二"));
    Grid grid(f.bank());
    QVERIFY(QTest::qWaitForWindowExposed(&grid.table));
    grid.table.setFocus();
    grid.table.setCurrentIndex(grid.model.index(0, QuestionTableModel::Fixed));
    QTest::keyClick(&grid.table, Qt::Key_Space);
    QCOMPARE(
        grid.model.data(grid.model.index(0, QuestionTableModel::Fixed), Qt::CheckStateRole).toInt(),
        int(Qt::Checked));
    QTest::keyClick(&grid.table, Qt::Key_Down);
    QCOMPARE(f.bank().countFixedPerType(nullptr), (QList<TypeCount>{{1, 1}}));
}

void TestQuestionTableModelGrid::testAppendedRowLeftEmptyIsDroppedByTheGrid()
{
    BankFixture f;
    QVERIFY(f.setUp());
    f.add(2, QStringLiteral("一"));
    Grid grid(f.bank());
    QVERIFY(QTest::qWaitForWindowExposed(&grid.table));
    grid.table.setCurrentIndex(grid.model.index(0, 0));
    QVERIFY(grid.model.insertRows(1, 1));
    grid.table.setCurrentIndex(grid.model.index(1, 0));
    QCOMPARE(grid.model.rowCount(), 2); // being entered: kept
    grid.table.setCurrentIndex(grid.model.index(0, 0));
    QCOMPARE(grid.model.rowCount(), 1);
    QCOMPARE(f.bank().countAllPerType(nullptr), (QList<TypeCount>{{2, 1}}));
}

QTEST_MAIN(TestQuestionTableModelGrid)
#include "tst_questiontablemodel_grid.moc"
