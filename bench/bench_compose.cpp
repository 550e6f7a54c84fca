// Times a compose command without the dialog: a paper of 400 questions (98
// drawn per type plus 2 flagged) from a bank of 1,000,000 questions, selection
// and typing, then the written .docx; then the same paper in four versions
// with the answer key, five .docx files. The bank is generated straight into
// SQLite. With a server (benchserver.h) the same bank is generated there and
// the same papers composed from it. Usage: bench_compose [questions] [runs]
#include "benchrow.h"
#include "benchserver.h"

#include "bank/questionbank.h"
#include "compose/document.h"
#include "compose/docxwriter.h"
#include "compose/paperoptions.h"
#include "compose/paperwriter.h"
#include "compose/selection.h"
#include "compose/settingsfile.h"
#include "compose/versions.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <sqlite3.h>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// The texts of question i, the same in both engines' terms.
#define QINGHE_BENCH_TEXTS                                                                                      \
    "'第'||i||'题：下列关于光合作用的说法中，正确的是哪一项？', "                       \
    "'叶绿体'||substr('一二三四五六七八九十',1,i%7), '线粒体', "                                \
    "'核糖体'||substr('一二三四五六七八九十',1,i%5), "                                             \
    "case when i%3=0 then '' else '高尔基体' end, "                                                         \
    "case when i%11=0 then '内质网' else '' end, '', "                                                       \
    "case i%4 when 0 then 'A' when 1 then 'A,C' when 2 then '正确' else '光合作用在叶绿体中进行' " \
    "end, "

// Types 1,2,3,0 for ids 1..4, and so on; ids 1 to 8 are flagged (2 per type).
// Option lengths vary with the id, so all three option layouts occur; the
// choice questions' answers are letters, so later versions shuffle them.
const char GenerateSql[] =
    "insert into t (题号,题干,A,B,C,D,E,F,答案,固定组卷,知识点,题型,解析) "
    "with recursive n(i) as (select 1 union all select i+1 from n where i < ?1) "
    "select printf('Q%07d',i), " QINGHE_BENCH_TEXTS "i<=8, '知识点'||(i%50), i%4, "
    "case when i%2=0 then '叶绿体是光合作用的场所，线粒体是呼吸作用的场所。' else '' end from n";

// GenerateSql in the server's terms: the same rows, ids and all.
const char GenerateServerSql[] =
    "insert into t (题号,题干,A,B,C,D,E,F,答案,固定组卷,知识点,题型,解析) "
    "select 'Q'||lpad(i::text,7,'0'), " QINGHE_BENCH_TEXTS
    "(i<=8)::integer, '知识点'||(i%50), i%4, "
    "case when i%2=0 then '叶绿体是光合作用的场所，线粒体是呼吸作用的场所。' else '' end "
    "from generate_series(1,?) as i";

// The compose never searches: the bench bank goes without the trigram index,
// which would only make generating it slow.
bool generateServerBank(QuestionBank &bank, const QString &location, int questions)
{
    QString error;
    // The bank is created and opened through QuestionBank, so it has the application's schema. The
    // bulk insert then goes through a separate connection.
    if (!QuestionBank::create(location, &error) || !bank.open(location, &error)) {
        std::fprintf(stderr, "server bank: %s\n", qPrintable(error));
        return false;
    }
    // The connection gets its own name so it does not take the default connection.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("gen"));
    bool ok = false;
    {
        // The location is read as a URL, and the path's leading slash is dropped to give the
        // database name. For example, /bench_compose_42 gives bench_compose_42.
        const QUrl url(location);
        db.setHostName(url.host());
        db.setPort(url.port());
        db.setUserName(url.userName());
        db.setDatabaseName(url.path().mid(1));
        QSqlQuery query(db);
        // Counted once at the end, as an import's batches count theirs.
        ok = db.open() && query.exec(QStringLiteral("drop index t_search")) &&
             query.exec(QStringLiteral("begin")) &&
             query.exec(QStringLiteral("select set_config('qinghe.appending','on',true)")) &&
             query.prepare(QString::fromUtf8(GenerateServerSql));
        // This binds questions to the single ? in GenerateServerSql. If prepare failed, ok is
        // already false and exec is never reached.
        query.addBindValue(questions);
        // t_counts is filled by type and knowledge point (a null point counts as '') inside the
        // same transaction as the rows. analyze then refreshes the planner's statistics for t.
        ok = ok && query.exec() &&
             query.exec(QStringLiteral("insert into t_counts select "
                                       "题型,coalesce(知识点,''),count(*) from t group by 1,2")) &&
             query.exec(QStringLiteral("commit")) && query.exec(QStringLiteral("analyze t"));
        if (!ok)
            std::fprintf(
                stderr, "generate on the server: %s\n",
                qPrintable(db.isOpen() ? query.lastError().text() : db.lastError().text()));
        db.close();
    }
    // The query was destroyed at the closing brace and db is emptied here, so no handle still uses
    // "gen" when removeDatabase runs. Qt warns about a connection that is still in use.
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("gen"));
    return ok;
}

