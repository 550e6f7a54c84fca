/*
 * Tests undo and redo of question edits: guarded updateQuestion, deleteQuestion with
 * restoreQuestion, and the undo stack of QuestionTableModel built on them. A guarded write takes
 * the values the writer expected and is refused with QuestionBank::ChangedElsewhere when the
 * stored ones differ, so an undo step whose row changed elsewhere is refused and dropped. A grid
 * edit stays pending on its row; editing another row or calling submit writes it as a step, and
 * undoing an unwritten edit drops it while redo then writes it. Each test builds a small bank with
 * BankFixture and checks the stored rows through storedRows and peek.
 */
#include "bank/ui/questiontablemodel.h"
#include "bankfixture.h"
#include "enginebank.h"

#include <QSignalSpy>
#include <QTest>
#include <QUndoStack>

namespace {

// Fills every field but C to F, so a restore can be checked for each value and for the unset
// options staying unset.
Question fullQuestion()
{
    Question q;
    q.题号 = QStringLiteral("12");
    // The 题干 holds a line break, so the round trips must keep multi-line text.
    q.题干 = QStringLiteral("光合作用的场所是\n（  ）");
    q.A = QStringLiteral("叶绿体");
    q.B = QStringLiteral("线粒体");
    q.答案 = QStringLiteral("A");
    q.固定组卷 = true;
    q.知识点 = QStringLiteral("细胞");
    q.题型 = 0;
    q.解析 = QStringLiteral("光反应与暗反应都在叶绿体中进行。");
    q.出处 = QStringLiteral("2023 年期末");
    return q; // C to F stay unset
}

// A bold word in the stem and a picture in option A.
QuestionRich richOf()
{
    QuestionRich rich;
    TextRun bold;
    bold.text = QStringLiteral("光合作用");
    bold.bold = true;
    TextRun rest;
    // The bold run takes the first four characters, "光合作用", and rest takes the others, so the two
    // runs spell the whole 题干.
    rest.text = fullQuestion().题干.mid(4);
    rich.fields[QStringLiteral("题干")].runs = {bold, rest};
    rich.fields[QStringLiteral("A")].pictures = {
        Picture{QByteArray("\x89PNG fake"), QStringLiteral("png"), 2, 1, 18288, 9144}};
    return rich;
}

// Gives an empty QuestionRich when richContent fails or has nothing for the id, so it can be
// compared with isEmpty().
QuestionRich richIn(QuestionBank &bank, qint64 id)
{
    const auto rich = bank.richContent({id}, nullptr);
    return rich ? rich->value(id) : QuestionRich{};
}

// Reads the Stem column's display data as text, as the grid shows it.
QString stemAt(const QuestionTableModel &view, int row)
{
    return view.data(view.index(row, QuestionTableModel::Stem)).toString();
}

} // namespace

class TestUndo : public QObject
{
    Q_OBJECT

private slots:
    void testUpdateWritesOnlyOverTheExpectedValues_data();
    void testUpdateWritesOnlyOverTheExpectedValues();
    void testDeletedQuestionComesBackWithItsIdEveryFieldAndPicture_data() { engineRows(); }
    void testDeletedQuestionComesBackWithItsIdEveryFieldAndPicture();
    void testEachChangeIsUndoneAndRedone_data();
    void testEachChangeIsUndoneAndRedone();
    void testUnwrittenEditsAreTheStepUndone();
    void testEditOfARowNoLongerHeldInMemoryIsUndone();
    void testUndoOfARowChangedElsewhereIsRefusedAndDropped();
    void testWholeQuestionFollowsTheGridsRules();
};

// Each row names one field to expect, with its expected value; written says whether changing 题干 to
// "新" goes through. Every case runs once for the file engine and once for the server engine.
void TestUndo::testUpdateWritesOnlyOverTheExpectedValues_data()
{
    QTest::addColumn<bool>("server");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("written");
    // The stored question: 题干 "旧", A unset, not fixed.
    for (const bool server : {false, true}) {
        const char *engine = server ? "server" : "file";
        QTest::addRow("as expected, %s", engine) << server << "题干"
                                                 << "旧" << true;
        QTest::addRow("unset equals empty, %s", engine) << server << "A"
                                                        << "" << true;
        QTest::addRow("changed meanwhile, %s", engine) << server << "题干"
                                                       << "别处改过" << false;
        // The change touches only 题干, yet a wrong expectation of 固定组卷 still blocks it, so every
        // expected field is compared.
        QTest::addRow("flag changed meanwhile, %s", engine) << server << "固定组卷"
                                                            << "1" << false;
        QTest::addRow("flag as expected, %s", engine) << server << "固定组卷"
                                                      << "0" << true;
    }
}

