/*
 * Composes papers and answer keys from a bank whose questions carry rich fields, such as sub- and
 * superscript runs, bold text and pictures, and checks what the written .docx files hold. init
 * adds one single-choice and one open question, then attaches rich content to ids 1 and 2. compose
 * draws with a fixed seed, so every run builds the same papers. drawings reads a written file back
 * through its zip entries: it pairs each extent with a blip in document order and follows the
 * relationship to the picture bytes. The last test passes a paper through an external converter
 * and checks that the scaled picture size survives.
 */
#include "bank/enginebank.h"
#include "bank/picturedata.h"
#include "compose/docxwriter.h"
#include "compose/paperoptions.h"
#include "compose/paperwriter.h"
#include "composefixture.h"
#include "docxread.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Builds a Picture from a solid-colour PNG of the given pixel size by sniffing its bytes, and
// relies on that sniff succeeding. A positive cx replaces both sniffed display extents with cx and
// cy, so a picture can be shown wider than the column without a large image.
Picture picture(int width, int height, Qt::GlobalColor color, qint64 cx = 0, qint64 cy = 0)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    QString error;
    Picture p = *PictureData::sniff(bytes, &error);
    if (cx > 0) {
        p.cx = cx;
        p.cy = cy;
    }
    return p;
}

TextRun run(const QString &text, TextRun::Script script = TextRun::Script::Normal,
            bool bold = false)
{
    // A run with the given text, script and weight and every other field left at its default.
    TextRun r;
    r.text = text;
    r.script = script;
    r.bold = bold;
    return r;
}

// The A4 portrait column: 8306 twentieths of a point.
constexpr qint64 ColumnEmu = 8306 * 635;

// One picture as found in a written file: its display extent in EMU and the bytes of the media
// part.
struct Drawing
{
    qint64 cx = 0;
    qint64 cy = 0;
    QByteArray bytes; // of the part its relationship names
};

// The drawings of a written paper in document order, each resolved through
// the document's relationships to its media part.
QList<Drawing> drawings(const QString &path)
{
    // A missing entry gives an empty array, so a file without pictures yields an empty list
    // instead of a failure.
    const QByteArray xml = readZipEntry(path, "word/document.xml").value_or(QByteArray());
    const QByteArray rels =
        readZipEntry(path, "word/_rels/document.xml.rels").value_or(QByteArray());
    QHash<QString, QString> targets;
    // Maps relationship ids to their targets, which are relative to word/ and are named by each
    // blip's r:embed.
    for (const auto &r : elementAttributes(rels, u"Relationship"))
        targets.insert(r.value(u"Id"_s), r.value(u"Target"_s));
    const auto extents = elementAttributes(xml, u"extent");
    const auto blips = elementAttributes(xml, u"blip");
    QList<Drawing> result;
    // Extents and blips are paired by index, which assumes one of each per drawing, in the same
    // order; the shorter list bounds the result.
    for (qsizetype i = 0; i < blips.size() && i < extents.size(); ++i) {
        // An unknown id gives an empty target, so the part name becomes word/ alone and the bytes
        // come back empty.
        const QString part = u"word/"_s + targets.value(blips[i].value(u"r:embed"_s));
        result.append({extents[i].value(u"cx"_s).toLongLong(),
                       extents[i].value(u"cy"_s).toLongLong(),
                       readZipEntry(path, part.toUtf8().constData()).value_or(QByteArray())});
    }
    return result;
}

} // namespace

class TestRichPaper : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void testPaperAndKeyCarryRunsAndPictures_data() { engineRows(); }
    void testPaperAndKeyCarryRunsAndPictures();
    void testOptionPicturesMoveWithTheirOptions_data() { engineRows(); }
    void testOptionPicturesMoveWithTheirOptions();
    // What LibreOffice makes of the paper does not depend on the engine.
    void testPaperSurvivesARoundTripThroughLibreOffice();

private:
    ComposedPapers compose(const VersionOptions &options);

    std::unique_ptr<ComposeFixture> m_fixture;
    // Kept from init so the tests can compare the bytes and extents found in the paper with what
    // went into the bank.
    Picture m_wide;
    Picture m_option;
    Picture m_analysis;
};

