#include "import/workbook.h"
#include "import/xlsreaderprocess.h"

#include "fixtures.h"

#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using fixtures::Cells;
using fixtures::XlsxParts;

namespace {

const QByteArray Main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
const QByteArray RelNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// cellXfs: 0 general, 1 built-in date 14, 2 custom Chinese date, 3 percent,
// 4 custom number format numbered like a built-in date, 5 elapsed hours.
const QByteArray Styles =
    "<styleSheet xmlns=\"" + Main +
    "\"><numFmts count=\"3\">"
    "<numFmt numFmtId=\"164\" formatCode=\"yyyy&quot;年&quot;m&quot;月&quot;d&quot;日&quot;\"/>"
    "<numFmt numFmtId=\"22\" formatCode=\"0.000\"/>"
    "<numFmt numFmtId=\"165\" formatCode=\"[h]:mm\"/>"
    "</numFmts><cellXfs count=\"6\"><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/>"
    "<xf numFmtId=\"164\"/><xf numFmtId=\"10\"/><xf numFmtId=\"22\"/><xf numFmtId=\"165\"/>"
    "</cellXfs></styleSheet>";

QString describe(const CellValue &v)
{
    static const char *const kinds[] = {"empty", "text", "number", "boolean", "date", "error"};
    return QString::fromLatin1(kinds[int(v.kind)]) + u':' + v.toText();
}

} // namespace

class TestXlsxReader : public QObject
{
    Q_OBJECT

private slots:
    // A password-protected workbook is an OLE file, first offered to the .xls reader.
    void initTestCase() { setXlsReaderProgram(QStringLiteral(QINGHE_BUILD_XLS_READER)); }
    void init();

    void testReadsEachKindOfCellWrittenByXlsxwriter_data();
    void testReadsEachKindOfCellWrittenByXlsxwriter();
    void testReadsInlineStringsOfAConstantMemoryWorkbook();
    void testReadsTheSheetThatWasActiveWhenSaved();
    void testReadsTheFormsOfTheFormat_data();
    void testReadsTheFormsOfTheFormat();
    void testFollowsActiveTabThroughRelativeAndAbsoluteTargets_data();
    void testFollowsActiveTabThroughRelativeAndAbsoluteTargets();
    void testReadsAnEarlierRowAgainAfterMovingOn();

    void testRefusesWhatIsNotAWorkbook_data();
    void testRefusesWhatIsNotAWorkbook();
    void testRefusesBrokenOrHostilePackages_data();
    void testRefusesBrokenOrHostilePackages();
    void testFailsAtTheCellWhereTheSheetBreaks_data();
    void testFailsAtTheCellWhereTheSheetBreaks();

