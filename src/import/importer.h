#pragma once

#include <QString>

#include <functional>

class QuestionBank;

// The import of a workbook into the bank: everything of the 导入 command that is
// not the window. The main window's btn_imp_xlsClick uses it so:
//   1. asks "导入前是否删除现存所有记录？" (MessageBox, Yes/No, information icon,
//      empty title) and then for the file (FileDialog, no filter); a cancelled
//      file dialog ends the command with nothing changed;
//   2. closes the grid's view aq_t;
//   3. calls importWorkbook(bank, file, answer == Yes, progress), where progress
//      sets the window caption to the 题号 text it is given;
//   4. sets the caption to ProductTitle; on success shows
//      importSuccessMessage(result.count) and reopens aq_t; on failure shows
//      importFailureMessage(result.row) (the bank is then exactly as before, so
//      reopening aq_t shows it unchanged).
//
// The import is all or nothing: emptying the bank (when asked) and every row
// are one transaction, committed only when the data has ended well.
//
// The workbook's rows are read on a thread of their own, a little ahead of the
// storing; the bank and the progress are used only on the calling thread.
//
// Cells give their texts as CellValue::toText() writes them. A cell holding an
// error value fails its row. The answer cell of a true/false row is compared
// with the marker P2 as a value: a text exactly, an empty cell as empty text,
// a number with the marker read as a decimal number, a truth value with the
// marker read as TRUE or FALSE (any case) or a number (0 is false), a date
// with the marker read as yyyy-M-d or yyyy/M/d, with or without H:m or H:m:s,
// or as a time alone; a marker that cannot be read so fails the row.

struct ImportResult
{
    bool ok = false;
    int count = 0; // questions stored
    // On failure the row counter: 0 before the workbook was open, 2 while the
    // parameter cells were read, else the worksheet row being imported.
    int row = 0;
    QString detail;         // the reader's or SQLite's own message
    bool cancelled = false; // the progress asked to stop; nothing was stored
};

// Given each row's 题号 text and how many rows were stored before it, at most
// every ProgressIntervalMs (and for the first row), on the calling thread.
// Answering false cancels the import.
using ImportProgress = std::function<bool(const QString &questionNumber, int rowsStored)>;
inline constexpr int ProgressIntervalMs = 30;

ImportResult importWorkbook(QuestionBank &bank, const QString &path, bool emptyFirst,
                            const ImportProgress &progress = {});

// "已成功导入 N 条记录！"
QString importSuccessMessage(int count);
// "在导入到第R行时发生错误，请检查!！"
QString importFailureMessage(int row);

// Whether a type text ends the data: empty once spaces and control characters
// are trimmed from both ends.
bool isBlankTypeText(const QString &text);
