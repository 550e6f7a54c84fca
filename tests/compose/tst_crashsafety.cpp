/*
 * Checks that killing the command-line composer or the settings writer with SIGKILL leaves the
 * target file either as it was before or complete. FolderEvents watches one folder with inotify,
 * so a kill can be timed to the Nth create, modify, close-after-write or rename-into event. The
 * compose test first runs unkilled to learn the complete paper and how long the run takes before
 * its first change in the folder. It then kills at quarters of that time, and at the first and
 * second folder events. The settings test kills a writer at growing event counts and checks that
 * each file left behind is whole.
 */
#include "composefixture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <csignal>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// The changes a writer makes in one folder, told as they happen, so a test can kill
// it at a known step of its writing: a file made, written to, closed, renamed.
class FolderEvents
{
public:
    // Opens a non-blocking inotify descriptor and watches the folder for creations, modifications,
    // finished writes and renames into it; if either step fails, m_fd is -1, which isValid
    // reports.
    explicit FolderEvents(const QString &folder)
        : m_fd(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK))
    {
        if (m_fd >= 0 &&
            ::inotify_add_watch(m_fd, QFile::encodeName(folder).constData(),
                                IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_TO) < 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~FolderEvents()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // Each object owns m_fd and its destructor closes it, so a copy would close the same
    // descriptor twice.
    FolderEvents(const FolderEvents &) = delete;
    FolderEvents &operator=(const FolderEvents &) = delete;

    bool isValid() const { return m_fd >= 0; }

    // Waits until count more events happened; false when a minute passes first.
    bool waitFor(int count)
    {
        QElapsedTimer timer;
        timer.start();
        while (count > 0 && timer.elapsed() < 60000) {
            pollfd ready{m_fd, POLLIN, 0};
            // Polls in 100 ms slices so the one-minute limit is checked even while no event
            // arrives; a failed non-blocking read returns -1 and counts nothing.
            if (::poll(&ready, 1, 100) <= 0)
                continue;
            alignas(inotify_event) char buffer[4096];
            const ssize_t length = ::read(m_fd, buffer, sizeof buffer);
            // One read can hold several variable-length events, each a header plus its name; e.g.
            // a 16-byte header with len 16 moves pos by 32. Events read past count are dropped,
            // not kept for a later call.
            for (ssize_t pos = 0; pos < length && count > 0;) {
                const auto *event = reinterpret_cast<const inotify_event *>(buffer + pos);
                pos += ssize_t(sizeof(inotify_event) + event->len);
                --count;
            }
        }
        return count == 0;
    }

private:
    int m_fd;
};

// Hidden files are listed too, so a dot-named file left by a killed writer is counted.
QStringList namesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden);
}

// Gives nullopt when the file can't be opened, e.g. when it does not exist, so a missing file
// differs from an empty one.
std::optional<QByteArray> contentOf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

// SIGKILL can't be caught, so the child gets no chance to tidy up; waitForFinished reaps it before
// the folder is inspected.
void killNow(QProcess &process)
{
    ::kill(pid_t(process.processId()), SIGKILL);
    process.waitForFinished();
}

} // namespace

class TestCrashSafety : public QObject
{
    Q_OBJECT

private slots:
    void testKilledComposeLeavesTheOldPaperOrNone_data();
    void testKilledComposeLeavesTheOldPaperOrNone();
    void testKilledSettingsWriteLeavesAWholeFile();
};

void TestCrashSafety::testKilledComposeLeavesTheOldPaperOrNone_data()
{
    QTest::addColumn<bool>("oldPaper");
    QTest::newRow("no paper before") << false;
    QTest::newRow("an old paper before") << true;
}

