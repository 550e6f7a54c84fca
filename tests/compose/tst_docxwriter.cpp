/*
 * Writes Document objects as .docx with writeDocx and reads them back through the helpers
 * readDocxParagraphs, readZipEntry, elementAttributes, readTables and parseDocumentXml. init gives
 * each test a fresh temporary folder, and writeAndRead writes out.docx there and parses its
 * paragraphs. So most tests build a document, round-trip it and compare run and paragraph fields.
 * Other tests inspect package parts directly and check how text that XML can't hold is dropped or
 * escaped. The rest check the rules of writing a file: refused targets, kept permissions, followed
 * links and byte-identical output.
 */
#include "compose/document.h"
#include "compose/docxwriter.h"
#include "docxread.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

class TestDocxWriter : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test, so each test writes into its own empty folder and file names can
    // repeat between tests.
    void init();
    void testPackageHoldsEveryPart();
    void testFormatsComeThroughParagraphByParagraph();
    void testBlanksAtTheEndsOfTextArePreserved();
    void testFontStylesAndColourComeThrough();
    void testPageLayoutSetsSizeOrientationAndColumns_data();
    void testPageLayoutSetsSizeOrientationAndColumns();
    void testPageNumbersAreFieldsInAFooter_data();
    void testPageNumbersAreFieldsInAFooter();
    void testTableStandsBeforeItsParagraphWithBordersAndFitsTheColumn();
    void testHostileTextCannotCorruptTheDocument_data();
    void testHostileTextCannotCorruptTheDocument();
    void testHostileFontNameIsEscaped();
    void testOutOfRangeSizesAndStopsStayWithinWordsLimits();
    void testEqualDocumentsGiveEqualFiles();
    void testRefusedWriteSaysWhyAndLeavesWhatWasThere_data();
    void testRefusedWriteSaysWhyAndLeavesWhatWasThere();
    void testWriteReplacesAnExistingFileKeepingItsPermissions();
    void testWriteThroughALinkReplacesTheFileItNames();
    void testLibreOfficeReadsTheDocument();

private:
    // Logs why and gives nullopt when writing or reading back fails, so callers only QVERIFY the
    // result.
    std::optional<QList<DocxParagraph>> writeAndRead(const Document &document);

    // Replaced in init; the previous QTemporaryDir is destroyed then, which removes its folder by
    // default.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestDocxWriter::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

std::optional<QList<DocxParagraph>> TestDocxWriter::writeAndRead(const Document &document)
{
    const QString path = m_dir->filePath(u"out.docx"_s);
    QString error;
    if (!writeDocx(document, path, &error)) {
        qWarning() << "writeDocx:" << error;
        return std::nullopt;
    }
    auto paragraphs = readDocxParagraphs(path, &error);
    if (!paragraphs)
        qWarning() << "read back:" << error;
    return paragraphs;
}

void TestDocxWriter::testPackageHoldsEveryPart()
{
    const QString path = m_dir->filePath(u"parts.docx"_s);
    QString error;
    QVERIFY2(writeDocx(Document(), path, &error), qPrintable(error));

    // Each part must exist and be linked: content types, package relations to document.xml,
    // document relations to styles and settings.
    const auto types = readZipEntry(path, "[Content_Types].xml");
    QVERIFY(types);
    QVERIFY(types->contains("wordprocessingml.document.main+xml"));
    const auto rels = readZipEntry(path, "_rels/.rels");
    QVERIFY(rels && rels->contains("Target=\"word/document.xml\""));
    const auto documentRels = readZipEntry(path, "word/_rels/document.xml.rels");
    QVERIFY(documentRels && documentRels->contains("styles.xml") &&
            documentRels->contains("settings.xml"));
    const auto styles = readZipEntry(path, "word/styles.xml");
    QVERIFY(styles && styles->contains("w:eastAsia=\"zh-CN\""));
    const auto settings = readZipEntry(path, "word/settings.xml");
    QVERIFY(settings && settings->contains("compatibilityMode"));
    const auto body = readZipEntry(path, "word/document.xml");
    // A default Document's page is 11906 by 16838 twentieths of a point, the A4 portrait row of
    // the layout test.
    QVERIFY(body && body->contains("<w:pgSz w:w=\"11906\" w:h=\"16838\"/>"));
}

