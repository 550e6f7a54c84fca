// Generates banks of 100,000 and 1,000,000 questions and measures, each in a
// fresh process so that the peak memory is its own:
// - opening the bank and the grid's view, and reading its first screen;
// - jumping through the view, and searching it;
// - drawing a paper's 400 questions from the large bank by reading every
//   candidate id, as a draw by knowledge-point quotas does (bench_compose
//   times the usual draw, by random ids).
//
//   bench_bank [--small N] [--large N] [--dir DIR]
//   bench_bank --view BANK N | --select BANK N  (the measuring children; N questions)

#include "bankgenerator.h"
#include "benchrow.h"

#include "bank/questionbank.h"
#include "bank/ui/questiontablemodel.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

void print(const QString &line)
{
    std::printf("%s\n", line.toUtf8().constData());
    // Children started by runChild write to the same stdout through forwarded channels. Flushing
    // after every line keeps the parent's and the children's lines in order.
    std::fflush(stdout);
}

// The bank's size, for the rows of bench/run.
qint64 bankSize = 0;

// Also a row of bench/run's table.
QString ms(const QElapsedTimer &timer, const QString &what)
{
    // The labelled overload also records a row for bench/run. The plain one below only formats, so
    // steps timed with it never reach that table. bankSize is nonzero only in the child form of
    // main.
    benchRow(what, bankSize, double(timer.nsecsElapsed()) / 1e6);
    return QString::number(double(timer.nsecsElapsed()) / 1e6, 'f', 1) + QStringLiteral(" ms");
}

QString ms(const QElapsedTimer &timer)
{
    return QString::number(double(timer.nsecsElapsed()) / 1e6, 'f', 1) + QStringLiteral(" ms");
}

void fail(const QString &what, const QString &error)
{
    print(what + QStringLiteral(" failed: ") + error);
    // The exit code 1 is what runChild reads as failure, so the parent then returns 1 as well.
    std::exit(1);
}

// Reads a screen of the grid: 40 rows of every column, as a view paints them.
void readScreen(const QuestionTableModel &view, int firstRow)
{
    // rowCount is read again on each pass. If fewer than 40 rows follow firstRow, only those up to
    // the last row are read.
    for (int row = firstRow; row < std::min(firstRow + 40, view.rowCount()); ++row) {
        for (int column = 0; column < QuestionTableModel::ColumnCount; ++column) {
            const QModelIndex index = view.index(row, column);
            // The results are thrown away. The calls are made only for their cost, with both roles
            // a painted row asks for.
            view.data(index, Qt::DisplayRole);
            view.data(index, Qt::CheckStateRole);
        }
    }
}

int measureView(const QString &path)
{
    // This is printed before opening so that it can be set against the peak figures printed later.
    print(QStringLiteral("  memory before opening: %1 MiB").arg(currentMemoryMiB(), 0, 'f', 1));
    QElapsedTimer timer;
    timer.start();
    QuestionBank bank;
    QString error;
    if (!bank.open(path, &error))
        fail(QStringLiteral("open"), error);
    print(QStringLiteral("  open bank:                 ") + ms(timer, QStringLiteral("open bank")));

    timer.restart();
    QuestionTableModel view(bank);
    if (!view.openQuestionView(&error))
        fail(QStringLiteral("openQuestionView"), error);
    // The open's figure is kept and printed after the first screen, together with the row count.
    const QString open = ms(timer, QStringLiteral("open the grid's view"));
    timer.restart();
    readScreen(view, 0);
    print(
        QStringLiteral("  openQuestionView:          %1 (%2 rows)").arg(open).arg(view.rowCount()));
    print(QStringLiteral("  first screen (40 rows):    ") + ms(timer));
    print(
        QStringLiteral("  peak memory after first screen: %1 MiB").arg(peakMemoryMiB(), 0, 'f', 1));

    timer.restart();
    readScreen(view, view.rowCount() / 2);
    print(QStringLiteral("  jump to the middle:        ") + ms(timer));
    timer.restart();
    // This reads the last 40 rows.
    readScreen(view, view.rowCount() - 40);
    print(QStringLiteral("  jump to the end:           ") + ms(timer));
    timer.restart();
    // Paging in steps of 40 over 100,000 rows reads 2,500 screens.
    for (int row = 0; row < view.rowCount(); row += 40)
        readScreen(view, row);
    print(QStringLiteral("  page through every row:    ") + ms(timer));

    timer.restart();
    // The generator names knowledge points 知识点0 to 知识点59, so this text is in the bank. The timing
    // covers the search and its first screen.
    if (!view.setSearchText(QStringLiteral("知识点7"), &error))
        fail(QStringLiteral("search"), error);
    readScreen(view, 0);
    print(QStringLiteral("  search \"知识点7\":           %1 (%2 rows)")
              .arg(ms(timer, QStringLiteral("view: search “知识点7”, first screen")))
              .arg(view.rowCount()));
    timer.restart();
    // Only setSearchText is timed here. No screen is read after it.
    if (!view.setSearchText(QStringLiteral("没有这样的文字"), &error))
        fail(QStringLiteral("search"), error);
    print(QStringLiteral("  search without a match:    ") +
          ms(timer, QStringLiteral("view: search, text nowhere")));
    print(QStringLiteral("  peak memory at the end:    %1 MiB").arg(peakMemoryMiB(), 0, 'f', 1));
    return 0;
}

