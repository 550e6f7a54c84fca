/*
 * Checks how writeChoiceOptions lays a question's options A to F into a Document: one paragraph
 * per option, two per line, or all on one line, chosen from the every-line flag and three
 * thresholds and, in the column rows, also from column width, font size and the align flag. Each
 * case fills a Question's option fields, writes into an empty Document and reads back every
 * paragraph's text and tab stops. Paragraphs separate lines, tabs separate options on a line, and
 * each expected list ends with an empty paragraph.
 */
#include "compose/document.h"
#include "compose/optionlayout.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestOptionLayout : public QObject
{
    Q_OBJECT

private slots:
    void testLayouts_data();
    void testLayouts();
    void testOptionsKeepTheQuestionFont();
    void testLayoutsInAColumn_data();
    void testLayoutsInAColumn();
};

// Tab stops of one paragraph as "40 80 120".
static QString stopsText(const QList<float> &stops)
{
    QStringList parts;
    for (float stop : stops)
        parts << QString::number(stop);
    return parts.join(u' ');
}

void TestOptionLayout::testLayouts_data()
{
    QTest::addColumn<QStringList>("options"); // A to F
    QTest::addColumn<bool>("everyLine");
    // The three thresholds count UTF-16 units of the option text alone, without the letter and
    // dot.
    QTest::addColumn<int>("oneOver");
    QTest::addColumn<int>("abLessThan");
    QTest::addColumn<int>("allLessThan");
    QTest::addColumn<QStringList>("paragraphs"); // the last one holds the insertion point
    QTest::addColumn<QStringList>("stops");      // per paragraph

    // Four two-character options with empty E and F, 8 units in all.
    const QStringList cities{u"北京"_s, u"上海"_s, u"广州"_s, u"深圳"_s, {}, {}};

    QTest::newRow("every line by default")
        << cities << true << 100 << 100 << 100
        << QStringList{u"A.北京"_s, u"B.上海"_s, u"C.广州"_s, u"D.深圳"_s, {}}
        << QStringList{{}, {}, {}, {}, {}};
    // The every-line layout always writes C, bare when empty, but skips an empty D, E or F.
    QTest::newRow("every line keeps a bare C, skips empty D")
        << QStringList{u"对"_s, u"错"_s, {}, {}, u"戊"_s, {}} << true << 0 << 0 << 0
        << QStringList{u"A.对"_s, u"B.错"_s, u"C."_s, u"E.戊"_s, {}}
        << QStringList{{}, {}, {}, {}, {}};
    QTest::newRow("every line all six")
        << QStringList{u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s, u"6"_s} << true << 0 << 0 << 0
        << QStringList{u"A.1"_s, u"B.2"_s, u"C.3"_s, u"D.4"_s, u"E.5"_s, u"F.6"_s, {}}
        << QStringList{{}, {}, {}, {}, {}, {}, {}};
    QTest::newRow("thresholds 0 put every option on its own line")
        << cities << false << 0 << 0 << 0
        << QStringList{u"A.北京"_s, u"B.上海"_s, u"C.广州"_s, u"D.深圳"_s, {}}
        << QStringList{{}, {}, {}, {}, {}};
    // The texts sum to 8, under 20, and no option or pair is over 10, so one line; each stop adds
    // 10 per UTF-16 unit of label and text, A.北京 being 4, giving 40 80 120.
    QTest::newRow("one line, stops at 40 80 120")
        << cities << false << 10 << 10 << 20 << QStringList{u"A.北京\tB.上海\tC.广州\tD.深圳"_s, {}}
        << QStringList{u"40 80 120"_s, u"40 80 120"_s};
    // A stop follows A and B, and C only when D is written; here A.对 and B.错 give 30 and 60, and
    // the bare C ends the line.
    QTest::newRow("one line with A and B only: bare C, two stops")
        << QStringList{u"对"_s, u"错"_s, {}, {}, {}, {}} << false << 10 << 10 << 20
        << QStringList{u"A.对\tB.错\tC."_s, {}} << QStringList{u"30 60"_s, u"30 60"_s};
    // The stops 30 70 120 add the 3, 4 and 5 units of A.1, B.22 and C.333; D, E and F add none.
    QTest::newRow("one line, E and F get no stop of their own")
        << QStringList{u"1"_s, u"22"_s, u"333"_s, u"4"_s, u"5"_s, u"6"_s} << false << 10 << 10 << 20
        << QStringList{u"A.1\tB.22\tC.333\tD.4\tE.5\tF.6"_s, {}}
        << QStringList{u"30 70 120"_s, u"30 70 120"_s};
    // 𠀀 is a surrogate pair, two UTF-16 units, so A.𠀀 is 4 units and its stop 40.
    QTest::newRow("one line counts UTF-16 units")
        << QStringList{u"𠀀"_s, u"乙"_s, {}, {}, {}, {}} << false << 10 << 10 << 20
        << QStringList{u"A.𠀀\tB.乙\tC."_s, {}} << QStringList{u"40 70"_s, u"40 70"_s};
    // The texts sum to 8, not under 8, so one line is ruled out; two per line sets one stop at the
    // width of A.北京, 40.
    QTest::newRow("sum exactly the limit is not one line: two per line at 40")
        << cities << false << 10 << 10 << 8
        << QStringList{u"A.北京\tB.上海"_s, u"C.广州\tD.深圳"_s, {}}
        << QStringList{u"40"_s, u"40"_s, u"40"_s};
    // The two-per-line stop follows the longer of the labelled A and C, C.一二三四五六七 at 9 units
    // giving 90; E at 12 units does not widen it.
    QTest::newRow("two per line, A of 3 and C of 7 give 90 whatever E")
        << QStringList{u"一二三"_s,
                       u"乙"_s,
                       u"一二三四五六七"_s,
                       u"丁"_s,
                       u"一二三四五六七八九十"_s,
                       u"己"_s}
        << false << 20 << 20 << 0
        << QStringList{u"A.一二三\tB.乙"_s,
                       u"C.一二三四五六七\tD.丁"_s,
                       u"E.一二三四五六七八九十\tF.己"_s,
                       {}}
        << QStringList{u"90"_s, u"90"_s, u"90"_s, u"90"_s};
    // With only A and B, C goes bare on its own line, and the stop comes from A.对 at 3 units,
    // longer than the bare C.
    QTest::newRow("two per line with A and B only: bare C on the second line")
        << QStringList{u"对"_s, u"错"_s, {}, {}, {}, {}} << false << 10 << 10 << 0
        << QStringList{u"A.对\tB.错"_s, u"C."_s, {}} << QStringList{u"30"_s, u"30"_s, u"30"_s};
    // An empty D is dropped from the second line while E and F still share the third.
    QTest::newRow("two per line writes E and F when D is empty")
        << QStringList{u"甲"_s, u"乙"_s, u"丙"_s, {}, u"戊"_s, u"己"_s} << false << 10 << 10 << 0
        << QStringList{u"A.甲\tB.乙"_s, u"C.丙"_s, u"E.戊\tF.己"_s, {}}
        << QStringList{u"30"_s, u"30"_s, u"30"_s, u"30"_s};
    // An empty E leaves a leading tab so F stays in the second column.
    QTest::newRow("two per line writes F when E is empty")
        << QStringList{u"甲"_s, u"乙"_s, u"丙"_s, u"丁"_s, {}, u"己"_s} << false << 10 << 10 << 0
        << QStringList{u"A.甲\tB.乙"_s, u"C.丙\tD.丁"_s, u"\tF.己"_s, {}}
        << QStringList{u"30"_s, u"30"_s, u"30"_s, u"30"_s};
    // A pair may equal the pair limit: 北京 plus 上海 is 4 against a limit of 4, so two per line
    // stays.
    QTest::newRow("A+B exactly the pair limit: two per line")
        << cities << false << 10 << 4 << 0
        << QStringList{u"A.北京\tB.上海"_s, u"C.广州\tD.深圳"_s, {}}
        << QStringList{u"40"_s, u"40"_s, u"40"_s};
    // A and B make 5 units, over 4, so pairs are out; allLessThan 0 also rules out one line, so
    // each option gets its own line.
    QTest::newRow("A+B one over the pair limit: every line")
        << QStringList{u"北京市"_s, u"上海"_s, u"广州"_s, u"深圳"_s, {}, {}} << false << 10 << 4
        << 0 << QStringList{u"A.北京市"_s, u"B.上海"_s, u"C.广州"_s, u"D.深圳"_s, {}}
        << QStringList{{}, {}, {}, {}, {}};
    // C+D and E+F are checked against the same pair limit as A+B.
    QTest::newRow("C+D over the pair limit: every line")
        << QStringList{u"甲"_s, u"乙"_s, u"丙丙丙"_s, u"丁"_s, {}, {}} << false << 10 << 3 << 0
        << QStringList{u"A.甲"_s, u"B.乙"_s, u"C.丙丙丙"_s, u"D.丁"_s, {}}
        << QStringList{{}, {}, {}, {}, {}};
    QTest::newRow("E+F over the pair limit: every line")
        << QStringList{u"甲"_s, u"乙"_s, u"丙"_s, u"丁"_s, u"戊戊"_s, u"己"_s} << false << 10 << 2
        << 0 << QStringList{u"A.甲"_s, u"B.乙"_s, u"C.丙"_s, u"D.丁"_s, u"E.戊戊"_s, u"F.己"_s, {}}
        << QStringList{{}, {}, {}, {}, {}, {}, {}};
    // oneOver forces every line only above it: 12 units against 12 keep two per line, with the
    // stop at 140 for A. plus 12 characters.
    QTest::newRow("option of exactly OneOver does not force every line")
        << QStringList{u"一二三四五六七八九十一二"_s, u"乙"_s, {}, {}, {}, {}} << false << 12 << 20
        << 0 << QStringList{u"A.一二三四五六七八九十一二\tB.乙"_s, u"C."_s, {}}
        << QStringList{u"140"_s, u"140"_s, u"140"_s};
    // 13 units exceed 12, so every line wins although A+B at 14 is within the pair limit of 20.
    QTest::newRow("option one over OneOver forces every line")
        << QStringList{u"一二三四五六七八九十一二三"_s, u"乙"_s, {}, {}, {}, {}} << false << 12
        << 20 << 0 << QStringList{u"A.一二三四五六七八九十一二三"_s, u"B.乙"_s, u"C."_s, {}}
        << QStringList{{}, {}, {}, {}};
}

