/*
 * Drives importWorkbook end to end against a temporary question bank. It covers emptying the bank
 * first, and failures of every kind: a missing or unreadable file, a bad cell, broken XML, a row
 * the bank refuses, and a read-only or damaged bank. Each failure must name its row or its cause
 * and leave the stored rows unchanged. It also checks how often progress is reported (under an
 * injected clock), cancellation from the callback, and that every callback runs on the test's own
 * thread. init gives each test function and each data row a fresh directory and bank, while
 * m_fixtures keeps the files the _data functions write.
 */
#include "bank/bankfixture.h"
#include "import/importer.h"
#include "import/xlsreaderprocess.h"

#include "fixtures.h"

#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <sys/stat.h>

using namespace Qt::StringLiterals;
using fixtures::Cells;
using fixtures::Row;

namespace {

// Turns a result into "ok N" or "row R: detail" for QVERIFY2 messages.
QString describe(const ImportResult &r)
{
    return r.ok ? u"ok %1"_s.arg(r.count) : u"row %1: %2"_s.arg(r.row).arg(r.detail);
}

} // namespace

class TestImporter : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void testEmptyingFirstReplacesTheBank_data();
    void testEmptyingFirstReplacesTheBank();
    void testAFailedImportLeavesTheBankAsItWas_data();
    void testAFailedImportLeavesTheBankAsItWas();
    void testFailuresFarDownTheSheetNameTheirRow_data();
    void testFailuresFarDownTheSheetNameTheirRow();
    void testAMillionRowSheetEndingAtRowTwoImportsNothing();
    void testImportsAnXlsWorkbook();
    void testReportsProgressWithTheRowsNumberNowAndThen();
    void testTheCallerHearsFromTheImportWhileTheWorkbookOpens();
    void testAFailureOfTheBankNamesItsCause_data();
    void testAFailureOfTheBankNamesItsCause();
    void testMessagesHaveTheirTexts();

private:
    QString path(const QString &name) const { return m_dir->filePath(name); }
    // Writes the cells to q.xlsx in the per-test directory and imports them; if the fixture cannot
    // be written, it returns a failing result whose detail says so.
    ImportResult import(const Cells &cells, bool emptyFirst = false);

    // Files that _data() functions write, for the whole run.
    QTemporaryDir m_fixtures;
    // Replaced in init before each test and each data row, so no test sees another's files or
    // stored questions.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<BankFixture> m_bank;
};

void TestImporter::initTestCase()
{
    QVERIFY(m_fixtures.isValid());
    setXlsReaderProgram(QStringLiteral(QINGHE_BUILD_XLS_READER));
}

void TestImporter::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_bank = std::make_unique<BankFixture>();
    QVERIFY(m_bank->setUp());
}

ImportResult TestImporter::import(const Cells &cells, bool emptyFirst)
{
    const QString file = path(u"q.xlsx"_s);
    if (!fixtures::writeWorkbook(file, cells))
        return {false, 0, -1, u"fixture not written"_s, {}};
    return importWorkbook(m_bank->bank(), file, emptyFirst);
}

void TestImporter::testEmptyingFirstReplacesTheBank_data()
{
    QTest::addColumn<bool>("emptyFirst");
    QTest::newRow("yes") << true;
    QTest::newRow("no") << false;
}

void TestImporter::testEmptyingFirstReplacesTheBank()
{
    QFETCH(bool, emptyFirst);

    // One question is stored before the import; the expected stems show that, without emptying, it
    // stays in front of the new one.
    m_bank->add(3, u"旧题"_s, true);
    const ImportResult r =
        import(fixtures::questionLayout({{1, u"点"_s, u"问答"_s, u"新题"_s}}), emptyFirst);
    QVERIFY2(r.ok, qPrintable(describe(r)));
    QStringList stems;
    // Field 3 of each stored row, separated by '|', is the stem, as the .xls test's full row
    // shows.
    for (const QString &row : storedRows(m_bank->path()))
        stems << row.section(u'|', 3, 3);
    const QStringList expected =
        emptyFirst ? QStringList{u"新题"_s} : QStringList{u"旧题"_s, u"新题"_s};
    QCOMPARE(stems, expected);
}

