/*
 * Tests readQuestions, which reads a workbook's sheet row by row, passes each question to a
 * callback, and returns a ReadEnd holding the row where reading stopped and an optional failure.
 * The tests cover how columns map to question fields and type codes, where the data ends, and how
 * true/false answers are compared with the marker in P2 and stored as Q2's or Q3's text. They also
 * cover how column G is split into options at the separator. The read helper writes the cells into
 * a temporary xlsx and flattens each question into one comparable string.
 */
#include "import/questionrows.h"

#include "fixtures.h"

#include <QDate>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using fixtures::Cells;
using fixtures::questionLayout;
using fixtures::Row;

namespace {

// What readQuestions gave: each question as "题号|知识点|题型|题干|答案|解析|出处|A|B|
// C|D|E|F", a field left unset as ∅, and where reading ended.
struct Read
{
    QStringList rows;
    ReadEnd end;
};

// The temporary directory is removed on return, after readQuestions has finished with the file; a
// fixture that cannot be written yields end row -1 with a failure text.
Read read(const Cells &cells)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(u"q.xlsx"_s);
    if (!fixtures::writeWorkbook(file, cells))
        return {{}, {-1, u"fixture not written"_s}};
    Read r;
    // Returning true after each row lets reading continue to the end of the data.
    r.end = readQuestions(file, [&r](ReadRow &&row) {
        const Question &q = row.question;
        QStringList fields{q.题号, q.知识点, QString::number(q.题型),
                           q.题干, q.答案,   q.解析,
                           q.出处, q.A,      q.B,
                           q.C,    q.D,      q.E,
                           q.F};
        for (QString &field : fields) {
            // A null field becomes ∅, while an empty string stays empty, so an unset option and a
            // blank option cell read differently.
            if (field.isNull())
                field = u"∅"_s;
        }
        r.rows.append(fields.join(u'|'));
        return true;
    });
    return r;
}

} // namespace

// The layout: which cells make a question, and where the data ends.
class TestQuestionRows : public QObject
{
    Q_OBJECT

private slots:
    void testReadsEachRowByTheLayout();
    void testTheDataEndsAtTheFirstBlankTypeCell_data();
    void testTheDataEndsAtTheFirstBlankTypeCell();
    void testTrueFalseAnswersCompareWithTheMarkerAsValues_data();
    void testTrueFalseAnswersCompareWithTheMarkerAsValues();
    void testSplitsOptionsAtTheSeparator_data();
    void testSplitsOptionsAtTheSeparator();
};

// Choice questions with no separator take options A to F from cells G to L, keeping blanks as
// empty text, spaces as they are, and numbers as text (5). Column M is the source and column N is
// never read. The type code follows the first character: 单 0, 多 1, 判 2, 问 3. A leading space or an
// unknown text gives -1.
void TestQuestionRows::testReadsEachRowByTheLayout()
{
    const Cells cells = questionLayout(
        {
            {12, u"力学"_s, u"单选题"_s, u"力的单位是（  ）"_s, u"B"_s, u"牛顿"_s, u"千克"_s,
             u"牛顿"_s, QVariant(), u" 焦耳 "_s, 5, QVariant(), u"教材"_s, u"N列不读"_s},
            {u"2-1"_s, u"力学"_s, u"多选"_s, u"矢量有"_s, u"BD"_s, QVariant(), u"质量"_s, u"速度"_s,
             u"时间"_s, u"加速度"_s},
            {3.5, u"光学"_s, u"判断题"_s, u"光沿直线传播。"_s, u"对"_s, QVariant(), u"G不读"_s},
            {4,
             u"电学"_s,
             u"问答"_s,
             u"简述欧姆定律。"_s,
             u"I=U/R"_s,
             u"略"_s,
             u"G不读"_s,
             {},
             {},
             {},
             {},
             {},
             u"九年级"_s},
            {5, u"热学"_s, u"单项选择"_s, u"第二字不是选"_s, u"A"_s, {}, u"G不读"_s},
            {6, u"热学"_s, u" 单选"_s, u"前导空格"_s, u"A"_s, {}, u"G不读"_s},
            {7, u"热学"_s, u"填空"_s, u"无此题型"_s, u"空"_s},
            {8, u"热学"_s, u"判"_s, u"一个字"_s, u"错"_s},
        },
        QVariant(), u"对"_s, u"√"_s, u"×"_s);

    const Read r = read(cells);
    QVERIFY2(!r.end.failure, qPrintable(r.end.failure.value_or(QString())));
    // Eight questions fill rows 2 to 9, so reading ends at row 10, where the type cell is blank.
    QCOMPARE(r.end.row, 10);
    QCOMPARE(r.rows, QStringList({
                         u"12|力学|0|力的单位是（  ）|B|牛顿|教材|千克|牛顿|| 焦耳 |5|"_s,
                         u"2-1|力学|1|矢量有|BD|||质量|速度|时间|加速度||"_s,
                         u"3.5|光学|2|光沿直线传播。|√|||∅|∅|∅|∅|∅|∅"_s,
                         u"4|电学|3|简述欧姆定律。|I=U/R|略|九年级|∅|∅|∅|∅|∅|∅"_s,
                         u"5|热学|0|第二字不是选|A|||∅|∅|∅|∅|∅|∅"_s,
                         u"6|热学|-1|前导空格|A|||∅|∅|∅|∅|∅|∅"_s,
                         u"7|热学|-1|无此题型|空|||∅|∅|∅|∅|∅|∅"_s,
                         u"8|热学|2|一个字|×|||∅|∅|∅|∅|∅|∅"_s,
                     }));
}

