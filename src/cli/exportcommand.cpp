/*
 * Implements qinghe-cli export. It collects an optional type filter, an optional knowledge-point
 * filter and one file name. It then opens the bank, calls exportWorkbook and prints its error,
 * warning or success message.
 */
#include "bank/questionbank.h"
#include "cli/commands.h"
#include "import/exporter.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

const QString ExportUsage = u"用法: qinghe-cli export [--type 题型] [--point 知识点] 文件.xlsx\n"_s;

// A type by its name (单选, 多选, 判断, 问答) or its code.
std::optional<int> typeFromArgument(const QString &text)
{
    bool isNumber = false;
    // A number is taken as a type code as it stands, with no range check here; a name gives its
    // position in QuestionTypeNames.
    const int code = text.toInt(&isNumber);
    if (isNumber)
        return code;
    const auto at = std::find(QuestionTypeNames.begin(), QuestionTypeNames.end(), text);
    if (at == QuestionTypeNames.end())
        return std::nullopt;
    return int(at - QuestionTypeNames.begin());
}

} // namespace

int runExport(const QStringList &args)
{
    ExportFilter filter;
    QString file;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &arg = args[i];
        const bool hasValue = i + 1 < args.size();
        // An option with no following value falls through to the file branch, where its leading
        // dash makes it a usage error.
        if (arg == u"--type" && hasValue) {
            filter.type = typeFromArgument(args[++i]);
            if (!filter.type) {
                err() << u"qinghe-cli: 未知的题型 "_s << args[i] << u'\n' << ExportUsage;
                return ExitUsage;
            }
        } else if (arg == u"--point" && hasValue) {
            filter.point = args[++i];
        } else if (file.isEmpty() && !arg.startsWith(u'-')) {
            file = arg;
        } else {
            err() << ExportUsage;
            return ExitUsage;
        }
    }
    if (file.isEmpty()) {
        err() << ExportUsage;
        return ExitUsage;
    }

    QuestionBank bank;
    if (!openBank(bank))
        return ExitFailure;
    const ExportResult result = exportWorkbook(bank, file, filter);
    if (!result.ok) {
        err() << result.error << u'\n';
        return ExitFailure;
    }
    if (!result.warning.isEmpty())
        err() << result.warning << u'\n';
    out() << exportSuccessMessage(result.count) << u'\n';
    return ExitOk;
}
