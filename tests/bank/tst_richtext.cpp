/*
 * Tests the rich-text side of the question bank: splitting and re-fitting formatted text runs,
 * sniffing picture bytes for type and size, and storing per-field runs and pictures beside
 * question rows. The pure functions splitRuns, editedRuns and plainText are checked from data
 * tables, and each expected run list must also spell the expected plain text. PictureData::sniff
 * gets hand-built headers: accepted ones are checked for type, pixel size and cx, and refused ones
 * for a non-empty error. The storage tests write QuestionRich values with appendRich, replaceRich
 * and updateQuestion, then read them back with richContent, richFields and direct queries on the
 * file.
 */
#include "bank/bankfixture.h"
#include "bank/enginebank.h"
#include "bank/picturedata.h"
#include "bank/richtext.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Builds one TextRun from its text, bold flag and script, so each run in a test row is one call;
// the defaults give a plain, normal-script run.
TextRun run(const QString &text, bool bold = false,
            TextRun::Script script = TextRun::Script::Normal)
{
    TextRun r;
    r.text = text;
    r.bold = bold;
    r.script = script;
    return r;
}

// Appends each value narrowed through char, one byte per value, so header bytes can be written as
// numbers next to string literals.
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray b;
    for (int v : values)
        b.append(char(v));
    return b;
}

// A refused input comes back as a default-constructed Picture and its error text is dropped, so
// callers must pass bytes that sniff accepts.
Picture picture(const QByteArray &bytes)
{
    QString error;
    const auto p = PictureData::sniff(bytes, &error);
    return p ? *p : Picture();
}

// The gif row of the sniff table expects this header to give 32 by 16; the storage tests reuse it
// as a ready, valid picture.
const QByteArray Gif = "GIF89a" + bytes({0x20, 0x00, 0x10, 0x00}) + QByteArray(20, '\0');

} // namespace

class TestRichText : public QObject
{
    Q_OBJECT

private slots:
    void testSplitRunsKeepsFormatsAcrossSeparators_data();
    void testSplitRunsKeepsFormatsAcrossSeparators();
    void testEditedRunsKeepTheUnchangedFormats_data();
    void testEditedRunsKeepTheUnchangedFormats();
    void testSniff_data();
    void testSniff();
    void testStoreReplaceAndDelete();
    void testTextAndFormattingChangeInOneWrite_data() { engineRows(); }
    void testTextAndFormattingChangeInOneWrite();
};

// In the second row the separator straddles runs: "x|" + bold "||" + "|y" spells "x||||y", and
// splitting on "||" gives "x", "" and "y". The bold run's text is all separator, so it vanishes,
// and the empty middle part is kept as an empty run list.
void TestRichText::testSplitRunsKeepsFormatsAcrossSeparators_data()
{
    QTest::addColumn<TextRuns>("runs");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QList<TextRuns>>("parts");

    const TextRun b = run(u"B"_s, true);
    QTest::newRow("separator in a plain run") << TextRuns{run(u"a;"_s), b, run(u";c"_s)} << u";"_s
                                              << QList<TextRuns>{{run(u"a"_s)}, {b}, {run(u"c"_s)}};
    QTest::newRow("separator spanning runs, empty part kept")
        << TextRuns{run(u"x|"_s), run(u"||"_s, true), run(u"|y"_s)} << u"||"_s
        << QList<TextRuns>{{run(u"x"_s)}, {}, {run(u"y"_s)}};
    // One run can feed two parts: bold "2;3" ends the first part as bold "2" and starts the second
    // as bold "3".
    QTest::newRow("format inside a part")
        << TextRuns{run(u"1"_s), run(u"2;3"_s, true)} << u";"_s
        << QList<TextRuns>{{run(u"1"_s), run(u"2"_s, true)}, {run(u"3"_s, true)}};
    // A trailing separator yields a trailing empty part, as QString::split does by default.
    QTest::newRow("trailing separator")
        << TextRuns{b, run(u";"_s)} << u";"_s << QList<TextRuns>{{b}, {}};
}

