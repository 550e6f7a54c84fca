#include "bank/bankfixture.h"
#include "import/importer.h"

#include "fixtures.h"

#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

using namespace Qt::StringLiterals;
using fixtures::Cells;

namespace {

// One question row, columns A to M.
using Row = QVariantList;

// A workbook in the import layout: heading in row 1, the rows from row 2, and
// the parameter cells P1, P2, Q2, Q3.
Cells layout(const QList<Row> &rows, const QVariant &separator = {}, const QVariant &marker = {},
             const QVariant &equalText = {}, const QVariant &otherText = {})
{
    Cells cells;
    const QStringList heading{u"题号"_s, u"知识点"_s, u"题型"_s, u"题干"_s, u"答案"_s,
                              u"解析"_s, u"A"_s,      u"B"_s,    u"C"_s,    u"D"_s,
                              u"E"_s,    u"F"_s,      u"出处"_s};
    for (int c = 0; c < heading.size(); ++c)
        cells[{1, c + 1}] = heading[c];
    for (int r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < rows[r].size(); ++c)
            cells[{r + 2, c + 1}] = rows[r][c];
    }
    cells[{1, 16}] = separator;
    cells[{2, 16}] = marker;
    cells[{2, 17}] = equalText;
    cells[{3, 17}] = otherText;
    return cells;
}

// A stored question as "题号|知识点|题型|题干|答案|解析|出处|A|B|C|D|E|F", an unset
// field as ∅.
QStringList storedRows(const QString &bankPath)
{
    QStringList rows;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"peek"_s);
        db.setDatabaseName(bankPath);
        if (!db.open())
            return {u"cannot open the bank"_s};
        QSqlQuery q(db);
        q.exec(u"select 题号, 知识点, 题型, 题干, 答案, 解析, 出处, A, B, C, D, E, F, 固定组卷 "
               "from t order by id"_s);
        while (q.next()) {
            QStringList fields;
            for (int i = 0; i < 13; ++i)
                fields << (q.value(i).isNull() ? u"∅"_s : q.value(i).toString());
            if (q.value(13).toInt() != 0)
                fields << u"fixed"_s;
            rows << fields.join(u'|');
        }
    }
    QSqlDatabase::removeDatabase(u"peek"_s);
    return rows;
}

bool runOnBank(const QString &bankPath, const QString &statement)
{
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"change"_s);
        db.setDatabaseName(bankPath);
        ok = db.open() && QSqlQuery(db).exec(statement);
    }
    QSqlDatabase::removeDatabase(u"change"_s);
    return ok;
}

QString describe(const ImportResult &r)
{
    return r.ok ? u"ok %1"_s.arg(r.count) : u"row %1: %2"_s.arg(r.row).arg(r.detail);
}

} // namespace

class TestImporter : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void testStoresEachRowByTheLayout();
    void testTheDataEndsAtTheFirstBlankTypeCell_data();
    void testTheDataEndsAtTheFirstBlankTypeCell();
    void testTrueFalseAnswersCompareWithTheMarkerAsValues_data();
    void testTrueFalseAnswersCompareWithTheMarkerAsValues();
    void testSplitsOptionsAtTheSeparator_data();
    void testSplitsOptionsAtTheSeparator();
    void testEmptyingFirstReplacesTheBank_data();
    void testEmptyingFirstReplacesTheBank();
    void testAFailedImportLeavesTheBankAsItWas_data();
    void testAFailedImportLeavesTheBankAsItWas();
    void testFailuresFarDownTheSheetNameTheirRow_data();
    void testFailuresFarDownTheSheetNameTheirRow();
    void testAMillionRowSheetEndingAtRowTwoImportsNothing();
    void testImportsAnXlsWorkbook();
    void testReportsProgressWithTheRowsNumberNowAndThen();
    void testMessagesHaveTheirTexts();

private:
    QString path(const QString &name) const { return m_dir->filePath(name); }
    ImportResult import(const Cells &cells, bool emptyFirst = false);

    // Files that _data() functions write, for the whole run.
    QTemporaryDir m_fixtures;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<BankFixture> m_bank;
};

void TestImporter::initTestCase()
{
    QVERIFY(m_fixtures.isValid());
}

void TestImporter::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_bank = std::make_unique<BankFixture>();
    QVERIFY(m_bank->setUp());
}

ImportResult TestImporter::import(const Cells &cells, bool emptyFirst)
{
    const QString file = path(u"q.xlsx"_s);
    if (!fixtures::writeWorkbook(file, cells))
        return {false, 0, -1, u"fixture not written"_s};
    return importWorkbook(m_bank->bank(), file, emptyFirst);
}