void TestCrashSafety::testKilledComposeLeavesTheOldPaperOrNone()
{
    QFETCH(bool, oldPaper);
    ComposeFixture fixture;
    QVERIFY(fixture.isReady());
    // Questions of random text, so the paper is large and compresses little.
    QVERIFY(runOnBank(fixture.bankPath(),
                      u"insert into t (题号,题干,A,B,C,D,题型,固定组卷) "
                      "with recursive n(i) as (select 1 union all select i+1 from n where i<4000) "
                      "select i, hex(randomblob(60)), hex(randomblob(8)), hex(randomblob(8)), "
                      "hex(randomblob(8)), hex(randomblob(8)), 0, 0 from n"_s));
    fixture.setRandomCounts(4000, 0, 0, 0);
    // The paper goes to a folder of its own: only its writing shows there.
    const QString folder = fixture.path() + u"/papers"_s;
    QVERIFY(QDir().mkdir(folder));
    const QString paper = folder + u"/试卷.docx"_s;
    const QByteArray old = "an old paper, kept unless a new one is complete";
    const QStringList args{u"compose"_s, u"-o"_s, paper, u"--seed"_s, u"9"_s};

    // Empties the folder and, for the oldPaper row, writes the old text at the paper path, so
    // every run starts from the same state.
    const auto reset = [&] {
        for (const QString &name : namesIn(folder))
            QVERIFY(QFile::remove(folder + u'/' + name));
        if (oldPaper) {
            QFile file(paper);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(old), old.size());
        }
    };
    // What the paper path held before a run: the old text, or nullopt for no file.
    const std::optional<QByteArray> before = oldPaper ? std::optional(old) : std::nullopt;

    // Unkilled, for the complete paper and how long the run takes before it writes.
    reset();
    QProcess process;
    process.setWorkingDirectory(fixture.path());
    QElapsedTimer timer;
    {
        // The watch lives only in this block, so its descriptor closes at the first event;
        // composing is then the time from start to the first change in the folder.
        FolderEvents events(folder);
        QVERIFY(events.isValid());
        timer.start();
        process.start(QStringLiteral(QINGHE_CLI_PATH), args);
        QVERIFY(events.waitFor(1));
    }
    const qint64 composing = timer.elapsed();
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(process.exitCode(), 0);
    const std::optional<QByteArray> complete = contentOf(paper);
    // Over 100000 bytes, so writing the paper is not over in an instant.
    QVERIFY(complete && complete->size() > 100000);
    // Only the paper is left, with no side file from the write.
    QCOMPARE(namesIn(folder), QStringList{u"试卷.docx"_s});

    // Killed while composing, at times spread over that part of the run.
    for (int quarter = 0; quarter < 4; ++quarter) {
        reset();
        process.start(QStringLiteral(QINGHE_CLI_PATH), args);
        QVERIFY(process.waitForStarted());
        // The first sleep is 0 and the last is three quarters of composing; e.g. 800 ms gives
        // sleeps of 0, 200, 400 and 600 ms.
        QTest::qSleep(int(composing * quarter / 4));
        killNow(process);
        const std::optional<QByteArray> after = contentOf(paper);
        // Either outcome passes, since a kill late in composing may land after the paper was put
        // in place.
        QVERIFY2(after == before || after == complete, qPrintable(QString::number(quarter)));
    }

    // Killed while it writes: when the new file is made, and after its first write.
    for (const int step : {1, 2}) {
        bool killedInTime = false;
        // Up to three tries per step, because the writer may finish before the kill lands; only a
        // try that finds a side file counts as in time.
        for (int attempt = 0; attempt < 3 && !killedInTime; ++attempt) {
            reset();
            FolderEvents events(folder);
            QVERIFY(events.isValid());
            process.start(QStringLiteral(QINGHE_CLI_PATH), args);
            QVERIFY(events.waitFor(step));
            killNow(process);
            // A file left beside the paper shows the kill came before the rename.
            killedInTime =
                namesIn(folder) != QStringList{u"试卷.docx"_s} && !namesIn(folder).isEmpty();
            const std::optional<QByteArray> after = contentOf(paper);
            if (killedInTime)
                QVERIFY(after == before);
            else
                QVERIFY(after == complete);
        }
        QVERIFY2(killedInTime, "every kill came after the paper was complete");
    }
}

void TestCrashSafety::testKilledSettingsWriteLeavesAWholeFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString ini = dir.filePath(u"lumo.ini"_s);
    const QByteArray head = "[Option]\r\npad=";
    // A whole save is head, 200000 copies of one letter, '|', a version number and CRLF, where the
    // letter is 'a' plus version mod 26; e.g. version 27 needs 200000 'b's, so a torn or mixed
    // save fails.
    const auto isWhole = [&](const QByteArray &content) {
        if (!content.startsWith(head) || !content.endsWith("\r\n"))
            return false;
        const QByteArray value = content.sliced(head.size(), content.size() - head.size() - 2);
        bool ok = false;
        const int version = value.mid(200001).toInt(&ok);
        return ok && value.size() > 200001 && value[200000] == '|' &&
               value.first(200000) == QByteArray(200000, char('a' + version % 26));
    };

    // Killed at changing steps of its saves, each time on the file the last one left.
    int killsBeforeRename = 0;
    // The ini file is kept between rounds, so each writer starts from what the last kill left.
    for (const int step : {1, 2, 3, 4, 5, 7, 9, 12, 15, 19, 24, 30}) {
        FolderEvents events(dir.path());
        QVERIFY(events.isValid());
        // Counted before the writer starts, so a name added in this round marks a kill before its
        // rename.
        const qsizetype leftBefore = namesIn(dir.path()).size();
        QProcess writer;
        writer.start(QStringLiteral(SETTINGS_WRITER), {ini});
        QVERIFY(events.waitFor(step));
        killNow(writer);
        // CrashExit shows the kill, not a normal exit, ended the writer.
        QCOMPARE(writer.exitStatus(), QProcess::CrashExit);
        if (namesIn(dir.path()).size() > leftBefore)
            ++killsBeforeRename;
        const std::optional<QByteArray> content = contentOf(ini);
        QVERIFY2(!content || isWhole(*content),
                 qPrintable(u"step "_s + QString::number(step) + u": "_s +
                            QString::fromLatin1(content->left(40))));
        // Rounds of four or fewer events may leave no file; from the step-5 round on one must
        // exist.
        if (step > 4)
            QVERIFY(content);
    }
    QVERIFY2(killsBeforeRename > 0, "no kill came while a save was under way");
}

QTEST_GUILESS_MAIN(TestCrashSafety)
#include "tst_crashsafety.moc"
