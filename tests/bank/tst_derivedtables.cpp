// What triggers keep beside t against plain readings of every row: after each
// kind of write, every search text must find the same rows through the
// trigram index, and the statistics must count the same.

#include "bank/questionbank.h"
#include "bank/schema.h"
#include "bankfixture.h"
#include "enginebank.h"
#include "import/fixtures.h"
#include "import/importer.h"

#include <QSqlRecord>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// LIKE's idea of case: only Latin letters fold.
QString foldAscii(QString s)
{
    for (QChar &c : s) {
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + 32);
    }
    return s;
}

// The listed ids whose shown texts contain text, from every row read as it is.
QList<qint64> scanned(const QString &path, const QString &text)
{
    const QString wanted = foldAscii(text);
    return withBankConnection(path, [&](QSqlDatabase &db) {
        QList<qint64> ids;
        if (!db.open())
            return ids;
        QSqlQuery q(db);
        q.exec(u"select t.id,t.题号,t.题干,t.A,t.B,t.C,t.D,t.E,t.F,t.答案,t.知识点,tmlx.类型 "
               u"from t join tmlx on t.题型=tmlx.编号 order by t.id"_s);
        while (q.next()) {
            for (int field = 1; field <= 11; ++field) {
                if (foldAscii(q.value(field).toString()).contains(wanted)) {
                    ids.append(q.value(0).toLongLong());
                    break;
                }
            }
        }
        return ids;
    });
}

// The empty text lists every row: ids read type by type must come back in order.
// The four groupings counted over every row, in terms both engines take.
const QStringList Groupings{
    u"select coalesce(tmlx.类型,'（未知题型 '||t.题型||'）'),count(*) from t "
    u"left join tmlx on t.题型=tmlx.编号 group by t.题型,tmlx.类型 order by t.题型"_s,
    u"select coalesce(知识点,''),count(*) from t group by 1 order by 1"_s,
    u"select coalesce(tmlx.类型,'（未知题型 '||t.题型||'）'),coalesce(t.知识点,''),count(*) "
    u"from t left join tmlx on t.题型=tmlx.编号 group by t.题型,tmlx.类型,2 order by t.题型,2"_s,
    u"select coalesce(t.知识点,''),coalesce(tmlx.类型,'（未知题型 '||t.题型||'）'),count(*) "
    u"from t left join tmlx on t.题型=tmlx.编号 group by 1,t.题型,tmlx.类型 order by 1,t.题型"_s,
};

QList<QStringList> counted(const QString &path, const QString &statement)
{
    return withBankConnection(path, [&](QSqlDatabase &db) {
        QList<QStringList> rows;
        QSqlQuery q(db);
        if (!db.open() || !q.exec(statement))
            return rows;
        while (q.next()) {
            QStringList row;
            for (int c = 0; c < q.record().count(); ++c)
                row << q.value(c).toString();
            rows << row;
        }
        return rows;
    });
}

const QStringList SearchTexts{
    QString(),
    u"a"_s,
    u"题"_s,
    u"ab"_s,
    u"地球"_s,
    u"abc"_s,
    u"ABC"_s,
    u"地球是"_s,
    u"是圆的"_s,
    u"100%"_s,
    u"%"_s,
    u"_"_s,
    u"a_c"_s,
    u"50%_"_s,
    u"\""_s,
    u"say \"hi\""_s,
    u"'s"_s,
    u"it's ok"_s,
    u"\\"_s,
    u"a\\b"_s,
    u"😀😀"_s,
    u"😀😀😀"_s,
    u"判断"_s,
    u"知识点"_s,
    u"不存在的文字"_s,
    u"地球是圆的，月亮绕着地球转"_s,
    u"Straße"_s,
    u"STRASSE"_s,
    u"É"_s,
};

Question question(int type, const QString &stem, const QString &a = {}, const QString &point = {})
{
    Question q;
    q.题型 = type;
    q.题号 = u"Q-1"_s;
    q.题干 = stem;
    q.A = a;
    q.知识点 = point;
    q.答案 = u"A"_s;
    return q;
}

} // namespace

class TestDerivedTables : public QObject
{
    Q_OBJECT

private slots:
    void testAgreeWithPlainReadingsAfterEveryWrite_data() { engineRows(); }
    void testAgreeWithPlainReadingsAfterEveryWrite();
    void testOlderBankGetsThemFilledOnOpen();

private:
    // Every search text, and the file's index's own check against t.
    void compareAll(QuestionBank &bank, const QString &location, const char *after);
};

void TestDerivedTables::compareAll(QuestionBank &bank, const QString &location, const char *after)
{
    for (const QString &text : SearchTexts) {
        QString error;
        const auto ids = bank.listedIds(text, &error);
        QVERIFY2(ids, qPrintable(error));
        if (*ids != scanned(location, text))
            QFAIL(qPrintable(u"after %1, \"%2\": index and scan disagree"_s.arg(
                QString::fromUtf8(after), text)));
    }
    for (int grouping = 0; grouping < int(Groupings.size()); ++grouping) {
        QString error;
        const auto table = bank.openStatistics(grouping, &error);
        QVERIFY2(table, qPrintable(error));
        if (table->rows != counted(location, Groupings[grouping]))
            QFAIL(qPrintable(u"after %1, grouping %2: the counts differ"_s.arg(
                QString::fromUtf8(after), StatisticsQueryNames[std::size_t(grouping)])));
    }
    if (bank.isServer())
        return; // the server's index is its own business
    QString error;
    QVERIFY2(runOnBank(location,
                       u"insert into t_search (t_search,rank) values ('integrity-check',1)"_s,
                       &error),
             qPrintable(u"after "_s + QString::fromUtf8(after) + u": "_s + error));
}

