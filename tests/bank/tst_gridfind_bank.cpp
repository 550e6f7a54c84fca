// The grid's find over the real question model, where the bank names the rows
// that may hold the text: it must stop at the very cells a walk over every
// cell stops at, also for unsaved edits and letters of odd case.

#include "bank/ui/questiongrid.h"
#include "bank/ui/questiontablemodel.h"
#include "bankfixture.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestGridFindBank : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void testFindsWhatAWalkOverEveryCellFinds_data();
    void testFindsWhatAWalkOverEveryCellFinds();

private:
    // The cell a walk over the shown text cells, row by row from the current
    // one, stops at first; invalid when none holds the text.
    QModelIndex walk(const QString &text, Qt::CaseSensitivity cs, bool backwards) const;

    BankFixture m_bank;
    std::unique_ptr<QuestionTableModel> m_model;
    std::unique_ptr<QuestionGrid> m_grid;
};

void TestGridFindBank::initTestCase()
{
    QVERIFY(m_bank.setUp());
    const QStringList stems{u"地球是圆的"_s, u"Straße 的 ABC"_s,  u"ΣΑΒ 与 ςαβ"_s,
                            u"xſyz 长 s"_s,  u"abc 小写"_s,       u"100% 的 a_c"_s,
                            u"say \"hi\""_s, u"月亮绕着地球转"_s, u"地球是圆的吗"_s,
                            u"无关的题干"_s};
    for (int i = 0; i < 40; ++i) {
        Question q;
        q.题型 = i % 5 == 4 ? 3 : i % 3;
        q.题号 = QString::number(i + 1);
        q.题干 = stems[i % stems.size()];
        q.A = i % 7 == 0 ? u"选项 ABC"_s : u"选项"_s;
        q.知识点 = u"知识点%1"_s.arg(i % 4);
        m_bank.add(q);
    }
    m_model = std::make_unique<QuestionTableModel>(m_bank.bank());
    QVERIFY(m_model->openQuestionView());
    m_grid = std::make_unique<QuestionGrid>();
    m_grid->setModel(m_model.get());
    // An edit not yet written: only the model knows this text.
    QVERIFY(m_model->setData(m_model->index(25, QuestionTableModel::Answer), u"未保存的答案"_s));
}

QModelIndex TestGridFindBank::walk(const QString &text, Qt::CaseSensitivity cs,
                                   bool backwards) const
{
    QList<int> columns;
    for (const GridColumn &c : QuestionGrid::columns()) {
        if (c.field != u"固定组卷"_s && m_grid->columnOfField(c.field) >= 0)
            columns << m_grid->columnOfField(c.field);
    }
    QList<QModelIndex> cells;
    qsizetype current = -1;
    for (int row = 0; row < m_model->rowCount(); ++row) {
        for (int column : columns) {
            const QModelIndex cell = m_model->index(row, column);
            if (cell == m_grid->currentIndex())
                current = cells.size();
            cells << cell;
        }
    }
    const qsizetype n = cells.size();
    for (qsizetype step = 1; step <= n; ++step) {
        const QModelIndex &cell = cells[((current + (backwards ? -step : step)) % n + n) % n];
        if (cell.data().toString().contains(text, cs))
            return cell;
    }
    return {};
}

void TestGridFindBank::testFindsWhatAWalkOverEveryCellFinds_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<Qt::CaseSensitivity>("cs");
    for (const QString &text :
         {u"地球是"_s, u"abc"_s, u"ABC"_s, u"strasse"_s, u"STRASSE"_s, u"σαβ"_s, u"xsy"_s, u"0% "_s,
          u"a_c"_s, u"\"hi\""_s, u"未保存"_s, u"问答"_s, u"知识点3"_s, u"无处可寻"_s}) {
        QTest::newRow(qPrintable(text + u", any case"_s)) << text << Qt::CaseInsensitive;
        QTest::newRow(qPrintable(text + u", matching case"_s)) << text << Qt::CaseSensitive;
    }
}

void TestGridFindBank::testFindsWhatAWalkOverEveryCellFinds()
{
    QFETCH(QString, text);
    QFETCH(Qt::CaseSensitivity, cs);
    for (bool backwards : {false, true}) {
        for (int row : {0, 13, 25, 39}) {
            m_grid->setCurrentIndex(m_model->index(row, QuestionTableModel::Stem));
            const QModelIndex expected = walk(text, cs, backwards);
            QCOMPARE(m_grid->findCell(text, cs, backwards), expected);
        }
    }
}

QTEST_MAIN(TestGridFindBank)
#include "tst_gridfind_bank.moc"
