/*
 * Tests QuestionSelection, which plans one section per question type from a bank and its settings,
 * drawing with a random generator that the caller owns. selectAll drives it the way composing
 * does: prepare once, then selectSection for each type in AllQuestionTypes order, keeping only the
 * types that produce a plan. The checks cover headings and their numerals across skipped types,
 * the inclusion of every flagged question, seeded draws that must not change, and the statistical
 * uniformity of the draw. Settings are read through the fixture's ini when each type is selected,
 * not when prepare runs.
 */
#include "bank/enginebank.h"
#include "compose/selection.h"
#include "composefixture.h"

#include <QRandomGenerator>
#include <QSet>

using namespace Qt::StringLiterals;

class TestSelection : public QObject
{
    Q_OBJECT

private slots:
    void testHeadingReadsAsOnThePaper();
    void testDefaultsGiveTenQuestionsOfNoPoints();
    void testRandomCountZeroLeavesTheTypeAndItsFlaggedQuestionsOut();
    void testEachQuestionComesOnceWithEveryFlaggedOne_data();
    void testEachQuestionComesOnceWithEveryFlaggedOne();
    void testFlaggedQuestionsAreMixedIn();
    void testHeadingAnnouncesWhatTheSectionHolds();
    void testNumeralsSkipNoTypeWithoutQuestions();
    void testAllRandomCountsBelowOneGiveNoSection();
    void testSettingsAreReadWhenTheTypeComesUp();
    void testSameSeedSameDrawOtherSeedOtherDraw_data() { engineRows(); }
    void testSameSeedSameDrawOtherSeedOtherDraw();
    void testSeededDrawIsPinned_data();
    void testSeededDrawIsPinned();
    void testDrawIsUniformOverQuestionsAndOrders();
    void testDrawFromManyIsUniformDespiteGaps_data() { engineRows(); }
    void testDrawFromManyIsUniformDespiteGaps();
    void testFailingStatementCarriesTheEngineText();

private:
    static QList<SectionPlan> selectAll(ComposeFixture &fixture, QRandomGenerator &random);
    static QList<SectionPlan> selectAll(ComposeFixture &fixture, quint32 seed = 1);
    static QStringList stems(const SectionPlan &plan);
};

// A fresh generator per call, so equal seeds give equal plans. The other overload lets one
// generator run on across many calls.
QList<SectionPlan> TestSelection::selectAll(ComposeFixture &fixture, quint32 seed)
{
    QRandomGenerator random(seed);
    return selectAll(fixture, random);
}

// A failed prepare warns and returns no plans. A failed section only warns, and any plan it
// produced is still kept.
QList<SectionPlan> TestSelection::selectAll(ComposeFixture &fixture, QRandomGenerator &random)
{
    QuestionSelection selection(fixture.bank(), fixture.ini(), random);
    QList<SectionPlan> plans;
    QString error;
    if (!selection.prepare(&error)) {
        qWarning() << error;
        return plans;
    }
    for (QuestionType type : AllQuestionTypes) {
        std::optional<SectionPlan> plan;
        if (!selection.selectSection(type, &plan, &error))
            qWarning() << error;
        if (plan)
            plans << *plan;
    }
    return plans;
}

QStringList TestSelection::stems(const SectionPlan &plan)
{
    QStringList result;
    for (const Question &q : plan.questions)
        result << q.题干;
    return result;
}

// The heading takes its numeral from sectionIndex and its count from questions.size(), not from
// randomCount + fixedCount. The total is count × score: 10 × 2 = 20 here, and a negative score
// passes through as 1 × -3 = -3.
void TestSelection::testHeadingReadsAsOnThePaper()
{
    SectionPlan plan;
    plan.type = QuestionType::Single;
    plan.sectionIndex = 0;
    plan.randomCount = 8;
    plan.fixedCount = 2;
    plan.score = 2;
    plan.questions.resize(10);
    QCOMPARE(plan.heading(), u"一、单选(共10题，每题2分，共20分)"_s);

    plan.type = QuestionType::Open;
    plan.sectionIndex = 3;
    plan.score = -3;
    plan.questions.resize(1);
    QCOMPARE(plan.heading(), u"四、问答(共1题，每题-3分，共-3分)"_s);
}

void TestSelection::testDefaultsGiveTenQuestionsOfNoPoints()
{
    ComposeFixture fixture;
    QVERIFY(fixture.isReady());
    QVERIFY(fixture.addMany(2, u"判"_s, 12));
    const auto plans = selectAll(fixture); // no lumo.ini at all
    QCOMPARE(plans.size(), 1);
    // With no settings the random count defaults to 10 and the score to 0, so 12 questions in the
    // bank give 10.
    QCOMPARE(plans[0].randomCount, 10);
    QCOMPARE(plans[0].heading(), u"一、判断(共10题，每题0分，共0分)"_s);
}

