/*
 * Exercises QuestionBank on real bank files, and on the server engine for the cases whose rows
 * come from engineRows() or from a server column of their own. The cases cover creating and
 * opening banks, the error texts for files that are not banks, read-only and locked files,
 * clearing, counting, listing, paper reads, snapshots, WAL mode, completing hand-made banks,
 * statistics, search and updates. The helpers in the anonymous namespace read and write raw bytes
 * and build a hand-made bank that has only t and tmlx. Many cases check a result both through the
 * bank's own methods and by reading the file with peek or runOnBank, so the bank cannot merely
 * agree with itself.
 */
#include "bank/questionbank.h"
#include "bank/schema.h"
#include "bankfixture.h"
#include "enginebank.h"

#include <QFile>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

#include <future>
#include <thread>

using Counts = QList<TypeCount>;
using namespace Qt::StringLiterals;

namespace {

// Returns the whole file, or an empty array when the file cannot be opened, so a missing file
// compares equal to an empty one.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Replaces the file's contents with bytes. QVERIFY inside this void helper fails the test but
// returns only from the helper, so the caller carries on.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// A bank as another tool makes it: the two tables only, flags left unset.
void makeHandMadeBank(const QString &path)
{
    // The last insert gives one row a null 固定组卷 and the other a 1, so opening must cope with a
    // null flag. The two rows get ids 1 and 2.
    for (const char *statement :
         {"create table t (id integer primary key,题号 text,题干 text,A,B,C,D,E,F,答案,"
          "固定组卷 integer,知识点 text,题型 integer,解析,出处)",
          "create table tmlx (编号 integer,类型 text)", "insert into tmlx values (0,'单选')",
          "insert into t (题干,题型,固定组卷,知识点) values "
          "('未标',0,null,'力'),('固定',0,1,'力')"})
        QVERIFY(runOnBank(path, QString::fromUtf8(statement)));
}

// Collects the ids in list order, for comparing reads that return whole questions.
QList<qint64> idsOf(const QList<Question> &questions)
{
    QList<qint64> ids;
    for (const Question &q : questions)
        ids.append(q.id);
    return ids;
}

} // namespace

class TestQuestionBank : public QObject
{
    Q_OBJECT

private slots:
    void testCreateMakesAnEmptyBankOfTheCurrentVersion();
    void testCreateRefusesAnExistingFileAndLeavesItAlone();
    void testOpenRejectsWhatIsNotABank_data();
    void testOpenRejectsWhatIsNotABank();
    void testFailedSchemaStepChangesNothing();
    void testReadOnlyBankReadsButWritesFailWithSqliteText();
    void testShortLockOfAnotherConnectionIsWaitedFor();

    void testClearBankOnEmptyBankLeavesItEmpty_data() { engineRows(); }
    void testClearBankOnEmptyBankLeavesItEmpty();
    void testClearBankRemovesQuestionsButKeepsTypes_data() { engineRows(); }
    void testClearBankRemovesQuestionsButKeepsTypes();
    void testClearFixedFlagsEmptiesTheFixedCounts_data() { engineRows(); }
    void testClearFixedFlagsEmptiesTheFixedCounts();
    void testCountsGroupEveryTypeCodeIncludingUnknownOnes_data() { engineRows(); }
    void testCountsGroupEveryTypeCodeIncludingUnknownOnes();
    void testQuestionOfUnknownTypeIsNeverListedNorSelected_data() { engineRows(); }
    void testQuestionOfUnknownTypeIsNeverListedNorSelected();
    void testAppendQuestionKeepsEveryTextVerbatim_data() { engineRows(); }
    void testAppendQuestionKeepsEveryTextVerbatim();
    void testIdsAreNeverReusedAfterClearing_data() { engineRows(); }
    void testIdsAreNeverReusedAfterClearing();
    void testFailedImportTransactionLeavesNothing_data() { engineRows(); }
    void testFailedImportTransactionLeavesNothing();

    void testPaperReadsSplitATypeIntoCandidatesAndFlagged_data() { engineRows(); }
    void testPaperReadsSplitATypeIntoCandidatesAndFlagged();
    void testQuestionsByIdsComeInTheOrderAsked_data() { engineRows(); }
    void testQuestionsByIdsComeInTheOrderAsked();
    void testSnapshotSeesOneStateWhileAnotherProgramWrites();
    void testBankIsWalSoReadersGoOnDuringAWrite_data();
    void testBankIsWalSoReadersGoOnDuringAWrite();
    void testHandMadeBankIsCompletedOnOpen();
    void testQuestionsWithoutTypeAreCounted();
    void testHandMadeBankThatCannotBeCompletedIsRefused_data();
    void testHandMadeBankThatCannotBeCompletedIsRefused();

    void testStatisticsGroupings_data();
    void testStatisticsGroupings();
    void testStatisticsOfEmptyBankHaveColumnsAndNoRows_data() { engineRows(); }
    void testStatisticsOfEmptyBankHaveColumnsAndNoRows();

    void testListedIdsSearchTakesWildcardsLiterally_data();
    void testListedIdsSearchTakesWildcardsLiterally();
    void testUpdateQuestionWritesOnlyChangedFields_data() { engineRows(); }
    void testUpdateQuestionWritesOnlyChangedFields();
    void testUpdateOfVanishedQuestionFails_data() { engineRows(); }
    void testUpdateOfVanishedQuestionFails();
};

