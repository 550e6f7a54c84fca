// qinghe-cli copy: a whole bank between files and servers, all or nothing.
#include "bank/banklocation.h"
#include "bank/questionbank.h"
#include "clirun.h"
#include "compose/settingsfile.h"
#include "import/fixtures.h"
#include "pgtestdb.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Every table of a bank; the full copy test compares each one column by column and row by row.
const QStringList Tables{u"tmlx"_s,
                         u"t"_s,
                         u"t_runs"_s,
                         u"t_pictures"_s,
                         u"papers"_s,
                         u"quotas"_s,
                         u"paper_questions"_s,
                         u"paper_runs"_s,
                         u"paper_media"_s,
                         u"paper_pictures"_s,
                         u"t_counts"_s};

using Run = CliRun;

// A copy of a large bank takes longer than the usual minute.
Run cli(const QString &folder, const QStringList &args)
{
    // 300000 ms, five minutes, as the timeout for runCli.
    return runCli(folder, args, {}, 300000);
}

// A connection of the test's own to a bank, to read its tables as they are.
class RawBank
{
public:
    // Each instance takes its own connection name from s_count, so source and target can be open
    // at once.
    explicit RawBank(const QString &location)
        : m_name(u"raw-%1"_s.arg(++s_count))
    {
        QString error;
        if (BankLocation::isServer(location)) {
            // Any error text from BankLocation is dropped here; a failure shows only as the
            // warning when opening.
            BankLocation::addServerConnection(m_name, location, &error);
        } else {
            QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, m_name);
            db.setDatabaseName(location);
        }
        // A failed open only warns; the later queries then fail and the comparisons report it.
        if (!db().open())
            qWarning() << "raw connection:" << db().lastError().text();
    }
    ~RawBank()
    {
        // Closed before removeDatabase, so the named connection is not removed while open.
        db().close();
        QSqlDatabase::removeDatabase(m_name);
    }

    // false asks for the handle without opening it again.
    QSqlDatabase db() const { return QSqlDatabase::database(m_name, false); }

    // Every row of the table as text, sorted: the engines order rows and type
    // numbers each their own way, the content must be the same.
    QStringList rows(const QString &table, const QStringList &columns) const
    {
        QSqlQuery query(db());
        // Column names are joined into the statement as given; callers pass names read from the
        // bank or fixed in the test.
        if (!query.exec(u"select %1 from %2"_s.arg(columns.join(u','), table)))
            qWarning() << table << query.lastError().text();
        QStringList rows;
        while (query.next()) {
            QStringList values;
            for (int i = 0; i < columns.size(); ++i) {
                const QVariant v = query.value(i);
                // Null becomes ∅ and blobs become hex, so pictures compare as text; other values
                // go through toString.
                values << (v.isNull() ? u"∅"_s
                           : v.typeId() == QMetaType::QByteArray
                               ? QString::fromLatin1(v.toByteArray().toHex())
                               : v.toString());
            }
            rows << values.join(u'|');
        }
        // Sorted, as the engines may return rows in different orders.
        rows.sort();
        return rows;
    }

    QStringList columns(const QString &table) const
    {
        const QSqlRecord record = db().record(table);
        QStringList names;
        for (int i = 0; i < record.count(); ++i)
            names << record.fieldName(i).toLower();
        return names;
    }

    // 0 when the database holds no table at all, which is how a failed copy to a server is
    // checked.
    int tableCount() const { return db().tables().size(); }

private:
    static inline int s_count = 0;
    QString m_name;
};

} // namespace

class TestBankCopy : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void testCopiesEverything_data();
    void testCopiesEverything();
    void testCopiesPicturesTooLargeForOneInsert_data();
    void testCopiesPicturesTooLargeForOneInsert();
    void testRefusesATargetThatHoldsSomething_data();
    void testRefusesATargetThatHoldsSomething();
    void testRefusesToCopyABankOntoItself();
    void testLeavesOutColumnsOnlyTheSourceHas_data();
    void testLeavesOutColumnsOnlyTheSourceHas();
    void testFailureLeavesTheTargetAsItWas_data();
    void testFailureLeavesTheTargetAsItWas();
    void testNamesANullCharacterAServerCannotHold();

private:
    // A new location of the engine: a file path in m_dir or a new database.
    QString newLocation(bool server, const QString &file);
    // A bank with questions (some formatted, with a picture), a recorded
    // paper, a quota, and a deleted last question.
    void fillBank(const QString &location);

    // Holds every file bank, workbook, settings file and paper of the test case, for the life of
    // the test object.
    QTemporaryDir m_dir;
};