void TestRichPaper::init()
{
    // The tests with engine rows read the bank from the row's engine.
    QINGHE_COMPOSE_FIXTURE_OF_ROW(m_fixture);
    // Displayed at twice the column: 2 × 5274310 EMU wide (8306 × 635 EMU per twentieth of a point
    // gives the column) and a tenth of that high. The paper should shrink it to the column and
    // keep the 10:1 ratio.
    m_wide = picture(600, 60, Qt::blue, 2 * ColumnEmu, 2 * ColumnEmu / 10);
    // No extents given: these keep the sniffed display size, which the paper must not enlarge.
    m_option = picture(40, 20, Qt::red);
    m_analysis = picture(30, 30, Qt::green);

    // Short options that would share one line, were it not for the picture.
    m_fixture->setOptionLayout(10, 10, 100);
    // One random question each of type 0 and type 3, matching the two questions added next.
    m_fixture->setRandomCounts(1, 0, 0, 1);
    QVERIFY(m_fixture->addAnswered(0, u"H2O 是水"_s, {u"甲"_s, u"乙"_s, u"丙"_s, u"丁"_s}, u"A"_s));
    QVERIFY(m_fixture->addAnswered(3, u"求面积"_s, {}, u"x2"_s, u"见图"_s));
    // Rich content is keyed by field name. The stem becomes H, a subscript 2, plain text and a
    // bold 水, followed by the wide picture; option A gets the small picture.
    QuestionRich choice;
    choice.fields[u"题干"_s].runs = {run(u"H"_s), run(u"2"_s, TextRun::Script::Sub), run(u"O 是"_s),
                                     run(u"水"_s, TextRun::Script::Normal, true)};
    choice.fields[u"题干"_s].pictures = {m_wide};
    choice.fields[u"A"_s].pictures = {m_option};
    // The open question's answer gets a superscript 2 and its analysis a picture; both are
    // expected in the key and not in the paper.
    QuestionRich open;
    open.fields[u"答案"_s].runs = {run(u"x"_s), run(u"2"_s, TextRun::Script::Super)};
    open.fields[u"解析"_s].pictures = {m_analysis};
    QString error;
    QVERIFY(m_fixture->bank().appendRich(1, choice, &error));
    QVERIFY(m_fixture->bank().appendRich(2, open, &error));
}

ComposedPapers TestRichPaper::compose(const VersionOptions &options)
{
    // Seed 7 fixes the draw, so the option orders in the four-version test come out the same on
    // every run.
    QRandomGenerator random(7);
    ComposedPapers papers;
    QString error;
    // A failure only warns and returns empty papers, so the size checks in the calling test fail
    // instead.
    if (!composePapers(m_fixture->bank(), m_fixture->ini(), random, options, &papers, &error))
        qWarning("%s", qPrintable(error));
    return papers;
}

