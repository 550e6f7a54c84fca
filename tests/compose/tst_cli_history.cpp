/*
 * Runs the command-line tool in a fixture folder and checks what it records about each composed
 * paper. Covered are: reprinting a recorded paper, listing and deleting records, a compose that
 * fails or whose record the bank refuses, warnings about repeated questions, quota commands, usage
 * errors, and the 使用次数 statistics. Each test builds its own fixture and calls runCli for every
 * command, then inspects exit codes, standard output and standard error, written files, or the
 * bank through peek and runOnBank. Exit code 1 marks a command that ran but failed, and exit code
 * 2 marks wrong usage.
 */
#include "bank/enginebank.h"
#include "clirun.h"
#include "composefixture.h"

#include <QFile>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

// qinghe-cli papers, reprint, quota and the 使用次数 statistics, run as a
// teacher would from a terminal.

class TestCliHistory : public QObject
{
    Q_OBJECT

private slots:
    // Each _data slot only calls engineRows(), so the test after it runs once for every row that
    // engineRows adds.
    void testComposeRecordsAndReprintWritesTheSameFiles_data() { engineRows(); }
    void testComposeRecordsAndReprintWritesTheSameFiles();
    void testPapersListsNewestFirstAndDeletes_data() { engineRows(); }
    void testPapersListsNewestFirstAndDeletes();
    void testFailedComposeRecordsNothingAndUnrecordablePaperIsKept();
    void testRepeatsAreToldOnStandardError_data() { engineRows(); }
    void testRepeatsAreToldOnStandardError();
    void testQuotaCommands_data() { engineRows(); }
    void testQuotaCommands();
    void testWrongUsage_data();
    void testWrongUsage();
    void testUsageCountsAsStatistics_data() { engineRows(); }
    void testUsageCountsAsStatistics();

private:
    static QByteArray readAll(const QString &path);
};

// A file that cannot be opened reads as an empty array, so two missing files compare equal.
QByteArray TestCliHistory::readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void TestCliHistory::testComposeRecordsAndReprintWritesTheSameFiles()
{
    QINGHE_COMPOSE_FIXTURE(fixture);
    const CliBank cliBank(fixture);
    QVERIFY(fixture.addAnswered(0, u"单"_s, {u"甲"_s, u"乙"_s, u"丙"_s}, u"A"_s, u"析"_s));
    QVERIFY(fixture.addMany(2, u"判"_s, 3));
    fixture.set(u"sjmc"_s, u"周测"_s);
    const CliRun composed =
        runCli(fixture.path(), {u"compose"_s, u"-o"_s, u"卷.docx"_s, u"--versions"_s, u"2"_s,
                                u"--key"_s, u"答案.docx"_s});
    QCOMPARE(composed.exitCode, 0);
    QCOMPARE(composed.err, QString());

    // The paper prints the same after its question and the settings changed.
    QVERIFY(runOnBank(fixture.bankPath(), u"update t set 题干='新', A='新'"_s));
    fixture.set(u"sjmc"_s, u"别的"_s);
    // Record 1 is the only compose in this test.
    const CliRun reprint = runCli(fixture.path(), {u"reprint"_s, u"1"_s, u"-o"_s, u"重印.docx"_s,
                                                   u"--key"_s, u"重印答案.docx"_s});
    QCOMPARE(reprint.exitCode, 0);
    QCOMPARE(reprint.err, QString());
    const QString dir = fixture.path() + u'/';
    // With --versions 2, -o 卷.docx gives 卷-A.docx and 卷-B.docx while the key stays one file, and
    // reprint names its output the same way.
    for (const auto &[was, now] :
         {std::pair{u"卷-A.docx"_s, u"重印-A.docx"_s}, std::pair{u"卷-B.docx"_s, u"重印-B.docx"_s},
          std::pair{u"答案.docx"_s, u"重印答案.docx"_s}}) {
        // The non-empty check comes first because readAll gives an empty array for a missing file,
        // and two missing files would pass the comparison below.
        QVERIFY2(!readAll(dir + was).isEmpty(), qPrintable(was));
        QVERIFY2(readAll(dir + now) == readAll(dir + was), qPrintable(now));
    }
    // With more than one version, the bare -o name itself is not written.
    QVERIFY(!QFile::exists(dir + u"重印.docx"_s));

    // An unknown id is a runtime failure (exit 1, not the usage code 2), and no output file is
    // written.
    const CliRun unknown = runCli(fixture.path(), {u"reprint"_s, u"7"_s, u"-o"_s, u"x.docx"_s});
    QCOMPARE(unknown.exitCode, 1);
    QCOMPARE(unknown.err, u"没有编号为 7 的试卷记录\n"_s);
    QVERIFY(!QFile::exists(dir + u"x.docx"_s));
}

