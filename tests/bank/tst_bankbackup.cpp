/*
 * Checks the bank's copies and restores. backUp writes a copy of the bank file beside it, named
 * from tkb.mdb.bak- onward, and bankBackups lists the copies newest first with the number of
 * questions each holds. restoreBackup puts a copy's content back and first copies the state it
 * replaces, so a restore can itself be undone. Copies beyond BackupsKept are pruned oldest first,
 * but not the copy being restored. A bank with no questions is not copied, and a copy that cannot
 * be written, or a file that is no bank, fails with a message and leaves the bank and its folder
 * unchanged.
 */
#include "bank/bankbackup.h"
#include "bank/questionbank.h"
#include "bankfixture.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

class TestBankBackup : public QObject
{
    Q_OBJECT

private slots:
    void testDeleteThenRestoreGivesTheRowBack();
    void testOnlyTheNewestCopiesAreKept();
    void testRestoringTheOldestCopyKeepsIt();
    void testBankWithoutQuestionsIsNotCopied();
    void testCopyThatCannotBeWrittenSaysWhyAndLeavesNothing_data();
    void testCopyThatCannotBeWrittenSaysWhyAndLeavesNothing();
    void testRestoringWhatIsNoBankLeavesTheBankAsItWas();
};

void TestBankBackup::testDeleteThenRestoreGivesTheRowBack()
{
    BankFixture f;
    QVERIFY(f.setUp());
    f.add(0, u"留下"_s);
    // The second question has a newline in its stem, a fixed flag and a knowledge point, so the
    // restore must bring back each of these fields.
    const qint64 doomed = f.add(1, u"删掉的题\n第二行"_s, true, u"力学"_s);
    const QStringList before = storedRows(f.path());

    QString error;
    QVERIFY2(f.bank().backUp(&error), qPrintable(error));
    QVERIFY(f.bank().deleteQuestion(doomed, &error));
    const QList<BankBackup> copies = bankBackups(f.path());
    QCOMPARE(copies.size(), 1);
    // The copy was taken before the delete, so it counts both questions.
    QCOMPARE(copies.first().questions, 2);
    QVERIFY(QFileInfo(copies.first().path).fileName().startsWith(u"tkb.mdb.bak-"_s));

    QVERIFY2(f.bank().restoreBackup(copies.first().path, &error), qPrintable(error));
    QCOMPARE(storedRows(f.path()), before);
    // The state the restore replaced is itself kept, newest first.
    const QList<BankBackup> after = bankBackups(f.path());
    QCOMPARE(after.size(), 2);
    // Newest first: the copy made by the restore holds the 1 question left after the delete, and
    // the last entry is the restored copy, still in place.
    QCOMPARE(after.first().questions, 1);
    QCOMPARE(after.last().path, copies.first().path);

    // The bank stays usable and in WAL, for this connection and a new one.
    QVERIFY2(f.bank().appendQuestion(Question{}, &error), qPrintable(error));
    QCOMPARE(peek(f.path(), u"pragma journal_mode"_s).toString(), u"wal"_s);
    QuestionBank other;
    QVERIFY2(other.open(f.path(), &error), qPrintable(error));
    // The 2 restored questions plus the 1 appended.
    QCOMPARE(storedRows(f.path()).size(), 3);
    // No scratch files stay beside the bank.
    const QStringList left = QDir(QFileInfo(f.path()).absolutePath())
                                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    // Anything beside the bank must start with its name: its copies and the engine's side files
    // pass, any other scratch file fails.
    for (const QString &file : left)
        QVERIFY2(file.startsWith(u"tkb.mdb"_s), qPrintable(file));
}

void TestBankBackup::testOnlyTheNewestCopiesAreKept()
{
    BankFixture f;
    QVERIFY(f.setUp());
    // Made within a second or two: the names must still be distinct and ordered.
    for (int i = 1; i <= BackupsKept + 2; ++i) {
        // Each round adds one question and then copies, so copy i counts i questions.
        f.add(0, QString::number(i));
        QString error;
        QVERIFY2(f.bank().backUp(&error), qPrintable(error));
    }
    const QList<BankBackup> copies = bankBackups(f.path());
    QList<int> counts;
    for (const BankBackup &copy : copies)
        counts.append(copy.questions);
    QList<int> newest;
    for (int i = BackupsKept + 2; i > 2; --i)
        newest.append(i);
    // Only BackupsKept copies remain, newest first: the counts run from BackupsKept+2 down to 3,
    // the copies of 1 and 2 gone.
    QCOMPARE(counts, newest);
}

