#include "import/importer.h"

#include "bank/questionbank.h"
#include "import/questionrows.h"
#include "import/readahead.h"

#include <chrono>
#include <optional>

namespace {

qint64 steadyMilliseconds()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

ImportResult importWorkbook(QuestionBank &bank, const QString &path, bool emptyFirst,
                            const ImportProgress &progress, const ImportClock &clock)
{
    ImportResult result;
    QString error;
    if (!bank.beginTransaction(&error)) {
        result.detail = error;
        return result;
    }
    const auto failed = [&](int row, const QString &detail) {
        bank.rollbackTransaction();
        result.row = row;
        result.detail = detail;
        return result;
    };
    if (emptyFirst && !bank.resetBankForImport(&error))
        return failed(0, error);

    const ImportClock now = clock ? clock : steadyMilliseconds;
    std::optional<qint64> reported;
    const auto report = [&](const QString &number) {
        if (!progress)
            return;
        const qint64 time = now();
        if (reported && time - *reported < ProgressIntervalMs)
            return;
        reported = time;
        progress(number);
    };

    ReadEnd end;
    {
        ReadAhead rows([&path](const RowSink &sink) { return readQuestions(path, sink); });
        Batch batch;
        for (;;) {
            const ReadAhead::Next next = rows.next(&batch, ProgressIntervalMs);
            if (next == ReadAhead::Next::Finished)
                break;
            if (next == ReadAhead::Next::Waiting) {
                if (progress)
                    progress(QString());
                continue;
            }
            for (const ReadRow &r : batch) {
                report(r.question.题号);
                if (!bank.appendQuestion(r.question, &error))
                    return failed(r.row, error);
            }
        }
        end = rows.end();
    }
    if (end.failure)
        return failed(end.row, *end.failure);
    if (!bank.commitTransaction(&error))
        return failed(end.row, error);
    result.ok = true;
    result.count = end.row - FirstQuestionRow;
    return result;
}

QString importSuccessMessage(int count)
{
    return QStringLiteral("已成功导入 ") + QString::number(count) + QStringLiteral(" 条记录！");
}

QString importFailureMessage(int row)
{
    return QStringLiteral("在导入到第") + QString::number(row) +
           QStringLiteral("行时发生错误，请检查!！");
}
