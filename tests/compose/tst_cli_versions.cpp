// Versions and the answer key as qinghe-cli writes them, checked from the
// written files alone against the questions stored in the bank.
#include "clirun.h"
#include "composefixture.h"
#include "docxread.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <numeric>

using namespace Qt::StringLiterals;

namespace {

// One question as a paper or key shows it.
struct Shown
{
    // The section heading in force when this question's numbered paragraph was read.
    QString heading;
    QString number;
    QString text;        // the stem in a paper, the answer in a key
    QStringList options; // in a paper: the option texts in their printed order
    QStringList labels;  // "A", "B", ... as printed
    QString analysis;    // in a key: the text after "解析："
};

// Matches a paragraph that opens a section: one of the numerals 一 to 四 followed by 、.
const QRegularExpression Heading(u"^[一二三四]、"_s);
// Allows an optional answer blank of full-width parentheses before the number, so "（ ）3.题干"
// captures "3" and "题干".
const QRegularExpression Numbered(u"^(?:（\\s*）)?(\\d+)\\.(.*)$"_s);
// A printed option: a letter A to F, a period, then the option text.
const QRegularExpression Option(u"^([A-F])\\.(.*)$"_s);
const QStringList Letters{u"A"_s, u"B"_s, u"C"_s, u"D"_s, u"E"_s, u"F"_s};

// A paper's or key's questions, split where a paragraph equals a title.
QList<QList<Shown>> readShown(const QString &path, const QStringList &titles, QString *error)
{
    // Each title paragraph opens a new part, and paragraphs before the first title are skipped.
    // The heading is not reset at a title, so it carries over until the next heading paragraph. If
    // the document cannot be read, the result is an empty list.
    QList<QList<Shown>> parts;
    const auto paragraphs = readDocxParagraphs(path, error);
    if (!paragraphs)
        return parts;
    QString heading;
    for (const DocxParagraph &paragraph : *paragraphs) {
        const QString text = paragraph.text();
        QRegularExpressionMatch match;
        if (titles.contains(text)) {
            parts.append(QList<Shown>());
        } else if (parts.isEmpty()) {
            continue;
        } else if (text.contains(Heading)) {
            heading = text;
        } else if (text.startsWith(u"解析："_s) && !parts.last().isEmpty()) {
            parts.last().last().analysis = text.mid(3);
        } else if ((match = Option.match(text)).hasMatch() && !parts.last().isEmpty()) {
            parts.last().last().labels << match.captured(1);
            parts.last().last().options << match.captured(2);
        } else if ((match = Numbered.match(text)).hasMatch()) {
            parts.last().append(Shown{heading, match.captured(1), match.captured(2), {}, {}, {}});
        }
    }
    return parts;
}

// Collapses runs of equal headings, so A, A, B gives A, B. A heading seen again later would appear
// twice, so comparing the result to the expected list also checks that sections are contiguous and
// in order.
QStringList headings(const QList<Shown> &shown)
{
    QStringList result;
    for (const Shown &s : shown) {
        if (result.isEmpty() || result.last() != s.heading)
            result << s.heading;
    }
    return result;
}

} // namespace

class TestCliVersions : public QObject
{
    Q_OBJECT

private slots:
    void testThreeVersionsAndTheirKeyAgree();
    void testVersionsFromTheSettingsUnlessGiven_data();
    void testVersionsFromTheSettingsUnlessGiven();
};