void TestRichText::testSplitRunsKeepsFormatsAcrossSeparators()
{
    QFETCH(TextRuns, runs);
    QFETCH(QString, separator);
    QFETCH(QList<TextRuns>, parts);
    // Comparing whole run lists checks formats as well as text; the check below covers only the
    // text.
    const QList<TextRuns> split = splitRuns(runs, separator);
    QCOMPARE(split, parts);
    // The parts spell what QString::split gives.
    QStringList texts;
    for (const TextRuns &part : split)
        texts << plainText(part);
    QCOMPARE(texts, plainText(runs).split(separator));
}

// Each row gives old runs, the new plain text and the runs that editedRuns must fit to it. Text
// inserted inside a run joins that run, text typed after a bold or superscript end becomes a new
// plain run, and a replaced character takes the format of the one it replaced.
void TestRichText::testEditedRunsKeepTheUnchangedFormats_data()
{
    QTest::addColumn<TextRuns>("runs");
    QTest::addColumn<QString>("text");
    QTest::addColumn<TextRuns>("edited");

    const auto sub = [](const QString &text) { return run(text, false, TextRun::Script::Sub); };
    const auto sup = [](const QString &text) { return run(text, false, TextRun::Script::Super); };
    // Spells "H2O 是水", with the 2 subscript and 水 bold.
    const TextRuns water{run(u"H"_s), sub(u"2"_s), run(u"O 是"_s), run(u"水"_s, true)};
    QTest::newRow("insert between plain text")
        << water << u"H2O 就是水"_s
        << TextRuns{run(u"H"_s), sub(u"2"_s), run(u"O 就是"_s), run(u"水"_s, true)};
    QTest::newRow("insert inside a bold word stays bold")
        << TextRuns{run(u"是"_s), run(u"关键词"_s, true)} << u"是关键的词"_s
        << TextRuns{run(u"是"_s), run(u"关键的词"_s, true)};
    QTest::newRow("append after a bold end is plain")
        << water << u"H2O 是水。"_s
        << TextRuns{run(u"H"_s), sub(u"2"_s), run(u"O 是"_s), run(u"水"_s, true), run(u"。"_s)};
    QTest::newRow("typed after a superscript is plain")
        << TextRuns{run(u"x"_s), sup(u"2"_s)} << u"x2+1"_s
        << TextRuns{run(u"x"_s), sup(u"2"_s), run(u"+1"_s)};
    QTest::newRow("replace takes the replaced format")
        << water << u"H3O 是水"_s
        << TextRuns{run(u"H"_s), sub(u"3"_s), run(u"O 是"_s), run(u"水"_s, true)};
    // Removing "2O " drops the subscript run, and the plain "H" and "是" that become neighbours
    // merge into one run.
    QTest::newRow("delete across runs")
        << water << u"H是水"_s << TextRuns{run(u"H是"_s), run(u"水"_s, true)};
    // With no shared head or tail, the new text gets one plain run.
    QTest::newRow("everything replaced") << water << u"全新"_s << TextRuns{run(u"全新"_s)};
    // An empty text gives an empty run list, not one run holding empty text.
    QTest::newRow("emptied") << water << QString() << TextRuns{};
    // The shared head ends inside 😀 (U+1F600) and 😁 (U+1F601): both are whole characters.
    QTest::newRow("character outside the basic plane")
        << TextRuns{run(u"a"_s), run(u"😀"_s, true)} << u"a😁"_s
        << TextRuns{run(u"a"_s), run(u"😁"_s, true)};
}

void TestRichText::testEditedRunsKeepTheUnchangedFormats()
{
    QFETCH(TextRuns, runs);
    QFETCH(QString, text);
    QFETCH(TextRuns, edited);
    // The second check makes sure the fitted runs spell the new text exactly.
    QCOMPARE(editedRuns(runs, text), edited);
    QCOMPARE(plainText(editedRuns(runs, text)), text);
}