// The copy made before a restore must not prune the copy being restored: a
// failed restore would leave nothing to go back to.
void TestBankBackup::testRestoringTheOldestCopyKeepsIt()
{
    BankFixture f;
    QVERIFY(f.setUp());
    QString error;
    for (int i = 1; i <= BackupsKept; ++i) {
        f.add(0, QString::number(i));
        QVERIFY2(f.bank().backUp(&error), qPrintable(error));
    }
    // bankBackups lists newest first, so the last entry is the oldest, holding 1 question.
    const BankBackup oldest = bankBackups(f.path()).constLast();
    QCOMPARE(oldest.questions, 1);
    QVERIFY2(f.bank().restoreBackup(oldest.path, &error), qPrintable(error));
    // The restore's copy of the current state makes one more than BackupsKept, yet the oldest, the
    // one being restored, survives.
    QVERIFY(QFile::exists(oldest.path));
    QCOMPARE(storedRows(f.path()).size(), 1);
}

void TestBankBackup::testBankWithoutQuestionsIsNotCopied()
{
    BankFixture f;
    QVERIFY(f.setUp());
    QString error;
    // Returns true although nothing is written.
    QVERIFY(f.bank().backUp(&error));
    QVERIFY(bankBackups(f.path()).isEmpty());
}

void TestBankBackup::testCopyThatCannotBeWrittenSaysWhyAndLeavesNothing_data()
{
    QTest::addColumn<bool>("readOnlyFolder");
    QTest::addColumn<QString>("why");
    QTest::newRow("read-only folder") << true << u"只读"_s;
    QTest::newRow("file size limit reached") << false << u"磁盘"_s;
}

void TestBankBackup::testCopyThatCannotBeWrittenSaysWhyAndLeavesNothing()
{
    QFETCH(bool, readOnlyFolder);
    QFETCH(QString, why);
    BankFixture f;
    QVERIFY(f.setUp());
    // 200000 characters make the file far larger than the 64 KiB limit set below, so the copy
    // fails part-way rather than before it starts.
    f.add(0, QString(200000, u'长'));
    const QStringList before = storedRows(f.path());
    const QString folder = QFileInfo(f.path()).absolutePath();

    QString error;
    bool ok = true;
    if (readOnlyFolder) {
        // Root writes anywhere, so as root the copy is made as nobody.
        const bool root = geteuid() == 0;
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
        if (root)
            QVERIFY(setegid(65534) == 0 && seteuid(65534) == 0);
        ok = f.bank().backUp(&error);
        if (root && (seteuid(0) != 0 || setegid(0) != 0))
            qFatal("cannot become root again");
        QVERIFY(
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    } else {
        // Writing past the limit fails as on a full disk, half-way through the copy.
        rlimit old{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &old), 0);
        // SIGXFSZ is ignored so that a write past the limit fails with an error instead of ending
        // the process.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = old;
        small.rlim_cur = 64 * 1024;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        ok = f.bank().backUp(&error);
        // The old limit and handler come back before any check can return early.
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldHandler);
    }
    QVERIFY(!ok);
    QVERIFY2(error.contains(u"无法写入题库的备份"_s) && error.contains(why), qPrintable(error));
    QVERIFY(bankBackups(f.path()).isEmpty());
    // The half-written copy is gone from the folder, not just left unlisted.
    QCOMPARE(QDir(folder).entryList({u"*.bak-*"_s}, QDir::Files).size(), 0);
    QCOMPARE(storedRows(f.path()), before);
}

void TestBankBackup::testRestoringWhatIsNoBankLeavesTheBankAsItWas()
{
    BankFixture f;
    QVERIFY(f.setUp());
    f.add(0, u"原样"_s);
    const QStringList before = storedRows(f.path());
    // A name matching the backup pattern, so bankBackups lists it, but its 8192 bytes are no
    // SQLite database.
    const QString junk = QFileInfo(f.path()).absolutePath() + u"/tkb.mdb.bak-20260101-080000"_s;
    {
        QFile file(junk);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(8192, 'x'));
    }
    QString error;
    QVERIFY(!f.bank().restoreBackup(junk, &error));
    QVERIFY2(error.contains(u"题库未做任何改动"_s), qPrintable(error));
    QCOMPARE(storedRows(f.path()), before);
    // Refused before anything was written: no copy of the present state either.
    QCOMPARE(bankBackups(f.path()).size(), 1);
    // The one entry is the junk file itself, listed with -1 questions rather than a count.
    QCOMPARE(bankBackups(f.path()).first().questions, -1);
}

QTEST_GUILESS_MAIN(TestBankBackup)
#include "tst_bankbackup.moc"