    void testDateSerialsAndTheirTexts_data();
    void testDateSerialsAndTheirTexts();
    void testNumberTexts_data();
    void testNumberTexts();

private:
    QString path(const QString &name) const { return m_dir->filePath(name); }
    // The cells' descriptions, or the error.
    QString read(Workbook &workbook, int row, int column);

    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestXlsxReader::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

QString TestXlsxReader::read(Workbook &workbook, int row, int column)
{
    QString error;
    const auto value = workbook.cell(row, column, &error);
    return value ? describe(*value) : u"fails:" + error;
}

void TestXlsxReader::testReadsEachKindOfCellWrittenByXlsxwriter_data()
{
    QTest::addColumn<QVariant>("written");
    QTest::addColumn<QString>("read");

    QTest::newRow("Chinese text") << QVariant(QStringLiteral("牛顿第一定律"))
                                  << u"text:牛顿第一定律"_s;
    QTest::newRow("untrimmed text") << QVariant(QStringLiteral("  甲 ")) << u"text:  甲 "_s;
    QTest::newRow("whole number") << QVariant(12) << u"number:12"_s;
    QTest::newRow("negative fraction") << QVariant(-3.25) << u"number:-3.25"_s;
    QTest::newRow("true") << QVariant(true) << u"boolean:TRUE"_s;
    QTest::newRow("false") << QVariant(false) << u"boolean:FALSE"_s;
    QTest::newRow("date") << QVariant(QDate(2024, 3, 1)) << u"date:2024-03-01"_s;
    QTest::newRow("date and time") << QVariant(QDateTime(QDate(2023, 9, 10), QTime(8, 30, 5)))
                                   << u"date:2023-09-10 08:30:05"_s;
    QTest::newRow("blank") << QVariant() << u"empty:"_s;
}

void TestXlsxReader::testReadsEachKindOfCellWrittenByXlsxwriter()
{
    QFETCH(QVariant, written);
    QFETCH(QString, read);

    QVERIFY(fixtures::writeWorkbook(path(u"a.xlsx"_s),
                                    Cells{{{1, 1}, QStringLiteral("题号")}, {{3, 5}, written}}));
    QString error;
    const auto workbook = openWorkbook(path(u"a.xlsx"_s), &error);
    QVERIFY2(workbook, qPrintable(error));
    QCOMPARE(this->read(*workbook, 3, 5), read);
    QCOMPARE(this->read(*workbook, 1, 1), u"text:题号"_s);
    QCOMPARE(this->read(*workbook, 3, 4), u"empty:"_s);
    QCOMPARE(this->read(*workbook, 500, 5), u"empty:"_s);
}

void TestXlsxReader::testReadsInlineStringsOfAConstantMemoryWorkbook()
{
    // In this mode libxlsxwriter writes its strings inline, row by row.
    Cells cells;
    for (int row = 1; row <= 300; ++row)
        cells[{row, 2}] = QStringLiteral("第%1题").arg(row);
    QVERIFY(fixtures::writeWorkbook(path(u"a.xlsx"_s), {{QString(), cells}}, 0, true));
    QString error;
    const auto workbook = openWorkbook(path(u"a.xlsx"_s), &error);
    QVERIFY2(workbook, qPrintable(error));
    for (int row = 1; row <= 300; ++row)
        QCOMPARE(read(*workbook, row, 2), QStringLiteral("text:第%1题").arg(row));
}

void TestXlsxReader::testReadsTheSheetThatWasActiveWhenSaved()
{
    QVERIFY(fixtures::writeWorkbook(path(u"a.xlsx"_s),
                                    {{u"说明"_s, {{{1, 1}, u"first"_s}}},
                                     {u"题库"_s, {{{1, 1}, u"second"_s}}},
                                     {u"备用"_s, {{{1, 1}, u"third"_s}}}},
                                    1));
    QString error;
    const auto workbook = openWorkbook(path(u"a.xlsx"_s), &error);
    QVERIFY2(workbook, qPrintable(error));
    QCOMPARE(read(*workbook, 1, 1), u"text:second"_s);
}

void TestXlsxReader::testReadsTheFormsOfTheFormat_data()
{
    QTest::addColumn<QByteArray>("sheetData");
    QTest::addColumn<QByteArray>("sharedStrings");
    QTest::addColumn<QByteArray>("workbook");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("read");

    const QByteArray noStrings;
    const QByteArray plainWorkbook;
    const QByteArray workbook1904 = "<workbook xmlns=\"" + Main + "\" xmlns:r=\"" + RelNs +
                                    "\"><workbookPr date1904=\"1\"/><sheets><sheet name=\"S\" "
                                    "sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";

    QTest::newRow("inline string")
        << QByteArray("<row r=\"2\"><c r=\"C2\" t=\"inlineStr\"><is><t>单选</t></is></c></row>")
        << noStrings << plainWorkbook << 2 << 3 << u"text:单选"_s;
    QTest::newRow("inline rich text")
        << QByteArray("<row r=\"2\"><c r=\"C2\" t=\"inlineStr\"><is><r><t>力的</t></r><r><rPr><b/>"
                      "</rPr><t xml:space=\"preserve\">单位 </t></r></is></c></row>")
        << noStrings << plainWorkbook << 2 << 3 << u"text:力的单位 "_s;
    QTest::newRow("shared rich text without its phonetic runs")
        << QByteArray("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>1</v></c></row>")
        << fixtures::sharedStringsXml(
               {"<t>x</t>", "<r><t>漢字</t></r><r><rPr><i/></rPr><t>です</t></r>"
                            "<rPh sb=\"0\" eb=\"2\"><t>かんじ</t></rPh><phoneticPr fontId=\"1\"/>"})
        << plainWorkbook << 1 << 1 << u"text:漢字です"_s;
    QTest::newRow("rows and cells without r")
        << QByteArray(
               "<row><c><v>1</v></c></row><row><c><v>21</v></c><c><v>22</v></c></row>"
               "<row r=\"7\"><c r=\"B7\"><v>72</v></c><c><v>73</v></c></row><row><c><v>81</v>"
               "</c></row>")
        << noStrings << plainWorkbook << 7 << 3 << u"number:73"_s;
    QTest::newRow("row after a numbered row")
        << QByteArray("<row r=\"7\"><c r=\"B7\"><v>72</v></c></row><row><c><v>81</v></c></row>")
        << noStrings << plainWorkbook << 8 << 1 << u"number:81"_s;
    QTest::newRow("second cell of a row without r")
        << QByteArray("<row><c><v>1</v></c></row><row><c><v>21</v></c><c><v>22</v></c></row>")
        << noStrings << plainWorkbook << 2 << 2 << u"number:22"_s;
    QTest::newRow("_xHHHH_ escapes")
        << QByteArray("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>")
        << fixtures::sharedStringsXml(
               {"<t>甲_x000D__x000A_乙_x005F_x0041_ _xD83D__xDE00_ _x12_</t>"})
        << plainWorkbook << 1 << 1 << u"text:甲\r\n乙_x0041_ 😀 _x12_"_s;
    QTest::newRow("formula with a text result")
        << QByteArray("<row r=\"3\"><c r=\"D3\" "
                      "t=\"str\"><f>A1&amp;\"x\"</f><v>结果_x0009_x</v></c></row>")
        << noStrings << plainWorkbook << 3 << 4 << u"text:结果\tx"_s;
    QTest::newRow("formula with an empty text result")
        << QByteArray("<row r=\"3\"><c r=\"D3\" t=\"str\"><f>\"\"</f><v></v></c></row>")
        << noStrings << plainWorkbook << 3 << 4 << u"text:"_s;
    QTest::newRow("truth value") << QByteArray(
                                        "<row r=\"1\"><c r=\"A1\" t=\"b\"><v>1</v></c></row>")
                                 << noStrings << plainWorkbook << 1 << 1 << u"boolean:TRUE"_s;
    QTest::newRow("error")
        << QByteArray("<row r=\"1\"><c r=\"A1\" t=\"e\"><f>NA()</f><v>#N/A</v></c></row>")
        << noStrings << plainWorkbook << 1 << 1 << u"error:#N/A"_s;
    QTest::newRow("ISO date cell")
        << QByteArray("<row r=\"1\"><c r=\"A1\" t=\"d\"><v>2024-03-01T10:20:30</v></c></row>")
        << noStrings << plainWorkbook << 1 << 1 << u"date:2024-03-01 10:20:30"_s;
    QTest::newRow("built-in date format")
        << QByteArray("<row r=\"1\"><c r=\"A1\" s=\"1\"><v>45352</v></c></row>") << noStrings
        << plainWorkbook << 1 << 1 << u"date:2024-03-01"_s;
    QTest::newRow("custom Chinese date format")
        << QByteArray("<row r=\"1\"><c r=\"A1\" s=\"2\"><v>45352.5</v></c></row>") << noStrings
        << plainWorkbook << 1 << 1 << u"date:2024-03-01 12:00:00"_s;
    QTest::newRow("1904 date system")
        << QByteArray("<row r=\"1\"><c r=\"A1\" s=\"1\"><v>43890</v></c></row>") << noStrings
        << workbook1904 << 1 << 1 << u"date:2024-03-01"_s;
    QTest::newRow("percent is a number")
        << QByteArray("<row r=\"1\"><c r=\"A1\" s=\"3\"><v>0.25</v></c></row>") << noStrings
        << plainWorkbook << 1 << 1 << u"number:0.25"_s;
    QTest::newRow("custom format in a built-in date's number")
        << QByteArray("<row r=\"1\"><c r=\"A1\" s=\"4\"><v>45352</v></c></row>") << noStrings
        << plainWorkbook << 1 << 1 << u"number:45352"_s;
    QTest::newRow("elapsed time") << QByteArray(
                                         "<row r=\"1\"><c r=\"A1\" s=\"5\"><v>0.75</v></c></row>")
                                  << noStrings << plainWorkbook << 1 << 1 << u"date:18:00:00"_s;
    QTest::newRow("styled cell without a value")
        << QByteArray("<row r=\"1\"><c r=\"A1\" s=\"1\"/></row>") << noStrings << plainWorkbook << 1
        << 1 << u"empty:"_s;
    QTest::newRow("prefixed elements")
        << QByteArray("<x:row xmlns:x=\"" + Main +
                      "\" r=\"1\"><x:c r=\"A1\" t=\"inlineStr\"><x:is>"
                      "<x:t>前缀</x:t></x:is></x:c></x:row>")
        << noStrings << plainWorkbook << 1 << 1 << u"text:前缀"_s;
}

void TestXlsxReader::testReadsTheFormsOfTheFormat()
{
    QFETCH(QByteArray, sheetData);
    QFETCH(QByteArray, sharedStrings);
    QFETCH(QByteArray, workbook);
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(QString, read);

    XlsxParts parts;
    parts.sheetData = sheetData;
    parts.sharedStrings = sharedStrings;
    parts.workbook = workbook;
    parts.styles = Styles;
    QVERIFY(fixtures::writeXlsx(path(u"a.xlsx"_s), parts));
    QString error;
    const auto opened = openWorkbook(path(u"a.xlsx"_s), &error);
    QVERIFY2(opened, qPrintable(error));
    QCOMPARE(this->read(*opened, row, column), read);
}

void TestXlsxReader::testFollowsActiveTabThroughRelativeAndAbsoluteTargets_data()
{
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<QByteArray>("officeDocumentTarget");

    QTest::newRow("relative") << QByteArray("worksheets/b.xml") << QByteArray("xl/workbook.xml");
    QTest::newRow("absolute") << QByteArray("/xl/worksheets/b.xml")
                              << QByteArray("/xl/workbook.xml");
    QTest::newRow("dotted") << QByteArray("./sub/../worksheets/b.xml")
                            << QByteArray("xl/workbook.xml");
}

void TestXlsxReader::testFollowsActiveTabThroughRelativeAndAbsoluteTargets()
{
    QFETCH(QByteArray, target);
    QFETCH(QByteArray, officeDocumentTarget);

    const auto sheet = [](const char *text) -> QByteArray {
        return "<worksheet xmlns=\"" + Main +
               "\"><sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>" + text +
               "</t></is></c></row></sheetData></worksheet>";
    };
    // The sheets stand in the workbook in another order than their relationships.
    XlsxParts parts;
    parts.sheet = sheet("a");
    parts.workbook = "<workbook xmlns=\"" + Main + "\" xmlns:r=\"" + RelNs +
                     "\"><bookViews><workbookView activeTab=\"2\"/><workbookView activeTab=\"0\"/>"
                     "</bookViews><sheets><sheet name=\"A\" sheetId=\"1\" r:id=\"rId1\"/>"
                     "<sheet name=\"C\" sheetId=\"3\" r:id=\"rId3\"/>"
                     "<sheet name=\"B\" sheetId=\"2\" r:id=\"rId2\"/></sheets></workbook>";
    parts.workbookRels =
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"" +
        RelNs +
        "/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
        "<Relationship Id=\"rId2\" Type=\"" +
        RelNs + "/worksheet\" Target=\"" + target +
        "\"/>"
        "<Relationship Id=\"rId3\" Type=\"" +
        RelNs +
        "/worksheet\" Target=\"worksheets/c.xml\"/>"
        "</Relationships>";
    // Later entries replace the defaults of the same name.
    parts.extra = {
        {u"xl/worksheets/b.xml"_s, sheet("b")},
        {u"xl/worksheets/c.xml"_s, sheet("c")},
        {u"_rels/.rels"_s, "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/"
                           "relationships\"><Relationship Id=\"rId1\" Type=\"" +
                               RelNs + "/officeDocument\" Target=\"" + officeDocumentTarget +
                               "\"/></Relationships>"}};
    QVERIFY(fixtures::writeXlsx(path(u"a.xlsx"_s), parts));
    QString error;
    const auto workbook = openWorkbook(path(u"a.xlsx"_s), &error);
    QVERIFY2(workbook, qPrintable(error));
    QCOMPARE(read(*workbook, 1, 1), u"text:b"_s);
}

void TestXlsxReader::testReadsAnEarlierRowAgainAfterMovingOn()
{
    Cells cells;
    for (int row = 1; row <= 2000; ++row)
        cells[{row, 1}] = row * 10;
    QVERIFY(fixtures::writeWorkbook(path(u"a.xlsx"_s), cells));
    QString error;
    const auto workbook = openWorkbook(path(u"a.xlsx"_s), &error);
    QVERIFY2(workbook, qPrintable(error));
    QCOMPARE(read(*workbook, 3, 1), u"number:30"_s);
    QCOMPARE(read(*workbook, 1500, 1), u"number:15000"_s);
    QCOMPARE(read(*workbook, 2, 1), u"number:20"_s);     // held from the start
    QCOMPARE(read(*workbook, 700, 1), u"number:7000"_s); // read again from the start
    QCOMPARE(read(*workbook, 701, 1), u"number:7010"_s);
    QCOMPARE(read(*workbook, 2001, 1), u"empty:"_s);
    QCOMPARE(read(*workbook, 1999, 1), u"number:19990"_s);
}

void TestXlsxReader::testRefusesWhatIsNotAWorkbook_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("why");

