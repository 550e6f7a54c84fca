/*
 * Checks how PaperLauncher finds a program to open a composed paper, how it starts that program,
 * and where createPaperPath puts the paper. Each test gets a fresh temporary folder that becomes
 * the whole of PATH, so find() sees only the shell scripts that addFakeProgram writes there.
 * cleanup() puts the old PATH back. A fake program records the arguments it got in a log file, so
 * the tests can check what open() passed on. The private-folder test uses none of this and removes
 * its own folders.
 */
#include "compose/paperlauncher.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

class TestPaperLauncher : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void testFindPrefersLibreOffice_data();
    void testFindPrefersLibreOffice();
    void testOpenStartsTheProgramWithTheFileAsItIs();
    void testOpenReportsAProgramThatCannotStart();
    void testPaperPathIsInAPrivateFolderThatStays();

private:
    // A script on the test's PATH that writes its arguments, one a line, to log.
    void addFakeProgram(const QString &name, const QString &log = u"/dev/null"_s);

    // Owns the temporary folder. Replacing it in init() deletes the previous test's folder, since
    // QTemporaryDir removes itself by default.
    std::unique_ptr<QTemporaryDir> m_dir;
    QByteArray m_path;
};

void TestPaperLauncher::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // Only the temporary folder stays on PATH, so programs installed on the machine cannot change
    // which program find() picks.
    m_path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(m_dir->path()));
}

void TestPaperLauncher::cleanup()
{
    // QTest calls cleanup() after every test function, whether or not it failed, so the PATH
    // change never outlives one test.
    qputenv("PATH", m_path);
}

void TestPaperLauncher::addFakeProgram(const QString &name, const QString &log)
{
    QFile script(m_dir->filePath(name));
    QVERIFY(script.open(QIODevice::WriteOnly));
    // The arguments go to log.part first and are renamed to log only after all are written, so a
    // test that waits for the log to exist reads it whole. mv is given by its full path because
    // PATH holds only the temporary folder.
    script.write("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" +
                 QFile::encodeName(log) + "'.part\n/bin/mv '" + QFile::encodeName(log) +
                 "'.part '" + QFile::encodeName(log) + "'\n");
    script.close();
    // Without the owner's execute bit, find() passes the script over; the plain soffice in
    // testFindPrefersLibreOffice relies on this.
    QVERIFY(script.setPermissions(script.permissions() | QFile::ExeOwner));
}

// Each row lists the fake programs present, the one find() should choose, and the arguments it
// should build for a sample path. soffice wins over libreoffice, and both win over xdg-open. The
// LibreOffice names get --nologo and -n before the file, while xdg-open gets the file alone.
void TestPaperLauncher::testFindPrefersLibreOffice_data()
{
    QTest::addColumn<QStringList>("installed");
    QTest::addColumn<QString>("found");
    QTest::addColumn<QStringList>("arguments");

    const QStringList libreOfficeArguments{u"--nologo"_s, u"-n"_s, u"/tmp/x/试卷.docx"_s};
    QTest::newRow("all three") << QStringList{u"soffice"_s, u"libreoffice"_s, u"xdg-open"_s}
                               << u"soffice"_s << libreOfficeArguments;
    QTest::newRow("libreoffice") << QStringList{u"libreoffice"_s, u"xdg-open"_s} << u"libreoffice"_s
                                 << libreOfficeArguments;
    QTest::newRow("xdg-open only")
        << QStringList{u"xdg-open"_s} << u"xdg-open"_s << QStringList{u"/tmp/x/试卷.docx"_s};
    QTest::newRow("none") << QStringList() << QString() << QStringList();
}

