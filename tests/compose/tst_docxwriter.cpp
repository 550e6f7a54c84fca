#include "compose/document.h"
#include "compose/docxwriter.h"
#include "docxread.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

class TestDocxWriter : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void testPackageHoldsEveryPart();
    void testFormatsComeThroughParagraphByParagraph();
    void testBlanksAtTheEndsOfTextArePreserved();
    void testHostileTextCannotCorruptTheDocument_data();
    void testHostileTextCannotCorruptTheDocument();
    void testHostileFontNameIsEscaped();
    void testOutOfRangeSizesAndStopsStayWithinWordsLimits();
    void testEqualDocumentsGiveEqualFiles();
    void testWriteIntoMissingFolderFailsWithSystemText();
    void testWriteReplacesAnExistingFile();
    void testLibreOfficeReadsTheDocument();

private:
    std::optional<QList<DocxParagraph>> writeAndRead(const Document &document);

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
    QVERIFY(body && body->contains("<w:pgSz w:w=\"11906\" w:h=\"16838\"/>"));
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
    QCOMPARE(question.runs[1].halfPoints, 21);
    QCOMPARE(question.mark.eastAsiaFont, u"宋体"_s);

    const DocxParagraph &options = p->at(2);
    QCOMPARE(options.text(), u"A.北京\tB.上海"_s);
    QCOMPARE(options.tabStops, (QList<int>{800, 1810})); // twentieths of a point
    QCOMPARE(options.lineSpacing, 360);
}

void TestDocxWriter::testBlanksAtTheEndsOfTextArePreserved()
{
    Document document;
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

    QTest::newRow("markup") << u"</w:t></w:r><w:p>&amp; \"x\" 'y' <b>"_s
                            << u"</w:t></w:r><w:p>&amp; \"x\" 'y' <b>"_s;
    QTest::newRow("control characters") << u"a\x01\x08\x0b\x0c\x1f\x7f"
                                           "b"_s
                                        << u"a\x7f"
                                           "b"_s;
    QTest::newRow("lone high surrogate")
        << QString(u"a" + QString(QChar(0xD800)) + u"b") << u"ab"_s;
    QTest::newRow("lone low surrogate at end")
        << QString(u"ab" + QString(QChar(0xDC00))) << u"ab"_s;
    QTest::newRow("surrogate pair kept") << u"𠀀😀"_s << u"𠀀😀"_s;
    QTest::newRow("non-characters")
        << QString(u"a" + QString(QChar(0xFFFE)) + QChar(0xFFFF)) << u"a"_s;
    QTest::newRow("only forbidden") << u"\x02\x03"_s << QString();
}

void TestDocxWriter::testHostileTextCannotCorruptTheDocument()
{
    QFETCH(QString, typed);
    QFETCH(QString, readBack);
    Document document;
    document.typeText(typed);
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
    document.setFontName(u"A\"B<&>\x01"_s);
    document.typeText(u"字"_s);
    const auto p = writeAndRead(document);
    QVERIFY(p);
    QCOMPARE(p->at(0).runs.at(0).eastAsiaFont, u"A\"B<&>"_s);
}

void TestDocxWriter::testOutOfRangeSizesAndStopsStayWithinWordsLimits()
{
    Document document;
    document.setFontSize(0);
    document.typeText(u"零"_s);
    document.setFontSize(5000);
    document.typeText(u"大"_s);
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
    QCOMPARE(a.readAll(), b.readAll());
}

void TestDocxWriter::testWriteIntoMissingFolderFailsWithSystemText()
{
    const QString path = m_dir->filePath(u"missing/试卷.docx"_s);
    QString error;
    QVERIFY(!writeDocx(Document(), path, &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(!QFile::exists(path));
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
}

void TestDocxWriter::testWriteReplacesAnExistingFile()
{
    const QString path = m_dir->filePath(u"试卷.docx"_s);
    {
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(100000, 'x'));
    }
    Document document;
    document.typeText(u"新的"_s);
    QString error;
    QVERIFY2(writeDocx(document, path, &error), qPrintable(error));
    const auto p = readDocxParagraphs(path, &error);
    QVERIFY2(p, qPrintable(error));
    QCOMPARE(p->at(0).text(), u"新的"_s);
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
             QStringList{u"试卷.docx"_s});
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

    const auto txt =
        convertWithLibreOffice(path, u"txt:Text (encoded):UTF8"_s, m_dir->path(), &error);
    QVERIFY2(txt, qPrintable(error));
    QFile file(*txt);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    QVERIFY2(text.contains(u"一、单选<题>&\n"_s), qPrintable(text));
    QVERIFY2(text.contains(u"A.北京\tB.上海"_s), qPrintable(text));
}

QTEST_GUILESS_MAIN(TestDocxWriter)
#include "tst_docxwriter.moc"
