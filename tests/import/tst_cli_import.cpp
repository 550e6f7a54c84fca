/*
 * Runs the command-line tool's import subcommand against a bank in a temporary folder and checks
 * what it prints on stdout and stderr, its exit code and what the bank holds afterwards. init
 * gives every test a new folder with an empty bank named tkb.mdb, run puts the import subcommand
 * first, and questionCount reopens the bank to total its questions. The exit codes checked are 0
 * for success, 1 for a failed import or check, and 2 for wrong usage.
 */
#include "bank/bankbackup.h"
#include "bank/questionbank.h"

#include "fixtures.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "clirun.h"

using namespace Qt::StringLiterals;

namespace {

CliRun run(const QString &dir, const QStringList &args)
{
    return runCli(dir, QStringList{u"import"_s} + args);
}

// Returns -1 when the bank cannot be opened or counted, so a broken bank fails a comparison
// instead of passing as empty; otherwise it adds up the counts of every type.
int questionCount(const QString &bankPath)
{
    QuestionBank bank;
    QString error;
    if (!bank.open(bankPath, &error))
        return -1;
    const auto counts = bank.countAllPerType(&error);
    if (!counts)
        return -1;
    int count = 0;
    for (const TypeCount &c : *counts)
        count += c.count;
    return count;
}

} // namespace

class TestCliImport : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void testImportReportsTheCountOnStdout();
    void testAFailureNamesTheRowAndTheDetailOnStderr();
    void testAFailureOfTheBankNamesItsCause();
    void testWrongUsageExitsWithTwo_data();
    void testWrongUsageExitsWithTwo();
    void testAMissingBankIsTheBanksError();
    void testCheckListsEveryProblemAndTouchesNoBank();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_bank;
};

void TestCliImport::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_bank = m_dir->filePath(u"tkb.mdb"_s);
    QString error;
    QVERIFY2(QuestionBank::create(m_bank, &error), qPrintable(error));
}

void TestCliImport::testImportReportsTheCountOnStdout()
{
    const QString xls = QStringLiteral(QINGHE_TEST_DATA_DIR "/questions.xls");
    // The fixture holds 5 records: the first import gives 5, a second adds to them for 10, and
    // --replace empties the bank first, leaving 5.
    CliRun r = run(m_dir->path(), {xls});
    QCOMPARE(r.out, u"已成功导入 5 条记录！\n"_s);
    QCOMPARE(r.err, QString());
    QCOMPARE(r.exitCode, 0);
    r = run(m_dir->path(), {xls});
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(questionCount(m_bank), 10);
    r = run(m_dir->path(), {u"--replace"_s, xls});
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(questionCount(m_bank), 5);
    // Emptying first kept a copy of what it emptied.
    const QList<BankBackup> copies = bankBackups(m_bank);
    QCOMPARE(copies.size(), 1);
    // The one copy holds 10 questions, the bank as it stood just before --replace emptied it.
    QCOMPARE(copies.first().questions, 10);
}

void TestCliImport::testAFailureNamesTheRowAndTheDetailOnStderr()
{
    // The split of row 3 gives two parts.
    const fixtures::Cells cells{
        {{1, 16}, u";"_s}, {{2, 3}, u"问答"_s}, {{3, 3}, u"单选"_s}, {{3, 7}, u"甲;乙"_s}};
    // Cell (1, 16) is P1, the separator; row 2 is a valid 问答 row, and since the bank starts empty
    // the final count of 0 shows it was not kept either.
    QVERIFY(fixtures::writeWorkbook(m_dir->filePath(u"题库.xlsx"_s), cells));
    const CliRun r = run(m_dir->path(), {u"--replace"_s, u"题库.xlsx"_s});
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(r.out, QString());
    QVERIFY2(r.err.startsWith(u"在导入到第3行时发生错误，请检查!！\n"_s), qPrintable(r.err));
    QVERIFY2(r.err.contains(u"G3"), qPrintable(r.err));
    QCOMPARE(questionCount(m_bank), 0);
}