void TestImporter::testStoresEachRowByTheLayout()
{
    const Cells cells = layout(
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

    QStringList numbers;
    QVERIFY(fixtures::writeWorkbook(path(u"q.xlsx"_s), cells));
    const ImportResult r =
        importWorkbook(m_bank->bank(), path(u"q.xlsx"_s), false, [&](const QString &n, int) {
            numbers << n;
            return true;
        });
    QVERIFY2(r.ok, qPrintable(describe(r)));
    QCOMPARE(r.count, 8);
    QCOMPARE(storedRows(m_bank->path()),
             QStringList({
                 u"12|力学|0|力的单位是（  ）|B|牛顿|教材|千克|牛顿|| 焦耳 |5|"_s,
                 u"2-1|力学|1|矢量有|BD|||质量|速度|时间|加速度||"_s,
                 u"3.5|光学|2|光沿直线传播。|√|||∅|∅|∅|∅|∅|∅"_s,
                 u"4|电学|3|简述欧姆定律。|I=U/R|略|九年级|∅|∅|∅|∅|∅|∅"_s,
                 u"5|热学|0|第二字不是选|A|||∅|∅|∅|∅|∅|∅"_s,
                 u"6|热学|-1|前导空格|A|||∅|∅|∅|∅|∅|∅"_s,
                 u"7|热学|-1|无此题型|空|||∅|∅|∅|∅|∅|∅"_s,
                 u"8|热学|2|一个字|×|||∅|∅|∅|∅|∅|∅"_s,
             }));
    // The caption follows the rows; throttled, but the first row always shows.
    QVERIFY(!numbers.isEmpty() && numbers.size() <= 8);
    QCOMPARE(numbers.first(), u"12"_s);
}

void TestImporter::testTheDataEndsAtTheFirstBlankTypeCell_data()
{
    QTest::addColumn<QList<Row>>("rows");
    QTest::addColumn<int>("count");

    const auto question = [](int n, const QVariant &type = u"问答"_s) {
        return Row{n, u"点"_s, type, QString(u"题"_s + QString::number(n))};
    };
    QList<Row> ten;
    for (int n = 1; n <= 10; ++n)
        ten << question(n);

    QTest::newRow("C2 blank") << QList<Row>{question(1, QVariant())} << 0;
    QTest::newRow("no rows at all") << QList<Row>{} << 0;
    QTest::newRow("ten rows, C12 blank, row 13 not read")
        << ten + QList<Row>{question(11, QVariant()), question(12)} << 10;
    QTest::newRow("spaces only") << QList<Row>{question(1), question(2, u"   "_s), question(3)}
                                 << 1;
    QTest::newRow("control characters and wide spaces")
        << QList<Row>{question(1), question(2, u"\t\u3000\u00A0\n"_s), question(3)} << 1;
    QTest::newRow("a number is a type text")
        << QList<Row>{question(1, 7), question(2, QVariant())} << 1;
}

void TestImporter::testTheDataEndsAtTheFirstBlankTypeCell()
{
    QFETCH(QList<Row>, rows);
    QFETCH(int, count);

    const ImportResult r = import(layout(rows));
    QVERIFY2(r.ok, qPrintable(describe(r)));
    QCOMPARE(r.count, count);
    QCOMPARE(storedRows(m_bank->path()).size(), count);
}

void TestImporter::testTrueFalseAnswersCompareWithTheMarkerAsValues_data()
{
    QTest::addColumn<QVariant>("marker"); // P2
    QTest::addColumn<QVariant>("answer"); // E2
    QTest::addColumn<QString>("stored");  // Q2's text, Q3's text, or "fails"

    const QVariant none;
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

void TestImporter::testTrueFalseAnswersCompareWithTheMarkerAsValues()
{
    QFETCH(QVariant, marker);
    QFETCH(QVariant, answer);
    QFETCH(QString, stored);

    const ImportResult r = import(layout(
        {{1, u"点"_s, u"问答"_s, u"上一行"_s, u"答"_s}, {2, u"点"_s, u"判断"_s, u"题"_s, answer}},
        QVariant(), marker, u"√"_s, u"×"_s));
    if (stored == u"fails") {
        QVERIFY(!r.ok);
        QCOMPARE(r.row, 3);
        QVERIFY2(r.detail.contains(u"E3"), qPrintable(r.detail));
        QCOMPARE(storedRows(m_bank->path()).size(), 0);
        return;
    }
    QVERIFY2(r.ok, qPrintable(describe(r)));
    QCOMPARE(storedRows(m_bank->path()).value(1).section(u'|', 4, 4), stored);
}

void TestImporter::testSplitsOptionsAtTheSeparator_data()
{
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QVariant>("options"); // column G
    QTest::addColumn<QString>("stored");   // A to F, or the failure

    QTest::newRow("four parts") << u";"_s << QVariant(u"甲;乙;丙;丁"_s) << u"甲|乙|丙|丁|∅|∅"_s;
    QTest::newRow("adjacent separators") << u";"_s << QVariant(u"甲;;丙"_s) << u"甲||丙|∅|∅|∅"_s;
    QTest::newRow("separators at the ends") << u";"_s << QVariant(u";甲;"_s) << u"|甲||∅|∅|∅"_s;
    QTest::newRow("eight parts, six kept")
        << u";"_s << QVariant(u"1;2;3;4;5;6;7;8"_s) << u"1|2|3|4|5|6"_s;
    QTest::newRow("two-character separator")
        << u"//"_s << QVariant(u"甲//乙/丙//丁"_s) << u"甲|乙/丙|丁|∅|∅|∅"_s;
    QTest::newRow("Chinese separator")
        << u"、"_s << QVariant(u"甲、乙、丙"_s) << u"甲|乙|丙|∅|∅|∅"_s;
    QTest::newRow("two parts") << u";"_s << QVariant(u"甲;乙"_s) << u"fails"_s;
    QTest::newRow("empty G") << u";"_s << QVariant() << u"fails"_s;
    QTest::newRow("number G") << u"."_s << QVariant(1.5) << u"fails"_s;
}

void TestImporter::testSplitsOptionsAtTheSeparator()
{
    QFETCH(QString, separator);
    QFETCH(QVariant, options);
    QFETCH(QString, stored);

    const QString good = QStringList{u"a"_s, u"b"_s, u"c"_s}.join(separator);
    const ImportResult r =
        import(layout({{1, u"点"_s, u"单选"_s, u"上一行"_s, u"A"_s, {}, good},
                       {2, u"点"_s, u"多选"_s, u"题"_s, u"AB"_s, {}, options, u"H不读"_s}},
                      separator));
    if (stored == u"fails") {
        QVERIFY(!r.ok);
        QCOMPARE(r.row, 3);
        QVERIFY2(r.detail.contains(u"G3"), qPrintable(r.detail));
        return;
    }
    QVERIFY2(r.ok, qPrintable(describe(r)));
    QCOMPARE(storedRows(m_bank->path()).value(1).section(u'|', 7), stored);
}

void TestImporter::testEmptyingFirstReplacesTheBank_data()
{
    QTest::addColumn<bool>("emptyFirst");
    QTest::newRow("yes") << true;
    QTest::newRow("no") << false;
}

void TestImporter::testEmptyingFirstReplacesTheBank()
{
    QFETCH(bool, emptyFirst);

    m_bank->add(3, u"旧题"_s, true);
    const ImportResult r = import(layout({{1, u"点"_s, u"问答"_s, u"新题"_s}}), emptyFirst);
    QVERIFY2(r.ok, qPrintable(describe(r)));
    QStringList stems;
    for (const QString &row : storedRows(m_bank->path()))
        stems << row.section(u'|', 3, 3);
    const QStringList expected =
        emptyFirst ? QStringList{u"新题"_s} : QStringList{u"旧题"_s, u"新题"_s};
    QCOMPARE(stems, expected);
}

void TestImporter::testAFailedImportLeavesTheBankAsItWas_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("emptyFirst");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("detail");

    const auto fixture = [this](const QString &name) { return m_fixtures.filePath(name); };
    QList<Row> good;
    for (int n = 1; n <= 5; ++n)
        good << Row{n, u"点"_s, u"问答"_s, u"题"_s};
    QVERIFY(fixtures::writeWorkbook(
        fixture(u"split.xlsx"_s),
        layout(good + QList<Row>{{6, u"点"_s, u"单选"_s, u"题"_s, u"A"_s, {}, u"甲;乙"_s}},
               u";"_s)));

    QFile text(fixture(u"text.xlsx"_s));
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.write("不是工作簿");
    text.close();

    const auto question = [](int r, const QByteArray &more = {}) -> QByteArray {
        return "<row r=\"" + QByteArray::number(r) + "\"><c r=\"C" + QByteArray::number(r) +
               "\" t=\"inlineStr\"><is><t>问答</t></is></c>" + more + "</row>";
    };
    fixtures::XlsxParts errorInP1;
    errorInP1.sheetData = "<row r=\"1\"><c r=\"P1\" t=\"e\"><v>#REF!</v></c></row>";
    QVERIFY(fixtures::writeXlsx(fixture(u"p1.xlsx"_s), errorInP1));
    fixtures::XlsxParts broken;
    broken.sheetData = question(2) + question(3) + question(4) +
                       "<row r=\"5\"><c r=\"C5\" t=\"inlineStr\"><is><t>问答</is></c></row>";
    QVERIFY(fixtures::writeXlsx(fixture(u"broken.xlsx"_s), broken));
    fixtures::XlsxParts huge;
    // Row 3 still holds the parameter Q3: the failure is that of row 5.
    huge.sheetData = question(2) + question(3) + question(4) +
                     question(5, "<c r=\"D5\" t=\"inlineStr\"><is><t>" + QByteArray(3 << 20, 'x') +
                                     "</t></is></c>");
    QVERIFY(fixtures::writeXlsx(fixture(u"huge.xlsx"_s), huge));
    fixtures::XlsxParts errorInStem;
    errorInStem.sheetData = question(2, "<c r=\"D2\" t=\"e\"><v>#N/A</v></c>");
    QVERIFY(fixtures::writeXlsx(fixture(u"stem.xlsx"_s), errorInStem));
    fixtures::XlsxParts outOfRange;
    outOfRange.sheetData = question(2) + question(3, "<c r=\"A3\" t=\"s\"><v>3</v></c>");
    QVERIFY(fixtures::writeXlsx(fixture(u"sst.xlsx"_s), outOfRange));

    for (const bool emptyFirst : {false, true}) {
        const auto row = [&](const char *name, const QString &file, int r, const QString &detail) {
            const QByteArray tag = name + QByteArray(emptyFirst ? ", emptying first" : "");
            QTest::newRow(tag.constData()) << fixture(file) << emptyFirst << r << detail;
        };
        row("missing file", u"none.xlsx"_s, 0, u"none.xlsx"_s);
        row("not a workbook", u"text.xlsx"_s, 0, u"作为工作簿读取"_s);
        row("error value in P1", u"p1.xlsx"_s, 2, u"#REF!"_s);
        row("split failing in row 7", u"split.xlsx"_s, 7, u"G7"_s);
        row("sheet breaking in row 5", u"broken.xlsx"_s, 5, u"XML"_s);
        row("cell of megabytes in row 5", u"huge.xlsx"_s, 5, u"D5"_s);
        row("error value in a stem", u"stem.xlsx"_s, 2, u"#N/A"_s);
        row("shared string out of range", u"sst.xlsx"_s, 3, u"A3"_s);
    }
}

void TestImporter::testAFailedImportLeavesTheBankAsItWas()
{
    QFETCH(QString, file);
    QFETCH(bool, emptyFirst);
    QFETCH(int, row);
    QFETCH(QString, detail);

    m_bank->add(0, u"旧题一"_s);
    m_bank->add(2, u"旧题二"_s, true);
    const QStringList before = storedRows(m_bank->path());

    const ImportResult r = importWorkbook(m_bank->bank(), file, emptyFirst);
    QVERIFY(!r.ok);
    QCOMPARE(r.row, row);
    QVERIFY2(r.detail.contains(detail), qPrintable(r.detail));
    QCOMPARE(storedRows(m_bank->path()), before);

    // The bank is usable afterwards: the transaction is gone.
    QVERIFY(m_bank->add(3, u"之后"_s) > 0);
}

// Megabytes of rows, far more than the reading runs ahead of the storing: a
// failure on either side, early or late, must name its own row and leave the
// bank as it was.
void TestImporter::testFailuresFarDownTheSheetNameTheirRow_data()
{
    QTest::addColumn<QString>("rejected"); // the 题号 a trigger refuses to store
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("detail");

    QTest::newRow("reading fails at row 2999") << QString() << 2999 << u"G2999"_s;
    QTest::newRow("storing fails at row 2501") << u"2500"_s << 2501 << u"拒收"_s;
    QTest::newRow("storing fails at once") << u"1"_s << 2 << u"拒收"_s;
}

void TestImporter::testFailuresFarDownTheSheetNameTheirRow()
{
    QFETCH(QString, rejected);
    QFETCH(int, row);
    QFETCH(QString, detail);

    const QString file = m_fixtures.filePath(u"long.xlsx"_s);
    if (!QFile::exists(file)) {
        QList<Row> rows;
        const QString stem(1000, u'题');
        for (int n = 1; n <= 3000; ++n)
            rows << Row{n, u"点"_s, u"问答"_s, QString(QString::number(n) + stem)};
        rows[2997] = Row{2998, u"点"_s, u"单选"_s, u"两个选项"_s, u"A"_s, {}, u"甲;乙"_s};
        QVERIFY(fixtures::writeWorkbook(file, layout(rows, u";"_s)));
    }
    m_bank->add(0, u"旧题"_s);
    if (!rejected.isEmpty()) {
        QVERIFY(runOnBank(m_bank->path(),
                          u"create trigger refuse before insert on t when new.题号='"_s + rejected +
                              u"' begin select raise(abort,'拒收'); end"_s));
    }
    const QStringList before = storedRows(m_bank->path());

    bool elsewhere = false;
    const ImportResult r = importWorkbook(m_bank->bank(), file, false, [&](const QString &, int) {
        elsewhere = elsewhere || QThread::currentThread() != thread();
        return true;
    });
    QVERIFY(!r.ok);
    QCOMPARE(r.row, row);
    QVERIFY2(r.detail.contains(detail), qPrintable(r.detail));
    QVERIFY2(!elsewhere, "progress came from another thread");
    QCOMPARE(storedRows(m_bank->path()), before);
}

void TestImporter::testAMillionRowSheetEndingAtRowTwoImportsNothing()
{
    fixtures::XlsxParts parts;
    parts.sheetData.reserve(70 << 20);
    parts.sheetData += "<row r=\"1\"><c r=\"C1\" t=\"inlineStr\"><is><t>题型</t></is></c></row>";
    for (int r = 3; r <= 1000000; ++r) {
        const QByteArray n = QByteArray::number(r);
        parts.sheetData += "<row r=\"" + n + "\"><c r=\"C" + n +
                           "\" t=\"inlineStr\"><is><t>问答</t></is></c></row>";
    }
    QVERIFY(fixtures::writeXlsx(path(u"million.xlsx"_s), parts));
    m_bank->add(1, u"旧题"_s);

    const ImportResult r = importWorkbook(m_bank->bank(), path(u"million.xlsx"_s), true);
    QVERIFY2(r.ok, qPrintable(describe(r)));
    QCOMPARE(r.count, 0);
    QCOMPARE(storedRows(m_bank->path()), QStringList());
}

void TestImporter::testImportsAnXlsWorkbook()
{
    const ImportResult r =
        importWorkbook(m_bank->bank(), QStringLiteral(QINGHE_TEST_DATA_DIR "/questions.xls"), true);
    QVERIFY2(r.ok, qPrintable(describe(r)));
    QCOMPARE(r.count, 5);
    const QStringList rows = storedRows(m_bank->path());
    QCOMPARE(
        rows[0],
        u"1|力学|0|下列单位中，属于力的单位的是（  ）|B|力的单位是牛顿|八年级下册|千克|牛顿|焦耳|瓦特||"_s);
    QCOMPARE(rows[2].section(u'|', 4, 4), u"√"_s);
    QCOMPARE(rows[3].section(u'|', 4, 4), u"×"_s);
}

void TestImporter::testReportsProgressWithTheRowsNumberNowAndThen()
{
    QList<Row> rows;
    for (int i = 1; i <= 3000; ++i)
        rows.append(Row{u"Q%1"_s.arg(i), u"点"_s, u"问答"_s, u"题干"_s});
    QVERIFY(fixtures::writeWorkbook(path(u"q.xlsx"_s), layout(rows)));

    QStringList reported;
    const ImportResult r = importWorkbook(m_bank->bank(), path(u"q.xlsx"_s), false,
                                          [&reported](const QString &number, int) {
                                              reported.append(number);
                                              return true;
                                          });
    QVERIFY2(r.ok, qPrintable(describe(r)));
    QCOMPARE(r.count, 3000);
    // The first row at once, then at most one row every few dozen milliseconds.
    QVERIFY(!reported.isEmpty());
    QCOMPARE(reported.first(), u"Q1"_s);
    QVERIFY2(reported.size() < 300, qPrintable(QString::number(reported.size())));
}

void TestImporter::testMessagesHaveTheirTexts()
{
    QCOMPARE(importSuccessMessage(10), u"已成功导入 10 条记录！"_s);
    QCOMPARE(importFailureMessage(0), u"在导入到第0行时发生错误，请检查!！"_s);
}

QTEST_GUILESS_MAIN(TestImporter)
#include "tst_importer.moc"
