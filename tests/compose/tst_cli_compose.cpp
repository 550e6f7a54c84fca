#include "clirun.h"
#include "composefixture.h"
#include "docxread.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

class TestCliCompose : public QObject
{
    Q_OBJECT

private slots:
    void testComposedPaperOpensInLibreOfficeWithHostileText();
    void testPaperWithEveryLayoutOptionRendersToPdf_data();
    void testPaperWithEveryLayoutOptionRendersToPdf();
    void testSeededRunsGiveByteIdenticalFiles_data();
    void testSeededRunsGiveByteIdenticalFiles();
    void testWrongUsage_data();
    void testWrongUsage();
    void testMissingBankFails();
    void testUnusableSettingWritesNoFile();
    void testUnwritablePaperFails();
    void testProgramsOwnFilesAreNeverThePaper_data();
    void testProgramsOwnFilesAreNeverThePaper();
    void testPipeIsNoPaper();
    void testFullDiskKeepsTheOldPaper();
    void testTooLargeSettingsFileWritesNoPaper();
    void testUnwritableKeyLeavesNoVersionBehind();
    void testKeyIsNeverAPaper_data();
    void testKeyIsNeverAPaper();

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
    QVERIFY(fixture.addAnswered(0, u"<w:p>&amp;\x01\x1b标签</w:t>"_s,
                                {u"<b>粗</b>"_s, u"\"引号\""_s, u"a&b"_s, u"\x0b换页\x0c"_s},
                                u"b"_s, u"<解析>&\x01"_s));
    QVERIFY(fixture.addAnswered(2, u"]]><!-- 注释 -->\x02"_s, {}, u"]]>对"_s));
    QVERIFY(fixture.add(3, u"  两头空格  "_s));
    fixture.set(u"sjmc"_s, u"期末<考试>"_s);
    fixture.set(u"wdt_lineCnt"_s, 0);

    const QString paper = fixture.path() + u"/试卷 一.docx"_s;
    const QString key = fixture.path() + u"/答案 一.docx"_s;
    const Result result =
        run(fixture.path(), {u"-o"_s, paper, u"--seed"_s, u"3"_s, u"--key"_s, key});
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

    const auto keyText =
        convertWithLibreOffice(key, u"txt:Text (encoded):UTF8"_s, fixture.path(), &error);
    QVERIFY2(keyText, qPrintable(error));
    const QString keyContent = QString::fromUtf8(readAll(*keyText));
    QStringList keyLines = keyContent.split(u'\n');
    keyLines.first().remove(u'\xfeff');
    QCOMPARE(keyLines.mid(0, 9),
             (QStringList{u"期末<考试>参考答案"_s, u"一、单选(共1题，每题0分，共0分)"_s, u"1.B"_s,
                          u"解析：<解析>&"_s, u"二、判断(共1题，每题0分，共0分)"_s, u"1.]]>对"_s,
                          u"三、问答(共1题，每题0分，共0分)"_s, u"1."_s, QString()}));
}

void TestCliCompose::testPaperWithEveryLayoutOptionRendersToPdf_data()
{
    QTest::addColumn<int>("paperLayout");
    QTest::addColumn<int>("pages");
    QTest::addColumn<QString>("mediaBox"); // width and height in points, as rounded here

    QTest::newRow("A4 portrait") << 0 << 3 << u"595 842"_s;
    QTest::newRow("A4 landscape, two columns") << 1 << 2 << u"842 595"_s;
    QTest::newRow("A3 landscape, two columns") << 2 << 2 << u"1191 842"_s;
}