void TestQuestionRows::testTheDataEndsAtTheFirstBlankTypeCell_data()
{
    QTest::addColumn<QList<Row>>("rows");
    QTest::addColumn<int>("count");

    // Questions start at sheet row 2, so question n sits in row n + 1 and its type cell is C(n +
    // 1).
    const auto question = [](int n, const QVariant &type = u"问答"_s) {
        return Row{n, u"点"_s, type, QString(u"题"_s + QString::number(n))};
    };
    QList<Row> ten;
    for (int n = 1; n <= 10; ++n)
        ten << question(n);

    QTest::newRow("C2 blank") << QList<Row>{question(1, QVariant())} << 0;
    QTest::newRow("no rows at all") << QList<Row>{} << 0;
    // The blank C12 ends the data after ten questions, even though row 13 holds another question.
    QTest::newRow("ten rows, C12 blank, row 13 not read")
        << ten + QList<Row>{question(11, QVariant()), question(12)} << 10;
    QTest::newRow("spaces only") << QList<Row>{question(1), question(2, u"   "_s), question(3)}
                                 << 1;
    // Tabs, newlines, the ideographic space U+3000 and the no-break space U+00A0 all count as
    // blank.
    QTest::newRow("control characters and wide spaces")
        << QList<Row>{question(1), question(2, u"\t\u3000\u00A0\n"_s), question(3)} << 1;
    // A numeric type cell is not blank, so it is read as a question, and the data ends only at C3.
    QTest::newRow("a number is a type text")
        << QList<Row>{question(1, 7), question(2, QVariant())} << 1;
}

void TestQuestionRows::testTheDataEndsAtTheFirstBlankTypeCell()
{
    QFETCH(QList<Row>, rows);
    QFETCH(int, count);

    const Read r = read(questionLayout(rows));
    QVERIFY2(!r.end.failure, qPrintable(r.end.failure.value_or(QString())));
    // Reading ends at the blank row, which lies two past the count: one header row and one row per
    // question.
    QCOMPARE(r.end.row, count + 2);
    QCOMPARE(r.rows.size(), count);
}

void TestQuestionRows::testTrueFalseAnswersCompareWithTheMarkerAsValues_data()
{
    QTest::addColumn<QVariant>("marker"); // P2
    QTest::addColumn<QVariant>("answer"); // E2
    QTest::addColumn<QString>("stored");  // Q2's text, Q3's text, or "fails"

    const QVariant none;
    // When the answer is text, it must equal the marker exactly. When it is not text, the marker
    // is read as the same kind of value (number, truth value or date). A marker that cannot be
    // read that way fails the row.
    QTest::newRow("text equal") << QVariant(u"对"_s) << QVariant(u"对"_s) << u"√"_s;
    QTest::newRow("text unequal") << QVariant(u"对"_s) << QVariant(u"错"_s) << u"×"_s;
    QTest::newRow("empty cell against a marker") << QVariant(u"对"_s) << none << u"×"_s;
    QTest::newRow("empty cell against no marker") << none << none << u"√"_s;
    QTest::newRow("letter case counts") << QVariant(u"T"_s) << QVariant(u"t"_s) << u"×"_s;
    QTest::newRow("spaces count") << QVariant(u"对"_s) << QVariant(u"对 "_s) << u"×"_s;
    QTest::newRow("number equal to marker 1") << QVariant(u"1"_s) << QVariant(1) << u"√"_s;
    QTest::newRow("number equal to a number marker") << QVariant(1) << QVariant(1.0) << u"√"_s;
    QTest::newRow("number unequal") << QVariant(u"1"_s) << QVariant(2) << u"×"_s;
    QTest::newRow("number against marker 对") << QVariant(u"对"_s) << QVariant(1) << u"fails"_s;
    QTest::newRow("number against no marker") << none << QVariant(0) << u"fails"_s;
    QTest::newRow("truth value TRUE") << QVariant(u"true"_s) << QVariant(true) << u"√"_s;
    QTest::newRow("truth value against 1") << QVariant(u"1"_s) << QVariant(false) << u"×"_s;
    QTest::newRow("truth value against 对") << QVariant(u"对"_s) << QVariant(true) << u"fails"_s;
    QTest::newRow("date equal") << QVariant(u"2024/3/1"_s) << QVariant(QDate(2024, 3, 1)) << u"√"_s;
    QTest::newRow("date in the marker cell")
        << QVariant(QDate(2024, 3, 1)) << QVariant(QDate(2024, 3, 1)) << u"√"_s;
    QTest::newRow("date unequal") << QVariant(u"2024-03-02"_s) << QVariant(QDate(2024, 3, 1))
                                  << u"×"_s;
    QTest::newRow("date against 对")
        << QVariant(u"对"_s) << QVariant(QDate(2024, 3, 1)) << u"fails"_s;
}

