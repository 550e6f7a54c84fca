/*
 * Tests what counts as a duplicate question and how duplicates are grouped, skipped on import and
 * listed by the command line. duplicateKey decides sameness, duplicateGroups collects questions
 * sharing a key, and importWorkbook calls a callback to ask whether to skip duplicates. Before
 * each test, init makes a bank holding one question and a four-row workbook, against which stored
 * and skipped rows are counted.
 */
#include "bank/questionbank.h"
#include "import/duplicates.h"
#include "import/importer.h"

#include "clirun.h"
#include "fixtures.h"

#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using fixtures::Row;

namespace {

Question question(int type, const QString &stem, const QString &a = {}, const QString &b = {})
{
    Question q;
    q.题型 = type;
    q.题干 = stem;
    q.A = a;
    q.B = b;
    return q;
}

// Columns A to H of a row: 题号, 知识点, 题型, 题干, 答案, 解析, A, B.
Row row(const QString &number, const QString &type, const QString &stem, const QString &a = {})
{
    // Answer, empty 解析 and option B are the same in every row, so rows differ only by number,
    // type, stem and option A.
    return {number, u"力学"_s, type, stem, u"B"_s, QString(), a, u"乙"_s};
}

} // namespace

class TestDuplicates : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void testWhatMakesADuplicate_data();
    void testWhatMakesADuplicate();
    void testGroupsKeepTheBanksOrder();
    void testTheImportAsksOnceAndSkipsOrKeeps_data();
    void testTheImportAsksOnceAndSkipsOrKeeps();
    void testTheCommandLine();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_bank;
    QString m_workbook;
};

void TestDuplicates::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_bank = m_dir->filePath(u"tkb.mdb"_s);
    m_workbook = m_dir->filePath(u"questions.xlsx"_s);
    QString error;
    QVERIFY2(QuestionBank::create(m_bank, &error), qPrintable(error));
    QuestionBank bank;
    QVERIFY(bank.open(m_bank, &error));
    // This is id 1; the workbook's row numbered 1 differs from it only by blanks at the ends of
    // its stem, and the one numbered 4 by its type.
    QVERIFY(bank.appendQuestion(question(0, u"力的单位是"_s, u"千克"_s, u"乙"_s), &error));
    // Rows 2 to 5: a duplicate of the bank, a new one, a duplicate of row 3, a new one.
    QVERIFY(fixtures::writeWorkbook(
        m_workbook,
        fixtures::questionLayout({row(u"1"_s, u"单选"_s, u"\u3000力的单位是 "_s, u"千克"_s),
                                  row(u"2"_s, u"单选"_s, u"速度的单位是"_s, u"米"_s),
                                  row(u"3"_s, u"单选"_s, u"速度的单位是"_s, u"米"_s),
                                  row(u"4"_s, u"多选"_s, u"力的单位是"_s, u"千克"_s)})));
}

void TestDuplicates::testWhatMakesADuplicate_data()
{
    // Each row is compared with a type-0 question of stem 题 目 and option A 甲: blanks at the ends,
    // a full-width inner space, number, answer and point do not matter, while type, each option's
    // text and place, and an inner blank do.
    QTest::addColumn<Question>("other");
    QTest::addColumn<bool>("duplicate");
    Question numbered = question(0, u"题 目"_s, u"甲"_s);
    numbered.题号 = u"99"_s;
    numbered.答案 = u"D"_s;
    numbered.知识点 = u"电学"_s;
    QTest::newRow("same") << question(0, u"题 目"_s, u"甲"_s) << true;
    QTest::newRow("blanks at the ends") << question(0, u" 题 目\u3000"_s, u"甲\t"_s) << true;
    QTest::newRow("full-width space inside") << question(0, u"题\u3000目"_s, u"甲"_s) << true;
    QTest::newRow("other number, answer, point") << numbered << true;
    QTest::newRow("other type") << question(1, u"题 目"_s, u"甲"_s) << false;
    QTest::newRow("other option") << question(0, u"题 目"_s, u"乙"_s) << false;
    QTest::newRow("option in another place")
        << question(0, u"题 目"_s, QString(), u"甲"_s) << false;
    QTest::newRow("blank inside removed") << question(0, u"题目"_s, u"甲"_s) << false;
}

void TestDuplicates::testWhatMakesADuplicate()
{
    QFETCH(Question, other);
    QFETCH(bool, duplicate);
    QCOMPARE(duplicateKey(other) == duplicateKey(question(0, u"题 目"_s, u"甲"_s)), duplicate);
}

