/*
 * Imports formatted text runs and pictures from xlsx workbooks into a fresh bank and checks what
 * was stored. The workbooks are written with libxlsxwriter, assembled part by part through
 * fixtures::writeXlsx, taken from a stored LibreOffice file, or produced by exporting the bank
 * itself. Plain columns are checked with SQL through peek, and formatting and pictures through
 * richOf or richContent. Refused imports must report the cell and reason and leave the earlier
 * question and t_pictures untouched.
 */
#include "bank/bankfixture.h"
#include "bank/picturedata.h"
#include "import/exporter.h"
#include "import/importer.h"

#include "../compose/docxread.h"
#include "fixtures.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <xlsxwriter.h>

using namespace Qt::StringLiterals;

namespace {

// Width and height become the picture's pixel size, which the tests compare after import.
QByteArray pngBytes(int width, int height, Qt::GlobalColor color)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A PNG header claiming a size no real picture of a question has.
QByteArray hugePng()
{
    // In a PNG the IHDR width and height sit at offsets 16 and 20 as big-endian 32-bit numbers.
    // Each step writes one byte of 20000 into both, most significant first (shifts 24, 16, 8, 0).
    QByteArray bytes = pngBytes(4, 4, Qt::red);
    const quint32 side = 20000;
    for (int i = 0; i < 4; ++i) {
        bytes[16 + i] = char(side >> (24 - 8 * i));
        bytes[20 + i] = char(side >> (24 - 8 * i));
    }
    return bytes;
}

// libxlsxwriter stores a picture inserted again as one media part; odd rows
// show it at full size, even rows at half.
void writeOnePictureInEveryRow(const QString &path, const QByteArray &picture, int rows)
{
    // Columns 2 and 3 are C and D, headed 题型 and 题干. Sheet row index r is 0-based, so r 1 is the
    // first question and becomes question id 1.
    lxw_workbook *workbook = workbook_new(QFile::encodeName(path).constData());
    lxw_worksheet *sheet = workbook_add_worksheet(workbook, nullptr);
    worksheet_write_string(sheet, 0, 2, "题型", nullptr);
    worksheet_write_string(sheet, 0, 3, "题干", nullptr);
    for (int r = 1; r <= rows; ++r) {
        worksheet_write_string(sheet, lxw_row_t(r), 2, "问答", nullptr);
        worksheet_write_string(sheet, lxw_row_t(r), 3, "看图", nullptr);
        lxw_image_options scale{};
        // Odd r shows the picture at scale 1 and even r at 0.5, so r 2 shows a 300-pixel-wide
        // picture as 150.
        scale.x_scale = scale.y_scale = r % 2 ? 1 : 0.5;
        worksheet_insert_image_buffer_opt(sheet, lxw_row_t(r), 3,
                                          reinterpret_cast<const uchar *>(picture.data()),
                                          size_t(picture.size()), &scale);
    }
    // Closing is what writes the file, so an error here means there is no workbook to import.
    QCOMPARE(workbook_close(workbook), LXW_NO_ERROR);
}

const QByteArray Main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
const QByteArray Rels = "http://schemas.openxmlformats.org/package/2006/relationships";
const QByteArray RelNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// Every part built here points at its single target as rId1, which the sheet's drawing element and
// the picture's blip both use.
QByteArray relationships(const QByteArray &type, const QByteArray &target)
{
    return "<Relationships xmlns=\"" + Rels + "\"><Relationship Id=\"rId1\" Type=\"" + RelNs + "/" +
           type + "\" Target=\"" + target + "\"/></Relationships>";
}

QByteArray picXml(const QByteArray &name, qint64 cx, qint64 cy)
{
    // The blip embeds rId1 of the enclosing part's relationships, and a:ext gives the picture's
    // shown size in EMU.
    return "<xdr:pic><xdr:nvPicPr><xdr:cNvPr id=\"2\" name=\"" + name +
           "\"/><xdr:cNvPicPr/></xdr:nvPicPr><xdr:blipFill><a:blip r:embed=\"rId1\"/>"
           "</xdr:blipFill><xdr:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"" +
           QByteArray::number(cx) + "\" cy=\"" + QByteArray::number(cy) +
           "\"/></a:xfrm></xdr:spPr></xdr:pic>";
}

// Declares the xdr, a and r prefixes that picXml and the anchors use; it is added to the drawing
// and cellimages root elements.
const QByteArray Namespaces =
    " xmlns:xdr=\"http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing\""
    " xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\""
    " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";

// Rows of the layout written by hand: heading, then one 单选 row whose stem is
// given as a cell, with the drawing's anchored picture in `column` (0-based).
fixtures::XlsxParts handMade(const QByteArray &stemCell, const QByteArray &picture, int column)
{
    fixtures::XlsxParts parts;
    // Only C1 has a heading. Row 2 holds 单选 in C2 followed by the caller's stem cell, and the
    // drawing element leads through the sheet's relationships to drawing1.xml.
    parts.sheet = "<worksheet xmlns=\"" + Main + "\" xmlns:r=\"" + RelNs +
                  "\"><sheetData>"
                  "<row r=\"1\"><c r=\"C1\" t=\"inlineStr\"><is><t>题型</t></is></c></row>"
                  "<row r=\"2\"><c r=\"C2\" t=\"inlineStr\"><is><t>单选</t></is></c>" +
                  stemCell + "</row></sheetData><drawing r:id=\"rId1\"/></worksheet>";
    // The anchor's from-row 1 is 0-based, meaning sheet row 2, so with column 3 the picture lands
    // on D2. Its extent of 952500×476250 EMU is 100×50 pixels at the standard 9525 EMU per pixel.
    const QByteArray anchor =
        "<xdr:oneCellAnchor><xdr:from><xdr:col>" + QByteArray::number(column) +
        "</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>1</xdr:row><xdr:rowOff>0</xdr:rowOff>"
        "</xdr:from><xdr:ext cx=\"952500\" cy=\"476250\"/>" +
        picXml("Picture 1", 952500, 476250) + "<xdr:clientData/></xdr:oneCellAnchor>";
    // The chain is sheet rels, then drawing1.xml, then its rels, then media/image1.png, which
    // holds the caller's picture bytes.
    parts.extra = {
        {u"xl/worksheets/_rels/sheet1.xml.rels"_s,
         relationships("drawing", "../drawings/drawing1.xml")},
        {u"xl/drawings/drawing1.xml"_s, "<xdr:wsDr" + Namespaces + ">" + anchor + "</xdr:wsDr>"},
        {u"xl/drawings/_rels/drawing1.xml.rels"_s, relationships("image", "../media/image1.png")},
        {u"xl/media/image1.png"_s, picture},
    };
    return parts;
}

// Defaults give an unformatted run: normal script, not bold, no colour.
TextRun run(const QString &text, TextRun::Script script = TextRun::Script::Normal,
            bool bold = false, const QString &color = {})
{
    TextRun r;
    r.text = text;
    r.script = script;
    r.bold = bold;
    r.color = color;
    return r;
}

} // namespace

