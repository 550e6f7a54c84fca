#pragma once

#include <QString>

#include <functional>

class QuestionBank;

// The import of a workbook into the bank: everything of the 导入 command that is
// not the window. MainWindow::importWorkbook uses it so:
//   1. asks "导入前是否删除现存所有记录？" (MessageBox, Yes/No, information icon,
//      empty title) and then for the file (FileDialog, workbooks first, then
//      all files); a cancelled file dialog ends the command with nothing changed;
//   2. closes the grid's model;
//   3. calls importWorkbook(bank, file, answer == Yes, progress), where progress
//      sets the window caption to the 题号 text it is given, shows the rows
//      stored in a progress dialog and lets the window repaint; the dialog's
//      cancel makes it answer false;
//   4. sets the caption to ProductTitle; on success shows
//      importSuccessMessage(result.count) and reopens the model; on failure shows
//      importFailureMessage(result) (the bank is then exactly as before, so
//      reopening the model shows it unchanged).
//
// The import is all or nothing: emptying the bank (when asked) and every row
// are one transaction, committed only when the data has ended well.
//
// The workbook is opened and its rows are read (questionrows.h) on a thread of
// their own, a little ahead of the storing (readahead.h); the bank and the
// progress are used only on the calling thread.

struct ImportResult
{
    bool ok = false;
    int count = 0; // questions stored
    // On failure the row counter: 0 before the workbook was open, 2 while the
    // parameter cells were read, else the worksheet row being imported.
    int row = 0;
    QString detail; // the reader's or SQLite's own message
    // When the bank itself failed (locked, read-only, damaged, disk full…)
    // rather than a row: why, in Chinese. Empty otherwise.
    QString bankFailure;
    bool cancelled = false; // the progress asked to stop; nothing was stored
};

// Given each row's 题号 text while it is stored and how many rows were stored
// before it, at most every ProgressIntervalMs (and for the first row); and,
// while no new row is ready (the workbook is still being opened, say), a null
// text every ProgressIntervalMs, so that the caller's window can repaint.
// Always on the calling thread. Answering false cancels the import.
using ImportProgress = std::function<bool(const QString &questionNumber, int rowsStored)>;
inline constexpr int ProgressIntervalMs = 30;
// Milliseconds from any fixed start; a steady clock unless a test sets one.
using ImportClock = std::function<qint64()>;

ImportResult importWorkbook(QuestionBank &bank, const QString &path, bool emptyFirst,
                            const ImportProgress &progress = {}, const ImportClock &clock = {});

// "已成功导入 N 条记录！"
QString importSuccessMessage(int count);
// "在导入到第R行时发生错误，请检查!！" for a failed row; for a failure of the
// bank itself, one naming its cause.
QString importFailureMessage(const ImportResult &result);
