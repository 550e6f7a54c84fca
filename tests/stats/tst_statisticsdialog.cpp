/*
 * Checks StatisticsDialog against a BankFixture made new in init, mostly filled with the
 * six-question bank from addSmallBank. Message boxes are answered without showing and collected by
 * MessageBox::shown, so errors can be counted instead of blocking. init also clears the stored
 * window state under QStandardPaths test mode, so a size remembered by one test cannot reach
 * another. The tests change the grouping through the groupingBox combo, read the grid through
 * shownGrid, and compare titles, texts, column widths, sizes and reported messages.
 */
#include "statsbank.h"

#include "stats/ui/statisticsdialog.h"
#include "widgets/finddialog.h"
#include "widgets/messagebox.h"

#include "widgets/windowstate.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QSettings>
#include <QStandardPaths>
#include <QTableView>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// What the grid shows: the column titles, then each row's displayed texts, in
// the model's column order.
QList<QStringList> shownGrid(const QTableView *grid)
{
    // Reads the model rather than the view, so sections moved by the user do not change the
    // result; blanked repeats read as empty strings.
    const QAbstractItemModel *model = grid->model();
    QStringList titles;
    for (int c = 0; c < model->columnCount(); ++c)
        titles.append(model->headerData(c, Qt::Horizontal).toString());
    QList<QStringList> shown{titles};
    for (int r = 0; r < model->rowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < model->columnCount(); ++c)
            row.append(model->index(r, c).data().toString());
        shown.append(row);
    }
    return shown;
}

} // namespace

class TestStatisticsDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void testOpensOnTheFirstGroupingEveryTime();
    void testEachGroupingShowsItsRowsUnderItsColumnTitles_data();
    void testEachGroupingShowsItsRowsUnderItsColumnTitles();
    void testColumnsAreRebuiltAndFittedOnEveryChange();
    void testWidthsAreQtsOwnOverEveryRow();
    void testEmptyBankShowsColumnTitlesAndNoRows();
    void testMissingViewIsReportedAndTheDialogStaysUsable();
    void testCtrlFOpensTheFindDialog();
    void testSizeIsKeptForTheNextOpening();

private:
    std::unique_ptr<BankFixture> m_fixture;
};

void TestStatisticsDialog::initTestCase()
{
    // From here on every box is answered instead of shown, also one no test expects.
    MessageBox::setNextAnswer(QMessageBox::Ok);
}

void TestStatisticsDialog::init()
{
    // Test mode keeps standard locations apart from the user's own; it is set before the stored
    // window state is cleared.
    QStandardPaths::setTestModeEnabled(true);
    WindowState::open()->clear();
    MessageBox::reset();
    // A new fixture for each test, released in cleanup.
    m_fixture = std::make_unique<BankFixture>();
    QVERIFY(m_fixture->setUp());
}

void TestStatisticsDialog::cleanup()
{
    m_fixture.reset();
}

void TestStatisticsDialog::testOpensOnTheFirstGroupingEveryTime()
{
    addSmallBank(*m_fixture);
    QWidget mainWindow;
    mainWindow.setGeometry(200, 150, 800, 600);
    mainWindow.show();

    {
        // This first dialog is left on grouping 3 and destroyed; the next one must still open on
        // grouping 0.
        StatisticsDialog dialog(m_fixture->bank(), &mainWindow);
        dialog.findChild<QComboBox *>(u"groupingBox"_s)->setCurrentIndex(3);
    }
    StatisticsDialog dialog(m_fixture->bank(), &mainWindow);
    dialog.show();

    QCOMPARE(dialog.objectName(), u"StatisticsDialog"_s);
    QCOMPARE(dialog.windowTitle(), u"统计"_s);
    // The default size; it holds because init cleared any stored state.
    QCOMPARE(dialog.size(), QSize(380, 297));
    QCOMPARE(dialog.minimumSize(), QSize(380, 297));
    // Centred on the parent to within two pixels, summed over both axes.
    QVERIFY((dialog.geometry().center() - mainWindow.geometry().center()).manhattanLength() <= 2);

    auto *mode = dialog.findChild<QComboBox *>(u"groupingBox"_s);
    QCOMPARE(mode->geometry().topLeft(), QPoint(20, 15));
    QCOMPARE(mode->width(), 145);
    QCOMPARE(mode->currentIndex(), 0);
    QCOMPARE(mode->currentText(), u"题型"_s);
    QStringList items;
    for (int i = 0; i < mode->count(); ++i)
        items.append(mode->itemText(i));
    QCOMPARE(items, (QStringList{u"题型"_s, u"知识点"_s, u"题型-知识点"_s, u"知识点-题型"_s,
                                 u"使用次数"_s}));

    auto *grid = dialog.findChild<QTableView *>(u"grid"_s);
    QCOMPARE(grid->geometry(), QRect(19, 47, 340, 214));
    QCOMPARE(shownGrid(grid).first(), (QStringList{u"题型"_s, u"数量"_s}));
    QVERIFY(grid->horizontalHeader()->sectionsMovable());
    QCOMPARE(grid->horizontalHeader()->sectionResizeMode(0), QHeaderView::Interactive);
    QVERIFY(MessageBox::shown().isEmpty());
}