    QFile ods(QStringLiteral(QINGHE_TEST_DATA_DIR "/questions.ods"));
    QVERIFY(ods.open(QIODevice::ReadOnly));

    QTest::newRow("csv") << u"q.csv"_s << QByteArray("题号,知识点,题型\n1,力,单选\n")
                         << u"既不是"_s;
    QTest::newRow("text renamed .xlsx") << u"q.xlsx"_s << QByteArray("hello") << u"既不是"_s;
    QTest::newRow("empty file") << u"q.xlsx"_s << QByteArray() << u"既不是"_s;
    QTest::newRow("missing file") << u"none.xlsx"_s << QByteArray() << u""_s;
    QTest::newRow("ods") << u"q.ods"_s << ods.readAll() << u"xl/workbook.xml"_s;
    QTest::newRow("password-protected xlsx")
        << u"q.xlsx"_s << fixtures::encryptedPackage() << u"密码"_s;
}

void TestXlsxReader::testRefusesWhatIsNotAWorkbook()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, content);
    QFETCH(QString, why);

    if (file != u"none.xlsx") {
        QFile out(path(file));
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(content);
    }
    QString error;
    QVERIFY(!openWorkbook(path(file), &error));
    QVERIFY2(error.contains(u"作为工作簿读取"), qPrintable(error));
    QVERIFY2(error.contains(file), qPrintable(error));
    QVERIFY2(error.contains(why), qPrintable(error));
}

