// The main window's editing commands: undo, redo, the whole question and the
// bank's duplicates.

#include "app/duplicatesdialog.h"
#include "app/mainwindow.h"
#include "bank/ui/questioneditor.h"
#include "bank/ui/questiongrid.h"
#include "bank/ui/questiontablemodel.h"
#include "bank/ui/searchpanel.h"

#include <QAction>
#include <QUndoStack>

// The add helper names each action, sets its keys and slot, and adds it to both the window and the
// grid. Its keys then work anywhere in the window, and it shows in the grid's context menu.
void MainWindow::addEditActions()
{
    const auto add = [this](const char *name, const QString &text, const QList<QKeySequence> &keys,
                            void (MainWindow::*run)()) {
        auto *action = new QAction(text, this);
        action->setObjectName(QString::fromLatin1(name));
        action->setShortcuts(keys);
        connect(action, &QAction::triggered, this, run);
        // Window-wide keys; a text box that has the focus keeps its own undo.
        addAction(action);
        m_grid->addAction(action);
        return action;
    };
    m_undoAction = add("undoAction", QStringLiteral("撤销(&U)"),
                       {QKeySequence(Qt::CTRL | Qt::Key_Z)}, &MainWindow::undo);
    m_redoAction =
        add("redoAction", QStringLiteral("重做(&R)"),
            {QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)},
            &MainWindow::redo);
    // Both start disabled; attachEditActions then keeps them in step with the model's undo stack.
    m_undoAction->setEnabled(false);
    m_redoAction->setEnabled(false);
    // The separator goes only into the grid's menu, between undo/redo and the two dialog commands.
    auto *separator = new QAction(this);
    separator->setSeparator(true);
    m_grid->addAction(separator);
    add("editQuestionAction", QStringLiteral("编辑整题…"), {}, &MainWindow::editQuestion);
    add("duplicatesAction", QStringLiteral("查找重复题目…"), {}, &MainWindow::showDuplicates);
    m_grid->setContextMenuPolicy(Qt::ActionsContextMenu);
    // The first column is a view of its own drawn over the grid.
    m_grid->frozenView()->addActions(m_grid->actions());
    m_grid->frozenView()->setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(m_grid, &QuestionGrid::questionEditRequested, this, &MainWindow::editQuestion);
}

void MainWindow::attachEditActions()
{
    // Uses m_model without a check, so it must run once a model exists.
    QUndoStack *stack = m_model->undoStack();
    connect(stack, &QUndoStack::canUndoChanged, m_undoAction, &QAction::setEnabled);
    connect(stack, &QUndoStack::canRedoChanged, m_redoAction, &QAction::setEnabled);
    // After an undo or redo the model reports the row it changed; the grid moves there and keeps
    // the current column.
    connect(m_model.get(), &QuestionTableModel::undoneAt, this, [this](int row) {
        const QModelIndex current = m_grid->currentIndex();
        const QModelIndex cell = m_model->index(
            row, current.isValid() ? current.column() : int(QuestionTableModel::Number));
        m_grid->setCurrentIndex(cell);
        m_grid->scrollTo(cell);
    });
}

void MainWindow::undo()
{
    // An open cell editor has the keys; its text is not written yet.
    if (!m_model || m_grid->isEditing())
        return;
    m_model->undo();
}

void MainWindow::redo()
{
    if (!m_model || m_grid->isEditing())
        return;
    m_model->redo();
}

void MainWindow::editQuestion()
{
    const QModelIndex current = m_grid->currentIndex();
    if (!m_model || !current.isValid() || m_grid->isEditing())
        return;
    // Opened with open(), so it is window-modal, and deleted on close. The row is captured by
    // value for the status text.
    auto *editor = new QuestionEditor(m_model.get(), current.row(), this);
    editor->setAttribute(Qt::WA_DeleteOnClose);
    connect(editor, &QDialog::accepted, this, [this, row = current.row()] {
        showStatus(QStringLiteral("已保存第 %1 行的题目").arg(row + 1));
    });
    editor->open();
}

bool MainWindow::goToQuestion(qint64 id)
{
    if (!m_model)
        return false;
    // A question hidden by an active search is made reachable by clearing the search; the row is
    // then looked up again.
    if (m_model->rowOfId(id) < 0 && !m_model->searchText().isEmpty()) {
        m_searchPanel->setText(QString());
    }
    const int row = m_model->rowOfId(id);
    // Still not among the rows: the current cell is left where it was.
    if (row < 0)
        return false;
    const QModelIndex current = m_grid->currentIndex();
    m_grid->goToCell(m_model->index(row, current.isValid() ? current.column()
                                                           : int(QuestionTableModel::Number)));
    return true;
}

void MainWindow::showDuplicates()
{
    // The dialog reads m_bank, so pending edits are written first.
    if (!m_model || !writePendingEdits())
        return;
    auto *dialog = new DuplicatesDialog(m_bank, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The dialog is closed only when the question was found.
    connect(dialog, &DuplicatesDialog::goToRequested, this, [this, dialog](qint64 id) {
        if (goToQuestion(id))
            dialog->close();
    });
    // Deleting reuses deleteQuestion on the row just made current, with its prompt and backup. The
    // list is refreshed afterwards whether or not the user confirmed.
    connect(dialog, &DuplicatesDialog::deleteRequested, this, [this, dialog](qint64 id) {
        if (!goToQuestion(id))
            return;
        deleteQuestion();
        dialog->refresh();
    });
    dialog->open();
}
