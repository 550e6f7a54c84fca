// Exports a generated bank of 100,000 questions to a workbook, and reads it back
// with the import to show the file is whole.
//
//   bench_export [--questions N] [--dir DIR]

#include "bankgenerator.h"
#include "benchrow.h"

#include "bank/questionbank.h"
#include "import/exporter.h"
#include "import/importer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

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
    const ExportResult result = exportWorkbook(bank, workbook);
    const qint64 elapsed = timer.elapsed();
    if (!result.ok) {
        print(result.error);
        return 1;
    }
    benchRow(u"export"_s, result.count, double(elapsed));
    print(u"export: %1 questions in %2 ms, %3 MB"_s.arg(result.count)
              .arg(elapsed)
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
    benchRow(u"import of the export"_s, imported.count, double(timer.elapsed()));
    print(u"import of the export: %1 questions in %2 ms%3"_s.arg(imported.count)
              .arg(timer.elapsed())
              .arg(imported.ok ? QString() : u", failed at row %1"_s.arg(imported.row)));
    return imported.ok && imported.count == result.count ? 0 : 1;
}
