/*
 * Checks that checkWorkbook and importWorkbook agree. For each broken workbook, the check reports
 * exactly one problem, and the import fails at that problem's row with the same text. A workbook
 * with many bad cells is reported cell by cell, up to the blank type cell that ends the data. A
 * clean .xls passes the check and imports the same number of questions. Fixtures are written into
 * a temporary directory that lives for the whole run, and initTestCase points the xls reader at
 * the built reader program before any test runs.
 */
#include "bank/bankfixture.h"
#include "fixtures.h"
#include "import/importcheck.h"
#include "import/importer.h"
#include "import/workbook.h"
#include "import/xlsreaderprocess.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using fixtures::Row;

namespace {

// Writes the text inline in the cell, so the fixture needs no shared strings table.
QByteArray textCell(const QByteArray &ref, const QByteArray &text)
{
    return "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t>" + text + "</t></is></c>";
}

// A cell of type "e" holds a spreadsheet error code such as #N/A as its value, which the check
// must report as a problem.
QByteArray errorCell(const QByteArray &ref, const QByteArray &code)
{
    return "<c r=\"" + ref + "\" t=\"e\"><v>" + code + "</v></c>";
}

// A row of the layout: its type in C and whatever cells follow.
QByteArray row(int r, const QByteArray &type, const QByteArray &more = {})
{
    const QByteArray n = QByteArray::number(r);
    // An empty type writes no C cell at all, so the row's type cell is blank; row(5, {},
    // errorCell("C5", …)) thus puts only the error cell in C5.
    return "<row r=\"" + n + "\">" + (type.isEmpty() ? QByteArray() : textCell("C" + n, type)) +
           more + "</row>";
}

// Joins the problemLine of each problem, one per line, so a failing QVERIFY2 shows every problem
// the check found.
QString describe(const QList<RowProblem> &problems)
{
    QStringList lines;
    for (const RowProblem &p : problems)
        lines << problemLine(p);
    return lines.join(u'\n');
}

} // namespace

class TestImportCheck : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void testTheOnlyProblemIsTheImportsFailure_data();
    void testTheOnlyProblemIsTheImportsFailure();
    void testEveryBadCellOfEveryRowIsReported();
    void testACleanWorkbookChecksAndImportsAlike();

private:
    // Kept for the whole run because the _data function writes the fixture files here and the test
    // function reads them afterwards.
    QTemporaryDir m_dir;
};

void TestImportCheck::initTestCase()
{
    QVERIFY(m_dir.isValid());
    setXlsReaderProgram(QStringLiteral(QINGHE_BUILD_XLS_READER));
}

void TestImportCheck::testTheOnlyProblemIsTheImportsFailure_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");

    const auto add = [this](const char *name, const fixtures::Cells &cells, int r, int column) {
        const QString file = m_dir.filePath(QString::fromLatin1(name) + u".xlsx"_s);
        QVERIFY(fixtures::writeWorkbook(file, cells));
        QTest::newRow(name) << file << r << column;
    };
    const auto addXml = [this](const char *name, const QByteArray &sheetData, int r, int column) {
        const QString file = m_dir.filePath(QString::fromLatin1(name) + u".xlsx"_s);
        fixtures::XlsxParts parts;
        parts.sheetData = sheetData;
        QVERIFY(fixtures::writeXlsx(file, parts));
        QTest::newRow(name) << file << r << column;
    };
    // A 问答 question needs no options, so this row can never be the failing one.
    const Row good{1, u"点"_s, u"问答"_s, u"题"_s};
    // The third question sits in sheet row 4; with ";" as the separator, "甲;乙" in G splits into
    // only two options, so the problem is at column 7 (G).
    add("options split too short",
        fixtures::questionLayout(
            {good, good, {3, u"点"_s, u"单选"_s, u"题"_s, u"A"_s, {}, u"甲;乙"_s}}, u";"_s),
        4, 7);
    // The answer in E3 is the number 1, while the true/false marker is the text 对, so the two
    // cannot be compared and the problem is at column 5 (E).
    add("marker unreadable as a number",
        fixtures::questionLayout({good, {2, u"点"_s, u"判断"_s, u"题"_s, 1}}, {}, u"对"_s,
                                 u"正确"_s, u"错误"_s),
        3, 5);
    addXml("error value in a stem", row(2, "问答") + row(3, "问答", errorCell("D3", "#N/A")), 3, 4);
    // An error value in the type cell is reported at column 3 rather than being taken as a blank
    // that ends the data.
    addXml("error value in a type cell", row(2, "问答") + row(3, {}, errorCell("C3", "#DIV/0!")), 3,
           3);
    // Although it is in column P rather than in a question's cells, the error in P2 is still
    // reported at row 2, column 16.
    addXml("error value in P2",
           "<row r=\"2\">" + textCell("C2", "问答") + errorCell("P2", "#REF!") + "</row>", 2, 16);
    // The <t> element in row 4 is never closed, so the sheet's XML breaks inside the type cell C4.
    addXml("sheet breaking in row 4",
           row(2, "问答") + row(3, "问答") +
               "<row r=\"4\"><c r=\"C4\" t=\"inlineStr\"><is><t>问答</is></c></row>",
           4, 3);
    // Plain text under an .xlsx name: the check cannot open it as a workbook and reports the
    // problem at row 0, column 0, tied to no cell.
    QFile text(m_dir.filePath(u"text.xlsx"_s));
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.write("不是工作簿");
    text.close();
    QTest::newRow("not a workbook") << text.fileName() << 0 << 0;
}