// A full-size paper with every layout option on, as a teacher would print it.
void TestCliCompose::testPaperWithEveryLayoutOptionRendersToPdf()
{
    QFETCH(int, paperLayout);
    QFETCH(int, pages);
    QFETCH(QString, mediaBox);
    ComposeFixture fixture;
    QVERIFY(fixture.isReady());
    const QStringList options{u"水的沸点"_s, u"冰的熔点"_s, u"室温"_s, u"体温"_s};
    for (int i = 1; i <= 20; ++i)
        QVERIFY(fixture.add(0, u"下列温度中最接近事实的是第"_s + QString::number(i) + u"项"_s,
                            options));
    for (int i = 1; i <= 10; ++i)
        QVERIFY(fixture.add(2, u"声音可以在真空中传播，光也可以"_s + QString::number(i)));
    for (int i = 1; i <= 5; ++i)
        QVERIFY(fixture.add(3, u"简述牛顿第一定律的内容并举例说明"_s + QString::number(i)));
    fixture.setRandomCounts(20, 0, 10, 5);
    fixture.setOptionLayout(10, 10, 24);
    for (const char *key : {"f0", "f2"})
        fixture.set(QLatin1String(key), 3);
    fixture.set(u"f3"_s, 6);
    fixture.set(u"wdt_lineCnt"_s, 4);
    for (const char *key :
         {"studentLine", "scoreTable", "continuousNumbering", "alignOptions", "answerLines"})
        fixture.set(QLatin1String(key), 1);
    fixture.set(u"examMinutes"_s, 90);
    fixture.set(u"bracketWidth"_s, 6);
    fixture.set(u"paperLayout"_s, paperLayout);
    fixture.set(u"fGYMC_FontStyle"_s, u"[fsBold]"_s);

    const QString paper = fixture.path() + u"/试卷.docx"_s;
    const Result result = run(fixture.path(), {u"-o"_s, paper, u"--seed"_s, u"7"_s});
    QCOMPARE(result.exitCode, 0);
    QString error;
    const auto pdf = convertWithLibreOffice(paper, u"pdf"_s, fixture.path(), &error);
    QVERIFY2(pdf, qPrintable(error));
    const QString content = QString::fromLatin1(readAll(*pdf));
    QCOMPARE(content.count(QRegularExpression(u"/Type\\s*/Page(?!s)"_s)), pages);
    const QRegularExpressionMatch box =
        QRegularExpression(u"/MediaBox\\s*\\[\\s*0 0 ([0-9.]+) ([0-9.]+)"_s).match(content);
    QVERIFY(box.hasMatch());
    QCOMPARE(QString::number(qRound(box.captured(1).toDouble())) + u' ' +
                 QString::number(qRound(box.captured(2).toDouble())),
             mediaBox);
}

void TestCliCompose::testSeededRunsGiveByteIdenticalFiles_data()
{
    QTest::addColumn<bool>("server");
    QTest::addColumn<QString>("key"); // empty for none
    QTest::addColumn<QStringList>("versions");
    QTest::addColumn<QStringList>("files");

    for (bool server : {false, true}) {
        const char *engine = server ? "server" : "file";
        QTest::addRow("%s: one paper", engine)
            << server << QString() << QStringList{} << QStringList{u"p.docx"_s};
        QTest::addRow("%s: three versions and the key", engine)
            << server << u"k.docx"_s << QStringList{u"--versions"_s, u"3"_s}
            << QStringList{u"p-A.docx"_s, u"p-B.docx"_s, u"p-C.docx"_s, u"k.docx"_s};
    }
}

