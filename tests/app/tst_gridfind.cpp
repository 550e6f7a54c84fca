/*
 * Checks findNextInGrid against a table view over a StatisticsModel that init rebuilds for each
 * test with five rows and three columns. Each search starts after the view's current cell and
 * walks the cells in the order the columns are shown. It wraps at the end, and on a hit makes that
 * cell current and selected. findWith runs one search and returns the current cell, so calls made
 * one after another trace the search path.
 */
#include "stats/statisticsmodel.h"
#include "widgets/gridfind.h"

#include <QHeaderView>
#include <QTableView>
#include <QTest>

using namespace Qt::StringLiterals;

class TestGridFind : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void testEachSearchSelectsTheNextMatchAndGoesRound();
    void testSearchFollowsTheColumnsAsTheUserMovedThem();
    void testMissingTextLeavesTheSelection();
    void testBlankedRepeatsAreNotMatched();
    void testOptionsChooseCaseAndDirection_data();
    void testOptionsChooseCaseAndDirection();
    void testHiddenColumnsAreSkipped();

private:
    // Ignores the bool that findNextInGrid returns; a miss shows up as a current index that did
    // not move.
    QModelIndex findWith(const QString &text, Qt::CaseSensitivity cs = Qt::CaseInsensitive,
                         bool backwards = false);

    StatisticsModel *m_model = nullptr;
    QTableView *m_view = nullptr;
};

void TestGridFind::init()
{
    m_view = new QTableView;
    // The model is parented to the view, so the delete in cleanup frees both.
    m_model = new StatisticsModel(m_view);
    StatisticsTable table;
    table.columns = {u"知识点"_s, u"题型"_s, u"数量"_s};
    // Rows 0 and 1 share 力学 in the first column, and rows 3 and 4 differ only in case for the DNA
    // rows of the data table.
    table.rows = {{u"力学"_s, u"单选"_s, u"2"_s},
                  {u"力学"_s, u"多选"_s, u"1"_s},
                  {u"光学"_s, u"单选"_s, u"12"_s},
                  {u"DNA"_s, u"问答"_s, u"3"_s},
                  {u"dna 复制"_s, u"问答"_s, u"4"_s}};
    m_model->setTable(table);
    m_view->setModel(m_model);
}

void TestGridFind::cleanup()
{
    delete m_view;
}

QModelIndex TestGridFind::findWith(const QString &text, Qt::CaseSensitivity cs, bool backwards)
{
    findNextInGrid(m_view, text, cs, backwards);
    return m_view->currentIndex();
}

void TestGridFind::testEachSearchSelectsTheNextMatchAndGoesRound()
{
    // No cell is current yet, so the search starts from the top.
    QCOMPARE(findWith(u"单选"_s), m_model->index(0, 1));
    QVERIFY(m_view->selectionModel()->isSelected(m_model->index(0, 1)));
    QCOMPARE(findWith(u"单选"_s), m_model->index(2, 1));
    // No 单选 follows (2,1), so the search wraps round to (0,1).
    QCOMPARE(findWith(u"单选"_s), m_model->index(0, 1));
    // Part of a cell's text is enough.
    QCOMPARE(findWith(u"1"_s), m_model->index(1, 2));
    QCOMPARE(findWith(u"1"_s), m_model->index(2, 2));
}

void TestGridFind::testSearchFollowsTheColumnsAsTheUserMovedThem()
{
    // 数量 first, then 知识点, then 题型.
    m_view->horizontalHeader()->moveSection(2, 0);
    m_view->setCurrentIndex(m_model->index(0, 0));

    // Shown order is now 数量, 知识点, 题型, so after (0,0) comes (0,1), then row 1 starting at its 数量
    // cell (1,2).
    QCOMPARE(findWith(u"1"_s), m_model->index(1, 2));
    // (1,0) repeats row 0's 力学 and is not matched, so the next 学 is 光学 in row 2.
    QCOMPARE(findWith(u"学"_s), m_model->index(2, 0));
}

void TestGridFind::testMissingTextLeavesTheSelection()
{
    m_view->setCurrentIndex(m_model->index(1, 1));

    QVERIFY(!findNextInGrid(m_view, u"电学"_s, Qt::CaseInsensitive, false));
    QCOMPARE(m_view->currentIndex(), m_model->index(1, 1));
    QVERIFY(!findNextInGrid(m_view, QString(), Qt::CaseInsensitive, false));
    QCOMPARE(m_view->currentIndex(), m_model->index(1, 1));
}

void TestGridFind::testBlankedRepeatsAreNotMatched()
{
    QCOMPARE(findWith(u"力学"_s), m_model->index(0, 0));
    // (1,0) is passed over, so the second search wraps back to (0,0).
    QCOMPARE(findWith(u"力学"_s), m_model->index(0, 0));
}

void TestGridFind::testOptionsChooseCaseAndDirection_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("matchCase");
    QTest::addColumn<bool>("backwards");
    QTest::addColumn<QList<int>>("rows"); // of the 知识点 cells found, one per search

    // With case ignored, a downward search goes 3, 4, then wraps to 3, and an upward one starts
    // from the bottom; with case matched, only one row matches, so every search returns to it.
    QTest::newRow("any case, down") << u"dna"_s << false << false << QList<int>{3, 4, 3};
    QTest::newRow("any case, up") << u"dna"_s << false << true << QList<int>{4, 3, 4};
    QTest::newRow("matching case") << u"dna"_s << true << false << QList<int>{4, 4};
    QTest::newRow("matching case, up") << u"DNA"_s << true << true << QList<int>{3, 3};
}

void TestGridFind::testOptionsChooseCaseAndDirection()
{
    QFETCH(QString, text);
    QFETCH(bool, matchCase);
    QFETCH(bool, backwards);
    QFETCH(QList<int>, rows);

    for (const int row : rows)
        QCOMPARE(findWith(text, matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive, backwards),
                 m_model->index(row, 0));
}

void TestGridFind::testHiddenColumnsAreSkipped()
{
    // 单选 appears only in the 题型 column, so hiding that column leaves nothing to find, and the
    // current index stays invalid as init left it.
    m_view->setColumnHidden(1, true);
    QVERIFY(!findNextInGrid(m_view, u"单选"_s, Qt::CaseInsensitive, false));
    QVERIFY(!m_view->currentIndex().isValid());
}

QTEST_MAIN(TestGridFind)
#include "tst_gridfind.moc"
