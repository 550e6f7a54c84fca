#include "compose/docxwriter.h"
#include "compose/paperhistory.h"
#include "compose/paperoptions.h"
#include "compose/paperwriter.h"
#include "composefixture.h"

#include <QFile>
#include <QRandomGenerator>

using namespace Qt::StringLiterals;

// Recording composed papers and printing them again from the record.
class TestPaperHistory : public QObject
{
    Q_OBJECT

private slots:
    void testReprintIsIdenticalAfterEditsDeletionsAndNewSettings();
    void testRecordKeepsPrintedOptionOrder();
    void testDeletedRecordIsGoneAndUnknownIdsAreNamed();

private:
    static QList<QByteArray> docxBytes(const ComposedPapers &papers, const QString &folder);
    static void fillBank(ComposeFixture &fixture);
};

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
    QVERIFY(fixture.addAnswered(0, u"单一"_s, {u"甲"_s, u"乙"_s, u"丙"_s, u"丁"_s}, u"B"_s,
                                u"乙是对的"_s));
    QVERIFY(fixture.addAnswered(0, u"单二"_s, {u"同"_s, u"同"_s, u"异"_s}, u"C"_s));
    QVERIFY(fixture.addAnswered(1, u"多一"_s, {u"一"_s, u"二"_s, u"三"_s, u"四"_s, u"五"_s},
                                u"A,C,E"_s));
    QVERIFY(fixture.addAnswered(2, u"判一"_s, {}, u"对"_s, u"因为"_s));
    QVERIFY(fixture.addAnswered(3, u"问一"_s, {}, u"长答案"_s));
    QVERIFY(fixture.add(3, u"问二（固定）"_s, {}, true));
}

void TestPaperHistory::testReprintIsIdenticalAfterEditsDeletionsAndNewSettings()
{
    ComposeFixture fixture;
    QVERIFY(fixture.isReady());
    fillBank(fixture);
    fixture.set(u"sjmc"_s, u"期中测验"_s);
    fixture.set(u"f0"_s, 3);
    fixture.set(u"wdt_lineCnt"_s, 1);
    VersionOptions options;
    options.versions = 3;
    options.answerKey = true;

    QRandomGenerator random(5);
    ComposedPapers composed;
    QString error;
    QVERIFY2(composePapers(fixture.bank(), fixture.ini(), random, options, &composed, &error),
             qPrintable(error));
    qint64 id = 0;
    QVERIFY2(recordPapers(fixture.bank(), composed, 5, &error, &id), qPrintable(error));
    QTemporaryDir before;
    const QList<QByteArray> original = docxBytes(composed, before.path());
    QCOMPARE(original.size(), 4);

    // Everything a reprint must not read changes meanwhile.
    QuestionChanges changes;
    changes.题干 = u"改过的题干"_s;
    changes.A = u"新选项"_s;
    changes.答案 = u"D"_s;
    QVERIFY2(fixture.bank().updateQuestion(1, changes, &error), qPrintable(error));
    QVERIFY2(fixture.bank().deleteQuestion(4, &error), qPrintable(error));
    fixture.set(u"sjmc"_s, u"别的标题"_s);
    fixture.set(u"f0"_s, 9);
    fixture.set(u"TitleFont_FontSize"_s, 30);
    fixture.set(u"answerAnalysis"_s, 0);

    const std::optional<PaperRecord> record = fixture.bank().paperRecord(id, &error);
    QVERIFY2(record, qPrintable(error));
    QCOMPARE(record->title, u"期中测验"_s);
    QCOMPARE(record->seed, 5u);
    QCOMPARE(record->versions, 3);
    QVERIFY(record->answerKey);
    QCOMPARE(record->questionCount, 6);
    ComposedPapers reprinted;
    QVERIFY2(reprintPapers(*record, true, &reprinted, &error), qPrintable(error));
    QTemporaryDir after;
    const QList<QByteArray> again = docxBytes(reprinted, after.path());
    for (qsizetype i = 0; i < original.size(); ++i)
        QVERIFY2(again.value(i) == original[i], qPrintable(u"file %1 differs"_s.arg(i)));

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
    ComposeFixture fixture;
    QVERIFY(fixture.isReady());
    fillBank(fixture);
    VersionOptions options;
    options.versions = 4;
    QRandomGenerator random(9);
    ComposedPapers composed;
    QString error;
    QVERIFY(composePapers(fixture.bank(), fixture.ini(), random, options, &composed, &error));
    const PaperRecord record = makePaperRecord(composed, 9);
    QCOMPARE(record.questions.size(), 4 * 6);

    const auto bankQuestion = [&](qint64 id) {
        return (*fixture.bank().questionsByIds({id}, &error)).value(0);
    };
    bool reordered = false;
    for (const RecordedQuestion &r : record.questions) {
        const Question original = bankQuestion(r.question.id);
        if (r.type > 1) {
            QVERIFY(r.optionOrder.isEmpty());
            continue;
        }
        const auto printed = r.question.options();
        const auto stored = original.options();
        QCOMPARE(r.optionOrder.size(),
                 qsizetype(std::count_if(stored.begin(), stored.end(),
                                         [](const QString &o) { return !o.isEmpty(); })));
        for (qsizetype i = 0; i < r.optionOrder.size(); ++i)
            QCOMPARE(printed[size_t(i)], stored[size_t(r.optionOrder[i].unicode() - u'A')]);
        if (r.version == 0)
            QVERIFY(u"ABCDE"_s.startsWith(r.optionOrder));
        reordered = reordered || !u"ABCDE"_s.startsWith(r.optionOrder);
    }
    QVERIFY(reordered);
}

void TestPaperHistory::testDeletedRecordIsGoneAndUnknownIdsAreNamed()
{
    ComposeFixture fixture;
    QVERIFY(fixture.isReady());
    fillBank(fixture);
    QString error;
    QList<qint64> ids;
    for (quint32 seed : {1u, 2u, 3u}) {
        QRandomGenerator random(seed);
        ComposedPapers composed;
        QVERIFY(composePapers(fixture.bank(), fixture.ini(), random, {}, &composed, &error));
        qint64 id = 0;
        QVERIFY2(recordPapers(fixture.bank(), composed, seed, &error, &id), qPrintable(error));
        ids << id;
    }
    QVERIFY2(fixture.bank().deletePaper(ids[1], &error), qPrintable(error));
    QCOMPARE(peek(fixture.bankPath(),
                  u"select count(*) from paper_questions where paper_id=%1"_s.arg(ids[1]))
                 .toInt(),
             0);
    const auto summaries = fixture.bank().paperSummaries(&error);
    QVERIFY2(summaries, qPrintable(error));
    QCOMPARE(summaries->size(), 2);
    QCOMPARE(summaries->at(0).id, ids[2]); // newest first
    QCOMPARE(summaries->at(1).id, ids[0]);

    QVERIFY(!fixture.bank().paperRecord(ids[1], &error));
    QCOMPARE(error, u"没有编号为 %1 的试卷记录"_s.arg(ids[1]));
    QVERIFY(!fixture.bank().deletePaper(ids[1], &error));
    QCOMPARE(error, u"没有编号为 %1 的试卷记录"_s.arg(ids[1]));
}

QTEST_GUILESS_MAIN(TestPaperHistory)
#include "tst_paperhistory.moc"
