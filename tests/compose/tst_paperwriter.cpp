/*
 * Checks the paper that composePapers builds from a question bank and its settings, first as a
 * Document and then as the DOCX that writeDocx makes from it. Each test fills a ComposeFixture
 * with questions of types 0 to 3 (single choice, multiple choice, true-or-false and open question,
 * going by their headings) and with settings keys, then calls compose(). Tests on layout go on
 * through composeXml(), which writes the file and reads back word/document.xml for the docx
 * helpers to parse. Paragraph indexes count from the title: the title, the exam line and an empty
 * separator come first, so the first section heading sits at index 3.
 */
#include "bank/enginebank.h"
#include "compose/document.h"
#include "compose/docxwriter.h"
#include "compose/paperoptions.h"
#include "compose/paperwriter.h"
#include "composefixture.h"
#include "docxread.h"

#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStringEncoder>

using namespace Qt::StringLiterals;
using Paragraph = Document::Paragraph;

class TestPaperWriter : public QObject
{
    Q_OBJECT

private slots:
    void testDefaultPaperParagraphByParagraph_data() { engineRows(); }
    void testDefaultPaperParagraphByParagraph();
    void testOnlyTitleAndExamLineWithoutSections();
    void testBracket_data();
    void testBracket();
    void testBlankLinesAfterOpenQuestions_data();
    void testBlankLinesAfterOpenQuestions();
    void testNumbersInRegularWeightWhenNotBold();
    void testNumbersRestartInEverySection();
    void testOptionTabStopsEndWithTheOptions();
    void testEmptyStoredTitleGivesEmptyTitleParagraph();
    void testKeysInOtherLetterCaseAreFound();
    void testGbkTitleComesThrough();
    void testUnusableSettingsFailWithAMessage_data();
    void testUnusableSettingsFailWithAMessage();
    void testBankFailureCarriesTheEngineText_data() { engineRows(); }
    void testBankFailureCarriesTheEngineText();
    void testComposedPaperReadsBackFromDocx_data() { engineRows(); }
    void testComposedPaperReadsBackFromDocx();
    void testBodyWithoutLayoutKeysStaysAsBefore();
    void testHeaderBlockCountsThePrintedSections();
    void testNumbering_data();
    void testNumbering();
    void testFontStylesAndColoursAreApplied();
    void testAnswerLinesRunAcrossTheColumn_data();
    void testAnswerLinesRunAcrossTheColumn();
    void testBracketWidth_data();
    void testBracketWidth();
    void testSheetWithTwoColumnsKeepsAlignedStopsInTheColumn();
    void testPageNumbersUnlessSwitchedOff_data();
    void testPageNumbersUnlessSwitchedOff();

private:
    // Composes and writes the paper; its word/document.xml, or nothing.
    static std::optional<QByteArray> composeXml(ComposeFixture &fixture);
    static std::optional<Document> compose(ComposeFixture &fixture, QString *error = nullptr);
    static QStringList texts(const Document &document);
};

// Seed 1 makes the draw and its order the same on every run, so tests can name paragraphs by
// index. Only the first composed paper is returned. On failure the message goes to error when the
// caller asks for it, and to the test log otherwise.
std::optional<Document> TestPaperWriter::compose(ComposeFixture &fixture, QString *error)
{
    QRandomGenerator random(1);
    ComposedPapers papers;
    QString message;
    if (!composePapers(fixture.bank(), fixture.ini(), random, VersionOptions(), &papers,
                       &message)) {
        if (error)
            *error = message;
        else
            qWarning() << "composePapers:" << message;
        return std::nullopt;
    }
    return papers.papers.first();
}

// The file is written into the fixture's folder under a fixed name, so a second call in the same
// test overwrites it.
std::optional<QByteArray> TestPaperWriter::composeXml(ComposeFixture &fixture)
{
    const auto document = compose(fixture);
    if (!document)
        return std::nullopt;
    const QString path = fixture.path() + u"/试卷.docx"_s;
    QString error;
    if (!writeDocx(*document, path, &error)) {
        qWarning() << "writeDocx:" << error;
        return std::nullopt;
    }
    return readZipEntry(path, "word/document.xml");
}

// Returns the texts of the paragraphs parsed from document.xml. An unparsable document gives an
// empty list, which then fails the caller's comparison.
static QStringList docxTexts(const QByteArray &xml)
{
    QString error;
    QStringList result;
    for (const DocxParagraph &paragraph :
         parseDocumentXml(xml, &error).value_or(QList<DocxParagraph>()))
        result << paragraph.text();
    return result;
}

QStringList TestPaperWriter::texts(const Document &document)
{
    QStringList result;
    for (const Paragraph &paragraph : document.paragraphs())
        result << paragraph.text();
    return result;
}