void TestBankCopy::initTestCase()
{
    QVERIFY(m_dir.isValid());
}

// For a file the name is only joined to m_dir; for a server each call makes a new empty database,
// and an empty result comes with a warning for callers to check.
QString TestBankCopy::newLocation(bool server, const QString &file)
{
    if (!server)
        return m_dir.filePath(file);
    QString why;
    const QString url = PgTest::newDatabase(&why);
    if (url.isEmpty())
        qWarning() << why;
    return url;
}

void TestBankCopy::fillBank(const QString &location)
{
    const QString workbook = m_dir.filePath(u"questions.xlsx"_s);
    QList<fixtures::Row> rows;
    // Eight rows: i % 3 leaves 知识点 null for rows 3 and 6; odd rows are 单选 with answer A, even rows
    // 问答 without one; each stem holds a single quote, a double quote and a backslash to test
    // quoting on both engines.
    for (int i = 1; i <= 8; ++i)
        rows.append(fixtures::Row{u"Q%1"_s.arg(i), i % 3 ? u"力学"_s : QVariant(),
                                  i % 2 ? u"单选"_s : u"问答"_s, u"题'%1\"\\"_s.arg(i),
                                  i % 2 ? u"A"_s : QVariant(), QVariant(), u"甲"_s, u"乙"_s});
    QVERIFY(fixtures::writeWorkbook(workbook, fixtures::questionLayout(rows)));
    const QString bank = u"--bank"_s;
    // Every CLI run gets m_dir as its folder, the folder lumo.ini is written to below.
    QCOMPARE(cli(m_dir.path(), {bank, location, u"init"_s}).exitCode, 0);
    QCOMPARE(cli(m_dir.path(), {bank, location, u"import"_s,
                                QStringLiteral(QINGHE_TEST_DATA_DIR "/rich-libreoffice.xlsx")})
                 .exitCode,
             0);
    QCOMPARE(cli(m_dir.path(), {bank, location, u"import"_s, workbook}).exitCode, 0);
    QCOMPARE(cli(m_dir.path(), {bank, location, u"quota"_s, u"set"_s, u"单选"_s, u"力学"_s, u"1"_s})
                 .exitCode,
             0);
    {
        QuestionBank questions;
        QString error;
        QVERIFY2(questions.open(location, &error), qPrintable(error));
        // Every question on the paper, the formatted one too.
        SettingsFile ini(m_dir.filePath(u"lumo.ini"_s));
        // Removed first, so counts written for an earlier data row cannot linger.
        QFile::remove(ini.path());
        const auto counts = questions.countAllPerType(&error);
        QVERIFY2(counts, qPrintable(error));
        // Each type asks for as many questions as the bank holds of it, so the paper takes every
        // question, the formatted one included.
        for (const TypeCount &count : *counts)
            QVERIFY(ini.writeInteger(u"random_t%1"_s.arg(count.type), count.count));
        Question last;
        last.题型 = 2;
        last.题干 = u"删去的题"_s;
        qint64 id = 0;
        // Added and deleted after the counts were read, leaving a gap in the ids that the copy
        // must keep.
        QVERIFY2(questions.appendQuestion(last, &error, &id), qPrintable(error));
        QVERIFY2(questions.deleteQuestion(id, &error), qPrintable(error));
    }
    // This compose records the one paper that paperSummaries later expects in the target.
    const Run compose = cli(m_dir.path(), {bank, location, u"compose"_s, u"-o"_s,
                                           m_dir.filePath(u"paper.docx"_s), u"--seed"_s, u"3"_s});
    QVERIFY2(compose.exitCode == 0, qPrintable(compose.err));
}

void TestBankCopy::testCopiesEverything_data()
{
    QTest::addColumn<bool>("fromServer");
    QTest::addColumn<bool>("toServer");
    QTest::addColumn<bool>("initFirst"); // the target made by init, as the README says
    QTest::newRow("file to server") << false << true << false;
    QTest::newRow("file to server made by init") << false << true << true;
    QTest::newRow("server to file") << true << false << false;
    QTest::newRow("file to file") << false << false << false;
    QTest::newRow("server to server") << true << true << false;
}

