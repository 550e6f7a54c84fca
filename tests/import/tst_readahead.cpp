/*
 * Checks ReadAhead, which runs a reading function alongside the caller and hands the rows that
 * function passes to its RowSink out in batches through next(batch, timeout), answered with Rows,
 * Waiting or Finished. Afterwards end() gives the ReadEnd with the row reached and any failure.
 * The constructor also takes a pair of byte limits, given here as multiples of bytesOf for one
 * numbered row. The helpers build such readings and drain them, so each test varies only the
 * limits, the length or the way the reading stops.
 */
#include "import/readahead.h"

#include <QTest>

#include <atomic>
#include <new>

using namespace Qt::StringLiterals;

namespace {

// The row number and the 题号 text are the same number, so rows can be told apart by number alone.
ReadRow numbered(int row)
{
    ReadRow r;
    r.row = row;
    r.question.题号 = QString::number(row);
    return r;
}

// Hands on rows 2..last, then ends there (or fails at failAt).
ReadAhead::Reading rowsUpTo(int last, int failAt = 0, std::atomic<int> *handed = nullptr)
{
    // With last 1 the loop never runs and end.row stays 2. If the sink refuses a row, the reading
    // stops at that row. Reaching failAt stops before handing that row and sets the failure, so
    // last 5000 with failAt 4321 hands rows 2..4320 and ends at 4321.
    return [=](const RowSink &sink) {
        ReadEnd end;
        for (end.row = 2; end.row <= last; ++end.row) {
            if (end.row == failAt) {
                end.failure = u"坏行"_s;
                return end;
            }
            // A refused row is not counted, so handed counts only the rows the sink accepted.
            if (!sink(numbered(end.row)))
                return end;
            if (handed)
                ++*handed;
        }
        return end;
    };
}

// Every row, in order, until the reading has finished.
QList<int> takeAll(ReadAhead &rows)
{
    QList<int> taken;
    Batch batch;
    for (;;) {
        // Every answer but Finished goes through the loop below, so rows are collected batch after
        // batch in the order they were handed.
        const ReadAhead::Next next = rows.next(&batch, 1000);
        if (next == ReadAhead::Next::Finished)
            return taken;
        for (const ReadRow &r : batch)
            taken.append(r.row);
    }
}

} // namespace

class TestReadAhead : public QObject
{
    Q_OBJECT

private slots:
    void testHandsOverEveryRowInOrder_data();
    void testHandsOverEveryRowInOrder();
    void testReadsOnlyABoundedWayAhead();
    void testSaysWhenNoRowIsReadyYet();
    void testStopsAReadingThatIsStillGoing();
    void testRunningOutOfMemoryFailsTheReading();
};

void TestReadAhead::testHandsOverEveryRowInOrder_data()
{
    QTest::addColumn<int>("last");
    QTest::addColumn<int>("failAt");
    QTest::addColumn<int>("endRow");

    QTest::newRow("no rows") << 1 << 0 << 2;
    QTest::newRow("one row") << 2 << 0 << 3;
    QTest::newRow("many batches") << 5000 << 0 << 5001;
    // The rows above a failure go on, for storing one of them may fail first.
    QTest::newRow("failure after many batches") << 5000 << 4321 << 4321;
}

void TestReadAhead::testHandsOverEveryRowInOrder()
{
    QFETCH(int, last);
    QFETCH(int, failAt);
    QFETCH(int, endRow);

    // The limits are measured in rows, so {7, 20} row sizes force 5000 rows through many small
    // batches.
    const qsizetype row = ReadAhead::bytesOf(numbered(1000));
    ReadAhead rows(rowsUpTo(last, failAt), {7 * row, 20 * row});
    QList<int> expected;
    // Expected rows run from 2 up to but not including endRow, for example 2..4320 when the
    // failure ends the reading at 4321.
    for (int r = 2; r < endRow; ++r)
        expected.append(r);
    QCOMPARE(takeAll(rows), expected);
    QCOMPARE(rows.end().row, endRow);
    QCOMPARE(rows.end().failure.has_value(), failAt != 0);
}

void TestReadAhead::testReadsOnlyABoundedWayAhead()
{
    std::atomic<int> handed = 0;
    const qsizetype row = ReadAhead::bytesOf(numbered(1000));
    ReadAhead rows(rowsUpTo(100000, 0, &handed), {2 * row, 6 * row});
    // Waits until the reading has visibly started before pausing to see how far it gets.
    QTRY_VERIFY(handed >= 6);
    QTest::qWait(100); // time enough to read far ahead, were nothing holding it back
    // Three batches queued and one being filled, at most.
    QVERIFY2(handed <= 8 + 2, qPrintable(QString::number(handed)));
    // Holding the reading back loses nothing: draining still yields rows 2..100000, which is 99999
    // rows.
    QCOMPARE(takeAll(rows).size(), 99999);
}

void TestReadAhead::testSaysWhenNoRowIsReadyYet()
{
    std::atomic<bool> go = false;
    // The reading spins until go is set, so the 10 ms next() below has no row to give and must say
    // Waiting.
    ReadAhead rows([&go](const RowSink &sink) {
        while (!go)
            QThread::msleep(1);
        sink(numbered(2));
        // Ends at row 3 with no failure, which matches the single row handed.
        return ReadEnd{3, {}};
    });
    Batch batch;
    QCOMPARE(rows.next(&batch, 10), ReadAhead::Next::Waiting);
    go = true;
    QCOMPARE(rows.next(&batch, 5000), ReadAhead::Next::Rows);
    QCOMPARE(batch.size(), std::size_t(1));
    QCOMPARE(rows.next(&batch, 5000), ReadAhead::Next::Finished);
}

void TestReadAhead::testStopsAReadingThatIsStillGoing()
{
    std::atomic<int> handed = 0;
    {
        const qsizetype row = ReadAhead::bytesOf(numbered(1000));
        // Limits of one and two row sizes keep the reading blocked just ahead of the consumer.
        // Leaving the block destroys rows mid-reading, and fewer than 1000 of a million rows
        // handed shows that it stopped early.
        ReadAhead rows(rowsUpTo(1000000, 0, &handed), {row, 2 * row});
        Batch batch;
        QCOMPARE(rows.next(&batch, 5000), ReadAhead::Next::Rows);
    } // returns only once the reading has stopped
    QVERIFY(handed < 1000);
}

void TestReadAhead::testRunningOutOfMemoryFailsTheReading()
{
    // Row 2 is handed before the throw, yet takeAll gets nothing: the bad_alloc fails the whole
    // reading and is recorded in end().
    ReadAhead rows([](const RowSink &sink) -> ReadEnd {
        sink(numbered(2));
        throw std::bad_alloc();
    });
    QCOMPARE(takeAll(rows), QList<int>());
    QVERIFY(rows.end().failure);
}

QTEST_GUILESS_MAIN(TestReadAhead)
#include "tst_readahead.moc"
