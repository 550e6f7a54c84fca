/*
 * Tests QuestionTableModel against a bank created by QINGHE_BANK_FIXTURE or BankFixture. Most
 * slots take their data rows from engineRows. The model lists the bank's question view by row,
 * reading rows as they are asked for. Edits made with setData are kept as one pending row, which
 * is written by leaveRow, submit or close, or when another row is edited. A row made by insertRows
 * is stored only if something was entered in it. Deletes go to the bank and reopen the view. Many
 * checks read back through the bank (storedQuestion, the per-type counts) so they test what was
 * actually written, not the model's cached cells.
 */
#include "bank/ui/questiontablemodel.h"
#include "bankfixture.h"
#include "enginebank.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

namespace {

// Display text of a row's Stem; a row the model failed to read gives an empty string.
QString stemAt(const QuestionTableModel &view, int row)
{
    return view.data(view.index(row, QuestionTableModel::Stem)).toString();
}

// The question as the bank holds it now, read past the view.
Question storedQuestion(QuestionBank &bank, qint64 id)
{
    // Returns a default Question, with id 0, unless exactly one row comes back, so a deleted
    // question reads as id 0.
    const auto rows = bank.listedQuestions({id}, nullptr);
    return rows && rows->size() == 1 ? rows->first().question : Question{};
}

} // namespace

// Slots whose data function calls engineRows all run on the same data rows; the two slots without
// one build a BankFixture by hand and check setUp themselves.
class TestQuestionTableModel : public QObject
{
    Q_OBJECT

private slots:
    void testOpenListsQuestionsOfNamedTypesWithTheirTypeName_data() { engineRows(); }
    void testOpenListsQuestionsOfNamedTypesWithTheirTypeName();
    void testRowsAcrossManyPagesShowTheirOwnQuestions_data() { engineRows(); }
    void testRowsAcrossManyPagesShowTheirOwnQuestions();
    void testFailedReadIsReportedOnceAndReadAgainLater_data() { engineRows(); }
    void testFailedReadIsReportedOnceAndReadAgainLater();
    void testEditIsWrittenWhenTheRowIsLeft_data() { engineRows(); }
    void testEditIsWrittenWhenTheRowIsLeft();
    void testEditWritesOnlyTheChangedFields_data() { engineRows(); }
    void testEditWritesOnlyTheChangedFields();
    void testEditingAnotherRowWritesThePendingOne_data() { engineRows(); }
    void testEditingAnotherRowWritesThePendingOne();
    void testFixedIsACheckBoxThatTheCountsSee_data() { engineRows(); }
    void testFixedIsACheckBoxThatTheCountsSee();
    void testReadOnlyColumnsRefuseEdits_data();
    void testReadOnlyColumnsRefuseEdits();
    void testHiddenTypeTakesOnlyKnownCodes_data() { engineRows(); }
    void testHiddenTypeTakesOnlyKnownCodes();
    void testNewRowLeftWithoutChangesIsDropped_data() { engineRows(); }
    void testNewRowLeftWithoutChangesIsDropped();
    void testNewRowWithTextIsStoredWhereItWasEntered_data() { engineRows(); }
    void testNewRowWithTextIsStoredWhereItWasEntered();
    void testDeleteOnEmptyViewFailsAndDeletesNothing_data() { engineRows(); }
    void testDeleteOnEmptyViewFailsAndDeletesNothing();
    void testDeleteRemovesTheRowsQuestionAndReopens_data() { engineRows(); }
    void testDeleteRemovesTheRowsQuestionAndReopens();
    void testDeleteOnNewRowOnlyCancelsTheEntry_data() { engineRows(); }
    void testDeleteOnNewRowOnlyCancelsTheEntry();
    void testFailedWriteKeepsTheEditAndReportsIt_data() { engineRows(); }
    void testFailedWriteKeepsTheEditAndReportsIt();
    void testReadOnlyBankShowsRowsButKeepsEditsItCannotWrite();
    void testCloseWritesPendingEditsFirst_data() { engineRows(); }
    void testCloseWritesPendingEditsFirst();
    void testReopenShowsChangesMadeThroughTheBank_data() { engineRows(); }
    void testReopenShowsChangesMadeThroughTheBank();
    void testSearchFiltersRowsUntilCleared_data() { engineRows(); }
    void testSearchFiltersRowsUntilCleared();
    void testClearedSearchShowsWritesMadeMeanwhile_data() { engineRows(); }
    void testClearedSearchShowsWritesMadeMeanwhile();
    void testModelKeepsItsContractThroughEdits_data() { engineRows(); }
    void testModelKeepsItsContractThroughEdits();
};

