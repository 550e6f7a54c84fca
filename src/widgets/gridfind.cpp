/*
 * Searches a table view one cell at a time in on-screen order, starting after the current cell and
 * going round the end. It makes the first visible match current and scrolls to it.
 */
#include "widgets/gridfind.h"

#include <QHeaderView>
#include <QTableView>

bool findNextInGrid(QTableView *view, const QString &text, Qt::CaseSensitivity cs, bool backwards)
{
    const QAbstractItemModel *model = view->model();
    if (text.isEmpty() || !model)
        return false;

    const QHeaderView *rows = view->verticalHeader();
    const QHeaderView *columns = view->horizontalHeader();
    const qint64 columnCount = model->columnCount();
    // Kept in qint64 so that rows times columns cannot overflow an int on a large model.
    const qint64 cellCount = qint64(model->rowCount()) * columnCount;

    // Cells are numbered in visual order; without a current cell the search
    // starts just before the first one (after the last one, backwards).
    qint64 start = backwards ? cellCount : -1;
    const QModelIndex current = view->currentIndex();
    if (current.isValid())
        start =
            rows->visualIndex(current.row()) * columnCount + columns->visualIndex(current.column());
    const int step = backwards ? -1 : 1;
    // With no rows or no columns cellCount is 0, so the loop never runs and the modulo below never
    // divides by zero.
    for (qint64 n = 1; n <= cellCount; ++n) {
        // The double modulo keeps negative numbers in range. Backwards from 0 with 12 cells, (-1 %
        // 12 + 12) % 12 = 11. The last step, n = cellCount, reaches the start cell itself.
        const qint64 cell = ((start + step * n) % cellCount + cellCount) % cellCount;
        // Visual positions are mapped back to logical rows and columns, so moved header sections
        // are searched as displayed.
        const int row = rows->logicalIndex(int(cell / columnCount));
        const int column = columns->logicalIndex(int(cell % columnCount));
        if (view->isRowHidden(row) || view->isColumnHidden(column))
            continue;
        const QModelIndex index = model->index(row, column);
        if (index.data().toString().contains(text, cs)) {
            view->setCurrentIndex(index);
            view->scrollTo(index);
            return true;
        }
    }
    return false;
}
