/*
 * Tests composing several lettered versions of an exam paper and its answer key. Each test fills a
 * question bank in a ComposeFixture and sets ini values. It then runs composePapers through the
 * compose helper with a seeded QRandomGenerator, so a given seed always gives the same papers. The
 * resulting Documents are checked through their paragraph texts, read with texts, stems and
 * optionsByStem. The pure helpers for key answers and version file names are tested directly, and
 * the key is written to docx and read back to check its page breaks.
 */
#include "compose/docxwriter.h"
#include "compose/paperoptions.h"
#include "compose/paperwriter.h"
#include "compose/versions.h"
#include "composefixture.h"
#include "docxread.h"

#include <QRandomGenerator>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

// Flattens a document into its paragraph texts in document order; every comparison below works on
// these strings.
QStringList texts(const Document &document)
{
    QStringList result;
    for (const Document::Paragraph &paragraph : document.paragraphs())
        result << paragraph.text();
    return result;
}

// The stems of a paper's questions in paper order ("1.城市" gives 城市).
QStringList stems(const Document &document)
{
    // Static so the pattern is compiled once. It needs digits before the dot, so headings such as
    // "一、单选" and option lines such as "A.甲" never count as stems.
    static const QRegularExpression numbered(u"^\\d+\\.(.+)$"_s);
    QStringList result;
    for (const QString &text : texts(document)) {
        const QRegularExpressionMatch match = numbered.match(text);
        if (match.hasMatch())
            result << match.captured(1);
    }
    return result;
}

// Each choice question's option paragraphs (one option per line), by stem.
QHash<QString, QStringList> optionsByStem(const Document &document)
{
    QHash<QString, QStringList> result;
    QString stem;
    for (const QString &text : texts(document)) {
        // Option lines start with a letter A–F and a dot; any other paragraph resets the current
        // stem to its text after the first dot, so options are filed under the question they
        // follow.
        if (text.contains(QRegularExpression(u"^[A-F]\\."_s)))
            result[stem] << text;
        else
            stem = text.section(u'.', 1);
    }
    return result;
}

// Four single-choice questions of four options whose answers name them.
bool addChoices(ComposeFixture &fixture, int count)
{
    // The answer letter cycles with i % 4: i=1 gives B, 2 gives C, 3 gives D, 4 gives A. Each
    // option carries the suffix n so every question's options differ, and the helper stops at the
    // first failed add.
    for (int i = 1; i <= count; ++i) {
        const QString n = QString::number(i);
        if (!fixture.addAnswered(0, u"城市"_s + n,
                                 {u"北京"_s + n, u"上海"_s + n, u"广州"_s + n, u"深圳"_s + n},
                                 QString(QChar(u'A' + i % 4))))
            return false;
    }
    return true;
}

} // namespace

class TestVersions : public QObject
{
    Q_OBJECT

private slots:
    void testAnswerNamingOptions_data();
    void testAnswerNamingOptions();
    void testVersionFilePath_data();
    void testVersionFilePath();
    void testFirstVersionIsThePlainPaperUnderItsLetter();
    void testShuffleSwitches_data();
    void testShuffleSwitches();
    void testKeyParagraphByParagraph();
    void testKeyNumbersAndAnalysis_data();
    void testKeyNumbersAndAnalysis();
    void testVersionCountOutsideTheRangeFails_data();
    void testVersionCountOutsideTheRangeFails();

private:
    static std::optional<ComposedPapers> compose(ComposeFixture &fixture,
                                                 const VersionOptions &options, quint32 seed = 1,
                                                 QString *error = nullptr);
};

// On failure the message goes to the caller's string when one is given, so failure tests can
// compare it; otherwise it is logged and only the empty optional signals the failure.
std::optional<ComposedPapers> TestVersions::compose(ComposeFixture &fixture,
                                                    const VersionOptions &options, quint32 seed,
                                                    QString *error)
{
    QRandomGenerator random(seed);
    ComposedPapers papers;
    QString message;
    if (!composePapers(fixture.bank(), fixture.ini(), random, options, &papers, &message)) {
        if (error)
            *error = message;
        else
            qWarning() << "composePapers:" << message;
        return std::nullopt;
    }
    return papers;
}

