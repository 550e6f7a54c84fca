// Exports a generated bank of 100,000 questions to a workbook, and reads it back
// with the import to show the file is whole.
//
//   bench_export [--questions N] [--dir DIR]

#include "bankgenerator.h"

#include "bank/questionbank.h"
#include "import/exporter.h"
#include "import/importer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <ctime>

using namespace Qt::StringLiterals;

namespace {

// The process's CPU time: on a machine shared with other work it says what
// the export costs where the wall clock says how long someone waited.
qint64 cpuMilliseconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

void print(const QString &line)
{
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const qsizetype countAt = args.indexOf(u"--questions"_s);
    const int questions = countAt > 0 ? args.value(countAt + 1).toInt() : 100000;
    const qsizetype dirAt = args.indexOf(u"--dir"_s);
    QTemporaryDir temporary;
    const QString dir = dirAt > 0 ? args.value(dirAt + 1) : temporary.path();

    const QString bankPath = dir + u"/tkb.mdb"_s;
    const QString workbook = dir + u"/export.xlsx"_s;
    QString error;
    QuestionBank bank;
    if (!generateBank(bankPath, questions, 1, &error) || !bank.open(bankPath, &error)) {
        print(error);
        return 1;
    }
    QElapsedTimer timer;
    timer.start();
    const qint64 cpuBefore = cpuMilliseconds();
    const ExportResult result = exportWorkbook(bank, workbook);
    const qint64 elapsed = timer.elapsed();
    const qint64 cpu = cpuMilliseconds() - cpuBefore;
    if (!result.ok) {
        print(result.error);
        return 1;
    }
    print(u"export: %1 questions in %2 ms (%3 ms CPU), %4 MB"_s.arg(result.count)
              .arg(elapsed)
              .arg(cpu)
              .arg(double(QFileInfo(workbook).size()) / 1e6, 0, 'f', 1));
    if (!result.warning.isEmpty())
        print(result.warning);

    const QString copyPath = dir + u"/copy.mdb"_s;
    QuestionBank copy;
    if (!QuestionBank::create(copyPath, &error) || !copy.open(copyPath, &error)) {
        print(error);
        return 1;
    }
    timer.restart();
    const ImportResult imported = importWorkbook(copy, workbook, false);
    print(u"import of the export: %1 questions in %2 ms%3"_s.arg(imported.count)
              .arg(timer.elapsed())
              .arg(imported.ok ? QString() : u", failed at row %1"_s.arg(imported.row)));
    return imported.ok && imported.count == result.count ? 0 : 1;
}
