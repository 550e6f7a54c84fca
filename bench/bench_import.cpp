// Imports a generated workbook of 100,000 questions (all four types, Chinese
// text) into a fresh bank, once with the options in G to L and once split from
// column G, and once with a picture in the stem of every 100th question. Each
// import runs in a fresh process, so its peak memory is its own.
//
//   bench_import [--questions N] [--dir DIR]
//   bench_import --generate FILE N SEPARATOR [PICTURES]   (writes a workbook)
//   bench_import --import FILE [--server]       (the measuring child)
//
// With a server (benchserver.h) each workbook is imported once more into a
// new bank on it.

#include "benchrow.h"
#include "benchserver.h"

#include "bank/questionbank.h"
#include "import/importer.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include <cstdio>

#include <sys/resource.h>

using namespace Qt::StringLiterals;

namespace {

void print(const QString &line)
{
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

const QStringList Words =
    QStringLiteral(
        "物体 速度 质量 密度 压强 浮力 电流 电压 电阻 功率 能量 温度 热量 光线 平面镜 透镜 "
        "声音 频率 磁场 电磁铁 杠杆 滑轮 摩擦力 重力 弹力 惯性 机械能 内能 比热容 凝固 "
        "熔化 汽化 液化 升华 凝华 折射 反射 串联 并联 导体 绝缘体 实验 测量 大小 方向 变化")
        .split(u' ');

QString phrase(QRandomGenerator &random, int words)
{
    QString text;
    for (int i = 0; i < words; ++i)
        text += Words[random.bounded(int(Words.size()))] + (i % 3 == 2 ? u"，"_s : u""_s);
    return text;
}

bool write(lxw_worksheet *sheet, int row, int column, const QString &text)
{
    return worksheet_write_string(sheet, lxw_row_t(row), lxw_col_t(column),
                                  text.toUtf8().constData(), nullptr) == LXW_NO_ERROR;
}

// A diagram of some 300 by 200 pixels, a few KB as PNG like a scanned circuit.
QByteArray diagram(QRandomGenerator &random)
{
    QImage image(300, 200, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    for (int i = 0; i < 40; ++i)
        painter.drawLine(random.bounded(300), random.bounded(200), random.bounded(300),
                         random.bounded(200));
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Rows of all four types in turn; a choice row has four to six options. With
// pictures, that many rows spread evenly get a picture anchored in the stem.
int generate(const QString &path, int questions, const QString &separator, int pictures = 0)
{
    lxw_workbook *workbook = workbook_new(QFile::encodeName(path).constData());
    if (!workbook)
        return 1;
    lxw_worksheet *sheet = workbook_add_worksheet(workbook, "题库");
    QRandomGenerator random(20240301);
    const QStringList types{u"单选"_s, u"多选"_s, u"判断"_s, u"问答"_s};
    bool ok = write(sheet, 0, 0, u"题号"_s) && write(sheet, 0, 15, separator) &&
              write(sheet, 1, 15, u"对"_s) && write(sheet, 1, 16, u"√"_s) &&
              write(sheet, 2, 16, u"×"_s);
    for (int i = 0; i < questions && ok; ++i) {
        const int row = i + 1;
        const int type = i % 4;
        worksheet_write_number(sheet, lxw_row_t(row), 0, i + 1, nullptr);
        ok = write(sheet, row, 1, u"知识点"_s + QString::number(i % 37)) &&
             write(sheet, row, 2, types[type]) &&
             write(sheet, row, 3,
                   u"第"_s + QString::number(i + 1) + u"题："_s + phrase(random, 12)) &&
             write(sheet, row, 5, phrase(random, 8)) && write(sheet, row, 12, u"教材"_s);
        if (pictures > 0 && i % std::max(1, questions / pictures) == 0) {
            const QByteArray png = diagram(random);
            ok = ok && worksheet_insert_image_buffer(sheet, lxw_row_t(row), 3,
                                                     reinterpret_cast<const uchar *>(png.data()),
                                                     size_t(png.size())) == LXW_NO_ERROR;
        }
        if (type == 2) {
            ok = ok && write(sheet, row, 4, random.bounded(2) ? u"对"_s : u"错"_s);
        } else if (type == 3) {
            ok = ok && write(sheet, row, 4, phrase(random, 10));
        } else {
            ok = ok && write(sheet, row, 4, type == 0 ? u"A"_s : u"ABD"_s);
            QStringList options;
            for (int k = 0, n = 4 + random.bounded(3); k < n; ++k)
                options << phrase(random, 2);
            if (separator.isEmpty()) {
                for (int k = 0; k < options.size(); ++k)
                    ok = ok && write(sheet, row, 6 + k, options[k]);
            } else {
                ok = ok && write(sheet, row, 6, options.join(separator));
            }
        }
    }
    return workbook_close(workbook) == LXW_NO_ERROR && ok ? 0 : 1;
}

int importChild(const QString &path, bool server)
{
    QTemporaryDir dir;
    QString error;
    const QString database =
        u"bench_import_"_s + QString::number(QCoreApplication::applicationPid());
    const QString bankPath =
        server ? newBenchDatabase(database, &error) : dir.filePath(u"tkb.mdb"_s);
    QuestionBank bank;
    if (bankPath.isEmpty() || !QuestionBank::create(bankPath, &error) ||
        !bank.open(bankPath, &error)) {
        print(error);
        return 1;
    }
    const auto dropDatabase = qScopeGuard([&] {
        bank.close();
        if (server)
            dropBenchDatabase(database);
    });
    int calls = 0;
    QElapsedTimer timer;
    timer.start();
    const ImportResult r = importWorkbook(bank, path, true, [&](const QString &, int) {
        ++calls;
        return true;
    });
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    if (!r.ok) {
        print(importFailureMessage(r) + u" "_s + r.detail);
        return 1;
    }
    benchRow(u"import "_s + QFileInfo(path).fileName() + (server ? u" (server)"_s : QString()),
             r.count, ms);
    // The reading runs on a thread of its own, so CPU time may exceed the wall time.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval &t) { return double(t.tv_sec) + t.tv_usec / 1e6; };
    print(
        QStringLiteral("  %1 questions in %2 ms (%3 progress calls); CPU %4 s; peak memory %5 MiB")
            .arg(r.count)
            .arg(ms, 0, 'f', 0)
            .arg(calls)
            .arg(seconds(usage.ru_utime) + seconds(usage.ru_stime), 0, 'f', 2)
            .arg(peakMemoryMiB(), 0, 'f', 1));
    return 0;
}

int runChild(const QStringList &args)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(), args);
    child.waitForFinished(-1);
    return child.exitCode();
}

} // namespace

int main(int argc, char *argv[])
{
    // Pictures are drawn without a display.
    QGuiApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if ((args.size() == 4 || args.size() == 5) && args[0] == u"--generate")
        return generate(args[1], args[2].toInt(), args[3], args.value(4).toInt());
    if ((args.size() == 2 || (args.size() == 3 && args[2] == u"--server")) &&
        args[0] == u"--import")
        return importChild(args[1], args.size() == 3);

    int questions = 100000;
    QString dirPath;
    for (qsizetype i = 0; i + 1 < args.size(); i += 2) {
        if (args[i] == u"--questions")
            questions = args[i + 1].toInt();
        else if (args[i] == u"--dir")
            dirPath = args[i + 1];
    }
    QTemporaryDir temporary;
    const QDir dir(dirPath.isEmpty() ? temporary.path() : dirPath);

    struct Workbook
    {
        QString file;
        QString separator;
        int pictures;
    };
    const int pictures = std::max(1, questions / 100);
    for (const Workbook &w :
         {Workbook{u"columns.xlsx"_s, {}, 0}, Workbook{u"split.xlsx"_s, u";"_s, 0},
          Workbook{u"pictures.xlsx"_s, {}, pictures}}) {
        const QString file = dir.filePath(w.file);
        if (!QFile::exists(file) && runChild({u"--generate"_s, file, QString::number(questions),
                                              w.separator, QString::number(w.pictures)}) != 0) {
            print(u"cannot write "_s + file);
            return 1;
        }
        print(QStringLiteral("import of %1 (%2 MiB, options %3, %4 pictures):")
                  .arg(QFileInfo(file).fileName())
                  .arg(double(QFileInfo(file).size()) / (1 << 20), 0, 'f', 1)
                  .arg(w.separator.isEmpty() ? u"in G to L"_s : u"split from G"_s)
                  .arg(w.pictures));
        for (int run = 0; run < 3; ++run) {
            if (runChild({u"--import"_s, file}) != 0)
                return 1;
        }
        if (!benchServer().isEmpty() && runChild({u"--import"_s, file, u"--server"_s}) != 0)
            return 1;
    }
    return 0;
}