void TestQuestionBank::testCreateMakesAnEmptyBankOfTheCurrentVersion()
{
    BankFixture f;
    QVERIFY(f.setUp());
    QString error;
    // A fresh bank has no rows, so every count list and the unfiltered listing are empty.
    QCOMPARE(f.bank().countAllPerType(&error), Counts{});
    QCOMPARE(f.bank().listedIds({}, &error), QList<qint64>{});
    // The schema version sits in user_version, and tmlx holds the four type names in code order.
    QCOMPARE(peek(f.path(), QStringLiteral("pragma user_version")).toInt(), Schema::CurrentVersion);
    QCOMPARE(peek(f.path(), QStringLiteral("select group_concat(类型,',') from tmlx order by 编号"))
                 .toString(),
             QStringLiteral("单选,多选,判断,问答"));
    // A new question takes the defaults of the table.
    f.add(2, QStringLiteral("地球是圆的"));
    // The one added question is unflagged, so the fixed counts stay empty.
    QCOMPARE(f.bank().countFixedPerType(&error), Counts{});
}

void TestQuestionBank::testCreateRefusesAnExistingFileAndLeavesItAlone()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tkb.mdb"));
    // A file that is not a bank already sits at the path. create must fail with the message and
    // leave these bytes as they were.
    writeFile(path, "precious");
    QString error;
    QVERIFY(!QuestionBank::create(path, &error));
    QCOMPARE(error, QStringLiteral("tkb.mdb 已存在，未做任何改动。"));
    QCOMPARE(readAll(path), QByteArray("precious"));
}

void TestQuestionBank::testOpenRejectsWhatIsNotABank_data()
{
    QTest::addColumn<QByteArray>("content"); // empty: no file at all
    QTest::addColumn<QString>("expected");

    // A real bank of several pages, to cut short.
    QByteArray bank;
    {
        BankFixture f;
        QVERIFY(f.setUp());
        // One transaction around the 2000 inserts keeps the setup quick. Each stem is repeated
        // five times, so the file spans many pages and a half-length copy cuts through data.
        QVERIFY(f.bank().beginTransaction(nullptr));
        for (int i = 0; i < 2000; ++i)
            f.add(i % 4, QStringLiteral("题干 %1 ").arg(i).repeated(5));
        QVERIFY(f.bank().commitTransaction(nullptr));
        f.bank().close();
        bank = readAll(f.path());
    }
    // This guards the truncated row below: a file this large is cut well past its header.
    QVERIFY(bank.size() > 100000);
    // 512 bytes that begin with the Jet signature, enough for open to name the file as an Access
    // database rather than a broken SQLite file.
    QByteArray access(512, '\0');
    access.replace(0, 19, QByteArray("\x00\x01\x00\x00Standard Jet DB", 19));
    // A real bank whose user_version is set to 9, above the program's own version, so open must
    // refuse it as newer.
    QByteArray newer = bank;
    newer[60] = 0; // user_version, big-endian at offset 60
    newer[61] = 0;
    newer[62] = 0;
    newer[63] = 9;

    // QByteArray() is null, so this row writes no file at all.
    QTest::newRow("missing") << QByteArray() << QStringLiteral("找不到题库文件");
    QTest::newRow("text file") << QByteArray("题号,题干\n1,hello\n")
                               << QStringLiteral(
                                      "tkb.mdb 不是有效的题库文件：file is not a database");
    QTest::newRow("access") << access << QStringLiteral("tkb.mdb 是 Access 数据库");
    QTest::newRow("truncated")
        << bank.left(bank.size() / 2)
        << QStringLiteral("tkb.mdb 不是有效的题库文件：database disk image is malformed");
    QTest::newRow("cut in header")
        << bank.left(50)
        << QStringLiteral("tkb.mdb 不是有效的题库文件：database disk image is malformed");
    // QByteArray("", 0) is empty but not null, so an empty file is written. SQLite opens a
    // zero-length file as a database with no tables, so the refusal comes from the missing table
    // t.
    QTest::newRow("zero bytes") << QByteArray("", 0)
                                << QStringLiteral("tkb.mdb 不是有效的题库文件：缺少表 t");
    QTest::newRow("newer version")
        << newer
        << QStringLiteral("tkb.mdb 的题库版本 9 比本程序（版本 %1）新").arg(Schema::CurrentVersion);
}

void TestQuestionBank::testOpenRejectsWhatIsNotABank()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tkb.mdb"));
    // Only a null array means no file, which keeps the zero-bytes row apart from the missing row.
    const bool missing = content.isNull();
    if (!missing)
        writeFile(path, content);

    QuestionBank bank;
    QString error;
    QVERIFY(!bank.open(path, &error));
    // The check uses contains rather than equality, so the message may carry more text around the
    // expected part.
    QVERIFY2(error.contains(expected), qPrintable(error));
    QVERIFY(!bank.isOpen());
    // A refused open must neither create a missing file nor change the bytes of an existing one.
    if (missing)
        QVERIFY(!QFile::exists(path));
    else
        QCOMPARE(readAll(path), content);
}

