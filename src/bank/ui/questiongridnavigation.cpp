// The question grid's keys, cursor moves, editing and find.

#include "bank/ui/frozencolumnview.h"
#include "bank/ui/questiongrid.h"

#include <QKeyEvent>
#include <QScrollBar>

void QuestionGrid::keyPressEvent(QKeyEvent *event)
{
    // Keys an open editor did not take; the grid's own keys act on rows only
    // when no cell is being edited.
    const bool editing = state() == EditingState;
    if (event->key() == Qt::Key_Delete && !editing &&
        !(event->modifiers() & (Qt::AltModifier | Qt::ShiftModifier))) {
        emit deleteRowRequested();
        return;
    }
    // Tab moves between cells, so Ctrl+Tab is the way out of the grid.
    if ((event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab) &&
        (event->modifiers() & Qt::ControlModifier)) {
        const bool forward =
            event->key() == Qt::Key_Tab && !(event->modifiers() & Qt::ShiftModifier);
        QWidget::focusNextPrevChild(forward);
        return;
    }
    QAbstractItemModel *m = model();
    const QModelIndex current = currentIndex();
    const bool plain =
        !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier));
    if (m && plain && event->key() == Qt::Key_Escape && state() != EditingState) {
        emit rowEditCancelled();
        return;
    }
    if (m && plain && !editing && current.isValid() &&
        (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        emit questionEditRequested();
        return;
    }
    if (m && plain && event->key() == Qt::Key_Insert) {
        insertRowAt(current.isValid() ? current.row() : 0);
        return;
    }
    if (m && plain && event->key() == Qt::Key_Down &&
        (!current.isValid() || current.row() == m->rowCount() - 1) && !m->canFetchMore({})) {
        // Down from the last row starts a new one.
        insertRowAt(m->rowCount());
        return;
    }
    QTableView::keyPressEvent(event);
}

bool QuestionGrid::focusNextPrevChild(bool next)
{
    // Tab past the last cell (or Shift+Tab before the first) leaves the grid
    // for the next control, so the keyboard reaches the buttons.
    QAbstractItemModel *m = model();
    const QModelIndex current = currentIndex();
    if (!m || !current.isValid() || state() == EditingState)
        return QTableView::focusNextPrevChild(next);
    int edgeColumn = -1;
    for (int visual = 0; visual < m_header->count(); ++visual) {
        const int logical = m_header->logicalIndex(next ? m_header->count() - 1 - visual : visual);
        if (!isColumnHidden(logical)) {
            edgeColumn = logical;
            break;
        }
    }
    const bool atEdge =
        current.column() == edgeColumn &&
        (next ? current.row() == m->rowCount() - 1 && !m->canFetchMore({}) : current.row() == 0);
    return atEdge ? QWidget::focusNextPrevChild(next) : QTableView::focusNextPrevChild(next);
}

void QuestionGrid::insertRowAt(int row)
{
    QAbstractItemModel *m = model();
    m->submit();
    row = qBound(0, row, m->rowCount());
    if (!m->insertRows(row, 1))
        return;
    const int column =
        currentIndex().isValid() ? currentIndex().column() : m_modelColumnOfGridColumn.value(0, 0);
    const QModelIndex cell = m->index(row, column);
    setCurrentIndex(cell);
    scrollTo(cell);
}

QModelIndex QuestionGrid::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers)
{
    const QModelIndex current = QTableView::moveCursor(cursorAction, modifiers);
    const int frozenColumn = m_modelColumnOfGridColumn.value(0, -1);
    if (current.isValid() && current.column() != frozenColumn && m_frozen->isVisible()) {
        // A cell that would slide under the first column scrolls into view beside it.
        const int hidden = m_frozen->width() - visualRect(current).left();
        if (hidden > 0)
            horizontalScrollBar()->setValue(horizontalScrollBar()->value() - hidden);
    }
    return current;
}

void QuestionGrid::scrollTo(const QModelIndex &index, ScrollHint hint)
{
    if (index.column() != m_modelColumnOfGridColumn.value(0, -1)) {
        QTableView::scrollTo(index, hint);
        return;
    }
    // The first column is always in view: scroll only up or down to its row.
    const int sideways = horizontalScrollBar()->value();
    QTableView::scrollTo(index, hint);
    horizontalScrollBar()->setValue(sideways);
}

QModelIndex QuestionGrid::findCell(const QString &text, Qt::CaseSensitivity cs, bool backwards)
{
    QAbstractItemModel *m = model();
    if (!m || text.isEmpty())
        return {};
    QList<int> searched; // model columns of the text cells, left to right
    for (qsizetype i = 0; i < columns().size(); ++i) {
        const int c = m_modelColumnOfGridColumn.value(i, -1);
        if (c >= 0 && columns().at(i).field != QStringLiteral("固定组卷"))
            searched.append(c);
    }
    if (searched.isEmpty())
        return {};
    if (backwards) {
        while (m->canFetchMore({}))
            m->fetchMore({});
    }

    // Cells are numbered row by row; the search runs from the current cell to
    // the end, wraps once, and stops after coming back to where it began.
    const qint64 n = searched.size();
    const QModelIndex start = currentIndex();
    qint64 origin = backwards ? qint64(m->rowCount()) * n : -1;
    if (start.isValid()) {
        const qsizetype slot = searched.indexOf(start.column());
        origin = start.row() * n + (slot >= 0 ? slot : (backwards ? n : -1));
    }
    bool wrapped = false;
    for (qint64 pos = origin;;) {
        pos += backwards ? -1 : 1;
        if (!backwards) {
            while (pos / n >= m->rowCount() && m->canFetchMore({}))
                m->fetchMore({});
        }
        const qint64 total = qint64(m->rowCount()) * n;
        if (pos < 0 || pos >= total) {
            if (wrapped || total == 0)
                return {};
            wrapped = true;
            pos = backwards ? total - 1 : 0;
        }
        if (wrapped && (backwards ? pos < origin : pos > origin))
            return {};
        const QModelIndex cell = m->index(int(pos / n), searched.at(pos % n));
        if (cell.data(Qt::DisplayRole).toString().contains(text, cs))
            return cell;
    }
}

void QuestionGrid::goToCell(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    setCurrentIndex(index);
    scrollTo(index, PositionAtCenter);
    const int hidden = m_frozen->isVisible() && index.column() != m_modelColumnOfGridColumn.value(0)
                           ? m_frozen->width() - visualRect(index).left()
                           : 0;
    if (hidden > 0)
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() - hidden);
}

bool QuestionGrid::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event)
{
    if (index.isValid() && index.column() == m_modelColumnOfGridColumn.value(0, -1) &&
        m_frozen->isVisible())
        return m_frozen->startEdit(index, trigger, event);
    return QTableView::edit(index, trigger, event);
}

void QuestionGrid::frozenEditorClosed(QAbstractItemDelegate::EndEditHint hint)
{
    setFocus();
    if (hint != QAbstractItemDelegate::EditNextItem &&
        hint != QAbstractItemDelegate::EditPreviousItem)
        return;
    const QModelIndex next = moveCursor(
        hint == QAbstractItemDelegate::EditNextItem ? MoveNext : MovePrevious, Qt::NoModifier);
    if (!next.isValid())
        return;
    setCurrentIndex(next);
    edit(next);
}