// Makes the schema through QuestionBank, then writes all rows with one SQLite statement. As a
// single statement it runs in one implicit transaction.
bool generateBank(const QString &path, int questions)
{
    QString error;
    if (!QuestionBank::create(path, &error)) {
        std::fprintf(stderr, "create: %s\n", qPrintable(error));
        return false;
    }
    sqlite3 *db = nullptr;
    // sqlite3_open can hand back a handle even when it fails, so errmsg reads from it and close is
    // still called.
    if (sqlite3_open(path.toUtf8().constData(), &db) != SQLITE_OK) {
        std::fprintf(stderr, "open: %s\n", sqlite3_errmsg(db));
        sqlite3_close(db);
        return false;
    }
    sqlite3_stmt *insert = nullptr;
    // ?1 is the row count, and a single step returns SQLITE_DONE once the whole recursive insert
    // has run.
    bool ok = sqlite3_prepare_v2(db, GenerateSql, -1, &insert, nullptr) == SQLITE_OK &&
              sqlite3_bind_int(insert, 1, questions) == SQLITE_OK &&
              sqlite3_step(insert) == SQLITE_DONE;
    if (!ok)
        std::fprintf(stderr, "generate: %s\n", sqlite3_errmsg(db));
    sqlite3_finalize(insert);
    sqlite3_close(db);
    return ok;
}