class TestRichImport : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void testRichStringsAndAnchoredPicturesOfLibxlsxwriter();
    void testCellImagesAndInlineRunsOfWps();
    void testOnePictureShownInManyRows();
    void testOnePictureShownTooOftenIsRefused();
    void testHostilePictureFailsItsRowAndChangesNothing_data();
    void testHostilePictureFailsItsRowAndChangesNothing();
    void testWorkbookSavedByLibreOffice();
    void testExportThenImportKeepsRunsAndPictures_data();
    void testExportThenImportKeepsRunsAndPictures();

private:
    QuestionRich richOf(qint64 id);

    // Both are recreated by init for every test function and data row, so each starts with an
    // empty folder and an empty bank.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<BankFixture> m_bank;
};

void TestRichImport::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_bank = std::make_unique<BankFixture>();
    QVERIFY(m_bank->setUp());
}

QuestionRich TestRichImport::richOf(qint64 id)
{
    QString error;
    // On failure the error is logged and an empty QuestionRich is returned, so the comparisons
    // that follow fail instead of dereferencing nothing.
    const auto rich = m_bank->bank().richContent({id}, &error);
    if (!rich)
        qWarning("%s", qPrintable(error));
    return rich ? rich->value(id) : QuestionRich();
}

void TestRichImport::testRichStringsAndAnchoredPicturesOfLibxlsxwriter()
{
    const QString path = m_dir->filePath(u"rich.xlsx"_s);
    const QByteArray red = pngBytes(40, 20, Qt::red);
    const QByteArray blue = pngBytes(30, 30, Qt::blue);
    {
        lxw_workbook *workbook = workbook_new(QFile::encodeName(path).constData());
        lxw_worksheet *sheet = workbook_add_worksheet(workbook, nullptr);
        lxw_format *sub = workbook_add_format(workbook);
        format_set_font_script(sub, LXW_FONT_SUBSCRIPT);
        lxw_format *sup = workbook_add_format(workbook);
        format_set_font_script(sup, LXW_FONT_SUPERSCRIPT);
        lxw_format *bold = workbook_add_format(workbook);
        format_set_bold(bold);
        // The colour is expected back as the text FF0000.
        format_set_font_color(bold, 0xFF0000);
        const char *heading[] = {"题号", "知识点", "题型", "题干", "答案", "解析", "A", "B"};
        for (int c = 0; c < 8; ++c)
            worksheet_write_string(sheet, 0, lxw_col_t(c), heading[c], nullptr);
        // Row 2: 单选 "H2O 是水" with a subscript 2, option A "10³" with a superscript 3.
        worksheet_write_string(sheet, 1, 2, "单选", nullptr);
        // A null format means an unformatted run. The tuple arrays end with nullptr, the
        // terminator libxlsxwriter's rich strings need.
        lxw_rich_string_tuple h{nullptr, const_cast<char *>("H")};
        lxw_rich_string_tuple two{sub, const_cast<char *>("2")};
        lxw_rich_string_tuple rest{nullptr, const_cast<char *>("O 是")};
        lxw_rich_string_tuple water{bold, const_cast<char *>("水")};
        lxw_rich_string_tuple *stem[] = {&h, &two, &rest, &water, nullptr};
        worksheet_write_rich_string(sheet, 1, 3, stem, nullptr);
        worksheet_write_string(sheet, 1, 4, "A", nullptr);
        lxw_rich_string_tuple ten{nullptr, const_cast<char *>("10")};
        lxw_rich_string_tuple three{sup, const_cast<char *>("3")};
        lxw_rich_string_tuple *optionA[] = {&ten, &three, nullptr};
        worksheet_write_rich_string(sheet, 1, 6, optionA, nullptr);
        worksheet_write_string(sheet, 1, 7, "plain", nullptr);
        lxw_image_options twice{};
        twice.x_scale = 2;
        twice.y_scale = 2;
        worksheet_insert_image_buffer_opt(sheet, 1, 3, reinterpret_cast<const uchar *>(red.data()),
                                          size_t(red.size()), &twice);
        // The red picture, scaled by 2, is anchored on D2 (题干). The blue one, at its own size, is
        // anchored on H2, the column of option B.
        worksheet_insert_image_buffer(sheet, 1, 7, reinterpret_cast<const uchar *>(blue.data()),
                                      size_t(blue.size()));
        // Row 3: 问答 whose picture sits in the answer's column.
        worksheet_write_string(sheet, 2, 2, "问答", nullptr);
        worksheet_write_string(sheet, 2, 3, "画出电路图", nullptr);
        // Anchored on E3, the 答案 column, so it belongs to question 2's answer and not its stem.
        worksheet_insert_image_buffer(sheet, 2, 4, reinterpret_cast<const uchar *>(blue.data()),
                                      size_t(blue.size()));
        QCOMPARE(workbook_close(workbook), LXW_NO_ERROR);
    }

    const ImportResult result = importWorkbook(m_bank->bank(), path, false);
    QVERIFY2(result.ok, qPrintable(result.detail));
    QCOMPARE(result.count, 2);
    // The plain text stays what it always was.
    QCOMPARE(peek(m_bank->path(), u"select 题干||'|'||A||'|'||B from t where id=1"_s).toString(),
             u"H2O 是水|103|plain"_s);

    const QuestionRich first = richOf(1);
    const TextRun subscript = run(u"2"_s, TextRun::Script::Sub);
    const TextRun boldRed = run(u"水"_s, TextRun::Script::Normal, true, u"FF0000"_s);
    // Four runs in the order written: unformatted H, subscript 2, unformatted "O 是", and bold red
    // 水.
    QCOMPARE(first.fields.value(u"题干"_s).runs,
             (TextRuns{run(u"H"_s), subscript, run(u"O 是"_s), boldRed}));
    const TextRun superscript = run(u"3"_s, TextRun::Script::Super);
    QCOMPARE(first.fields.value(u"A"_s).runs, (TextRuns{run(u"10"_s), superscript}));
    // B was written as a plain string, so it has no runs even though it has a picture.
    QVERIFY(first.fields.value(u"B"_s).runs.isEmpty());

    const QList<Picture> stemPictures = first.picturesFor(u"题干"_s);
    QCOMPARE(stemPictures.size(), 1);
    QCOMPARE(stemPictures[0].bytes, red);
    QCOMPARE(stemPictures[0].type, u"png"_s);
    QCOMPARE(stemPictures[0].width, 40);
    QCOMPARE(stemPictures[0].height, 20);
    // Shown at twice its size, as the workbook scaled it (the PNG says 96.012 dpi).
    QVERIFY(qAbs(stemPictures[0].cx - 2 * 40 * PictureData::EmuPerPixel) < 1000);
    QVERIFY(qAbs(stemPictures[0].cy - 2 * 20 * PictureData::EmuPerPixel) < 1000);
    QCOMPARE(first.picturesFor(u"B"_s).size(), 1);
    QCOMPARE(first.picturesFor(u"B"_s)[0].bytes, blue);
    QCOMPARE(richOf(2).picturesFor(u"答案"_s).size(), 1);
    QVERIFY(richOf(2).picturesFor(u"题干"_s).isEmpty());

    // Deleting and clearing take their formatting and pictures along.
    QString error;
    // Only question 1 had runs, so none are left. The single picture still stored is question 2's
    // answer picture, and clearBank then removes that one as well.
    QVERIFY(m_bank->bank().deleteQuestion(1, &error));
    QCOMPARE(peek(m_bank->path(), u"select count(*) from t_runs"_s).toInt(), 0);
    QCOMPARE(peek(m_bank->path(), u"select count(*) from t_pictures"_s).toInt(), 1);
    QVERIFY(m_bank->bank().clearBank(&error));
    QCOMPARE(peek(m_bank->path(), u"select count(*) from t_pictures"_s).toInt(), 0);
}

