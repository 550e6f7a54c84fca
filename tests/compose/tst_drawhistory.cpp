/*
 * Checks how composing a paper draws questions once earlier papers are recorded in the bank and
 * knowledge-point quotas are set. Each test fills a ComposeFixture bank, sets per-type random
 * counts and ini keys, then calls composeAndRecord again and again. Every call both draws a paper
 * with a seeded generator and records it, so each draw sees all papers recorded before it and the
 * calls must run in order. Results are compared as sets of stems, per-point counts or id lists,
 * together with the notes the composer returns when it has to repeat questions or falls short.
 */
#include "bank/enginebank.h"
#include "compose/paperhistory.h"
#include "compose/paperoptions.h"
#include "compose/paperwriter.h"
#include "compose/selection.h"
#include "composefixture.h"

#include <QRandomGenerator>
#include <QSet>

using namespace Qt::StringLiterals;

// The draw with the bank's history and quotas: avoidRecent and knowledge-point
// quotas, and that without either the draw stays as it was.
class TestDrawHistory : public QObject
{
    Q_OBJECT

private slots:
    void testRecentPapersAreAvoidedThenLeastRecentRepeat_data() { engineRows(); }
    void testRecentPapersAreAvoidedThenLeastRecentRepeat();
    void testRecentPapersAreAvoidedAmongMany_data() { engineRows(); }
    void testRecentPapersAreAvoidedAmongMany();
    void testWithoutAvoidRecentOrQuotasRecordsChangeNothing();
    void testQuotasDrawFromTheirPoints_data();
    void testQuotasDrawFromTheirPoints();
    void testQuotasAndAvoidRecentTogether_data() { engineRows(); }
    void testQuotasAndAvoidRecentTogether();
    void testSeededQuotaDrawsRepeat_data() { engineRows(); }
    void testSeededQuotaDrawsRepeat();

private:
    // Composes with seed and records the paper; the questions by section.
    static QList<SectionPlan> composeAndRecord(ComposeFixture &fixture, quint32 seed,
                                               QStringList *notes = nullptr);
    static QSet<QString> stems(const QList<SectionPlan> &plans);
    static bool addWithPoint(ComposeFixture &fixture, int type, const QString &point, int count);
};

// Both steps must succeed: on failure the error is printed and an empty list returned, so a later
// comparison fails instead of the test stopping here. The record is stored under the same seed as
// the draw, and only the first version's sections are returned.
QList<SectionPlan> TestDrawHistory::composeAndRecord(ComposeFixture &fixture, quint32 seed,
                                                     QStringList *notes)
{
    QRandomGenerator random(seed);
    ComposedPapers papers;
    QString error;
    if (!composePapers(fixture.bank(), fixture.ini(), random, VersionOptions(), &papers, &error) ||
        !recordPapers(fixture.bank(), papers, seed, &error)) {
        qWarning() << error;
        return {};
    }
    if (notes)
        *notes = papers.notes;
    return papers.versions.first().sections;
}

// Collects the 题干 of every question in every section into a set, so order is dropped and equal
// stems count once; tests therefore compare which questions were drawn, not in what order.
QSet<QString> TestDrawHistory::stems(const QList<SectionPlan> &plans)
{
    QSet<QString> result;
    for (const SectionPlan &plan : plans) {
        for (const Question &q : plan.questions)
            result.insert(q.题干);
    }
    return result;
}

// Adds count questions of the type with stems point plus 1 to count, such as 电路1 to 电路4, each with
// 知识点 set to point, so a drawn stem's prefix shows its point. Returns false at the first add that
// fails.
bool TestDrawHistory::addWithPoint(ComposeFixture &fixture, int type, const QString &point,
                                   int count)
{
    for (int i = 1; i <= count; ++i) {
        Question q = ComposeFixture::question(type, point + QString::number(i), {}, false);
        q.知识点 = point;
        if (!fixture.add(q))
            return false;
    }
    return true;
}

