/*
 * Implements two commands over the bank's saved paper records. papers either lists the records as
 * tab-separated lines or deletes one by its number. reprint writes a saved paper again, with an
 * optional answer key. Both commands check all their arguments before opening the bank, so a usage
 * error returns ExitUsage without touching it. reprint loads the record, resolves the output files
 * through paperTargets and composes with reprintPapers, and only after that calls writePaperFiles.
 */
#include "bank/questionbank.h"
#include "cli/commands.h"
#include "cli/paperfiles.h"
#include "compose/paperhistory.h"
#include "compose/paperwriter.h"
#include "compose/settingsfile.h"

using namespace Qt::StringLiterals;

namespace {

const QString PapersUsage = u"用法: qinghe-cli papers [--delete 编号]\n"_s;
const QString ReprintUsage = u"用法: qinghe-cli reprint 编号 -o 试卷.docx [--key 答案.docx]\n"_s;

// Accepts only text that parses as a 64-bit integer above zero: "12" gives 12, while "0", "-3",
// "1.5" or "" give nullopt, so every paper number used here is positive.
std::optional<qint64> paperId(const QString &text)
{
    bool ok = false;
    const qint64 id = text.toLongLong(&ok);
    return ok && id > 0 ? std::optional(id) : std::nullopt;
}

} // namespace

int runPapers(const QStringList &args)
{
    std::optional<qint64> deleteId;
    if (!args.isEmpty()) {
        // With arguments present, the only accepted form is exactly "--delete N"; anything else,
        // including a lone "--delete", is a usage error.
        if (args.size() != 2 || args[0] != u"--delete") {
            err() << PapersUsage;
            return ExitUsage;
        }
        deleteId = paperId(args[1]);
        if (!deleteId) {
            err() << u"qinghe-cli papers: 编号应为正整数\n"_s << PapersUsage;
            return ExitUsage;
        }
    }
    QuestionBank bank;
    if (!openBank(bank))
        return ExitFailure;
    QString error;
    // Deleting returns before the listing, so --delete never prints the table.
    if (deleteId) {
        if (!bank.deletePaper(*deleteId, &error)) {
            err() << error << u'\n';
            return ExitFailure;
        }
        out() << u"已删除试卷记录 "_s << *deleteId << u'\n';
        return ExitOk;
    }
    const auto papers = bank.paperSummaries(&error);
    if (!papers) {
        err() << error << u'\n';
        return ExitFailure;
    }
    // The header row has the same five columns as each paper row below, in the same order.
    out() << tabLine({u"编号"_s, u"时间"_s, u"标题"_s, u"版本数"_s, u"题数"_s});
    for (const PaperSummary &paper : *papers) {
        out() << tabLine({QString::number(paper.id), paper.created.toString(PaperTimeFormat),
                          paper.title, QString::number(paper.versions),
                          QString::number(paper.questionCount)});
    }
    return ExitOk;
}

int runReprint(const QStringList &args)
{
    std::optional<qint64> id;
    QString output;
    QString keyOutput;
    // Options and the number may come in any order; "-o" and "--key" each consume the next
    // argument, and a later repeat of either overwrites the earlier value.
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &arg = args[i];
        if (arg == u"-o" || arg == u"--key") {
            if (i + 1 >= args.size() || args[i + 1].isEmpty()) {
                err() << u"qinghe-cli reprint: "_s << arg << u" 缺少参数\n"_s << ReprintUsage;
                return ExitUsage;
            }
            (arg == u"-o" ? output : keyOutput) = args[++i];
        } else if (!id && paperId(arg)) {
            id = paperId(arg);
        } else {
            err() << u"qinghe-cli reprint: 未知参数 "_s << arg << u'\n' << ReprintUsage;
            return ExitUsage;
        }
    }
    // The number is checked first, so with neither given the message names only the missing paper
    // number.
    if (!id || output.isEmpty()) {
        err() << u"qinghe-cli reprint: 缺少"_s << (id ? u"-o 试卷文件"_s : u"试卷编号"_s) << u'\n'
              << ReprintUsage;
        return ExitUsage;
    }

    QuestionBank bank;
    if (!openBank(bank))
        return ExitFailure;
    QString error;
    const std::optional<PaperRecord> record = bank.paperRecord(*id, &error);
    if (!record) {
        err() << error << u'\n';
        return ExitFailure;
    }
    const SettingsFile ini(u"lumo.ini"_s); // only so the paper never overwrites it
    // Output paths are resolved and checked before composing, with one target per stored version;
    // on failure this returns ExitFailure without printing anything itself.
    const auto targets = paperTargets(u"reprint"_s, output, record->versions, keyOutput, ini);
    if (!targets)
        return ExitFailure;
    ComposedPapers papers;
    // A non-empty --key path is what asks reprintPapers to compose the answer key as well.
    if (!reprintPapers(*record, !keyOutput.isEmpty(), &papers, &error)) {
        err() << error << u"\nqinghe-cli reprint: 未写入 "_s << output << u'\n';
        return ExitFailure;
    }
    return writePaperFiles(u"reprint"_s, papers, *targets) ? ExitOk : ExitFailure;
}
