#include "clirun.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

class TestCliUsage : public QObject
{
    Q_OBJECT

private slots:
    void testUsageGoesWhereItsOutcomeBelongs_data();
    void testUsageGoesWhereItsOutcomeBelongs();
};

void TestCliUsage::testUsageGoesWhereItsOutcomeBelongs_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<bool>("onStdout"); // else on stderr, with nothing on stdout

    QTest::newRow("--help") << QStringList{u"--help"_s} << 0 << true;
    QTest::newRow("-h") << QStringList{u"-h"_s} << 0 << true;
    QTest::newRow("no command") << QStringList{} << 2 << false;
    QTest::newRow("unknown command") << QStringList{u"frobnicate"_s} << 2 << false;
}

void TestCliUsage::testUsageGoesWhereItsOutcomeBelongs()
{
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(bool, onStdout);
    QTemporaryDir dir;

    const CliRun run = runCli(dir.path(), args);

    QCOMPARE(run.exitCode, exitCode);
    const QString &usage = onStdout ? run.out : run.err;
    QVERIFY2(usage.contains(u"用法: qinghe-cli <命令> [参数]"_s), qPrintable(usage));
    QCOMPARE(onStdout ? run.err : run.out, QString());
    QCOMPARE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
}

QTEST_GUILESS_MAIN(TestCliUsage)
#include "tst_cli_usage.moc"
