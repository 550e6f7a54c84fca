/*
 * Drives the settings dialog's quota table against a bank that init fills with questions on two
 * points, some flagged, plus type 2 questions with no point. Each test builds a fresh dialog and
 * finds the table and the type 0 sum label by object name. It then edits the fourth column through
 * setCount, as a user's edit would. The checks read the rows back as bar-joined text, read the
 * stored quotas back from the bank, and require that no message box was shown.
 */
#include "bank/enginebank.h"
#include "bank/questionbank.h"
#include "compose/ui/composesettingsdialog.h"
#include "compose/ui/integeredit.h"
#include "composefixture.h"
#include "widgets/messagebox.h"

#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

using namespace Qt::StringLiterals;

// The settings dialog's page 知识点分配, on a real bank.
class TestQuotaPage : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void testPageListsEveryPointWithItsAvailableQuestions_data() { engineRows(); }
    void testPageListsEveryPointWithItsAvailableQuestions();
    void testEditedCountsAreStoredOnOkOnly_data() { engineRows(); }
    void testEditedCountsAreStoredOnOkOnly();
    void testSumBeyondTheRandomCountTurnsOrange();

private:
    // Adds count questions of one type, setting the point both when building the question and on
    // its 知识点 field. It stops at the first add that fails, so init's QVERIFY reports that failure.
    // A count of 0 adds nothing and returns true.
    static bool addWithPoint(ComposeFixture &fixture, int type, const QString &point, int count,
                             bool fixed = false);
    static QStringList rows(const QTableWidget *table);
    static void setCount(QTableWidget *table, int row, int count);

    std::unique_ptr<ComposeFixture> m_fixture;
};

bool TestQuotaPage::addWithPoint(ComposeFixture &fixture, int type, const QString &point, int count,
                                 bool fixed)
{
    for (int i = 0; i < count; ++i) {
        Question q = ComposeFixture::question(type, point, {}, fixed);
        q.知识点 = point;
        if (!fixture.add(q))
            return false;
    }
    return true;
}

// Flattens each row into the display texts of its cells joined by '|', e.g. 单选|电路|3|2 for type,
// point, available count and quota. An empty point leaves two bars side by side. Every cell of the
// table must hold an item.
QStringList TestQuotaPage::rows(const QTableWidget *table)
{
    QStringList result;
    for (int row = 0; row < table->rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < table->columnCount(); ++column)
            cells << table->item(row, column)->data(Qt::DisplayRole).toString();
        result << cells.join(u'|');
    }
    return result;
}

// Writes the quota column, index 3, with the edit role; the tests expect both the sum labels and
// the OK handling to pick up the new value.
void TestQuotaPage::setCount(QTableWidget *table, int row, int count)
{
    table->item(row, 3)->setData(Qt::EditRole, count);
}

void TestQuotaPage::init()
{
    // Clears what earlier tests recorded and answers the next box with OK, so no box can block;
    // each test still checks that none was shown.
    MessageBox::reset();
    MessageBox::setNextAnswer(QMessageBox::Ok);
    // The tests with engine rows read and store the quotas on the row's engine.
    QINGHE_COMPOSE_FIXTURE_OF_ROW(m_fixture);
    // Three available 电路 questions plus the two flagged ones below give 电路 an available count of 3
    // in the table, not 5.
    QVERIFY(addWithPoint(*m_fixture, 0, u"电路"_s, 3));
    QVERIFY(addWithPoint(*m_fixture, 0, u"电路"_s, 2, true)); // flagged: not available
    QVERIFY(addWithPoint(*m_fixture, 0, u"力学"_s, 1));
    QVERIFY(addWithPoint(*m_fixture, 2, QString(), 4));
    // Random counts in type order: 4 for type 0 and 2 for type 2. The type 0 sum label compares
    // its total against this 4.
    m_fixture->setRandomCounts(4, 0, 2, 0);
}