void TestCliHistory::testPapersListsNewestFirstAndDeletes()
{
    QINGHE_COMPOSE_FIXTURE(fixture);
    const CliBank cliBank(fixture);
    QVERIFY(fixture.addMany(0, u"单"_s, 4));
    QVERIFY(fixture.addMany(3, u"问"_s, 2));
    fixture.set(u"sjmc"_s, u"第一\t卷"_s);
    QCOMPARE(runCli(fixture.path(), {u"compose"_s, u"-o"_s, u"1.docx"_s}).exitCode, 0);
    fixture.set(u"sjmc"_s, u"第二卷"_s);
    QCOMPARE(runCli(fixture.path(), {u"compose"_s, u"-o"_s, u"2.docx"_s, u"--versions"_s, u"3"_s})
                 .exitCode,
             0);

    const CliRun listed = runCli(fixture.path(), {u"papers"_s});
    QCOMPARE(listed.exitCode, 0);
    const QStringList lines = listed.out.split(u'\n', Qt::SkipEmptyParts);
    // One header line plus one row per compose.
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines[0], u"编号\t时间\t标题\t版本数\t题数"_s);
    // Newest first: record 2 leads with its time as yyyy-MM-dd HH:mm:ss, 3 versions and 6
    // questions (4 single plus 2 essay).
    static const QRegularExpression row(
        u"^2\t\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\t第二卷\t3\t6$"_s);
    QVERIFY2(row.match(lines[1]).hasMatch(), qPrintable(lines[1]));
    QVERIFY2(lines[2].endsWith(u"\t第一 卷\t1\t6"_s), qPrintable(lines[2]));

    const CliRun deleted = runCli(fixture.path(), {u"papers"_s, u"--delete"_s, u"2"_s});
    QCOMPARE(deleted.exitCode, 0);
    QCOMPARE(deleted.out, u"已删除试卷记录 2\n"_s);
    // After the delete, only the header and record 1 remain, so there are two newlines.
    QCOMPARE(runCli(fixture.path(), {u"papers"_s}).out.count(u'\n'), 2);
    const CliRun again = runCli(fixture.path(), {u"papers"_s, u"--delete"_s, u"2"_s});
    QCOMPARE(again.exitCode, 1);
    QCOMPARE(again.err, u"没有编号为 2 的试卷记录\n"_s);
}

void TestCliHistory::testFailedComposeRecordsNothingAndUnrecordablePaperIsKept()
{
    // A plain fixture without CliBank, run once rather than once per engine row.
    ComposeFixture fixture;
    QVERIFY(fixture.isReady());
    QVERIFY(fixture.addMany(2, u"判"_s, 2));
    // Font size 0 makes compose exit 1, and the zero row count shows a failed compose leaves no
    // record.
    fixture.set(u"ftmnr_fontSize"_s, 0);
    QCOMPARE(runCli(fixture.path(), {u"compose"_s, u"-o"_s, u"卷.docx"_s}).exitCode, 1);
    QCOMPARE(peek(fixture.bankPath(), u"select count(*) from papers"_s).toInt(), 0);

    // A bank that refuses the record still gives the paper.
    fixture.set(u"ftmnr_fontSize"_s, 12);
    // The trigger aborts every insert into papers. Compose still exits 0 and writes the file, and
    // it reports the trigger's message on standard error.
    QVERIFY(runOnBank(fixture.bankPath(), u"create trigger no_papers before insert on papers "
                                          u"begin select raise(abort, '不收记录'); end"_s));
    const CliRun run = runCli(fixture.path(), {u"compose"_s, u"-o"_s, u"卷.docx"_s});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.err, u"qinghe-cli compose: 试卷未记入试卷记录：不收记录\n"_s);
    QVERIFY(QFile::exists(fixture.path() + u"/卷.docx"_s));
}