void TestXlsxReader::testRefusesBrokenOrHostilePackages_data()
{
    QTest::addColumn<QByteArray>("zip"); // the package's bytes, made in the test
    QTest::addColumn<QString>("why");

    const auto package = [this](const XlsxParts &parts) {
        const QString file = path(u"made.xlsx"_s);
        fixtures::writeXlsx(file, parts);
        QFile in(file);
        in.open(QIODevice::ReadOnly);
        return in.readAll();
    };
    const auto zip = [this](const fixtures::ZipEntries &entries) {
        const QString file = path(u"made.zip"_s);
        fixtures::writeZip(file, entries);
        QFile in(file);
        in.open(QIODevice::ReadOnly);
        return in.readAll();
    };
    init();

    XlsxParts plain;
    plain.sheetData = "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>";
    const QByteArray whole = package(plain);
    QByteArray corrupt = whole;
    for (qsizetype i = 40; i < corrupt.size() - 30; i += 7)
        corrupt[i] = char(corrupt[i] ^ 0x5A);

    QTest::newRow("truncated zip") << whole.left(whole.size() / 2) << u"zip"_s;
    QTest::newRow("corrupt zip") << corrupt << u""_s;
    QTest::newRow("docx")
        << zip({{u"_rels/.rels"_s,
                 "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/"
                 "2006/relationships\"><Relationship Id=\"rId1\" Type=\"" +
                     RelNs +
                     "/officeDocument\" Target=\"word/document.xml\"/>"
                     "</Relationships>"},
                {u"word/document.xml"_s, "<w:document xmlns:w=\"urn:w\"/>"}})
        << u"不是工作簿"_s;

    XlsxParts bomb = plain;
    bomb.sheet = "<worksheet xmlns=\"" + Main + "\"><sheetData>" + QByteArray(64 << 20, ' ') +
                 "</sheetData></worksheet>";
    QTest::newRow("zip bomb in the sheet") << package(bomb) << u"压缩炸弹"_s;
    XlsxParts sstBomb = plain;
    sstBomb.sharedStrings =
        fixtures::sharedStringsXml({"<t>a</t></si>" + QByteArray(64 << 20, '\n') + "<si><t>b</t>"});
    QTest::newRow("zip bomb in the shared strings") << package(sstBomb) << u"压缩炸弹"_s;

    // Each entry claims 3.75 GiB in the central directory.
    QByteArray claims = whole;
    for (qsizetype at = claims.indexOf("PK\x01\x02"); at >= 0;
         at = claims.indexOf("PK\x01\x02", at + 4))
        claims.replace(at + 24, 4, QByteArray("\x00\x00\x00\xF0", 4));
    QTest::newRow("declared sizes beyond the caps") << claims << u"压缩炸弹"_s;

    fixtures::ZipEntries many;
    for (int i = 0; i <= 10000; ++i)
        many.append({QStringLiteral("x/%1").arg(i), QByteArray()});
    QTest::newRow("too many entries") << zip(many) << u"10001"_s;

    XlsxParts laughs = plain;
    laughs.sharedStrings =
        "<?xml version=\"1.0\"?><!DOCTYPE sst [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b "
        "\"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">]>"
        "<sst xmlns=\"" +
        Main + "\"><si><t>&c;&c;&c;&c;&c;&c;&c;&c;</t></si></sst>";
    QTest::newRow("entity expansion") << package(laughs) << u"DOCTYPE"_s;
    XlsxParts external = plain;
    external.workbook = "<?xml version=\"1.0\"?><!DOCTYPE workbook SYSTEM \"file:///etc/passwd\">"
                        "<workbook xmlns=\"" +
                        Main + "\"/>";
    QTest::newRow("external DTD") << package(external) << u"DOCTYPE"_s;

    XlsxParts missing = plain;
    missing.workbookRels =
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"" +
        RelNs +
        "/worksheet\" Target=\"worksheets/gone.xml\"/>"
        "</Relationships>";
    QTest::newRow("missing sheet part") << package(missing) << u"xl/worksheets/gone.xml"_s;
    XlsxParts missingStrings = plain;
    missingStrings.workbookRels =
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"" +
        RelNs +
        "/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
        "<Relationship Id=\"rId2\" Type=\"" +
        RelNs +
        "/sharedStrings\" Target=\"strings.xml\"/>"
        "</Relationships>";
    QTest::newRow("missing shared strings part") << package(missingStrings) << u"xl/strings.xml"_s;
    XlsxParts noRelationship = plain;
    noRelationship.workbook = "<workbook xmlns=\"" + Main + "\" xmlns:r=\"" + RelNs +
                              "\"><sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId9\"/></sheets>"
                              "</workbook>";
    QTest::newRow("sheet without relationship") << package(noRelationship) << u"rId9"_s;
    XlsxParts chart = plain;
    chart.workbookRels =
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"" +
        RelNs +
        "/chartsheet\" Target=\"worksheets/sheet1.xml\"/>"
        "</Relationships>";
    QTest::newRow("active chart sheet") << package(chart) << u"图表"_s;
    XlsxParts malformedStrings = plain;
    malformedStrings.sharedStrings = "<sst><si><t>a</si></sst>";
    QTest::newRow("malformed shared strings")
        << package(malformedStrings) << u"sharedStrings.xml"_s;
    XlsxParts manyStyles = plain;
    manyStyles.styles = "<styleSheet xmlns=\"" + Main + "\"><numFmts>" +
                        QByteArray("<numFmt numFmtId=\"200\" formatCode=\"0\"/>").repeated(70000) +
                        "</numFmts></styleSheet>";
    QTest::newRow("too many number formats") << package(manyStyles) << u"65536"_s;

    XlsxParts sheetDoctype = plain;
    sheetDoctype.sheet = "<!DOCTYPE worksheet [<!ENTITY e \"x\">]><worksheet xmlns=\"" + Main +
                         "\"><sheetData/></worksheet>";
    QTest::newRow("DOCTYPE in the sheet") << package(sheetDoctype) << u"DOCTYPE"_s;
    XlsxParts stringsAsSheet = plain;
    stringsAsSheet.sharedStrings = fixtures::sharedStringsXml({"<t>a</t>"});
    stringsAsSheet.workbookRels =
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"" +
        RelNs + "/worksheet\" Target=\"sharedStrings.xml\"/></Relationships>";
    QTest::newRow("sheet relationship to the shared strings")
        << package(stringsAsSheet) << u"不是工作表"_s;

    // The parser's own work: each would cost seconds or gigabytes unbounded.
    const auto sheetWith = [&](const QByteArray &beforeRows) {
        XlsxParts parts = plain;
        parts.sheet = "<worksheet xmlns=\"" + Main + "\">" + beforeRows +
                      "<sheetData><row r=\"1\"/></sheetData></worksheet>";
        return package(parts);
    };
    QTest::newRow("unclosed elements")
        << sheetWith(QByteArray("<a>").repeated(1000000)) << u"嵌套超过 256 层"_s;
    XlsxParts deepStrings = plain;
    deepStrings.sharedStrings = fixtures::sharedStringsXml(
        {QByteArray("<r>").repeated(300) + QByteArray("</r>").repeated(300)});
    QTest::newRow("nesting in the shared strings") << package(deepStrings) << u"嵌套超过 256 层"_s;
    QByteArray attributes;
    for (int i = 0; i < 300; ++i)
        attributes += " a" + QByteArray::number(i) + "=\"\"";
    QTest::newRow("attributes") << sheetWith("<a" + attributes + "/>") << u"属性超过 256 个"_s;
    QTest::newRow("long attribute")
        << sheetWith("<a b=\"" + QByteArray(1 << 20, 'x') + "\"/>") << u"标记超过"_s;
    XlsxParts longComment = plain;
    longComment.workbook =
        "<workbook xmlns=\"" + Main + "\"><!--" + QByteArray(1 << 20, 'x') + "--></workbook>";
    QTest::newRow("long comment") << package(longComment) << u"标记超过"_s;
    XlsxParts names = plain;
    names.styles = "<styleSheet xmlns=\"" + Main + "\">";
    for (int i = 0; i < 1000000; ++i)
        names.styles += "<n" + QByteArray::number(i) + "/>";
    names.styles += "</styleSheet>";
    QTest::newRow("many element names") << package(names) << u"内存超过"_s;

    // Stored parts, one byte changed: only the CRC can tell, wherever the byte is.
    XlsxParts stored = plain;
    stored.stored = true;
    stored.sheetData = "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>"
                       "<row r=\"9\"><c r=\"A9\"><v>12345</v></c></row>";
    stored.sharedStrings = fixtures::sharedStringsXml({"<t>甲乙</t>"});
    const QByteArray storedZip = package(stored);
    const auto altered = [&](const QByteArray &from, const QByteArray &to) {
        QByteArray zip = storedZip;
        const qsizetype at = zip.indexOf(from);
        return at < 0 ? QByteArray() : zip.replace(at, from.size(), to);
    };
    QTest::newRow("altered value in the sheet") << altered("<v>0</v>", "<v>1</v>") << u"CRC"_s;
    QTest::newRow("altered row the import may never reach")
        << altered("12345", "12346") << u"CRC"_s;
    QTest::newRow("altered shared string") << altered("甲乙", "乙甲") << u"CRC"_s;
}

