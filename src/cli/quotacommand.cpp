/*
 * Implements the quota command, which sets, lists or clears counts stored in the bank per question
 * type and knowledge point. runQuota checks the action and its argument count, then the type, all
 * before opening the bank. It then calls QuestionBank's setQuota or clearQuotas, or listQuotas for
 * the list action. Every usage error goes through usage, which prints the problem and the full
 * usage text and returns ExitUsage.
 */
#include "bank/questionbank.h"
#include "cli/commands.h"

#include <QMap>

using namespace Qt::StringLiterals;

namespace {

const QString QuotaUsage = u"用法: qinghe-cli quota set 题型 知识点 数量\n"
                           u"       qinghe-cli quota list\n"
                           u"       qinghe-cli quota clear [题型]\n"_s;

int usage(const QString &problem)
{
    err() << u"qinghe-cli quota: "_s << problem << u'\n' << QuotaUsage;
    return ExitUsage;
}

// 单选/多选/判断/问答 or the code 0-3.
std::optional<int> typeCode(const QString &text)
{
    // A numeric argument is judged only by range, so "5" or "-1" is refused rather than looked up
    // as a name; non-numeric text must equal one of the type names exactly.
    bool ok = false;
    const int code = text.toInt(&ok);
    if (ok)
        return code >= 0 && code < QuestionTypeCount ? std::optional(code) : std::nullopt;
    for (int i = 0; i < QuestionTypeCount; ++i) {
        if (QuestionTypeNames[size_t(i)] == text)
            return i;
    }
    return std::nullopt;
}

// Unknown codes print as their number, so a stored type 7 still lists as "7" rather than failing.
QString typeName(int code)
{
    return code >= 0 && code < QuestionTypeCount ? QuestionTypeNames[size_t(code)]
                                                 : QString::number(code);
}

int listQuotas(QuestionBank &bank)
{
    QString error;
    const auto quotas = bank.quotas(&error);
    // Candidate counts are queried only when the quotas loaded; either failure leaves available
    // empty, with error set by whichever call failed.
    const auto available = quotas ? bank.countCandidatesPerPoint(&error) : std::nullopt;
    if (!available) {
        err() << error << u'\n';
        return ExitFailure;
    }
    // Keyed by type and point so each quota row finds its available count; a quota with no
    // candidates shows value()'s default of 0.
    QMap<std::pair<int, QString>, int> counts;
    for (const PointCount &count : *available)
        counts.insert({count.type, count.point}, count.count);
    out() << tabLine({u"题型"_s, u"知识点"_s, u"数量"_s, u"可用"_s});
    for (const Quota &quota : *quotas) {
        out() << tabLine({typeName(quota.type), quota.point, QString::number(quota.count),
                          QString::number(counts.value({quota.type, quota.point}))});
    }
    return ExitOk;
}

} // namespace

int runQuota(const QStringList &args)
{
    const QString action = args.value(0);
    std::optional<int> type;
    int count = 0;
    // Zero is accepted as a count; a negative or non-numeric count is a usage error, checked
    // before the type.
    if (action == u"set") {
        if (args.size() != 4)
            return usage(u"set 需要 题型 知识点 数量"_s);
        bool ok = false;
        count = args[3].toInt(&ok);
        if (!ok || count < 0)
            return usage(u"数量应为 0 或正整数"_s);
    } else if (action == u"list") {
        if (args.size() != 1)
            return usage(u"list 不带参数"_s);
    } else if (action == u"clear") {
        if (args.size() > 2)
            return usage(u"clear 至多带一个题型"_s);
    } else {
        return usage(action.isEmpty() ? u"缺少 set、list 或 clear"_s : u"未知操作 "_s + action);
    }
    // For set and clear the second argument is the type; clear without one leaves type empty, and
    // clearQuotas receives nullopt.
    if (args.size() > 1 && action != u"list") {
        type = typeCode(args[1]);
        if (!type)
            return usage(u"未知题型 "_s + args[1] + u"，应为 单选、多选、判断、问答 或 0 到 3"_s);
    }

    QuestionBank bank;
    if (!openBank(bank))
        return ExitFailure;
    if (action == u"list")
        return listQuotas(bank);
    QString error;
    // type is always engaged for set, since set needs four arguments and an unknown type has
    // already returned above.
    const bool done = action == u"set" ? bank.setQuota(*type, args[2], count, &error)
                                       : bank.clearQuotas(type, &error);
    if (!done) {
        err() << error << u'\n';
        return ExitFailure;
    }
    return ExitOk;
}