void TestCliHistory::testRepeatsAreToldOnStandardError()
{
    QINGHE_COMPOSE_FIXTURE(fixture);
    const CliBank cliBank(fixture);
    QVERIFY(fixture.addMany(1, u"多"_s, 3));
    // Two of the three type-1 questions go on each paper, and avoidRecent 3 bars recent ones. The
    // first paper uses 2, which leaves 1 unused, so the second paper must repeat 1. That is the
    // count in the message.
    fixture.setRandomCounts(0, 2, 0, 0);
    fixture.set(u"avoidRecent"_s, 3);
    QCOMPARE(runCli(fixture.path(), {u"compose"_s, u"-o"_s, u"1.docx"_s}).err, QString());
    const CliRun second = runCli(fixture.path(), {u"compose"_s, u"-o"_s, u"2.docx"_s});
    QCOMPARE(second.exitCode, 0);
    QCOMPARE(second.err, u"多选：未在最近试卷中出现的题目不够，重复使用了 1 题\n"_s);
}

void TestCliHistory::testQuotaCommands()
{
    QINGHE_COMPOSE_FIXTURE(fixture);
    const CliBank cliBank(fixture);
    // Three type-0 questions: two on 电路 and one on 力学, which become the 可用 figures listed below.
    for (const QString &point : {u"电路"_s, u"电路"_s, u"力学"_s}) {
        Question q = ComposeFixture::question(0, point, {}, false);
        q.知识点 = point;
        QVERIFY(fixture.add(q));
    }
    // The flagged question is not counted in 可用, so 力学 shows 1.
    QVERIFY(fixture.add(0, u"固定"_s, {}, true)); // flagged: not available to a quota
    const auto quota = [&](const QStringList &args) {
        return runCli(fixture.path(), QStringList{u"quota"_s} + args);
    };
    QCOMPARE(quota({u"set"_s, u"单选"_s, u"电路"_s, u"3"_s}).exitCode, 0);
    // A type can be given by name or by index, and 0 here means the same type as 单选.
    QCOMPARE(quota({u"set"_s, u"0"_s, u"力学"_s, u"1"_s}).exitCode, 0);
    // A quota is accepted even for a point with no questions, and it lists 可用 0.
    QCOMPARE(quota({u"set"_s, u"问答"_s, u"光学"_s, u"2"_s}).exitCode, 0);
    // The same type and point again replaces the count 3 with 2 rather than adding a row.
    QCOMPARE(quota({u"set"_s, u"单选"_s, u"电路"_s, u"2"_s}).exitCode, 0); // replaces
    QCOMPARE(quota({u"list"_s}).out, u"题型\t知识点\t数量\t可用\n"
                                     u"单选\t力学\t1\t1\n"
                                     u"单选\t电路\t2\t2\n"
                                     u"问答\t光学\t2\t0\n"_s);
    // A count of 0 removes the row, and clear with a type removes that type's rows.
    QCOMPARE(quota({u"set"_s, u"单选"_s, u"力学"_s, u"0"_s}).exitCode, 0);
    QCOMPARE(quota({u"clear"_s, u"问答"_s}).exitCode, 0);
    QCOMPARE(quota({u"list"_s}).out, u"题型\t知识点\t数量\t可用\n单选\t电路\t2\t2\n"_s);
    // clear without a type removes every quota, leaving only the header.
    QCOMPARE(quota({u"clear"_s}).exitCode, 0);
    QCOMPARE(quota({u"list"_s}).out, u"题型\t知识点\t数量\t可用\n"_s);
}