void TestQuestionBank::testFailedSchemaStepChangesNothing()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tkb.mdb"));
    const QString t = QStringLiteral("create table t (id integer primary key,题号,题干,A,B,C,D,E,F,"
                                     "答案,固定组卷,知识点,题型,解析,出处)");
    // This peek runs the create statement, which returns no value, and leaves a file that holds
    // table t only.
    QCOMPARE(peek(path, t), QVariant()); // a bank made by hand, without tmlx yet
    {
        // The connection is named so it can be removed after the block, once db has gone out of
        // scope. Removing it while db still lives would leave the connection in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("s"));
        db.setDatabaseName(path);
        QVERIFY(db.open());
        QString error;
        // Upgrading from version 0 tries to create t again, so the step fails. The checks below
        // show it left no new table and no raised user_version.
        QVERIFY(!Schema::upgrade(db, 0, &error));
        QCOMPARE(error, QStringLiteral("table t already exists"));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("s"));
    // Only table t is listed in sqlite_master, so nothing of the failed upgrade stayed.
    QCOMPARE(peek(path, QStringLiteral("select count(*) from sqlite_master")).toInt(), 1);
    QCOMPARE(peek(path, QStringLiteral("pragma user_version")).toInt(), 0);

    // Completed by hand, it is a bank, used as it is.
    peek(path, QStringLiteral("create table tmlx (编号 integer,类型 text)"));
    QuestionBank bank;
    QString error;
    QVERIFY2(bank.open(path, &error), qPrintable(error));
    // Once tmlx exists, open accepts the file as it is and leaves user_version at 0 instead of
    // upgrading it.
    QCOMPARE(peek(path, QStringLiteral("pragma user_version")).toInt(), 0);
}

void TestQuestionBank::testReadOnlyBankReadsButWritesFailWithSqliteText()
{
    BankFixture f;
    QVERIFY(f.setUp());
    f.add(0, QStringLiteral("一"), true);
    QuestionBank bank;
    QString error;
    QVERIFY2(f.reopenReadOnly(bank, &error), qPrintable(error));

    // Reads still work on the read-only bank: one fixed question of type 0.
    QCOMPARE(bank.countFixedPerType(&error), (Counts{{0, 1}}));
    QVERIFY(!bank.clearFixedFlags(&error));
    // The write error passes SQLite's own message through unchanged.
    QCOMPARE(error, QStringLiteral("attempt to write a readonly database"));
    error.clear();
    QVERIFY(!bank.appendQuestion(Question{}, &error));
    QCOMPARE(error, QStringLiteral("attempt to write a readonly database"));
    // The failed append added nothing, so the count is still one.
    QCOMPARE(bank.countAllPerType(&error), (Counts{{0, 1}}));
}