// Checks the runs of a paragraph: each expected run as "text|font|size|bold".
#define COMPARE_RUNS(paragraph, ...)                                                               \
    do {                                                                                           \
        QStringList actual;                                                                        \
        for (const auto &run : (paragraph).runs)                                                   \
            actual << run.text + u'|' + run.fontName + u'|' + QString::number(run.fontSize) +      \
                          (run.bold ? u"|b"_s : u""_s);                                            \
        QCOMPARE(actual, (QStringList{__VA_ARGS__}));                                              \
    } while (false)

void TestPaperWriter::testDefaultPaperParagraphByParagraph()
{
    QINGHE_COMPOSE_FIXTURE(fixture);
    QVERIFY(fixture.add(0, u"单选题干"_s, {u"北京"_s, u"上海"_s, u"广州"_s, u"深圳"_s}));
    QVERIFY(fixture.add(1, u"多选题干"_s, {u"甲"_s, u"乙"_s}));
    QVERIFY(fixture.add(2, u"判断题干"_s));
    QVERIFY(fixture.add(3, u"问答题干"_s));

    const auto document = compose(fixture); // no lumo.ini: the compose command's defaults
    QVERIFY(document);
    // With no settings every score is 0, a true-or-false stem gets its bracket before the number,
    // and an open question is followed by six blank lines.
    const QStringList expected{u"青禾组卷"_s,
                               u"姓名___________            成绩_____________"_s,
                               {},
                               u"一、单选(共1题，每题0分，共0分)"_s,
                               u"1.单选题干"_s,
                               u"A.北京"_s,
                               u"B.上海"_s,
                               u"C.广州"_s,
                               u"D.深圳"_s,
                               u"二、多选(共1题，每题0分，共0分)"_s,
                               u"1.多选题干"_s,
                               u"A.甲"_s,
                               u"B.乙"_s,
                               u"C."_s,
                               u"三、判断(共1题，每题0分，共0分)"_s,
                               u"（  ）1.判断题干"_s,
                               u"四、问答(共1题，每题0分，共0分)"_s,
                               u"1.问答题干"_s,
                               {},
                               {},
                               {},
                               {},
                               {},
                               {},  // six blank lines
                               {}}; // the insertion point's paragraph
    QCOMPARE(texts(*document), expected);

    const auto &p = document->paragraphs();
    // The title is 黑体 16 and the exam line 楷体 12. A question's number is its own bold run before
    // the regular stem, and all of it is 宋体 9.
    COMPARE_RUNS(p[0], u"青禾组卷|黑体|16"_s);
    COMPARE_RUNS(p[1], u"姓名___________            成绩_____________|楷体|12"_s);
    // The empty separator carries the exam line's font in its paragraph mark.
    QCOMPARE(p[2].mark.fontName, u"楷体"_s);
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(p[i].alignment, Document::Alignment::Center);
        QCOMPARE(p[i].lineSpacing, Document::LineSpacing::Single);
    }
    COMPARE_RUNS(p[3], u"一、单选(共1题，每题0分，共0分)|黑体|12"_s);
    COMPARE_RUNS(p[4], u"1.|宋体|9|b"_s, u"单选题干|宋体|9"_s);
    COMPARE_RUNS(p[5], u"A.北京|宋体|9"_s);
    COMPARE_RUNS(p[15], u"（  ）|宋体|9"_s, u"1.|宋体|9|b"_s, u"判断题干|宋体|9"_s);
    // From the first heading on, every paragraph is left aligned with one and a half line spacing
    // and has no tab stops, because no option layout is set.
    for (qsizetype i = 3; i < p.size(); ++i) {
        QCOMPARE(p[i].alignment, Document::Alignment::Left);
        QCOMPARE(p[i].lineSpacing, Document::LineSpacing::OneAndHalf);
        QVERIFY(p[i].tabStops.isEmpty());
    }
    // The closing paragraph's mark takes the question font.
    QCOMPARE(p.last().mark.fontName, u"宋体"_s);
    QCOMPARE(p.last().mark.fontSize, 9.0f);
}

void TestPaperWriter::testOnlyTitleAndExamLineWithoutSections()
{
    ComposeFixture fixture;
    QVERIFY(fixture.isReady());
    QVERIFY(fixture.add(0, u"单"_s, {u"甲"_s}, true));
    // Zero questions are drawn of every type, so no heading is printed and only title, exam line,
    // separator and closing paragraph remain. sjmc sets the title.
    fixture.setRandomCounts(0, 0, 0, 0);
    fixture.set(u"sjmc"_s, u"期中考试"_s);
    const auto document = compose(fixture);
    QVERIFY(document);
    QCOMPARE(
        texts(*document),
        (QStringList{u"期中考试"_s, u"姓名___________            成绩_____________"_s, {}, {}}));
}

