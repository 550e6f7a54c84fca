// Which bank qinghe-cli works on: --bank (before or after the command),
// QINGHE_BANK, else tkb.mdb here; and every command on a server's bank.
#include "clirun.h"
#include "compose/settingsfile.h"
#include "import/fixtures.h"
#include "pgtestdb.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

using Run = CliRun;

// qinghe-cli in folder with QINGHE_BANK set to bankVariable (unset when empty).
Run cli(const QString &folder, const QStringList &args, const QString &bankVariable = {})
{
    return runCli(folder, args, bankVariable, 120000);
}

QStringList files(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

} // namespace

class TestCliBank : public QObject
{
    Q_OBJECT

private slots:
    void testChoosesTheBank_data();
    void testChoosesTheBank();
    void testRefusesAnUnusableLocation_data();
    void testRefusesAnUnusableLocation();
    void testDoubleDashEndsTheOption();
    void testCopyIgnoresTheChosenBank();
    void testEveryCommandWorksOnAServerBank();
    void testHelpNamesTheOptionAndTheVariable();
};

void TestCliBank::testChoosesTheBank_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("variable");
    QTest::addColumn<QString>("made"); // the one bank file init makes

    QTest::newRow("nothing: tkb.mdb") << QStringList{u"init"_s} << QString() << u"tkb.mdb"_s;
    QTest::newRow("before the command")
        << QStringList{u"--bank"_s, u"a.mdb"_s, u"init"_s} << QString() << u"a.mdb"_s;
    QTest::newRow("after the command")
        << QStringList{u"init"_s, u"--bank"_s, u"a.mdb"_s} << QString() << u"a.mdb"_s;
    QTest::newRow("--bank=") << QStringList{u"init"_s, u"--bank=a.mdb"_s} << QString()
                             << u"a.mdb"_s;
    QTest::newRow("QINGHE_BANK") << QStringList{u"init"_s} << u"b.mdb"_s << u"b.mdb"_s;
    QTest::newRow("--bank outranks QINGHE_BANK")
        << QStringList{u"--bank"_s, u"a.mdb"_s, u"init"_s} << u"b.mdb"_s << u"a.mdb"_s;
}

void TestCliBank::testChoosesTheBank()
{
    QFETCH(QStringList, args);
    QFETCH(QString, variable);
    QFETCH(QString, made);
    QTemporaryDir dir;

    const Run init = cli(dir.path(), args, variable);
    QVERIFY2(init.exitCode == 0, qPrintable(init.err));
    QCOMPARE(files(dir.path()), QStringList{made});
    QVERIFY2(init.out.contains(made), qPrintable(init.out));

    // Every other command reads the same bank: a bank elsewhere is not found.
    QStringList stats = args;
    stats.replace(stats.indexOf(u"init"_s), u"stats"_s);
    QCOMPARE(cli(dir.path(), stats, variable).exitCode, 0);
    QDir(dir.path()).rename(made, u"moved.mdb"_s);
    const Run missing = cli(dir.path(), stats, variable);
    QCOMPARE(missing.exitCode, 1);
    QVERIFY2(missing.err.contains(made), qPrintable(missing.err));
}

void TestCliBank::testRefusesAnUnusableLocation_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("variable");
    QTest::addColumn<QString>("message");

    const QString withPassword = u"postgresql://teacher:secret@127.0.0.1/bank"_s;
    QTest::newRow("password in --bank")
        << QStringList{u"--bank"_s, withPassword, u"init"_s} << QString() << u"PGPASSWORD"_s;
    QTest::newRow("password in QINGHE_BANK")
        << QStringList{u"stats"_s} << withPassword << u"~/.pgpass"_s;
    QTest::newRow("no database") << QStringList{u"init"_s, u"--bank"_s, u"postgresql://h"_s}
                                 << QString() << u"postgresql://用户@服务器"_s;
    QTest::newRow("--bank without a value")
        << QStringList{u"init"_s, u"--bank"_s} << QString() << u"--bank"_s;
}

void TestCliBank::testRefusesAnUnusableLocation()
{
    QFETCH(QStringList, args);
    QFETCH(QString, variable);
    QFETCH(QString, message);
    QTemporaryDir dir;

    const Run run = cli(dir.path(), args, variable);

    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.err.contains(message), qPrintable(run.err));
    QVERIFY(!run.err.contains(u"secret"_s));
    QCOMPARE(files(dir.path()), QStringList());
}

// After "--" a "--bank" is text for the command, such as the text to search.
void TestCliBank::testDoubleDashEndsTheOption()
{
    QTemporaryDir dir;
    const QString workbook = dir.filePath(u"questions.xlsx"_s);
    const QList<fixtures::Row> rows{
        fixtures::Row{u"Q1"_s, u"命令"_s, u"单选"_s, u"选项 --bank 选的是什么"_s, u"A"_s,
                      QVariant(), u"题库"_s, u"试卷"_s, u"设置"_s, u"窗口"_s},
        fixtures::Row{u"Q2"_s, u"命令"_s, u"单选"_s, u"别的题"_s, u"A"_s, QVariant(), u"甲"_s,
                      u"乙"_s, u"丙"_s, u"丁"_s}};
    QVERIFY(fixtures::writeWorkbook(workbook, fixtures::questionLayout(rows)));
    QCOMPARE(cli(dir.path(), {u"--bank"_s, u"a.mdb"_s, u"init"_s}).exitCode, 0);
    QCOMPARE(cli(dir.path(), {u"import"_s, workbook, u"--bank=a.mdb"_s}).exitCode, 0);

    for (const QStringList &args :
         {QStringList{u"--bank"_s, u"a.mdb"_s, u"search"_s, u"--"_s, u"--bank"_s},
          QStringList{u"search"_s, u"--bank=a.mdb"_s, u"--"_s, u"--bank"_s}}) {
        const Run found = cli(dir.path(), args);
        QVERIFY2(found.exitCode == 0, qPrintable(found.err));
        QCOMPARE(found.out.count(u'\n'), 2); // the header and the one row
        QVERIFY(found.out.contains(u"选项 --bank 选的是什么"_s));
    }
    const Run missing = cli(dir.path(), {u"search"_s, u"--bank"_s});
    QCOMPARE(missing.exitCode, 2);
    QVERIFY2(missing.err.contains(u"--bank"_s), qPrintable(missing.err));
    QCOMPARE(files(dir.path()), (QStringList{u"a.mdb"_s, u"questions.xlsx"_s}));
}

