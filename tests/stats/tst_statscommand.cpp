/*
 * Runs the command-line tool's stats subcommand in the directory of a test bank and checks its
 * exit code, standard output and standard error. init gives every test a fresh fixture, and tests
 * that need data call addSmallBank before runCli. Tests expect exit code 0 on success, 2 for wrong
 * usage and 1 when the bank or a view is missing.
 */
#include "statsbank.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "clirun.h"

#include <memory>

using namespace Qt::StringLiterals;

namespace {

} // namespace

class TestStatsCommand : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void testPrintsEachGroupingAsTabSeparatedRows_data();
    void testPrintsEachGroupingAsTabSeparatedRows();
    void testWrongUsageIsRefused_data();
    void testWrongUsageIsRefused();
    void testMissingBankFailsAndCreatesNothing();
    void testMissingViewFailsWithTheEngineMessage();
    void testControlCharactersInAValueKeepItOnItsRow();

private:
    // The bank tkb.mdb in a directory of its own, where the command runs.
    std::unique_ptr<BankFixture> m_fixture;
    // Absolute directory holding the fixture's bank, taken from its path in init.
    QString m_dir;
};

// QTest calls init before each test function, so no test sees another's data. A failed setUp fails
// that test.
void TestStatsCommand::init()
{
    m_fixture = std::make_unique<BankFixture>();
    QVERIFY(m_fixture->setUp());
    m_dir = QFileInfo(m_fixture->path()).absolutePath();
}

void TestStatsCommand::testPrintsEachGroupingAsTabSeparatedRows_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("printed");

    // The no-argument run and the 题型 run expect the same text, so 题型 is the default grouping.
    // Output is a title line, then one line per row with fields split by tabs.
    const QString byType = u"题型\t数量\n单选\t3\n多选\t1\n判断\t1\n问答\t1\n"_s;
    QTest::newRow("default") << QStringList{u"stats"_s} << byType;
    QTest::newRow("题型") << QStringList{u"stats"_s, u"题型"_s} << byType;
    // A question with no knowledge point prints an empty first field, so the line starts with a
    // tab.
    QTest::newRow("知识点") << QStringList{u"stats"_s, u"知识点"_s}
                            << u"知识点\t数量\n\t1\n光学\t2\n力学\t3\n"_s;
    // Unlike the dialog, every row carries its full values.
    QTest::newRow("题型-知识点")
        << QStringList{u"stats"_s, u"题型-知识点"_s}
        << u"题型\t知识点\t数量\n单选\t光学\t1\n单选\t力学\t2\n多选\t力学\t1\n判断\t光学\t1\n"
           u"问答\t\t1\n"_s;
    QTest::newRow("知识点-题型")
        << QStringList{u"stats"_s, u"知识点-题型"_s}
        << u"知识点\t题型\t数量\n\t问答\t1\n光学\t单选\t1\n光学\t判断\t1\n力学\t单选\t2\n"
           u"力学\t多选\t1\n"_s;
}

void TestStatsCommand::testPrintsEachGroupingAsTabSeparatedRows()
{
    QFETCH(QStringList, args);
    QFETCH(QString, printed);
    addSmallBank(*m_fixture);

    const CliRun run = runCli(m_dir, args);

    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.out, printed);
    QCOMPARE(run.err, QString());
}

void TestStatsCommand::testWrongUsageIsRefused_data()
{
    QTest::addColumn<QStringList>("args");

    // Each case must exit with 2, print nothing on standard output, and show the usage line on
    // standard error. The query name is refused just as the model's name lookup refuses it.
    QTest::newRow("unknown grouping") << QStringList{u"stats"_s, u"章节"_s};
    QTest::newRow("query name") << QStringList{u"stats"_s, u"题型数量"_s};
    QTest::newRow("two groupings") << QStringList{u"stats"_s, u"题型"_s, u"知识点"_s};
}

void TestStatsCommand::testWrongUsageIsRefused()
{
    QFETCH(QStringList, args);
    addSmallBank(*m_fixture);

    const CliRun run = runCli(m_dir, args);

    QCOMPARE(run.exitCode, 2);
    QCOMPARE(run.out, QString());
    QVERIFY2(run.err.contains(u"qinghe-cli stats [题型|知识点|题型-知识点|知识点-题型|使用次数]"_s),
             qPrintable(run.err));
}

// Without tkb.mdb the command fails with 1, names the file, and must leave the empty directory
// empty.
void TestStatsCommand::testMissingBankFailsAndCreatesNothing()
{
    QTemporaryDir empty;
    const CliRun run = runCli(empty.path(), {u"stats"_s});

    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.out, QString());
    QVERIFY2(run.err.contains(u"tkb.mdb"_s), qPrintable(run.err));
    QCOMPARE(QDir(empty.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
}

// Only the view for 知识点-题型 is dropped. That grouping fails and passes the engine's no-such-table
// text to standard error, while 题型-知识点 still succeeds.
void TestStatsCommand::testMissingViewFailsWithTheEngineMessage()
{
    addSmallBank(*m_fixture);
    QString error;
    QVERIFY2(runOnBank(m_fixture->path(), u"drop view "_s + StatisticsQueryNames[3], &error),
             qPrintable(error));

    const CliRun failed = runCli(m_dir, {u"stats"_s, u"知识点-题型"_s});
    QCOMPARE(failed.exitCode, 1);
    QCOMPARE(failed.out, QString());
    QVERIFY2(failed.err.contains(u"no such table: "_s + StatisticsQueryNames[3]),
             qPrintable(failed.err));

    QCOMPARE(runCli(m_dir, {u"stats"_s, u"题型-知识点"_s}).exitCode, 0);
}

void TestStatsCommand::testControlCharactersInAValueKeepItOnItsRow()
{
    // The fixture is not filled with addSmallBank, so this one question gives the single count of
    // 1.
    m_fixture->add(0, u"题干"_s, false, u"力\t学\n第一\r节"_s);

    const CliRun run = runCli(m_dir, {u"stats"_s, u"知识点"_s});

    QCOMPARE(run.exitCode, 0);
    // Each tab, newline and carriage return in the value becomes a space, so it stays one field on
    // one line.
    QCOMPARE(run.out, u"知识点\t数量\n力 学 第一 节\t1\n"_s);
}

QTEST_GUILESS_MAIN(TestStatsCommand)
#include "tst_statscommand.moc"