void TestPaperWriter::testBracket_data()
{
    QTest::addColumn<int>("bracket");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("line");

    // bracket switches the true-or-false bracket on (1) or off (0). bracketPosition 0 puts it
    // before the number and 1 after the stem, and it has no effect while the bracket is off.
    QTest::newRow("before the number") << 1 << 0 << u"（  ）1.地球是圆的"_s;
    QTest::newRow("after the stem") << 1 << 1 << u"1.地球是圆的（  ）"_s;
    QTest::newRow("no bracket") << 0 << 0 << u"1.地球是圆的"_s;
    QTest::newRow("no bracket, position after") << 0 << 1 << u"1.地球是圆的"_s;
}

void TestPaperWriter::testBracket()
{
    QFETCH(int, bracket);
    QFETCH(int, position);
    QFETCH(QString, line);
    ComposeFixture fixture;
    QVERIFY(fixture.isReady());
    QVERIFY(fixture.add(2, u"地球是圆的"_s));
    QVERIFY(fixture.add(0, u"单选不加括号"_s, {u"甲"_s}));
    fixture.set(u"bracket"_s, bracket);
    fixture.set(u"bracketPosition"_s, position);
    const auto document = compose(fixture);
    QVERIFY(document);
    const auto &p = document->paragraphs();
    // The single-choice question comes first although it was added second, because sections follow
    // question type. It never gets a bracket.
    QCOMPARE(p[4].text(), u"1.单选不加括号"_s);
    const auto at = texts(*document).indexOf(line);
    QVERIFY2(at > 0, qPrintable(texts(*document).join(u'/')));
    for (const auto &run : p[at].runs)
        QCOMPARE(run.bold, run.text == u"1."_s); // the bracket is never bold
}

void TestPaperWriter::testBlankLinesAfterOpenQuestions_data()
{
    QTest::addColumn<int>("lineCount");
    QTest::addColumn<int>("emptyParagraphs");

    // wdt_lineCnt n gives n + 1 empty paragraphs after each open question when n is 0 or more, and
    // none when n is negative.
    QTest::newRow("0 gives one") << 0 << 1;
    QTest::newRow("-1 gives none") << -1 << 0;
    QTest::newRow("5 gives six") << 5 << 6;
    QTest::newRow("-50 gives none") << -50 << 0;
}

void TestPaperWriter::testBlankLinesAfterOpenQuestions()
{
    QFETCH(int, lineCount);
    QFETCH(int, emptyParagraphs);
    ComposeFixture fixture;
    QVERIFY(fixture.isReady());
    QVERIFY(fixture.addMany(3, u"问答"_s, 2));
    fixture.set(u"wdt_lineCnt"_s, lineCount);
    // random_t3 draws both open questions.
    fixture.set(u"random_t3"_s, 2);
    const auto document = compose(fixture);
    QVERIFY(document);

    // Heading at 3, then each question followed by its blank lines; the last
    // paragraph holds the insertion point.
    const QStringList all = texts(*document);
    // Title, exam line, separator, heading, two stems and the closing paragraph make 7. For n = 5
    // that is 7 + 2 × 6 = 19 paragraphs, with the second stem at 4 + 1 + 6 = 11.
    QCOMPARE(all.size(), 7 + 2 * emptyParagraphs);
    const qsizetype second = all.indexOf(QRegularExpression(u"2\\.问答.*"_s));
    QCOMPARE(second, 4 + 1 + emptyParagraphs);
    for (qsizetype i = 5; i < second; ++i)
        QVERIFY(all[i].isEmpty());
}

void TestPaperWriter::testNumbersInRegularWeightWhenNotBold()
{
    ComposeFixture fixture;
    QVERIFY(fixture.isReady());
    QVERIFY(fixture.add(2, u"判断"_s));
    // With TG_id_bold at 0 the number is regular, and since the formatting is equal, bracket,
    // number and stem come out as one run.
    fixture.set(u"TG_id_bold"_s, 0);
    const auto document = compose(fixture);
    QVERIFY(document);
    COMPARE_RUNS(document->paragraphs()[4], u"（  ）1.判断|宋体|9"_s);
}

void TestPaperWriter::testNumbersRestartInEverySection()
{
    ComposeFixture fixture;
    QVERIFY(fixture.isReady());
    QVERIFY(fixture.addMany(2, u"判"_s, 3));
    QVERIFY(fixture.addMany(3, u"问"_s, 2));
    // Blank lines and the bracket are off, so each stem starts with its number.
    fixture.set(u"wdt_lineCnt"_s, -1);
    fixture.set(u"bracket"_s, 0);
    const auto document = compose(fixture);
    QVERIFY(document);
    QStringList numbers;
    // Title, exam line and separator are skipped. The text before the first '.', cut to two
    // characters, gives a heading's 一、 or 二、 or a stem's number, and the closing paragraph gives
    // an empty string.
    for (const QString &text : texts(*document).mid(3))
        numbers << text.section(u'.', 0, 0).left(2);
    QCOMPARE(numbers,
             (QStringList{u"一、"_s, u"1"_s, u"2"_s, u"3"_s, u"二、"_s, u"1"_s, u"2"_s, {}}));
}

