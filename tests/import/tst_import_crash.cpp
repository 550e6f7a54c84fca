// qinghe-cli import killed outright (SIGKILL) at several points of a large
// import: whatever the moment, the bank must come back whole and exactly as it
// was, or, when the kill came after the commit, with the whole import in it.

#include "bank/bankfixture.h"
#include "bank/questionbank.h"

#include "fixtures.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

using namespace Qt::StringLiterals;
using fixtures::Row;

namespace {

constexpr int ImportedRows = 30000;
constexpr int OldQuestions = 200;

// Table t row by row, every column as stored, after the schema: enough to see
// any change the import might have left behind.
QStringList dump(const QString &path)
{
    return withBankConnection(path, [&](QSqlDatabase &db) {
        if (!db.open())
            return QStringList{u"cannot open: "_s + db.lastError().text()};
        QStringList lines;
        QSqlQuery query(db);
        query.exec(u"select type, name, sql from sqlite_master order by name"_s);
        while (query.next())
            lines << query.value(0).toString() + u' ' + query.value(1).toString() + u' ' +
                         query.value(2).toString();
        if (!query.exec(u"select * from t order by rowid"_s))
            return QStringList{u"cannot read t: "_s + query.lastError().text()};
        while (query.next()) {
            QStringList fields;
            for (int i = 0; i < query.record().count(); ++i) {
                const QVariant value = query.value(i);
                fields << (value.isNull()
                               ? u"∅"_s
                               : QString::fromLatin1(value.typeName()) + u':' + value.toString());
            }
            lines << fields.join(u'|');
        }
        return lines;
    });
}

QString integrity(const QString &path)
{
    return peek(path, u"pragma integrity_check"_s).toString();
}

} // namespace

class TestImportCrash : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void testAKilledImportLeavesTheBankAsItWas_data();
    void testAKilledImportLeavesTheBankAsItWas();

private:
    // A fresh copy of the bank with the old questions, in a folder of its own.
    QString freshBank(QTemporaryDir &dir);
    void startImport(QProcess &process, const QString &folder, bool replace);

    QTemporaryDir m_fixtures;
    QString m_workbook;
    QString m_bank;
};

void TestImportCrash::initTestCase()
{
    QVERIFY(m_fixtures.isValid());
    // Long stems: the transaction outgrows SQLite's page cache, so pages of the
    // bank file itself are overwritten long before the commit.
    QList<Row> rows;
    const QString stem(200, u'题');
    for (int n = 1; n <= ImportedRows; ++n)
        rows << Row{n, u"点"_s, u"问答"_s, QString(QString::number(n) + stem)};
    m_workbook = m_fixtures.filePath(u"large.xlsx"_s);
    QVERIFY(fixtures::writeWorkbook(m_workbook, {{QString(), fixtures::questionLayout(rows)}}, 0,
                                    true));

    m_bank = m_fixtures.filePath(u"tkb.mdb"_s);
    QString error;
    QVERIFY2(QuestionBank::create(m_bank, &error), qPrintable(error));
    QuestionBank bank;
    QVERIFY2(bank.open(m_bank, &error), qPrintable(error));
    for (int n = 1; n <= OldQuestions; ++n) {
        Question q;
        q.题号 = u"旧%1"_s.arg(n);
        q.题型 = n % 4;
        q.题干 = QString(300, u'旧');
        q.固定组卷 = n % 7 == 0;
        QVERIFY2(bank.appendQuestion(q, &error), qPrintable(error));
    }
}

QString TestImportCrash::freshBank(QTemporaryDir &dir)
{
    const QString path = dir.filePath(u"tkb.mdb"_s);
    return QFile::copy(m_bank, path) ? path : QString();
}

void TestImportCrash::startImport(QProcess &process, const QString &folder, bool replace)
{
    process.setWorkingDirectory(folder);
    QStringList args{u"import"_s};
    if (replace)
        args << u"--replace"_s;
    process.start(QStringLiteral(QINGHE_CLI_PATH), args << m_workbook);
}

void TestImportCrash::testAKilledImportLeavesTheBankAsItWas_data()
{
    QTest::addColumn<bool>("replace");
    QTest::newRow("adding") << false;
    QTest::newRow("--replace") << true;
}

void TestImportCrash::testAKilledImportLeavesTheBankAsItWas()
{
    QFETCH(bool, replace);

    // One import left to finish: how long it takes, and what it leaves.
    QTemporaryDir whole;
    const QString wholeBank = freshBank(whole);
    QVERIFY(!wholeBank.isEmpty());
    const QStringList before = dump(wholeBank);
    QVERIFY2(before.size() > OldQuestions, qPrintable(before.value(0)));
    QElapsedTimer timer;
    timer.start();
    QProcess process;
    startImport(process, whole.path(), replace);
    QVERIFY(process.waitForFinished(60000));
    const qint64 duration = timer.elapsed();
    QCOMPARE(process.exitCode(), 0);
    QCOMPARE(QString::fromUtf8(process.readAllStandardOutput()),
             u"已成功导入 %1 条记录！\n"_s.arg(ImportedRows));
    const QStringList after = dump(wholeBank);
    QCOMPARE(after.size(), before.size() + ImportedRows - (replace ? OldQuestions : 0));

    // Kills spread over the import: while the workbook opens, while rows are
    // stored (the bank's journal is then on disk), and near the end.
    int killedBefore = 0;
    int killedWhileWriting = 0;
    for (const double at : {0.05, 0.2, 0.35, 0.5, 0.65, 0.8}) {
        QTemporaryDir dir;
        const QString bank = freshBank(dir);
        QVERIFY(!bank.isEmpty());
        QProcess victim;
        startImport(victim, dir.path(), replace);
        QVERIFY(victim.waitForStarted());
        QThread::msleep(qMax<qint64>(1, qint64(duration * at)));
        const bool writing =
            QFileInfo(bank + u"-journal"_s).size() > 0 || QFileInfo(bank + u"-wal"_s).size() > 0;
        victim.kill(); // SIGKILL
        QVERIFY(victim.waitForFinished(60000));
        const bool killed = victim.exitStatus() == QProcess::CrashExit;

        const QString where = u"killed at %1 of %2 ms"_s.arg(at).arg(duration);
        QVERIFY2(integrity(bank) == u"ok"_s, qPrintable(where));
        const QStringList now = dump(bank);
        if (now == before) {
            killedBefore += killed;
            killedWhileWriting += killed && writing;
            continue;
        }
        // Only an import that got to its commit may have changed the bank,
        // and then by all its rows.
        QVERIFY2(now.size() == after.size(), qPrintable(where + u": a partial import"_s));
        QCOMPARE(now, after);
    }
    qInfo("import of %d ms; %d kills before the commit, %d while writing", int(duration),
          killedBefore, killedWhileWriting);
    // Most kills must have come before the commit, some mid-write, or the test
    // shows nothing.
    QVERIFY2(killedBefore >= 3, qPrintable(u"%1 kills before the commit"_s.arg(killedBefore)));
    QVERIFY2(killedWhileWriting >= 1, "no kill came while the rows were being stored");
}

QTEST_GUILESS_MAIN(TestImportCrash)
#include "tst_import_crash.moc"