void TestUndo::testUpdateWritesOnlyOverTheExpectedValues()
{
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(bool, written);
    QINGHE_BANK_FIXTURE(f);
    const qint64 id = f.add(0, QStringLiteral("旧"));
    QuestionChanges expected;
    // Only the named member of expected is filled in; 固定组卷 is true only for "1".
    if (field == QStringLiteral("题干"))
        expected.题干 = value;
    else if (field == QStringLiteral("A"))
        expected.A = value;
    else
        expected.固定组卷 = value == QStringLiteral("1");
    QuestionChanges change;
    change.题干 = QStringLiteral("新");

    QString error;
    QCOMPARE(f.bank().updateQuestion(id, change, &error, &expected), written);
    // Reads the stored 题干 straight from the file to confirm that the write happened or did not.
    QCOMPARE(peek(f.path(), QStringLiteral("select 题干 from t")).toString(),
             written ? QStringLiteral("新") : QStringLiteral("旧"));
    if (!written)
        QCOMPARE(error, QuestionBank::ChangedElsewhere);
}

void TestUndo::testDeletedQuestionComesBackWithItsIdEveryFieldAndPicture()
{
    QINGHE_BANK_FIXTURE(f);
    // The neighbours on both sides make the restore put the question back under its own id, not as
    // a new row at the end.
    f.add(1, QStringLiteral("前一题"));
    const qint64 id = f.add(fullQuestion());
    f.add(2, QStringLiteral("后一题"));
    QString error;
    QVERIFY2(f.bank().appendRich(id, richOf(), &error), qPrintable(error));
    const QStringList before = storedRows(f.path());

    Question deleted;
    // deleted receives the whole row as it was, which restoreQuestion needs later.
    QVERIFY2(f.bank().deleteQuestion(id, &error, &deleted), qPrintable(error));
    QCOMPARE(deleted.id, id);
    QCOMPARE(storedRows(f.path()).size(), 2);
    // Deleting the question also removes its rich content.
    QVERIFY(richIn(f.bank(), id).isEmpty());
    QVERIFY2(f.bank().restoreQuestion(deleted, richOf(), &error), qPrintable(error));
    QCOMPARE(storedRows(f.path()), before); // unset options unset again
    QCOMPARE(peek(f.path(), QStringLiteral("select id from t where 题号='12'")).toLongLong(), id);
    QCOMPARE(richIn(f.bank(), id), richOf());

    // The id is taken now: nothing changes, the pictures are not doubled.
    QVERIFY(!f.bank().restoreQuestion(deleted, richOf(), &error));
    // The reused id makes the insert fail, and the whole restore fails with it, rich content
    // included.
    QVERIFY2(error.contains(QStringLiteral("unique"), Qt::CaseInsensitive), qPrintable(error));
    QCOMPARE(storedRows(f.path()), before);
    QCOMPARE(richIn(f.bank(), id), richOf());
    // A question already gone is no failure, and nothing comes back.
    QVERIFY(f.bank().deleteQuestion(id, &error, &deleted));
    // The call above removed the question; this one finds nothing, still succeeds and sets
    // deleted.id to 0.
    QVERIFY(f.bank().deleteQuestion(id, &error, &deleted));
    QCOMPARE(deleted.id, 0);
}

// Six kinds of change, each run once for the file engine and once for the server engine.
void TestUndo::testEachChangeIsUndoneAndRedone_data()
{
    QTest::addColumn<bool>("server");
    QTest::addColumn<QString>("change");
    for (const bool server : {false, true}) {
        for (const char *change : {"cell", "flag", "type", "new row", "delete", "whole question"})
            QTest::addRow("%s, %s", change, server ? "server" : "file") << server << change;
    }
}