void TestCliVersions::testThreeVersionsAndTheirKeyAgree()
{
    ComposeFixture fixture;
    QVERIFY(fixture.isReady());
    // Answers in every form a teacher types, and two that are not letters.
    const QList<std::pair<QString, int>> choices{{u"B"_s, 4}, {u"e"_s, 5},      {u" C "_s, 4},
                                                 {u"A"_s, 3}, {u"见课本"_s, 4}, {u"D"_s, 3}};
    for (qsizetype i = 0; i < choices.size(); ++i) {
        QStringList options;
        for (int o = 0; o < choices[i].second; ++o)
            options << u"单%1选项%2"_s.arg(i).arg(o);
        QVERIFY(fixture.addAnswered(0, u"单选%1"_s.arg(i), options, choices[i].first));
    }
    // Multiple answers separated by commas, 、 or spaces, or run together, in either case.
    const QStringList multipleAnswers{u"A,C"_s, u"b、d、E"_s, u"ABCD"_s, u"a c"_s};
    for (qsizetype i = 0; i < multipleAnswers.size(); ++i) {
        QStringList options;
        for (int o = 0; o < 5; ++o)
            options << u"多%1选项%2"_s.arg(i).arg(o);
        QVERIFY(fixture.addAnswered(1, u"多选%1"_s.arg(i), options, multipleAnswers[i],
                                    u"多选解析%1"_s.arg(i)));
    }
    // Judge answers alternate, and only the first carries an analysis.
    for (int i = 0; i < 3; ++i)
        QVERIFY(fixture.addAnswered(2, u"判断%1"_s.arg(i), {}, i % 2 ? u"错误"_s : u"正确"_s,
                                    i ? QString() : u"判断解析"_s));
    for (int i = 0; i < 2; ++i)
        QVERIFY(fixture.addAnswered(3, u"问答%1"_s.arg(i), {}, u"问答答案%1"_s.arg(i)));
    // 6+4+3+2 takes all 15 stored questions, so every version prints each question.
    fixture.setRandomCounts(6, 4, 3, 2);
    // Points per question: f0 to f3 are set to 1 to 4, matching the headings, e.g. 4 多选 × 2 = 8分.
    for (int n = 0; n < 4; ++n)
        fixture.set(u"f"_s + QString::number(n), n + 1);
    fixture.set(u"wdt_lineCnt"_s, 0);

    const CliRun run =
        runCli(fixture.path(), {u"compose"_s, u"-o"_s, u"卷.docx"_s, u"--versions"_s, u"3"_s,
                                u"--key"_s, u"答案.docx"_s, u"--seed"_s, u"11"_s});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.err, QString());
    // With three versions, only the lettered files are written.
    QVERIFY(!QFile::exists(fixture.path() + u"/卷.docx"_s));

    const QStringList letters{u"A"_s, u"B"_s, u"C"_s};
    QList<QList<Shown>> papers;
    QStringList keyTitles;
    QString error;
    for (const QString &letter : letters) {
        const QString title = u"青禾组卷（"_s + letter + u"卷）"_s;
        const auto parts =
            readShown(fixture.path() + u"/卷-"_s + letter + u".docx"_s, {title}, &error);
        QVERIFY2(parts.size() == 1, qPrintable(letter + error));
        papers << parts.first();
        keyTitles << title + u"参考答案"_s;
    }
    const QList<QList<Shown>> keys = readShown(fixture.path() + u"/答案.docx"_s, keyTitles, &error);
    QCOMPARE(keys.size(), 3);

    const QStringList expectedHeadings{
        u"一、单选(共6题，每题1分，共6分)"_s, u"二、多选(共4题，每题2分，共8分)"_s,
        u"三、判断(共3题，每题3分，共9分)"_s, u"四、问答(共2题，每题4分，共8分)"_s};
    // The size check confirms that ids 1 to 15 fetch all 15 added questions.
    QList<qint64> ids(15);
    std::iota(ids.begin(), ids.end(), 1);
    const auto stored = fixture.bank().questionsByIds(ids, &error);
    QVERIFY2(stored && stored->size() == 15, qPrintable(error));
    // Stems are unique here, so each printed stem leads back to its stored question.
    QHash<QString, Question> byStem;
    for (const Question &q : *stored)
        byStem.insert(q.题干, q);
    // Their answers are no letters of their options.
    const QSet<QString> keptOrder{u"单选4"_s, u"单选5"_s};

    // Set once any version differs from version A in question order or option order. Both must end
    // true, so shuffling did happen.
    bool questionsMoved = false;
    bool optionsMoved = false;
    for (qsizetype v = 0; v < 3; ++v) {
        const QList<Shown> &paper = papers[v];
        const QList<Shown> &key = keys[v];
        QCOMPARE(headings(paper), expectedHeadings);
        QCOMPARE(headings(key), expectedHeadings);
        QCOMPARE(paper.size(), 15);
        QCOMPARE(key.size(), 15);
        QSet<QString> stems;
        int number = 0;
        for (qsizetype i = 0; i < paper.size(); ++i) {
            const Shown &question = paper[i];
            const Shown &answer = key[i];
            stems.insert(question.text);
            QVERIFY2(byStem.contains(question.text), qPrintable(question.text));
            const Question &q = byStem[question.text];
            // A heading's position in the list equals the 题型, e.g. 一 for type 0.
            QCOMPARE(expectedHeadings.indexOf(question.heading), q.题型);
            // Numbered as in the paper: restarting at 1 in every section.
            number = i > 0 && paper[i - 1].heading == question.heading ? number + 1 : 1;
            QCOMPARE(question.number, QString::number(number));
            QCOMPARE(answer.heading, question.heading);
            QCOMPARE(answer.number, question.number);
            QCOMPARE(answer.analysis, q.解析);
            questionsMoved = questionsMoved || question.text != papers[0][i].text;
            // Judge and essay answers print exactly as stored.
            if (q.题型 > 1) {
                QCOMPARE(answer.text, q.答案);
                continue;
            }
            // Empty stored options are never printed, so they are dropped before comparing.
            QStringList storedOptions;
            for (const QString &option : q.options()) {
                if (!option.isEmpty())
                    storedOptions << option;
            }
            // Labels run from A with no gaps, however the options were shuffled.
            QCOMPARE(question.labels, Letters.mid(0, question.labels.size()));
            // 单选4 answers 见课本, and 单选5 answers D with only 3 options. Neither names an option by
            // letter, so both keep the stored option order and the stored answer.
            if (keptOrder.contains(question.text)) {
                QCOMPARE(answer.text, q.答案);
                QCOMPARE(question.options, storedOptions);
                continue;
            }
            optionsMoved = optionsMoved || question.options != storedOptions;
            // Every key letter names a correct option, and all of them are named.
            QStringList named;
            // Maps each key letter to the option text printed at that position in this version.
            for (const QChar letter : answer.text)
                named << question.options.value(Letters.indexOf(QString(letter)));
            QStringList correct;
            // Non-letters give index -1 and are skipped, so "b、d、E" uppercased yields options 1, 3
            // and 4, and " C " yields option 2.
            for (const QChar letter : q.答案.toUpper()) {
                if (const qsizetype index = Letters.indexOf(QString(letter)); index >= 0)
                    correct << q.options()[size_t(index)];
            }
            // Key letters are printed in ascending order.
            QVERIFY(std::is_sorted(answer.text.begin(), answer.text.end()));
            // Sorting both lists compares them as sets of option texts, since shuffling changes
            // the letters.
            named.sort();
            correct.sort();
            QCOMPARE(named, correct);
        }
        // Fifteen distinct stems: no question appears twice in a version.
        QCOMPARE(stems.size(), 15);
    }
    QVERIFY(questionsMoved);
    QVERIFY(optionsMoved);

    // Each version's key on a page of its own.
    const auto keyParagraphs = readDocxParagraphs(fixture.path() + u"/答案.docx"_s, &error);
    QVERIFY(keyParagraphs);
    QStringList breaks;
    for (const DocxParagraph &paragraph : *keyParagraphs) {
        if (paragraph.pageBreakBefore)
            breaks << paragraph.text();
    }
    // Only the titles of versions B and C start on a new page, so version A begins the document.
    QCOMPARE(breaks, keyTitles.mid(1));
}