void TestStatisticsDialog::testEachGroupingShowsItsRowsUnderItsColumnTitles_data()
{
    QTest::addColumn<int>("grouping");
    QTest::addColumn<QList<QStringList>>("shown");

    // Type codes 0 to 3 of the small bank read as 单选, 多选, 判断 and 问答; the three type-0 questions
    // make 单选 3.
    QTest::newRow("题型") << 0
                          << QList<QStringList>{{u"题型"_s, u"数量"_s},
                                                {u"单选"_s, u"3"_s},
                                                {u"多选"_s, u"1"_s},
                                                {u"判断"_s, u"1"_s},
                                                {u"问答"_s, u"1"_s}};
    // The question without a knowledge point forms its own group, sorted first with an empty
    // title.
    QTest::newRow("知识点") << 1
                            << QList<QStringList>{{u"知识点"_s, u"数量"_s},
                                                  {QString(), u"1"_s},
                                                  {u"光学"_s, u"2"_s},
                                                  {u"力学"_s, u"3"_s}};
    // A type or knowledge point heading several rows is written in the first only.
    QTest::newRow("题型-知识点") << 2 << QList<QStringList>{{u"题型"_s, u"知识点"_s, u"数量"_s},
                                                            {u"单选"_s, u"光学"_s, u"1"_s},
                                                            {QString(), u"力学"_s, u"2"_s},
                                                            {u"多选"_s, u"力学"_s, u"1"_s},
                                                            {u"判断"_s, u"光学"_s, u"1"_s},
                                                            {u"问答"_s, QString(), u"1"_s}};
    // The empty first cell is the missing knowledge point itself, not a blanked repeat; the blank
    // cells further down repeat 光学 and 力学.
    QTest::newRow("知识点-题型") << 3 << QList<QStringList>{{u"知识点"_s, u"题型"_s, u"数量"_s},
                                                            {QString(), u"问答"_s, u"1"_s},
                                                            {u"光学"_s, u"单选"_s, u"1"_s},
                                                            {QString(), u"判断"_s, u"1"_s},
                                                            {u"力学"_s, u"单选"_s, u"2"_s},
                                                            {QString(), u"多选"_s, u"1"_s}};
}

void TestStatisticsDialog::testEachGroupingShowsItsRowsUnderItsColumnTitles()
{
    QFETCH(int, grouping);
    QFETCH(QList<QStringList>, shown);
    addSmallBank(*m_fixture);

    StatisticsDialog dialog(m_fixture->bank());
    dialog.findChild<QComboBox *>(u"groupingBox"_s)->setCurrentIndex(grouping);

    QCOMPARE(shownGrid(dialog.findChild<QTableView *>(u"grid"_s)), shown);
}