void TestDocxWriter::testFontStylesAndColourComeThrough()
{
    Document document;
    document.setItalic(true);
    document.setUnderline(true);
    document.setColor(0x1E90FF);
    document.typeText(u"斜下划"_s);
    document.setItalic(false);
    document.setUnderline(false);
    document.setStrikeOut(true);
    document.setColor(0x0000FF);
    document.typeText(u"删除"_s);
    document.setStrikeOut(false);
    document.setColor(0);
    document.typeText(u"平常"_s);

    const auto p = writeAndRead(document);
    QVERIFY(p);
    const QList<DocxRun> &runs = p->at(0).runs;
    QCOMPARE(runs.size(), 3);
    QVERIFY(runs[0].italic && !runs[0].strike);
    QCOMPARE(runs[0].underline, u"single"_s);
    QCOMPARE(runs[0].color, u"1E90FF"_s);
    QVERIFY(!runs[1].italic && runs[1].strike && runs[1].underline.isEmpty());
    // 0x0000FF is written as six hex digits, zero-padded.
    QCOMPARE(runs[1].color, u"0000FF"_s); // leading zeros kept
    QVERIFY(!runs[2].italic && !runs[2].strike && runs[2].underline.isEmpty());
    QVERIFY(runs[2].color.isEmpty()); // black is the default colour
}

void TestDocxWriter::testPageLayoutSetsSizeOrientationAndColumns_data()
{
    QTest::addColumn<Document::PageLayout>("layout");
    QTest::addColumn<QString>("width");
    QTest::addColumn<QString>("height");
    QTest::addColumn<QString>("orientation");
    QTest::addColumn<QString>("columns");

    QTest::newRow("A4 portrait") << Document::PageLayout::A4Portrait << u"11906"_s << u"16838"_s
                                 << QString() << QString();
    QTest::newRow("A4 landscape") << Document::PageLayout::A4Landscape << u"16838"_s << u"11906"_s
                                  << u"landscape"_s << u"2"_s;
    QTest::newRow("A3 landscape") << Document::PageLayout::A3Landscape << u"23811"_s << u"16838"_s
                                  << u"landscape"_s << u"2"_s;
}

void TestDocxWriter::testPageLayoutSetsSizeOrientationAndColumns()
{
    QFETCH(Document::PageLayout, layout);
    QFETCH(QString, width);
    QFETCH(QString, height);
    QFETCH(QString, orientation);
    QFETCH(QString, columns);
    Document document;
    document.setPageLayout(layout);
    document.typeText(u"正文"_s);
    const QString path = m_dir->filePath(u"page.docx"_s);
    QString error;
    QVERIFY2(writeDocx(document, path, &error), qPrintable(error));
    const auto xml = readZipEntry(path, "word/document.xml");
    QVERIFY(xml);

    const auto size = elementAttributes(*xml, u"pgSz");
    QCOMPARE(size.size(), 1);
    QCOMPARE(size[0].value(u"w:w"_s), width);
    QCOMPARE(size[0].value(u"w:h"_s), height);
    QCOMPARE(size[0].value(u"w:orient"_s), orientation);
    const auto cols = elementAttributes(*xml, u"cols");
    QCOMPARE(cols.size(), 1);
    QCOMPARE(cols[0].value(u"w:num"_s), columns);

    // The margins and column gap leave a column of sensible width, which is
    // what the writer of the paper lays options out in.
    const auto margins = elementAttributes(*xml, u"pgMar");
    QCOMPARE(margins.size(), 1);
    // An empty w:num means one column.
    const int columnCount = columns.isEmpty() ? 1 : columns.toInt();
    // Text width in twentieths of a point is the page width less both margins and the gaps between
    // columns; e.g. two columns on 16838 with margins L and R and gap S give (16838 - L - R - S) /
    // 2 per column. columnWidth() is in points, hence the times 20.
    const int text = width.toInt() - margins[0].value(u"w:left"_s).toInt() -
                     margins[0].value(u"w:right"_s).toInt() -
                     (columnCount - 1) * cols[0].value(u"w:space"_s).toInt();
    QCOMPARE(qRound(document.columnWidth() * 20), text / columnCount);
    // Between 300 and 600 points wide.
    QVERIFY(document.columnWidth() > 300 && document.columnWidth() < 600);
}

void TestDocxWriter::testPageNumbersAreFieldsInAFooter_data()
{
    QTest::addColumn<bool>("pageNumbers");
    QTest::newRow("on") << true;
    QTest::newRow("off") << false;
}