void TestPaperLauncher::testFindPrefersLibreOffice()
{
    QFETCH(QStringList, installed);
    QFETCH(QString, found);
    QFETCH(QStringList, arguments);
    for (const QString &name : installed)
        addFakeProgram(name);
    // Not executable, so not a program.
    QFile plain(m_dir->filePath(u"soffice"_s));
    // Every row that has no executable soffice gets an empty, non-executable one, so find() must
    // check the execute bit and not only the name.
    if (!plain.exists()) {
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.close();
        QVERIFY(plain.setPermissions(QFile::ReadOwner | QFile::WriteOwner));
    }

    const auto viewer = PaperLauncher::find();
    // An empty expected name means find() must return nothing.
    if (found.isEmpty()) {
        QVERIFY(!viewer);
        return;
    }
    QVERIFY(viewer);
    // program() is the full path inside the PATH folder, not only the name.
    QCOMPARE(viewer->program(), m_dir->filePath(found));
    QCOMPARE(viewer->arguments(u"/tmp/x/试卷.docx"_s), arguments);
}

void TestPaperLauncher::testOpenStartsTheProgramWithTheFileAsItIs()
{
    const QString log = m_dir->filePath(u"args.txt"_s);
    addFakeProgram(u"soffice"_s, log);
    const auto viewer = PaperLauncher::find();
    QVERIFY(viewer);

    // Shell metacharacters must reach the program untouched.
    const QString file = m_dir->filePath(u"试 卷;$(touch pwned)'.docx"_s);
    QString error;
    // The name holds a space, a semicolon, $(...) and a quote. If open() went through a shell, the
    // touch would create pwned in the folder or in the working directory, and the last two checks
    // rule that out.
    QVERIFY2(viewer->open(file, &error), qPrintable(error));
    // The program may write its log after open() returns, so the test polls for up to ten seconds.
    // Because the script renames the log into place, a log that exists is already complete.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(log), 10000);
    QFile args(log);
    QVERIFY(args.open(QIODevice::ReadOnly));
    // The log holds one line per argument, so the whole path must arrive as a single, unsplit
    // argument.
    QCOMPARE(QString::fromUtf8(args.readAll()), u"--nologo\n-n\n"_s + file + u'\n');
    QVERIFY(!QFile::exists(m_dir->filePath(u"pwned"_s)));
    QVERIFY(!QFile::exists(QDir::current().filePath(u"pwned"_s)));
}

void TestPaperLauncher::testOpenReportsAProgramThatCannotStart()
{
    addFakeProgram(u"xdg-open"_s);
    const auto viewer = PaperLauncher::find();
    QVERIFY(viewer);
    // Deleting the program after find() chose it makes the start fail, and open() must then report
    // a reason through error.
    QVERIFY(QFile::remove(viewer->program()));
    QString error;
    QVERIFY(!viewer->open(u"/tmp/x.docx"_s, &error));
    QVERIFY(!error.isEmpty());
}

void TestPaperLauncher::testPaperPathIsInAPrivateFolderThatStays()
{
    QString error;
    // Two calls are made so the last check can show that each call gets its own folder.
    const auto first = createPaperPath(&error);
    const auto second = createPaperPath(&error);
    QVERIFY2(first && second, qPrintable(error));
    const QFileInfo paper(*first);
    QDir folder = paper.dir();
    // The guard removes both folders even when a check below returns early.
    const auto cleanUp = qScopeGuard([&] {
        folder.removeRecursively();
        QFileInfo(*second).dir().removeRecursively();
    });
    QCOMPARE(paper.fileName(), u"试卷.docx"_s);
    QVERIFY(folder.exists()); // outlives the call that made it
    // Only the path is made; the file itself is not created.
    QVERIFY(!paper.exists());
    QCOMPARE(QFileInfo(folder.path()).absolutePath(), QDir(QDir::tempPath()).absolutePath());
    const QFile::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    const QFile::Permissions ownerGroupOther = ownerOnly | QFile::ReadGroup | QFile::WriteGroup |
                                               QFile::ExeGroup | QFile::ReadOther |
                                               QFile::WriteOther | QFile::ExeOther;
    // After masking, only the permission bits remain, and they must be read, write and execute for
    // the owner and nothing for group or others.
    QCOMPARE(QFileInfo(folder.path()).permissions() & ownerGroupOther, ownerOnly);
    QVERIFY(QFileInfo(*second).dir() != folder);
}

QTEST_GUILESS_MAIN(TestPaperLauncher)
#include "tst_paperlauncher.moc"