void TestPaperWriter::testOptionTabStopsEndWithTheOptions()
{
    ComposeFixture fixture;
    QVERIFY(fixture.isReady());
    QVERIFY(fixture.add(0, u"城市"_s, {u"北京"_s, u"上海"_s, u"广州"_s, u"深圳"_s}));
    QVERIFY(fixture.add(2, u"判断"_s));
    // With this option layout the four options take two lines. Both lines carry the same single
    // tab stop, and the heading after them has none.
    fixture.setOptionLayout(10, 10, 8);
    const auto document = compose(fixture);
    QVERIFY(document);
    const auto &p = document->paragraphs();
    QCOMPARE(p[5].text(), u"A.北京\tB.上海"_s);
    QCOMPARE(p[6].text(), u"C.广州\tD.深圳"_s);
    QCOMPARE(p[5].tabStops, QList<float>{40});
    QCOMPARE(p[6].tabStops, QList<float>{40});
    QVERIFY(p[7].text().startsWith(u"二、判断"_s));
    QVERIFY(p[7].tabStops.isEmpty());
}

void TestPaperWriter::testEmptyStoredTitleGivesEmptyTitleParagraph()
{
    ComposeFixture fixture;
    QVERIFY(fixture.isReady());
    // Empty stored values give an empty title and exam line instead of the defaults. With no
    // questions added there are four paragraphs, and the empty title still has the title font in
    // its mark.
    fixture.set(u"sjmc"_s, QString());
    fixture.set(u"ksxx"_s, QString());
    const auto document = compose(fixture);
    QVERIFY(document);
    QCOMPARE(texts(*document), (QStringList{{}, {}, {}, {}}));
    QCOMPARE(document->paragraphs()[0].mark.fontName, u"黑体"_s);
}

void TestPaperWriter::testKeysInOtherLetterCaseAreFound()
{
    ComposeFixture fixture;
    QVERIFY(fixture.isReady());
    QVERIFY(fixture.add(3, u"问"_s));
    // As the settings dialog stores them, under its labels' names.
    fixture.set(u"fGYMC_Fontname"_s, u"仿宋"_s);
    fixture.set(u"fGYMC_FontSize"_s, 22);
    fixture.set(u"fTmlx_Fontname"_s, u"微软雅黑"_s);
    fixture.set(u"fTmlx_FontSize"_s, 14);
    fixture.set(u"FTMNR_FONTNAME"_s, u"等线"_s);
    fixture.set(u"fTmnr_FontSize"_s, 11);
    fixture.set(u"WDT_LINECNT"_s, -1);
    fixture.set(u"SJMC"_s, u"大写键"_s);
    // Keys count in any letter case. The fonts and sizes apply, and WDT_LINECNT = -1 removes the
    // blank lines, so title, exam line, separator, heading, stem and closing paragraph make six.
    const auto document = compose(fixture);
    QVERIFY(document);
    const auto &p = document->paragraphs();
    COMPARE_RUNS(p[0], u"大写键|仿宋|22"_s);
    COMPARE_RUNS(p[3], u"一、问答(共1题，每题0分，共0分)|微软雅黑|14"_s);
    COMPARE_RUNS(p[4], u"1.|等线|11|b"_s, u"问|等线|11"_s);
    QCOMPARE(p.size(), 6);
}

void TestPaperWriter::testGbkTitleComesThrough()
{
    ComposeFixture fixture;
    QVERIFY(fixture.isReady());
    // The ini file is replaced by one written in GBK with CRLF line ends and an [Option] section,
    // and the title and exam line must come through decoded.
    QFile ini(fixture.ini().path());
    QVERIFY(ini.open(QIODevice::WriteOnly));
    QStringEncoder gbk("GBK");
    const QByteArray bytes =
        gbk.encode(u"[Option]\r\nsjmc=二〇二四年《语文》期末考试\r\nksxx=班级＿＿ 姓名＿＿\r\n"_s);
    QVERIFY(!gbk.hasError());
    ini.write(bytes);
    ini.close();
    const auto document = compose(fixture);
    QVERIFY(document);
    QCOMPARE(document->paragraphs()[0].text(), u"二〇二四年《语文》期末考试"_s);
    QCOMPARE(document->paragraphs()[1].text(), u"班级＿＿ 姓名＿＿"_s);
}