void TestBankCopy::testCopiesEverything()
{
    QFETCH(bool, fromServer);
    QFETCH(bool, toServer);
    QFETCH(bool, initFirst);
    if ((fromServer || toServer) && PgTest::serverMissing())
        QSKIP("the PostgreSQL server is not installed");
    // The data tag, with spaces turned to dashes, keeps each row's files apart in the shared
    // m_dir.
    const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-');
    const QString from = newLocation(fromServer, tag + u"-from.mdb"_s);
    const QString to = newLocation(toServer, tag + u"-to.mdb"_s);
    // An empty server location means newDatabase failed.
    QVERIFY(!from.isEmpty() && !to.isEmpty());
    fillBank(from);
    // A failing check inside fillBank only leaves fillBank, so the test has to stop here itself.
    if (QTest::currentTestFailed())
        return;
    if (initFirst)
        QCOMPARE(cli(m_dir.path(), {u"--bank"_s, to, u"init"_s}).exitCode, 0);

    // copy takes no --bank: source and target are its two arguments.
    const Run copy = cli(m_dir.path(), {u"copy"_s, from, to});
    QVERIFY2(copy.exitCode == 0, qPrintable(copy.err));
    // Progress for table t goes to stderr; the target's display name goes to stdout.
    QVERIFY2(copy.err.contains(u"复制 t："_s), qPrintable(copy.err));
    QVERIFY(copy.out.contains(BankLocation::displayName(to)));

    {
        // Scoped, so both raw connections close before the QuestionBank objects open the same
        // banks.
        const RawBank source(from);
        const RawBank target(to);
        for (const QString &table : Tables) {
            const QStringList columns = source.columns(table);
            // An empty list would mean the source lacks the table, leaving the comparison below
            // with nothing to compare.
            QVERIFY2(!columns.isEmpty(), qPrintable(table));
            QCOMPARE(target.columns(table), columns);
            const QStringList rows = source.rows(table, columns);
            QCOMPARE(target.rows(table, columns), rows);
            // The fixture leaves nothing empty but the tables it cannot fill.
            if (table != u"paper_runs" && table != u"paper_media" && table != u"paper_pictures")
                QVERIFY2(!rows.isEmpty(), qPrintable(table));
        }
    }
    QuestionBank source;
    QuestionBank target;
    QString error;
    QVERIFY2(source.open(from, &error), qPrintable(error));
    // Both are opened through the program, so the groupings and the search below are compared as
    // the program computes them, not only as stored rows.
    QVERIFY2(target.open(to, &error), qPrintable(error));
    // What the engines keep beside the rows: the groupings, the search.
    for (int grouping = 0; grouping < 5; ++grouping)
        QCOMPARE(target.openStatistics(grouping, &error)->rows,
                 source.openStatistics(grouping, &error)->rows);
    // The search for 题'5 finds exactly one question, the fifth fixture row, in each bank.
    QCOMPARE(*target.listedIds(u"题'5"_s, &error), *source.listedIds(u"题'5"_s, &error));
    QCOMPARE(target.listedIds(u"题'5"_s, &error)->size(), 1);
    // The ids go on where they were: the deleted question's is not given again.
    Question next;
    next.题干 = u"新题"_s;
    qint64 sourceId = 0;
    qint64 targetId = 0;
    QVERIFY2(source.appendQuestion(next, &error, &sourceId), qPrintable(error));
    QVERIFY2(target.appendQuestion(next, &error, &targetId), qPrintable(error));
    // Equal ids show the target's counter goes on past the deleted question instead of giving its
    // id again.
    QCOMPARE(targetId, sourceId);
    // The single paper recorded by fillBank's compose came across.
    QCOMPARE(target.paperSummaries(&error)->size(), 1);
}

void TestBankCopy::testCopiesPicturesTooLargeForOneInsert_data()
{
    QTest::addColumn<bool>("toServer");
    QTest::newRow("to a file") << false;
    QTest::newRow("to a server") << true;
}

void TestBankCopy::testCopiesPicturesTooLargeForOneInsert()
{
    QFETCH(bool, toServer);
    if (toServer && PgTest::serverMissing())
        QSKIP("the PostgreSQL server is not installed");
    const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-');
    // The source is always a file; only the target's engine varies.
    const QString from = m_dir.filePath(tag + u"-large-from.mdb"_s);
    const QString to = newLocation(toServer, tag + u"-large-to.mdb"_s);
    QString error;
    QVERIFY2(QuestionBank::create(from, &error), qPrintable(error));
    // Pictures of megabytes each: several inserts, the last a short one.
    QList<QByteArray> pictures;
    {
        const RawBank source(from);
        QSqlQuery insert(source.db());
        QVERIFY(insert.prepare(u"insert into t_pictures (qid,field,position,type,width,height,"
                               u"cx,cy,bytes) values (1,'题干',?,'png',1,1,0,0,?)"_s));
        for (int i = 0; i < 5; ++i) {
            // 3 << 20 bytes is 3 MiB per picture, each filled with its own letter, so a mix-up or
            // a cut shows in the comparison.
            pictures.append(QByteArray(3 << 20, char('a' + i)));
            insert.bindValue(0, i);
            insert.bindValue(1, pictures.last());
            QVERIFY2(insert.exec(), qPrintable(insert.lastError().text()));
        }
    }

    const Run copy = cli(m_dir.path(), {u"copy"_s, from, to});
    QVERIFY2(copy.exitCode == 0, qPrintable(copy.err));

    const RawBank target(to);
    QSqlQuery query(target.db());
    QVERIFY(query.exec(u"select bytes from t_pictures order by position"_s));
    QList<QByteArray> copied;
    while (query.next())
        copied.append(query.value(0).toByteArray());
    // Ordered by position, the order in which they were inserted.
    QCOMPARE(copied, pictures);
}

