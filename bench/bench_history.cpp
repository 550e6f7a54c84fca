// Times composing with the paper history: a paper of 40 questions (10 per
// type) composed and recorded on a generated bank, first with no recorded
// papers, then with 10,000 recorded papers of 40 questions each, without and
// with avoidRecent. Usage: bench_history [questions in the bank] [runs]
#include "bankgenerator.h"

#include "bank/questionbank.h"
#include "compose/paperhistory.h"
#include "compose/paperoptions.h"
#include "compose/paperwriter.h"
#include "compose/settingsfile.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <sqlite3.h>
#include <vector>

namespace {

// 10,000 papers of 40 questions each put 400,000 rows in paper_questions.
constexpr int RecordedPapers = 10000;

// In place of the papers recorded so far: 40 questions a paper, spread over
// the bank's ids, texts of a usual length.
const char RecordSql[] =
    "delete from paper_questions; delete from papers;"
    "insert into papers (id,created,title,seed,settings,versions,answer_key,question_count) "
    "with recursive n(i) as (select 1 union all select i+1 from n where i < ?1) "
    "select i,'2026-01-01 08:00:00','周测',i,'',1,0,40 from n;"
    "insert into paper_questions (paper_id,version,section,position,type,score,question_id,"
    "题干,A,B,C,D,答案,解析,option_order) "
    "with recursive p(i) as (select 1 union all select i+1 from p where i < ?1), "
    "q(j) as (select 0 union all select j+1 from q where j < 39) "
    "select i,0,j/10,j%10,j/10,2,(i*7919+j*104729)%?2+1,"
    "'第'||j||'题：下列关于光合作用的说法中，正确的是哪一项？','叶绿体','线粒体','核糖体','',"
    "'A','叶绿体是光合作用的场所。',case when j<20 then 'ABC' else '' end from p,q;";

double milliseconds(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

// RecordSql holds several statements, so each one is prepared in turn and sql is moved past it by
// the tail pointer. ?1 is RecordedPapers in each statement, and ?2, the bank's size, is bound only
// where a second parameter exists. question_id is taken modulo questions plus one, so it stays
// within 1 to questions.
bool addRecords(const QString &path, int questions)
{
    sqlite3 *db = nullptr;
    bool ok = sqlite3_open(path.toUtf8().constData(), &db) == SQLITE_OK;
    const char *sql = RecordSql;
    while (ok && *sql) {
        sqlite3_stmt *statement = nullptr;
        ok = sqlite3_prepare_v2(db, sql, -1, &statement, &sql) == SQLITE_OK;
        // prepare returns a null statement for trailing text with no statement in it, and then
        // there is nothing to step.
        if (ok && statement) {
            sqlite3_bind_int(statement, 1, RecordedPapers);
            if (sqlite3_bind_parameter_count(statement) > 1)
                sqlite3_bind_int(statement, 2, questions);
            ok = sqlite3_step(statement) == SQLITE_DONE;
        }
        // Finalizing a null statement does nothing, so this runs on every pass.
        sqlite3_finalize(statement);
    }
    if (!ok)
        std::fprintf(stderr, "records: %s\n", sqlite3_errmsg(db));
    sqlite3_close(db);
    return ok;
}

// Composes and records runs papers; the median and the slowest run.
bool timeCompose(QuestionBank &bank, const SettingsFile &ini, int runs, const char *label)
{
    // Each run also records its paper, so the history grows by runs papers on every call, and
    // later calls start from a longer history.
    std::vector<double> times;
    QString error;
    for (int run = 0; run < runs; ++run) {
        QRandomGenerator random(quint32(run + 1));
        ComposedPapers papers;
        QElapsedTimer timer;
        timer.start();
        if (!composePapers(bank, ini, random, VersionOptions(), &papers, &error) ||
            !recordPapers(bank, papers, quint32(run + 1), &error)) {
            std::fprintf(stderr, "%s: %s\n", label, qPrintable(error));
            return false;
        }
        times.push_back(milliseconds(timer));
    }
    // After sorting, the middle element is the upper median for an even count, and back() is the
    // slowest run.
    std::sort(times.begin(), times.end());
    std::printf("  %-40s median %6.1f ms, slowest %6.1f ms\n", label, times[times.size() / 2],
                times.back());
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    // The bank's size is clamped to at least 1000. addRecords uses the same count for its question
    // ids.
    const int questions = argc > 1 ? std::max(1000, std::atoi(argv[1])) : 100000;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 9;
    QTemporaryDir dir;
    const QString bankPath = dir.filePath(QStringLiteral("tkb.mdb"));
    QString error;
    if (!dir.isValid() || !generateBank(bankPath, questions, 1, &error)) {
        std::fprintf(stderr, "bank: %s\n", qPrintable(error));
        return 1;
    }
    SettingsFile ini(dir.filePath(QStringLiteral("lumo.ini")));
    // Only random_t is set, ten per type. The other settings keep whatever defaults SettingsFile
    // gives.
    for (int type = 0; type < QuestionTypeCount; ++type)
        ini.writeInteger(QStringLiteral("random_t%1").arg(type), 10);

    QuestionBank bank;
    if (!bank.open(bankPath, &error)) {
        std::fprintf(stderr, "open: %s\n", qPrintable(error));
        return 1;
    }
    std::printf("bank: %d questions; paper: 40 questions, composed and recorded; %d runs\n",
                questions, runs);
    if (!timeCompose(bank, ini, runs, "no recorded papers"))
        return 1;

    // The bank is closed while addRecords writes through its own connection. RecordSql's deletes
    // also clear the papers the first timing recorded.
    bank.close();
    QElapsedTimer timer;
    timer.start();
    if (!addRecords(bankPath, questions) || !bank.open(bankPath, &error))
        return 1;
    std::printf("history: %d papers recorded in %.0f ms, bank file %.1f MB\n", RecordedPapers,
                milliseconds(timer), double(QFileInfo(bankPath).size()) / 1e6);
    // Each value gets its own timing, and the history keeps growing by runs papers between them.
    for (int avoid : {0, 20, RecordedPapers}) {
        ini.writeInteger(QStringLiteral("avoidRecent"), avoid);
        // The label is kept in a QByteArray so that constData stays valid while timeCompose prints
        // it.
        const QByteArray label =
            QStringLiteral("%1 recorded, avoidRecent=%2").arg(RecordedPapers).arg(avoid).toUtf8();
        if (!timeCompose(bank, ini, runs, label.constData()))
            return 1;
    }
    return 0;
}
