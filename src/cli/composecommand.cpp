#include "bank/questionbank.h"
#include "cli/commands.h"
#include "compose/atomicfile.h"
#include "compose/document.h"
#include "compose/docxwriter.h"
#include "compose/paperoptions.h"
#include "compose/paperwriter.h"
#include "compose/settingsfile.h"
#include "compose/versions.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <optional>

#include <sys/stat.h>

namespace {

int usage(const QString &problem)
{
    err() << "qinghe-cli compose: " << problem << "\n"
          << "用法: qinghe-cli compose -o 试卷.docx [--seed N] [--versions N] [--key 答案.docx]\n";
    return ExitUsage;
}

// what names the document in the message: 试卷 or 参考答案.
bool writeFile(const Document &document, const QString &path, const QString &what)
{
    QString error;
    if (writeDocx(document, path, &error))
        return true;
    err() << what << "无法写入 " << path << "\n"
          << "qinghe-cli compose: " << error << "\n";
    return false;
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
    QString keyOutput;
    std::optional<quint32> seed;
    std::optional<int> versions;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &arg = args[i];
        const bool takesValue =
            arg == u"-o" || arg == u"--seed" || arg == u"--versions" || arg == u"--key";
        if (takesValue && i + 1 >= args.size())
            return usage(arg + QStringLiteral(" 缺少参数"));
        if (arg == u"-o") {
            output = args[++i];
        } else if (arg == u"--key") {
            keyOutput = args[++i];
            if (keyOutput.isEmpty())
                return usage(QStringLiteral("--key 缺少参数"));
        } else if (arg == u"--seed") {
            bool ok = false;
            seed = args[++i].toUInt(&ok);
            if (!ok)
                return usage(QStringLiteral("--seed 应为 0 到 4294967295 的整数"));
        } else if (arg == u"--versions") {
            bool ok = false;
            versions = args[++i].toInt(&ok);
            if (!ok || *versions < 1 || *versions > MaxVersions)
                return usage(QStringLiteral("--versions 应为 1 到 %1 的整数").arg(MaxVersions));
        } else {
            return usage(QStringLiteral("未知参数 ") + arg);
        }
    }
    if (output.isEmpty())
        return usage(QStringLiteral("缺少 -o 试卷文件"));

    QString error;
    const QString bankPath = QStringLiteral("tkb.mdb");
    const SettingsFile ini(QStringLiteral("lumo.ini"));
    if (!ini.isUsable(&error)) {
        err() << error << "\n"
              << "qinghe-cli compose: 组卷未完成，未写入 " << output << "\n";
        return ExitFailure;
    }
    VersionOptions options = readVersionOptions(ini);
    if (versions)
        options.versions = *versions;
    // Here the key is made when a file is named for it, and only then.
    options.answerKey = !keyOutput.isEmpty();
    QStringList targets;
    for (int i = 0; i < options.versions; ++i)
        targets << (options.versions == 1 ? output : versionFilePath(output, i));
    if (options.answerKey)
        targets << keyOutput;
    for (const QString &target : std::as_const(targets)) {
        if (const auto own = ownFileAt(target, bankPath, ini.path())) {
            err() << "qinghe-cli compose: 试卷不能写入 " << target << "，那会覆盖" << *own << "\n";
            return ExitFailure;
        }
    }

    QuestionBank bank;
    if (!bank.open(bankPath, &error)) {
        err() << error << "\n"
              << "qinghe-cli compose: 无法打开题库 tkb.mdb\n";
        return ExitFailure;
    }
    QRandomGenerator random = seed ? QRandomGenerator(*seed) : QRandomGenerator::securelySeeded();
    ComposedPapers papers;
    if (!composePapers(bank, ini, random, options, &papers, &error)) {
        err() << error << "\n"
              << "qinghe-cli compose: 组卷未完成，未写入 " << output << "\n";
        return ExitFailure;
    }
    // All files or none: a failure takes back the ones written before it.
    QStringList written;
    auto write = [&written](const Document &document, const QString &path, const QString &what) {
        if (writeFile(document, path, what)) {
            written << path;
            return true;
        }
        for (const QString &done : std::as_const(written))
            QFile::remove(done);
        return false;
    };
    for (qsizetype i = 0; i < papers.papers.size(); ++i) {
        const QString path = papers.papers.size() == 1 ? output : versionFilePath(output, int(i));
        if (!write(papers.papers[i], path, QStringLiteral("试卷")))
            return ExitFailure;
    }
    if (papers.key && !write(*papers.key, keyOutput, QStringLiteral("参考答案")))
        return ExitFailure;
    return ExitOk;
}
