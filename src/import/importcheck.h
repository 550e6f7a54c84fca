#pragma once

#include "import/questionrows.h"

#include <QList>
#include <QString>

#include <atomic>

// Whether a workbook would import, and every reason it would not: the rows are
// read by the import's own reader (questionrows.h), so the check and the
// import cannot disagree. The bank is neither opened nor read.
struct ImportCheck
{
    // In the order the import meets them; the row is the import's row counter
    // (2 for the parameter cells), 0 when the file did not open.
    QList<RowProblem> problems;
    int count = 0; // rows that would import

    bool ok() const { return problems.isEmpty(); }
};

// Reads every row down to the first blank type cell; a row's problems do not
// end the reading, a file that cannot be read on does (its failure is the last
// problem).
ImportCheck checkWorkbook(const QString &path, const std::atomic_bool *stop = nullptr);

// One problem as a line: "第5行 E列：单元格 E5 含错误值 #N/A。"
QString problemLine(const RowProblem &problem);