void TestCliVersions::testVersionsFromTheSettingsUnlessGiven_data()
{
    QTest::addColumn<int>("stored"); // versions in lumo.ini, -1 for none
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QStringList>("files");

    // With no flag, the stored count applies and the files get -A and -B suffixes.
    QTest::newRow("stored 2") << 2 << QStringList{} << QStringList{u"p-A.docx"_s, u"p-B.docx"_s};
    QTest::newRow("--versions 1 over stored 3")
        << 3 << QStringList{u"--versions"_s, u"1"_s} << QStringList{u"p.docx"_s};
    QTest::newRow("--versions 2, nothing stored")
        << -1 << QStringList{u"--versions"_s, u"2"_s} << QStringList{u"p-A.docx"_s, u"p-B.docx"_s};
    // 26 versions run from A to Z. Only the first and last files are checked.
    QTest::newRow("--versions 26 over a stored 40")
        << 40 << QStringList{u"--versions"_s, u"26"_s} << QStringList{u"p-A.docx"_s, u"p-Z.docx"_s};
    QTest::newRow("with the key") << 1 << QStringList{u"--key"_s, u"k.docx"_s}
                                  << QStringList{u"k.docx"_s, u"p.docx"_s};
}

void TestCliVersions::testVersionsFromTheSettingsUnlessGiven()
{
    QFETCH(int, stored);
    QFETCH(QStringList, args);
    QFETCH(QStringList, files);
    ComposeFixture fixture;
    QVERIFY(fixture.isReady());
    QVERIFY(fixture.add(3, u"问"_s));
    // -1 leaves the versions setting unset.
    if (stored >= 0)
        fixture.set(u"versions"_s, stored);
    // The key follows --key only; this key is for the 组卷 button.
    fixture.set(u"answerKey"_s, 1);
    const CliRun run =
        runCli(fixture.path(), QStringList{u"compose"_s, u"-o"_s, u"p.docx"_s} + args);
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.err, QString());
    // Sorted by name, so k.docx precedes p.docx.
    const QStringList written =
        QDir(fixture.path()).entryList({u"*.docx"_s}, QDir::Files, QDir::Name);
    // Beyond two files, only the first and last are kept, e.g. 26 files compare as p-A.docx and
    // p-Z.docx.
    const QStringList ends =
        written.size() > 2 ? QStringList{written.first(), written.last()} : written;
    QCOMPARE(ends, files);
}

QTEST_GUILESS_MAIN(TestCliVersions)
#include "tst_cli_versions.moc"
