#include "bank/questionbank.h"
#include "cli/commands.h"
#include "compose/document.h"
#include "compose/docxwriter.h"
#include "compose/paperwriter.h"
#include "compose/settingsfile.h"

#include <QRandomGenerator>

#include <optional>

namespace {

int usage(const QString &problem)
{
    err() << "qinghe-cli compose: " << problem << "\n"
          << "用法: qinghe-cli compose -o 试卷.docx [--seed N]\n";
    return ExitUsage;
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

    QuestionBank bank;
    QString error;
    if (!bank.open(QStringLiteral("tkb.mdb"), &error)) {
        err() << error << "\n"
              << "qinghe-cli compose: 无法打开题库 tkb.mdb\n";
        return ExitFailure;
    }
    const SettingsFile ini(QStringLiteral("lumo.ini"));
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