// Runs five timed draws, one per seed 0 to 4. Each draw reads the per-type flagged counts, a
// snapshot and every candidate id of each type. It then fetches 100 random picks per type and, for
// types that have flagged questions, those questions. After the draws it times the type counts,
// the four statistics tables and the view's first screen.
int measureSelect(const QString &path)
{
    QuestionBank bank;
    QString error;
    if (!bank.open(path, &error))
        fail(QStringLiteral("open"), error);

    QElapsedTimer timer;
    QList<double> runs;
    qsizetype drawn = 0;
    for (int run = 0; run < 5; ++run) {
        timer.restart();
        const auto fixed = bank.countFixedPerType(&error);
        if (!fixed)
            fail(QStringLiteral("countFixedPerType"), error);
        // The seed is the run's number, so the five runs differ from each other but repeat from
        // one invocation to the next.
        QRandomGenerator random{quint32(run)};
        // drawn is reset on each run, so the printed count is the last run's.
        drawn = 0;
        // The bank's reads for a paper; the draw itself (in compose) costs nothing beside them.
        const auto snapshot = bank.readSnapshot(&error);
        if (!snapshot)
            fail(QStringLiteral("readSnapshot"), error);
        for (int k = 0; k < QuestionTypeCount; ++k) {
            const auto candidates = bank.candidateIds(k, &error);
            if (!candidates)
                fail(QStringLiteral("candidateIds"), error);
            QList<qint64> picks;
            // Picks are drawn with replacement, so ids can repeat. The isEmpty test keeps bounded
            // from being asked for a number below zero.
            for (int i = 0; i < 100 && !candidates->isEmpty(); ++i)
                picks.append(
                    candidates->at(qsizetype(random.bounded(quint64(candidates->size())))));
            const auto rows = bank.questionsByIds(picks, &error);
            if (!rows)
                fail(QStringLiteral("questionsByIds"), error);
            drawn += rows->size();
            // Only whether type k appears among the flagged counts is checked, not how many it
            // has.
            const bool addFixed = std::any_of(fixed->begin(), fixed->end(),
                                              [k](const TypeCount &c) { return c.type == k; });
            if (addFixed) {
                const auto flagged = bank.fixedQuestions(k, &error);
                if (!flagged)
                    fail(QStringLiteral("fixedQuestions"), error);
                drawn += flagged->size();
            }
        }
        runs.append(double(timer.nsecsElapsed()) / 1e6);
        benchRow(QStringLiteral("bank reads for a paper of 400, every candidate id"), bankSize,
                 runs.last());
    }
    QStringList figures;
    for (double r : runs)
        figures.append(QString::number(r, 'f', 1));
    print(QStringLiteral("  draw 4 x 100 (+ fixed, %1 rows), 5 runs: %2 ms")
              .arg(drawn)
              .arg(figures.join(QStringLiteral(", "))));

    timer.restart();
    if (!bank.countAllPerType(&error))
        fail(QStringLiteral("countAllPerType"), error);
    print(QStringLiteral("  countAllPerType:           ") + ms(timer));
    // Groupings 0 to 3 index StatisticsQueryNames, and each one gets its own bench row.
    for (int grouping = 0; grouping < 4; ++grouping) {
        timer.restart();
        const auto table = bank.openStatistics(grouping, &error);
        if (!table)
            fail(QStringLiteral("openStatistics"), error);
        print(QStringLiteral("  statistics %1:  %2 (%3 rows)")
                  .arg(StatisticsQueryNames[std::size_t(grouping)], -8)
                  .arg(ms(timer, QStringLiteral("bank statistics %1")
                                     .arg(StatisticsQueryNames[std::size_t(grouping)])))
                  .arg(table->rows.size()));
    }

    timer.restart();
    // On the large bank, opening the view and reading its first screen are timed together.
    QuestionTableModel view(bank);
    if (!view.openQuestionView(&error))
        fail(QStringLiteral("openQuestionView"), error);
    readScreen(view, 0);
    print(QStringLiteral("  view open + first screen:  %1 (%2 rows)")
              .arg(ms(timer))
              .arg(view.rowCount()));
    print(QStringLiteral("  peak memory:               %1 MiB").arg(peakMemoryMiB(), 0, 'f', 1));
    return 0;
}

