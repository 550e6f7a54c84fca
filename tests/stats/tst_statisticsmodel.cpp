/*
 * Tests StatisticsModel, which shows a StatisticsTable of column titles and string rows, and the
 * lookup from a grouping name to its position in StatisticsGroupingNames. Each test builds a fresh
 * model and passes a table to setTable, then reads it back through data, headerData, rowCount and
 * columnCount. The two helpers build a table directly and collect one column's text through a
 * chosen role.
 */
#include "stats/groupings.h"
#include "stats/statisticsmodel.h"

#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Copies titles and rows in without checking them, so tests can pass rows shorter than the title
// list.
StatisticsTable tableOf(const QStringList &columns, const QList<QStringList> &rows)
{
    StatisticsTable table;
    table.columns = columns;
    table.rows = rows;
    return table;
}

// Walks rows up to model.rowCount(), so an empty model gives an empty list; each cell is read
// through the given role.
QStringList displayedColumn(const StatisticsModel &model, int column, int role)
{
    QStringList texts;
    for (int row = 0; row < model.rowCount(); ++row)
        texts.append(model.index(row, column).data(role).toString());
    return texts;
}

} // namespace

class TestStatisticsModel : public QObject
{
    Q_OBJECT

private slots:
    void testFirstColumnShowsAValueOnlyAtTheStartOfItsRun_data();
    void testFirstColumnShowsAValueOnlyAtTheStartOfItsRun();
    void testOtherColumnsShowEveryValue();
    void testNewTableReplacesColumnsAndRowsInOneReset();
    void testEmptyResultKeepsItsColumnTitles();
    void testShortRowReadsAsEmptyCells();
    void testWholeNumberColumnsAreRightAligned();
    void testGroupingNamesMapToTheirPositions_data();
    void testGroupingNamesMapToTheirPositions();
};

// Under DisplayRole, the first column shows a value only when it differs from the row above, so
// 力学, 力学, 光学 shows as 力学, empty, 光学.
void TestStatisticsModel::testFirstColumnShowsAValueOnlyAtTheStartOfItsRun_data()
{
    QTest::addColumn<QStringList>("first");
    QTest::addColumn<QStringList>("shown");

    QTest::newRow("one run") << QStringList{u"力学"_s, u"力学"_s, u"力学"_s}
                             << QStringList{u"力学"_s, QString(), QString()};
    QTest::newRow("two runs") << QStringList{u"力学"_s, u"力学"_s, u"光学"_s, u"光学"_s}
                              << QStringList{u"力学"_s, QString(), u"光学"_s, QString()};
    QTest::newRow("repeat after another value is shown again")
        << QStringList{u"力学"_s, u"光学"_s, u"力学"_s}
        << QStringList{u"力学"_s, u"光学"_s, u"力学"_s};
    QTest::newRow("empty knowledge point heads its own run")
        << QStringList{QString(), QString(), u"光学"_s}
        << QStringList{QString(), QString(), u"光学"_s};
    // The comparison is case sensitive, so abc followed by ABC starts a new run and both are
    // shown.
    QTest::newRow("values differing only in case are distinct")
        << QStringList{u"abc"_s, u"ABC"_s} << QStringList{u"abc"_s, u"ABC"_s};
    QTest::newRow("single row") << QStringList{u"单选"_s} << QStringList{u"单选"_s};
}

// Every row gets the same count 1, so only the first column differs between rows. EditRole must
// still return every full value, so the blanking is only for display.
void TestStatisticsModel::testFirstColumnShowsAValueOnlyAtTheStartOfItsRun()
{
    QFETCH(QStringList, first);
    QFETCH(QStringList, shown);

    QList<QStringList> rows;
    for (const QString &value : first)
        rows.append({value, u"1"_s});
    StatisticsModel model;
    model.setTable(tableOf({u"知识点"_s, u"数量"_s}, rows));

    QCOMPARE(displayedColumn(model, 0, Qt::DisplayRole), shown);
    QCOMPARE(displayedColumn(model, 0, Qt::EditRole), first);
}

// Columns 1 and 2 repeat on every row and are all shown, so the blanking applies only to column 0.
void TestStatisticsModel::testOtherColumnsShowEveryValue()
{
    StatisticsModel model;
    model.setTable(tableOf({u"题型"_s, u"知识点"_s, u"数量"_s}, {{u"单选"_s, u"力学"_s, u"2"_s},
                                                                 {u"单选"_s, u"力学"_s, u"2"_s},
                                                                 {u"多选"_s, u"力学"_s, u"2"_s}}));

    QCOMPARE(displayedColumn(model, 1, Qt::DisplayRole),
             (QStringList{u"力学"_s, u"力学"_s, u"力学"_s}));
    QCOMPARE(displayedColumn(model, 2, Qt::DisplayRole), (QStringList{u"2"_s, u"2"_s, u"2"_s}));
}