void TestQuestionBank::testShortLockOfAnotherConnectionIsWaitedFor()
{
    BankFixture f;
    QVERIFY(f.setUp());
    f.add(0, QStringLiteral("一"), true);

    // The promise makes the main thread wait until the other connection holds its exclusive lock.
    // That way clearFixedFlags is sure to meet the lock.
    std::promise<void> locked;
    std::thread other([&] {
        sqlite3 *db = nullptr;
        sqlite3_open(QFile::encodeName(f.path()).constData(), &db);
        sqlite3_exec(db, "begin exclusive", nullptr, nullptr, nullptr);
        locked.set_value();
        // The lock is held for 400 ms, and clearFixedFlags must wait this out instead of failing.
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        sqlite3_exec(db, "commit", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    });
    locked.get_future().wait();
    QString error;
    const bool cleared = f.bank().clearFixedFlags(&error);
    // The thread is joined before the checks, so it never outlives the fixture's file.
    other.join();
    QVERIFY2(cleared, qPrintable(error));
    QCOMPARE(f.bank().countFixedPerType(&error), Counts{});
}

void TestQuestionBank::testClearBankOnEmptyBankLeavesItEmpty()
{
    QINGHE_BANK_FIXTURE(f);
    QString error;
    QVERIFY2(f.bank().clearBank(&error), qPrintable(error));
    QCOMPARE(f.bank().countAllPerType(&error), Counts{});
}

void TestQuestionBank::testClearBankRemovesQuestionsButKeepsTypes()
{
    QINGHE_BANK_FIXTURE(f);
    f.add(0, QStringLiteral("一"), true);
    f.add(3, QStringLiteral("二"));
    QString error;
    QVERIFY(f.bank().clearBank(&error));
    QCOMPARE(f.bank().countAllPerType(&error), Counts{});
    QCOMPARE(f.bank().countFixedPerType(&error), Counts{});
    QCOMPARE(f.bank().listedIds({}, &error), QList<qint64>{});
    // Statistics of grouping 0 also have no rows once the bank is empty.
    QCOMPARE(f.bank().openStatistics(0, &error)->rows.size(), 0);

    // The type names in tmlx survive clearing, so a new question of type 2 still lists with the
    // name 判断.
    const qint64 id = f.add(2, QStringLiteral("三"));
    const auto listed = f.bank().listedQuestions({id}, &error);
    QCOMPARE(listed->size(), 1);
    QCOMPARE(listed->first().typeName, QStringLiteral("判断"));
}

void TestQuestionBank::testClearFixedFlagsEmptiesTheFixedCounts()
{
    QINGHE_BANK_FIXTURE(f);
    f.add(0, QStringLiteral("一"), true);
    f.add(0, QStringLiteral("二"), true);
    f.add(1, QStringLiteral("三"), true);
    f.add(1, QStringLiteral("四"));
    QString error;
    // Count lists come sorted by type code, with one entry per code that has rows. Codes with no
    // rows are left out.
    QCOMPARE(f.bank().countFixedPerType(&error), (Counts{{0, 2}, {1, 1}}));
    QVERIFY(f.bank().clearFixedFlags(&error));
    QCOMPARE(f.bank().countFixedPerType(&error), Counts{});
    QCOMPARE(f.bank().countAllPerType(&error), (Counts{{0, 2}, {1, 2}}));
    // After the flags are cleared, both questions of type 0 are candidates and none is fixed.
    QCOMPARE(f.bank().candidateIds(0, &error)->size(), 2);
    QCOMPARE(f.bank().fixedQuestions(0, &error)->size(), 0);
}

void TestQuestionBank::testCountsGroupEveryTypeCodeIncludingUnknownOnes()
{
    QINGHE_BANK_FIXTURE(f);
    f.add(3, QStringLiteral("a"));
    f.add(-1, QStringLiteral("填空"), true);
    f.add(0, QStringLiteral("b"), true);
    f.add(0, QStringLiteral("c"));
    f.add(7, QStringLiteral("d"));
    QString error;
    // Codes that have no name in tmlx, such as -1 and 7, are still counted and sorted with the
    // rest.
    QCOMPARE(f.bank().countAllPerType(&error), (Counts{{-1, 1}, {0, 2}, {3, 1}, {7, 1}}));
    QCOMPARE(f.bank().countFixedPerType(&error), (Counts{{-1, 1}, {0, 1}}));
}

void TestQuestionBank::testQuestionOfUnknownTypeIsNeverListedNorSelected()
{
    QINGHE_BANK_FIXTURE(f);
    const qint64 known = f.add(0, QStringLiteral("单选题"));
    f.add(-1, QStringLiteral("填空题"), true);
    f.add(-1, QStringLiteral("填空题"));
    QString error;
    // A question whose code has no name is never listed, not even for an empty search or a search
    // for its own text, yet it is still counted.
    QCOMPARE(f.bank().listedIds({}, &error), QList<qint64>{known});
    QCOMPARE(f.bank().listedIds(QStringLiteral("填空"), &error), QList<qint64>{});
    QCOMPARE(f.bank().countAllPerType(&error), (Counts{{-1, 2}, {0, 1}}));
    // No type from 0 to 3 offers the unknown-type questions as candidates or as fixed ones, even
    // though one of them is flagged.
    for (int type = 0; type < QuestionTypeCount; ++type) {
        QCOMPARE(f.bank().candidateIds(type, &error),
                 type == 0 ? QList<qint64>{known} : QList<qint64>{});
        QCOMPARE(f.bank().fixedQuestions(type, &error)->size(), 0);
    }
}

void TestQuestionBank::testAppendQuestionKeepsEveryTextVerbatim()
{
    QINGHE_BANK_FIXTURE(f);
    Question q;
    q.题号 = QStringLiteral("0'1");
    // Quotes, a statement-like text, a tab, markup, control characters and CRLF must all come back
    // unchanged.
    q.题干 = QStringLiteral("'); drop table t; --\t<w:p>&amp;</w:p>\x01\x1f\r\n末尾");
    q.A = QStringLiteral("%_\\");
    q.B = QString(); // left unset: reads as empty text
    q.C = QStringLiteral("");
    q.D = QStringLiteral("𠀀 emoji 😀");
    q.答案 = QStringLiteral("A\"B");
    q.知识点 = QStringLiteral("知识点");
    q.题型 = 1;
    q.解析 = QStringLiteral("解析");
    q.出处 = QStringLiteral("出处");
    const qint64 id = f.add(q);
    QVERIFY(id > 0);

    QString error;
    const auto listed = f.bank().listedQuestions({id}, &error);
    QVERIFY2(listed && listed->size() == 1, qPrintable(error));
    const Question &r = listed->first().question;
    QCOMPARE(r.id, id);
    // Every text field except B compares equal, including C set to an empty string. E was never
    // set on either side.
    for (auto field :
         {&Question::题号, &Question::题干, &Question::A, &Question::C, &Question::D, &Question::E,
          &Question::答案, &Question::知识点, &Question::解析, &Question::出处})
        QCOMPARE(r.*field, q.*field);
    QCOMPARE(r.B, QString());
    // 固定组卷 was never set, so the question reads back as not fixed.
    QVERIFY(!r.固定组卷);
    QCOMPARE(r.题型, 1);
    QCOMPARE(listed->first().typeName, QStringLiteral("多选"));
    // B was given as a null QString and is stored as SQL NULL, yet it reads back as an empty
    // QString.
    QVERIFY(peek(f.path(), QStringLiteral("select B is null from t")).toBool());
}

void TestQuestionBank::testIdsAreNeverReusedAfterClearing()
{
    QINGHE_BANK_FIXTURE(f);
    f.add(0, QStringLiteral("一"));
    const qint64 last = f.add(0, QStringLiteral("二"));
    QString error;
    QVERIFY(f.bank().clearBank(&error));
    // Clearing does not reset id allocation: the next id is above every id handed out before.
    QVERIFY(f.add(0, QStringLiteral("三")) > last);
}

void TestQuestionBank::testFailedImportTransactionLeavesNothing()
{
    QINGHE_BANK_FIXTURE(f);
    const qint64 kept = f.add(0, QStringLiteral("旧"));
    QString error;
    // The clearing and the new row both fall inside one transaction, so the rollback must bring
    // back the old question and drop the new one.
    QVERIFY(f.bank().beginTransaction(&error));
    QVERIFY(f.bank().clearBank(&error));
    f.add(1, QStringLiteral("新"));
    {
        // A snapshot inside the transaction neither commits nor ends it.
        const auto snapshot = f.bank().readSnapshot(&error);
        QVERIFY2(snapshot, qPrintable(error));
        // A read inside the transaction sees its own clearing, so there are no type-0 candidates;
        // the new row is type 1.
        QCOMPARE(f.bank().candidateIds(0, &error), QList<qint64>{});
    }
    f.bank().rollbackTransaction();
    // Only the question from before the transaction is left.
    QCOMPARE(f.bank().listedIds({}, &error), QList<qint64>{kept});
}

void TestQuestionBank::testPaperReadsSplitATypeIntoCandidatesAndFlagged()
{
    QINGHE_BANK_FIXTURE(f);
    const qint64 plain1 = f.add(1, QStringLiteral("p1"));
    const qint64 fixed1 = f.add(1, QStringLiteral("f1"), true);
    f.add(0, QStringLiteral("别的题型"));
    const qint64 plain2 = f.add(1, QStringLiteral("p2"));
    const qint64 fixed2 = f.add(1, QStringLiteral("f2"), true);

    QString error;
    // Candidates are the unflagged ids of the type, in id order. The flagged ones come back as
    // whole questions, also in id order, and the question of type 0 appears in neither.
    QCOMPARE(f.bank().candidateIds(1, &error), (QList<qint64>{plain1, plain2}));
    const auto fixed = f.bank().fixedQuestions(1, &error);
    QVERIFY2(fixed, qPrintable(error));
    QCOMPARE(idsOf(*fixed), (QList<qint64>{fixed1, fixed2}));
    QCOMPARE(fixed->first().题干, QStringLiteral("f1"));
    QVERIFY(fixed->first().固定组卷);
    // Type 2 has no questions, so both reads are empty.
    QCOMPARE(f.bank().candidateIds(2, &error), QList<qint64>{});
    QCOMPARE(f.bank().fixedQuestions(2, &error)->size(), 0);
}

void TestQuestionBank::testQuestionsByIdsComeInTheOrderAsked()
{
    QINGHE_BANK_FIXTURE(f);
    const qint64 a = f.add(0, QStringLiteral("a"));
    const qint64 b = f.add(-1, QStringLiteral("b")); // no type name: still read
    const qint64 c = f.add(3, QStringLiteral("c"), true);
    QString error;
    // Deleting a leaves one asked id missing, which questionsByIds skips instead of failing.
    QVERIFY(f.bank().deleteQuestion(a, &error));

    const auto rows = f.bank().questionsByIds({c, a, b}, &error);
    QVERIFY2(rows, qPrintable(error));
    // The result follows the order the ids were asked in, c before b, with the deleted a dropped.
    QCOMPARE(idsOf(*rows), (QList<qint64>{c, b}));
    QCOMPARE(rows->at(0).题干, QStringLiteral("c"));
    QCOMPARE(rows->at(0).题型, 3);
    QCOMPARE(rows->at(1).题型, -1);
    // An empty id list gives an empty result, not a failure.
    QCOMPARE(f.bank().questionsByIds({}, &error)->size(), 0);
}

void TestQuestionBank::testSnapshotSeesOneStateWhileAnotherProgramWrites()
{
    BankFixture f;
    QVERIFY(f.setUp());
    const qint64 id = f.add(0, QStringLiteral("一"));
    // A second, raw SQLite connection writes to the same file as another program would.
    sqlite3 *other = nullptr;
    QCOMPARE(sqlite3_open(QFile::encodeName(f.path()).constData(), &other), SQLITE_OK);
    const char *flag = "update t set 固定组卷=1";

    QString error;
    {
        // While the snapshot lives, reads see the state from its start, so the flag written by the
        // other connection does not show as a fixed question.
        const auto snapshot = f.bank().readSnapshot(&error);
        QVERIFY2(snapshot, qPrintable(error));
        QCOMPARE(f.bank().candidateIds(0, &error), QList<qint64>{id});
        QCOMPARE(sqlite3_exec(other, flag, nullptr, nullptr, nullptr), SQLITE_OK);
        QCOMPARE(f.bank().fixedQuestions(0, &error)->size(), 0);
    }
    sqlite3_close(other);
    // Once the snapshot ends, the flag written meanwhile is seen, and the question is no longer a
    // candidate.
    QCOMPARE(f.bank().candidateIds(0, &error), QList<qint64>{});
}

void TestQuestionBank::testBankIsWalSoReadersGoOnDuringAWrite_data()
{
    QTest::addColumn<bool>("madeInRollbackMode");
    QTest::newRow("new bank") << false;
    QTest::newRow("bank of an older program") << true;
}

void TestQuestionBank::testBankIsWalSoReadersGoOnDuringAWrite()
{
    QFETCH(bool, madeInRollbackMode);
    BankFixture f;
    QVERIFY(f.setUp());
    f.add(0, QStringLiteral("一"));
    QuestionBank bank;
    // The older-program row first switches the file to a rollback journal, so open itself must
    // turn the file to WAL.
    if (madeInRollbackMode) {
        f.bank().close();
        QVERIFY(runOnBank(f.path(), QStringLiteral("pragma journal_mode=delete")));
        QCOMPARE(peek(f.path(), QStringLiteral("pragma journal_mode")).toString(), u"delete");
    }
    QString error;
    QVERIFY2(bank.open(f.path(), &error), qPrintable(error));
    QCOMPARE(peek(f.path(), QStringLiteral("pragma journal_mode")).toString(), u"wal");

    // Another program's import, far from done: more than a cache's worth of rows.
    sqlite3 *other = nullptr;
    // begin immediate takes the write lock and leaves the transaction open. The 10-page cache
    // against 2000 rows of 2000-byte blobs makes the writer spill pages before committing, which
    // in rollback mode would lock readers out.
    QCOMPARE(sqlite3_open(QFile::encodeName(f.path()).constData(), &other), SQLITE_OK);
    QCOMPARE(sqlite3_exec(other,
                          "pragma cache_size=10; begin immediate; "
                          "insert into t (题干,题型) select zeroblob(2000),0 from "
                          "(with recursive n(i) as (select 1 union all select i+1 from n "
                          "where i<2000) select i from n)",
                          nullptr, nullptr, nullptr),
             SQLITE_OK);
    // Blocked readers would fail here once their wait ran out.
    QCOMPARE(bank.countAllPerType(&error), (Counts{{0, 1}}));
    // Statistics must also read past the open write transaction.
    QVERIFY2(bank.openStatistics(0, &error), qPrintable(error));
    // A second writer waits for the first instead of failing.
    std::thread commitLater([other] {
        // After 300 ms the other connection commits, releasing the write lock that clearFixedFlags
        // is waiting for.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        sqlite3_exec(other, "commit", nullptr, nullptr, nullptr);
    });
    const bool cleared = bank.clearFixedFlags(&error);
    commitLater.join();
    sqlite3_close(other);
    QVERIFY2(cleared, qPrintable(error));
    // The count is the one earlier question plus the 2000 rows committed by the other connection.
    QCOMPARE(bank.countAllPerType(&error), (Counts{{0, 2001}}));
}

void TestQuestionBank::testHandMadeBankIsCompletedOnOpen()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tkb.mdb"));
    makeHandMadeBank(path);
    QuestionBank bank;
    QString error;
    QVERIFY2(bank.open(path, &error), qPrintable(error));

    // The row with a null 固定组卷 (id 1) counts as a candidate, and the flagged row (id 2) as fixed.
    QCOMPARE(bank.candidateIds(0, &error), QList<qint64>{1});
    QCOMPARE(idsOf(*bank.fixedQuestions(0, &error)), QList<qint64>{2});
    // Both hand-made rows are type 0 with point 力, so every grouping has a single row with count
    // 2.
    const QList<QStringList> expected[] = {
        {{u"单选"_s, u"2"_s}},
        {{u"力"_s, u"2"_s}},
        {{u"单选"_s, u"力"_s, u"2"_s}},
        {{u"力"_s, u"单选"_s, u"2"_s}},
    };
    for (int grouping = 0; grouping < 4; ++grouping) {
        const auto table = bank.openStatistics(grouping, &error);
        QVERIFY2(table, qPrintable(error));
        QCOMPARE(table->rows, expected[grouping]);
    }
    // Completing the hand-made bank leaves seven indexes in the file.
    QCOMPARE(peek(path, u"select count(*) from sqlite_master where type='index'"_s).toInt(), 7);
    // Its own tables stay, so it stays a bank of version 0.
    QCOMPARE(peek(path, u"pragma user_version"_s).toInt(), 0);
}