void TestDuplicates::testGroupsKeepTheBanksOrder()
{
    // Ids 1 to 6: ids 1 and 5 match, as do 2 and 3 once trimmed, 4 differs by type and 6 stands
    // alone, so two groups come back, each in id order and ordered by their first id.
    QList<Question> questions{question(0, u"a"_s), question(0, u"b"_s), question(0, u"b "_s),
                              question(1, u"a"_s), question(0, u"a"_s), question(0, u"c"_s)};
    for (qsizetype i = 0; i < questions.size(); ++i)
        questions[i].id = i + 1;
    QList<QList<qint64>> ids;
    for (const QList<Question> &group : duplicateGroups(questions)) {
        ids.append(QList<qint64>());
        for (const Question &q : group)
            ids.last().append(q.id);
    }
    QCOMPARE(ids, (QList<QList<qint64>>{{1, 5}, {2, 3}}));
}

void TestDuplicates::testTheImportAsksOnceAndSkipsOrKeeps_data()
{
    QTest::addColumn<bool>("skip");
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("skipped");
    // Skipping leaves out the bank's duplicate and the workbook's repeated row, storing 2 of 4;
    // importing anyway stores all 4.
    QTest::newRow("skip") << true << 2 << 2;
    QTest::newRow("import anyway") << false << 4 << 0;
}

void TestDuplicates::testTheImportAsksOnceAndSkipsOrKeeps()
{
    QFETCH(bool, skip);
    QFETCH(int, stored);
    QFETCH(int, skipped);
    QuestionBank bank;
    QString error;
    QVERIFY(bank.open(m_bank, &error));
    int asked = 0;
    // false adds to the bank; the callback counts its calls, and one answer must cover the whole
    // import however many duplicates it finds.
    const ImportResult result = importWorkbook(bank, m_workbook, false, {}, {}, [&] {
        ++asked;
        return skip;
    });
    QVERIFY2(result.ok, qPrintable(result.detail));
    QCOMPARE(asked, 1);
    QCOMPARE(result.count, stored);
    QCOMPARE(result.skipped, skipped);
    QCOMPARE(bank.questions(std::nullopt, std::nullopt, &error)->size(), stored + 1);

    // Emptying first leaves only the workbook's own duplicate.
    const ImportResult replaced =
        importWorkbook(bank, m_workbook, true, {}, {}, [] { return true; });
    // The bank's questions are gone now, so only the row repeating the one before it is skipped: 4
    // rows, 3 stored.
    QCOMPARE(replaced.count, 3);
    QCOMPARE(replaced.skipped, 1);
}

void TestDuplicates::testTheCommandLine()
{
    const QString folder = m_dir->path();
    CliRun r = runCli(folder, {u"import"_s, u"--skip-duplicates"_s, m_workbook});
    // Skipping stores ids 2 and 3 beside the bank's id 1, none alike, so the listing that follows
    // has only its heading.
    QCOMPARE(r.out, u"已成功导入 2 条记录！\n已跳过 2 条重复的记录。\n"_s);
    QCOMPARE(r.exitCode, 0);
    r = runCli(folder, {u"duplicates"_s});
    QCOMPARE(r.out, u"组\tid\t题型\t题号\t题干\n"_s);
    QCOMPARE(r.exitCode, 0);

    r = runCli(folder, {u"import"_s, m_workbook});
    QCOMPARE(r.out, u"已成功导入 4 条记录！\n"_s);
    r = runCli(folder, {u"duplicates"_s});
    // The plain import adds ids 4 to 7. Each line gives group, id, type name, number and the stem
    // as stored, blanks included; groups are numbered from 1 by their first id.
    QCOMPARE(r.out, u"组\tid\t题型\t题号\t题干\n"
                    u"1\t1\t单选\t\t力的单位是\n1\t4\t单选\t1\t\u3000力的单位是 \n"
                    u"2\t2\t单选\t2\t速度的单位是\n2\t5\t单选\t2\t速度的单位是\n"
                    u"2\t6\t单选\t3\t速度的单位是\n"
                    u"3\t3\t多选\t4\t力的单位是\n3\t7\t多选\t4\t力的单位是\n"_s);
    QCOMPARE(r.err, QString());

    // Export: the chosen type only, then usage errors.
    const QString exported = m_dir->filePath(u"多选.xlsx"_s);
    r = runCli(folder, {u"export"_s, u"--type"_s, u"多选"_s, exported});
    QCOMPARE(r.out, u"已导出 2 条记录。\n"_s);
    QCOMPARE(r.exitCode, 0);
    QVERIFY(QFile::exists(exported));
    // Each of these is wrong usage and exits 2: no file, a type name the export refuses, two
    // files, and an argument to duplicates.
    for (const QStringList &args : {QStringList{u"export"_s},
                                    {u"export"_s, u"--type"_s, u"填空"_s, exported},
                                    {u"export"_s, u"a.xlsx"_s, u"b.xlsx"_s},
                                    {u"duplicates"_s, u"x"_s}})
        QCOMPARE(runCli(folder, args).exitCode, 2);
}

QTEST_GUILESS_MAIN(TestDuplicates)
#include "tst_duplicates.moc"