// Each invalid value must stop composing with a message that starts with the given text. Comparing
// with startsWith lets more text follow, such as the allowed range.
void TestPaperWriter::testUnusableSettingsFailWithAMessage_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("message");

    QTest::newRow("title size 0") << u"fGYMC_FontSize"_s << 0 << u"“纲要/试卷名称”的字号 0 无效"_s;
    QTest::newRow("heading size negative")
        << u"fTmlx_FontSize"_s << -12 << u"“题型”的字号 -12 无效"_s;
    QTest::newRow("question size huge")
        << u"fTmnr_FontSize"_s << 100000 << u"“题目内容”的字号 100000 无效"_s;
    QTest::newRow("millions of blank lines")
        << u"wdt_lineCnt"_s << 2147483647 << u"问答题空白行数 2147483647 无效"_s;
    QTest::newRow("no such paper") << u"paperLayout"_s << 3 << u"纸张版式 3 无效，应为 0 到 2"_s;
    QTest::newRow("negative paper") << u"paperLayout"_s << -1 << u"纸张版式 -1 无效"_s;
    QTest::newRow("bracket wider than a line")
        << u"bracketWidth"_s << 100000 << u"判断题括号宽度 100000 无效，应为 0 到 40"_s;
    QTest::newRow("negative bracket") << u"bracketWidth"_s << -1 << u"判断题括号宽度 -1 无效"_s;
}

void TestPaperWriter::testUnusableSettingsFailWithAMessage()
{
    QFETCH(QString, key);
    QFETCH(int, value);
    QFETCH(QString, message);
    ComposeFixture fixture;
    QVERIFY(fixture.isReady());
    QVERIFY(fixture.add(3, u"问"_s));
    fixture.set(key, value);
    QString error;
    QVERIFY(!compose(fixture, &error));
    QVERIFY2(error.startsWith(message), qPrintable(error));
}

void TestPaperWriter::testBankFailureCarriesTheEngineText()
{
    QINGHE_COMPOSE_FIXTURE(fixture);
    // Dropping the question table makes the bank query fail. The message must pass on the database
    // engine's own words, and server picks which wording is expected.
    QVERIFY(fixture.dropQuestionTable());
    QString error;
    QVERIFY(!compose(fixture, &error));
    QVERIFY2(error.contains(server ? u"relation \"t\" does not exist"_s : u"no such table"_s),
             qPrintable(error));
}

void TestPaperWriter::testComposedPaperReadsBackFromDocx()
{
    QINGHE_COMPOSE_FIXTURE(fixture);
    QVERIFY(fixture.add(0, u"城市"_s, {u"北京"_s, u"上海"_s, u"广州"_s, u"深圳"_s}));
    QVERIFY(fixture.add(2, u"判断"_s));
    // f0 = 2 is the per-question score of the single-choice section, and this option layout puts
    // all four options on one line.
    fixture.setOptionLayout(10, 10, 20);
    fixture.set(u"f0"_s, 2);
    const auto document = compose(fixture);
    QVERIFY(document);
    const QString path = fixture.path() + u"/试卷.docx"_s;
    QString error;
    QVERIFY2(writeDocx(*document, path, &error), qPrintable(error));
    const auto p = readDocxParagraphs(path, &error);
    QVERIFY2(p, qPrintable(error));

    QCOMPARE(p->size(), document->paragraphs().size());
    QCOMPARE(p->at(0).alignment, u"center"_s);
    QCOMPARE(p->at(0).runs[0].eastAsiaFont, u"黑体"_s);
    // halfPoints counts half points: 32 is the 16-point title, 24 the 12-point heading and 18 the
    // 9-point question text.
    QCOMPARE(p->at(0).runs[0].halfPoints, 32);
    QCOMPARE(p->at(3).text(), u"一、单选(共1题，每题2分，共2分)"_s);
    // 360 means one and a half lines, where 240 would be single spacing.
    QCOMPARE(p->at(3).lineSpacing, 360);
    QCOMPARE(p->at(3).alignment, u"left"_s);
    QCOMPARE(p->at(3).runs[0].halfPoints, 24);
    QVERIFY(p->at(4).runs[0].bold);
    QCOMPARE(p->at(4).runs[0].text, u"1."_s);
    QCOMPARE(p->at(4).runs[1].eastAsiaFont, u"宋体"_s);
    QCOMPARE(p->at(4).runs[1].halfPoints, 18);
    QCOMPARE(p->at(5).text(), u"A.北京\tB.上海\tC.广州\tD.深圳"_s);
    // Stops are in twips. The heading after the options has none.
    QCOMPARE(p->at(5).tabStops, (QList<int>{800, 1600, 2400}));
    QCOMPARE(p->at(6).tabStops, QList<int>());
    QCOMPARE(p->at(7).text(), u"（  ）1.判断"_s);
}

