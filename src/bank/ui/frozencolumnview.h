#pragma once

#include <QTableView>

#include <functional>

// The first column drawn over the grid's left edge so that it stays in place
// when the grid scrolls sideways. It shares the grid's model and selection;
// the grid routes editing of that column here, where the cell is visible.
class FrozenColumnView : public QTableView
{
public:
    using QTableView::QTableView;

    std::function<void(QAbstractItemDelegate::EndEditHint)> editorClosed;

    bool startEdit(const QModelIndex &index, EditTrigger trigger, QEvent *event)
    {
        return edit(index, trigger, event);
    }
    bool isEditing() const { return state() == EditingState; }

protected:
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override
    {
        // Moving on to the next cell is the grid's business: this view shows one column.
        const bool moves = hint == QAbstractItemDelegate::EditNextItem ||
                           hint == QAbstractItemDelegate::EditPreviousItem;
        QTableView::closeEditor(editor, moves ? QAbstractItemDelegate::NoHint : hint);
        if (editorClosed)
            editorClosed(hint);
    }
};