void TestImporter::testAFailedImportLeavesTheBankAsItWas_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("emptyFirst");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("detail");

    const auto fixture = [this](const QString &name) { return m_fixtures.filePath(name); };
    QList<Row> good;
    // Five good questions fill sheet rows 2 to 6, so question 6, with only two options, fails in
    // row 7 at G7.
    for (int n = 1; n <= 5; ++n)
        good << Row{n, u"点"_s, u"问答"_s, u"题"_s};
    QVERIFY(fixtures::writeWorkbook(
        fixture(u"split.xlsx"_s),
        fixtures::questionLayout(
            good + QList<Row>{{6, u"点"_s, u"单选"_s, u"题"_s, u"A"_s, {}, u"甲;乙"_s}}, u";"_s)));

    QFile text(fixture(u"text.xlsx"_s));
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.write("不是工作簿");
    text.close();

    const auto question = [](int r, const QByteArray &more = {}) -> QByteArray {
        return "<row r=\"" + QByteArray::number(r) + "\"><c r=\"C" + QByteArray::number(r) +
               "\" t=\"inlineStr\"><is><t>问答</t></is></c>" + more + "</row>";
    };
    fixtures::XlsxParts errorInP1;
    // An error in the parameter cell P1 is reported against row 2, the first data row.
    errorInP1.sheetData = "<row r=\"1\"><c r=\"P1\" t=\"e\"><v>#REF!</v></c></row>";
    QVERIFY(fixtures::writeXlsx(fixture(u"p1.xlsx"_s), errorInP1));
    fixtures::XlsxParts broken;
    // Rows 2 to 4 are sound; row 5's <t> is never closed, so the failure must name row 5 and
    // mention XML.
    broken.sheetData = question(2) + question(3) + question(4) +
                       "<row r=\"5\"><c r=\"C5\" t=\"inlineStr\"><is><t>问答</is></c></row>";
    QVERIFY(fixtures::writeXlsx(fixture(u"broken.xlsx"_s), broken));
    fixtures::XlsxParts huge;
    // Row 3 still holds the parameter Q3: the failure is that of row 5.
    huge.sheetData = question(2) + question(3) + question(4) +
                     question(5, "<c r=\"D5\" t=\"inlineStr\"><is><t>" + QByteArray(3 << 20, 'x') +
                                     "</t></is></c>");
    // D5 holds 3 << 20 = 3,145,728 characters of 'x'; the import must still fail at row 5 and name
    // D5.
    QVERIFY(fixtures::writeXlsx(fixture(u"huge.xlsx"_s), huge));
    fixtures::XlsxParts errorInStem;
    errorInStem.sheetData = question(2, "<c r=\"D2\" t=\"e\"><v>#N/A</v></c>");
    QVERIFY(fixtures::writeXlsx(fixture(u"stem.xlsx"_s), errorInStem));
    // A pipe nobody writes to would block the import for good.
    QVERIFY(::mkfifo(QFile::encodeName(fixture(u"fifo.xlsx"_s)).constData(), 0600) == 0);
    fixtures::XlsxParts outOfRange;
    // A3 is a shared-string cell whose index, 3, lies outside the workbook's shared strings table,
    // as the row's name says; the failure must name A3.
    outOfRange.sheetData = question(2) + question(3, "<c r=\"A3\" t=\"s\"><v>3</v></c>");
    QVERIFY(fixtures::writeXlsx(fixture(u"sst.xlsx"_s), outOfRange));

    // Every case runs both with and without emptying first; the suffix keeps the data row names
    // unique.
    for (const bool emptyFirst : {false, true}) {
        const auto row = [&](const char *name, const QString &file, int r, const QString &detail) {
            const QByteArray tag = name + QByteArray(emptyFirst ? ", emptying first" : "");
            QTest::newRow(tag.constData()) << fixture(file) << emptyFirst << r << detail;
        };
        // A missing file fails at row 0, and its detail contains the file's name.
        row("missing file", u"none.xlsx"_s, 0, u"none.xlsx"_s);
        row("not a workbook", u"text.xlsx"_s, 0, u"作为工作簿读取"_s);
        row("a pipe", u"fifo.xlsx"_s, 0, u"不是普通文件"_s);
        row("error value in P1", u"p1.xlsx"_s, 2, u"#REF!"_s);
        row("split failing in row 7", u"split.xlsx"_s, 7, u"G7"_s);
        row("sheet breaking in row 5", u"broken.xlsx"_s, 5, u"XML"_s);
        row("cell of megabytes in row 5", u"huge.xlsx"_s, 5, u"D5"_s);
        row("error value in a stem", u"stem.xlsx"_s, 2, u"#N/A"_s);
        row("shared string out of range", u"sst.xlsx"_s, 3, u"A3"_s);
    }
}