void TestSelection::testRandomCountZeroLeavesTheTypeAndItsFlaggedQuestionsOut()
{
    ComposeFixture fixture;
    QVERIFY(fixture.isReady());
    QVERIFY(fixture.addMany(0, u"单"_s, 2));
    // Multiple choice has only flagged questions and a random count of 0, so the whole type is
    // left out despite them.
    QVERIFY(fixture.addMany(1, u"多"_s, 3, true));
    QVERIFY(fixture.addMany(2, u"判"_s, 2));
    fixture.setRandomCounts(1, 0, 1, 0);

    const auto plans = selectAll(fixture);
    QCOMPARE(plans.size(), 2);
    QCOMPARE(plans[0].type, QuestionType::Single);
    QCOMPARE(plans[1].type, QuestionType::TrueFalse);
    QCOMPARE(plans[1].sectionIndex, 1); // takes the numeral multiple choice would have had
    QVERIFY(plans[1].heading().startsWith(u"二、判断"_s));
}

void TestSelection::testEachQuestionComesOnceWithEveryFlaggedOne_data()
{
    QTest::addColumn<int>("randomCount");
    QTest::addColumn<int>("expectedCount");

    // Four questions of which 2 are flagged.
    QTest::newRow("random count above the bank") << 10 << 4;
    // 2 unflagged + 2 flagged = 4, with none repeated.
    QTest::newRow("random count of the unflagged") << 2 << 4;
    // 1 unflagged + 2 flagged = 3: the flagged questions come in addition to the random count.
    QTest::newRow("random count 1") << 1 << 3;
}

void TestSelection::testEachQuestionComesOnceWithEveryFlaggedOne()
{
    QFETCH(int, randomCount);
    QFETCH(int, expectedCount);
    ComposeFixture fixture;
    QVERIFY(fixture.isReady());
    QVERIFY(fixture.addMany(0, u"普通"_s, 2));
    QVERIFY(fixture.addMany(0, u"固定"_s, 2, true));
    fixture.setRandomCounts(randomCount, 0, 0, 0);
    // The type 0 score key, given so the section is complete; the score is not checked here.
    fixture.set(u"f0"_s, 2);

    // Five seeds, so a single lucky draw cannot hide a repeated question or a missing flagged one.
    for (quint32 seed = 1; seed <= 5; ++seed) {
        const auto plans = selectAll(fixture, seed);
        QCOMPARE(plans.size(), 1);
        const QStringList held = stems(plans[0]);
        QCOMPARE(held.size(), expectedCount);
        // No stem appears twice: the set built from the stems is as large as the list.
        QCOMPARE(QSet<QString>(held.begin(), held.end()).size(), held.size());
        QVERIFY(held.contains(u"固定1"_s));
        QVERIFY(held.contains(u"固定2"_s));
        QCOMPARE(plans[0].fixedCount, 2);
    }
}

void TestSelection::testFlaggedQuestionsAreMixedIn()
{
    ComposeFixture fixture;
    QVERIFY(fixture.isReady());
    QVERIFY(fixture.addMany(0, u"普通"_s, 3));
    QVERIFY(fixture.add(0, u"固定"_s, {}, true));
    fixture.setRandomCounts(3, 0, 0, 0);

    // Over 40 seeds the one flagged question must take each of the four positions, so flagged
    // questions are shuffled in and not placed first or last.
    QSet<qsizetype> positions;
    for (quint32 seed = 1; seed <= 40; ++seed)
        positions << stems(selectAll(fixture, seed).at(0)).indexOf(u"固定"_s);
    QCOMPARE(positions, (QSet<qsizetype>{0, 1, 2, 3}));
}

void TestSelection::testHeadingAnnouncesWhatTheSectionHolds()
{
    // Random 10 from a bank of 4 questions, 2 of them flagged.
    ComposeFixture fixture;
    QVERIFY(fixture.isReady());
    QVERIFY(fixture.addMany(1, u"普通"_s, 2));
    QVERIFY(fixture.addMany(1, u"固定"_s, 2, true));
    // A random count of 10 for type 1 over 2 unflagged and 2 flagged questions: the heading counts
    // the 4 questions held, and 4 × 3 = 12.
    fixture.setRandomCounts(0, 10, 0, 0);
    fixture.set(u"f1"_s, 3);

    const auto plans = selectAll(fixture);
    QCOMPARE(plans.size(), 1);
    QCOMPARE(plans[0].heading(), u"一、多选(共4题，每题3分，共12分)"_s);
}