void TestXlsxReader::testRefusesBrokenOrHostilePackages()
{
    QFETCH(QByteArray, zip);
    QFETCH(QString, why);

    QFile out(path(u"hostile.xlsx"_s));
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(zip);
    out.close();
    // A broken sheet is found only when its rows are read: the sheet is streamed.
    QString error;
    if (const auto workbook = openWorkbook(out.fileName(), &error)) {
        QVERIFY(!workbook->cell(1, 1, &error));
    } else {
        QVERIFY2(error.contains(u"作为工作簿读取"), qPrintable(error));
    }
    QVERIFY2(error.contains(why), qPrintable(error));
}

void TestXlsxReader::testFailsAtTheCellWhereTheSheetBreaks_data()
{
    QTest::addColumn<QByteArray>("sheet");
    QTest::addColumn<int>("lastGoodRow"); // rows up to here read well
    QTest::addColumn<int>("badRow");
    QTest::addColumn<QString>("why");
    QTest::addColumn<bool>("streamBroken"); // or just the one value

    const auto rows = [](int from, int to) {
        QByteArray xml;
        for (int r = from; r <= to; ++r)
            xml += "<row r=\"" + QByteArray::number(r) + "\"><c r=\"C" + QByteArray::number(r) +
                   "\"><v>" + QByteArray::number(r) + "</v></c></row>";
        return xml;
    };
    const auto sheet = [](const QByteArray &data,
                          const QByteArray &tail = "</sheetData></worksheet>") -> QByteArray {
        return "<worksheet xmlns=\"" + Main + "\"><sheetData>" + data + tail;
    };

    QTest::newRow("malformed XML") << sheet(rows(1, 5) + "<row r=\"6\"><c r=\"C6\"><v>6</c></row>")
                                   << 5 << 6 << u"XML"_s << true;
    QTest::newRow("truncated XML") << sheet(rows(1, 5), "") << 5 << 6 << u"XML"_s << true;
    QTest::newRow("shared string out of range")
        << sheet(rows(1, 3) + "<row r=\"4\"><c r=\"C4\" t=\"s\"><v>7</v></c></row>") << 3 << 4
        << u"共享字符串 7"_s << false;
    QTest::newRow("cell of megabytes")
        << sheet(rows(1, 3) + "<row r=\"4\"><c r=\"C4\" t=\"inlineStr\"><is><t>" +
                 QByteArray(2 << 20, 'x') + "</t></is></c></row>")
        << 3 << 4 << u"C4"_s << true;
    QTest::newRow("rows out of order")
        << sheet(rows(1, 5) + rows(3, 3)) << 5 << 6 << u"3"_s << true;
    QTest::newRow("row number out of range")
        << sheet(rows(1, 2) + "<row r=\"2000000\"/>") << 2 << 3 << u"2000000"_s << true;
    QTest::newRow("column out of range")
        << sheet(rows(1, 2) + "<row r=\"3\"><c r=\"XFE3\"><v>1</v></c></row>") << 2 << 3
        << u"XFE3"_s << true;
    QTest::newRow("number that is none")
        << sheet(rows(1, 2) + "<row r=\"3\"><c r=\"C3\"><v>1,5</v></c></row>") << 2 << 3 << u"1,5"_s
        << false;
    QTest::newRow("unknown cell type")
        << sheet(rows(1, 2) + "<row r=\"3\"><c r=\"C3\" t=\"zz\"><v>1</v></c></row>") << 2 << 3
        << u"zz"_s << true;
    QTest::newRow("row of too many cells")
        << sheet(rows(1, 2) + "<row r=\"3\">" + QByteArray("<c r=\"A3\"/>").repeated(20000) +
                 "</row>")
        << 2 << 3 << u"16384"_s << true;
}