// Other tools may leave 题型 unset, before the bank is first opened or after.
void TestQuestionBank::testQuestionsWithoutTypeAreCounted()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tkb.mdb"));
    makeHandMadeBank(path);
    // One null-type row is added before the first open and another after it, then the first is
    // deleted. The statistics must follow writes made while the bank is open.
    QVERIFY(runOnBank(path, u"insert into t (题干,题型) values ('无题型',null)"_s));
    QuestionBank bank;
    QString error;
    QVERIFY2(bank.open(path, &error), qPrintable(error));
    QVERIFY(runOnBank(path, u"insert into t (题干,题型) values ('又一道',null)"_s));
    QVERIFY(runOnBank(path, u"delete from t where 题干='无题型'"_s));
    const auto table = bank.openStatistics(0, &error);
    QVERIFY2(table, qPrintable(error));
    // A null 题型 is grouped as unknown type -1 and sorted before 单选 (code 0). The two 单选 rows are
    // the hand-made ones.
    const QList<QStringList> expected{{u"（未知题型 -1）"_s, u"1"_s}, {u"单选"_s, u"2"_s}};
    QCOMPARE(table->rows, expected);
}

void TestQuestionBank::testHandMadeBankThatCannotBeCompletedIsRefused_data()
{
    QTest::addColumn<QString>("obstacle");
    QTest::addColumn<QString>("cause");
    QTest::newRow("read-only") << u"read-only"_s << u"attempt to write a readonly database"_s;
    // A table that already holds a name the completion needs makes its create fail.
    QTest::newRow("a name taken by a table")
        << u"create table t_point_type (x)"_s << u"there is already a table named t_point_type"_s;
}