void TestRichImport::testCellImagesAndInlineRunsOfWps()
{
    const QByteArray green = pngBytes(12, 10, Qt::green);
    // The stem is an inline string with a bold run; E2 holds a cell picture.
    fixtures::XlsxParts parts =
        handMade("<c r=\"D2\" t=\"inlineStr\"><is><r><rPr><b/></rPr><t>粗</t></r>"
                 "<r><rPr><b val=\"0\"/></rPr><t>体</t></r></is></c>"
                 "<c r=\"E2\" t=\"str\"><f>_xlfn.DISPIMG(\"ID_42\",1)</f>"
                 "<v>=DISPIMG(\"ID_42\",1)</v></c>",
                 pngBytes(10, 5, Qt::red), 3);
    parts.extra += fixtures::ZipEntries{
        {u"xl/cellimages.xml"_s,
         "<etc:cellImages xmlns:etc=\"http://www.wps.cn/officeDocument/2017/etCustomData\"" +
             Namespaces + "><etc:cellImage>" + picXml("ID_42", 114300, 95250) +
             "</etc:cellImage></etc:cellImages>"},
        {u"xl/_rels/cellimages.xml.rels"_s, relationships("image", "media/image2.png")},
        {u"xl/media/image2.png"_s, green},
    };
    const QString path = m_dir->filePath(u"wps.xlsx"_s);
    QVERIFY(fixtures::writeXlsx(path, parts));

    const ImportResult result = importWorkbook(m_bank->bank(), path, false);
    QVERIFY2(result.ok, qPrintable(result.detail));
    // The DISPIMG cell gives 答案 only a picture and no text, so the joined columns read "粗体|".
    QCOMPARE(peek(m_bank->path(), u"select 题干||'|'||答案 from t"_s).toString(), u"粗体|"_s);
    const QuestionRich rich = richOf(1);
    const TextRun bold = run(u"粗"_s, TextRun::Script::Normal, true);
    QCOMPARE(rich.fields.value(u"题干"_s).runs, (TextRuns{bold, run(u"体"_s)}));
    QCOMPARE(rich.picturesFor(u"题干"_s).size(), 1);
    // Both widths come from the XML extents and not from pixel sizes: 952500 from the drawing
    // anchor, 114300 from the cell image's a:ext.
    QCOMPARE(rich.picturesFor(u"题干"_s)[0].cx, 952500);
    const QList<Picture> answer = rich.picturesFor(u"答案"_s);
    QCOMPARE(answer.size(), 1);
    QCOMPARE(answer[0].bytes, green);
    QCOMPARE(answer[0].cx, 114300);
}