void TestXlsxReader::testFailsAtTheCellWhereTheSheetBreaks()
{
    QFETCH(QByteArray, sheet);
    QFETCH(int, lastGoodRow);
    QFETCH(int, badRow);
    QFETCH(QString, why);
    QFETCH(bool, streamBroken);

    XlsxParts parts;
    parts.sheet = sheet;
    parts.sharedStrings = fixtures::sharedStringsXml({"<t>a</t>"});
    QVERIFY(fixtures::writeXlsx(path(u"a.xlsx"_s), parts));
    QString error;
    const auto workbook = openWorkbook(path(u"a.xlsx"_s), &error);
    QVERIFY2(workbook, qPrintable(error));
    for (int row = 1; row <= lastGoodRow; ++row)
        QCOMPARE(read(*workbook, row, 3), u"number:"_s + QString::number(row));
    const QString bad = read(*workbook, badRow, 3);
    QVERIFY2(bad.startsWith(u"fails:") && bad.contains(why), qPrintable(bad));
    // A broken stream stays broken; the rows held before the break can still be read.
    QCOMPARE(read(*workbook, badRow + 1, 3).startsWith(u"fails:"), streamBroken);
    if (lastGoodRow >= 1)
        QCOMPARE(read(*workbook, 1, 3), u"number:1"_s);
}

