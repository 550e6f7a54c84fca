/*
 * Checks the paper history: recordPapers stores composed versions in the bank, reprintPapers
 * prints them again from a PaperRecord, makePaperRecord keeps each printed option order, and
 * deletePaper removes a record. fillBank gives every test the same six questions, two of them with
 * rich runs and pictures. docxBytes writes each printed document to disk and reads it back so a
 * reprint can be compared byte for byte with the first print. Between recording and reprinting the
 * bank and ini are changed, so a match shows the reprint read only the record.
 */
#include "bank/enginebank.h"
#include "bank/picturedata.h"
#include "compose/docxwriter.h"
#include "compose/paperhistory.h"
#include "compose/paperoptions.h"
#include "compose/paperwriter.h"
#include "composefixture.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QRandomGenerator>

using namespace Qt::StringLiterals;

namespace {

// Renders a solid-colour image to PNG in memory and passes the bytes to PictureData::sniff,
// returning a default Picture if sniffing fails. The calls below use different sizes and colours,
// so each gives a different image.
Picture picture(int width, int height, Qt::GlobalColor color)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    QString error;
    return PictureData::sniff(bytes, &error).value_or(Picture());
}

TextRun run(const QString &text, bool bold = false, TextRun::Script script = {})
{
    TextRun r;
    r.text = text;
    r.bold = bold;
    r.script = script;
    return r;
}

} // namespace

// Recording composed papers and printing them again from the record.
class TestPaperHistory : public QObject
{
    Q_OBJECT

private slots:
    void testReprintIsIdenticalAfterEditsDeletionsAndNewSettings_data() { engineRows(); }
    void testReprintIsIdenticalAfterEditsDeletionsAndNewSettings();
    void testRecordKeepsPrintedOptionOrder_data() { engineRows(); }
    void testRecordKeepsPrintedOptionOrder();
    void testDeletedRecordIsGoneAndUnknownIdsAreNamed_data() { engineRows(); }
    void testDeletedRecordIsGoneAndUnknownIdsAreNamed();

private:
    static QList<QByteArray> docxBytes(const ComposedPapers &papers, const QString &folder);
    static void fillBank(ComposeFixture &fixture);
};