void TestRichImport::testOnePictureShownInManyRows()
{
    const QString path = m_dir->filePath(u"shared.xlsx"_s);
    const QByteArray diagram = pngBytes(300, 200, Qt::darkGreen);
    const int rows = 200;
    // One picture inserted into 200 rows, with alternating scales.
    writeOnePictureInEveryRow(path, diagram, rows);

    const ImportResult result = importWorkbook(m_bank->bank(), path, false);
    QVERIFY2(result.ok, qPrintable(result.detail));
    QCOMPARE(result.count, rows);
    QString error;
    QList<qint64> ids;
    for (qint64 id = 1; id <= rows; ++id)
        ids << id;
    const auto rich = m_bank->bank().richContent(ids, &error);
    QVERIFY2(rich, qPrintable(error));
    for (qint64 id = 1; id <= rows; ++id) {
        const QList<Picture> pictures = rich->value(id).picturesFor(u"题干"_s);
        QCOMPARE(pictures.size(), 1);
        QCOMPARE(pictures[0].bytes, diagram);
        // Each anchor keeps its own shown size.
        const qint64 width = (id % 2 ? 300 : 150) * PictureData::EmuPerPixel;
        QVERIFY2(qAbs(pictures[0].cx - width) < 1000, qPrintable(QString::number(id)));
    }
}