void TestSelection::testNumeralsSkipNoTypeWithoutQuestions()
{
    ComposeFixture fixture;
    QVERIFY(fixture.isReady());
    QVERIFY(fixture.addMany(1, u"多"_s, 2));
    QVERIFY(fixture.addMany(3, u"问"_s, 2));
    fixture.setRandomCounts(5, 5, 5, 5); // no single choice, no true/false in the bank

    const auto plans = selectAll(fixture);
    // Types 0 and 2 give no section and take no numeral, so multiple choice is 一 and open is 二.
    QCOMPARE(plans.size(), 2);
    QVERIFY(plans[0].heading().startsWith(u"一、多选(共2题"_s));
    QVERIFY(plans[1].heading().startsWith(u"二、问答(共2题"_s));
}

void TestSelection::testAllRandomCountsBelowOneGiveNoSection()
{
    ComposeFixture fixture;
    QVERIFY(fixture.isReady());
    // One flagged question per type. A random count below 1 (0, -1 or -100) still leaves every
    // type out.
    for (int type = 0; type < QuestionTypeCount; ++type)
        QVERIFY(fixture.add(type, u"题"_s + QString::number(type), {}, true));
    fixture.setRandomCounts(0, -1, 0, -100);
    QVERIFY(selectAll(fixture).isEmpty());
}

void TestSelection::testSettingsAreReadWhenTheTypeComesUp()
{
    ComposeFixture fixture;
    QVERIFY(fixture.isReady());
    QVERIFY(fixture.addMany(0, u"单"_s, 3));
    QVERIFY(fixture.addMany(1, u"多"_s, 3));
    fixture.setRandomCounts(1, 1, 0, 0);

    QRandomGenerator random(7);
    // The selection is prepared while type 1 has a count of 1 and no score; the ini is changed
    // between the two sections.
    QuestionSelection selection(fixture.bank(), fixture.ini(), random);
    QString error;
    QVERIFY(selection.prepare(&error));
    std::optional<SectionPlan> plan;
    QVERIFY(selection.selectSection(QuestionType::Single, &plan, &error));
    QCOMPARE(plan->questions.size(), 1);
    // Upper-case spellings of the keys are used on purpose; the type 1 section must use the new
    // count 2 and score 4, giving 2 × 4 = 8.
    fixture.set(u"RANDOM_T1"_s, 2);
    fixture.set(u"F1"_s, 4);
    QVERIFY(selection.selectSection(QuestionType::Multiple, &plan, &error));
    QCOMPARE(plan->heading(), u"二、多选(共2题，每题4分，共8分)"_s);
}

void TestSelection::testSameSeedSameDrawOtherSeedOtherDraw()
{
    QINGHE_COMPOSE_FIXTURE(fixture);
    QVERIFY(fixture.addMany(0, u"单"_s, 30));
    fixture.setRandomCounts(5, 0, 0, 0);

    // The same seed twice must give the same five stems in the same order.
    const QStringList first = stems(selectAll(fixture, 11).at(0));
    QCOMPARE(stems(selectAll(fixture, 11).at(0)), first);
    QStringList other;
    // Stops at the first seed from 12 that gives a different draw, or after seed 19.
    for (quint32 seed = 12; seed < 20 && (other.isEmpty() || other == first); ++seed)
        other = stems(selectAll(fixture, seed).at(0));
    QVERIFY(other != first);
}

void TestSelection::testSeededDrawIsPinned_data()
{
    QTest::addColumn<bool>("server");
    QTest::addColumn<int>("questions");
    QTest::addColumn<QStringList>("drawn");

    // Few candidates: drawn from all their ids; many: by probing random ids.
    // A bank on the server gives the same papers as a file for the same seed.
    for (const bool server : {false, true}) {
        const char *engine = server ? "server" : "file";
        QTest::addRow("few, %s", engine)
            << server << 10
            << QStringList{u"单4"_s, u"固定1"_s, u"单10"_s, u"单3"_s, u"单7"_s, u"固定2"_s};
        QTest::addRow("many, %s", engine)
            << server << 40
            << QStringList{u"单12"_s, u"单28"_s, u"单38"_s, u"单37"_s, u"固定2"_s, u"固定1"_s};
    }
}

void TestSelection::testSeededDrawIsPinned()
{
    // The draw uses QRandomGenerator alone, so every machine and standard
    // library gives these; a change here changes every seeded paper.
    QFETCH(int, questions);
    QFETCH(QStringList, drawn);
    QINGHE_COMPOSE_FIXTURE(fixture);
    QVERIFY(fixture.addMany(0, u"单"_s, questions));
    QVERIFY(fixture.addMany(0, u"固定"_s, 2, true));
    fixture.setRandomCounts(4, 0, 0, 0);
    // Seed 7, 10 or 40 unflagged questions plus 2 flagged ones, and a random count of 4.
    QCOMPARE(stems(selectAll(fixture, 7).at(0)), drawn);
}

