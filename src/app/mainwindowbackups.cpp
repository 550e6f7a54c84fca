// The main window's copies of the bank: kept before a command destroys
// questions, and put back through 恢复备份.

#include "app/mainwindow.h"
#include "bank/bankbackup.h"
#include "bank/ui/questiontablemodel.h"
#include "widgets/messagebox.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPushButton>
#include <QUndoStack>

// Copies the bank through m_bank.backUp before a command that destroys questions. Callers go on
// only on true, so a failed copy stops the command with an error box and the bank stays as it was.
bool MainWindow::keepBackup()
{
    QString error;
    // A large bank takes a moment to copy.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool ok = m_bank.backUp(&error);
    // Restored before the error box appears, on success and failure alike.
    QApplication::restoreOverrideCursor();
    if (ok)
        return true;
    MessageBox::showError(this,
                          error + QStringLiteral("\n没有备份就不做这一操作，题库未做任何改动。"));
    return false;
}

// One shared action whose submenu is rebuilt each time it is about to open, so it lists backups
// made after the window started too.
void MainWindow::addRestoreMenu()
{
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("restoreBackupMenu"));
    connect(menu, &QMenu::aboutToShow, this, [this, menu] { fillRestoreMenu(menu); });
    auto *action = new QAction(QStringLiteral("恢复备份(&R)"), this);
    action->setObjectName(QStringLiteral("restoreBackupAction"));
    action->setMenu(menu);
    // Beside each command whose copies it puts back.
    for (QPushButton *button : std::as_const(m_buttons)) {
        const QString name = button->objectName();
        // Only these three buttons get the action, in their right-click menu; buttons with other
        // object names are left alone.
        if (name == u"importButton" || name == u"clearButton" || name == u"deleteButton") {
            button->addAction(action);
            button->setContextMenuPolicy(Qt::ActionsContextMenu);
        }
    }
}

// Adds up the per-type counts. Returns -1 when they cannot be read: clearBank then leaves the
// number out, and restoreBackup shows the -1 as it is.
int MainWindow::questionCount() const
{
    QString error;
    const auto counts = m_bank.countAllPerType(&error);
    if (!counts)
        return -1;
    int total = 0;
    for (const TypeCount &c : *counts)
        total += c.count;
    return total;
}

void MainWindow::fillRestoreMenu(QMenu *menu)
{
    // Cleared first because aboutToShow fires on every opening.
    menu->clear();
    const QList<BankBackup> copies = bankBackups(m_bank.path());
    if (copies.isEmpty()) {
        menu->addAction(QStringLiteral("没有备份"))->setEnabled(false);
        return;
    }
    for (const BankBackup &copy : copies) {
        // A negative count marks a copy whose questions could not be read, so 无法读取 is shown
        // instead of a number.
        const QString count = copy.questions >= 0 ? QStringLiteral("%1 题").arg(copy.questions)
                                                  : QStringLiteral("无法读取");
        QAction *action = menu->addAction(
            QStringLiteral("%1（%2）")
                .arg(copy.time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), count));
        // The copy is captured by value, so the lambda still holds it after the loop variable is
        // gone.
        connect(action, &QAction::triggered, this, [this, copy] { restoreBackup(copy); });
    }
}

// Steps in order: ask, close the model so the row being edited is written, restore the copy, then
// reopen the view whatever the outcome. The undo steps are dropped only on success.
void MainWindow::restoreBackup(const BankBackup &copy)
{
    // No model means no bank is shown, so there is nothing to replace.
    if (!m_model)
        return;
    const QString text =
        QStringLiteral("用 %1 的备份（%2 题）替换当前题库（%3 题）吗？\n当前题库会先另存一份备份。")
            .arg(copy.time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))
            .arg(copy.questions)
            .arg(questionCount());
    if (MessageBox::show(this, QMessageBox::Warning, QStringLiteral("恢复备份"), text,
                         QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
        return;
    QString error;
    if (!m_model->close(&error)) {
        MessageBox::showError(this, error);
        return;
    }
    const bool ok = m_bank.restoreBackup(copy.path, &error);
    if (!ok)
        MessageBox::showError(this, error);
    // Reopened even when restoring failed, so the grid is not left closed.
    reopenModel();
    // The steps refer to the questions as they were before.
    if (ok)
        m_model->undoStack()->clear();
    updateQuestionCount();
    showStatus(ok ? QStringLiteral("已恢复 %1 的备份")
                        .arg(copy.time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))
                  : error);
}