void TestRichImport::testOnePictureShownTooOftenIsRefused()
{
    // A small workbook must not grow the bank without bound: a picture shown
    // again counts against the archive's read cap as if it were read again.
    QImage noise(700, 700, QImage::Format_RGB32);
    // The fixed seed makes the same picture on every run.
    QRandomGenerator random(7);
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x)
            noise.setPixel(x, y, random.generate());
    QByteArray picture;
    QBuffer buffer(&picture);
    buffer.open(QIODevice::WriteOnly);
    noise.save(&buffer, "PNG");
    const QString path = m_dir->filePath(u"amplified.xlsx"_s);
    writeOnePictureInEveryRow(path, picture, 100);
    // The question already in the bank must be the only stored row after the refused import, and
    // no picture may remain.
    m_bank->add(0, u"已有"_s);

    const ImportResult result = importWorkbook(m_bank->bank(), path, true);
    QVERIFY(!result.ok);
    QVERIFY2(result.detail.contains(u"疑为压缩炸弹"_s), qPrintable(result.detail));
    QCOMPARE(storedRows(m_bank->path()).size(), 1);
    QCOMPARE(peek(m_bank->path(), u"select count(*) from t_pictures"_s).toInt(), 0);
}

void TestRichImport::testHostilePictureFailsItsRowAndChangesNothing_data()
{
    QTest::addColumn<QByteArray>("picture");
    QTest::addColumn<QString>("why");
    QTest::newRow("huge") << hugePng() << u"图片尺寸 20000×20000 过大"_s;
    QTest::newRow("not a picture") << QByteArray("<svg/>") << u"不是 PNG、JPEG、GIF 或 BMP"_s;
    // The length is given explicitly because the literal contains a zero byte that would otherwise
    // end it.
    QTest::newRow("broken jpeg") << QByteArray("\xFF\xD8\xFF\xE0\x00\x10JFIF", 11)
                                 << u"JPEG 图片已损坏"_s;
    QTest::newRow("over the byte cap")
        << pngBytes(2, 2, Qt::red) + QByteArray(PictureData::MaxBytes, '\0') << u"超过 16 MB"_s;
}