void TestSelection::testDrawIsUniformOverQuestionsAndOrders()
{
    ComposeFixture fixture;
    QVERIFY(fixture.isReady());
    QVERIFY(fixture.addMany(0, u"单"_s, 3));
    QRandomGenerator random(99);

    fixture.setRandomCounts(1, 0, 0, 0);
    QHash<QString, int> picked;
    // 1500 single draws from 3 questions expect about 500 picks each; the bounds are 400 to 600.
    for (int i = 0; i < 1500; ++i)
        picked[stems(selectAll(fixture, random).at(0)).first()]++;
    QCOMPARE(picked.size(), 3);
    for (int count : std::as_const(picked))
        QVERIFY2(count > 400 && count < 600, qPrintable(QString::number(count)));

    // With all three drawn, each of the 3! = 6 orders must occur more than 60 times out of 600,
    // against an expected 100.
    fixture.setRandomCounts(3, 0, 0, 0);
    QHash<QStringList, int> orders;
    for (int i = 0; i < 600; ++i)
        orders[stems(selectAll(fixture, random).at(0))]++;
    QCOMPARE(orders.size(), 6);
    for (int count : std::as_const(orders))
        QVERIFY(count > 60);
}

void TestSelection::testDrawFromManyIsUniformDespiteGaps()
{
    // Candidates among other types, flagged and deleted rows, so that the ids
    // around them have gaps of every width: a draw that took the next
    // candidate after a random id would favour those after wide gaps.
    QINGHE_COMPOSE_FIXTURE(fixture);
    QSet<QString> candidates;
    for (int i = 1; i <= 150; ++i) {
        const QString stem = u"题"_s + QString::number(i);
        // Multiples of 3 and the ids 61 to 74 go to type 1, multiples of 11 are flagged, and
        // multiples of 7 or 13 are deleted. The rest of type 0 are the candidates, e.g. 1, 2, 4, 5
        // and 8.
        const bool other = i % 3 == 0 || (i > 60 && i < 75);
        const bool fixed = i % 11 == 0;
        QVERIFY(fixture.add(other ? 1 : 0, stem, {}, fixed));
        if (i % 7 == 0 || i % 13 == 0) {
            QString error;
            // deleteQuestion is given the loop index as the id of the question just added.
            QVERIFY2(fixture.bank().deleteQuestion(i, &error), qPrintable(error));
        } else if (!other && !fixed) {
            candidates.insert(stem);
        }
    }
    fixture.setRandomCounts(3, 0, 0, 0);

    constexpr int Draws = 1500;
    QRandomGenerator random(5);
    QHash<QString, int> picked;
    for (int draw = 0; draw < Draws; ++draw) {
        QStringList held = stems(selectAll(fixture, random).at(0));
        // Every flagged question of the type that is still there, and three others.
        held.removeIf([](const QString &stem) { return stem.mid(1).toInt() % 11 == 0; });
        QCOMPARE(held.size(), 3);
        QCOMPARE(QSet<QString>(held.begin(), held.end()).size(), 3);
        for (const QString &stem : std::as_const(held))
            picked[stem]++;
    }
    // Every candidate must be drawn at least once, and nothing outside the candidates may be
    // drawn.
    QCOMPARE(QSet<QString>(picked.keyBegin(), picked.keyEnd()), candidates);
    // Each draw spreads 3 picks over the n candidates, so each candidate expects 3 × 1500 / n. The
    // bounds allow 55% to 145% of that.
    const double expected = 3.0 * Draws / double(candidates.size());
    for (auto it = picked.cbegin(); it != picked.cend(); ++it) {
        QVERIFY2(it.value() > expected * 0.55 && it.value() < expected * 1.45,
                 qPrintable(u"%1 drawn %2 times, about %3 expected"_s.arg(it.key())
                                .arg(it.value())
                                .arg(expected)));
    }
}

void TestSelection::testFailingStatementCarriesTheEngineText()
{
    ComposeFixture fixture;
    QVERIFY(fixture.isReady());
    // With the question table gone, prepare must fail and pass the engine's own message on in
    // error.
    QVERIFY(fixture.dropQuestionTable());

    QRandomGenerator random(1);
    QuestionSelection selection(fixture.bank(), fixture.ini(), random);
    QString error;
    QVERIFY(!selection.prepare(&error));
    QVERIFY2(error.contains(u"no such table"_s), qPrintable(error));
}

QTEST_GUILESS_MAIN(TestSelection)
#include "tst_selection.moc"