void TestOptionLayout::testLayouts()
{
    QFETCH(QStringList, options);
    QFETCH(bool, everyLine);
    QFETCH(int, oneOver);
    QFETCH(int, abLessThan);
    QFETCH(int, allLessThan);
    QFETCH(QStringList, paragraphs);
    QFETCH(QStringList, stops);

    // Only the six option fields are set; the rest of the Question stays default.
    Question question;
    question.A = options[0];
    question.B = options[1];
    question.C = options[2];
    question.D = options[3];
    question.E = options[4];
    question.F = options[5];
    Document document;
    // The braced settings are, in order, everyLine, oneOver, abLessThan and allLessThan.
    writeChoiceOptions(document, question, {everyLine, oneOver, abLessThan, allLessThan});

    QStringList texts;
    QStringList stopTexts;
    for (const auto &paragraph : document.paragraphs()) {
        texts << paragraph.text();
        stopTexts << stopsText(paragraph.tabStops);
    }
    QCOMPARE(texts, paragraphs);
    QCOMPARE(stopTexts, stops);
}

void TestOptionLayout::testOptionsKeepTheQuestionFont()
{
    Question question;
    question.A = u"<甲>"_s;
    question.B = u"乙"_s;
    Document document;
    // The document's current font name and size are set before writing, and the option line must
    // carry them.
    document.setFontName(u"宋体"_s);
    document.setFontSize(9);
    writeChoiceOptions(document, question, {false, 10, 10, 20});
    const auto &runs = document.paragraphs().first().runs;
    // A and B fit on one line and are written as a single run, not bold.
    QCOMPARE(runs.size(), 1);
    QCOMPARE(runs[0].fontName, u"宋体"_s);
    QCOMPARE(runs[0].fontSize, 9.0f);
    QVERIFY(!runs[0].bold);
}

