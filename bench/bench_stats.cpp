// Times each statistics grouping on a large bank: the bank's query alone, and
// the dialog's whole change (query, model, widths fitted over every row).
// Usage: bench_stats [questions] [knowledge points]  (default 50000 and 5000)

#include "benchrow.h"

#include "bank/questionbank.h"
#include "stats/groupings.h"
#include "stats/ui/statisticsdialog.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

int main(int argc, char *argv[])
{
    // Sets the offscreen platform even when one is already chosen, so the dialog can be built and
    // its widths fitted without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int questions = argc > 1 ? std::atoi(argv[1]) : 50000;
    // std::atoi gives 0 for text that is not a number, so a bad first argument yields an empty
    // bank. points must be at least 1 because it is a divisor below; bad arguments exit with 2.
    const int points = argc > 2 ? std::atoi(argv[2]) : 5000;
    if (questions < 0 || points < 1)
        return 2;

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tkb.mdb"));
    QString error;
    QuestionBank bank;
    // The bank is created, opened and put in one transaction before any question is added. The
    // first failing step prints its error and exits with 1.
    if (!QuestionBank::create(path, &error) || !bank.open(path, &error) ||
        !bank.beginTransaction(&error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    for (int i = 0; i < questions; ++i) {
        Question q;
        q.题号 = QString::number(i + 1);
        q.题干 = QStringLiteral("题干");
        // Example with the default 5000 points: i = 12345 gives point 2345 in chapter 234, since
        // ten consecutive points share a chapter. The same points come back every 5000 questions.
        q.知识点 = QStringLiteral("知识点第%1章第%2节").arg(i % points / 10).arg(i % points);
        // The type changes every points questions and cycles through 0 to 3. With the defaults,
        // questions 0 to 4999 are type 0, 5000 to 9999 are type 1, and i = 12345 is type 2.
        q.题型 = i / points % 4;
        if (!bank.appendQuestion(q, &error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
    }
    if (!bank.commitTransaction(&error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    std::printf("bank: %d questions, %d knowledge points\n", questions, points);

    const int rounds = 5;
    StatisticsDialog dialog(bank);
    auto *mode = dialog.findChild<QComboBox *>(QStringLiteral("groupingBox"));
    if (!mode) {
        std::fprintf(stderr, "the dialog has no grouping box\n");
        return 1;
    }
    for (int grouping = 0; grouping < 4; ++grouping) {
        QElapsedTimer timer;
        timer.start();
        qsizetype rows = 0;
        const QString name = StatisticsGroupingNames[grouping];
        // The outer timer spans every round, including the benchRow output. rows keeps the row
        // count of the last round only.
        for (int round = 0; round < rounds; ++round) {
            QElapsedTimer one;
            one.start();
            const std::optional<StatisticsTable> table = bank.openStatistics(grouping, &error);
            if (!table) {
                std::fprintf(stderr, "%s\n", qPrintable(error));
                return 1;
            }
            benchRow(QStringLiteral("statistics %1: query").arg(name), questions,
                     double(one.nsecsElapsed()) / 1e6);
            rows = table->rows.size();
        }
        const double queryMs = double(timer.nsecsElapsed()) / 1e6 / rounds;

        qint64 changeNs = 0;
        for (int round = 0; round < rounds; ++round) {
            // Another grouping first, so that the timed change really changes.
            mode->setCurrentIndex((grouping + 1) % 4);
            // The timer restarts only after the switch away, so only the switch back to the
            // measured grouping is counted in changeNs.
            timer.restart();
            mode->setCurrentIndex(grouping);
            changeNs += timer.nsecsElapsed();
            benchRow(QStringLiteral("statistics %1: dialog").arg(name), questions,
                     double(timer.nsecsElapsed()) / 1e6);
        }
        const double changeMs = double(changeNs) / 1e6 / rounds;

        std::printf("%s: rows %lld, query %.1f ms, dialog change %.1f ms\n",
                    qPrintable(StatisticsGroupingNames[grouping]), static_cast<long long>(rows),
                    queryMs, changeMs);
    }
    // peakMemoryMiB divides ru_maxrss by 1024, so multiplying by 1024 gives KiB again.
    std::printf("peak memory: %.0f KiB\n", peakMemoryMiB() * 1024);
    return 0;
}