void TestDocxWriter::testPageNumbersAreFieldsInAFooter()
{
    QFETCH(bool, pageNumbers);
    Document document;
    document.setPageNumbers(pageNumbers);
    document.typeText(u"正文"_s);
    const QString path = m_dir->filePath(u"footer.docx"_s);
    QString error;
    QVERIFY2(writeDocx(document, path, &error), qPrintable(error));

    const auto xml = readZipEntry(path, "word/document.xml");
    const auto rels = readZipEntry(path, "word/_rels/document.xml.rels");
    const auto types = readZipEntry(path, "[Content_Types].xml");
    QVERIFY(xml && rels && types);
    const auto references = elementAttributes(*xml, u"footerReference");
    const auto footer = readZipEntry(path, "word/footer1.xml");
    // Without page numbers, no footer part, relationship or content type may be written.
    if (!pageNumbers) {
        QVERIFY(references.isEmpty());
        QVERIFY(!footer);
        QVERIFY(!rels->contains("footer"));
        QVERIFY(!types->contains("footer"));
        return;
    }
    QCOMPARE(references.size(), 1);
    const QString id = references[0].value(u"r:id"_s);
    // The footer reference's r:id must name a relationship whose target is footer1.xml, not just
    // any relationship.
    bool related = false;
    for (const auto &relation : elementAttributes(*rels, u"Relationship"))
        related |= relation.value(u"Id"_s) == id && relation.value(u"Target"_s) == u"footer1.xml"_s;
    QVERIFY(related);
    QVERIFY(types->contains("/word/footer1.xml"));

    QVERIFY(footer);
    QString error2;
    const auto p = parseDocumentXml(*footer, &error2);
    QVERIFY2(p, qPrintable(error2));
    QCOMPARE(p->size(), 1);
    QCOMPARE(p->at(0).alignment, u"center"_s);
    // The fields' last results stand between the texts until a reader updates them.
    QCOMPARE(p->at(0).text(), u"第 1 页 共 1 页"_s);
    QStringList fields;
    QXmlStreamReader reader(*footer);
    // Goes on past end elements, where readNextStartElement returns false, and stops only at the
    // end of the stream, collecting each field instruction in order.
    while (reader.readNextStartElement() || !reader.atEnd()) {
        if (reader.isStartElement() && reader.name() == u"instrText")
            fields << reader.readElementText().trimmed();
    }
    QCOMPARE(fields, (QStringList{u"PAGE"_s, u"NUMPAGES"_s}));
    // Six fldChar elements: begin, separate and end for each of the two fields.
    QCOMPARE(elementAttributes(*footer, u"fldChar").size(), 6);
}

void TestDocxWriter::testTableStandsBeforeItsParagraphWithBordersAndFitsTheColumn()
{
    Document document;
    document.typeText(u"标题\r"_s);
    // A two-row, three-column table with empty cells in its second row.
    document.insertTable({{u"题号"_s, u"一"_s, u"总分"_s}, {u"得分"_s, {}, {}}});
    document.typeText(u"正文\r"_s);
    // A table too wide for its column gets narrower cells.
    const QStringList wide(40, u"宽"_s);
    document.insertTable({wide});
    const QString path = m_dir->filePath(u"table.docx"_s);
    QString error;
    QVERIFY2(writeDocx(document, path, &error), qPrintable(error));
    const auto xml = readZipEntry(path, "word/document.xml");
    QVERIFY(xml);

    const auto tables = readTables(*xml);
    QCOMPARE(tables.size(), 2);
    QCOMPARE(tables[0], (QList<QStringList>{{u"题号"_s, u"一"_s, u"总分"_s}, {u"得分"_s, {}, {}}}));
    // Body order: 标题, table, 正文 and the second table before the last paragraph.
    const QByteArray body = *xml;
    QVERIFY(body.indexOf("标题") < body.indexOf("<w:tbl>"));
    QVERIFY(body.indexOf("<w:tbl>") < body.indexOf("正文"));
    QVERIFY(body.indexOf("正文") < body.lastIndexOf("<w:tbl>"));
    // The section properties still come after the last table.
    QVERIFY(body.lastIndexOf("</w:tbl>") < body.indexOf("<w:sectPr>"));

    // Each of the two tables carries all six borders; the first table's border is checked for
    // single.
    for (const char *side : {"top", "left", "bottom", "right", "insideH", "insideV"}) {
        const auto borders = elementAttributes(*xml, QString::fromLatin1(side));
        QCOMPARE(borders.size(), 2);
        QCOMPARE(borders[0].value(u"w:val"_s), u"single"_s);
    }
    const auto grid = elementAttributes(*xml, u"gridCol");
    // One gridCol per column: 3 for the first table and 40 for the wide one.
    QCOMPARE(grid.size(), 3 + 40);
    int wideWidth = 0;
    // The 40 narrowed columns together must fit the column width in twentieths of a point.
    for (qsizetype i = 3; i < grid.size(); ++i)
        wideWidth += grid[i].value(u"w:w"_s).toInt();
    QVERIFY(wideWidth <= qRound(document.columnWidth() * 20));
    // 850 twentieths is 42.5 points for the first table's first column.
    QCOMPARE(grid[0].value(u"w:w"_s), u"850"_s);
}