void TestCliHistory::testWrongUsage_data()
{
    // Each row gives the arguments and a fragment that standard error must contain.
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message");

    QTest::newRow("reprint without id")
        << QStringList{u"reprint"_s, u"-o"_s, u"a.docx"_s} << u"缺少试卷编号"_s;
    QTest::newRow("reprint without -o") << QStringList{u"reprint"_s, u"1"_s} << u"缺少-o"_s;
    QTest::newRow("reprint bad id")
        << QStringList{u"reprint"_s, u"x1"_s, u"-o"_s, u"a.docx"_s} << u"未知参数 x1"_s;
    QTest::newRow("papers bad delete")
        << QStringList{u"papers"_s, u"--delete"_s, u"-3"_s} << u"编号应为正整数"_s;
    QTest::newRow("quota unknown type")
        << QStringList{u"quota"_s, u"set"_s, u"填空"_s, u"电路"_s, u"1"_s} << u"未知题型 填空"_s;
    // 4 is rejected like an unknown name, because the accepted type indices here are 0 to 3.
    QTest::newRow("quota type out of range")
        << QStringList{u"quota"_s, u"clear"_s, u"4"_s} << u"未知题型 4"_s;
    QTest::newRow("quota negative count")
        << QStringList{u"quota"_s, u"set"_s, u"单选"_s, u"电路"_s, u"-1"_s} << u"数量应为"_s;
    QTest::newRow("quota without action") << QStringList{u"quota"_s} << u"缺少 set"_s;
}

void TestCliHistory::testWrongUsage()
{
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    ComposeFixture fixture;
    QVERIFY(fixture.isReady());
    const CliRun run = runCli(fixture.path(), args);
    // Usage errors exit 2 and print nothing on standard output.
    QCOMPARE(run.exitCode, 2);
    QCOMPARE(run.out, QString());
    QVERIFY2(run.err.contains(message), qPrintable(run.err));
}

void TestCliHistory::testUsageCountsAsStatistics()
{
    QINGHE_COMPOSE_FIXTURE(fixture);
    const CliBank cliBank(fixture);
    QVERIFY(fixture.addMany(2, u"判"_s, 3));
    // Two of the three type-2 questions per paper, with avoidRecent 1.
    fixture.setRandomCounts(0, 0, 2, 0);
    fixture.set(u"avoidRecent"_s, 1);
    // Two composes with fixed seeds, each in two versions.
    for (const QString &seed : {u"1"_s, u"2"_s}) {
        QCOMPARE(runCli(fixture.path(), {u"compose"_s, u"-o"_s, u"p.docx"_s, u"--seed"_s, seed,
                                         u"--versions"_s, u"2"_s})
                     .exitCode,
                 0);
    }
    // Four questions printed on two papers of two versions: one twice, each paper once.
    const CliRun stats = runCli(fixture.path(), {u"stats"_s, u"使用次数"_s});
    // Versions of one paper count as one use. Two papers of 2 questions each make 4 uses over 3
    // questions, giving 2, 1, 1 rather than 4, 2, 2.
    QCOMPARE(stats.exitCode, 0);
    QStringList lines = stats.out.split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.value(0), u"编号\t题型\t知识点\t题干\t使用次数"_s);
    QCOMPARE(lines.size(), 4);
    // The question used twice is listed first, after the header.
    QVERIFY2(lines[1].endsWith(u"\t2"_s), qPrintable(lines[1]));
    QVERIFY(lines[2].endsWith(u"\t1"_s) && lines[3].endsWith(u"\t1"_s));
}

// Runs the test class without a GUI application object.
QTEST_GUILESS_MAIN(TestCliHistory)
#include "tst_cli_history.moc"