// The spy is attached after the first setTable, so it counts only later resets. Changing both the
// column count and the rows must raise exactly one modelReset, and clear adds one more while
// emptying both.
void TestStatisticsModel::testNewTableReplacesColumnsAndRowsInOneReset()
{
    StatisticsModel model;
    model.setTable(tableOf({u"题型"_s, u"数量"_s}, {{u"单选"_s, u"3"_s}, {u"多选"_s, u"1"_s}}));
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);

    model.setTable(tableOf({u"知识点"_s, u"题型"_s, u"数量"_s}, {{u"力学"_s, u"单选"_s, u"3"_s}}));

    QCOMPARE(resets.count(), 1);
    QCOMPARE(model.columnCount(), 3);
    QCOMPARE(model.rowCount(), 1);
    QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), u"知识点"_s);
    QCOMPARE(model.headerData(2, Qt::Horizontal).toString(), u"数量"_s);
    QCOMPARE(model.index(0, 1).data().toString(), u"单选"_s);

    model.clear();
    QCOMPARE(resets.count(), 2);
    QCOMPARE(model.columnCount(), 0);
    QCOMPARE(model.rowCount(), 0);
}

// With zero rows, the titles stay, so a view can still show its header.
void TestStatisticsModel::testEmptyResultKeepsItsColumnTitles()
{
    StatisticsModel model;
    model.setTable(tableOf({u"题型"_s, u"数量"_s}, {}));

    QCOMPARE(model.rowCount(), 0);
    QCOMPARE(model.columnCount(), 2);
    QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), u"数量"_s);
}

// Row 0 lacks its second cell and row 1 has none at all. Both read as empty strings, while an
// index past the last row is invalid.
void TestStatisticsModel::testShortRowReadsAsEmptyCells()
{
    StatisticsModel model;
    model.setTable(tableOf({u"题型"_s, u"数量"_s}, {{u"单选"_s}, {}}));

    QCOMPARE(model.index(0, 1).data().toString(), QString());
    QCOMPARE(model.index(1, 0).data().toString(), QString());
    QVERIFY(!model.index(2, 0).isValid());
}

// Columns 0 and 2 hold only whole numbers, while column 1 has 力学 in row 0, so row 0 expects right,
// left, right.
void TestStatisticsModel::testWholeNumberColumnsAreRightAligned()
{
    StatisticsModel model;
    model.setTable(tableOf({u"题型"_s, u"知识点"_s, u"数量"_s},
                           {{u"0"_s, u"力学"_s, u"12"_s}, {u"1"_s, u"7"_s, u"3"_s}}));

    auto alignment = [&](int column) {
        // Masking keeps only the horizontal flags, so any vertical alignment in the value does not
        // affect the comparison.
        return model.index(0, column).data(Qt::TextAlignmentRole).value<Qt::Alignment>() &
               Qt::AlignHorizontal_Mask;
    };
    QCOMPARE(alignment(0), Qt::AlignRight);
    QCOMPARE(alignment(1), Qt::AlignLeft);
    QCOMPARE(alignment(2), Qt::AlignRight);
}

// A name maps to its position only on an exact match. A query name, a trailing space or an empty
// string all give -1.
void TestStatisticsModel::testGroupingNamesMapToTheirPositions_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("grouping");

    QTest::newRow("题型") << u"题型"_s << 0;
    QTest::newRow("知识点") << u"知识点"_s << 1;
    QTest::newRow("题型-知识点") << u"题型-知识点"_s << 2;
    QTest::newRow("知识点-题型") << u"知识点-题型"_s << 3;
    QTest::newRow("query name is not an item") << u"题型数量"_s << -1;
    QTest::newRow("trailing space") << u"题型 "_s << -1;
    QTest::newRow("empty") << QString() << -1;
}

void TestStatisticsModel::testGroupingNamesMapToTheirPositions()
{
    QFETCH(QString, name);
    QFETCH(int, grouping);
    QCOMPARE(statisticsGroupingFromName(name), grouping);
    // The round trip through StatisticsGroupingNames runs only for found names, since -1 is not a
    // valid position.
    if (grouping >= 0)
        QCOMPARE(StatisticsGroupingNames.at(grouping), name);
}

QTEST_GUILESS_MAIN(TestStatisticsModel)
#include "tst_statisticsmodel.moc"
