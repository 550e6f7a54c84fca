#include "bank/questionbank.h"
#include "cli/commands.h"
#include "compose/atomicfile.h"
#include "compose/document.h"
#include "compose/docxwriter.h"
#include "compose/paperwriter.h"
#include "compose/settingsfile.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <optional>

#include <sys/stat.h>

namespace {

int usage(const QString &problem)
{
    err() << "qinghe-cli compose: " << problem << "\n"
          << "用法: qinghe-cli compose -o 试卷.docx [--seed N]\n";
    return ExitUsage;
}

bool sameFile(const QString &a, const QString &b)
{
    struct stat first;
    struct stat second;
    // Existing files compare as files: one may have two names (a bind mount, a file system
    // blind to letter case).
    if (::stat(QFile::encodeName(a).constData(), &first) == 0 &&
        ::stat(QFile::encodeName(b).constData(), &second) == 0)
        return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
    return writeTarget(a) == writeTarget(b);
}

// What the paper would replace of the program's own files, if anything: the bank, the
// files SQLite keeps beside it (which need not exist now) or the settings file.
std::optional<QString> ownFileAt(const QString &paper, const QString &bank, const QString &settings)
{
    if (sameFile(paper, settings))
        return QStringLiteral("设置文件 ") + settings;
    // SQLite names its files after the bank's real path, links followed.
    const QString bankNames[] = {QFileInfo(bank).absoluteFilePath(), writeTarget(bank)};
    for (const QString &name : bankNames) {
        for (const char *suffix : {"", "-journal", "-wal", "-shm"}) {
            if (sameFile(paper, name + QLatin1StringView(suffix)))
                return QStringLiteral("题库文件 ") + bank + QLatin1StringView(suffix);
        }
    }
    return std::nullopt;
}

} // namespace

int runCompose(const QStringList &args)
{
    QString output;
    std::optional<quint32> seed;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &arg = args[i];
        if ((arg == u"-o" || arg == u"--seed") && i + 1 >= args.size())
            return usage(arg + QStringLiteral(" 缺少参数"));
        if (arg == u"-o") {
            output = args[++i];
        } else if (arg == u"--seed") {
            bool ok = false;
            seed = args[++i].toUInt(&ok);
            if (!ok)
                return usage(QStringLiteral("--seed 应为 0 到 4294967295 的整数"));
        } else {
            return usage(QStringLiteral("未知参数 ") + arg);
        }
    }
    if (output.isEmpty())
        return usage(QStringLiteral("缺少 -o 试卷文件"));

    const QString bankPath = QStringLiteral("tkb.mdb");
    const SettingsFile ini(QStringLiteral("lumo.ini"));
    if (const auto own = ownFileAt(output, bankPath, ini.path())) {
        err() << "qinghe-cli compose: 试卷不能写入 " << output << "，那会覆盖" << *own << "\n";
        return ExitFailure;
    }

    QuestionBank bank;
    QString error;
    if (!bank.open(bankPath, &error)) {
        err() << error << "\n"
              << "qinghe-cli compose: 无法打开题库 tkb.mdb\n";
        return ExitFailure;
    }
    if (!ini.isUsable(&error)) {
        err() << error << "\n"
              << "qinghe-cli compose: 组卷未完成，未写入 " << output << "\n";
        return ExitFailure;
    }
    QRandomGenerator random = seed ? QRandomGenerator(*seed) : QRandomGenerator::securelySeeded();
    Document document;
    if (!composePaper(bank, ini, random, document, &error)) {
        err() << error << "\n"
              << "qinghe-cli compose: 组卷未完成，未写入 " << output << "\n";
        return ExitFailure;
    }
    if (!writeDocx(document, output, &error)) {
        err() << "试卷无法写入 " << output << "\n"
              << "qinghe-cli compose: " << error << "\n";
        return ExitFailure;
    }
    return ExitOk;
}