void TestCliCompose::testSeededRunsGiveByteIdenticalFiles()
{
    QFETCH(QString, key);
    QFETCH(QStringList, versions);
    QFETCH(QStringList, files);
    QINGHE_COMPOSE_FIXTURE(fixture);
    const CliBank cliBank(fixture);
    for (int i = 1; i <= 40; ++i)
        QVERIFY(fixture.addAnswered(0, u"单"_s + QString::number(i),
                                    {u"甲"_s, u"乙"_s, u"丙"_s, u"丁"_s + QString::number(i)},
                                    QString(QChar(u'A' + i % 4))));
    QVERIFY(fixture.addMany(1, u"多"_s, 5, true));

    // Each run writes into a folder of its own; the second gives its arguments
    // in another order.
    auto compose = [&](const QString &folder, const QString &seed, bool reversed) {
        QVERIFY(QDir(fixture.path()).mkdir(folder));
        QStringList args = versions;
        if (!key.isEmpty())
            args << u"--key"_s << folder + u'/' + key;
        const QStringList output{u"-o"_s, folder + u"/p.docx"_s};
        const QStringList seeded{u"--seed"_s, seed};
        QCOMPARE(run(fixture.path(), reversed ? seeded + args + output : output + seeded + args)
                     .exitCode,
                 0);
    };
    compose(u"1"_s, u"42"_s, false);
    compose(u"2"_s, u"42"_s, true);
    compose(u"3"_s, u"43"_s, false);
    QCOMPARE(QDir(fixture.path() + u"/1"_s).entryList(QDir::Files).size(), files.size());
    for (const QString &file : files) {
        const QByteArray first = readAll(fixture.path() + u"/1/"_s + file);
        QVERIFY(!first.isEmpty());
        QCOMPARE(readAll(fixture.path() + u"/2/"_s + file), first);
        QVERIFY(readAll(fixture.path() + u"/3/"_s + file) != first);
    }
}

void TestCliCompose::testWrongUsage_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::newRow("no -o") << QStringList{u"--seed"_s, u"1"_s};
    QTest::newRow("-o without a file") << QStringList{u"-o"_s};
    QTest::newRow("seed not a number") << QStringList{u"-o"_s, u"x.docx"_s, u"--seed"_s, u"x"_s};
    QTest::newRow("negative seed") << QStringList{u"-o"_s, u"x.docx"_s, u"--seed"_s, u"-1"_s};
    QTest::newRow("unknown argument") << QStringList{u"-o"_s, u"x.docx"_s, u"--open"_s};
    QTest::newRow("no versions") << QStringList{u"-o"_s, u"x.docx"_s, u"--versions"_s, u"0"_s};
    QTest::newRow("27 versions") << QStringList{u"-o"_s, u"x.docx"_s, u"--versions"_s, u"27"_s};
    QTest::newRow("versions not a number")
        << QStringList{u"-o"_s, u"x.docx"_s, u"--versions"_s, u"two"_s};
    QTest::newRow("--key without a file") << QStringList{u"-o"_s, u"x.docx"_s, u"--key"_s};
    QTest::newRow("--key with an empty name")
        << QStringList{u"-o"_s, u"x.docx"_s, u"--key"_s, QString()};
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
    QVERIFY2(result.err.contains(u"写入失败：无此目录/试卷.docx 所在的文件夹不存在"_s),
             qPrintable(result.err));
}

void TestCliCompose::testProgramsOwnFilesAreNeverThePaper_data()
{
    QTest::addColumn<QString>("paper");
    QTest::addColumn<QString>("link");   // made first, pointing at ...
    QTest::addColumn<QString>("target"); // ... this
    QTest::addColumn<QString>("overwritten");

    QTest::newRow("bank") << u"tkb.mdb"_s << QString() << QString() << u"题库文件 tkb.mdb"_s;
    QTest::newRow("bank, roundabout")
        << u"./sub/../tkb.mdb"_s << QString() << QString() << u"题库文件 tkb.mdb"_s;
    QTest::newRow("settings") << u"lumo.ini"_s << QString() << QString() << u"设置文件 "_s;
    // Not there now, but SQLite makes them beside the bank while it writes.
    QTest::newRow("journal") << u"tkb.mdb-journal"_s << QString() << QString()
                             << u"题库文件 tkb.mdb-journal"_s;
    QTest::newRow("write-ahead log")
        << u"tkb.mdb-wal"_s << QString() << QString() << u"题库文件 tkb.mdb-wal"_s;
    QTest::newRow("shared memory")
        << u"tkb.mdb-shm"_s << QString() << QString() << u"题库文件 tkb.mdb-shm"_s;
    QTest::newRow("link to the bank")
        << u"试卷.docx"_s << u"试卷.docx"_s << u"tkb.mdb"_s << u"题库文件 tkb.mdb"_s;
    QTest::newRow("link to a journal not made yet")
        << u"试卷.docx"_s << u"试卷.docx"_s << u"tkb.mdb-journal"_s
        << u"题库文件 tkb.mdb-journal"_s;
    QTest::newRow("settings through a linked folder")
        << u"here/lumo.ini"_s << u"here"_s << u"."_s << u"设置文件 "_s;
}

