/*
 * Drives FindDialog over a three-row StatisticsModel shown in a QTableView; init rebuilds the view
 * and model for each test and cleanup frees them. findWith types into the dialog's edt_find field
 * and triggers findNext. The cell made current is the result each test compares, so every search
 * starts from wherever the previous one left the view.
 */
#include "stats/statisticsmodel.h"
#include "stats/ui/finddialog.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTest>

using namespace Qt::StringLiterals;

class TestFindDialog : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void testEachSearchSelectsTheNextMatchAndGoesRound();
    void testSearchFollowsTheColumnsAsTheUserMovedThem();
    void testMissingTextLeavesTheSelectionAndSaysSo();
    void testBlankedRepeatsAreNotMatched();

private:
    QModelIndex findWith(const QString &text);

    StatisticsModel *m_model = nullptr;
    QTableView *m_view = nullptr;
    FindDialog *m_find = nullptr;
};

void TestFindDialog::init()
{
    m_view = new QTableView;
    // The model is a child of the view, so deleting the view in cleanup frees the model too.
    m_model = new StatisticsModel(m_view);
    StatisticsTable table;
    table.columns = {u"知识点"_s, u"题型"_s, u"数量"_s};
    table.rows = {{u"力学"_s, u"单选"_s, u"2"_s},
                  {u"力学"_s, u"多选"_s, u"1"_s},
                  {u"光学"_s, u"单选"_s, u"12"_s}};
    m_model->setTable(table);
    m_view->setModel(m_model);
    m_find = new FindDialog(m_view, m_view);
}

void TestFindDialog::cleanup()
{
    delete m_view;
}

QModelIndex TestFindDialog::findWith(const QString &text)
{
    m_find->findChild<QLineEdit *>(u"edt_find"_s)->setText(text);
    m_find->findNext();
    return m_view->currentIndex();
}

void TestFindDialog::testEachSearchSelectsTheNextMatchAndGoesRound()
{
    QCOMPARE(findWith(u"单选"_s), m_model->index(0, 1));
    QVERIFY(m_view->selectionModel()->isSelected(m_model->index(0, 1)));
    QCOMPARE(findWith(u"单选"_s), m_model->index(2, 1));
    // Row 1 holds 多选, so the third search wraps back to the first match.
    QCOMPARE(findWith(u"单选"_s), m_model->index(0, 1));
    // Part of a cell's text is enough.
    QCOMPARE(findWith(u"1"_s), m_model->index(1, 2));
    QCOMPARE(findWith(u"1"_s), m_model->index(2, 2));
}

void TestFindDialog::testSearchFollowsTheColumnsAsTheUserMovedThem()
{
    // 数量 first, then 知识点, then 题型.
    m_view->horizontalHeader()->moveSection(2, 0);
    m_view->setCurrentIndex(m_model->index(0, 0));

    // Visual order is now 数量, 知识点, 题型. From (0,0) the next cell is row 0's 题型, then row 1's 数量,
    // which holds "1".
    QCOMPARE(findWith(u"1"_s), m_model->index(1, 2));
    // Row 1's 力学 is blanked as a repeat, so the search for 学 passes it, and then 多选 and 12, before
    // landing on 光学.
    QCOMPARE(findWith(u"学"_s), m_model->index(2, 0));
}

void TestFindDialog::testMissingTextLeavesTheSelectionAndSaysSo()
{
    m_view->setCurrentIndex(m_model->index(1, 1));

    QCOMPARE(findWith(u"电学"_s), m_model->index(1, 1));
    QCOMPARE(m_find->findChild<QLabel *>(u"lbl_status"_s)->text(), u"找不到“电学”。"_s);

    // An empty search moves nothing.
    QCOMPARE(findWith(QString()), m_model->index(1, 1));
}

void TestFindDialog::testBlankedRepeatsAreNotMatched()
{
    QCOMPARE(findWith(u"力学"_s), m_model->index(0, 0));
    QCOMPARE(findWith(u"力学"_s), m_model->index(0, 0));
}

QTEST_MAIN(TestFindDialog)
#include "tst_finddialog.moc"