// A paper of every kind of question, composed with no layout key set, must
// keep the body it had before the layout options existed.
void TestPaperWriter::testBodyWithoutLayoutKeysStaysAsBefore()
{
    ComposeFixture fixture;
    QVERIFY(fixture.isReady());
    QVERIFY(fixture.add(0, u"单选"_s, {u"北京"_s, u"上海"_s, u"广州"_s, u"深圳"_s}));
    QVERIFY(
        fixture.add(1, u"多选"_s, {u"长江流域"_s, u"黄河流域"_s, u"珠江流域"_s, u"淮河流域"_s}));
    QVERIFY(fixture.add(2, u"判断"_s));
    QVERIFY(fixture.add(3, u"问答"_s));
    fixture.setOptionLayout(10, 10, 10);
    for (int n = 0; n < 4; ++n)
        fixture.set(u"f"_s + QString::number(n), n + 2);
    fixture.set(u"wdt_lineCnt"_s, 2);
    const auto document = compose(fixture);
    QVERIFY(document);
    const QString path = fixture.path() + u"/试卷.docx"_s;
    QString error;
    QVERIFY2(writeDocx(*document, path, &error), qPrintable(error));
    const auto xml = readZipEntry(path, "word/document.xml");
    QVERIFY(xml);
    // Only the body up to the section properties is compared, byte for byte, with the stored
    // paper-body.xml, so page setup stays outside the comparison.
    const qsizetype start = xml->indexOf("<w:body>");
    const qsizetype end = xml->indexOf("<w:sectPr>");
    QVERIFY(start > 0 && end > start);

    QFile expected(QStringLiteral(QINGHE_TEST_DATA_DIR "/paper-body.xml"));
    QVERIFY(expected.open(QIODevice::ReadOnly));
    QCOMPARE(xml->mid(start, end - start), expected.readAll().trimmed());
}

void TestPaperWriter::testHeaderBlockCountsThePrintedSections()
{
    ComposeFixture fixture;
    QVERIFY(fixture.isReady());
    QVERIFY(fixture.add(0, u"单选"_s, {u"甲"_s}));
    QVERIFY(fixture.addMany(2, u"判断"_s, 2));
    // Only sections with questions are printed, so the table has columns for 一 and 二 only. The
    // full marks are 1 × 2 + 2 × 3 = 8, and f1 = 50 adds nothing.
    fixture.setRandomCounts(1, 5, 2, 0); // no multiple-choice question in the bank
    fixture.set(u"f0"_s, 2);
    fixture.set(u"f1"_s, 50);
    fixture.set(u"f2"_s, 3);
    // studentLine, scoreTable and examMinutes add the student line, the score table and the time
    // to the header.
    fixture.set(u"studentLine"_s, 1);
    fixture.set(u"scoreTable"_s, 1);
    fixture.set(u"examMinutes"_s, 90);
    const auto xml = composeXml(fixture);
    QVERIFY(xml);

    const auto tables = readTables(*xml);
    QCOMPARE(tables.size(), 1);
    QCOMPARE(tables[0], (QList<QStringList>{{u"题号"_s, u"一"_s, u"二"_s, u"总分"_s},
                                            {u"得分"_s, {}, {}, {}}}));
    // The table's cells are paragraphs too, between the student line and the
    // empty paragraph that parts the header from the sections.
    const QStringList p = docxTexts(*xml);
    // Indexes 4 to 11 are the eight table cells and 12 is the empty separator.
    QCOMPARE(p.mid(0, 14), (QStringList{u"青禾组卷"_s,
                                        u"姓名___________            成绩_____________"_s,
                                        u"（满分 8 分，考试时间 90 分钟）"_s,
                                        u"班级________ 姓名________ 考号________"_s,
                                        u"题号"_s,
                                        u"一"_s,
                                        u"二"_s,
                                        u"总分"_s,
                                        u"得分"_s,
                                        {},
                                        {},
                                        {},
                                        {},
                                        u"一、单选(共1题，每题2分，共2分)"_s}));
    QCOMPARE(p.at(15), u"A.甲"_s);
    QCOMPARE(p.at(18), u"二、判断(共2题，每题3分，共6分)"_s);
    // The title and exam line are centred too, so their jc elements come first at 0 and 1.
    const auto alignments = elementAttributes(*xml, u"jc");
    QCOMPARE(alignments.at(2).value(u"w:val"_s), u"center"_s); // the full marks line
    QCOMPARE(alignments.at(3).value(u"w:val"_s), u"center"_s); // the student line
}

void TestPaperWriter::testNumbering_data()
{
    QTest::addColumn<int>("continuous");
    QTest::addColumn<QStringList>("numbers");
    // With continuousNumbering absent or 0, numbers restart in each section. With 1 they carry on
    // from one section to the next.
    QTest::newRow("restarts by default") << -1 << QStringList{u"1"_s, u"2"_s, u"1"_s, u"2"_s};
    QTest::newRow("restarts with 0") << 0 << QStringList{u"1"_s, u"2"_s, u"1"_s, u"2"_s};
    QTest::newRow("runs on with 1") << 1 << QStringList{u"1"_s, u"2"_s, u"3"_s, u"4"_s};
}