void TestBankCopy::testRefusesATargetThatHoldsSomething_data()
{
    QTest::addColumn<bool>("toServer");
    QTest::newRow("file") << false;
    QTest::newRow("server") << true;
}

void TestBankCopy::testRefusesATargetThatHoldsSomething()
{
    QFETCH(bool, toServer);
    if (toServer && PgTest::serverMissing())
        QSKIP("the PostgreSQL server is not installed");
    // The tag goes into both names, so the file row and the server row use different source files.
    const QString tag = QString::fromLatin1(QTest::currentDataTag());
    const QString from = m_dir.filePath(u"refuse-from-%1.mdb"_s.arg(tag));
    QString error;
    QVERIFY2(QuestionBank::create(from, &error), qPrintable(error));
    const QString to = newLocation(toServer, u"refuse-to-%1.mdb"_s.arg(tag));
    QVERIFY2(QuestionBank::create(to, &error), qPrintable(error));
    {
        QuestionBank held;
        QVERIFY(held.open(to, &error));
        Question q;
        q.题干 = u"留着的题"_s;
        // The target now holds one question, which is what makes it refused.
        QVERIFY(held.appendQuestion(q, &error));
    }

    const Run copy = cli(m_dir.path(), {u"copy"_s, from, to});

    QCOMPARE(copy.exitCode, 1);
    QVERIFY2(copy.err.contains(u"未做任何改动"_s), qPrintable(copy.err));
    QuestionBank held;
    QVERIFY(held.open(to, &error));
    // The target still holds exactly the one question added before the copy.
    QCOMPARE(held.questions({}, {}, &error)->size(), 1);
}

void TestBankCopy::testRefusesToCopyABankOntoItself()
{
    // Both arguments of the copy below name this same server database.
    QINGHE_NEW_PG_DATABASE(url);
    QString error;
    QVERIFY2(QuestionBank::create(url, &error), qPrintable(error));

    const Run copy = cli(m_dir.path(), {u"copy"_s, url, url});

    QCOMPARE(copy.exitCode, 1);
    QVERIFY2(copy.err.contains(u"同一个题库"_s), qPrintable(copy.err));
}

void TestBankCopy::testLeavesOutColumnsOnlyTheSourceHas_data()
{
    QTest::addColumn<bool>("toServer");
    QTest::newRow("to a file") << false;
    QTest::newRow("to a server") << true;
}

void TestBankCopy::testLeavesOutColumnsOnlyTheSourceHas()
{
    // A bank file from someone else may carry a column whose name is SQL:
    // the copy takes only the bank's own columns, quoted.
    QFETCH(bool, toServer);
    if (toServer && PgTest::serverMissing())
        QSKIP("the PostgreSQL server is not installed");
    const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-');
    const QString from = m_dir.filePath(tag + u"-odd.mdb"_s);
    const QString to = newLocation(toServer, tag + u"-odd-to.mdb"_s);
    QVERIFY(!to.isEmpty());
    QCOMPARE(cli(m_dir.path(), {u"--bank"_s, from, u"init"_s}).exitCode, 0);
    {
        const RawBank raw(from);
        QSqlQuery query(raw.db());
        // The new column's name holds a quote, a parenthesis, a select and a comment marker;
        // spliced unquoted into a statement it would change it.
        QVERIFY2(query.exec(u"alter table t add column \"题号) select 1,2 --\" text"_s),
                 qPrintable(query.lastError().text()));
        // One row with that column filled, so there is data in it for the copy to leave out.
        QVERIFY(query.exec(u"insert into t (题型,题干,\"题号) select 1,2 --\") "
                           u"values (1,'题干','x')"_s));
    }

    const Run copy = cli(m_dir.path(), {u"copy"_s, from, to});
    QVERIFY2(copy.exitCode == 0, qPrintable(copy.err));
    const RawBank target(to);
    // columns() lowercases names, which leaves this one as it is, so contains() would find it had
    // it been copied.
    QVERIFY(!target.columns(u"t"_s).contains(u"题号) select 1,2 --"_s));
    // The row itself came across with its stem.
    QCOMPARE(target.rows(u"t"_s, {u"题干"_s}), QStringList{u"题干"_s});
}