void TestImporter::testAFailedImportLeavesTheBankAsItWas()
{
    QFETCH(QString, file);
    QFETCH(bool, emptyFirst);
    QFETCH(int, row);
    QFETCH(QString, detail);

    m_bank->add(0, u"旧题一"_s);
    m_bank->add(2, u"旧题二"_s, true);
    // Two questions are stored beforehand; the rows after the failed import must match them
    // exactly, even when emptying first was asked for.
    const QStringList before = storedRows(m_bank->path());

    const ImportResult r = importWorkbook(m_bank->bank(), file, emptyFirst);
    QVERIFY(!r.ok);
    QCOMPARE(r.row, row);
    QVERIFY2(r.detail.contains(detail), qPrintable(r.detail));
    QCOMPARE(storedRows(m_bank->path()), before);

    // The bank is usable afterwards: the transaction is gone.
    QVERIFY(m_bank->add(3, u"之后"_s) > 0);
}

// Megabytes of rows, far more than the reading runs ahead of the storing: a
// failure on either side, early or late, must name its own row and leave the
// bank as it was.
void TestImporter::testFailuresFarDownTheSheetNameTheirRow_data()
{
    QTest::addColumn<QString>("rejected"); // the 题号 a trigger refuses to store
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("detail");

    // Question 2998 sits in sheet row 2999 and has only two options, so the failure comes from
    // reading, late in the sheet.
    QTest::newRow("reading fails at row 2999") << QString() << 2999 << u"G2999"_s;
    // The trigger refuses question 2500, which sits in sheet row 2501, far past the rows already
    // read ahead.
    QTest::newRow("storing fails at row 2501") << u"2500"_s << 2501 << u"拒收"_s;
    // Refusing question 1 makes the very first insert fail, at sheet row 2.
    QTest::newRow("storing fails at once") << u"1"_s << 2 << u"拒收"_s;
}

void TestImporter::testFailuresFarDownTheSheetNameTheirRow()
{
    QFETCH(QString, rejected);
    QFETCH(int, row);
    QFETCH(QString, detail);

    const QString file = m_fixtures.filePath(u"long.xlsx"_s);
    // long.xlsx lies in m_fixtures and is built only once; later data rows reuse it, since it
    // holds 3000 rows with stems of over 1000 characters each.
    if (!QFile::exists(file)) {
        QList<Row> rows;
        const QString stem(1000, u'题');
        for (int n = 1; n <= 3000; ++n)
            rows << Row{n, u"点"_s, u"问答"_s, QString(QString::number(n) + stem)};
        // Index 2997 is question 2998 in sheet row 2999; its G cell splits into only two parts at
        // ";".
        rows[2997] = Row{2998, u"点"_s, u"单选"_s, u"两个选项"_s, u"A"_s, {}, u"甲;乙"_s};
        QVERIFY(fixtures::writeWorkbook(file, fixtures::questionLayout(rows, u";"_s)));
    }
    m_bank->add(0, u"旧题"_s);
    if (!rejected.isEmpty()) {
        // Aborts the insert with the message 拒收 whenever 题号 equals the rejected number, so storing
        // fails on that one row only.
        QVERIFY(runOnBank(m_bank->path(),
                          u"create trigger refuse before insert on t when new.题号='"_s + rejected +
                              u"' begin select raise(abort,'拒收'); end"_s));
    }
    const QStringList before = storedRows(m_bank->path());

    bool elsewhere = false;
    // Records whether any progress call came from a thread other than this test object's;
    // returning true lets the import go on.
    const ImportResult r = importWorkbook(m_bank->bank(), file, false, [&](const QString &, int) {
        elsewhere = elsewhere || QThread::currentThread() != thread();
        return true;
    });
    QVERIFY(!r.ok);
    QCOMPARE(r.row, row);
    QVERIFY2(r.detail.contains(detail), qPrintable(r.detail));
    QVERIFY2(!elsewhere, "progress came from another thread");
    // A refused row is reported through row and detail like any other row failure, so bankFailure
    // stays empty.
    QCOMPARE(r.bankFailure, QString()); // a row the bank refuses is the row's failure
    QCOMPARE(storedRows(m_bank->path()), before);
}