void TestPaperWriter::testNumbering()
{
    QFETCH(int, continuous);
    QFETCH(QStringList, numbers);
    ComposeFixture fixture;
    QVERIFY(fixture.isReady());
    QVERIFY(fixture.addMany(2, u"判"_s, 2));
    QVERIFY(fixture.addMany(3, u"问"_s, 2));
    fixture.set(u"wdt_lineCnt"_s, -1);
    fixture.set(u"bracket"_s, 0);
    if (continuous >= 0)
        fixture.set(u"continuousNumbering"_s, continuous);
    const auto xml = composeXml(fixture);
    QVERIFY(xml);
    QStringList found;
    for (const QString &text : docxTexts(*xml)) {
        // Bracket and blank lines are off, so stems are the only paragraphs with a '.', and the
        // text before it is the number.
        if (text.startsWith(u"判"_s) || text.startsWith(u"问"_s) || text.contains(u'.'))
            found << text.section(u'.', 0, 0);
    }
    QCOMPARE(found, numbers);
}

void TestPaperWriter::testFontStylesAndColoursAreApplied()
{
    ComposeFixture fixture;
    QVERIFY(fixture.isReady());
    QVERIFY(fixture.add(2, u"判断"_s));
    fixture.set(u"fGYMC_FontStyle"_s, u"[fsBold,fsItalic]"_s);
    fixture.set(u"fGYMC_FontColor"_s, 255); // red + 256 * green + 65536 * blue
    fixture.set(u"fTmlx_FontStyle"_s, u"[fsUnderline]"_s);
    fixture.set(u"fTmnr_FontStyle"_s, u"[fsBold,fsStrikeOut]"_s);
    // 0x804020 splits into red 0x20, green 0x40 and blue 0x80, so the run colour reads 204080. 255
    // is pure red and reads FF0000.
    fixture.set(u"fTmnr_FontColor"_s, 0x804020);
    fixture.set(u"TG_id_bold"_s, 0);
    const auto xml = composeXml(fixture);
    QVERIFY(xml);
    QString error;
    const auto p = parseDocumentXml(*xml, &error);
    QVERIFY2(p, qPrintable(error));

    const DocxRun &title = p->at(0).runs.at(0);
    // The title's styles must not leak into the exam line, and the heading takes only its
    // underline.
    QVERIFY(title.bold && title.italic && !title.strike && title.underline.isEmpty());
    QCOMPARE(title.color, u"FF0000"_s);
    const DocxRun &examLine = p->at(1).runs.at(0);
    QVERIFY(!examLine.bold && !examLine.italic && examLine.color.isEmpty());
    const DocxRun &heading = p->at(3).runs.at(0);
    QVERIFY(!heading.bold && heading.color.isEmpty());
    QCOMPARE(heading.underline, u"single"_s);
    // A bold question font makes the whole question bold, number and all.
    QCOMPARE(p->at(4).text(), u"（  ）1.判断"_s);
    // The bold question font overrides TG_id_bold = 0 for every run, including the bracket.
    for (const DocxRun &run : p->at(4).runs) {
        QVERIFY(run.bold && run.strike && !run.italic);
        QCOMPARE(run.color, u"204080"_s);
    }
}

void TestPaperWriter::testAnswerLinesRunAcrossTheColumn_data()
{
    QTest::addColumn<int>("paperLayout");
    QTest::addColumn<int>("columnTwips");
    // Each row gives the width in twips that a ruled line's tab stop must reach: the text column
    // of portrait A4, and one of the two columns of landscape A4.
    QTest::newRow("A4 portrait") << 0 << 8306;
    QTest::newRow("A4 landscape, two columns") << 1 << 6860;
}

void TestPaperWriter::testAnswerLinesRunAcrossTheColumn()
{
    QFETCH(int, paperLayout);
    QFETCH(int, columnTwips);
    ComposeFixture fixture;
    QVERIFY(fixture.isReady());
    QVERIFY(fixture.addMany(3, u"问答"_s, 2));
    // wdt_lineCnt 1 gives two blank lines per question, and answerLines 1 turns them into ruled
    // lines.
    fixture.set(u"wdt_lineCnt"_s, 1);
    fixture.set(u"answerLines"_s, 1);
    fixture.set(u"paperLayout"_s, paperLayout);
    const auto xml = composeXml(fixture);
    QVERIFY(xml);
    QString error;
    const auto p = parseDocumentXml(*xml, &error);
    QVERIFY2(p, qPrintable(error));

    // Heading, then per question its stem and two ruled lines.
    QCOMPARE(p->size(), 3 + 1 + 2 * 3 + 1);
    for (int question = 0; question < 2; ++question) {
        const qsizetype stem = 4 + 3 * question;
        QVERIFY(p->at(stem).text().startsWith(u"1."_s) || p->at(stem).text().startsWith(u"2."_s));
        QVERIFY(p->at(stem).tabStops.isEmpty());
        for (qsizetype line = stem + 1; line <= stem + 2; ++line) {
            // Each ruled line is a single underlined tab that reaches a stop at the column's right
            // edge. The run is 14 points tall, while the mark stays at 9.
            QCOMPARE(p->at(line).text(), u"\t"_s);
            QCOMPARE(p->at(line).runs.size(), 1);
            QCOMPARE(p->at(line).runs[0].underline, u"single"_s);
            QCOMPARE(p->at(line).runs[0].halfPoints, 28); // taller than the 9-point text
            QCOMPARE(p->at(line).mark.halfPoints, 18);
            QCOMPARE(p->at(line).tabStops, QList<int>{columnTwips});
        }
    }
    // The closing paragraph has neither a stop nor an underline.
    QVERIFY(p->last().tabStops.isEmpty());
    QVERIFY(p->last().mark.underline.isEmpty());
}

