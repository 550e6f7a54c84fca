/*
 * Runs the command-line init command in a fresh temporary folder and checks its exit code, its
 * printed texts and the file it leaves behind. One case opens the new tkb.mdb with QuestionBank to
 * confirm it is an empty bank in WAL mode that can be used. Another case fills a bank first and
 * checks that a second init exits with 1 and leaves every byte as it was. The third checks that an
 * extra argument is a usage error with exit code 2 that creates no file.
 */
#include "bank/questionbank.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "clirun.h"

class TestCliInit : public QObject
{
    Q_OBJECT

private slots:
    void testInitMakesABankTheProgramOpens();
    void testInitRefusesAnExistingBankAndChangesNothing();
    void testInitWithArgumentsIsAUsageError();
};

void TestCliInit::testInitMakesABankTheProgramOpens()
{
    QTemporaryDir dir;
    const CliRun r = runCli(dir.path(), {QStringLiteral("init")});
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.out, QStringLiteral("已新建空题库 tkb.mdb。\n"));
    QCOMPARE(r.err, QString());
    QFile file(dir.filePath(QStringLiteral("tkb.mdb")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // A WAL bank says so in its header: file format versions 2 and 2.
    QCOMPARE(file.read(20).mid(18), QByteArray("\x02\x02"));

    QuestionBank bank;
    QString error;
    QVERIFY2(bank.open(dir.filePath(QStringLiteral("tkb.mdb")), &error), qPrintable(error));
    // With no rows of any type, the per-type count list is empty, yet grouping 3 still reports its
    // three column headers.
    QCOMPARE(bank.countAllPerType(&error)->size(), 0);
    QCOMPARE(bank.openStatistics(3, &error)->columns.size(), 3);
}

void TestCliInit::testInitRefusesAnExistingBankAndChangesNothing()
{
    QTemporaryDir dir;
    QCOMPARE(runCli(dir.path(), {QStringLiteral("init")}).exitCode, 0);
    const QString path = dir.filePath(QStringLiteral("tkb.mdb"));
    {
        // The inner scope ends the bank's lifetime before the file is read, so the appended
        // question is written before the bytes are captured.
        QuestionBank bank;
        QVERIFY(bank.open(path, nullptr));
        Question q;
        q.题干 = QStringLiteral("留下");
        QVERIFY(bank.appendQuestion(q, nullptr));
    }
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // This holds every byte of the bank, compared after the refused init to show that nothing at
    // all was written.
    const QByteArray before = file.readAll();
    file.close();

    const CliRun r = runCli(dir.path(), {QStringLiteral("init")});
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(r.out, QString());
    QCOMPARE(r.err, QStringLiteral("tkb.mdb 已存在，未做任何改动。\n"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), before);
}

void TestCliInit::testInitWithArgumentsIsAUsageError()
{
    QTemporaryDir dir;
    const CliRun r = runCli(dir.path(), {QStringLiteral("init"), QStringLiteral("x.mdb")});
    QCOMPARE(r.exitCode, 2);
    QCOMPARE(r.out, QString());
    QVERIFY(!r.err.isEmpty());
    // The usage error is decided before anything is created, so no tkb.mdb appears.
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("tkb.mdb"))));
}

QTEST_GUILESS_MAIN(TestCliInit)
#include "tst_cli_init.moc"