void TestDrawHistory::testRecentPapersAreAvoidedThenLeastRecentRepeat()
{
    QINGHE_COMPOSE_FIXTURE(fixture);
    // Four type-2 questions plus one flagged question; each paper draws two of type 2 and avoids
    // those on the last two recorded papers.
    QVERIFY(fixture.addMany(2, u"判"_s, 4));
    QVERIFY(fixture.add(2, u"固定"_s, {}, true));
    fixture.setRandomCounts(0, 0, 2, 0);
    fixture.set(u"avoidRecent"_s, 2);

    QStringList notes;
    // Seed 1 is used for every paper, so any difference between papers comes from the recorded
    // history, not from the random stream.
    const QSet<QString> first = stems(composeAndRecord(fixture, 1, &notes));
    QVERIFY(notes.isEmpty());
    const QSet<QString> second = stems(composeAndRecord(fixture, 1, &notes));
    QVERIFY(notes.isEmpty());
    // Only the flagged question, always printed, is on both.
    QCOMPARE(QSet<QString>(first).intersect(second), QSet<QString>{u"固定"_s});
    // Three stems each, the flagged one plus two drawn; with only four questions and the first
    // paper's two avoided, the second paper must take the other two.
    QCOMPARE(first.size(), 3);
    QCOMPARE(second.size(), 3);

    // Everything was on the last two papers: the oldest paper's questions return.
    const QSet<QString> third = stems(composeAndRecord(fixture, 1, &notes));
    QCOMPARE(third, first);
    // The note names the section and the count of repeated questions, here the 2 that filled the
    // draw.
    QCOMPARE(notes, QStringList{u"判断：未在最近试卷中出现的题目不够，重复使用了 2 题"_s});

    // With one recent paper the second paper's questions are the ones to avoid.
    fixture.set(u"avoidRecent"_s, 1);
    // The latest paper is the third, equal to the first, so with one paper avoided only the second
    // paper's two stems are unused; the fourth paper equals the second even with seed 7 and needs
    // no repeat note.
    const QSet<QString> fourth = stems(composeAndRecord(fixture, 7, &notes));
    QCOMPARE(fourth, second);
    QVERIFY(notes.isEmpty());
}

void TestDrawHistory::testRecentPapersAreAvoidedAmongMany()
{
    // Enough questions that the draw probes ids instead of reading them all.
    QINGHE_COMPOSE_FIXTURE(fixture);
    // Sixty type-2 questions, four per paper and the last three papers avoided: at most 12 are
    // excluded, so no draw has to repeat and the notes stay empty.
    QVERIFY(fixture.addMany(2, u"判"_s, 60));
    fixture.setRandomCounts(0, 0, 4, 0);
    fixture.set(u"avoidRecent"_s, 3);

    QList<QSet<QString>> papers;
    for (quint32 seed = 1; seed <= 8; ++seed) {
        QStringList notes;
        const QSet<QString> drawn = stems(composeAndRecord(fixture, seed, &notes));
        QCOMPARE(drawn.size(), 4);
        QVERIFY(notes.isEmpty());
        // The bound on papers.size() lets the first seeds compare against fewer than three earlier
        // papers.
        for (qsizetype back = 1; back <= 3 && back <= papers.size(); ++back)
            QVERIFY(!drawn.intersects(papers[papers.size() - back]));
        papers << drawn;
    }
}

void TestDrawHistory::testWithoutAvoidRecentOrQuotasRecordsChangeNothing()
{
    ComposeFixture fixture;
    QVERIFY(fixture.isReady());
    QVERIFY(fixture.addMany(0, u"单"_s, 30));
    QVERIFY(fixture.addMany(2, u"判"_s, 30));
    // No avoidRecent key and no quota for types 0 and 2, so recorded papers must not influence
    // these draws.
    fixture.setRandomCounts(5, 0, 5, 0);

    QList<qint64> before;
    // Ids are kept in drawn order, so both the questions and their order must match.
    for (const SectionPlan &plan : composeAndRecord(fixture, 42)) {
        for (const Question &q : plan.questions)
            before << q.id;
    }
    // Five more papers are recorded in between; each must compose and record.
    for (quint32 seed = 1; seed < 6; ++seed)
        QVERIFY(!composeAndRecord(fixture, seed).isEmpty());
    // A quota of another type leaves these types alone.
    QString error;
    QVERIFY2(fixture.bank().setQuota(1, u"电路"_s, 2, &error), qPrintable(error));

    QList<qint64> after;
    for (const SectionPlan &plan : composeAndRecord(fixture, 42)) {
        for (const Question &q : plan.questions)
            after << q.id;
    }
    // Seed 42 before and after the records and the type-1 quota gives the same ids in the same
    // order.
    QCOMPARE(after, before);
}