void TestDocxWriter::testFormatsComeThroughParagraphByParagraph()
{
    Document document;
    document.setFontSize(16);
    document.setFontName(u"黑体"_s);
    document.setAlignment(Document::Alignment::Center);
    document.typeText(u"青禾组卷"_s);
    document.typeParagraph();
    document.setFontSize(10.5f);
    document.setFontName(u"宋体"_s);
    document.setAlignment(Document::Alignment::Left);
    document.setLineSpacingRule(Document::LineSpacing::OneAndHalf);
    document.setBold(true);
    document.typeText(u"1."_s);
    document.setBold(false);
    document.typeText(u"第一行\n第二行\r"_s);
    // Stops are written in twentieths: 40 × 20 = 800 and 90.5 × 20 = 1810.
    document.addTabStop(40);
    document.addTabStop(90.5f);
    document.typeText(u"A.北京\tB.上海"_s);

    const auto p = writeAndRead(document);
    QVERIFY(p);
    QCOMPARE(p->size(), 3);

    const DocxParagraph &title = p->at(0);
    QCOMPARE(title.alignment, u"center"_s);
    QCOMPARE(title.lineSpacing, 0);
    QCOMPARE(title.runs.size(), 1);
    QCOMPARE(title.runs[0].text, u"青禾组卷"_s);
    QCOMPARE(title.runs[0].asciiFont, u"黑体"_s);
    QCOMPARE(title.runs[0].eastAsiaFont, u"黑体"_s); // or Chinese text shows in another face
    // 16 points is written as 32 half-points.
    QCOMPARE(title.runs[0].halfPoints, 32);
    QVERIFY(!title.runs[0].bold);

    const DocxParagraph &question = p->at(1);
    QCOMPARE(question.alignment, u"left"_s);
    QCOMPARE(question.lineSpacing, 360); // one and a half lines
    QCOMPARE(question.runs.size(), 2);
    QVERIFY(question.runs[0].bold);
    QCOMPARE(question.runs[0].text, u"1."_s);
    QVERIFY(!question.runs[1].bold);
    QCOMPARE(question.runs[1].text, u"第一行\n第二行"_s);
    // 10.5 points is exactly 21 half-points.
    QCOMPARE(question.runs[1].halfPoints, 21);
    // The paragraph's mark keeps the font set for it.
    QCOMPARE(question.mark.eastAsiaFont, u"宋体"_s);

    const DocxParagraph &options = p->at(2);
    QCOMPARE(options.text(), u"A.北京\tB.上海"_s);
    QCOMPARE(options.tabStops, (QList<int>{800, 1810})); // twentieths of a point
    // The options paragraph copied the one-and-a-half spacing of the paragraph before it.
    QCOMPARE(options.lineSpacing, 360);
}

void TestDocxWriter::testBlanksAtTheEndsOfTextArePreserved()
{
    Document document;
    // Leading and trailing blanks, and a blank after a tab, must read back unchanged.
    document.typeText(u"  两头有空格 "_s);
    document.typeText(u"\r\t 制表后空格"_s);
    const auto p = writeAndRead(document);
    QVERIFY(p);
    QCOMPARE(p->at(0).text(), u"  两头有空格 "_s);
    QCOMPARE(p->at(1).text(), u"\t 制表后空格"_s);
}