void TestVersions::testAnswerNamingOptions_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("namesOptions");
    QTest::addColumn<QString>("key"); // of a single choice question with options A to D

    // Letters are upper-cased, deduplicated and sorted, and both ASCII and fullwidth commas, "、"
    // and blanks separate them: " d, b，A " gives D, B, A and so the key ABD.
    QTest::newRow("one letter") << u"B"_s << true << u"B"_s;
    QTest::newRow("lower case") << u"c"_s << true << u"C"_s;
    QTest::newRow("enumeration comma") << u"C、A"_s << true << u"AC"_s;
    QTest::newRow("commas and blanks") << u" d, b，A "_s << true << u"ABD"_s;
    QTest::newRow("twice the same") << u"AA"_s << true << u"A"_s;
    // The question has only four options, so E names none and the whole answer is kept as stored.
    QTest::newRow("an empty option") << u"AE"_s << false << u"AE"_s;
    QTest::newRow("beyond F") << u"G"_s << false << u"G"_s;
    QTest::newRow("with a full stop") << u"A."_s << false << u"A."_s;
    QTest::newRow("fullwidth letter") << u"Ａ"_s << false << u"Ａ"_s;
    QTest::newRow("words") << u"正确"_s << false << u"正确"_s;
    QTest::newRow("separators only") << u"、 ,"_s << false << u"、 ,"_s;
    QTest::newRow("empty") << QString() << false << QString();
}

void TestVersions::testAnswerNamingOptions()
{
    QFETCH(QString, answer);
    QFETCH(bool, namesOptions);
    QFETCH(QString, key);
    Question question =
        ComposeFixture::question(0, u"题"_s, {u"甲"_s, u"乙"_s, u"丙"_s, u"丁"_s}, false);
    question.答案 = answer;
    QCOMPARE(answerOptionIndexes(question).has_value(), namesOptions);
    // Single and multiple choice normalise the answer alike; when it names no options the key is
    // the stored answer unchanged.
    QCOMPARE(keyAnswer(question, QuestionType::Single), key);
    QCOMPARE(keyAnswer(question, QuestionType::Multiple), key);
    // Other types give the answer as stored, letters or not.
    QCOMPARE(keyAnswer(question, QuestionType::TrueFalse), answer);
    QCOMPARE(keyAnswer(question, QuestionType::Open), answer);
}

void TestVersions::testVersionFilePath_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("versionPath");

    // The "-" and letter go before the last dot of the file name, with index 0 giving A and 25
    // giving Z. A dot only in the folder, or a leading dot of a hidden name, counts as no
    // extension, so the suffix is appended at the end.
    QTest::newRow("A") << u"试卷.docx"_s << 0 << u"试卷-A.docx"_s;
    QTest::newRow("Z") << u"试卷.docx"_s << 25 << u"试卷-Z.docx"_s;
    QTest::newRow("last dot") << u"out/期末.v2.docx"_s << 1 << u"out/期末.v2-B.docx"_s;
    QTest::newRow("dot in the folder only") << u"a.d/paper"_s << 2 << u"a.d/paper-C"_s;
    QTest::newRow("hidden name") << u"/tmp/.docx"_s << 0 << u"/tmp/.docx-A"_s;
}

void TestVersions::testVersionFilePath()
{
    QFETCH(QString, path);
    QFETCH(int, index);
    QFETCH(QString, versionPath);
    QCOMPARE(versionFilePath(path, index), versionPath);
    // versionFilePath(path, i) must agree with suffixedFilePath given the letter 'A' + i.
    QCOMPARE(suffixedFilePath(path, QString(QChar(u'A' + index))), versionPath);
}

