// Opens the main window on a large bank and times what a user waits for:
// opening, the first screen, scrolling, jumping to the end, and searching.
//   bench_mainwindow [QUESTIONS]      (default 100000; runs offscreen)
// With QINGHE_BENCH_BANK_DIR set, the bank is made in that folder once and
// kept: later runs of the same size open it again (a million questions take
// minutes to make on a busy machine).

#include "benchrow.h"

#include "bankgenerator.h"

#include "app/mainwindow.h"
#include "bank/ui/questiongrid.h"
#include "bank/ui/questiontablemodel.h"
#include "bank/ui/searchpanel.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdio>

namespace {

QTextStream out(stdout);

int questions = 0;

void report(const char *what, const QElapsedTimer &timer)
{
    out << qSetFieldWidth(34) << Qt::left << QString::fromUtf8(what) << qSetFieldWidth(0)
        << QString::number(timer.nsecsElapsed() / 1e6, 'f', 1) << " ms\n";
    out.flush();
    benchRow(QString::fromUtf8(what), questions, timer.nsecsElapsed() / 1e6);
}

// Lets the window repaint what changed, as the screen would.
void paint()
{
    QApplication::processEvents();
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int count = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 100000;
    questions = count;

    QTemporaryDir temporary;
    const QString kept = qEnvironmentVariable("QINGHE_BENCH_BANK_DIR");
    const QString dirPath =
        kept.isEmpty() ? temporary.path() : kept + QStringLiteral("/%1").arg(count);
    QDir().mkpath(dirPath);
    const QDir dir(dirPath);
    QString error;
    QElapsedTimer timer;
    timer.start();
    if (kept.isEmpty() || !QFile::exists(dir.filePath(QStringLiteral("tkb.mdb")))) {
        // Made under another name, so that a run stopped halfway keeps nothing.
        const QString part = dir.filePath(QStringLiteral("making.mdb"));
        QFile::remove(part);
        if (!generateBank(part, count, 7, &error) ||
            !QFile::rename(part, dir.filePath(QStringLiteral("tkb.mdb")))) {
            out << "bank: " << error << '\n';
            return 1;
        }
        report("making the bank (not the window)", timer);
    }
    out << "questions: " << count << '\n';
    const double peakBefore = peakMemoryMiB();

    timer.restart();
    MainWindow w(dir.path());
    if (!w.isOpen()) {
        out << "open: " << w.openError() << '\n';
        return 1;
    }
    report("opening the window", timer);
    timer.restart();
    w.show();
    paint();
    report("first screen", timer);

    QScrollBar *bar = w.grid()->verticalScrollBar();
    const int steps = 200;
    timer.restart();
    for (int i = 0; i < steps; ++i) {
        bar->setValue(bar->value() + bar->pageStep());
        paint();
    }
    out << qSetFieldWidth(34) << Qt::left << QStringLiteral("scrolling a page (mean of 200)")
        << qSetFieldWidth(0) << QString::number(timer.nsecsElapsed() / 1e6 / steps, 'f', 2)
        << " ms\n";
    out.flush();
    benchRow(QStringLiteral("scrolling a page (mean of 200)"), count,
             timer.nsecsElapsed() / 1e6 / steps);

    timer.restart();
    bar->setValue(bar->maximum());
    paint();
    report("jumping to the last row", timer);
    timer.restart();
    for (int i = 0; i < steps; ++i) {
        bar->setValue(QRandomGenerator::global()->bounded(bar->maximum()));
        paint();
    }
    out << qSetFieldWidth(34) << Qt::left << QStringLiteral("jumping anywhere (mean of 200)")
        << qSetFieldWidth(0) << QString::number(timer.nsecsElapsed() / 1e6 / steps, 'f', 2)
        << " ms\n";

    auto *panel = w.findChild<SearchPanel *>();
    // A rare text, a common one, one that is nowhere, and back to all rows.
    const QStringList searches{QStringLiteral("12345"), QStringLiteral("知识点7"),
                               QStringLiteral("不存在的文字"), QString()};
    for (int round = 0; round < 3; ++round) {
        for (const QString &text : searches) {
            timer.restart();
            panel->setText(text);
            paint();
            const double ms = timer.nsecsElapsed() / 1e6;
            const QString label = text.isEmpty()
                                      ? QStringLiteral("clearing the search")
                                      : QStringLiteral("searching “") + text + QStringLiteral("”");
            out << qSetFieldWidth(34) << Qt::left << label << qSetFieldWidth(0)
                << QString::number(ms, 'f', 1) << " ms, " << w.model()->rowCount() << " rows\n";
            out.flush();
            benchRow(label, count, ms);
        }
    }

    // The find dialog reads every cell when the text is nowhere.
    for (int round = 0; round < 3; ++round) {
        w.grid()->setCurrentIndex(w.model()->index(0, 0));
        timer.restart();
        const QModelIndex found =
            w.grid()->findCell(QStringLiteral("不存在的文字"), Qt::CaseInsensitive, false);
        report(found.isValid() ? "find: found?" : "find dialog, text nowhere", timer);
    }

    out << "peak memory before the window: " << qRound(peakBefore) << " MiB\n";
    out << "peak memory with the window: " << qRound(peakMemoryMiB()) << " MiB\n";
    return 0;
}
