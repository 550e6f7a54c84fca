#include "bankfixture.h"
#include "clirun.h"
#include "import/fixtures.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// A workbook of count questions, single choice and open by turns.
bool writeQuestions(const QString &path, int count)
{
    QList<fixtures::Row> rows;
    rows.reserve(count);
    for (int i = 1; i <= count; ++i)
        rows.append(fixtures::Row{i, u"点"_s, i % 2 ? u"单选"_s : u"问答"_s, u"题"_s});
    return fixtures::writeWorkbook(path, {{u"Sheet1"_s, fixtures::questionLayout(rows)}}, 0, true);
}

QProcess *startImport(const QString &folder, const QString &workbook, QObject *parent)
{
    auto *process = new QProcess(parent);
    process->setWorkingDirectory(folder);
    process->start(QStringLiteral(QINGHE_CLI_PATH), {u"import"_s, workbook});
    return process;
}

// The questions `stats` counted: the sum of the last column under the titles.
int countedQuestions(const QString &statsOutput)
{
    int total = 0;
    const QStringList lines = statsOutput.split(u'\n', Qt::SkipEmptyParts);
    for (qsizetype i = 1; i < lines.size(); ++i)
        total += lines[i].section(u'\t', -1).toInt();
    return total;
}

} // namespace

// qinghe-cli in several processes on one bank, as a teacher's scripts and the
// window would use it together.
class TestTwoPrograms : public QObject
{
    Q_OBJECT

private slots:
    void testImportsWhileAnotherProgramComposesAndCounts();
};

void TestTwoPrograms::testImportsWhileAnotherProgramComposesAndCounts()
{
    QTemporaryDir dir;
    const QString folder = dir.path();
    QCOMPARE(runCli(folder, {u"init"_s}).exitCode, 0);
    QFile ini(dir.filePath(u"lumo.ini"_s));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write("[Option]\r\nrandom_t0=5\r\nrandom_t3=3\r\n");
    ini.close();
    QVERIFY(writeQuestions(dir.filePath(u"start.xlsx"_s), 100));
    QVERIFY(writeQuestions(dir.filePath(u"large.xlsx"_s), 20000));
    QVERIFY(writeQuestions(dir.filePath(u"small.xlsx"_s), 10));
    QCOMPARE(runCli(folder, {u"import"_s, u"start.xlsx"_s}).exitCode, 0);

    // The small import has to wait for the large one's lock, or the other way round.
    QProcess *large = startImport(folder, u"large.xlsx"_s, this);
    QProcess *small = startImport(folder, u"small.xlsx"_s, this);
    QVERIFY(large->waitForStarted());
    QVERIFY(small->waitForStarted());
    int rounds = 0;
    QStringList failures;
    for (;;) {
        QCoreApplication::processEvents(); // so that the imports' ends are seen
        if (large->state() == QProcess::NotRunning && small->state() == QProcess::NotRunning)
            break;
        const CliRun stats = runCli(folder, {u"stats"_s});
        // An import shows whole or not at all.
        const int counted = countedQuestions(stats.out);
        if (stats.exitCode != 0 || !QList<int>{100, 110, 20100, 20110}.contains(counted))
            failures << u"stats: "_s + stats.err + QString::number(counted);
        const CliRun compose = runCli(folder, {u"compose"_s, u"-o"_s, u"paper.docx"_s});
        if (compose.exitCode != 0)
            failures << u"compose: "_s + compose.err;
        ++rounds;
    }
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join(u'\n')));
    QVERIFY(rounds > 0);
    for (auto [process, count] : {std::pair{large, 20000}, std::pair{small, 10}}) {
        QCOMPARE(QString::fromUtf8(process->readAllStandardError()), QString());
        QCOMPARE(process->exitCode(), 0);
        QCOMPARE(QString::fromUtf8(process->readAllStandardOutput()),
                 u"已成功导入 %1 条记录！\n"_s.arg(count));
    }
    QCOMPARE(peek(dir.filePath(u"tkb.mdb"_s), u"select count(*) from t"_s).toInt(), 20110);
    QCOMPARE(peek(dir.filePath(u"tkb.mdb"_s), u"pragma integrity_check"_s).toString(), u"ok");
}

QTEST_GUILESS_MAIN(TestTwoPrograms)
#include "tst_twoprograms.moc"