void TestDrawHistory::testQuotasDrawFromTheirPoints_data()
{
    // expected lists counts in QMap key order, which sorts QString by UTF-16 value: 力 (U+529B)
    // before 热 (U+70ED) before 电 (U+7535), hence 力学, 热学, 电路.
    QTest::addColumn<int>("randomCount");
    QTest::addColumn<QStringList>("quotas"); // point=count
    QTest::addColumn<QString>("expected");   // drawn per point, by point; empty: any point
    QTest::addColumn<QStringList>("notes");

    // The bank: 电路 4, 力学 4, 热学 3 single-choice questions.
    QTest::newRow("quotas then the rest from the others")
        << 6 << QStringList{u"电路=3"_s, u"力学=1"_s} << u"力学=1,热学=2,电路=3"_s << QStringList();
    // Quotas of 2 and 2 exactly fill a count of 4, so 力学 gets none.
    QTest::newRow("quotas fill the count")
        << 4 << QStringList{u"电路=2"_s, u"热学=2"_s} << u"力学=0,热学=2,电路=2"_s << QStringList();
    // Quotas of 4 exceed a count of 2 and all 4 are printed; the heading check below then expects
    // 4.
    QTest::newRow("quotas beyond the count are all printed")
        << 2 << QStringList{u"电路=2"_s, u"力学=2"_s} << u"力学=2,热学=0,电路=2"_s << QStringList();
    // Eight remain after the quotas, but the rest comes only from 热学, the point without a quota,
    // which has 3: 5 are printed and no note is added.
    QTest::newRow("rest short of the others") << 10 << QStringList{u"电路=1"_s, u"力学=1"_s}
                                              << u"力学=1,热学=3,电路=1"_s << QStringList();
    // 热学 has 3 of its quota of 5; the quota takes the whole count, so no other point fills the gap
    // and the shortfall becomes a note.
    QTest::newRow("point with too few questions")
        << 5 << QStringList{u"热学=5"_s} << u"力学=0,热学=3,电路=0"_s
        << QStringList{u"单选：知识点“热学”只有 3 题可用，少于分配的 5 题"_s};
    // No question has 光学: its quota of 2 still counts against the count of 3, leaving one drawn
    // from any point, and the note reports 0 available.
    QTest::newRow("point without questions")
        << 3 << QStringList{u"光学=2"_s} << QString()
        << QStringList{u"单选：知识点“光学”只有 0 题可用，少于分配的 2 题"_s};
}

void TestDrawHistory::testQuotasDrawFromTheirPoints()
{
    QFETCH(int, randomCount);
    QFETCH(QStringList, quotas);
    QFETCH(QString, expected);
    QFETCH(QStringList, notes);

    ComposeFixture fixture;
    QVERIFY(fixture.isReady());
    QVERIFY(addWithPoint(fixture, 0, u"电路"_s, 4));
    QVERIFY(addWithPoint(fixture, 0, u"力学"_s, 4));
    QVERIFY(addWithPoint(fixture, 0, u"热学"_s, 3));
    QVERIFY(addWithPoint(fixture, 1, u"电路"_s, 4)); // another type's, never drawn
    fixture.setRandomCounts(randomCount, 0, 0, 0);
    QString error;
    // Each quota string point=count is split and set for type 0.
    for (const QString &quota : quotas) {
        const QStringList parts = quota.split(u'=');
        QVERIFY2(fixture.bank().setQuota(0, parts[0], parts[1].toInt(), &error), qPrintable(error));
    }

    // All three seeds must give the same per-point counts and notes; avoidRecent is unset, so the
    // records written between them do not change the draw.
    for (quint32 seed : {1u, 2u, 3u}) {
        QStringList drawnNotes;
        const QList<SectionPlan> plans = composeAndRecord(fixture, seed, &drawnNotes);
        QCOMPARE(plans.size(), 1);
        QMap<QString, int> perPoint;
        if (expected.isEmpty()) {
            QCOMPARE(plans[0].questions.size(), 1); // the one left of the random count
        } else {
            for (const QString &point : {u"电路"_s, u"力学"_s, u"热学"_s})
                perPoint[point] = 0;
            for (const Question &q : plans[0].questions) {
                // Every drawn question must be type 0, so the type-1 电路 questions are never taken
                // by the type-0 quota.
                QCOMPARE(q.题型, 0);
                ++perPoint[q.知识点];
            }
            QStringList got;
            for (auto it = perPoint.cbegin(); it != perPoint.cend(); ++it)
                got << it.key() % u'=' % QString::number(it.value());
            QCOMPARE(got.join(u','), expected);
        }
        // The heading text after the first '(' up to the first 题 must read 共 plus the count
        // actually printed, e.g. 共4 when quotas of 4 exceed a count of 2.
        QCOMPARE(plans[0].heading().section(u'(', 1).section(u'题', 0, 0),
                 u"共"_s + QString::number(plans[0].questions.size()));
        QCOMPARE(drawnNotes, notes);
    }
}