void TestImporter::testAMillionRowSheetEndingAtRowTwoImportsNothing()
{
    fixtures::XlsxParts parts;
    // Reserves 70 MiB up front, since the loop below appends close to a million row elements.
    parts.sheetData.reserve(70 << 20);
    // Only a header type cell and no row 2, so C2 is blank and the data ends before the first
    // question.
    parts.sheetData += "<row r=\"1\"><c r=\"C1\" t=\"inlineStr\"><is><t>题型</t></is></c></row>";
    for (int r = 3; r <= 1000000; ++r) {
        const QByteArray n = QByteArray::number(r);
        parts.sheetData += "<row r=\"" + n + "\"><c r=\"C" + n +
                           "\" t=\"inlineStr\"><is><t>问答</t></is></c></row>";
    }
    QVERIFY(fixtures::writeXlsx(path(u"million.xlsx"_s), parts));
    m_bank->add(1, u"旧题"_s);

    // Emptying first still empties the bank even though nothing is imported, so the old question
    // is gone and the count is 0.
    const ImportResult r = importWorkbook(m_bank->bank(), path(u"million.xlsx"_s), true);
    QVERIFY2(r.ok, qPrintable(describe(r)));
    QCOMPARE(r.count, 0);
    QCOMPARE(storedRows(m_bank->path()), QStringList());
}

void TestImporter::testImportsAnXlsWorkbook()
{
    const ImportResult r =
        importWorkbook(m_bank->bank(), QStringLiteral(QINGHE_TEST_DATA_DIR "/questions.xls"), true);
    QVERIFY2(r.ok, qPrintable(describe(r)));
    QCOMPARE(r.count, 5);
    const QStringList rows = storedRows(m_bank->path());
    QCOMPARE(
        rows[0],
        u"1|力学|0|下列单位中，属于力的单位的是（  ）|B|力的单位是牛顿|八年级下册|千克|牛顿|焦耳|瓦特||"_s);
    // Field 4 is the answer; the true/false questions in rows 2 and 3 are stored as √ and ×.
    QCOMPARE(rows[2].section(u'|', 4, 4), u"√"_s);
    QCOMPARE(rows[3].section(u'|', 4, 4), u"×"_s);
}

void TestImporter::testReportsProgressWithTheRowsNumberNowAndThen()
{
    QList<Row> rows;
    for (int i = 1; i <= 100; ++i)
        rows.append(Row{u"Q%1"_s.arg(i), u"点"_s, u"问答"_s, u"题干"_s});
    QVERIFY(fixtures::writeWorkbook(path(u"q.xlsx"_s), fixtures::questionLayout(rows)));

    // Each row takes 10 ms: a report for the first row, then every third.
    qint64 now = 0;
    // Question numbers are the texts Q1 to Q100, so each report shows which row was just read.
    QStringList reported;
    const ImportResult r = importWorkbook(
        m_bank->bank(), path(u"q.xlsx"_s), false,
        [&reported](const QString &number, int stored) {
            if (!number.isNull()) // null: nothing new yet, only a chance to repaint
                reported.append(number + u':' + QString::number(stored));
            return true;
        },
        [&now] { return std::exchange(now, now + 10); });
    QVERIFY2(r.ok, qPrintable(describe(r)));
    QCOMPARE(r.count, 100);
    QStringList expected;
    // The second value is the number already stored when the row's number is reported: Q1:0, Q4:3,
    // and so on up to Q100:99, which makes 34 reports.
    for (int i = 1; i <= 100; i += 3)
        expected.append(u"Q%1:%2"_s.arg(i).arg(i - 1));
    QCOMPARE(reported, expected);

    // Answering false stops the import; emptying the bank goes with it.
    qint64 clock = 0;
    // With the same pacing, the reports carry 0, 3, … 39 stored; the one with 42 stored gets
    // false, and the import stops.
    const ImportResult stopped = importWorkbook(
        m_bank->bank(), path(u"q.xlsx"_s), true,
        [](const QString &number, int stored) { return number.isNull() || stored < 40; },
        [&clock] { return std::exchange(clock, clock + 10); });
    QVERIFY(!stopped.ok);
    QVERIFY(stopped.cancelled);
    QCOMPARE(stopped.detail, QString());
    // The stopped import empties nothing: the 100 questions from the first import are all still
    // there.
    QCOMPARE(storedRows(m_bank->path()).size(), 100);
}