void TestCliCompose::testProgramsOwnFilesAreNeverThePaper()
{
    QFETCH(QString, paper);
    QFETCH(QString, link);
    QFETCH(QString, target);
    QFETCH(QString, overwritten);
    ComposeFixture fixture;
    QVERIFY(fixture.isReady());
    QVERIFY(fixture.add(0, u"单"_s));
    fixture.set(u"sjmc"_s, u"期末"_s);
    QVERIFY(QDir(fixture.path()).mkdir(u"sub"_s));
    if (!link.isEmpty())
        QVERIFY(QFile::link(target, fixture.path() + u'/' + link));
    const QDir folder(fixture.path());
    const QStringList before =
        folder.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    const QByteArray bank = readAll(fixture.bankPath());
    const QByteArray settings = readAll(fixture.ini().path());

    const Result result = run(fixture.path(), {u"-o"_s, paper});
    QCOMPARE(result.exitCode, 1);
    QCOMPARE(result.out, QString());
    QVERIFY2(result.err.startsWith(u"qinghe-cli compose: 试卷不能写入 "_s + paper +
                                   u"，那会覆盖"_s + overwritten),
             qPrintable(result.err));
    QCOMPARE(readAll(fixture.bankPath()), bank);
    QCOMPARE(readAll(fixture.ini().path()), settings);
    QCOMPARE(
        folder.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
        before);
}

void TestCliCompose::testPipeIsNoPaper()
{
    ComposeFixture fixture;
    QVERIFY(fixture.isReady());
    const QString pipe = fixture.path() + u"/pipe"_s;
    QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const Result result = run(fixture.path(), {u"-o"_s, u"pipe"_s});
    QCOMPARE(result.exitCode, 1);
    QVERIFY2(result.err.contains(u"写入失败：pipe 不是普通文件"_s), qPrintable(result.err));
    struct stat info;
    QCOMPARE(::stat(QFile::encodeName(pipe).constData(), &info), 0);
    QVERIFY(S_ISFIFO(info.st_mode));
}

// A paper larger than what is left on a small file system of the test's own,
// mounted in a namespace of its own so nothing outside sees it.
void TestCliCompose::testFullDiskKeepsTheOldPaper()
{
    if (QProcess::execute(u"unshare"_s, {u"-rm"_s, u"true"_s}) != 0)
        QSKIP("no mount namespace for a small file system here");
    ComposeFixture fixture;
    QVERIFY(fixture.isReady());
    QVERIFY(runOnBank(fixture.bankPath(),
                      u"insert into t (题号,题干,题型,固定组卷) "
                      "with recursive n(i) as (select 1 union all select i+1 from n where i<1000) "
                      "select i, hex(randomblob(100)), 3, 0 from n"_s));
    fixture.setRandomCounts(0, 0, 0, 1000);
    QVERIFY(QDir(fixture.path()).mkdir(u"small"_s));

    const QString script = uR"(mount -t tmpfs -o size=48k tmpfs small || exit 99
printf old > small/试卷.docx
"$1" compose -o small/试卷.docx
code=$?
ls -A small
cat small/试卷.docx
exit $code)"_s;
    QProcess shell;
    shell.setWorkingDirectory(fixture.path());
    shell.start(u"unshare"_s,
                {u"-rm"_s, u"sh"_s, u"-c"_s, script, u"sh"_s, QStringLiteral(QINGHE_CLI_PATH)});
    QVERIFY(shell.waitForFinished(60000));
    const QString out = QString::fromUtf8(shell.readAllStandardOutput());
    const QString err = QString::fromUtf8(shell.readAllStandardError());
    if (shell.exitCode() == 99)
        QSKIP("a small file system cannot be mounted here");
    QCOMPARE(shell.exitCode(), 1);
    QVERIFY2(err.contains(u"磁盘已满，无法写入 small/试卷.docx"_s), qPrintable(err));
    QCOMPARE(out, u"试卷.docx\nold"_s);
}

