#include "bank/questionbank.h"
#include "cli/commands.h"

#include <QHash>

using namespace Qt::StringLiterals;

namespace {

// Rows are read in pages, as the grid reads them, so that memory stays small.
constexpr qsizetype PageSize = 4096;

} // namespace

// The rows of the main window's search panel, in its order and with its
// columns; 固定组卷 prints as 1 or 0.
int runSearch(const QStringList &args)
{
    if (args.size() != 1) {
        err() << u"用法: qinghe-cli search 文字\n"_s;
        return ExitUsage;
    }
    QuestionBank bank;
    if (!openBank(bank))
        return ExitFailure;
    QString error;
    const auto ids = bank.listedIds(args.first(), &error);
    if (!ids) {
        err() << error << u'\n';
        return ExitFailure;
    }
    out() << tabLine({u"题号"_s, u"题干"_s, u"A"_s, u"B"_s, u"C"_s, u"D"_s, u"E"_s, u"F"_s,
                      u"答案"_s, u"固定组卷"_s, u"知识点"_s, u"类型"_s});
    for (qsizetype start = 0; start < ids->size(); start += PageSize) {
        const QList<qint64> page = ids->mid(start, PageSize);
        const auto rows = bank.listedQuestions(page, &error);
        if (!rows) {
            err() << error << u'\n';
            return ExitFailure;
        }
        QHash<qint64, const ListedQuestion *> byId;
        for (const ListedQuestion &row : *rows)
            byId.insert(row.question.id, &row);
        for (qint64 id : page) {
            // A row deleted by another program meanwhile is left out.
            const ListedQuestion *row = byId.value(id);
            if (!row)
                continue;
            const Question &q = row->question;
            out() << tabLine({q.题号, q.题干, q.A, q.B, q.C, q.D, q.E, q.F, q.答案,
                              q.固定组卷 ? u"1"_s : u"0"_s, q.知识点, row->typeName});
        }
    }
    return ExitOk;
}