void TestImporter::testTheCallerHearsFromTheImportWhileTheWorkbookOpens()
{
    // A stand-in .xls reader that takes its time before it answers.
    QFile file(path(u"slow.xls"_s));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Eight header bytes followed by "slow", so the file goes to the fake reader program as an
    // .xls.
    file.write(QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + "slow");
    file.close();
    // The fake reader is set only for this call; the real reader is restored before any check can
    // fail, so later tests use the built reader again.
    setXlsReaderProgram(QStringLiteral(FAKE_XLS_READER));

    int waiting = 0;
    bool elsewhere = false;
    const ImportResult r =
        importWorkbook(m_bank->bank(), file.fileName(), false, [&](const QString &number, int) {
            // Null numbers arrive while the reader is still running, before any row exists.
            waiting += number.isNull() ? 1 : 0;
            elsewhere = elsewhere || QThread::currentThread() != thread();
            return true;
        });
    setXlsReaderProgram(QStringLiteral(QINGHE_BUILD_XLS_READER));
    QVERIFY2(r.ok, qPrintable(describe(r)));
    QCOMPARE(r.count, 0);
    QVERIFY(waiting > 0); // so the window could repaint
    QVERIFY(!elsewhere);
}

void TestImporter::testAFailureOfTheBankNamesItsCause_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<bool>("emptyFirst");
    QTest::addColumn<QString>("cause");

    for (const bool emptyFirst : {false, true}) {
        const QByteArray tag = emptyFirst ? ", emptying first" : "";
        QTest::newRow(QByteArray("read-only bank" + tag).constData())
            << u"read-only"_s << emptyFirst << u"题库文件是只读的，不能写入。"_s;
        QTest::newRow(QByteArray("damaged bank" + tag).constData())
            << u"damaged"_s << emptyFirst << u"题库文件已损坏。"_s;
    }
}

void TestImporter::testAFailureOfTheBankNamesItsCause()
{
    QFETCH(QString, damage);
    QFETCH(bool, emptyFirst);
    QFETCH(QString, cause);

    QVERIFY(fixtures::writeWorkbook(
        path(u"q.xlsx"_s), fixtures::questionLayout({Row{1, u"点"_s, u"问答"_s, u"题"_s}})));
    // 200 stems of 500 characters make the bank file span many pages, so the overwritten second
    // half reaches the table's data.
    for (int i = 0; i < 200; ++i)
        m_bank->add(0, QString(500, u'旧'));
    QuestionBank bank;
    QString error;
    if (damage == u"read-only") {
        QVERIFY2(m_bank->reopenReadOnly(bank, &error), qPrintable(error));
    } else {
        // Garbage over the later half of the file: pages of the table's
        // tree, past the schema pages the bank reads when it opens.
        m_bank->bank().close();
        QFile file(m_bank->path());
        QVERIFY(file.open(QIODevice::ReadWrite));
        // Half the file size, rounded down to a 4096-byte boundary; a 300,000-byte file would be
        // overwritten from 147,456 to its end with 0xA5 bytes.
        const qint64 from = file.size() / 2 / 4096 * 4096;
        QVERIFY(file.seek(from));
        file.write(QByteArray(int(file.size() - from), '\xA5'));
        file.close();
        // The damaged file must still open, so the failure only shows once the import writes.
        QVERIFY2(bank.open(m_bank->path(), &error), qPrintable(error));
    }

    // Imports into the read-only or damaged bank opened above, not the fixture's own connection.
    const ImportResult r = importWorkbook(bank, path(u"q.xlsx"_s), emptyFirst);
    QVERIFY(!r.ok);
    QCOMPARE(r.bankFailure, cause);
    // The user's message puts the fixed prefix in front of the cause.
    QCOMPARE(importFailureMessage(r), u"导入失败，题库未做任何改动："_s + cause);
    QVERIFY(!r.detail.isEmpty()); // SQLite's own words go with it
}

void TestImporter::testMessagesHaveTheirTexts()
{
    // The texts the user sees after an import; the failure text names the row it stopped at.
    QCOMPARE(importSuccessMessage(10), u"已成功导入 10 条记录！"_s);
    ImportResult failed;
    failed.row = 7;
    QCOMPARE(importFailureMessage(failed), u"在导入到第7行时发生错误，请检查!！"_s);
}

QTEST_GUILESS_MAIN(TestImporter)
#include "tst_importer.moc"