void TestDocxWriter::testHostileTextCannotCorruptTheDocument_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("readBack");

    // Markup-like text must come back as the same characters, escaped on write.
    QTest::newRow("markup") << u"</w:t></w:r><w:p>&amp; \"x\" 'y' <b>"_s
                            << u"</w:t></w:r><w:p>&amp; \"x\" 'y' <b>"_s;
    // XML 1.0 forbids control characters other than tab, LF and CR, so they are dropped; DEL
    // (0x7f) is allowed and kept.
    QTest::newRow("control characters") << u"a\x01\x08\x0b\x0c\x1f\x7f"
                                           "b"_s
                                        << u"a\x7f"
                                           "b"_s;
    // An unpaired surrogate is not a character and is removed, while a valid pair is kept.
    QTest::newRow("lone high surrogate")
        << QString(u"a" + QString(QChar(0xD800)) + u"b") << u"ab"_s;
    QTest::newRow("lone low surrogate at end")
        << QString(u"ab" + QString(QChar(0xDC00))) << u"ab"_s;
    QTest::newRow("surrogate pair kept") << u"𠀀😀"_s << u"𠀀😀"_s;
    // U+FFFE and U+FFFF are excluded from XML and dropped.
    QTest::newRow("non-characters")
        << QString(u"a" + QString(QChar(0xFFFE)) + QChar(0xFFFF)) << u"a"_s;
    // When every character is dropped, the paragraph stays but is empty.
    QTest::newRow("only forbidden") << u"\x02\x03"_s << QString();
}

void TestDocxWriter::testHostileTextCannotCorruptTheDocument()
{
    QFETCH(QString, typed);
    QFETCH(QString, readBack);
    Document document;
    document.typeText(typed);
    // A second paragraph after the hostile one shows the structure around it survived.
    document.typeParagraph();
    document.typeText(u"后"_s);
    const auto p = writeAndRead(document);
    QVERIFY(p);
    QCOMPARE(p->size(), 2);
    QCOMPARE(p->at(0).text(), readBack);
    QCOMPARE(p->at(1).text(), u"后"_s);
}

void TestDocxWriter::testHostileFontNameIsEscaped()
{
    Document document;
    // The quote, angle brackets and ampersand must be escaped in the attribute; the control
    // character is dropped.
    document.setFontName(u"A\"B<&>\x01"_s);
    document.typeText(u"字"_s);
    const auto p = writeAndRead(document);
    QVERIFY(p);
    QCOMPARE(p->at(0).runs.at(0).eastAsiaFont, u"A\"B<&>"_s);
}

void TestDocxWriter::testOutOfRangeSizesAndStopsStayWithinWordsLimits()
{
    Document document;
    // Size 0 comes back as 2 half-points (1 point) and 5000 as 3276 half-points (1638 points).
    document.setFontSize(0);
    document.typeText(u"零"_s);
    document.setFontSize(5000);
    document.typeText(u"大"_s);
    // Only 31680, i.e. 1584 points, reads back: -2000 and 1585 leave no further stop.
    document.addTabStop(-2000);
    document.addTabStop(1584);
    document.addTabStop(1585);
    const auto p = writeAndRead(document);
    QVERIFY(p);
    QCOMPARE(p->at(0).runs.at(0).halfPoints, 2);
    QCOMPARE(p->at(0).runs.at(1).halfPoints, 3276);
    QCOMPARE(p->at(0).tabStops, QList<int>{31680});
}

void TestDocxWriter::testEqualDocumentsGiveEqualFiles()
{
    Document document;
    document.typeText(u"同一份试卷"_s);
    const QString first = m_dir->filePath(u"1.docx"_s);
    const QString second = m_dir->filePath(u"2.docx"_s);
    QVERIFY(writeDocx(document, first, nullptr));
    QTest::qWait(2100); // past the two-second step of zip times
    QVERIFY(writeDocx(document, second, nullptr));
    QFile a(first), b(second);
    QVERIFY(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    // Equal bytes after the pause show that no time of writing varies the archive.
    QCOMPARE(a.readAll(), b.readAll());
}

void TestDocxWriter::testRefusedWriteSaysWhyAndLeavesWhatWasThere_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("reason");

    QTest::newRow("missing folder") << u"missing/试卷.docx"_s << u"所在的文件夹不存在"_s;
    // Written beside and renamed over, a device or a pipe would be replaced by a file.
    QTest::newRow("pipe") << u"pipe"_s << u"不是普通文件"_s;
    QTest::newRow("folder") << u"folder"_s << u"不是普通文件"_s;
}