// Version A is the paper the same seed gives without versions, under its letter.
void TestVersions::testFirstVersionIsThePlainPaperUnderItsLetter()
{
    ComposeFixture fixture;
    QVERIFY(fixture.isReady());
    QVERIFY(addChoices(fixture, 6));
    QVERIFY(fixture.addMany(2, u"判断"_s, 4));
    QVERIFY(fixture.addMany(3, u"问答"_s, 3));
    fixture.set(u"sjmc"_s, u"期中"_s);
    // Default options give one paper and no key.
    const auto plain = compose(fixture, VersionOptions(), 7);
    QVERIFY(plain);
    QCOMPARE(plain->papers.size(), 1);
    QVERIFY(!plain->key);

    VersionOptions options;
    options.versions = 3;
    options.answerKey = true;
    // The same seed 7 is used again, so the comparison below requires version A to match the plain
    // paper paragraph for paragraph, apart from its title.
    const auto versions = compose(fixture, options, 7);
    QVERIFY(versions);
    QCOMPARE(versions->papers.size(), 3);
    QVERIFY(versions->key);
    QStringList expected = texts(plain->papers[0]);
    QCOMPARE(expected.first(), u"期中"_s);
    for (int v = 0; v < 3; ++v)
        QCOMPARE(texts(versions->papers[v]).first(), u"期中（"_s + QChar(u'A' + v) + u"卷）"_s);
    expected.first() = u"期中（A卷）"_s;
    QCOMPARE(texts(versions->papers[0]), expected);
}

void TestVersions::testShuffleSwitches_data()
{
    QTest::addColumn<bool>("shuffleQuestions");
    QTest::addColumn<bool>("shuffleOptions");
    QTest::newRow("both") << true << true;
    QTest::newRow("questions only") << true << false;
    QTest::newRow("options only") << false << true;
    QTest::newRow("neither") << false << false;
}

void TestVersions::testShuffleSwitches()
{
    QFETCH(bool, shuffleQuestions);
    QFETCH(bool, shuffleOptions);
    ComposeFixture fixture;
    QVERIFY(fixture.isReady());
    QVERIFY(addChoices(fixture, 8));
    // With eight choice questions in the bank and eight to draw, every version must hold all
    // eight, which the set-size check below confirms.
    fixture.setRandomCounts(8, 0, 0, 0);
    VersionOptions options;
    options.versions = 4;
    options.shuffleQuestions = shuffleQuestions;
    options.shuffleOptions = shuffleOptions;
    const auto papers = compose(fixture, options);
    QVERIFY(papers);

    const Document &first = papers->papers[0];
    bool questionsMoved = false;
    bool optionsMoved = false;
    for (const Document &version : papers->papers) {
        const QStringList order = stems(version);
        // A version counts as moved when its stem order differs from version A's; seed 1 is fixed,
        // so the outcome is repeatable.
        questionsMoved = questionsMoved || order != stems(first);
        QCOMPARE(QSet<QString>(order.begin(), order.end()).size(), 8);
        const QHash<QString, QStringList> options = optionsByStem(version);
        for (auto it = options.begin(); it != options.end(); ++it) {
            QStringList labels;
            for (const QString &option : *it)
                labels << option.left(2);
            // The letters always read A. to D. in order; shuffling moves the option texts under
            // the letters, not the letters themselves.
            QCOMPARE(labels, (QStringList{u"A."_s, u"B."_s, u"C."_s, u"D."_s}));
            // Whole option lines are compared, so a text moving to another letter counts as a
            // shuffle.
            optionsMoved = optionsMoved || *it != optionsByStem(first).value(it.key());
        }
    }
    QCOMPARE(questionsMoved, shuffleQuestions);
    QCOMPARE(optionsMoved, shuffleOptions);
}