void TestXlsxReader::testDateSerialsAndTheirTexts_data()
{
    QTest::addColumn<double>("serial");
    QTest::addColumn<bool>("system1904");
    QTest::addColumn<QString>("text"); // empty: not a date

    QTest::newRow("first day") << 1.0 << false << u"1900-01-01"_s;
    QTest::newRow("before the phantom leap day") << 59.0 << false << u"1900-02-28"_s;
    QTest::newRow("phantom leap day") << 60.0 << false << u"1900-02-28"_s;
    QTest::newRow("after the phantom leap day") << 61.0 << false << u"1900-03-01"_s;
    QTest::newRow("noon") << 45352.5 << false << u"2024-03-01 12:00:00"_s;
    QTest::newRow("rounded to the second") << 45352.0000057 << false << u"2024-03-01"_s;
    QTest::newRow("time alone") << 0.354166666666667 << false << u"08:30:00"_s;
    QTest::newRow("1904 first day") << 0.0 << true << u"00:00:00"_s;
    QTest::newRow("1904 second day") << 1.0 << true << u"1904-01-02"_s;
    QTest::newRow("last day") << 2958465.0 << false << u"9999-12-31"_s;
    QTest::newRow("beyond the last day") << 2958466.0 << false << QString();
    QTest::newRow("negative") << -1.0 << false << QString();
}

