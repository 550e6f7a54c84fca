#include "bank/questionbank.h"
#include "cli/commands.h"
#include "import/duplicates.h"

using namespace Qt::StringLiterals;

int runDuplicates(const QStringList &args)
{
    if (!args.isEmpty()) {
        err() << u"用法: qinghe-cli duplicates\n"_s;
        return ExitUsage;
    }
    QuestionBank bank;
    if (!openBank(bank))
        return ExitFailure;
    QString error;
    const auto questions = bank.questions(std::nullopt, std::nullopt, &error);
    if (!questions) {
        err() << error << u'\n';
        return ExitFailure;
    }
    // One line per question, its group's number first, so a script can keep
    // the first of each group and delete the others by id.
    out() << tabLine({u"组"_s, u"id"_s, u"题型"_s, u"题号"_s, u"题干"_s});
    const QList<QList<Question>> groups = duplicateGroups(*questions);
    for (qsizetype g = 0; g < groups.size(); ++g) {
        for (const Question &q : groups[g]) {
            const QString type = q.题型 >= 0 && q.题型 < QuestionTypeCount
                                     ? QuestionTypeNames[std::size_t(q.题型)]
                                     : QString::number(q.题型);
            out() << tabLine({QString::number(g + 1), QString::number(q.id), type, q.题号, q.题干});
        }
    }
    return ExitOk;
}