void TestVersions::testKeyParagraphByParagraph()
{
    ComposeFixture fixture;
    QVERIFY(fixture.isReady());
    // The lower-case answer "b" must appear in the key as "1.B", followed by its analysis.
    QVERIFY(fixture.addAnswered(0, u"单"_s, {u"甲"_s, u"乙"_s, u"丙"_s}, u"b"_s, u"乙对"_s));
    QVERIFY(fixture.addAnswered(1, u"多"_s, {u"子"_s, u"丑"_s, u"寅"_s}, u"C、A"_s));
    // The "\r\n" in this analysis splits it into two key paragraphs, "解析：显然" and "成立".
    QVERIFY(fixture.addAnswered(2, u"判"_s, {}, u"正确"_s, u"显然\r\n成立"_s));
    QVERIFY(fixture.addAnswered(3, u"问"_s, {}, u"答案文本"_s));
    // Every type scores 2 points per question, matching the "每题2分" in the expected headings.
    for (int n = 0; n < 4; ++n)
        fixture.set(u"f"_s + QString::number(n), 2);
    VersionOptions options;
    options.versions = 2;
    options.answerKey = true;
    options.shuffleOptions = false; // so B's key reads as A's
    const auto papers = compose(fixture, options);
    QVERIFY(papers);

    QStringList expected;
    // Each version's key block is twelve paragraphs: a title, four headings, the answers and the
    // analysis lines, so version B's title sits at index 12.
    for (const QString &letter : {u"A"_s, u"B"_s}) {
        expected << u"青禾组卷（"_s + letter + u"卷）参考答案"_s
                 << u"一、单选(共1题，每题2分，共2分)"_s << u"1.B"_s << u"解析：乙对"_s
                 << u"二、多选(共1题，每题2分，共2分)"_s << u"1.AC"_s
                 << u"三、判断(共1题，每题2分，共2分)"_s << u"1.正确"_s << u"解析：显然"_s
                 << u"成立"_s << u"四、问答(共1题，每题2分，共2分)"_s << u"1.答案文本"_s;
    }
    // The key ends with one empty paragraph after the last block.
    expected << QString();
    const Document &key = *papers->key;
    QCOMPARE(texts(key), expected);

    const QList<Document::Paragraph> &p = key.paragraphs();
    for (qsizetype title : {0, 12}) {
        QCOMPARE(p[title].alignment, Document::Alignment::Center);
        QCOMPARE(p[title].lineSpacing, Document::LineSpacing::Single);
        QCOMPARE(p[title].runs[0].fontName, u"黑体"_s);
        QCOMPARE(p[title].runs[0].fontSize, 16.0f);
    }
    QCOMPARE(p[1].runs[0].fontName, u"黑体"_s);
    QCOMPARE(p[1].runs[0].fontSize, 12.0f);
    QCOMPARE(p[1].lineSpacing, Document::LineSpacing::OneAndHalf);
    // The answer line "1.B" has two runs: a bold first run, then a plain 宋体 9pt run.
    QCOMPARE(p[2].runs.size(), 2);
    QVERIFY(p[2].runs[0].bold && !p[2].runs[1].bold);
    QCOMPARE(p[2].runs[1].fontName, u"宋体"_s);
    QCOMPARE(p[2].runs[1].fontSize, 9.0f);

    // Each version's key starts a page of its own.
    const QString path = fixture.path() + u"/参考答案.docx"_s;
    QString error;
    QVERIFY2(writeDocx(key, path, &error), qPrintable(error));
    const auto written = readDocxParagraphs(path, &error);
    QVERIFY2(written, qPrintable(error));
    QList<qsizetype> breaks;
    for (qsizetype i = 0; i < written->size(); ++i) {
        if (written->at(i).pageBreakBefore)
            breaks << i;
    }
    // Only version B's title, at index 12, gets a page break; the first block needs none.
    QCOMPARE(breaks, QList<qsizetype>{12});
}