// Each change is made to row 1, the question that has rich content, and must form one undo step
// that can be undone and redone twice over.
void TestUndo::testEachChangeIsUndoneAndRedone()
{
    QFETCH(QString, change);
    QINGHE_BANK_FIXTURE(f);
    f.add(0, QStringLiteral("第一题"));
    const qint64 id = f.add(fullQuestion());
    f.add(3, QStringLiteral("第三题"));
    QVERIFY(f.bank().appendRich(id, richOf(), nullptr));
    QuestionTableModel view(f.bank());
    QVERIFY(view.openQuestionView());
    const QStringList before = storedRows(f.path());

    if (change == QStringLiteral("cell")) {
        QVERIFY(view.setData(view.index(1, QuestionTableModel::Stem), QString()));
    } else if (change == QStringLiteral("flag")) {
        QVERIFY(view.setData(view.index(1, QuestionTableModel::Fixed), Qt::Unchecked,
                             Qt::CheckStateRole));
    } else if (change == QStringLiteral("type")) {
        QVERIFY(view.setData(view.index(1, QuestionTableModel::Type), 1));
    } else if (change == QStringLiteral("new row")) {
        // Row 3 is just past the three existing rows, so the new question is appended.
        QVERIFY(view.insertRows(3, 1));
        QVERIFY(view.setData(view.index(3, QuestionTableModel::Stem), QStringLiteral("新题")));
    } else if (change == QStringLiteral("delete")) {
        QVERIFY(view.deleteQuestionAt(1));
    } else {
        // One setQuestion changes three fields at once, including clearing 解析, as a single step.
        Question q = view.question(1);
        q.题干 = QStringLiteral("改过的题干");
        q.解析.clear();
        q.出处 = QStringLiteral("新出处");
        QVERIFY(view.setQuestion(1, q));
    }
    QVERIFY(view.submit());
    const QStringList after = storedRows(f.path());
    QVERIFY(after != before);
    // Whatever the kind of change, exactly one step is on the stack.
    QCOMPARE(view.undoStack()->count(), 1);

    const auto shownStems = [&view] {
        QStringList stems;
        for (int row = 0; row < view.rowCount(); ++row)
            stems << stemAt(view, row);
        return stems;
    };
    // After each undo the stored rows, the stems shown, 出处 and the rich content must all match the
    // start, so undoing a delete brings the pictures and runs back too.
    for (int round = 0; round < 2; ++round) {
        view.undo();
        QCOMPARE(storedRows(f.path()), before);
        QCOMPARE(shownStems(), QStringList({QStringLiteral("第一题"), fullQuestion().题干,
                                            QStringLiteral("第三题")}));
        QCOMPARE(view.question(1).出处, fullQuestion().出处);
        QCOMPARE(richIn(f.bank(), id), richOf());
        view.redo();
        QCOMPARE(storedRows(f.path()), after);
    }
    // The view shows what a fresh one shows.
    const QStringList shown = shownStems();
    QVERIFY(view.openQuestionView());
    QCOMPARE(shownStems(), shown);
}

void TestUndo::testUnwrittenEditsAreTheStepUndone()
{
    BankFixture f;
    QVERIFY(f.setUp());
    f.add(0, QStringLiteral("原题干"));
    QuestionTableModel view(f.bank());
    QVERIFY(view.openQuestionView());
    QVERIFY(view.setData(view.index(0, QuestionTableModel::Stem), QStringLiteral("新题干")));
    // Row 0 holds the edit in memory and has not written it yet.
    QCOMPARE(view.pendingRow(), 0);

    // Undoing an unwritten edit only drops it; the file still holds the old 题干.
    view.undo();
    QCOMPARE(view.pendingRow(), -1);
    QCOMPARE(stemAt(view, 0), QStringLiteral("原题干"));
    QCOMPARE(peek(f.path(), QStringLiteral("select 题干 from t")).toString(),
             QStringLiteral("原题干"));
    // Redo writes the edit, though it was never written before the undo.
    view.redo();
    QCOMPARE(stemAt(view, 0), QStringLiteral("新题干"));
    QCOMPARE(peek(f.path(), QStringLiteral("select 题干 from t")).toString(),
             QStringLiteral("新题干"));
}