void TestImportCheck::testTheOnlyProblemIsTheImportsFailure()
{
    QFETCH(QString, file);
    QFETCH(int, row);
    QFETCH(int, column);

    // A broken workbook yields exactly one problem, since the check stops where the import would
    // stop.
    const ImportCheck check = checkWorkbook(file);
    QCOMPARE(check.problems.size(), 1);
    const RowProblem problem = check.problems.first();
    QCOMPARE(problem.row, row);
    QCOMPARE(problem.column, column);

    BankFixture bank;
    QVERIFY(bank.setUp());
    // Imports into a freshly set-up bank without emptying it first; the import must fail at the
    // check's row with the check's exact text.
    const ImportResult result = importWorkbook(bank.bank(), file, false);
    QVERIFY(!result.ok);
    QCOMPARE(result.row, problem.row);
    QCOMPARE(result.detail, problem.text);
}

void TestImportCheck::testEveryBadCellOfEveryRowIsReported()
{
    const QString file = m_dir.filePath(u"many.xlsx"_s);
    fixtures::XlsxParts parts;
    // With ";" in P1, G4 splits into three options and passes, while G6 splits into two and fails;
    // row 3 has two bad cells and both are reported; row 8's blank type ends the data.
    parts.sheetData = "<row r=\"1\">" + textCell("P1", ";") + "</row>" + row(2, "问答") +
                      row(3, "问答", errorCell("D3", "#N/A") + errorCell("E3", "#VALUE!")) +
                      row(4, "单选", textCell("G4", "甲;乙;丙")) +
                      row(5, {}, errorCell("C5", "#NAME?")) +
                      row(6, "多选", textCell("G6", "甲;乙")) + row(7, "问答") + row(8, {}) +
                      row(9, "问答", errorCell("D9", "#N/A"));
    QVERIFY(fixtures::writeXlsx(file, parts));

    const ImportCheck check = checkWorkbook(file);
    QStringList found;
    for (const RowProblem &p : check.problems)
        found << cellName(p.row, p.column);
    // Row 9 lies past the blank type cell that ends the data.
    QCOMPARE(found, (QStringList{u"D3"_s, u"E3"_s, u"C5"_s, u"G6"_s}));
    // Only rows 2, 4 and 7 are free of problems, so three questions would be imported.
    QCOMPARE(check.count, 3);
    QCOMPARE(problemLine(check.problems.first()), u"第3行 D列：单元格 D3 含错误值 #N/A。"_s);
}

void TestImportCheck::testACleanWorkbookChecksAndImportsAlike()
{
    // A real .xls goes through the external reader program that initTestCase set.
    const QString xls = QStringLiteral(QINGHE_TEST_DATA_DIR "/questions.xls");
    const ImportCheck check = checkWorkbook(xls);
    QVERIFY2(check.ok(), qPrintable(describe(check.problems)));
    BankFixture bank;
    QVERIFY(bank.setUp());
    const ImportResult result = importWorkbook(bank.bank(), xls, false);
    QVERIFY(result.ok);
    // The check counts exactly the questions that the import stores.
    QCOMPARE(check.count, result.count);
}

QTEST_GUILESS_MAIN(TestImportCheck)
#include "tst_importcheck.moc"