void TestQuestionTableModel::testOpenListsQuestionsOfNamedTypesWithTheirTypeName()
{
    QINGHE_BANK_FIXTURE(f);
    Question q;
    q.题号 = QStringLiteral("7");
    q.题干 = QStringLiteral("一加一");
    q.A = QStringLiteral("1");
    q.B = QStringLiteral("2");
    q.答案 = QStringLiteral("B");
    q.知识点 = QStringLiteral("算术");
    q.题型 = 1;
    const qint64 id = f.add(q);
    // Type -1 is not one of the named types, so this question is left out of the view and only two
    // rows are listed.
    f.add(-1, QStringLiteral("填空"));
    // The third argument sets the fixed flag, which row 1 shows as checked.
    f.add(3, QStringLiteral("问答题"), true);

    QuestionTableModel view(f.bank());
    QString error;
    QVERIFY2(view.openQuestionView(&error), qPrintable(error));
    QCOMPARE(view.rowCount(), 2);
    QCOMPARE(view.columnCount(), int(QuestionTableModel::ColumnCount));
    QStringList headers;
    for (int c = 0; c < view.columnCount(); ++c)
        headers.append(view.headerData(c, Qt::Horizontal).toString());
    // The shown columns come first in grid order, followed by id, 题型, 解析 and 出处.
    QCOMPARE(headers,
             QStringLiteral("题号 题干 A B C D E F 答案 固定组卷 知识点 类型 id 题型 解析 出处")
                 .split(u' '));

    auto cell = [&](int row, int column, int role = Qt::DisplayRole) {
        return view.data(view.index(row, column), role);
    };
    QCOMPARE(cell(0, QuestionTableModel::Number).toString(), QStringLiteral("7"));
    QCOMPARE(cell(0, QuestionTableModel::Stem).toString(), QStringLiteral("一加一"));
    QCOMPARE(cell(0, QuestionTableModel::OptionB).toString(), QStringLiteral("2"));
    QCOMPARE(cell(0, QuestionTableModel::OptionF).toString(), QString());
    QCOMPARE(cell(0, QuestionTableModel::Answer).toString(), QStringLiteral("B"));
    QCOMPARE(cell(0, QuestionTableModel::Point).toString(), QStringLiteral("算术"));
    // 题型 1 is displayed in TypeName as 多选.
    QCOMPARE(cell(0, QuestionTableModel::TypeName).toString(), QStringLiteral("多选"));
    QCOMPARE(cell(0, QuestionTableModel::Id).toLongLong(), id);
    QCOMPARE(cell(0, QuestionTableModel::Type).toInt(), 1);
    QCOMPARE(cell(0, QuestionTableModel::Fixed, Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    QCOMPARE(cell(1, QuestionTableModel::Fixed, Qt::CheckStateRole).toInt(), int(Qt::Checked));
    QVERIFY(!cell(1, QuestionTableModel::Fixed).isValid()); // no "true" drawn over the box
    QCOMPARE(cell(1, QuestionTableModel::TypeName).toString(), QStringLiteral("问答"));
}

void TestQuestionTableModel::testRowsAcrossManyPagesShowTheirOwnQuestions()
{
    QINGHE_BANK_FIXTURE(f);
    // One transaction around 6000 inserts.
    QVERIFY(f.bank().beginTransaction(nullptr));
    for (int i = 0; i < 6000; ++i)
        f.add(i % 7 == 6 ? -1 : i % 4, QString::number(i));
    QVERIFY(f.bank().commitTransaction(nullptr));

    QuestionTableModel view(f.bank());
    QVERIFY(view.openQuestionView());
    QStringList expected;
    for (int i = 0; i < 6000; ++i) {
        if (i % 7 != 6)
            expected.append(QString::number(i));
    }
    QCOMPARE(view.rowCount(), expected.size());
    // Forward, backward and jumping, so that pages are read again after being dropped.
    for (int row = 0; row < view.rowCount(); ++row)
        QCOMPARE(stemAt(view, row), expected[row]);
    for (int row = view.rowCount() - 1; row >= 0; row -= 97)
        QCOMPARE(stemAt(view, row), expected[row]);
    // Jumps between far-apart rows, including 5142, the last row.
    for (int row : {0, 5000, 127, 128, 3, 5142})
        QCOMPARE(stemAt(view, row), expected[row]);
    QVERIFY(view.lastError().isEmpty());
}

void TestQuestionTableModel::testFailedReadIsReportedOnceAndReadAgainLater()
{
    QINGHE_BANK_FIXTURE(f);
    for (int i = 0; i < 300; ++i)
        f.add(0, QString::number(i));
    QuestionTableModel view(f.bank());
    QVERIFY(view.openQuestionView());
    QSignalSpy reports(&view, &QuestionTableModel::readErrorChanged);

    // Another program takes the type table away between the ids and the rows.
    QVERIFY(runOnBank(f.path(), QStringLiteral("alter table tmlx rename to away")));
    // Two passes, so the same unreadable rows are asked for again after a repaint.
    for (int pass = 0; pass < 2; ++pass) {
        for (int row : {0, 1, 200, 299})
            QCOMPARE(stemAt(view, row), QString());
        QTest::qWait(1); // the grid paints again
    }
    QCOMPARE(view.rowCount(), 300); // the rows stay: a failure is no empty bank
    // Repeated failures raise readErrorChanged only once.
    QCOMPARE(reports.size(), 1);
    // The engine's own words.
    QCOMPARE(reports.first().first().toString(),
             server ? QStringLiteral("relation \"tmlx\" does not exist")
                    : QStringLiteral("no such table: tmlx"));

    QVERIFY(runOnBank(f.path(), QStringLiteral("alter table away rename to tmlx")));
    // Once the table is back, the same rows read correctly.
    QCOMPARE(stemAt(view, 0), QStringLiteral("0"));
    QCOMPARE(stemAt(view, 299), QStringLiteral("299"));
    // The signal that clears the report comes later, so the test waits for it; its message is
    // empty.
    QVERIFY(reports.wait(1000));
    QCOMPARE(reports.size(), 2);
    QCOMPARE(reports.last().first().toString(), QString()); // the report can go
}

void TestQuestionTableModel::testEditIsWrittenWhenTheRowIsLeft()
{
    QINGHE_BANK_FIXTURE(f);
    const qint64 id = f.add(0, QStringLiteral("旧"));
    f.add(0, QStringLiteral("别的"));
    QuestionTableModel view(f.bank());
    QVERIFY(view.openQuestionView());

    // The edit shows in the view at once and the row becomes pending, but the bank still holds the
    // old stem.
    QVERIFY(view.setData(view.index(0, QuestionTableModel::Stem), QStringLiteral("新")));
    QVERIFY(view.setData(view.index(0, QuestionTableModel::OptionC), QStringLiteral("丙")));
    QCOMPARE(stemAt(view, 0), QStringLiteral("新"));
    QCOMPARE(view.pendingRow(), 0);
    QCOMPARE(storedQuestion(f.bank(), id).题干, QStringLiteral("旧"));

    QVERIFY(view.leaveRow(0));
    QCOMPARE(view.pendingRow(), -1);
    const Question stored = storedQuestion(f.bank(), id);
    QCOMPARE(stored.题干, QStringLiteral("新"));
    QCOMPARE(stored.C, QStringLiteral("丙"));
    QCOMPARE(stemAt(view, 0), QStringLiteral("新"));
}

void TestQuestionTableModel::testEditWritesOnlyTheChangedFields()
{
    QINGHE_BANK_FIXTURE(f);
    const qint64 id = f.add(0, QStringLiteral("题干"));
    QuestionTableModel view(f.bank());
    QVERIFY(view.openQuestionView());
    QCOMPARE(stemAt(view, 0), QStringLiteral("题干"));

    // Another program changes the stem after the view read it.
    QuestionChanges other;
    other.题干 = QStringLiteral("别处改的题干");
    // The other change goes straight to the bank, so the view's cached stem is now out of date.
    QVERIFY(f.bank().updateQuestion(id, other, nullptr));

    QVERIFY(view.setData(view.index(0, QuestionTableModel::Answer), QStringLiteral("对")));
    QVERIFY(view.submit());
    const Question stored = storedQuestion(f.bank(), id);
    QCOMPARE(stored.答案, QStringLiteral("对"));
    // Only the answer was changed in the view, so only it is written and the other program's stem
    // survives.
    QCOMPARE(stored.题干, QStringLiteral("别处改的题干"));
}

void TestQuestionTableModel::testEditingAnotherRowWritesThePendingOne()
{
    QINGHE_BANK_FIXTURE(f);
    const qint64 first = f.add(0, QStringLiteral("一"));
    f.add(0, QStringLiteral("二"));
    QuestionTableModel view(f.bank());
    QVERIFY(view.openQuestionView());
    // Editing row 1 while row 0 is pending writes row 0 first, then makes row 1 pending.
    QVERIFY(view.setData(view.index(0, QuestionTableModel::Point), QStringLiteral("点")));
    QVERIFY(view.setData(view.index(1, QuestionTableModel::Point), QStringLiteral("另一点")));
    QCOMPARE(storedQuestion(f.bank(), first).知识点, QStringLiteral("点"));
    QCOMPARE(view.pendingRow(), 1);
}

void TestQuestionTableModel::testFixedIsACheckBoxThatTheCountsSee()
{
    QINGHE_BANK_FIXTURE(f);
    f.add(2, QStringLiteral("一"));
    f.add(2, QStringLiteral("二"), true);
    QuestionTableModel view(f.bank());
    QVERIFY(view.openQuestionView());
    const QModelIndex box = view.index(0, QuestionTableModel::Fixed);
    // Fixed is toggled through CheckStateRole, not through an editor.
    QVERIFY(view.flags(box) & Qt::ItemIsUserCheckable);
    QVERIFY(!(view.flags(box) & Qt::ItemIsEditable));

    QVERIFY(view.setData(box, int(Qt::Checked), Qt::CheckStateRole));
    QCOMPARE(view.data(box, Qt::CheckStateRole).toInt(), int(Qt::Checked));
    QVERIFY(view.leaveRow(0));
    QString error;
    // Both type-2 questions now count as fixed.
    QCOMPARE(f.bank().countFixedPerType(&error), (QList<TypeCount>{{2, 2}}));

    // A plain false under EditRole is accepted as well, and unchecks the box.
    QVERIFY(view.setData(view.index(1, QuestionTableModel::Fixed), false, Qt::EditRole));
    QVERIFY(view.leaveRow(1));
    QCOMPARE(f.bank().countFixedPerType(&error), (QList<TypeCount>{{2, 1}}));
}

void TestQuestionTableModel::testReadOnlyColumnsRefuseEdits_data()
{
    QTest::addColumn<int>("column");
    QTest::newRow("类型") << int(QuestionTableModel::TypeName);
    QTest::newRow("id") << int(QuestionTableModel::Id);
}

void TestQuestionTableModel::testReadOnlyColumnsRefuseEdits()
{
    QFETCH(int, column);
    // Set up by hand, without the fixture macro.
    BankFixture f;
    QVERIFY(f.setUp());
    f.add(0, QStringLiteral("一"));
    QuestionTableModel view(f.bank());
    QVERIFY(view.openQuestionView());
    const QModelIndex cell = view.index(0, column);
    const QVariant before = view.data(cell);
    QVERIFY(!(view.flags(cell) & Qt::ItemIsEditable));
    QVERIFY(!view.setData(cell, QStringLiteral("99")));
    // A refused edit leaves the cell unchanged and makes no row pending.
    QCOMPARE(view.data(cell), before);
    QCOMPARE(view.pendingRow(), -1);
}

void TestQuestionTableModel::testHiddenTypeTakesOnlyKnownCodes()
{
    QINGHE_BANK_FIXTURE(f);
    const qint64 id = f.add(0, QStringLiteral("一"));
    QuestionTableModel view(f.bank());
    QVERIFY(view.openQuestionView());
    const QModelIndex type = view.index(0, QuestionTableModel::Type);
    // -1, 4 and the name 判断 given as text are all refused, while the code 2 is accepted.
    QVERIFY(!view.setData(type, -1));
    QVERIFY(!view.setData(type, 4));
    QVERIFY(!view.setData(type, QStringLiteral("判断")));
    QVERIFY(view.setData(type, 2));
    // TypeName follows the new code before it is written, and keeps it after the write.
    QCOMPARE(view.data(view.index(0, QuestionTableModel::TypeName)).toString(),
             QStringLiteral("判断"));
    QVERIFY(view.leaveRow(0));
    QCOMPARE(storedQuestion(f.bank(), id).题型, 2);
    QCOMPARE(view.data(view.index(0, QuestionTableModel::TypeName)).toString(),
             QStringLiteral("判断"));
}

void TestQuestionTableModel::testNewRowLeftWithoutChangesIsDropped()
{
    QINGHE_BANK_FIXTURE(f);
    f.add(0, QStringLiteral("一"));
    QuestionTableModel view(f.bank());
    QVERIFY(view.openQuestionView());

    QVERIFY(view.insertRows(1, 1));
    QCOMPARE(view.rowCount(), 2);
    QVERIFY(view.isNewRow(1));
    // A new row's vertical header shows "*", and its type name starts as 单选.
    QCOMPARE(view.headerData(1, Qt::Vertical).toString(), QStringLiteral("*"));
    QCOMPARE(view.data(view.index(1, QuestionTableModel::TypeName)).toString(),
             QStringLiteral("单选"));
    // Typed and erased again: still nothing entered.
    QVERIFY(view.setData(view.index(1, QuestionTableModel::Stem), QStringLiteral("x")));
    QVERIFY(view.setData(view.index(1, QuestionTableModel::Stem), QString()));
    // submit on the row itself keeps it; only leaving it drops it.
    QVERIFY(view.submit()); // Enter on the row itself keeps it
    QCOMPARE(view.rowCount(), 2);

    QVERIFY(view.leaveRow(1));
    QCOMPARE(view.rowCount(), 1);
    QString error;
    // The bank still holds only the one type-0 question.
    QCOMPARE(f.bank().countAllPerType(&error), (QList<TypeCount>{{0, 1}}));
}

void TestQuestionTableModel::testNewRowWithTextIsStoredWhereItWasEntered()
{
    QINGHE_BANK_FIXTURE(f);
    f.add(0, QStringLiteral("一"));
    f.add(0, QStringLiteral("三"));
    QuestionTableModel view(f.bank());
    QVERIFY(view.openQuestionView());

    QVERIFY(view.insertRows(1, 1));
    // A new row has id 0 until it is stored.
    QCOMPARE(view.questionId(1), 0);
    QVERIFY(view.setData(view.index(1, QuestionTableModel::Stem), QStringLiteral("二")));
    QVERIFY(view.setData(view.index(1, QuestionTableModel::Fixed), int(Qt::Checked),
                         Qt::CheckStateRole));
    // Leaving a row with text in it stores the row as a new question.
    QVERIFY(view.leaveRow(1));

    QCOMPARE(view.rowCount(), 3);
    QVERIFY(!view.isNewRow(1));
    const qint64 id = view.questionId(1);
    QVERIFY(id > 0);
    // The stored row stays where it was entered, between 一 and 三, and its header now shows the
    // number 2.
    QCOMPARE(view.headerData(1, Qt::Vertical).toInt(), 2);
    QCOMPARE((QStringList{stemAt(view, 0), stemAt(view, 1), stemAt(view, 2)}),
             (QStringList{QStringLiteral("一"), QStringLiteral("二"), QStringLiteral("三")}));
    const Question stored = storedQuestion(f.bank(), id);
    QCOMPARE(stored.题干, QStringLiteral("二"));
    QVERIFY(stored.固定组卷);
    // Fields never entered are stored with defaults: type 0 and an empty A.
    QCOMPARE(stored.题型, 0);
    QCOMPARE(stored.A, QString());

    // Further edits of the row now update the stored question.
    QVERIFY(view.setData(view.index(1, QuestionTableModel::OptionA), QStringLiteral("甲")));
    QVERIFY(view.leaveRow(1));
    QCOMPARE(storedQuestion(f.bank(), id).A, QStringLiteral("甲"));
    QString error;
    QCOMPARE(f.bank().countAllPerType(&error), (QList<TypeCount>{{0, 3}}));
}

void TestQuestionTableModel::testDeleteOnEmptyViewFailsAndDeletesNothing()
{
    QINGHE_BANK_FIXTURE(f);
    f.add(-1, QStringLiteral("不在表格里"));
    QuestionTableModel view(f.bank());
    QString error;
    // Before openQuestionView, and again on an open view with no rows, deleting row 0 fails with
    // the same message.
    QVERIFY(!view.deleteQuestionAt(0, &error)); // not even open
    QCOMPARE(error, QStringLiteral("Cannot perform this operation on an empty dataset"));
    QVERIFY(view.openQuestionView());
    QCOMPARE(view.rowCount(), 0);
    error.clear();
    QVERIFY(!view.deleteQuestionAt(0, &error));
    QCOMPARE(error, QStringLiteral("Cannot perform this operation on an empty dataset"));
    // The type -1 question, which is left out of the view, is untouched.
    QCOMPARE(f.bank().countAllPerType(&error), (QList<TypeCount>{{-1, 1}}));
}

void TestQuestionTableModel::testDeleteRemovesTheRowsQuestionAndReopens()
{
    QINGHE_BANK_FIXTURE(f);
    f.add(0, QStringLiteral("一"));
    const qint64 second = f.add(1, QStringLiteral("二"));
    f.add(2, QStringLiteral("三"));
    QuestionTableModel view(f.bank());
    QVERIFY(view.openQuestionView());
    // An unwritten edit of another row is kept, one of the deleted row is not.
    QVERIFY(view.setData(view.index(1, QuestionTableModel::Stem), QStringLiteral("改了也删")));
    // Added by the fixture while the view is open; the reopen after the delete must list it.
    f.add(3, QStringLiteral("别处新加"));

    QSignalSpy resets(&view, &QAbstractItemModel::modelReset);
    QString error;
    QVERIFY2(view.deleteQuestionAt(1, &error), qPrintable(error));
    // The delete reopens the view in a single reset, and the discarded edit of row 1 goes with its
    // question.
    QCOMPARE(resets.size(), 1);
    QCOMPARE(view.rowCount(), 3);
    QCOMPARE(stemAt(view, 1), QStringLiteral("三"));
    QCOMPARE(stemAt(view, 2), QStringLiteral("别处新加"));
    QCOMPARE(storedQuestion(f.bank(), second).id, 0);
    // Only the type-1 question is gone.
    QCOMPARE(f.bank().countAllPerType(&error), (QList<TypeCount>{{0, 1}, {2, 1}, {3, 1}}));
}

void TestQuestionTableModel::testDeleteOnNewRowOnlyCancelsTheEntry()
{
    QINGHE_BANK_FIXTURE(f);
    f.add(0, QStringLiteral("一"));
    QuestionTableModel view(f.bank());
    QVERIFY(view.openQuestionView());
    QVERIFY(view.insertRows(0, 1));
    QVERIFY(view.setData(view.index(0, QuestionTableModel::Stem), QStringLiteral("正在输入")));
    QString error;
    // Deleting a new row just removes it: nothing reaches the bank and the old row is back at
    // index 0.
    QVERIFY(view.deleteQuestionAt(0, &error));
    QCOMPARE(view.rowCount(), 1);
    QCOMPARE(stemAt(view, 0), QStringLiteral("一"));
    QCOMPARE(f.bank().countAllPerType(&error), (QList<TypeCount>{{0, 1}}));
}

void TestQuestionTableModel::testFailedWriteKeepsTheEditAndReportsIt()
{
    QINGHE_BANK_FIXTURE(f);
    const qint64 id = f.add(0, QStringLiteral("一"));
    QuestionTableModel view(f.bank());
    QVERIFY(view.openQuestionView());
    QSignalSpy errors(&view, &QuestionTableModel::errorOccurred);
    // The question is removed through the bank, so the view's row now refers to a missing id.
    QVERIFY(f.bank().deleteQuestion(id, nullptr)); // gone behind the view's back

    QVERIFY(view.setData(view.index(0, QuestionTableModel::Stem), QStringLiteral("改")));
    // The write fails and errorOccurred fires once, with the same text that lastError returns.
    QVERIFY(!view.leaveRow(0));
    QCOMPARE(errors.size(), 1);
    QVERIFY(errors.first().first().toString().contains(QStringLiteral("已不在题库中")));
    QCOMPARE(view.lastError(), errors.first().first().toString());
    // The edit stays pending and on display so it is not lost.
    QCOMPARE(view.pendingRow(), 0);
    QCOMPARE(stemAt(view, 0), QStringLiteral("改"));

    QString error;
    // close refuses while the pending row cannot be written, and the view stays open.
    QVERIFY(!view.close(&error));
    QVERIFY(view.isOpen());
    // cancelRow discards the pending edit, after which close succeeds and the view is empty.
    view.cancelRow();
    QCOMPARE(view.pendingRow(), -1);
    QVERIFY(view.close(&error));
    QCOMPARE(view.rowCount(), 0);
}

void TestQuestionTableModel::testReadOnlyBankShowsRowsButKeepsEditsItCannotWrite()
{
    BankFixture f;
    QVERIFY(f.setUp());
    f.add(0, QStringLiteral("一"));
    f.add(0, QStringLiteral("二"));
    QuestionBank bank;
    QString error;
    // The same bank file opened read-only; listing still works.
    QVERIFY2(f.reopenReadOnly(bank, &error), qPrintable(error));
    QuestionTableModel view(bank);
    QVERIFY2(view.openQuestionView(&error), qPrintable(error));
    QCOMPARE(stemAt(view, 1), QStringLiteral("二"));
    QSignalSpy errors(&view, &QuestionTableModel::errorOccurred);

    // The edit is accepted in memory, while the delete fails with the engine's read-only message.
    QVERIFY(view.setData(view.index(0, QuestionTableModel::Stem), QStringLiteral("改")));
    QVERIFY(!view.deleteQuestionAt(0, &error));
    QCOMPARE(error, QStringLiteral("attempt to write a readonly database"));
    QCOMPARE(stemAt(view, 0), QStringLiteral("改"));
    // The write on leaving fails and is reported, and the row stays pending.
    QVERIFY(!view.leaveRow(0));
    QCOMPARE(errors.size(), 1);
    QCOMPARE(errors.first().first().toString(),
             QStringLiteral("attempt to write a readonly database"));
    QCOMPARE(view.pendingRow(), 0);
    // No new row can be inserted while the pending edit is unwritten, so the row count stays 2.
    QVERIFY(!view.insertRows(2, 1)); // the pending edit must be written first
    QCOMPARE(view.rowCount(), 2);
}

void TestQuestionTableModel::testCloseWritesPendingEditsFirst()
{
    QINGHE_BANK_FIXTURE(f);
    const qint64 id = f.add(0, QStringLiteral("一"));
    QuestionTableModel view(f.bank());
    QVERIFY(view.openQuestionView());
    QVERIFY(view.setData(view.index(0, QuestionTableModel::Stem), QStringLiteral("改")));
    QString error;
    // close writes the pending edit before closing, leaving zero rows.
    QVERIFY(view.close(&error));
    QVERIFY(!view.isOpen());
    QCOMPARE(view.rowCount(), 0);
    QCOMPARE(storedQuestion(f.bank(), id).题干, QStringLiteral("改"));
}

void TestQuestionTableModel::testReopenShowsChangesMadeThroughTheBank()
{
    QINGHE_BANK_FIXTURE(f);
    f.add(0, QStringLiteral("一"), true);
    QuestionTableModel view(f.bank());
    QVERIFY(view.openQuestionView());
    QString error;

    QVERIFY(view.close(&error));
    // Bank changes made while the view is closed must show up after reopening.
    QVERIFY(f.bank().clearFixedFlags(&error));
    QVERIFY(view.openQuestionView(&error));
    QCOMPARE(view.data(view.index(0, QuestionTableModel::Fixed), Qt::CheckStateRole).toInt(),
             int(Qt::Unchecked));

    QVERIFY(view.close(&error));
    QVERIFY(f.bank().clearBank(&error));
    QVERIFY(view.openQuestionView(&error));
    QCOMPARE(view.rowCount(), 0);
}

void TestQuestionTableModel::testSearchFiltersRowsUntilCleared()
{
    QINGHE_BANK_FIXTURE(f);
    f.add(0, QStringLiteral("含有 100% 的"));
    f.add(0, QStringLiteral("1000 个"));
    f.add(2, QStringLiteral("对错"), false, QStringLiteral("百分数"));
    QuestionTableModel view(f.bank());
    QVERIFY(view.openQuestionView());
    QString error;

    // "0%" matches "含有 100% 的" but not "1000 个", so % is taken literally and not as a wildcard.
    QVERIFY(view.setSearchText(QStringLiteral("0%"), &error));
    QCOMPARE(view.rowCount(), 1);
    QCOMPARE(stemAt(view, 0), QStringLiteral("含有 100% 的"));
    // The search also matches a type's name: 判断 finds the type-2 question.
    QVERIFY(view.setSearchText(QStringLiteral("判断"), &error)); // the type's name
    QCOMPARE(view.rowCount(), 1);
    // Reopening keeps the search in force, and an empty search lists every row again.
    QVERIFY(view.openQuestionView(&error)); // reopening keeps the search
    QCOMPARE(stemAt(view, 0), QStringLiteral("对错"));
    QVERIFY(view.setSearchText(QString(), &error));
    QCOMPARE(view.rowCount(), 3);
}

// Clearing a search may list the rows it listed before the search, but never
// once the bank has changed, through this model or another program.
void TestQuestionTableModel::testClearedSearchShowsWritesMadeMeanwhile()
{
    QINGHE_BANK_FIXTURE(f);
    f.add(0, QStringLiteral("甲"));
    f.add(0, QStringLiteral("乙"));
    QuestionTableModel view(f.bank());
    QVERIFY(view.openQuestionView());
    QString error;

    QVERIFY(view.setSearchText(QStringLiteral("甲"), &error));
    // With nothing changed, clearing the search lists both rows.
    QVERIFY(view.setSearchText(QString(), &error));
    QCOMPARE(view.rowCount(), 2);

    QVERIFY(view.setSearchText(QStringLiteral("甲"), &error));
    // A delete made while the search is active must not leave 甲 in the cleared listing.
    QVERIFY(view.deleteQuestionAt(0));
    QVERIFY(view.setSearchText(QString(), &error));
    QCOMPARE(view.rowCount(), 1);
    QCOMPARE(stemAt(view, 0), QStringLiteral("乙"));

    QVERIFY(view.setSearchText(QStringLiteral("乙"), &error));
    // An insert from another program while the search is active shows up once the search is
    // cleared.
    QVERIFY(
        runOnBank(f.path(), QStringLiteral("insert into t (题型,题干) values (0,'丙')"), &error));
    QVERIFY(view.setSearchText(QString(), &error));
    QCOMPARE(view.rowCount(), 2);
    QCOMPARE(stemAt(view, 1), QStringLiteral("丙"));
}

void TestQuestionTableModel::testModelKeepsItsContractThroughEdits()
{
    QINGHE_BANK_FIXTURE(f);
    for (int i = 0; i < 300; ++i)
        f.add(i % 4, QString::number(i));
    QuestionTableModel view(f.bank());
    // QAbstractItemModelTester checks the model's signals and indexes on every change; it is
    // created before opening so it also watches the opening reset.
    QAbstractItemModelTester tester(&view, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QVERIFY(view.openQuestionView());
    QVERIFY(view.insertRows(view.rowCount(), 1));
    // Inserting at row 10 drops the still-empty row at the end, so the count rises from 300 to
    // only 301.
    QVERIFY(view.insertRows(10, 1)); // drops the first new row
    QCOMPARE(view.rowCount(), 301);
    QVERIFY(view.setData(view.index(10, QuestionTableModel::Stem), QStringLiteral("新")));
    // Editing row 200 leaves row 10, which has text, so row 10 is stored and the count stays 301.
    QVERIFY(view.setData(view.index(200, QuestionTableModel::Answer), QStringLiteral("A")));
    QCOMPARE(view.rowCount(), 301);
    QCOMPARE(stemAt(view, 10), QStringLiteral("新"));
    // The old row 10 has moved down to 11.
    QCOMPARE(stemAt(view, 11), QStringLiteral("10"));
    QVERIFY(view.deleteQuestionAt(0));
    QCOMPARE(view.rowCount(), 300);
    // The search finds the stored new row, which proves it was written.
    QVERIFY(view.setSearchText(QStringLiteral("新")));
    QCOMPARE(view.rowCount(), 1);
}

QTEST_GUILESS_MAIN(TestQuestionTableModel)
#include "tst_questiontablemodel.moc"