void TestQuotaPage::testPageListsEveryPointWithItsAvailableQuestions()
{
    QString error;
    // A quota whose questions were all deleted still shows, to be removed.
    QVERIFY(m_fixture->bank().setQuota(3, u"光学"_s, 2, &error));
    // A stored quota of 2 fills the fourth cell of the 电路 row; points without a stored quota show
    // 0.
    QVERIFY(m_fixture->bank().setQuota(0, u"电路"_s, 2, &error));
    ComposeSettingsDialog dialog(m_fixture->bank(), m_fixture->ini());
    auto *table = dialog.findChild<QTableWidget *>(u"quotaTable"_s);
    QVERIFY(table);
    // 光学 has no questions left but keeps its row with 0 available and its quota of 2. The
    // unpointed 判断 row has an empty point cell.
    QCOMPARE(rows(table), (QStringList{u"单选|力学|1|0"_s, u"单选|电路|3|2"_s, u"判断||4|0"_s,
                                       u"问答|光学|0|2"_s}));
    QVERIFY(MessageBox::shown().isEmpty());
}

void TestQuotaPage::testEditedCountsAreStoredOnOkOnly()
{
    QString error;
    {
        ComposeSettingsDialog dialog(m_fixture->bank(), m_fixture->ini());
        auto *table = dialog.findChild<QTableWidget *>(u"quotaTable"_s);
        setCount(table, 0, 1);
        // Cancelling must leave the bank with no quotas, even though a cell was edited.
        dialog.reject();
    }
    QCOMPARE(m_fixture->bank().quotas(&error), QList<Quota>());

    ComposeSettingsDialog dialog(m_fixture->bank(), m_fixture->ini());
    auto *table = dialog.findChild<QTableWidget *>(u"quotaTable"_s);
    setCount(table, 0, 1);
    setCount(table, 1, 3);
    setCount(table, 2, -2); // no quota
    // Only OK stores: rows 0 and 1 become quotas in table order, while the negative count on the
    // unpointed row stores nothing.
    dialog.findChild<QPushButton *>(u"btn_ok"_s)->click();
    QCOMPARE(m_fixture->bank().quotas(&error),
             (QList<Quota>{{0, u"力学"_s, 1}, {0, u"电路"_s, 3}}));
    QVERIFY(MessageBox::shown().isEmpty());
}

void TestQuotaPage::testSumBeyondTheRandomCountTurnsOrange()
{
    ComposeSettingsDialog dialog(m_fixture->bank(), m_fixture->ini());
    auto *table = dialog.findChild<QTableWidget *>(u"quotaTable"_s);
    // The sum label is named after its type number, here type 0.
    auto *sum = dialog.findChild<QLabel *>(u"quotaSum0"_s);
    QVERIFY(sum);
    // Captures the normal background so the later checks can tell when the warning colour is set
    // and when it is cleared.
    const QColor plain = sum->palette().color(QPalette::Window);
    setCount(table, 0, 1);
    setCount(table, 1, 3);
    // Assigned 1 + 3 = 4 equals the random count of 4 set in init, so the label keeps its plain
    // background.
    QCOMPARE(sum->text(), u"单选：已分配 4 题，随机数量 4 题"_s);
    QCOMPARE(sum->palette().color(QPalette::Window), plain);

    // Lowering the random count on its own page shows the excess here.
    dialog.findChild<IntegerEdit *>(u"random_t0"_s)->setText(u"3"_s);
    QCOMPARE(sum->text(), u"单选：已分配 4 题，随机数量 3 题（分配超出随机数量）"_s);
    QCOMPARE(sum->palette().color(QPalette::Window), QColor(255, 214, 170));
    // Lowering row 1 to 2 brings the sum to 1 + 2 = 3, within the new random count of 3, so the
    // plain background returns.
    setCount(table, 1, 2);
    QCOMPARE(sum->palette().color(QPalette::Window), plain);
}

QTEST_MAIN(TestQuotaPage)
#include "tst_quotapage.moc"
