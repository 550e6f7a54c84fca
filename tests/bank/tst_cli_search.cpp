// qinghe-cli search against the grid's own model: the same rows, in the same
// order, with the same texts.

#include "bank/questionbank.h"
#include "bank/ui/questiontablemodel.h"
#include "bankfixture.h"
#include "clirun.h"

#include <QFileInfo>
#include <QTest>

using namespace Qt::StringLiterals;

// All cases share one bank, filled once in initTestCase. Each search row compares the CLI output
// with what QuestionTableModel shows for the same search text.
class TestCliSearch : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void testSameRowsAsTheSearchPanel_data();
    void testSameRowsAsTheSearchPanel();
    void testUsage();

private:
    BankFixture m_bank;
};

void TestCliSearch::initTestCase()
{
    QVERIFY(m_bank.setUp());
    Question q;
    q.题号 = u"1"_s;
    q.题干 = u"地球是圆的"_s;
    q.A = u"对\t的"_s; // a tab must not split the row
    q.答案 = u"A"_s;
    q.知识点 = u"地理"_s;
    // The question is flagged so that the Fixed column prints a 1 for at least one row.
    q.固定组卷 = true;
    q.题型 = 0;
    m_bank.add(q);
    m_bank.add(2, u"月亮绕着地球转 100%"_s, false, u"天文"_s);
    m_bank.add(9, u"没有名字的题型：地球"_s); // never listed
    m_bank.add(3, u"abc 地球的形状"_s, false, u"地理"_s);
    m_bank.add(1, u"ABC"_s);
}

void TestCliSearch::testSameRowsAsTheSearchPanel_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("chinese, three rows") << u"地球"_s;
    QTest::newRow("latin, any case") << u"abc"_s;
    QTest::newRow("percent is plain") << u"0%"_s;
    QTest::newRow("a type name") << u"问答"_s;
    QTest::newRow("nowhere") << u"不存在的文字"_s;
    QTest::newRow("everything") << QString();
}

void TestCliSearch::testSameRowsAsTheSearchPanel()
{
    QFETCH(QString, text);
    QuestionTableModel model(m_bank.bank());
    QVERIFY(model.openQuestionView());
    QVERIFY(model.setSearchText(text));
    QStringList expected;
    QStringList header;
    // The expected header is every field name from column 0 up to and including TypeName, joined
    // by tabs. It is also the first line the CLI must print.
    for (int column = 0; column <= QuestionTableModel::TypeName; ++column)
        header << QuestionTableModel::fieldName(column);
    expected << header.join(u'\t');
    for (int row = 0; row < model.rowCount(); ++row) {
        QStringList fields;
        for (int column = 0; column <= QuestionTableModel::TypeName; ++column) {
            const QVariant value = model.index(row, column).data(Qt::EditRole);
            // The Fixed column prints as 0 or 1 from its integer value. Every other field prints
            // its edit text with tabs turned into spaces, so the tab in option A of question 1
            // adds no extra column.
            fields << (column == QuestionTableModel::Fixed ? QString::number(value.toInt())
                                                           : value.toString().replace(u'\t', u' '));
        }
        expected << fields.join(u'\t');
    }

    const CliRun run = runCli(QFileInfo(m_bank.path()).path(), {u"search"_s, text});
    QCOMPARE(run.err, QString());
    QCOMPARE(run.exitCode, 0);
    // Empty pieces are dropped before comparing, so a trailing newline after the last row does not
    // count as a row.
    QCOMPARE(run.out.split(u'\n', Qt::SkipEmptyParts), expected);
}

void TestCliSearch::testUsage()
{
    const QString folder = QFileInfo(m_bank.path()).path();
    // Both a missing search text and two search texts are usage errors: exit code 2, the usage
    // text on stderr, and nothing on stdout.
    for (const QStringList &args : {QStringList{u"search"_s}, {u"search"_s, u"a"_s, u"b"_s}}) {
        const CliRun run = runCli(folder, args);
        QCOMPARE(run.exitCode, 2);
        QVERIFY(run.err.startsWith(u"用法: qinghe-cli search"_s));
        QCOMPARE(run.out, QString());
    }
    // Run from a folder expected to lack tkb.mdb, the command fails with exit code 1 rather than a
    // usage error, and the message names the file.
    const CliRun run = runCli(QDir::tempPath(), {u"search"_s, u"a"_s});
    QCOMPARE(run.exitCode, 1);
    QVERIFY(run.err.contains(u"tkb.mdb"_s));
}

QTEST_GUILESS_MAIN(TestCliSearch)
#include "tst_cli_search.moc"
