/*
 * Tests Document, the typing model behind a paper: character settings apply to text typed after
 * them, a carriage return splits paragraphs and a new paragraph copies the current one's paragraph
 * format. Each test types through the setters and checks paragraphs(), their runs, paragraph mark
 * and tab stops.
 */
#include "compose/document.h"

#include <QTest>

using namespace Qt::StringLiterals;
using Alignment = Document::Alignment;
using LineSpacing = Document::LineSpacing;

class TestDocument : public QObject
{
    Q_OBJECT

private slots:
    void testNewDocumentHasOneEmptyParagraph();
    void testNewParagraphTakesOverParagraphFormat();
    void testCharacterFormatAppliesToWhatIsTypedNext();
    void testBreaksInTypedText_data();
    void testBreaksInTypedText();
    void testEmptyParagraphKeepsTheFormatSetInIt();
    void testTabStopsAreOrderedAndEachPositionOnce();
    void testClearTabStopsTouchesOnlyTheCurrentParagraph();
};

// Collects each paragraph's text so splitting can be compared in one QCOMPARE.
static QStringList texts(const Document &document)
{
    QStringList result;
    for (const Document::Paragraph &paragraph : document.paragraphs())
        result << paragraph.text();
    return result;
}

void TestDocument::testNewDocumentHasOneEmptyParagraph()
{
    Document document;
    QCOMPARE(document.paragraphs().size(), 1);
    QVERIFY(document.paragraphs().first().runs.isEmpty());
    QCOMPARE(document.paragraphs().first().alignment, Alignment::Left);
}

void TestDocument::testNewParagraphTakesOverParagraphFormat()
{
    Document document;
    document.setAlignment(Alignment::Center);
    document.typeText(QStringLiteral("标题"));
    document.typeParagraph();
    document.setAlignment(Alignment::Left);
    document.setLineSpacingRule(LineSpacing::OneAndHalf);
    document.addTabStop(40);
    // Marks the current, still empty paragraph to start a page instead of adding one, as the
    // four-paragraph result shows.
    document.startNewPage();
    document.typeText(QStringLiteral("一\r二"));
    document.typeParagraph();

    const auto &p = document.paragraphs();
    QCOMPARE(p.size(), 4);
    QCOMPARE(p[0].alignment, Alignment::Center);
    QCOMPARE(p[0].lineSpacing, LineSpacing::Single);
    QVERIFY(p[0].tabStops.isEmpty());
    for (int i = 1; i < 4; ++i) {
        QCOMPARE(p[i].alignment, Alignment::Left);
        QCOMPARE(p[i].lineSpacing, LineSpacing::OneAndHalf);
        QCOMPARE(p[i].tabStops, QList<float>{40});
        // Only the paragraph asked for starts a page.
        QCOMPARE(p[i].pageBreakBefore, i == 1);
    }
    // The final typeParagraph leaves an empty fourth paragraph.
    QCOMPARE(texts(document), (QStringList{u"标题"_s, u"一"_s, u"二"_s, QString()}));
}

void TestDocument::testCharacterFormatAppliesToWhatIsTypedNext()
{
    Document document;
    document.setFontName(QStringLiteral("宋体"));
    document.setFontSize(9);
    document.setBold(true);
    document.typeText(QStringLiteral("1."));
    document.setBold(false);
    document.typeText(QStringLiteral("题干"));
    // Same format as the run before it, so this text joins that run.
    document.typeText(QStringLiteral("接着"));
    document.setFontSize(12);
    // The CR opens a paragraph whose single run has size 12 and the font name set earlier.
    document.typeText(QStringLiteral("\r下一段"));

    const auto &p = document.paragraphs();
    QCOMPARE(p.size(), 2);
    QCOMPARE(p[0].runs.size(), 2); // equal formats share one run
    QCOMPARE(p[0].runs[0].text, QStringLiteral("1."));
    QVERIFY(p[0].runs[0].bold);
    QCOMPARE(p[0].runs[0].fontName, QStringLiteral("宋体"));
    QCOMPARE(p[0].runs[0].fontSize, 9.0f);
    QCOMPARE(p[0].runs[1].text, QStringLiteral("题干接着"));
    QVERIFY(!p[0].runs[1].bold);
    QCOMPARE(p[1].runs.size(), 1);
    QCOMPARE(p[1].runs[0].fontSize, 12.0f);
    QCOMPARE(p[1].runs[0].fontName, QStringLiteral("宋体"));
}