void TestRichPaper::testPaperAndKeyCarryRunsAndPictures()
{
    VersionOptions options;
    options.answerKey = true;
    const ComposedPapers papers = compose(options);
    QCOMPARE(papers.papers.size(), 1);
    QVERIFY(papers.key);
    const QString paper = m_fixture->path() + u"/试卷.docx"_s;
    const QString key = m_fixture->path() + u"/答案.docx"_s;
    QString error;
    QVERIFY2(writeDocx(papers.papers[0], paper, &error), qPrintable(error));
    QVERIFY2(writeDocx(*papers.key, key, &error), qPrintable(error));

    const QByteArray xml = *readZipEntry(paper, "word/document.xml");
    // Matches one run whose properties end with the given vertAlign and whose text is exactly the
    // given text. The lookahead keeps the match from running on into a later run.
    const auto scripted = [](const char *script, const char *text) {
        return QRegularExpression(
            uR"(<w:r><w:rPr>(?:(?!</w:r>).)*<w:vertAlign w:val="%1"/></w:rPr><w:t>%2</w:t></w:r>)"_s
                .arg(QLatin1StringView(script), QString::fromUtf8(text)));
    };
    QVERIFY(scripted("subscript", "2").match(QString::fromUtf8(xml)).hasMatch());
    // Bold is expected as w:b directly followed by w:bCs in the run properties.
    QVERIFY(QString::fromUtf8(xml).contains(u"<w:b/><w:bCs/>"_s));

    const auto p = readDocxParagraphs(paper, &error);
    QVERIFY2(p, qPrintable(error));
    QStringList texts;
    for (const DocxParagraph &paragraph : *p)
        texts << paragraph.text();
    // The stem, its picture on a paragraph of its own, then one option per line.
    const qsizetype stem = texts.indexOf(u"1.H2O 是水"_s);
    // The stem must be found and must not be the first paragraph.
    QVERIFY(stem > 0);
    // The empty text right after the stem is the picture's own paragraph; the options then follow
    // one per line, despite the layout set in init.
    QCOMPARE(texts.mid(stem + 1, 5), (QStringList{{}, u"A.甲"_s, u"B.乙"_s, u"C.丙"_s, u"D.丁"_s}));

    const QList<Drawing> found = drawings(paper);
    // Two drawings: the stem picture and option A's. The analysis picture belongs to the key only.
    QCOMPARE(found.size(), 2);
    // Wider than the column: scaled down to it, keeping its proportions.
    QCOMPARE(found[0].cx, ColumnEmu);
    // ColumnEmu / 10 = 527431 keeps the 10:1 ratio of the extent set in init.
    QCOMPARE(found[0].cy, ColumnEmu / 10);
    QCOMPARE(found[0].bytes, m_wide.bytes);
    // Small: as the workbook showed it, never enlarged.
    QCOMPARE(found[1].cx, m_option.cx);
    QCOMPARE(found[1].bytes, m_option.bytes);
    // The package declares a content type for png parts, which the media parts need.
    QVERIFY(readZipEntry(paper, "[Content_Types].xml")
                ->contains(R"(<Default Extension="png" ContentType="image/png"/>)"));

    const QByteArray keyXml = *readZipEntry(key, "word/document.xml");
    QVERIFY(scripted("superscript", "2").match(QString::fromUtf8(keyXml)).hasMatch());
    const QList<Drawing> keyDrawings = drawings(key);
    QCOMPARE(keyDrawings.size(), 1);
    // The only drawing in the key is the analysis picture.
    QCOMPARE(keyDrawings[0].bytes, m_analysis.bytes);
}

void TestRichPaper::testOptionPicturesMoveWithTheirOptions()
{
    VersionOptions options;
    options.versions = 4;
    options.answerKey = true;
    const ComposedPapers papers = compose(options);
    QCOMPARE(papers.papers.size(), 4);
    QSet<QString> places;
    for (const Document &paper : papers.papers) {
        QString withPicture;
        for (const Document::Paragraph &paragraph : paper.paragraphs()) {
            for (const Document::Run &r : paragraph.runs) {
                // r.image indexes the document's image list, and a negative value means the run
                // has no picture; the paragraph holding the option picture is recorded.
                if (r.image >= 0 && paper.images().at(r.image).bytes == m_option.bytes)
                    withPicture = paragraph.text();
            }
        }
        // The picture stays with 甲, whatever letter 甲 has now.
        QVERIFY2(withPicture.endsWith(u".甲"_s), qPrintable(withPicture));
        places.insert(withPicture);
    }
    // More than one distinct paragraph across the four versions shows that the options were
    // reordered and the picture moved with 甲.
    QVERIFY(places.size() > 1);
}

void TestRichPaper::testPaperSurvivesARoundTripThroughLibreOffice()
{
    const ComposedPapers papers = compose(VersionOptions());
    const QString paper = m_fixture->path() + u"/试卷.docx"_s;
    QString error;
    QVERIFY(writeDocx(papers.papers[0], paper, &error));
    const QString out = m_fixture->path() + u"/saved"_s;
    QVERIFY(QDir().mkpath(out));
    // Converts into the saved folder and gives the path of the new file, or nothing with error
    // set.
    const auto saved = convertWithLibreOffice(paper, u"docx:MS Word 2007 XML"_s, out, &error);
    QVERIFY2(saved, qPrintable(error));
    const QList<Drawing> found = drawings(*saved);
    QCOMPARE(found.size(), 2);
    // LibreOffice may store the picture anew, so its size is what tells.
    QVERIFY(qAbs(found[0].cx - ColumnEmu) < ColumnEmu / 100);
    QVERIFY(!found[0].bytes.isEmpty());
}

QTEST_GUILESS_MAIN(TestRichPaper)
#include "tst_richpaper.moc"