void TestPaperWriter::testBracketWidth_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("line");
    // bracketWidth counts the blanks inside the bracket: an absent key gives two and 0 gives none.
    QTest::newRow("two blanks by default") << -1 << u"（  ）1.判断"_s;
    QTest::newRow("six blanks") << 6 << u"（      ）1.判断"_s;
    QTest::newRow("none") << 0 << u"（）1.判断"_s;
}

void TestPaperWriter::testBracketWidth()
{
    QFETCH(int, width);
    QFETCH(QString, line);
    ComposeFixture fixture;
    QVERIFY(fixture.isReady());
    QVERIFY(fixture.add(2, u"判断"_s));
    if (width >= 0)
        fixture.set(u"bracketWidth"_s, width);
    const auto xml = composeXml(fixture);
    QVERIFY(xml);
    // Index 4 is the true-or-false stem, after the title, exam line, separator and heading.
    QCOMPARE(docxTexts(*xml).at(4), line);
}

void TestPaperWriter::testSheetWithTwoColumnsKeepsAlignedStopsInTheColumn()
{
    ComposeFixture fixture;
    QVERIFY(fixture.isReady());
    QVERIFY(fixture.add(0, u"城市"_s, {u"北京"_s, u"上海"_s, u"广州"_s, u"深圳"_s}));
    QVERIFY(fixture.add(1, u"河流"_s, {u"长江"_s, u"黄河"_s, u"珠江"_s, u"淮河"_s}));
    QVERIFY(fixture.add(3, u"问答"_s));
    // paperLayout 2 gives landscape A3 in two columns, and alignOptions 1 places the option stops
    // at equal steps across a column.
    fixture.set(u"paperLayout"_s, 2);
    fixture.set(u"alignOptions"_s, 1);
    fixture.setOptionLayout(10, 10, 20);
    const auto xml = composeXml(fixture);
    QVERIFY(xml);

    const auto size = elementAttributes(*xml, u"pgSz");
    QCOMPARE(size.size(), 1);
    QCOMPARE(size[0].value(u"w:orient"_s), u"landscape"_s);
    QCOMPARE(size[0].value(u"w:w"_s), u"23811"_s); // A3
    const auto cols = elementAttributes(*xml, u"cols");
    QCOMPARE(cols.at(0).value(u"w:num"_s), u"2"_s);
    const auto margins = elementAttributes(*xml, u"pgMar");
    // The column width is the page width less both margins and the gap between the columns,
    // halved.
    const int column =
        (23811 - margins[0].value(u"w:left"_s).toInt() - margins[0].value(u"w:right"_s).toInt() -
         cols[0].value(u"w:space"_s).toInt()) /
        2;

    QString error;
    const auto p = parseDocumentXml(*xml, &error);
    QVERIFY2(p, qPrintable(error));
    // These are the option lines of the two choice questions, each holding all four options on one
    // line.
    const QList<qsizetype> optionLines{5, 8};
    for (qsizetype line : optionLines) {
        QCOMPARE(p->at(line).text().count(u'\t'), 3);
        const QList<int> &stops = p->at(line).tabStops;
        QCOMPARE(stops.size(), 3);
        // Stop i sits at i quarters of the column width, allowing one twip for rounding in the
        // integer division.
        for (int i = 0; i < 3; ++i)
            QVERIFY2(qAbs(stops[i] - column * (i + 1) / 4) <= 1,
                     qPrintable(QString::number(stops[i])));
    }
}

void TestPaperWriter::testPageNumbersUnlessSwitchedOff_data()
{
    QTest::addColumn<int>("pageNumbers");
    QTest::addColumn<int>("footers");
    // A missing pageNumbers key keeps page numbers on, and only 0 drops the footer.
    QTest::newRow("absent key: on") << -1 << 1;
    QTest::newRow("1: on") << 1 << 1;
    QTest::newRow("0: off") << 0 << 0;
}

void TestPaperWriter::testPageNumbersUnlessSwitchedOff()
{
    QFETCH(int, pageNumbers);
    QFETCH(int, footers);
    ComposeFixture fixture;
    QVERIFY(fixture.isReady());
    if (pageNumbers >= 0)
        fixture.set(u"pageNumbers"_s, pageNumbers);
    const auto xml = composeXml(fixture);
    QVERIFY(xml);
    QCOMPARE(elementAttributes(*xml, u"footerReference").size(), footers);
}

QTEST_GUILESS_MAIN(TestPaperWriter)
#include "tst_paperwriter.moc"
