/*
 * Imports a workbook into the bank inside one transaction, so a failure or cancellation undoes
 * everything, including a requested clearing. A ReadAhead thread supplies rows from readQuestions
 * in batches. Each row may be checked against the duplicate keys of the bank and of earlier rows,
 * then is appended with its formatting. Progress is reported at most once per ProgressIntervalMs,
 * and a false return from the callback cancels. importFailureMessage prefers a bank-level reason
 * from SQLite's code over the row number.
 */
#include "import/importer.h"

#include "bank/questionbank.h"
#include "import/duplicates.h"
#include "import/questionrows.h"
#include "import/readahead.h"

#include <QScopeGuard>
#include <QSet>

#include <sqlite3.h>

#include <chrono>
#include <optional>

namespace {

// Why the bank itself failed, when SQLite's result code is one of a failure of
// the bank rather than of the row being stored; empty otherwise.
QString bankFailureOf(int code)
{
    struct Cause
    {
        int code;
        const char *why;
    };
    static const Cause causes[] = {
        {SQLITE_BUSY, "题库正被其他程序使用。"},
        {SQLITE_LOCKED, "题库正被其他程序使用。"},
        {SQLITE_READONLY, "题库文件是只读的，不能写入。"},
        {SQLITE_PERM, "没有写入题库文件的权限。"},
        {SQLITE_CORRUPT, "题库文件已损坏。"},
        {SQLITE_NOTADB, "题库文件已损坏。"},
        {SQLITE_FULL, "磁盘已满。"},
        {SQLITE_IOERR, "读写题库文件时发生磁盘错误。"},
        {SQLITE_CANTOPEN, "无法打开题库文件。"},
    };
    for (const Cause &cause : causes) {
        if (code == cause.code)
            return QString::fromUtf8(cause.why);
    }
    return {};
}

qint64 steadyMilliseconds()
{
    using namespace std::chrono;
    // A steady clock, so changes of the wall clock cannot upset the progress interval.
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

ImportResult importWorkbook(QuestionBank &bank, const QString &path, bool emptyFirst,
                            const ImportProgress &progress, const ImportClock &clock,
                            const SkipDuplicates &skipDuplicates)
{
    ImportResult result;
    QString error;
    // No transaction is open yet, so the reason is recorded without the rollback that failed
    // performs.
    if (!bank.beginTransaction(&error)) {
        result.detail = error;
        result.bankFailure = bankFailureOf(bank.lastFailureCode());
        return result;
    }
    // ofBank: SQLite's failure, which may be one of the bank rather than the row.
    const auto failed = [&](int row, const QString &detail, bool ofBank) {
        // Every exit after the transaction began goes through here, so a clearing and any rows
        // already appended are undone.
        bank.rollbackTransaction();
        result.row = row;
        result.detail = detail;
        if (ofBank)
            result.bankFailure = bankFailureOf(bank.lastFailureCode());
        return result;
    };
    // The clearing happens inside the transaction, so a later failure keeps the old questions.
    if (emptyFirst && !bank.clearBank(&error))
        return failed(0, error, true);
    if (!bank.beginAppending(&error))
        return failed(0, error, true);

    // The keys of the bank's questions and of the rows read so far.
    QSet<QString> known;
    std::optional<bool> skipping;
    // Without the callback the set stays empty and isSkipped never consults it.
    if (skipDuplicates) {
        const auto questions = bank.questions(std::nullopt, std::nullopt, &error);
        if (!questions)
            return failed(0, error, true);
        for (const Question &q : *questions)
            known.insert(duplicateKey(q));
    }
    const auto isSkipped = [&](const Question &q) {
        if (!skipDuplicates)
            return false;
        // The insert doubles as the lookup: the set grows only for a new key, so a row repeating
        // an earlier row of the same file is caught too.
        const qsizetype before = known.size();
        known.insert(duplicateKey(q));
        if (known.size() != before)
            return false;
        // The callback is asked only at the first duplicate, and its answer holds for the rest:
        // three duplicates ask once and are all skipped or all stored.
        if (!skipping)
            skipping = skipDuplicates();
        return *skipping;
    };

    const auto cancelled = [&](int row) {
        result.cancelled = true;
        return failed(row, QString(), false);
    };
    const ImportClock now = clock ? clock : steadyMilliseconds;
    std::optional<qint64> reported;
    const auto report = [&](const QString &number, int stored) {
        if (!progress)
            return true;
        const qint64 time = now();
        // The first call always reports; after that, a row within ProgressIntervalMs of the last
        // report passes without calling progress.
        if (reported && time - *reported < ProgressIntervalMs)
            return true;
        reported = time;
        return progress(number, stored);
    };
    int stored = 0;

    ReadEnd end;
    {
        std::atomic_bool stop = false;
        ReadAhead rows(
            [&path, &stop](const RowSink &sink) { return readQuestions(path, sink, &stop); });
        // Leaving early must not wait for the .xls reader to finish: stopped
        // here, before rows waits for its thread.
        const auto stopReading = qScopeGuard([&stop] { stop = true; });
        Batch batch;
        for (;;) {
            // Waits at most ProgressIntervalMs for a batch, so progress is still called and
            // cancellation noticed while the reader is slow.
            const ReadAhead::Next next = rows.next(&batch, ProgressIntervalMs);
            if (next == ReadAhead::Next::Finished)
                break;
            if (next == ReadAhead::Next::Waiting) {
                // With no row in hand, the number is empty and the row is reckoned from what was
                // handled: after 10 stored and 2 skipped it is FirstQuestionRow + 12.
                if (progress && !progress(QString(), stored))
                    return cancelled(FirstQuestionRow + stored + result.skipped);
                continue;
            }
            for (const ReadRow &r : batch) {
                if (!report(r.question.题号, stored))
                    return cancelled(r.row);
                // A skipped row was still reported and counts in result.skipped, not in stored.
                if (isSkipped(r.question)) {
                    ++result.skipped;
                    continue;
                }
                qint64 id = 0;
                // The formatting is stored under the id the new question just got, and only when
                // the row has any.
                if (!bank.appendQuestion(r.question, &error, &id) ||
                    (!r.rich.isEmpty() && !bank.appendRich(id, r.rich, &error)))
                    return failed(r.row, error, true);
                ++stored;
            }
        }
        end = rows.end();
    }
    // A read failure is not one of the bank, so no bank reason is looked up and the message names
    // the row.
    if (end.failure)
        return failed(end.row, *end.failure, false);
    // The rows become part of the bank only when both steps succeed; otherwise the whole import is
    // rolled back.
    if (!bank.endAppending(&error) || !bank.commitTransaction(&error))
        return failed(end.row, error, true);
    result.ok = true;
    result.count = stored;
    return result;
}

QString importSuccessMessage(int count)
{
    return QStringLiteral("已成功导入 ") + QString::number(count) + QStringLiteral(" 条记录！");
}

QString duplicatesSkippedMessage(int skipped)
{
    return QStringLiteral("已跳过 ") + QString::number(skipped) + QStringLiteral(" 条重复的记录。");
}

QString importFailureMessage(const ImportResult &result)
{
    if (!result.bankFailure.isEmpty())
        return QStringLiteral("导入失败，题库未做任何改动：") + result.bankFailure;
    // Cancellation also sets the row, to where the import stopped.
    return QStringLiteral("在导入到第") + QString::number(result.row) +
           QStringLiteral("行时发生错误，请检查!！");
}