void TestCliCompose::testTooLargeSettingsFileWritesNoPaper()
{
    ComposeFixture fixture;
    QVERIFY(fixture.isReady());
    QVERIFY(fixture.add(0, u"单"_s));
    QFile ini(fixture.ini().path());
    QVERIFY(ini.open(QIODevice::Append));
    QVERIFY(ini.write(QByteArray(2 << 20, ';')) == 2 << 20);
    ini.close();
    const Result result = run(fixture.path(), {u"-o"_s, u"试卷.docx"_s});
    QCOMPARE(result.exitCode, 1);
    QVERIFY2(result.err.startsWith(u"设置文件 "_s + fixture.ini().path() + u" 过大"_s),
             qPrintable(result.err));
    QVERIFY(!QFile::exists(fixture.path() + u"/试卷.docx"_s));
}

void TestCliCompose::testUnwritableKeyLeavesNoVersionBehind()
{
    ComposeFixture fixture;
    QVERIFY(fixture.isReady());
    QVERIFY(fixture.add(3, u"问"_s));
    // Last week's papers of the same names outlive a run that fails.
    const QDir folder(fixture.path());
    QFile old(folder.filePath(u"试卷-A.docx"_s));
    QVERIFY(old.open(QIODevice::WriteOnly) && old.write("old A") == 5);
    old.close();
    const Result result = run(fixture.path(), {u"-o"_s, u"试卷.docx"_s, u"--versions"_s, u"2"_s,
                                               u"--key"_s, u"无此目录/答案.docx"_s});
    QCOMPARE(result.exitCode, 1);
    QVERIFY2(result.err.startsWith(u"参考答案无法写入 无此目录/答案.docx"_s),
             qPrintable(result.err));
    // Nor is any temporary left beside them.
    QCOMPARE(folder.entryList({u"*.docx*"_s}, QDir::Files | QDir::Hidden),
             QStringList{u"试卷-A.docx"_s});
    QCOMPARE(readAll(folder.filePath(u"试卷-A.docx"_s)), "old A");
}

void TestCliCompose::testKeyIsNeverAPaper_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("paper");

    QTest::newRow("one version") << QStringList{u"-o"_s, u"p.docx"_s, u"--key"_s, u"p.docx"_s}
                                 << u"p.docx"_s;
    QTest::newRow("second version")
        << QStringList{u"-o"_s, u"p.docx"_s, u"--versions"_s, u"2"_s, u"--key"_s, u"p-B.docx"_s}
        << u"p-B.docx"_s;
    QTest::newRow("roundabout") << QStringList{u"-o"_s, u"p.docx"_s, u"--key"_s,
                                               u"./sub/../p.docx"_s}
                                << u"p.docx"_s;
}

void TestCliCompose::testKeyIsNeverAPaper()
{
    QFETCH(QStringList, args);
    QFETCH(QString, paper);
    ComposeFixture fixture;
    QVERIFY(fixture.isReady());
    QVERIFY(fixture.add(3, u"问"_s));
    QVERIFY(QDir(fixture.path()).mkdir(u"sub"_s));
    const Result result = run(fixture.path(), args);
    QCOMPARE(result.exitCode, 1);
    QVERIFY2(result.err.startsWith(u"qinghe-cli compose: 参考答案不能写入 "_s + args.last() +
                                   u"，那会覆盖试卷 "_s + paper),
             qPrintable(result.err));
    QCOMPARE(QDir(fixture.path()).entryList({u"*.docx"_s}), QStringList());
}

QTEST_GUILESS_MAIN(TestCliCompose)
#include "tst_cli_compose.moc"