void TestQuestionRows::testTrueFalseAnswersCompareWithTheMarkerAsValues()
{
    QFETCH(QVariant, marker);
    QFETCH(QVariant, answer);
    QFETCH(QString, stored);

    // The first question is sound, so the true/false question in sheet row 3 is the one that can
    // fail, and its answer cell is E3.
    const Read r = read(questionLayout(
        {{1, u"点"_s, u"问答"_s, u"上一行"_s, u"答"_s}, {2, u"点"_s, u"判断"_s, u"题"_s, answer}},
        QVariant(), marker, u"√"_s, u"×"_s));
    if (stored == u"fails") {
        QCOMPARE(r.end.row, 3);
        QVERIFY(r.end.failure);
        QVERIFY2(r.end.failure->contains(u"E3"), qPrintable(*r.end.failure));
        QCOMPARE(r.rows.size(), 1);
        return;
    }
    QVERIFY2(!r.end.failure, qPrintable(r.end.failure.value_or(QString())));
    // Field 4 of the second question is its answer, stored as √ or ×.
    QCOMPARE(r.rows.value(1).section(u'|', 4, 4), stored);
}

void TestQuestionRows::testSplitsOptionsAtTheSeparator_data()
{
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QVariant>("options"); // column G
    QTest::addColumn<QString>("stored");   // A to F, or the failure

    // An empty part between separators or at either end becomes an empty option rather than being
    // dropped.
    QTest::newRow("four parts") << u";"_s << QVariant(u"甲;乙;丙;丁"_s) << u"甲|乙|丙|丁|∅|∅"_s;
    QTest::newRow("adjacent separators") << u";"_s << QVariant(u"甲;;丙"_s) << u"甲||丙|∅|∅|∅"_s;
    QTest::newRow("separators at the ends") << u";"_s << QVariant(u";甲;"_s) << u"|甲||∅|∅|∅"_s;
    // Parts past the sixth are dropped, since only options A to F exist.
    QTest::newRow("eight parts, six kept")
        << u";"_s << QVariant(u"1;2;3;4;5;6;7;8"_s) << u"1|2|3|4|5|6"_s;
    QTest::newRow("two-character separator")
        << u"//"_s << QVariant(u"甲//乙/丙//丁"_s) << u"甲|乙/丙|丁|∅|∅|∅"_s;
    QTest::newRow("Chinese separator")
        << u"、"_s << QVariant(u"甲、乙、丙"_s) << u"甲|乙|丙|∅|∅|∅"_s;
    // Fewer than three parts fails the row, as do an empty G cell and a numeric one.
    QTest::newRow("two parts") << u";"_s << QVariant(u"甲;乙"_s) << u"fails"_s;
    QTest::newRow("empty G") << u";"_s << QVariant() << u"fails"_s;
    QTest::newRow("number G") << u"."_s << QVariant(1.5) << u"fails"_s;
}

void TestQuestionRows::testSplitsOptionsAtTheSeparator()
{
    QFETCH(QString, separator);
    QFETCH(QVariant, options);
    QFETCH(QString, stored);

    // Three parts joined with the separator under test, so the first question always passes and
    // only G3 can fail.
    const QString good = QStringList{u"a"_s, u"b"_s, u"c"_s}.join(separator);
    const Read r =
        read(questionLayout({{1, u"点"_s, u"单选"_s, u"上一行"_s, u"A"_s, {}, good},
                             {2, u"点"_s, u"多选"_s, u"题"_s, u"AB"_s, {}, options, u"H不读"_s}},
                            separator));
    if (stored == u"fails") {
        QCOMPARE(r.end.row, 3);
        QVERIFY(r.end.failure);
        QVERIFY2(r.end.failure->contains(u"G3"), qPrintable(*r.end.failure));
        return;
    }
    QVERIFY2(!r.end.failure, qPrintable(r.end.failure.value_or(QString())));
    // Fields from 7 on are options A to F; H3 holds text but is not read.
    QCOMPARE(r.rows.value(1).section(u'|', 7), stored);
}

QTEST_GUILESS_MAIN(TestQuestionRows)
#include "tst_questionrows.moc"