// Writes the versions first and then the key, if any, as 0.docx, 1.docx and so on, so index i
// names the same document in both prints. A failed write is only warned about, and an unreadable
// file becomes an empty array, which fails the later comparison.
QList<QByteArray> TestPaperHistory::docxBytes(const ComposedPapers &papers, const QString &folder)
{
    QList<const Document *> documents;
    for (const Document &paper : papers.papers)
        documents << &paper;
    if (papers.key)
        documents << &*papers.key;
    QList<QByteArray> files;
    for (qsizetype i = 0; i < documents.size(); ++i) {
        const QString path = folder + u"/%1.docx"_s.arg(i);
        QString error;
        if (!writeDocx(*documents[i], path, &error))
            qWarning() << error;
        QFile file(path);
        files << (file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
    }
    return files;
}

void TestPaperHistory::fillBank(ComposeFixture &fixture)
{
    // Six questions of types 0 to 3 with answers and some analyses; 问二 is added with the flag set.
    QVERIFY(fixture.addAnswered(0, u"单一"_s, {u"甲"_s, u"乙"_s, u"丙"_s, u"丁"_s}, u"B"_s,
                                u"乙是对的"_s));
    QVERIFY(fixture.addAnswered(0, u"单二"_s, {u"同"_s, u"同"_s, u"异"_s}, u"C"_s));
    // Its option B is a picture without text.
    QVERIFY(
        fixture.addAnswered(1, u"多一"_s, {u"一"_s, u""_s, u"三"_s, u"四"_s, u"五"_s}, u"A,C,E"_s));
    QVERIFY(fixture.addAnswered(2, u"判一"_s, {}, u"对"_s, u"因为"_s));
    QVERIFY(fixture.addAnswered(3, u"问一"_s, {}, u"长答案"_s));
    QVERIFY(fixture.add(3, u"问二（固定）"_s, {}, true));

    // Rich content for question 1: a bold and a subscript run plus a 300 by 40 picture in 题干, a
    // bold B, a picture-only C and two runs in 解析; multiple goes to question 3, whose B has a
    // picture but no text.
    QuestionRich single;
    single.fields[u"题干"_s] = {{run(u"单"_s, true), run(u"一"_s, false, TextRun::Script::Sub)},
                                {picture(300, 40, Qt::blue)}};
    single.fields[u"B"_s].runs = {run(u"乙"_s, true)};
    single.fields[u"C"_s].pictures = {picture(20, 20, Qt::red)};
    single.fields[u"解析"_s].runs = {run(u"乙是"_s), run(u"对的"_s, true)};
    QuestionRich multiple;
    multiple.fields[u"B"_s].pictures = {picture(30, 10, Qt::green)};
    multiple.fields[u"E"_s].runs = {run(u"五"_s, false, TextRun::Script::Super)};
    QString error;
    QVERIFY2(fixture.bank().appendRich(1, single, &error), qPrintable(error));
    QVERIFY2(fixture.bank().appendRich(3, multiple, &error), qPrintable(error));
}

void TestPaperHistory::testReprintIsIdenticalAfterEditsDeletionsAndNewSettings()
{
    QINGHE_COMPOSE_FIXTURE(fixture);
    fillBank(fixture);
    fixture.set(u"sjmc"_s, u"期中测验"_s);
    fixture.set(u"f0"_s, 3);
    fixture.set(u"wdt_lineCnt"_s, 1);
    VersionOptions options;
    // Three versions and an answer key give four documents.
    options.versions = 3;
    options.answerKey = true;

    QRandomGenerator random(5);
    ComposedPapers composed;
    QString error;
    QVERIFY2(composePapers(fixture.bank(), fixture.ini(), random, options, &composed, &error),
             qPrintable(error));
    qint64 id = 0;
    // id receives the new record's number, used below to read it back.
    QVERIFY2(recordPapers(fixture.bank(), composed, 5, &error, &id), qPrintable(error));
    QTemporaryDir before;
    const QList<QByteArray> original = docxBytes(composed, before.path());
    QCOMPARE(original.size(), 4);

    // Everything a reprint must not read changes meanwhile.
    QuestionChanges changes;
    changes.题干 = u"改过的题干"_s;
    changes.A = u"新选项"_s;
    changes.答案 = u"D"_s;
    // Question 1's text, answer and rich content are replaced and two questions deleted, so a
    // reprint that read the bank would differ.
    QVERIFY2(fixture.bank().updateQuestion(1, changes, &error), qPrintable(error));
    QVERIFY2(fixture.bank().replaceRich(1, {}, &error), qPrintable(error));
    QVERIFY2(fixture.bank().deleteQuestion(3, &error), qPrintable(error));
    QVERIFY2(fixture.bank().deleteQuestion(4, &error), qPrintable(error));
    fixture.set(u"sjmc"_s, u"别的标题"_s);
    fixture.set(u"f0"_s, 9);
    fixture.set(u"TitleFont_FontSize"_s, 30);
    fixture.set(u"answerAnalysis"_s, 0);

    const std::optional<PaperRecord> record = fixture.bank().paperRecord(id, &error);
    QVERIFY2(record, qPrintable(error));
    // The record keeps the title, seed and version count from composing, not the ini values set
    // since, and 6 questions per version.
    QCOMPARE(record->title, u"期中测验"_s);
    QCOMPARE(record->seed, 5u);
    QCOMPARE(record->versions, 3);
    QVERIFY(record->answerKey);
    QCOMPARE(record->questionCount, 6);
    ComposedPapers reprinted;
    QVERIFY2(reprintPapers(*record, true, &reprinted, &error), qPrintable(error));
    QTemporaryDir after;
    const QList<QByteArray> again = docxBytes(reprinted, after.path());
    // value(i) gives an empty array if the reprint wrote fewer files, so a missing file fails the
    // comparison instead of indexing past the end.
    for (qsizetype i = 0; i < original.size(); ++i)
        QVERIFY2(again.value(i) == original[i], qPrintable(u"file %1 differs"_s.arg(i)));
    // A picture printed in every version is kept once.
    QCOMPARE(peek(fixture.bankPath(), u"select count(*) from paper_media"_s).toInt(), 3);
    // The three images from fillBank are stored once each, and each of the three versions links
    // all three: 3 × 3 rows.
    QCOMPARE(peek(fixture.bankPath(), u"select count(*) from paper_pictures"_s).toInt(), 3 * 3);

    // Without the key only the versions are printed.
    QVERIFY(reprintPapers(*record, false, &reprinted, &error));
    QCOMPARE(reprinted.papers.size(), 3);
    QVERIFY(!reprinted.key);

    // A damaged record is refused, not printed a million times.
    QVERIFY(runOnBank(fixture.bankPath(), u"update papers set versions=1000000"_s));
    QVERIFY(!reprintPapers(*fixture.bank().paperRecord(id, &error), true, &reprinted, &error));
    QCOMPARE(error, u"试卷记录 %1 已损坏：版本数 1000000"_s.arg(id));
}

void TestPaperHistory::testRecordKeepsPrintedOptionOrder()
{
    QINGHE_COMPOSE_FIXTURE(fixture);
    fillBank(fixture);
    VersionOptions options;
    options.versions = 4;
    QRandomGenerator random(9);
    ComposedPapers composed;
    QString error;
    QVERIFY(composePapers(fixture.bank(), fixture.ini(), random, options, &composed, &error));
    // makePaperRecord builds the record without storing it: one entry per question per version, 4
    // × 6.
    const PaperRecord record = makePaperRecord(composed, 9);
    QCOMPARE(record.questions.size(), 4 * 6);

    // Covers ids 1 and 3, the two questions fillBank gave rich content.
    const auto rich = fixture.bank().richContent({1, 2, 3}, &error);
    QVERIFY2(rich, qPrintable(error));
    const auto bankQuestion = [&](qint64 id) {
        return (*fixture.bank().questionsByIds({id}, &error)).value(0);
    };
    bool reordered = false;
    for (const RecordedQuestion &r : record.questions) {
        const Question original = bankQuestion(r.question.id);
        // Only types 0 and 1 have options to shuffle; any other type must record no order.
        if (r.type > 1) {
            QVERIFY(r.optionOrder.isEmpty());
            continue;
        }
        const QuestionRich storedRich = rich->value(r.question.id);
        const auto printed = r.question.options();
        const auto stored = original.options();
        // Pictures are keyed by option letter, A plus the index.
        const auto pictures = [](const QuestionRich &rich, int index) {
            return rich.picturesFor(QString(QChar(u'A' + index)));
        };
        int shown = 0;
        for (int i = 0; i < 6; ++i)
            shown += !stored[size_t(i)].isEmpty() || !pictures(storedRich, i).isEmpty();
        QCOMPARE(r.optionOrder.size(), shown);
        // Each letter in optionOrder names the stored option printed at position i; the text and
        // pictures printed there must be that stored option's.
        for (qsizetype i = 0; i < r.optionOrder.size(); ++i) {
            const int from = r.optionOrder[i].unicode() - u'A';
            QCOMPARE(printed[size_t(i)], stored[size_t(from)]);
            QCOMPARE(pictures(r.rich, int(i)), pictures(storedRich, from));
        }
        // Version 0 keeps the stored order, a prefix of ABCDE, and at least one later version must
        // differ from it.
        if (r.version == 0)
            QVERIFY(u"ABCDE"_s.startsWith(r.optionOrder));
        reordered = reordered || !u"ABCDE"_s.startsWith(r.optionOrder);
    }
    QVERIFY(reordered);
}

void TestPaperHistory::testDeletedRecordIsGoneAndUnknownIdsAreNamed()
{
    QINGHE_COMPOSE_FIXTURE(fixture);
    fillBank(fixture);
    QString error;
    QList<qint64> ids;
    // Three papers are recorded with seeds 1 to 3 and default options.
    for (quint32 seed : {1u, 2u, 3u}) {
        QRandomGenerator random(seed);
        ComposedPapers composed;
        QVERIFY(composePapers(fixture.bank(), fixture.ini(), random, {}, &composed, &error));
        qint64 id = 0;
        QVERIFY2(recordPapers(fixture.bank(), composed, seed, &error, &id), qPrintable(error));
        ids << id;
    }
    QVERIFY2(fixture.bank().deletePaper(ids[1], &error), qPrintable(error));
    // The deleted paper leaves no rows in any of the four tables, while the first paper still has
    // rows in each, so every table is in use for this bank.
    for (const QString &table :
         {u"paper_questions"_s, u"paper_runs"_s, u"paper_pictures"_s, u"paper_media"_s}) {
        const QString count = u"select count(*) from %1 where paper_id=%2"_s.arg(table);
        QCOMPARE(peek(fixture.bankPath(), count.arg(ids[1])).toInt(), 0);
        QVERIFY2(peek(fixture.bankPath(), count.arg(ids[0])).toInt() > 0, qPrintable(table));
    }
    // Two summaries remain, ordered newest first.
    const auto summaries = fixture.bank().paperSummaries(&error);
    QVERIFY2(summaries, qPrintable(error));
    QCOMPARE(summaries->size(), 2);
    QCOMPARE(summaries->at(0).id, ids[2]); // newest first
    QCOMPARE(summaries->at(1).id, ids[0]);

    // A deleted id is reported as unknown both when reading and when deleting again, with the same
    // message naming the id.
    QVERIFY(!fixture.bank().paperRecord(ids[1], &error));
    QCOMPARE(error, u"没有编号为 %1 的试卷记录"_s.arg(ids[1]));
    QVERIFY(!fixture.bank().deletePaper(ids[1], &error));
    QCOMPARE(error, u"没有编号为 %1 的试卷记录"_s.arg(ids[1]));
}

QTEST_GUILESS_MAIN(TestPaperHistory)
#include "tst_paperhistory.moc"
