#include "clirun.h"
#include "composefixture.h"
#include "docxread.h"

#include <QFile>
#include <QProcess>

using namespace Qt::StringLiterals;

class TestCliCompose : public QObject
{
    Q_OBJECT

private slots:
    void testComposedPaperOpensInLibreOfficeWithHostileText();
    void testSeededRunsGiveByteIdenticalPapers();
    void testWrongUsage_data();
    void testWrongUsage();
    void testMissingBankFails();
    void testUnusableSettingWritesNoFile();
    void testUnwritablePaperFails();

private:
    using Result = CliRun;
    static Result run(const QString &folder, const QStringList &args);
    static QByteArray readAll(const QString &path);
};

TestCliCompose::Result TestCliCompose::run(const QString &folder, const QStringList &args)
{
    return runCli(folder, QStringList{u"compose"_s} + args);
}

QByteArray TestCliCompose::readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void TestCliCompose::testComposedPaperOpensInLibreOfficeWithHostileText()
{
    ComposeFixture fixture;
    QVERIFY(fixture.isReady());
    QVERIFY(fixture.add(0, u"<w:p>&amp;\x01\x1b标签</w:t>"_s,
                        {u"<b>粗</b>"_s, u"\"引号\""_s, u"a&b"_s, u"\x0b换页\x0c"_s}));
    QVERIFY(fixture.add(2, u"]]><!-- 注释 -->\x02"_s));
    QVERIFY(fixture.add(3, u"  两头空格  "_s));
    fixture.set(u"sjmc"_s, u"期末<考试>"_s);
    fixture.set(u"wdt_lineCnt"_s, 0);

    const QString paper = fixture.path() + u"/试卷 一.docx"_s;
    const Result result = run(fixture.path(), {u"-o"_s, paper, u"--seed"_s, u"3"_s});
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.out, QString());
    QCOMPARE(result.err, QString());

    QString error;
    const auto txt =
        convertWithLibreOffice(paper, u"txt:Text (encoded):UTF8"_s, fixture.path(), &error);
    QVERIFY2(txt, qPrintable(error));
    const QString text = QString::fromUtf8(readAll(*txt));
    const QStringList lines = text.split(u'\n');
    for (const QString &line :
         {u"期末<考试>"_s, u"一、单选(共1题，每题0分，共0分)"_s, u"1.<w:p>&amp;标签</w:t>"_s,
          u"A.<b>粗</b>"_s, u"B.\"引号\""_s, u"C.a&b"_s, u"D.换页"_s, u"（  ）1.]]><!-- 注释 -->"_s,
          u"1.  两头空格  "_s}) {
        QVERIFY2(lines.contains(line) || lines.contains(u'\xfeff' + line),
                 qPrintable(line + u" not in:\n"_s + text));
    }
}

void TestCliCompose::testSeededRunsGiveByteIdenticalPapers()
{
    ComposeFixture fixture;
    QVERIFY(fixture.isReady());
    QVERIFY(fixture.addMany(0, u"单"_s, 40));
    QVERIFY(fixture.addMany(1, u"多"_s, 5, true));

    const QString first = fixture.path() + u"/1.docx"_s;
    const QString second = fixture.path() + u"/2.docx"_s;
    const QString other = fixture.path() + u"/3.docx"_s;
    QCOMPARE(run(fixture.path(), {u"-o"_s, first, u"--seed"_s, u"42"_s}).exitCode, 0);
    QCOMPARE(run(fixture.path(), {u"--seed"_s, u"42"_s, u"-o"_s, second}).exitCode, 0);
    QCOMPARE(run(fixture.path(), {u"-o"_s, other, u"--seed"_s, u"43"_s}).exitCode, 0);
    QVERIFY(!readAll(first).isEmpty());
    QCOMPARE(readAll(first), readAll(second));
    QVERIFY(readAll(first) != readAll(other));
}

void TestCliCompose::testWrongUsage_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::newRow("no -o") << QStringList{u"--seed"_s, u"1"_s};
    QTest::newRow("-o without a file") << QStringList{u"-o"_s};
    QTest::newRow("seed not a number") << QStringList{u"-o"_s, u"x.docx"_s, u"--seed"_s, u"x"_s};
    QTest::newRow("negative seed") << QStringList{u"-o"_s, u"x.docx"_s, u"--seed"_s, u"-1"_s};
    QTest::newRow("unknown argument") << QStringList{u"-o"_s, u"x.docx"_s, u"--open"_s};
}

void TestCliCompose::testWrongUsage()
{
    QFETCH(QStringList, args);
    ComposeFixture fixture;
    QVERIFY(fixture.isReady());
    const Result result = run(fixture.path(), args);
    QCOMPARE(result.exitCode, 2);
    QCOMPARE(result.out, QString());
    QVERIFY(!result.err.isEmpty());
    QVERIFY(!QFile::exists(fixture.path() + u"/x.docx"_s));
}

void TestCliCompose::testMissingBankFails()
{
    QTemporaryDir empty;
    QVERIFY(empty.isValid());
    const Result result = run(empty.path(), {u"-o"_s, u"试卷.docx"_s});
    QCOMPARE(result.exitCode, 1);
    QCOMPARE(result.out, QString());
    QVERIFY2(result.err.startsWith(u"找不到题库文件"_s), qPrintable(result.err));
    QVERIFY(!QFile::exists(empty.filePath(u"试卷.docx"_s)));
    QVERIFY(!QFile::exists(empty.filePath(u"tkb.mdb"_s)));
}

void TestCliCompose::testUnusableSettingWritesNoFile()
{
    ComposeFixture fixture;
    QVERIFY(fixture.isReady());
    QVERIFY(fixture.add(3, u"问"_s));
    fixture.set(u"ftmnr_fontSize"_s, 0);
    const Result result = run(fixture.path(), {u"-o"_s, u"试卷.docx"_s});
    QCOMPARE(result.exitCode, 1);
    QCOMPARE(result.out, QString());
    QVERIFY2(result.err.startsWith(u"“题目内容”的字号 0 无效"_s), qPrintable(result.err));
    QVERIFY(!QFile::exists(fixture.path() + u"/试卷.docx"_s));
}

void TestCliCompose::testUnwritablePaperFails()
{
    ComposeFixture fixture;
    QVERIFY(fixture.isReady());
    const Result result = run(fixture.path(), {u"-o"_s, u"无此目录/试卷.docx"_s});
    QCOMPARE(result.exitCode, 1);
    QCOMPARE(result.out, QString());
    QVERIFY2(result.err.startsWith(u"试卷无法写入"_s), qPrintable(result.err));
}

QTEST_GUILESS_MAIN(TestCliCompose)
#include "tst_cli_compose.moc"