void TestBankCopy::testFailureLeavesTheTargetAsItWas_data()
{
    QTest::addColumn<bool>("toServer");
    QTest::newRow("file") << false;
    QTest::newRow("server") << true;
}

void TestBankCopy::testFailureLeavesTheTargetAsItWas()
{
    QFETCH(bool, toServer);
    if (toServer && PgTest::serverMissing())
        QSKIP("the PostgreSQL server is not installed");
    // A bank made by hand by another tool, whose last row the copy refuses.
    QTemporaryDir dir;
    const QString from = dir.filePath(u"handmade.mdb"_s);
    {
        // Built outside the program: only t and tmlx, none of a bank's other tables.
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"handmade"_s);
        db.setDatabaseName(from);
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec(u"create table t (id integer primary key,题号 text,题干 text,A text,B text,"
                       "C text,D text,E text,F text,答案 text,固定组卷 integer,知识点 text,"
                       "题型 integer,解析 text,出处 text)"_s));
        QVERIFY(q.exec(u"create table tmlx (编号 integer primary key,类型 text)"_s));
        QVERIFY(q.exec(u"insert into tmlx values (0,'单选')"_s));
        // One transaction around the 2500 inserts.
        QVERIFY(db.transaction());
        // Only row 2500 gets 固定组卷 7, all others 0, so the refused row comes at the very end.
        for (int i = 1; i <= 2500; ++i)
            QVERIFY(q.exec(u"insert into t (题干,固定组卷,题型) values ('题%1',%2,0)"_s.arg(i).arg(
                i == 2500 ? 7 : 0)));
        QVERIFY(db.commit());
        db.close();
    }
    // After the block, so the last QSqlDatabase handle is gone before its name is removed.
    QSqlDatabase::removeDatabase(u"handmade"_s);
    const QString to = newLocation(toServer, u"failed-to.mdb"_s);
    // A file target would be created in m_dir; comparing its listing shows whether one was left
    // behind.
    const QStringList before = QDir(m_dir.path()).entryList(QDir::Files);

    // Run in dir rather than m_dir, so only the target can change m_dir's listing.
    const Run copy = cli(dir.path(), {u"copy"_s, from, to});

    QCOMPARE(copy.exitCode, 1);
    QVERIFY2(copy.err.contains(u"未做任何改动"_s), qPrintable(copy.err));
    // Rows were on their way when it failed.
    QVERIFY2(copy.err.contains(u"复制 t：2000/2500"_s), qPrintable(copy.err));
    if (toServer) {
        const RawBank target(to);
        // Not a single table on the server: those made for the copy are gone too.
        QCOMPARE(target.tableCount(), 0);
    } else {
        QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files), before);
    }
}

void TestBankCopy::testNamesANullCharacterAServerCannotHold()
{
    if (PgTest::serverMissing())
        QSKIP("the PostgreSQL server is not installed");
    const QString from = m_dir.filePath(u"null-character.mdb"_s);
    QString error;
    QVERIFY2(QuestionBank::create(from, &error), qPrintable(error));
    {
        QuestionBank bank;
        QVERIFY2(bank.open(from, &error), qPrintable(error));
        Question q;
        // QChar(0) between two characters; the append must succeed on the file, while PostgreSQL
        // text cannot hold it.
        q.题干 = u"甲"_s + QChar(0) + u"乙"_s;
        QVERIFY2(bank.appendQuestion(q, &error), qPrintable(error));
    }
    // The file name is ignored for a server location.
    const QString to = newLocation(true, QString());

    const Run copy = cli(m_dir.path(), {u"copy"_s, from, to});

    QCOMPARE(copy.exitCode, 1);
    // The message names table t and the character.
    QVERIFY2(copy.err.contains(u"t：文字中含有空字符（U+0000），服务器上的题库不能保存它"_s),
             qPrintable(copy.err));
    const RawBank target(to);
    // As with any failed copy, nothing is left on the server.
    QCOMPARE(target.tableCount(), 0);
}

QTEST_GUILESS_MAIN(TestBankCopy)
#include "tst_bankcopy.moc"