void TestDocxWriter::testRefusedWriteSaysWhyAndLeavesWhatWasThere()
{
    QFETCH(QString, name);
    QFETCH(QString, reason);
    // Both the pipe and the folder exist in every row, so each row also checks that neither is
    // touched.
    QCOMPARE(::mkfifo(QFile::encodeName(m_dir->filePath(u"pipe"_s)).constData(), 0600), 0);
    QVERIFY(QDir(m_dir->path()).mkdir(u"folder"_s));
    const QString path = m_dir->filePath(name);

    QString error;
    QVERIFY(!writeDocx(Document(), path, &error));
    // The message starts with a fixed prefix and the path, then names the reason.
    QVERIFY2(error.startsWith(u"写入失败："_s + path) && error.contains(reason), qPrintable(error));
    // Nothing else is left in the folder, so no side file remains after the refusal.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System),
             (QStringList{u"folder"_s, u"pipe"_s}));
    struct stat pipe;
    QCOMPARE(::stat(QFile::encodeName(m_dir->filePath(u"pipe"_s)).constData(), &pipe), 0);
    // The pipe is still a FIFO, not replaced by a regular file.
    QVERIFY(S_ISFIFO(pipe.st_mode));
    QVERIFY(QDir(m_dir->filePath(u"folder"_s)).isEmpty());
}

void TestDocxWriter::testWriteReplacesAnExistingFileKeepingItsPermissions()
{
    const QString path = m_dir->filePath(u"试卷.docx"_s);
    {
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(100000, 'x'));
    }
    const auto shared = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup;
    QVERIFY(QFile::setPermissions(path, shared));
    Document document;
    document.typeText(u"新的"_s);
    QString error;
    QVERIFY2(writeDocx(document, path, &error), qPrintable(error));
    const auto p = readDocxParagraphs(path, &error);
    QVERIFY2(p, qPrintable(error));
    QCOMPARE(p->at(0).text(), u"新的"_s);
    // The user bits are masked out because Qt reports them for the current user, who here is the
    // owner.
    QCOMPARE(QFile::permissions(path) & ~(QFile::ReadUser | QFile::WriteUser), shared);
    // Only the paper remains: the file written beside it took its place.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
             QStringList{u"试卷.docx"_s});
}

void TestDocxWriter::testWriteThroughALinkReplacesTheFileItNames()
{
    // A teacher's papers folder linked into the working folder, and a link to a paper in it.
    QDir dir(m_dir->path());
    QVERIFY(dir.mkdir(u"papers"_s));
    // Two levels of links: 试卷.docx points through linked, itself a link to papers.
    QVERIFY(QFile::link(u"papers"_s, m_dir->filePath(u"linked"_s)));
    QVERIFY(QFile::link(u"linked/期末.docx"_s, m_dir->filePath(u"试卷.docx"_s)));

    Document document;
    document.typeText(u"新的"_s);
    QString error;
    QVERIFY2(writeDocx(document, m_dir->filePath(u"试卷.docx"_s), &error), qPrintable(error));
    // The link stays a link; the new content lands in the file it resolves to through both links.
    QVERIFY(QFileInfo(m_dir->filePath(u"试卷.docx"_s)).isSymLink());
    const auto p = readDocxParagraphs(m_dir->filePath(u"papers/期末.docx"_s), &error);
    QVERIFY2(p, qPrintable(error));
    QCOMPARE(p->at(0).text(), u"新的"_s);
    // No file appeared beside the link, and the papers folder holds only the target.
    QCOMPARE(dir.entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System),
             (QStringList{u"linked"_s, u"papers"_s, u"试卷.docx"_s}));
    QCOMPARE(QDir(m_dir->filePath(u"papers"_s)).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
             QStringList{u"期末.docx"_s});
}

void TestDocxWriter::testLibreOfficeReadsTheDocument()
{
    Document document;
    document.setFontName(u"宋体"_s);
    document.typeText(u"一、单选<题>&\x01\r"_s);
    document.addTabStop(40);
    document.typeText(u"A.北京\tB.上海"_s);
    const QString path = m_dir->filePath(u"lo.docx"_s);
    QString error;
    QVERIFY(writeDocx(document, path, &error));

    // Converts to UTF-8 text with an external converter, so a reader other than the test helpers
    // must accept the file.
    const auto txt =
        convertWithLibreOffice(path, u"txt:Text (encoded):UTF8"_s, m_dir->path(), &error);
    QVERIFY2(txt, qPrintable(error));
    QFile file(*txt);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    // The paragraph break reads back as LF, the escaped characters as themselves and the control
    // character is gone.
    QVERIFY2(text.contains(u"一、单选<题>&\n"_s), qPrintable(text));
    QVERIFY2(text.contains(u"A.北京\tB.上海"_s), qPrintable(text));
}

QTEST_GUILESS_MAIN(TestDocxWriter)
#include "tst_docxwriter.moc"