void TestVersions::testKeyNumbersAndAnalysis_data()
{
    QTest::addColumn<bool>("continuous");
    QTest::addColumn<bool>("analysis");
    QTest::addColumn<QStringList>("numbers");
    QTest::newRow("restarting, with analysis")
        << false << true << QStringList{u"1"_s, u"2"_s, u"1"_s, u"2"_s};
    QTest::newRow("running on, without analysis")
        << true << false << QStringList{u"1"_s, u"2"_s, u"3"_s, u"4"_s};
}

// The key numbers its answers as the paper numbers its questions.
void TestVersions::testKeyNumbersAndAnalysis()
{
    QFETCH(bool, continuous);
    QFETCH(bool, analysis);
    QFETCH(QStringList, numbers);
    ComposeFixture fixture;
    QVERIFY(fixture.isReady());
    // QHash iteration order is arbitrary, so the questions are added in no fixed order; the
    // expected key is therefore built from the paper's own order, not from this table.
    const QHash<QString, QString> answers{
        {u"判1"_s, u"正确"_s}, {u"判2"_s, u"错误"_s}, {u"问1"_s, u"甲"_s}, {u"问2"_s, u"乙"_s}};
    for (auto it = answers.begin(); it != answers.end(); ++it)
        QVERIFY(fixture.addAnswered(it.key().startsWith(u'判') ? 2 : 3, it.key(), {}, it.value(),
                                    it.key() == u"判1" ? u"因"_s : QString()));
    // Numbering that restarts per section gives 1,2,1,2 over the two sections, and continuous
    // numbering gives 1 to 4.
    fixture.set(u"continuousNumbering"_s, continuous);
    fixture.set(u"bracket"_s, 0);
    fixture.set(u"wdt_lineCnt"_s, -1);
    VersionOptions options;
    options.answerKey = true;
    options.answerAnalysis = analysis;
    const auto papers = compose(fixture, options);
    QVERIFY(papers);

    QStringList paperNumbers;
    QStringList expected;
    for (const QString &text : texts(papers->papers[0])) {
        // The text before the first dot is the question number and the text after it is the stem;
        // paragraphs whose stem is not in the table are skipped.
        const QString number = text.section(u'.', 0, 0);
        const QString stem = text.section(u'.', 1);
        if (!answers.contains(stem))
            continue;
        paperNumbers << number;
        expected << number + u'.' + answers[stem];
        if (analysis && stem == u"判1")
            expected << u"解析：因"_s;
    }
    QCOMPARE(paperNumbers, numbers);
    const QStringList key = texts(*papers->key);
    // With the default single version the key title carries no version letter.
    QCOMPARE(key.first(), u"青禾组卷参考答案"_s);
    // The filter keeps only numbered answers and analysis lines, dropping the title and section
    // headings; without analysis no "解析：" line may appear.
    QCOMPARE(key.filter(QRegularExpression(u"^(\\d+\\.|解析：)"_s)), expected);
}

void TestVersions::testVersionCountOutsideTheRangeFails_data()
{
    QTest::addColumn<int>("versions");
    // Valid counts are 1 to 26, one per letter A–Z, so 0, 27 and a negative count must all fail.
    QTest::newRow("0") << 0;
    QTest::newRow("27") << 27;
    QTest::newRow("negative") << -3;
}

void TestVersions::testVersionCountOutsideTheRangeFails()
{
    QFETCH(int, versions);
    ComposeFixture fixture;
    QVERIFY(fixture.isReady());
    QVERIFY(fixture.add(3, u"问"_s));
    // The count comes from the ini through readVersionOptions, and the rejection comes back as
    // composePapers' message.
    fixture.set(u"versions"_s, versions);
    QString error;
    QVERIFY(!compose(fixture, readVersionOptions(fixture.ini()), 1, &error));
    // The message quotes the rejected count itself, e.g. "试卷版本数 27 无效，应为 1 到 26".
    QCOMPARE(error, u"试卷版本数 "_s + QString::number(versions) + u" 无效，应为 1 到 26"_s);
}

QTEST_GUILESS_MAIN(TestVersions)
#include "tst_versions.moc"