void TestStatisticsDialog::testColumnsAreRebuiltAndFittedOnEveryChange()
{
    const QString longPoint = u"牛顿第二定律与加速度的关系及其应用"_s;
    m_fixture->add(0, u"题干"_s, false, longPoint);
    m_fixture->add(1, u"题干"_s, false, u"力学"_s);
    StatisticsDialog dialog(m_fixture->bank());
    dialog.show();
    auto *mode = dialog.findChild<QComboBox *>(u"groupingBox"_s);
    auto *grid = dialog.findChild<QTableView *>(u"grid"_s);
    QHeaderView *header = grid->horizontalHeader();

    // Each column is as wide as its widest text, title or cell, plus the
    // cell's margins; no wider.
    auto checkFitted = [&] {
        const QList<QStringList> shown = shownGrid(grid);
        for (int c = 0; c < header->count(); ++c) {
            int widest = header->fontMetrics().horizontalAdvance(shown.first().at(c));
            for (qsizetype r = 1; r < shown.size(); ++r)
                widest = qMax(widest, grid->fontMetrics().horizontalAdvance(shown.at(r).at(c)));
            const int width = header->sectionSize(c);
            if (width < widest || width > widest + 30)
                return QStringLiteral("column %1 is %2 wide for a text of %3")
                    .arg(c)
                    .arg(width)
                    .arg(widest);
        }
        return QString();
    };

    QCOMPARE(checkFitted(), QString());
    mode->setCurrentIndex(3);
    QCOMPARE(checkFitted(), QString());
    // In grouping 3, column 0 holds the knowledge points, the long one among them.
    const int pointWidth = header->sectionSize(0);

    // The user moves and widens columns; the next grouping starts afresh.
    header->moveSection(2, 0);
    header->resizeSection(1, 300);
    // Changing the grouping must restore logical order and refit the columns, undoing both the
    // move and the 300-pixel width.
    mode->setCurrentIndex(2);
    QCOMPARE(shownGrid(grid).first(), (QStringList{u"题型"_s, u"知识点"_s, u"数量"_s}));
    for (int c = 0; c < header->count(); ++c)
        QCOMPARE(header->visualIndex(c), c);
    QCOMPARE(checkFitted(), QString());
    // 题型-知识点 puts the same knowledge point texts in column 1, so that column gets the same fitted
    // width as before.
    QCOMPARE(header->sectionSize(1), pointWidth);

    mode->setCurrentIndex(0);
    // Grouping 0 has two columns, so the third one left from the previous grouping must be gone.
    QCOMPARE(header->count(), 2);
    QCOMPARE(checkFitted(), QString());
}

// The grid measures each distinct text once; its widths must be those of Qt's
// own pass over every row, the widest text far below the first thousand.
void TestStatisticsDialog::testWidthsAreQtsOwnOverEveryRow()
{
    // 1500 distinct knowledge points, spread over type codes 0 to 3 by i % 4, then one long name
    // added last.
    for (int i = 0; i < 1500; ++i)
        m_fixture->add(i % 4, u"题干"_s, false, u"知识点"_s + QString::number(i));
    m_fixture->add(2, u"题干"_s, false, u"知识点最后才出现的一个特别长的名字"_s);
    StatisticsDialog dialog(m_fixture->bank());
    dialog.show();
    auto *grid = dialog.findChild<QTableView *>(u"grid"_s);
    // A second view on the same model, sized by Qt alone.
    QTableView plain(&dialog);
    plain.setModel(grid->model());
    plain.setWordWrap(false);
    // A precision of -1 makes Qt measure every row instead of a sample.
    plain.horizontalHeader()->setResizeContentsPrecision(-1);
    // Grouping 4 is left out of the comparison.
    for (int grouping = 0; grouping < 4; ++grouping) {
        dialog.findChild<QComboBox *>(u"groupingBox"_s)->setCurrentIndex(grouping);
        plain.resizeColumnsToContents();
        for (int c = 0; c < grid->model()->columnCount(); ++c)
            QCOMPARE(grid->columnWidth(c), plain.columnWidth(c));
    }
}