void TestUndo::testEditOfARowNoLongerHeldInMemoryIsUndone()
{
    BankFixture f;
    QVERIFY(f.setUp());
    // The 6000 rows go in as one transaction.
    QVERIFY(f.bank().beginTransaction(nullptr));
    for (int i = 0; i < 6000; ++i)
        f.add(0, QString::number(i));
    QVERIFY(f.bank().commitTransaction(nullptr));
    QuestionTableModel view(f.bank());
    QVERIFY(view.openQuestionView());
    QVERIFY(view.setData(view.index(0, QuestionTableModel::Stem), QStringLiteral("改过")));
    // Scrolling through the bank lets the first rows' page go.
    for (int row = 0; row < view.rowCount(); row += 100)
        stemAt(view, row);

    // The edit is written after its row's page was let go, so the undo has to restore row 0
    // without it being held in memory.
    QVERIFY(view.submit());
    view.undo();
    QCOMPARE(stemAt(view, 0), QStringLiteral("0"));
    // Ordering by id picks the first row added, the one that was edited.
    QCOMPARE(peek(f.path(), QStringLiteral("select 题干 from t order by id limit 1")).toString(),
             QStringLiteral("0"));
}

void TestUndo::testUndoOfARowChangedElsewhereIsRefusedAndDropped()
{
    BankFixture f;
    QVERIFY(f.setUp());
    f.add(0, QStringLiteral("原题干"));
    f.add(0, QStringLiteral("另一题"));
    QuestionTableModel view(f.bank());
    QVERIFY(view.openQuestionView());
    // Editing row 1 first and then row 0 makes two steps: moving to row 0 writes row 1's edit, and
    // submit writes row 0's.
    QVERIFY(view.setData(view.index(1, QuestionTableModel::Stem), QStringLiteral("改过")));
    QVERIFY(view.setData(view.index(0, QuestionTableModel::Stem), QStringLiteral("新题干")));
    QVERIFY(view.submit());
    // Changes row 0 in the file behind the model's back, so its stored 题干 is no longer the one the
    // step wrote.
    QVERIFY(
        runOnBank(f.path(), QStringLiteral("update t set 题干='别处改的' where 题干='新题干'")));

    QSignalSpy errors(&view, &QuestionTableModel::errorOccurred);
    // The undo finds the stored value changed, reports it through errorOccurred and leaves the
    // file as the other writer left it.
    view.undo();
    QCOMPARE(errors.size(), 1);
    QCOMPARE(errors.first().first().toString(),
             QStringLiteral("无法撤销：") + QuestionBank::ChangedElsewhere);
    // section(u'|', 3, 3) takes the fourth '|'-separated field of a stored row, the one compared
    // with 题干 text here.
    QCOMPARE(storedRows(f.path()).first().section(u'|', 3, 3), QStringLiteral("别处改的"));
    // The refused step is gone; the one before it still undoes.
    QCOMPARE(view.undoStack()->count(), 1);
    // The earlier step for row 1 undoes without a further error.
    view.undo();
    QCOMPARE(errors.size(), 1);
    QCOMPARE(storedRows(f.path()).last().section(u'|', 3, 3), QStringLiteral("另一题"));
}

void TestUndo::testWholeQuestionFollowsTheGridsRules()
{
    BankFixture f;
    QVERIFY(f.setUp());
    f.add(fullQuestion());
    QuestionTableModel view(f.bank());
    QVERIFY(view.openQuestionView());
    const QStringList before = storedRows(f.path());

    // An unknown type is refused before anything is written.
    Question q = view.question(0);
    q.题干 = QStringLiteral("新题干");
    // Type 7 is not known, so setQuestion refuses, with no write, no pending row and no undo step.
    q.题型 = 7;
    QString error;
    QVERIFY(!view.setQuestion(0, q, &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(storedRows(f.path()), before);
    QCOMPARE(view.pendingRow(), -1);
    QCOMPARE(view.undoStack()->count(), 0);

    // The row's unwritten grid edit goes with the dialog's in one write.
    QVERIFY(view.setData(view.index(0, QuestionTableModel::Answer), QStringLiteral("B")));
    // Reading the question again drops the refused "新题干", so 题干 is expected to keep its stored
    // value.
    q = view.question(0);
    QCOMPARE(q.答案, QStringLiteral("B"));
    q.解析 = QStringLiteral("第一行\n第二行");
    // The pending grid edit and the dialog's change are written together as one step.
    QVERIFY(view.setQuestion(0, q));
    QCOMPARE(view.pendingRow(), -1);
    QCOMPARE(view.undoStack()->count(), 1);
    const Question stored = f.bank().questionsByIds({q.id}, nullptr)->first();
    QCOMPARE(stored.答案, QStringLiteral("B"));
    QCOMPARE(stored.解析, QStringLiteral("第一行\n第二行"));
    QCOMPARE(stored.题干, fullQuestion().题干);
}

QTEST_GUILESS_MAIN(TestUndo)
#include "tst_undo.moc"
