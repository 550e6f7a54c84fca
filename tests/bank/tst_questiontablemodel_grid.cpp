/*
 * Drives QuestionTableModel through a real, shown QTableView, so that the view's editors, key
 * presses and current-row changes trigger the model instead of direct model calls. Each test fills
 * a fixture bank with a few questions, wraps it in a Grid, and waits until the window is exposed.
 * It then acts on the view and checks both the model and what the bank stores. The Grid's link
 * from currentRowChanged to leaveRow is what writes pending edits and drops empty appended rows,
 * so each test moves the current row before it reads the bank.
 */
#include "bank/picturedata.h"
#include "bank/ui/griddelegates.h"
#include "bank/ui/questiontablemodel.h"
#include "bankfixture.h"
#include "enginebank.h"

#include <QApplication>
#include <QLineEdit>
#include <QTableView>
#include <QTest>

// The view under a real QTableView, wired as questiontablemodel.h tells the grid to.
class TestQuestionTableModelGrid : public QObject
{
    Q_OBJECT

private slots:
    // Each _data slot takes its rows from engineRows, so QtTest runs the matching test once for
    // every row added there.
    void testCellEditedInTheGridIsWrittenWhenAnotherRowIsChosen_data() { engineRows(); }
    void testCellEditedInTheGridIsWrittenWhenAnotherRowIsChosen();
    void testSpaceOnTheFixedCellTogglesTheFlag_data() { engineRows(); }
    void testSpaceOnTheFixedCellTogglesTheFlag();
    void testAppendedRowLeftEmptyIsDroppedByTheGrid_data() { engineRows(); }
    void testAppendedRowLeftEmptyIsDroppedByTheGrid();
    void testCellsWithPicturesOrFormattingAreMarked_data() { engineRows(); }
    void testCellsWithPicturesOrFormattingAreMarked();

private:
    // The model is declared before the table, so the table is destroyed first and never shows a
    // model that is already gone.
    struct Grid
    {
        explicit Grid(QuestionBank &bank)
            : model(bank)
        {
            table.setModel(&model);
            // The connection is made after setModel because setModel gives the view a new
            // selection model; leaveRow gets the previous row, which is -1 when no cell was
            // current before.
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
    QINGHE_BANK_FIXTURE(f);
    const qint64 id = f.add(0, QStringLiteral("旧"));
    f.add(0, QStringLiteral("二"));
    Grid grid(f.bank());
    QVERIFY(QTest::qWaitForWindowExposed(&grid.table));

    // The view is made current on the stem cell before edit(), so a later move to another row
    // reports row 0 as the one left.
    const QModelIndex stem = grid.model.index(0, QuestionTableModel::Stem);
    grid.table.setCurrentIndex(stem);
    grid.table.edit(stem);
    // Text cells are edited in a QLineEdit created under the table; the QVERIFY fails the test if
    // edit() opened none.
    auto *editor = grid.table.findChild<QLineEdit *>();
    QVERIFY(editor);
    // Everything is selected first, so the typed text replaces the old stem instead of being added
    // to it.
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("new stem"));
    QTest::keyClick(editor, Qt::Key_Tab); // next cell, same row: not yet written
    QCOMPARE(f.bank().listedQuestions({id}, nullptr)->first().question.题干, QStringLiteral("旧"));
    // Moving to row 1 emits currentRowChanged with row 0 as the previous row, and leaveRow(0)
    // writes the edit to the bank.
    grid.table.setCurrentIndex(grid.model.index(1, QuestionTableModel::Stem));
    QCOMPARE(f.bank().listedQuestions({id}, nullptr)->first().question.题干,
             QStringLiteral("new stem"));
}

void TestQuestionTableModelGrid::testSpaceOnTheFixedCellTogglesTheFlag()
{
    QINGHE_BANK_FIXTURE(f);
    f.add(1, QStringLiteral("一"));
    f.add(1, QStringLiteral("二"));
    Grid grid(f.bank());
    QVERIFY(QTest::qWaitForWindowExposed(&grid.table));
    grid.table.setFocus();
    grid.table.setCurrentIndex(grid.model.index(0, QuestionTableModel::Fixed));
    // With the view focused and the Fixed cell current, Space toggles that cell's check state
    // through the view rather than through setData called by the test.
    QTest::keyClick(&grid.table, Qt::Key_Space);
    QCOMPARE(
        grid.model.data(grid.model.index(0, QuestionTableModel::Fixed), Qt::CheckStateRole).toInt(),
        int(Qt::Checked));
    // The checked state shows in the model at once, but the bank count is read only after Key_Down
    // leaves row 0 and so runs leaveRow(0).
    QTest::keyClick(&grid.table, Qt::Key_Down);
    QCOMPARE(f.bank().countFixedPerType(nullptr), (QList<TypeCount>{{1, 1}}));
}

void TestQuestionTableModelGrid::testAppendedRowLeftEmptyIsDroppedByTheGrid()
{
    QINGHE_BANK_FIXTURE(f);
    f.add(2, QStringLiteral("一"));
    Grid grid(f.bank());
    QVERIFY(QTest::qWaitForWindowExposed(&grid.table));
    grid.table.setCurrentIndex(grid.model.index(0, 0));
    // The new row is empty; it is made current so that it counts as being entered and is kept.
    QVERIFY(grid.model.insertRows(1, 1));
    grid.table.setCurrentIndex(grid.model.index(1, 0));
    QCOMPARE(grid.model.rowCount(), 2); // being entered: kept
    // Going back to row 0 calls leaveRow(1), which drops the still empty row, so the bank keeps
    // only the question added at the start.
    grid.table.setCurrentIndex(grid.model.index(0, 0));
    QCOMPARE(grid.model.rowCount(), 1);
    QCOMPARE(f.bank().countAllPerType(nullptr), (QList<TypeCount>{{2, 1}}));
}

QTEST_MAIN(TestQuestionTableModelGrid)
void TestQuestionTableModelGrid::testCellsWithPicturesOrFormattingAreMarked()
{
    QINGHE_BANK_FIXTURE(f);
    // Three questions are set up: the first gets runs that spell its stem, the second gets the
    // same runs under a different stem, and the third gets a picture in option B.
    const qint64 formatted = f.add(0, QStringLiteral("H2O"));
    const qint64 stale = f.add(0, QStringLiteral("改过的题干"));
    const qint64 picture = f.add(0, QStringLiteral("看图"));
    TextRun sub;
    sub.text = QStringLiteral("2");
    sub.script = TextRun::Script::Sub;
    TextRun h;
    h.text = QStringLiteral("H");
    TextRun o;
    o.text = QStringLiteral("O");
    QuestionRich runs;
    runs.fields[QStringLiteral("题干")].runs = {h, sub, o};
    QuestionRich pictures;
    // These bytes exist only to give option B one picture; PictureData::sniff turns them into the
    // Picture, and the test uses its result directly.
    const QByteArray gif = QByteArray("GIF89a\x04\x00\x04\x00", 10) + QByteArray(20, '\0');
    QString error;
    pictures.fields[QStringLiteral("B")].pictures = {*PictureData::sniff(gif, &error)};
    QVERIFY(f.bank().appendRich(formatted, runs, &error));
    // Runs of a text since edited no longer apply, so they are not marked.
    QVERIFY(f.bank().appendRich(stale, runs, &error));
    QVERIFY(f.bank().appendRich(picture, pictures, &error));

    Grid grid(f.bank());
    // The delegate is given the table as parent, so the table deletes it; it is what paints the
    // marker that is checked in the grabbed image below.
    grid.table.setItemDelegate(new GridTextDelegate(Qt::AlignLeft, &grid.table));
    QVERIFY(QTest::qWaitForWindowExposed(&grid.table));
    const auto marked = [&](int row, int column) {
        return grid.model.data(grid.model.index(row, column), QuestionTableModel::RichFieldRole)
            .toBool();
    };
    // Row 0's stem is marked by its runs and row 2's option B by its picture; other cells of those
    // rows and the stale stem in row 1 are not.
    QVERIFY(marked(0, QuestionTableModel::Stem));
    QVERIFY(!marked(0, QuestionTableModel::Answer));
    QVERIFY(!marked(1, QuestionTableModel::Stem));
    QVERIFY(marked(2, QuestionTableModel::OptionB));
    QVERIFY(!marked(2, QuestionTableModel::Stem));

    const QImage image = grid.table.viewport()->grab().toImage();
    const auto corner = [&](int row, int column) {
        const QRect r = grid.table.visualRect(grid.model.index(row, column));
        // The point is one pixel in from the cell's top-right corner, with the offset scaled by
        // the image's device pixel ratio, for example (-2, 2) at a ratio of 2.
        return image.pixelColor(r.topRight() + QPoint(-1, 1) * image.devicePixelRatio());
    };
    QCOMPARE(corner(0, QuestionTableModel::Stem), GridTextDelegate::richMarkerColor());
    QCOMPARE(corner(2, QuestionTableModel::OptionB), GridTextDelegate::richMarkerColor());
    // Row 1's stem is not marked, so the colour at its corner must differ from the marker colour.
    QVERIFY(corner(1, QuestionTableModel::Stem) != GridTextDelegate::richMarkerColor());
}

#include "tst_questiontablemodel_grid.moc"