// copy names both its banks: a QINGHE_BANK that could not be used is not its concern.
void TestCliBank::testCopyIgnoresTheChosenBank()
{
    QTemporaryDir dir;
    QCOMPARE(cli(dir.path(), {u"--bank"_s, u"a.mdb"_s, u"init"_s}).exitCode, 0);
    const Run copy = cli(dir.path(), {u"copy"_s, u"a.mdb"_s, u"b.mdb"_s},
                         u"postgresql://teacher:secret@127.0.0.1/bank"_s);
    QVERIFY2(copy.exitCode == 0, qPrintable(copy.err));
    QVERIFY(files(dir.path()).contains(u"b.mdb"_s));
}

void TestCliBank::testEveryCommandWorksOnAServerBank()
{
    QINGHE_NEW_PG_DATABASE(url);
    QTemporaryDir dir;
    const QString workbook = dir.filePath(u"questions.xlsx"_s);
    QList<fixtures::Row> rows;
    for (int i = 1; i <= 6; ++i)
        rows.append(fixtures::Row{u"Q%1"_s.arg(i), i <= 3 ? u"力学"_s : u"热学"_s, u"单选"_s,
                                  u"服务器上的题%1"_s.arg(i), u"A"_s, QVariant(), u"甲"_s, u"乙"_s,
                                  u"丙"_s, u"丁"_s});
    QVERIFY(fixtures::writeWorkbook(workbook, fixtures::questionLayout(rows)));
    {
        SettingsFile ini(dir.filePath(u"lumo.ini"_s));
        QVERIFY(ini.writeInteger(u"random_t0"_s, 4));
    }
    const QString bank = u"--bank"_s;
    auto run = [&](const QStringList &args) {
        const Run r = cli(dir.path(), args);
        if (r.exitCode != 0)
            qWarning().noquote() << args.join(u' ') << "→" << r.exitCode << r.err;
        return r;
    };

    QCOMPARE(run({bank, url, u"init"_s}).exitCode, 0);
    QCOMPARE(run({u"import"_s, workbook, bank, url}).exitCode, 0);
    // The server's bank from the variable as from the option.
    const Run stats = cli(dir.path(), {u"stats"_s, u"知识点"_s}, url);
    QCOMPARE(stats.exitCode, 0);
    QCOMPARE(stats.out, u"知识点\t数量\n力学\t3\n热学\t3\n"_s);
    const Run search = run({bank, url, u"search"_s, u"上的题5"_s});
    QCOMPARE(search.exitCode, 0);
    QCOMPARE(search.out.count(u'\n'), 2); // the heading and the one question
    QVERIFY(search.out.contains(u"服务器上的题5"_s));
    QCOMPARE(run({bank, url, u"quota"_s, u"set"_s, u"单选"_s, u"力学"_s, u"2"_s}).exitCode, 0);
    QVERIFY(run({bank, url, u"quota"_s, u"list"_s}).out.contains(u"力学"_s));
    QCOMPARE(run({bank, url, u"compose"_s, u"-o"_s, u"paper.docx"_s, u"--seed"_s, u"7"_s}).exitCode,
             0);
    const Run papers = run({bank, url, u"papers"_s});
    QCOMPARE(papers.exitCode, 0);
    const QStringList paperLines = papers.out.split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(paperLines.size(), 2); // the heading and the paper
    const QString paperId = paperLines[1].section(u'\t', 0, 0);
    QCOMPARE(run({bank, url, u"reprint"_s, paperId, u"-o"_s, u"again.docx"_s}).exitCode, 0);
    QCOMPARE(run({bank, url, u"export"_s, u"out.xlsx"_s}).exitCode, 0);
    QCOMPARE(run({bank, url, u"duplicates"_s}).exitCode, 0);
    const Run used = run({bank, url, u"stats"_s, u"使用次数"_s});
    QCOMPARE(used.out.count(u'\n'), 1 + 4);
    // No bank file was made here: everything went to the server.
    QVERIFY(!QFile::exists(dir.filePath(u"tkb.mdb"_s)));
    QVERIFY(QFile::exists(dir.filePath(u"paper.docx"_s)));
    QVERIFY(QFile::exists(dir.filePath(u"again.docx"_s)));
    QVERIFY(QFile::exists(dir.filePath(u"out.xlsx"_s)));
    // And init refuses a database that holds a bank.
    const Run again = run({bank, url, u"init"_s});
    QCOMPARE(again.exitCode, 1);
}

void TestCliBank::testHelpNamesTheOptionAndTheVariable()
{
    QTemporaryDir dir;
    const Run help = cli(dir.path(), {u"--help"_s});
    QCOMPARE(help.exitCode, 0);
    for (const QString &name : {u"--bank"_s, u"QINGHE_BANK"_s, u"copy"_s, u"~/.pgpass"_s})
        QVERIFY2(help.out.contains(name), qPrintable(name));
}

QTEST_GUILESS_MAIN(TestCliBank)
#include "tst_cli_bank.moc"