void TestStatisticsDialog::testEmptyBankShowsColumnTitlesAndNoRows()
{
    StatisticsDialog dialog(m_fixture->bank());
    auto *mode = dialog.findChild<QComboBox *>(u"groupingBox"_s);
    auto *grid = dialog.findChild<QTableView *>(u"grid"_s);

    // With no questions, each grouping still shows its column titles.
    QCOMPARE(shownGrid(grid), (QList<QStringList>{{u"题型"_s, u"数量"_s}}));
    mode->setCurrentIndex(3);
    QCOMPARE(shownGrid(grid), (QList<QStringList>{{u"知识点"_s, u"题型"_s, u"数量"_s}}));
    QVERIFY(MessageBox::shown().isEmpty());
}

void TestStatisticsDialog::testMissingViewIsReportedAndTheDialogStaysUsable()
{
    addSmallBank(*m_fixture);
    QString error;
    // Dropping the view behind grouping 0 makes that grouping's query fail while the dialog is
    // being built.
    QVERIFY2(runOnBank(m_fixture->path(), u"drop view "_s + StatisticsQueryNames[0], &error),
             qPrintable(error));
    MessageBox::setNextAnswer(QMessageBox::Ok);

    // The message comes while the dialog is built; it still opens, empty.
    StatisticsDialog dialog(m_fixture->bank());
    auto *mode = dialog.findChild<QComboBox *>(u"groupingBox"_s);
    auto *grid = dialog.findChild<QTableView *>(u"grid"_s);
    QCOMPARE(MessageBox::shown().size(), 1);
    QCOMPARE(MessageBox::shown().first().icon, QMessageBox::Critical);
    QVERIFY2(MessageBox::shown().first().text.contains(u"no such table"_s),
             qPrintable(MessageBox::shown().first().text));
    QCOMPARE(mode->currentIndex(), 0);
    // Nothing is shown for the failed grouping, not even its titles.
    QCOMPARE(grid->model()->columnCount(), 0);
    QCOMPARE(grid->model()->rowCount(), 0);

    mode->setCurrentIndex(1);
    QCOMPARE(MessageBox::shown().size(), 1);
    // Grouping 1 of the small bank gives a title row and three groups.
    QCOMPARE(shownGrid(grid).size(), 4);

    // Back to the missing one: reported again, and nothing of the last grouping stays.
    mode->setCurrentIndex(0);
    QCOMPARE(MessageBox::shown().size(), 2);
    QCOMPARE(grid->model()->columnCount(), 0);
    QCOMPARE(grid->model()->rowCount(), 0);
}

void TestStatisticsDialog::testSizeIsKeptForTheNextOpening()
{
    addSmallBank(*m_fixture);
    {
        StatisticsDialog dialog(m_fixture->bank());
        dialog.show();
        // Resized after show, then closed with reject; the size is still stored for the next
        // dialog.
        dialog.resize(520, 410);
        dialog.reject();
    }
    StatisticsDialog dialog(m_fixture->bank());
    // The second dialog is never shown, so the stored size is applied while it is built.
    QCOMPARE(dialog.size(), QSize(520, 410));
}

void TestStatisticsDialog::testCtrlFOpensTheFindDialog()
{
    addSmallBank(*m_fixture);
    StatisticsDialog dialog(m_fixture->bank());
    dialog.show();
    // Key clicks reach the grid only once the dialog is the active window.
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    auto *grid = dialog.findChild<QTableView *>(u"grid"_s);
    grid->setFocus();

    QTest::keyClick(grid, Qt::Key_F, Qt::ControlModifier);

    // Ctrl+F creates the find dialog as a child of the statistics dialog.
    auto *find = dialog.findChild<FindDialog *>();
    QVERIFY(find);
    // The dialog may become visible after the key event returns, so visibility is polled.
    QTRY_VERIFY(find->isVisible());
    find->findChild<QLineEdit *>(u"findText"_s)->setText(u"多选"_s);
    QTest::keyClick(find->findChild<QLineEdit *>(u"findText"_s), Qt::Key_Return);
    // In grouping 0 the one 多选 cell is row 1's title cell.
    QCOMPARE(grid->currentIndex(), grid->model()->index(1, 0));
}

QTEST_MAIN(TestStatisticsDialog)
#include "tst_statisticsdialog.moc"