void TestDerivedTables::testAgreeWithPlainReadingsAfterEveryWrite()
{
    QINGHE_ENGINE_BANK(f);
    QString error;
    const qint64 earth = f.add(question(2, u"地球是圆的，月亮绕着地球转"_s, {}, u"知识点1"_s));
    const qint64 percent = f.add(question(0, u"增长了 100% 吗"_s, u"a_c 或 50%_"_s));
    const qint64 quotes = f.add(question(3, u"He said: say \"hi\", it's ok"_s, u"a\\b"_s));
    f.add(question(1, u"abcABC 😀😀😀"_s, u"Straße"_s, u"É 知识点2"_s));
    f.add(2, u"固定的地球是圆的"_s, true);
    f.add(question(7, u"类型没有名字的地球是圆的"_s)); // not listed
    compareAll(f.bank(), f.location(), "appending");

    QuestionChanges edit;
    edit.题干 = u"改过的题干：月亮"_s;
    edit.知识点 = u"STRASSE"_s;
    QVERIFY2(f.bank().updateQuestion(earth, edit, &error), qPrintable(error));
    QuestionChanges retype;
    retype.题型 = 7;
    QVERIFY2(f.bank().updateQuestion(quotes, retype, &error), qPrintable(error));
    compareAll(f.bank(), f.location(), "editing");

    // An import, then cancelled ones: the index goes back with t.
    QTemporaryDir dir;
    const QString workbook = dir.filePath(u"题库.xlsx"_s);
    QVERIFY(fixtures::writeWorkbook(
        workbook,
        fixtures::questionLayout({
            {1, u"知识点3"_s, u"判断"_s, u"地球是圆的吗"_s, u"对"_s},
            {2, u"知识点3"_s, u"单选"_s, u"100% 的 it's"_s, u"A"_s, {}, u"abc"_s, u"_x_"_s},
        })));
    ImportResult imported = importWorkbook(f.bank(), workbook, false);
    QVERIFY2(imported.ok, qPrintable(imported.detail));
    // Cancelled after emptying the bank first: the index comes back with the rows.
    for (bool emptyFirst : {false, true}) {
        imported = importWorkbook(f.bank(), workbook, emptyFirst,
                                  [](const QString &, int) { return false; });
        QVERIFY(!imported.ok);
    }
    compareAll(f.bank(), f.location(), "importing");
    // The import fills both at once; later writes must be kept in step again.
    f.add(question(0, u"导入后的地球是圆的"_s, {}, u"知识点3"_s));
    compareAll(f.bank(), f.location(), "appending after importing");

    QVERIFY2(f.bank().deleteQuestion(percent, &error), qPrintable(error));
    compareAll(f.bank(), f.location(), "deleting");

    // Another program's write, straight to t.
    QVERIFY(runOnBank(f.location(), u"update t set A='地球是圆的' where 题型=1"_s));
    QVERIFY(runOnBank(f.location(), u"update t set id=100 where id=1"_s));
    QVERIFY(runOnBank(f.location(), u"update t set 题型=3,知识点=null where 题型=2"_s));
    compareAll(f.bank(), f.location(), "another program's writes");

    QVERIFY2(f.bank().clearBank(&error), qPrintable(error));
    compareAll(f.bank(), f.location(), "clearing");
    f.add(question(0, u"清空后的地球是圆的"_s));
    compareAll(f.bank(), f.location(), "appending after clearing");
}

void TestDerivedTables::testOlderBankGetsThemFilledOnOpen()
{
    BankFixture f;
    QVERIFY(f.setUp());
    f.add(question(0, u"地球是圆的"_s));
    f.add(question(1, u"月亮是圆的"_s));
    f.bank().close();
    // A bank of the version before the index, as the program wrote it then.
    for (const QString &statement :
         {u"drop trigger t_search_insert"_s, u"drop trigger t_search_delete"_s,
          u"drop trigger t_search_update"_s, u"drop table t_search"_s,
          u"drop trigger t_counts_insert"_s, u"drop trigger t_counts_delete"_s,
          u"drop trigger t_counts_update"_s, u"drop table t_counts"_s,
          u"pragma user_version=%1"_s.arg(Schema::CurrentVersion - 1)}) {
        QString error;
        QVERIFY2(runOnBank(f.path(), statement, &error), qPrintable(error));
    }
    QString error;
    QList<int> progress;
    QVERIFY2(f.bank().open(f.path(), &error, [&](int percent) { progress << percent; }),
             qPrintable(error));
    QVERIFY(std::is_sorted(progress.begin(), progress.end()));
    QCOMPARE(progress.value(progress.size() - 1), 100);
    QCOMPARE(f.bank().listedIds(u"是圆的"_s, &error), (QList<qint64>{1, 2}));
    compareAll(f.bank(), f.path(), "opening");
}

QTEST_GUILESS_MAIN(TestDerivedTables)
#include "tst_derivedtables.moc"