void TestRichImport::testHostilePictureFailsItsRowAndChangesNothing()
{
    QFETCH(QByteArray, picture);
    QFETCH(QString, why);
    const QString path = m_dir->filePath(u"hostile.xlsx"_s);
    // The picture is anchored at column 3, so the refusal names cell D2 and the media part
    // image1.png.
    QVERIFY(fixtures::writeXlsx(
        path, handMade("<c r=\"D2\" t=\"inlineStr\"><is><t>题</t></is></c>", picture, 3)));
    m_bank->add(0, u"已有"_s);

    const ImportResult result = importWorkbook(m_bank->bank(), path, true);
    QVERIFY(!result.ok);
    // The failure is reported at sheet row 2, the only question row.
    QCOMPARE(result.row, 2);
    QVERIFY2(result.detail.startsWith(u"单元格 D2 的图片 xl/media/image1.png："_s),
             qPrintable(result.detail));
    QVERIFY2(result.detail.contains(why), qPrintable(result.detail));
    QCOMPARE(storedRows(m_bank->path()).size(), 1);
    QCOMPARE(peek(m_bank->path(), u"select count(*) from t_pictures"_s).toInt(), 0);
}

void TestRichImport::testWorkbookSavedByLibreOffice()
{
    // tests/data/rich-libreoffice.xlsx, made as tests/data/README.md says.
    const ImportResult result = importWorkbook(
        m_bank->bank(), QStringLiteral(QINGHE_TEST_DATA_DIR "/rich-libreoffice.xlsx"), false);
    QVERIFY2(result.ok, qPrintable(result.detail));
    QCOMPARE(result.count, 1);
    QCOMPARE(peek(m_bank->path(), u"select 题干 from t"_s).toString(), u"H2O 是水"_s);
    const QuestionRich rich = richOf(1);
    // Runs that differ only in their font are one run here.
    QCOMPARE(rich.fields.value(u"题干"_s).runs,
             (TextRuns{run(u"H"_s), run(u"2"_s, TextRun::Script::Sub), run(u"O 是"_s),
                       run(u"水"_s, TextRun::Script::Normal, true)}));
    const QList<Picture> pictures = rich.picturesFor(u"题干"_s);
    QCOMPARE(pictures.size(), 1);
    QCOMPARE(pictures[0].type, u"png"_s);
    QCOMPARE(pictures[0].width, 48);
    QCOMPARE(pictures[0].cx, 457200); // 1.27 cm
}

void TestRichImport::testExportThenImportKeepsRunsAndPictures_data()
{
    QTest::addColumn<bool>("throughLibreOffice");
    QTest::newRow("as exported") << false;
    // LibreOffice opens the export and saves what it read as a workbook of its own.
    QTest::newRow("saved again by LibreOffice") << true;
}