void TestDrawHistory::testQuotasAndAvoidRecentTogether()
{
    QINGHE_COMPOSE_FIXTURE(fixture);
    QVERIFY(addWithPoint(fixture, 3, u"电路"_s, 3));
    QVERIFY(addWithPoint(fixture, 3, u"力学"_s, 4));
    // Four type-3 questions per paper, 电路 held to 2 by quota, and the last five papers avoided.
    fixture.setRandomCounts(0, 0, 0, 4);
    fixture.set(u"avoidRecent"_s, 5);
    QString error;
    QVERIFY(fixture.bank().setQuota(3, u"电路"_s, 2, &error));

    // The first paper takes two of the three 电路 by quota and, as the rest, two of the four 力学, the
    // point without a quota.
    const QSet<QString> first = stems(composeAndRecord(fixture, 3));
    QStringList notes;
    const QSet<QString> second = stems(composeAndRecord(fixture, 3, &notes));
    // 电路 has one unused question left, 力学 two: one repeat, from 电路.
    QCOMPARE(notes, QStringList{u"问答：未在最近试卷中出现的题目不够，重复使用了 1 题"_s});
    QCOMPARE(QSet<QString>(first).intersect(second).size(), 1);
    const QString repeated = *QSet<QString>(first).intersect(second).cbegin();
    // The one shared stem must carry the 电路 prefix that addWithPoint gives.
    QVERIFY2(repeated.startsWith(u"电路"_s), qPrintable(repeated));
}

void TestDrawHistory::testSeededQuotaDrawsRepeat()
{
    QINGHE_COMPOSE_FIXTURE(fixture);
    QVERIFY(addWithPoint(fixture, 0, u"电路"_s, 20));
    QVERIFY(addWithPoint(fixture, 0, u"力学"_s, 20));
    QVERIFY(addWithPoint(fixture, 0, u"热学"_s, 20));
    // Ten per paper from sixty type-0 questions: 3 from 电路 and 4 from 力学 by quota, the other 3
    // from 热学.
    fixture.setRandomCounts(10, 0, 0, 0);
    QString error;
    QVERIFY(fixture.bank().setQuota(0, u"电路"_s, 3, &error));
    QVERIFY(fixture.bank().setQuota(0, u"力学"_s, 4, &error));

    // Returns stems in printed order across sections, so the comparisons also check order.
    const auto draw = [&](quint32 seed) {
        QStringList order;
        for (const SectionPlan &plan : composeAndRecord(fixture, seed)) {
            for (const Question &q : plan.questions)
                order << q.题干;
        }
        return order;
    };
    const QStringList once = draw(11);
    QCOMPARE(once.size(), 10);
    // The first seed-11 paper was recorded, yet without avoidRecent the repeat draw is identical;
    // seed 12 must give a different order or set.
    QCOMPARE(draw(11), once);
    QVERIFY(draw(12) != once);
}

QTEST_GUILESS_MAIN(TestDrawHistory)
#include "tst_drawhistory.moc"