void TestQuestionBank::testHandMadeBankThatCannotBeCompletedIsRefused()
{
    QFETCH(QString, obstacle);
    QFETCH(QString, cause);
    BankFixture f;
    QVERIFY(f.setUp());
    f.bank().close();
    QVERIFY(QFile::remove(f.path()));
    makeHandMadeBank(f.path());

    QuestionBank bank;
    QString error;
    if (obstacle == u"read-only") {
        QVERIFY(!f.reopenReadOnly(bank, &error));
    } else {
        QVERIFY(runOnBank(f.path(), obstacle));
        QVERIFY(!bank.open(f.path(), &error));
    }
    // The message names the file and ends with SQLite's own text for the cause.
    QCOMPARE(error, u"tkb.mdb 缺少统计查询或索引，补全失败，题库未做任何改动："_s + cause);
    QVERIFY(!bank.isOpen());
    // Nothing of the completion stays: there is no index or view, and the null flag is still null.
    QCOMPARE(peek(f.path(), u"select count(*) from sqlite_master where type in ('index','view')"_s)
                 .toInt(),
             0);
    QCOMPARE(peek(f.path(), u"select count(*) from t where 固定组卷 is null"_s).toInt(), 1);
}

void TestQuestionBank::testStatisticsGroupings_data()
{
    QTest::addColumn<bool>("server");
    QTest::addColumn<int>("grouping");
    QTest::addColumn<QStringList>("columns");
    QTest::addColumn<QList<QStringList>>("rows");

    const QString unknown = QStringLiteral("（未知题型 -1）");
    const QString fn = QStringLiteral("函数");
    const QString set = QStringLiteral("集合");
    const QString single = QStringLiteral("单选");
    const QString multi = QStringLiteral("多选");
    const QString tf = QStringLiteral("判断");
    const QString type = QStringLiteral("题型");
    const QString point = QStringLiteral("知识点");
    const QString count = QStringLiteral("数量");
    const QString none;

    // Each grouping is listed for both engines with the same expected rows.
    for (const bool server : {false, true}) {
        const char *engine = server ? "server" : "file";
        // Grouping 0 is ordered by type code, with -1 first: 单选 counts a, d and g as 3, and 判断
        // counts c and f as 2.
        QTest::addRow("题型, %s", engine) << server << 0 << QStringList{type, count}
                                          << QList<QStringList>{{unknown, QStringLiteral("1")},
                                                                {single, QStringLiteral("3")},
                                                                {multi, QStringLiteral("1")},
                                                                {tf, QStringLiteral("2")}};
        // Grouping 1 sorts by point text. The empty point comes first and counts c (no point) and
        // f (empty point) together as 2.
        QTest::addRow("知识点, %s", engine) << server << 1 << QStringList{point, count}
                                            << QList<QStringList>{{none, QStringLiteral("2")},
                                                                  {fn, QStringLiteral("4")},
                                                                  {set, QStringLiteral("1")}};
        QTest::addRow("题型-知识点, %s", engine)
            << server << 2 << QStringList{type, point, count}
            << QList<QStringList>{{unknown, fn, QStringLiteral("1")},
                                  {single, fn, QStringLiteral("2")},
                                  {single, set, QStringLiteral("1")},
                                  {multi, fn, QStringLiteral("1")},
                                  {tf, none, QStringLiteral("2")}};
        QTest::addRow("知识点-题型, %s", engine)
            << server << 3 << QStringList{point, type, count}
            << QList<QStringList>{{none, tf, QStringLiteral("2")},
                                  {fn, unknown, QStringLiteral("1")},
                                  {fn, single, QStringLiteral("2")},
                                  {fn, multi, QStringLiteral("1")},
                                  {set, single, QStringLiteral("1")}};
    }
}