void TestRichImport::testExportThenImportKeepsRunsAndPictures()
{
    QFETCH(bool, throughLibreOffice);
    // sniff reads the picture's type and native size from the bytes. Scaling by 0.5 halves cx and
    // cy, truncated to whole EMU.
    const auto shown = [](const QByteArray &bytes, double scale) {
        QString error;
        Picture p = *PictureData::sniff(bytes, &error);
        p.cx = qint64(p.cx * scale);
        p.cy = qint64(p.cy * scale);
        return p;
    };
    Question choice;
    choice.题型 = 0;
    choice.题干 = u"读图：x2"_s;
    choice.A = u"甲"_s;
    choice.B = u"乙"_s;
    choice.C = u"丙"_s;
    choice.答案 = u"B"_s;
    Question open;
    open.题型 = 3;
    open.题干 = u"全粗"_s;
    open.答案 = u"略"_s;
    // LibreOffice reads an escaped underscore but saves it unescaped: a text
    // that looks like an escape cannot come through its save.
    const QString looksEscaped = throughLibreOffice ? u"x41"_s : u"x0041_"_s;
    // With "x0041_", the text contains _x0041_, which has the form of an xlsx character escape.
    // Along with & and <b>, it checks that export and import keep the literal characters.
    open.解析 = u"a_%1 & <b>"_s.arg(looksEscaped);
    const qint64 first = m_bank->add(choice);
    const qint64 second = m_bank->add(open);
    QuestionRich choiceRich;
    choiceRich.fields[u"题干"_s].runs = {run(u"读图：x"_s), run(u"2"_s, TextRun::Script::Super)};
    // Two in one cell, the second taller than a row: they keep their order.
    choiceRich.fields[u"题干"_s].pictures = {shown(pngBytes(40, 20, Qt::red), 1),
                                             shown(pngBytes(50, 300, Qt::blue), 0.5)};
    choiceRich.fields[u"B"_s].pictures = {shown(pngBytes(16, 16, Qt::green), 2)};
    choiceRich.fields[u"C"_s].runs = {run(u"丙"_s, TextRun::Script::Normal, false, u"00AA00"_s)};
    QuestionRich openRich;
    // A field formatted as a whole is a single run.
    openRich.fields[u"题干"_s].runs = {run(u"全粗"_s, TextRun::Script::Normal, true)};
    openRich.fields[u"解析"_s].pictures = {shown(pngBytes(8, 8, Qt::black), 1)};
    // An underscore that ends a run before an x that begins the next one.
    openRich.fields[u"解析"_s].runs = {run(u"a_"_s),
                                       run(u"%1 & <b>"_s.arg(looksEscaped), TextRun::Script::Sub)};
    QString error;
    // Attaches the runs and pictures to the two stored questions by their ids.
    QVERIFY(m_bank->bank().appendRich(first, choiceRich, &error));
    QVERIFY(m_bank->bank().appendRich(second, openRich, &error));

    QString path = m_dir->filePath(u"export.xlsx"_s);
    const ExportResult exported = exportWorkbook(m_bank->bank(), path);
    QVERIFY2(exported.ok, qPrintable(exported.error));
    if (throughLibreOffice) {
        QDir(m_dir->path()).mkdir(u"saved"_s);
        // On success the converter gives the path of the file LibreOffice saved, which then
        // becomes the one imported.
        const auto saved = convertWithLibreOffice(path, u"xlsx:Calc MS Excel 2007 XML"_s,
                                                  m_dir->filePath(u"saved"_s), &error);
        QVERIFY2(saved, qPrintable(error));
        path = *saved;
    }
    // A second, empty bank receives the import, so what comes back cannot be confused with the
    // originals. The questions it gets are ids 1 and 2.
    BankFixture again;
    QVERIFY(again.setUp());
    const ImportResult imported = importWorkbook(again.bank(), path, false);
    QVERIFY2(imported.ok, qPrintable(imported.detail));
    const auto back = again.bank().richContent({1, 2}, &error);
    QVERIFY2(back, qPrintable(error));
    const auto plain = again.bank().questions(std::nullopt, std::nullopt, &error);
    QVERIFY2(plain && plain->size() == 2, qPrintable(error));
    QCOMPARE((*plain)[0].题干, choice.题干);
    QCOMPARE((*plain)[0].C, choice.C);
    QCOMPARE((*plain)[1].解析, open.解析);
    const std::pair<QuestionRich, QuestionRich> pairs[] = {{choiceRich, back->value(1)},
                                                           {openRich, back->value(2)}};
    for (const auto &[before, after] : pairs) {
        // The same set of fields must carry formatting, so a field that gains or loses runs or
        // pictures fails here.
        QCOMPARE(after.fields.keys(), before.fields.keys());
        for (const QString &field : before.fields.keys()) {
            QCOMPARE(after.fields[field].runs, before.fields[field].runs);
            const QList<Picture> wanted = before.fields[field].pictures;
            const QList<Picture> got = after.fields[field].pictures;
            QCOMPARE(got.size(), wanted.size());
            for (qsizetype i = 0; i < got.size(); ++i) {
                QCOMPARE(got[i].bytes, wanted[i].bytes);
                // The writer sizes in whole pixels.
                QVERIFY2(qAbs(got[i].cx - wanted[i].cx) <= PictureData::EmuPerPixel &&
                             qAbs(got[i].cy - wanted[i].cy) <= PictureData::EmuPerPixel,
                         qPrintable(u"%1 %2: %3×%4, not %5×%6"_s.arg(field)
                                        .arg(i)
                                        .arg(got[i].cx)
                                        .arg(got[i].cy)
                                        .arg(wanted[i].cx)
                                        .arg(wanted[i].cy)));
            }
        }
    }
}

QTEST_GUILESS_MAIN(TestRichImport)
#include "tst_richimport.moc"
