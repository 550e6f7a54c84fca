#pragma once

#include <QString>

#include <optional>

class QuestionBank;

// The export of the bank to an .xlsx workbook in the import's layout, so that
// importing the file into an empty bank gives back the same questions field by
// field (固定组卷 aside, which the layout has no column for).
//
// Every cell is written as text. The true/false rows keep their answers through
// the marker cells: P2 and Q2 hold the most frequent answer, Q3 the next one,
// and each row's answer cell its own answer. A bank whose true/false questions
// use more than two answer texts cannot be written so; the export then still
// writes the file and says which answers will read back as Q3's text.

struct ExportFilter
{
    std::optional<int> type;      // a type code
    std::optional<QString> point; // a 知识点, compared exactly
};

struct ExportResult
{
    bool ok = false;
    int count = 0;   // questions written
    QString error;   // why nothing was written, in Chinese, with the writer's own text
    QString warning; // written, but not everything will read back the same
};

// Writes to a file beside path first, so a failure leaves an existing file as it was.
ExportResult exportWorkbook(const QuestionBank &bank, const QString &path,
                            const ExportFilter &filter = {});

// "已导出 N 条记录。"
QString exportSuccessMessage(int count);