void TestXlsxReader::testDateSerialsAndTheirTexts()
{
    QFETCH(double, serial);
    QFETCH(bool, system1904);
    QFETCH(QString, text);

    const auto dateTime = dateTimeFromSerial(serial, system1904);
    QCOMPARE(dateTime.has_value(), !text.isNull());
    if (dateTime)
        QCOMPARE(CellValue::makeDate(*dateTime).toText(), text);
}

void TestXlsxReader::testNumberTexts_data()
{
    QTest::addColumn<double>("number");
    QTest::addColumn<QString>("text");

    QTest::newRow("whole") << 12.0 << u"12"_s;
    QTest::newRow("negative whole") << -7.0 << u"-7"_s;
    QTest::newRow("negative zero") << -0.0 << u"0"_s;
    QTest::newRow("fraction") << 3.14 << u"3.14"_s;
    QTest::newRow("binary noise") << 0.1 + 0.2 << u"0.3"_s;
    QTest::newRow("small") << 0.00001 << u"0.00001"_s;
    QTest::newRow("large") << 1e20 << u"100000000000000000000"_s;
    QTest::newRow("long whole") << 123456789012.0 << u"123456789012"_s;
}

void TestXlsxReader::testNumberTexts()
{
    QFETCH(double, number);
    QFETCH(QString, text);
    QCOMPARE(numberText(number), text);
}

QTEST_GUILESS_MAIN(TestXlsxReader)
#include "tst_xlsxreader.moc"