void TestQuestionBank::testStatisticsGroupings()
{
    QFETCH(int, grouping);
    QFETCH(QStringList, columns);
    QFETCH(QList<QStringList>, rows);
    QINGHE_BANK_FIXTURE(f);
    const QString fn = QStringLiteral("函数");
    f.add(0, QStringLiteral("a"), false, fn);
    f.add(-1, QStringLiteral("b"), false, fn);
    f.add(2, QStringLiteral("c"), false, QString()); // no point at all ...
    f.add(0, QStringLiteral("d"), true, QStringLiteral("集合"));
    f.add(1, QStringLiteral("e"), false, fn);
    f.add(2, QStringLiteral("f"), false, QStringLiteral("")); // ... counts with an empty one
    f.add(0, QStringLiteral("g"), false, fn);

    QString error;
    const auto table = f.bank().openStatistics(grouping, &error);
    QVERIFY2(table, qPrintable(error));
    QCOMPARE(table->columns, columns);
    QCOMPARE(table->rows, rows);
}

void TestQuestionBank::testStatisticsOfEmptyBankHaveColumnsAndNoRows()
{
    QINGHE_BANK_FIXTURE(f);
    QString error;
    for (int grouping = 0; grouping < 4; ++grouping) {
        const auto table = f.bank().openStatistics(grouping, &error);
        QVERIFY2(table, qPrintable(error));
        // Each grouping has at least one grouping column plus the count column.
        QVERIFY(table->columns.size() >= 2);
        QVERIFY(table->rows.isEmpty());
    }
    // A grouping number one past the last named query is refused.
    QVERIFY(!f.bank().openStatistics(int(StatisticsQueryNames.size()), &error));
}

