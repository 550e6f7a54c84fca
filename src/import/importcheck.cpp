/*
 * Runs the import's reader over a workbook without storing anything. It counts the accepted rows
 * and collects each reported problem, plus the failure that stopped the reading.
 */
#include "import/importcheck.h"

#include "import/workbook.h"

ImportCheck checkWorkbook(const QString &path, const std::atomic_bool *stop)
{
    ImportCheck check;
    const ReadEnd end = readQuestions(
        path,
        [&check](ReadRow &&) {
            ++check.count;
            return true;
        },
        stop, &check.problems);
    if (end.failure)
        check.problems.append({end.row, end.column, *end.failure});
    return check;
}

QString problemLine(const RowProblem &problem)
{
    // A row of 0 or less marks a problem of the whole file; a column of 0 or less, one of a whole
    // row.
    if (problem.row <= 0)
        return problem.text;
    if (problem.column <= 0)
        return QStringLiteral("第%1行：%2").arg(problem.row).arg(problem.text);
    return QStringLiteral("第%1行 %2列：%3")
        .arg(problem.row)
        .arg(columnLetters(problem.column), problem.text);
}