double milliseconds(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

// The vector is taken by value, so sorting does not reorder the caller's. For an even count this
// is the upper middle: four values give index 2. main makes runs at least 1, so v is never empty
// here.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// This is the row count that every benchRow call reports.
qint64 bankSize = 0;
// " (server)" while the bank is on the server.
QString engine;

double minimum(const std::vector<double> &v)
{
    // Like median, this needs a non-empty vector, which runs ≥ 1 guarantees.
    return *std::min_element(v.begin(), v.end());
}

// Composes and writes runs times, each with its own seed; prints the medians.
bool timeCompose(QuestionBank &bank, const SettingsFile &ini, const VersionOptions &options,
                 const QString &paper, int runs)
{
    std::vector<double> composeTimes, writeTimes, totals;
    qsizetype paragraphs = 0;
    qint64 bytes = 0;
    QString error;
    QElapsedTimer timer;
    for (int run = 0; run < runs; ++run) {
        // Seeds 1 to runs give each run a different paper, and the same papers on every
        // invocation.
        QRandomGenerator random(quint32(run + 1));
        ComposedPapers papers;
        timer.start();
        if (!composePapers(bank, ini, random, options, &papers, &error)) {
            std::fprintf(stderr, "compose: %s\n", qPrintable(error));
            return false;
        }
        // composed covers selection and typing, and the total read below adds the writing of every
        // file.
        const double composed = milliseconds(timer);
        QList<std::pair<const Document *, QString>> files;
        for (qsizetype i = 0; i < papers.papers.size(); ++i)
            files.append({&papers.papers[i],
                          papers.papers.size() == 1 ? paper : versionFilePath(paper, int(i))});
        if (papers.key)
            files.append({&*papers.key, QFileInfo(paper).dir().filePath(u"参考答案.docx"_s)});
        for (const auto &[document, path] : files) {
            if (!writeDocx(*document, path, &error)) {
                std::fprintf(stderr, "write: %s\n", qPrintable(error));
                return false;
            }
        }
        const double total = milliseconds(timer);
        const QString what =
            options.versions == 1
                ? QStringLiteral("compose 400")
                : QStringLiteral("compose 400, %1 versions + key").arg(options.versions);
        // Each run adds two rows. The engine suffix keeps the server's rows apart from SQLite's.
        benchRow(what + QStringLiteral(": select + type") + engine, bankSize, composed);
        benchRow(what + QStringLiteral(": write .docx") + engine, bankSize, total - composed);
        composeTimes.push_back(composed);
        writeTimes.push_back(total - composed);
        totals.push_back(total);
        // These are reset on each run, so the printed paragraphs and bytes are the last run's.
        paragraphs = 0;
        bytes = 0;
        for (const auto &[document, path] : files) {
            paragraphs += document->paragraphs().size();
            bytes += QFileInfo(path).size();
        }
    }
    std::printf("%d version(s)%s: %lld paragraphs, .docx %.1f kB in all\n", options.versions,
                options.answerKey ? " and the key" : "", static_cast<long long>(paragraphs),
                double(bytes) / 1e3);
    std::printf("%d runs, median (min):\n", runs);
    std::printf("  select + type   %7.1f ms (%.1f)\n", median(composeTimes), minimum(composeTimes));
    std::printf("  write .docx     %7.1f ms (%.1f)\n", median(writeTimes), minimum(writeTimes));
    std::printf("  total           %7.1f ms (%.1f)\n", median(totals), minimum(totals));
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    // runs is clamped to at least 1, which median and minimum rely on.
    const int questions = argc > 1 ? std::atoi(argv[1]) : 1000000;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;
    bankSize = questions;
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    const QString bankPath = dir.filePath(QStringLiteral("tkb.mdb"));

    QElapsedTimer timer;
    timer.start();
    if (!generateBank(bankPath, questions))
        return 1;
    std::printf("bank: %d questions generated in %.0f ms, file %.1f MB\n", questions,
                milliseconds(timer), double(QFileInfo(bankPath).size()) / 1e6);

    // The same settings serve both SQLite timings and the server timing, so all of them compose
    // the same paper.
    SettingsFile ini(dir.filePath(QStringLiteral("lumo.ini")));
    for (int type = 0; type < QuestionTypeCount; ++type) {
        ini.writeInteger(QStringLiteral("random_t%1").arg(type), 98);
        ini.writeInteger(QStringLiteral("f%1").arg(type), 1);
    }
    ini.writeBool(QStringLiteral("EveryLine"), false);
    ini.writeInteger(QStringLiteral("OneOver"), 20);
    ini.writeInteger(QStringLiteral("AB_Lessthan"), 12);
    ini.writeInteger(QStringLiteral("All_Lessthan"), 24);
    ini.writeInteger(QStringLiteral("wdt_lineCnt"), 5);

    QuestionBank bank;
    QString error;
    if (!bank.open(bankPath, &error)) {
        std::fprintf(stderr, "open: %s\n", qPrintable(error));
        return 1;
    }

    const QString paper = dir.filePath(QStringLiteral("试卷.docx"));
    std::printf("paper: 400 questions\n");
    // A default VersionOptions gives a single paper. The second call makes four versions and the
    // key.
    if (!timeCompose(bank, ini, VersionOptions(), paper, runs))
        return 1;
    VersionOptions versions;
    versions.versions = 4;
    versions.answerKey = true;
    if (!timeCompose(bank, ini, versions, paper, runs))
        return 1;

    // Where the selection's time goes: the counts, then each type's draw.
    QRandomGenerator random(1);
    // A separate selection with seed 1 splits the draw: prepare is timed alone, then each type's
    // selectSection. The plans are thrown away.
    QuestionSelection selection(bank, ini, random);
    timer.start();
    if (!selection.prepare(&error))
        return 1;
    std::printf("the draw alone: countFixedPerType %.1f ms", milliseconds(timer));
    for (QuestionType type : AllQuestionTypes) {
        std::optional<SectionPlan> plan;
        timer.start();
        if (!selection.selectSection(type, &plan, &error))
            return 1;
        std::printf(", type %d %.1f ms", int(type), milliseconds(timer));
    }
    std::printf("\n");

    // The bank is closed before the server part, which uses a bank of its own.
    bank.close();
    // The server part runs only when benchServer() names a server.
    if (!benchServer().isEmpty()) {
        // The process id in the name keeps concurrent runs from using the same database.
        const QString database =
            QStringLiteral("bench_compose_%1").arg(QCoreApplication::applicationPid());
        const QString location = newBenchDatabase(database, &error);
        QuestionBank server;
        timer.start();
        bool ok = !location.isEmpty() && generateServerBank(server, location, questions);
        if (ok) {
            std::printf("server bank: %d questions generated in %.0f ms\n", questions,
                        milliseconds(timer));
            // From here on, timeCompose's bench rows are marked " (server)".
            engine = QStringLiteral(" (server)");
            std::printf("paper: 400 questions from the bank on the server\n");
            // Only the single-version paper is timed on the server.
            ok = timeCompose(server, ini, VersionOptions(), paper, runs);
        } else if (location.isEmpty()) {
            std::fprintf(stderr, "server: %s\n", qPrintable(error));
        }
        server.close();
        // The database is dropped whenever it was created, even when generating or composing
        // failed, before the return below.
        if (!location.isEmpty())
            dropBenchDatabase(database);
        if (!ok)
            return 1;
    }

    std::printf("peak resident memory: %.1f MB\n", peakMemoryMiB());
    return 0;
}