// After one accepted row per format come the refusals: no frame header, oversized or zero sizes,
// SVG text and a header cut short.
void TestRichText::testSniff_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("type"); // empty: refused
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");

    // The PNG signature, then the IHDR chunk's length and type; each png row appends the rest of
    // that chunk.
    const QByteArray pngHead = "\x89PNG\r\n\x1a\n" + bytes({0, 0, 0, 13}) + "IHDR";
    QTest::newRow("png") << pngHead + bytes({0, 0, 1, 0, 0, 0, 0, 200}) + QByteArray(9, '\0')
                         << u"png"_s << 256 << 200;
    // APP0, then a DHT before the frame header SOF2.
    QTest::newRow("progressive jpeg")
        << bytes({0xFF, 0xD8, 0xFF, 0xE0, 0,  4, 0,    0,    0xFF, 0xC4, 0,
                  2,    0xFF, 0xC2, 0,    17, 8, 0x01, 0x2C, 0x02, 0x58})
        << u"jpeg"_s << 600 << 300;
    QTest::newRow("gif") << Gif << u"gif"_s << 32 << 16;
    // In BMP a top-down image stores its height as negative; sniff must report it as a positive
    // 10.
    QTest::newRow("bmp stored top-down")
        << "BM" + QByteArray(12, '\0') + bytes({40, 0, 0, 0, 10, 0, 0, 0, 0xF6, 0xFF, 0xFF, 0xFF})
        << u"bmp"_s << 10 << 10;
    // Goes straight to a scan and the end of the image with no frame header, so there is no size
    // to report.
    QTest::newRow("jpeg without a frame")
        << bytes({0xFF, 0xD8, 0xFF, 0xDA, 0, 2, 0xFF, 0xD9}) << QString() << 0 << 0;
    // Only one pixel high, yet refused, so refusal does not rest on the pixel count alone.
    QTest::newRow("png of 10001 x 1")
        << pngHead + bytes({0, 0, 0x27, 0x11, 0, 0, 0, 1}) + QByteArray(9, '\0') << QString() << 0
        << 0;
    QTest::newRow("gif of 8000 x 8000, over 40 Mpx")
        << "GIF87a" + bytes({0x40, 0x1F, 0x40, 0x1F}) << QString() << 0 << 0;
    QTest::newRow("zero width") << "GIF87a" + bytes({0, 0, 1, 0}) << QString() << 0 << 0;
    QTest::newRow("svg") << QByteArray("<svg xmlns='http://www.w3.org/2000/svg'/>") << QString()
                         << 0 << 0;
    // A header cut short must be refused with an error rather than read as a size.
    QTest::newRow("png cut in its header") << pngHead + bytes({0, 0}) << QString() << 0 << 0;
}

void TestRichText::testSniff()
{
    QFETCH(QByteArray, data);
    QFETCH(QString, type);
    QFETCH(int, width);
    QFETCH(int, height);
    QString error;
    const auto p = PictureData::sniff(data, &error);
    // Whether sniff returns a value must match whether the row names a type; a refused row checks
    // only that an error was given.
    QCOMPARE(p.has_value(), !type.isEmpty());
    if (!p) {
        QVERIFY(!error.isEmpty());
        return;
    }
    QCOMPARE(p->type, type);
    QCOMPARE(p->width, width);
    QCOMPARE(p->height, height);
    // cx is derived from the width, EmuPerPixel per pixel.
    QCOMPARE(p->cx, width * PictureData::EmuPerPixel);
}

