// The grid's find over the real question model, where the bank names the rows
// that may hold the text: it must stop at the very cells a walk over every
// cell stops at, also for unsaved edits and letters of odd case, whichever
// engine holds the bank.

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
    // A bank on one engine shown in the grid.
    struct Shown
    {
        explicit Shown(bool server)
            : bank(server)
        {
        }
        BankFixture bank;
        std::unique_ptr<QuestionTableModel> model;
        std::unique_ptr<QuestionGrid> grid;
    };

    void show(Shown &shown);
    // The cell a walk over the shown text cells, row by row from the current
    // one, stops at first; invalid when none holds the text.
    static QModelIndex walk(const Shown &shown, const QString &text, Qt::CaseSensitivity cs,
                            bool backwards);

    // By engine: the file, then the server (none when it is not installed).
    std::unique_ptr<Shown> m_shown[2];
};

void TestGridFindBank::initTestCase()
{
    for (bool server : {false, true}) {
        if (server && PgTest::serverMissing())
            continue;
        m_shown[server] = std::make_unique<Shown>(server);
        show(*m_shown[server]);
        if (QTest::currentTestFailed())
            return;
    }
}

void TestGridFindBank::show(Shown &shown)
{
    QVERIFY(shown.bank.setUp());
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
        shown.bank.add(q);
    }
    shown.model = std::make_unique<QuestionTableModel>(shown.bank.bank());
    QVERIFY(shown.model->openQuestionView());
    shown.grid = std::make_unique<QuestionGrid>();
    shown.grid->setModel(shown.model.get());
    // An edit not yet written: only the model knows this text.
    QVERIFY(shown.model->setData(shown.model->index(25, QuestionTableModel::Answer),
                                 u"未保存的答案"_s));
}

QModelIndex TestGridFindBank::walk(const Shown &shown, const QString &text, Qt::CaseSensitivity cs,
                                   bool backwards)
{
    const QuestionGrid *grid = shown.grid.get();
    const QuestionTableModel *model = shown.model.get();
    QList<int> columns;
    for (const GridColumn &c : QuestionGrid::columns()) {
        if (c.field != u"固定组卷"_s && grid->columnOfField(c.field) >= 0)
            columns << grid->columnOfField(c.field);
    }
    QList<QModelIndex> cells;
    qsizetype current = -1;
    for (int row = 0; row < model->rowCount(); ++row) {
        for (int column : columns) {
            const QModelIndex cell = model->index(row, column);
            if (cell == grid->currentIndex())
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
    QTest::addColumn<bool>("server");
    QTest::addColumn<QString>("text");
    QTest::addColumn<Qt::CaseSensitivity>("cs");
    for (bool server : {false, true}) {
        const QString engine = server ? u"server: "_s : u"file: "_s;
        for (const QString &text : {u"地球是"_s, u"abc"_s, u"ABC"_s, u"strasse"_s, u"STRASSE"_s,
                                    u"σαβ"_s, u"xsy"_s, u"0% "_s, u"a_c"_s, u"\"hi\""_s,
                                    u"未保存"_s, u"问答"_s, u"知识点3"_s, u"无处可寻"_s}) {
            QTest::newRow(qPrintable(engine + text + u", any case"_s))
                << server << text << Qt::CaseInsensitive;
            QTest::newRow(qPrintable(engine + text + u", matching case"_s))
                << server << text << Qt::CaseSensitive;
        }
    }
}

void TestGridFindBank::testFindsWhatAWalkOverEveryCellFinds()
{
    QFETCH(bool, server);
    QFETCH(QString, text);
    QFETCH(Qt::CaseSensitivity, cs);
    if (!m_shown[server])
        QSKIP("the PostgreSQL server programs are not installed");
    const Shown &shown = *m_shown[server];
    for (bool backwards : {false, true}) {
        for (int row : {0, 13, 25, 39}) {
            shown.grid->setCurrentIndex(shown.model->index(row, QuestionTableModel::Stem));
            const QModelIndex expected = walk(shown, text, cs, backwards);
            QCOMPARE(shown.grid->findCell(text, cs, backwards), expected);
        }
    }
}

QTEST_MAIN(TestGridFindBank)
#include "tst_gridfind_bank.moc"
