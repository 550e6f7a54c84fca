#pragma once

#include "bank/question.h"
#include "bank/richtext.h"

#include <QList>
#include <QString>

#include <atomic>
#include <functional>
#include <optional>

// The workbook's layout: which cells make a question.
//
// Cells give their texts as CellValue::toText() writes them. A cell holding an
// error value fails its row. The answer cell of a true/false row is compared
// with the marker P2 as a value: a text exactly, an empty cell as empty text,
// a number with the marker read as a decimal number, a truth value with the
// marker read as TRUE or FALSE (any case) or a number (0 is false), a date
// with the marker read as yyyy-M-d or yyyy/M/d, with or without H:m or H:m:s,
// or as a time alone; a marker that cannot be read so fails the row.

inline constexpr int FirstQuestionRow = 2;

// A question read from the workbook, and its worksheet row.
struct ReadRow
{
    int row = 0;
    Question question;
    // Formatted runs of its texts and the pictures of its row: those anchored
    // in 题干, 答案, 解析 or an option's column go to that field, any other
    // between 题干 and the options to 题干.
    QuestionRich rich;
};

// Where reading ended: the row counter (0 when the workbook did not open, 2
// while the parameter cells were read, else the first blank row or the row
// that failed) and, after a failure, why.
struct ReadEnd
{
    int row = 0;
    std::optional<QString> failure;
    int column = 0; // the failing cell's column, when it was one cell's
};

// A cell the import would fail its row on, and why; column 0 when the problem
// is not one cell's.
struct RowProblem
{
    int row = 0;
    int column = 0;
    QString text;
};

// Takes each row read; false once the taker wants no more.
using RowSink = std::function<bool(ReadRow &&)>;

// Opens the workbook, reads the parameter cells P1, P2, Q2 and Q3, then the
// questions from row 2 down to the first blank type text, handing each to sink.
// Every failure, out of memory too, ends up in the result. stop, when given,
// ends the opening of a workbook that runs long (openWorkbook).
//
// With problems given, a row the import would fail on is not handed to sink:
// each of its bad cells is appended to *problems and reading goes on with the
// next row (importcheck.h). A bad parameter cell, or a file that cannot be
// read on, still ends the reading.
ReadEnd readQuestions(const QString &path, const RowSink &sink,
                      const std::atomic_bool *stop = nullptr,
                      QList<RowProblem> *problems = nullptr);

// Whether a type text ends the data: empty once spaces and control characters
// are trimmed from both ends.
bool isBlankTypeText(const QString &text);