void TestQuestionBank::testListedIdsSearchTakesWildcardsLiterally_data()
{
    QTest::addColumn<bool>("server");
    QTest::addColumn<QString>("search");
    QTest::addColumn<QList<int>>("found"); // positions of the questions below

    for (const bool server : {false, true}) {
        const char *engine = server ? "server" : "file";
        // As LIKE wildcards, % and _ would match other text: c's stem holds 500, axb and cxd,
        // which must not match 50%, a_b or c\d. Only the literal texts count.
        QTest::addRow("percent, %s", engine) << server << QStringLiteral("50%") << QList<int>{0};
        QTest::addRow("underscore, %s", engine) << server << QStringLiteral("a_b") << QList<int>{1};
        QTest::addRow("backslash, %s", engine) << server << QStringLiteral("c\\d") << QList<int>{2};
        // HELLO finds d's point hello, because ASCII letters match in any case.
        QTest::addRow("ascii case, %s", engine)
            << server << QStringLiteral("HELLO") << QList<int>{3};
        // c is type 2, so its type name 判断 is searched as well.
        QTest::addRow("type name, %s", engine) << server << QStringLiteral("判断") << QList<int>{2};
        // a holds 选项六 in option F and d holds 选项 as its answer, so the search reaches both of
        // those fields.
        QTest::addRow("option and answer, %s", engine)
            << server << QStringLiteral("选项") << QList<int>{0, 3};
        QTest::addRow("nothing, %s", engine)
            << server << QStringLiteral("无此文字") << QList<int>{};
        // No question holds a quote, and a lone quote must not break the search.
        QTest::addRow("quote, %s", engine) << server << QStringLiteral("'") << QList<int>{};
    }
}

void TestQuestionBank::testListedIdsSearchTakesWildcardsLiterally()
{
    QFETCH(QString, search);
    QFETCH(QList<int>, found);
    QINGHE_BANK_FIXTURE(f);
    Question q;
    q.题干 = QStringLiteral("提高 50% 的");
    q.F = QStringLiteral("选项六");
    const qint64 a = f.add(q);
    const qint64 b = f.add(0, QStringLiteral("a_b"));
    const qint64 c = f.add(2, QStringLiteral("c\\d 与 axb 和 500 和 cxd"));
    Question d;
    d.知识点 = QStringLiteral("hello");
    d.答案 = QStringLiteral("选项");
    const qint64 dd = f.add(d);
    const QList<qint64> all{a, b, c, dd};

    QList<qint64> expected;
    for (int i : found)
        expected.append(all[i]);
    QString error;
    QCOMPARE(f.bank().listedIds(search, &error), expected);
}

void TestQuestionBank::testUpdateQuestionWritesOnlyChangedFields()
{
    QINGHE_BANK_FIXTURE(f);
    Question q;
    q.题干 = QStringLiteral("旧题干");
    q.A = QStringLiteral("旧A");
    q.解析 = QStringLiteral("解析");
    const qint64 id = f.add(q);

    QuestionChanges c;
    c.A = QString(); // cleared in the grid: stored as empty text, not left alone
    c.固定组卷 = true;
    c.题型 = 3;
    QString error;
    QVERIFY2(f.bank().updateQuestion(id, c, &error), qPrintable(error));
    const ListedQuestion r = f.bank().listedQuestions({id}, &error)->first();
    // 题干 and 解析 were not part of the changes, so they keep their old values.
    QCOMPARE(r.question.题干, QStringLiteral("旧题干"));
    QCOMPARE(r.question.A, QString());
    QCOMPARE(r.question.解析, QStringLiteral("解析"));
    QVERIFY(r.question.固定组卷);
    // 题型 was changed to 3, so the question now lists as 问答.
    QCOMPARE(r.typeName, QStringLiteral("问答"));
    // The cleared A is stored as empty text, not as NULL.
    QVERIFY(peek(f.path(), QStringLiteral("select A is not null and A='' from t")).toBool());
}

void TestQuestionBank::testUpdateOfVanishedQuestionFails()
{
    QINGHE_BANK_FIXTURE(f);
    const qint64 id = f.add(0, QStringLiteral("x"));
    QString error;
    QVERIFY(f.bank().deleteQuestion(id, &error));
    QuestionChanges c;
    c.题干 = QStringLiteral("y");
    // Updating a deleted id fails with a message and does not create the row again.
    QVERIFY(!f.bank().updateQuestion(id, c, &error));
    QVERIFY(error.contains(QStringLiteral("已不在题库中")));
    QCOMPARE(f.bank().countAllPerType(&error), Counts{});
}

QTEST_GUILESS_MAIN(TestQuestionBank)
#include "tst_questionbank.moc"