// A column of 400 points and 9-point text: a quarter holds "A." and up to 9
// characters, a half up to 20.
void TestOptionLayout::testLayoutsInAColumn_data()
{
    QTest::addColumn<QStringList>("options");   // A to F
    QTest::addColumn<QList<int>>("thresholds"); // OneOver, AB_Lessthan, All_Lessthan
    QTest::addColumn<float>("columnWidth");
    QTest::addColumn<bool>("align");
    QTest::addColumn<QStringList>("paragraphs");
    QTest::addColumn<QString>("stops"); // of the first paragraph

    const QStringList cities{u"北京"_s, u"上海"_s, u"广州"_s, u"深圳"_s, {}, {}};
    const QStringList longA{u"一二三四五六七八九十"_s, u"乙"_s, u"丙"_s, u"丁"_s, {}, {}};
    // oneLine fits the four two-unit cities on one line, twoPerLine's allLessThan of 8 rules that
    // out for them, and loose lets longA's 13 units of text on one line.
    const QList<int> oneLine{10, 10, 20};
    const QList<int> twoPerLine{10, 10, 8};
    const QList<int> loose{30, 30, 50};

    // With align on, the one-line stops move from lengths to quarters of the 400-point column.
    QTest::newRow("aligned one line at quarters")
        << cities << oneLine << 400.0f << true
        << QStringList{u"A.北京\tB.上海\tC.广州\tD.深圳"_s, {}} << u"100 200 300"_s;
    QTest::newRow("aligned two per line at halves")
        << cities << twoPerLine << 400.0f << true
        << QStringList{u"A.北京\tB.上海"_s, u"C.广州\tD.深圳"_s, {}} << u"200"_s;
    // The fallback stops still step 10 per unit, as in testLayouts, though the font is 9 points
    // here.
    QTest::newRow("aligned, but E and F have no quarter: lengths")
        << QStringList{u"1"_s, u"22"_s, u"333"_s, u"4"_s, u"5"_s, u"6"_s} << oneLine << 400.0f
        << true << QStringList{u"A.1\tB.22\tC.333\tD.4\tE.5\tF.6"_s, {}} << u"30 70 120"_s;
    // A.一二三四五六七八九十 is 12 units, more than the 11 a quarter holds, so the stops come from lengths:
    // 120, 150, 180.
    QTest::newRow("aligned, but A too long for a quarter: lengths")
        << longA << loose << 400.0f << true
        << QStringList{u"A.一二三四五六七八九十\tB.乙\tC.丙\tD.丁"_s, {}} << u"120 150 180"_s;
    // A. plus 21 characters passes the 20 a half holds, so the single stop, 230, comes from
    // length.
    QTest::newRow("aligned, but A too long for a half: lengths")
        << QStringList{u"一二三四五六七八九十一二三四五六七八九十一"_s, u"乙"_s, {}, {}, {}, {}}
        << QList<int>{30, 30, 0} << 400.0f << true
        << QStringList{u"A.一二三四五六七八九十一二三四五六七八九十一\tB.乙"_s, u"C."_s, {}}
        << u"230"_s;
    // At 150 points one line does not fit, so the layout drops to two per line with the length
    // stop 120, align being off.
    QTest::newRow("one line past the column gives two per line")
        << longA << loose << 150.0f << false
        << QStringList{u"A.一二三四五六七八九十\tB.乙"_s, u"C.丙\tD.丁"_s, {}} << u"120"_s;
    // At 100 points two per line does not fit either, so each option goes on its own line without
    // stops.
    QTest::newRow("two per line past the column gives every line")
        << longA << loose << 100.0f << false
        << QStringList{u"A.一二三四五六七八九十"_s, u"B.乙"_s, u"C.丙"_s, u"D.丁"_s, {}}
        << QString();
}