// Starts this same program in its child form (mode, bank path, question count) and waits with no
// time limit. Success needs the child to finish and to exit with code 0.
bool runChild(const QString &mode, const QString &path, int questions)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(), {mode, path, QString::number(questions)});
    return child.waitForFinished(-1) && child.exitCode() == 0;
}

QString generate(const QString &dir, int questions)
{
    // The file is named by its count, for example bank-100000.mdb. With --dir, an existing file of
    // that name is used as it stands.
    const QString path = QDir(dir).filePath(QStringLiteral("bank-%1.mdb").arg(questions));
    if (QFile::exists(path)) {
        print(QStringLiteral("using %1").arg(path));
        return path;
    }
    QElapsedTimer timer;
    timer.start();
    QString error;
    // The seed is always 1, so a given count always gives the same bank.
    if (!generateBank(path, questions, 1, &error))
        fail(QStringLiteral("generating"), error);
    // For example, 100,000 questions in 12.5 s prints 8000 per second.
    const double seconds = double(timer.elapsed()) / 1000.0;
    print(
        QStringLiteral("generated %1 questions with appendQuestion in %2 s (%3 per second), %4 MiB")
            .arg(questions)
            .arg(seconds, 0, 'f', 1)
            .arg(qRound(questions / seconds))
            .arg(double(QFile(path).size()) / 1048576.0, 0, 'f', 1));
    return path;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // mid(1) drops the program's own path.
    const QStringList args = app.arguments().mid(1);
    // Three arguments is the child's form, and the third is its question count.
    if (args.size() == 3)
        bankSize = args[2].toLongLong();
    if (args.size() == 3 && args[0] == u"--view")
        return measureView(args[1]);
    if (args.size() == 3 && args[0] == u"--select")
        return measureSelect(args[1]);

    int small = 100000;
    int large = 1000000;
    QString dir;
    // Arguments are read in pairs. Unknown flags are skipped, and an odd last argument is ignored.
    for (qsizetype i = 0; i + 1 < args.size(); i += 2) {
        if (args[i] == u"--small")
            small = args[i + 1].toInt();
        else if (args[i] == u"--large")
            large = args[i + 1].toInt();
        else if (args[i] == u"--dir")
            dir = args[i + 1];
    }
    // The temporary directory is removed when main returns, so without --dir both banks are
    // generated again on every run.
    QTemporaryDir temporary;
    if (dir.isEmpty())
        dir = temporary.path();

    const QString smallBank = generate(dir, small);
    print(QStringLiteral("view over %1 questions:").arg(small));
    if (!runChild(QStringLiteral("--view"), smallBank, small))
        return 1;
    // --large 0 skips the large bank and the selection child.
    if (large > 0) {
        const QString largeBank = generate(dir, large);
        print(QStringLiteral("selection from %1 questions:").arg(large));
        if (!runChild(QStringLiteral("--select"), largeBank, large))
            return 1;
    }
    return 0;
}