void TestRichText::testStoreReplaceAndDelete()
{
    BankFixture f;
    QVERIFY(f.setUp());
    const qint64 first = f.add(0, u"甲乙"_s);
    const qint64 second = f.add(0, u"丙"_s);
    QuestionRich rich;
    rich.fields[u"题干"_s].runs = {run(u"甲"_s, true), run(u"乙"_s)};
    rich.fields[u"题干"_s].pictures = {picture(Gif), picture(Gif)};
    // A cx that differs from the sniffed one shows that each picture's own cx is stored and
    // returned, not derived again from its width.
    rich.fields[u"题干"_s].pictures[1].cx = 123;
    // A field can hold pictures with no runs.
    rich.fields[u"B"_s].pictures = {picture(Gif)};
    // Plain runs are not worth a row.
    rich.fields[u"解析"_s].runs = {run(u"plain"_s)};
    QString error;
    QVERIFY2(f.bank().appendRich(first, rich, &error), qPrintable(error));
    QVERIFY(f.bank().appendRich(second, rich, &error));

    // Only first is asked for, so second is absent from the result even though it has rich
    // content.
    auto stored = f.bank().richContent({first}, &error);
    QVERIFY2(stored, qPrintable(error));
    rich.fields.remove(u"解析"_s);
    QCOMPARE(stored->value(first), rich);
    QVERIFY(!stored->contains(second));
    // Runs that no longer spell the stem are stale after an edit of its text.
    QCOMPARE(stored->value(first).runsFor(u"题干"_s, u"甲乙"_s).size(), 2);
    QVERIFY(stored->value(first).runsFor(u"题干"_s, u"甲乙丙"_s).isEmpty());

    // The order of field names is not relied on, so they are sorted before comparing.
    auto fields = f.bank().richFields({first, second}, &error);
    QVERIFY(fields);
    QStringList names = fields->value(first);
    names.sort();
    QCOMPARE(names, (QStringList{u"B"_s, u"题干"_s}));

    QuestionRich fewer;
    fewer.fields[u"A"_s].runs = {run(u"x"_s, true)};
    // Afterwards the content equals fewer exactly, so replaceRich also removes 题干 and B, which
    // fewer does not have.
    QVERIFY(f.bank().replaceRich(first, fewer, &error));
    QCOMPARE(f.bank().richContent({first}, &error)->value(first), fewer);

    // Deleting the question removes its rows in t_runs, while second keeps both of its fields, 题干
    // and B.
    QVERIFY(f.bank().deleteQuestion(first, &error));
    QCOMPARE(peek(f.path(), u"select count(*) from t_runs where qid="_s + QString::number(first))
                 .toInt(),
             0);
    QCOMPARE(f.bank().richContent({second}, &error)->value(second).fields.size(), 2);
}

// updateQuestion takes the text that the writer read and the new rich content together; a mismatch
// writes neither, and a match writes both.
void TestRichText::testTextAndFormattingChangeInOneWrite()
{
    QINGHE_ENGINE_BANK(f);
    QString error;
    const qint64 id = f.add(0, u"甲乙"_s);
    QuestionRich before;
    before.fields[u"题干"_s].runs = {run(u"甲"_s, true), run(u"乙"_s)};
    before.fields[u"题干"_s].pictures = {picture(Gif)};
    QVERIFY2(f.bank().appendRich(id, before, &error), qPrintable(error));
    QuestionRich after;
    after.fields[u"题干"_s].runs = {run(u"甲"_s, true), run(u"丙"_s)};
    QuestionChanges text;
    text.题干 = u"甲丙"_s;
    const auto richNow = [&] { return f.bank().richContent({id}, &error)->value(id); };

    // The text is not what the writer read: neither part is written.
    QuestionChanges wrong;
    wrong.题干 = u"别的"_s;
    QVERIFY(!f.bank().updateQuestion(id, text, &error, &wrong, &after));
    QCOMPARE(error, QuestionBank::ChangedElsewhere);
    QCOMPARE(richNow(), before);
    QuestionChanges read;
    read.题干 = u"甲乙"_s;
    QVERIFY2(f.bank().updateQuestion(id, text, &error, &read, &after), qPrintable(error));
    QCOMPARE(richNow(), after);
    // The bank holds one question, so first() is the updated one.
    QCOMPARE(f.bank().questions(std::nullopt, std::nullopt, &error)->first().题干, u"甲丙"_s);

    // Formatting alone, of a question that is gone, is refused.
    QVERIFY(f.bank().deleteQuestion(id, &error));
    // Passing no expected values and no text change, only rich content, still fails once the row
    // is gone.
    QVERIFY(!f.bank().updateQuestion(id, {}, &error, nullptr, &before));
    QVERIFY2(error.contains(u"已不在题库中"_s), qPrintable(error));
    // The delete removed the rich content, and the refused update did not bring it back.
    QVERIFY(f.bank().richContent({id}, &error)->isEmpty());
}

QTEST_GUILESS_MAIN(TestRichText)
#include "tst_richtext.moc"