void TestOptionLayout::testLayoutsInAColumn()
{
    QFETCH(QStringList, options);
    QFETCH(QList<int>, thresholds);
    QFETCH(float, columnWidth);
    QFETCH(bool, align);
    QFETCH(QStringList, paragraphs);
    QFETCH(QString, stops);

    Question question;
    // Pointers to the six fields let one loop copy options[0] to options[5] into A to F.
    QString *fields[] = {&question.A, &question.B, &question.C,
                         &question.D, &question.E, &question.F};
    for (int i = 0; i < 6; ++i)
        *fields[i] = options[i];
    // The braced values are the flag and the three thresholds; width, font size and align are set
    // afterwards and feed the column checks.
    OptionLayoutSettings settings{false, thresholds[0], thresholds[1], thresholds[2]};
    settings.columnWidth = columnWidth;
    settings.fontSize = 9;
    settings.align = align;
    Document document;
    writeChoiceOptions(document, question, settings);

    QStringList texts;
    for (const auto &paragraph : document.paragraphs())
        texts << paragraph.text();
    QCOMPARE(texts, paragraphs);
    QCOMPARE(stopsText(document.paragraphs().first().tabStops), stops);
    // Every line of the question shares the first line's stops.
    for (const auto &paragraph : document.paragraphs())
        QCOMPARE(stopsText(paragraph.tabStops), stops);
}

QTEST_GUILESS_MAIN(TestOptionLayout)
#include "tst_optionlayout.moc"