void TestCliImport::testAFailureOfTheBankNamesItsCause()
{
    {
        // The inner block closes the bank before its file is overwritten; 200 stems of 500
        // characters each are there to make that file long.
        QuestionBank bank;
        QString error;
        QVERIFY2(bank.open(m_bank, &error), qPrintable(error));
        Question q;
        q.题干 = QString(500, u'旧');
        for (int i = 0; i < 200; ++i)
            QVERIFY2(bank.appendQuestion(q, &error), qPrintable(error));
    }
    // Garbage over the later half of the file: pages of the question table,
    // past the schema pages the bank reads when it opens.
    QFile file(m_bank);
    QVERIFY(file.open(QIODevice::ReadWrite));
    // Rounds half the size down to a multiple of 4096: a 1,000,000-byte file has its garbage start
    // at 499,712.
    const qint64 from = file.size() / 2 / 4096 * 4096;
    QVERIFY(file.seek(from));
    file.write(QByteArray(int(file.size() - from), '\xA5'));
    file.close();

    const CliRun r = run(m_dir->path(), {QStringLiteral(QINGHE_TEST_DATA_DIR "/questions.xls")});
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(r.out, QString());
    // The message says the bank was left unchanged and that its file is damaged, then adds the
    // database's own text.
    QVERIFY2(r.err.startsWith(u"导入失败，题库未做任何改动：题库文件已损坏。\n"_s),
             qPrintable(r.err));
    QVERIFY2(r.err.contains(u"malformed"), qPrintable(r.err)); // SQLite's own words
}

void TestCliImport::testWrongUsageExitsWithTwo_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::newRow("no file") << QStringList{};
    QTest::newRow("only --replace") << QStringList{u"--replace"_s};
    QTest::newRow("two files") << QStringList{u"a.xlsx"_s, u"b.xlsx"_s};
    QTest::newRow("unknown option") << QStringList{u"--force"_s, u"a.xlsx"_s};
    QTest::newRow("--check with --replace")
        << QStringList{u"--check"_s, u"--replace"_s, u"a.xlsx"_s};
}

void TestCliImport::testWrongUsageExitsWithTwo()
{
    QFETCH(QStringList, args);
    const CliRun r = run(m_dir->path(), args);
    QCOMPARE(r.exitCode, 2);
    QVERIFY(r.out.isEmpty());
    QVERIFY(!r.err.isEmpty());
}

void TestCliImport::testAMissingBankIsTheBanksError()
{
    // Without its bank the import fails with a message naming tkb.mdb, and the file is not
    // created.
    QVERIFY(QFile::remove(m_bank));
    const CliRun r = run(m_dir->path(), {QStringLiteral(QINGHE_TEST_DATA_DIR "/questions.xls")});
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(r.out, QString());
    QVERIFY2(r.err.contains(u"tkb.mdb"), qPrintable(r.err));
    QVERIFY(!QFile::exists(m_bank));
}

void TestCliImport::testCheckListsEveryProblemAndTouchesNoBank()
{
    // --check needs no bank: it is removed here and must still be absent after both checks.
    QVERIFY(QFile::remove(m_bank));
    const fixtures::Cells cells{{{1, 16}, u";"_s},    {{2, 3}, u"问答"_s}, {{3, 3}, u"单选"_s},
                                {{3, 7}, u"甲;乙"_s}, {{4, 3}, u"问答"_s}, {{5, 3}, u"多选"_s},
                                {{5, 7}, u"甲"_s}};
    QVERIFY(fixtures::writeWorkbook(m_dir->filePath(u"题库.xlsx"_s), cells));
    CliRun r = run(m_dir->path(), {u"--check"_s, u"题库.xlsx"_s});
    QCOMPARE(r.exitCode, 1);
    // Both bad rows are listed on stdout, one line each with row, column and cell, instead of
    // stopping at the first; the summary goes to stderr.
    QCOMPARE(r.out, u"第3行 G列：单元格 G3 按分隔符“;”只分出 2 个选项，至少要 3 个。\n"
                    "第5行 G列：单元格 G5 按分隔符“;”只分出 1 个选项，至少要 3 个。\n"_s);
    QCOMPARE(r.err, u"共 2 处问题，工作簿不能导入。\n"_s);

    r = run(m_dir->path(), {u"--check"_s, QStringLiteral(QINGHE_TEST_DATA_DIR "/questions.xls")});
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.out, u"未发现问题，可以导入 5 条记录。\n"_s);
    QVERIFY(!QFile::exists(m_bank));
}

QTEST_GUILESS_MAIN(TestCliImport)
#include "tst_cli_import.moc"