void TestDocument::testBreaksInTypedText_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("paragraphs");

    QTest::newRow("carriage return") << u"a\rb"_s << QStringList{u"a"_s, u"b"_s};
    QTest::newRow("CR LF is one break") << u"a\r\nb"_s << QStringList{u"a"_s, u"b"_s};
    // Only CR breaks a paragraph; a lone LF stays in the text.
    QTest::newRow("line feed stays in the paragraph") << u"a\nb"_s << QStringList{u"a\nb"_s};
    QTest::newRow("trailing CR") << u"a\r"_s << QStringList{u"a"_s, QString()};
    // n carriage returns give n+1 paragraphs; e.g. two give three empty ones.
    QTest::newRow("CR CR") << u"\r\r"_s << QStringList{QString(), QString(), QString()};
    QTest::newRow("tab") << u"\tB."_s << QStringList{u"\tB."_s};
    QTest::newRow("empty") << QString() << QStringList{QString()};
}

void TestDocument::testBreaksInTypedText()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, paragraphs);
    Document document;
    document.typeText(typed);
    QCOMPARE(texts(document), paragraphs);
    // No run is kept with empty text, not even for empty input or paragraphs split off by CR.
    for (const auto &paragraph : document.paragraphs()) {
        for (const auto &run : paragraph.runs)
            QVERIFY(!run.text.isEmpty());
    }
}

void TestDocument::testEmptyParagraphKeepsTheFormatSetInIt()
{
    Document document;
    document.setFontName(QStringLiteral("楷体"));
    document.setFontSize(12);
    document.typeText(QStringLiteral("考试信息"));
    document.typeParagraph();
    document.typeParagraph();
    document.setFontName(QStringLiteral("黑体"));

    const auto &p = document.paragraphs();
    QCOMPARE(p.size(), 3);
    // An empty paragraph has no runs, so its character format lives only in mark.
    QVERIFY(p[1].runs.isEmpty());
    QCOMPARE(p[1].mark.fontName, QStringLiteral("楷体"));
    QCOMPARE(p[1].mark.fontSize, 12.0f);
    // The insertion point's paragraph takes what is set in it.
    QCOMPARE(p[2].mark.fontName, QStringLiteral("黑体"));
}

void TestDocument::testTabStopsAreOrderedAndEachPositionOnce()
{
    Document document;
    // Stops given out of order, with 40 twice, come back sorted and with duplicates dropped.
    document.addTabStop(120);
    document.addTabStop(40);
    document.addTabStop(80);
    document.addTabStop(40);
    QCOMPARE(document.paragraphs().last().tabStops, (QList<float>{40, 80, 120}));
}

void TestDocument::testClearTabStopsTouchesOnlyTheCurrentParagraph()
{
    Document document;
    document.addTabStop(40);
    document.typeText(QStringLiteral("A.北京\tB.上海"));
    document.typeParagraph();
    // Clears only the new paragraph; the first keeps its stop at 40.
    document.clearTabStops();
    QCOMPARE(document.paragraphs().first().tabStops, QList<float>{40});
    QVERIFY(document.paragraphs().last().tabStops.isEmpty());
    // The next paragraph copies the cleared, empty stop list.
    document.typeParagraph();
    QVERIFY(document.paragraphs().last().tabStops.isEmpty());
}

QTEST_GUILESS_MAIN(TestDocument)
#include "tst_document.moc"
