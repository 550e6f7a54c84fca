// The main window's commands: the buttons of its bar and the grid's delete key.

#include "app/aboutdialog.h"
#include "app/composecommand.h"
#include "app/helpdialog.h"
#include "app/importcheckdialog.h"
#include "app/importprogress.h"
#include "app/mainwindow.h"
#include "app/paperhistorydialog.h"
#include "bank/bankbackup.h"
#include "bank/ui/questiongrid.h"
#include "bank/ui/questiontablemodel.h"
#include "common/product.h"
#include "compose/settingsfile.h"
#include "import/exporter.h"
#include "import/importer.h"
#include "stats/ui/statisticsdialog.h"
#include "widgets/filedialog.h"
#include "widgets/messagebox.h"

#include <QApplication>
#include <QFileInfo>
#include <QUndoStack>

// Shows the bank's questions again after a command changed it. On failure it shows the error and
// leaves the current cell where it was.
void MainWindow::reopenModel()
{
    QString error;
    if (!m_model->openQuestionView(&error)) {
        MessageBox::showError(this, error);
        return;
    }
    showFirstRow();
}

void MainWindow::showFirstRow()
{
    if (m_model->rowCount() > 0) {
        const QModelIndex current = m_grid->currentIndex();
        // Keeps the column the user was in, or falls back to the Number column when nothing is
        // current; an empty grid gets no current cell.
        const QModelIndex first = m_model->index(
            0, current.isValid() ? current.column() : int(QuestionTableModel::Number));
        m_grid->setCurrentIndex(first);
        m_grid->scrollTo(first);
    }
}

// Runs a QuestionBank member that reports through an error string, for example
// &QuestionBank::clearBank, between closing the model and reopening it. done is the status text
// shown on success.
void MainWindow::runBankCommand(bool (QuestionBank::*command)(QString *), const QString &done)
{
    if (!m_model)
        return;
    QString error;
    // Closing writes the row being edited; if that fails, nothing more happens.
    if (!m_model->close(&error)) {
        MessageBox::showError(this, error);
        return;
    }
    // Calls the member function pointer on m_bank.
    const bool ok = (m_bank.*command)(&error);
    if (!ok)
        MessageBox::showError(this, error);
    // Shown again even after a failure, so the grid never stays empty.
    reopenModel();
    showStatus(ok ? done : error);
}

// Also false when there is no model; callers then stop as they would after a failed write.
bool MainWindow::writePendingEdits()
{
    // A failure is shown by the model's error signal.
    return m_model && m_model->submit();
}

// Asks about emptying before the file is chosen. The model is closed only once a file was picked,
// and a backup is kept only when emptying was chosen, since only that choice deletes existing
// records.
void MainWindow::importWorkbook()
{
    QString ask = QStringLiteral("导入前是否删除现存所有记录？");
    if (m_bank.isServer())
        ask += u'\n' + ServerBankNotCopied;
    const bool emptyFirst =
        MessageBox::show(nullptr, QMessageBox::Information, QString(), ask,
                         QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
    const QString file = FileDialog::getOpenFileName(
        this, QStringLiteral("导入"), QStringLiteral("Excel 工作簿 (*.xlsx *.xls);;所有文件 (*)"));
    // A cancelled file dialog or a missing model ends here, before anything is closed.
    if (file.isEmpty() || !m_model)
        return;
    QString error;
    if (!m_model->close(&error)) {
        MessageBox::showError(this, error);
        return;
    }
    if (emptyFirst && !keepBackup()) {
        // The model was closed just above, so it is reopened before giving up.
        reopenModel();
        return;
    }

    // The caption shows the row being imported; the window repaints it, but
    // takes no clicks or keys until the import is over. A long import gets a
    // progress dialog that can stop it.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // True only while the importWorkbook call runs; it is reset as soon as the call returns.
    m_importing = true;
    ImportProgressDialog progress(this);
    // Asked once, at the first duplicate; skipping is the default.
    const auto skipDuplicates = [this] {
        return MessageBox::show(this, QMessageBox::Question, QStringLiteral("导入"),
                                QStringLiteral("工作簿中有与题库或前面各行重复的题目（题型、题干和"
                                               "选项都相同）。\n跳过这些重复的题目吗？\n"
                                               "选“是”跳过，选“否”照样导入。"),
                                QMessageBox::Yes | QMessageBox::No,
                                QMessageBox::Yes) != QMessageBox::No;
    };
    // The callback gets the number of the question being read (null when there is none to show)
    // and the count stored so far. It hands back progress.update's result, which the dialog uses
    // to stop the import.
    const ImportResult result = ::importWorkbook(
        m_bank, file, emptyFirst,
        [this, &progress](const QString &questionNumber, int stored) {
            if (!questionNumber.isNull())
                setWindowTitle(questionNumber);
            return progress.update(stored);
        },
        {}, skipDuplicates);
    // Undone in reverse of the setup above and before any message box, so the boxes get a normal
    // cursor and the window gets its own title back.
    progress.hide();
    m_importing = false;
    setWindowTitle(ProductTitle);
    QApplication::restoreOverrideCursor();

    const QString name = QFileInfo(file).fileName();
    // The undo steps are dropped only when the bank was emptied, because they refer to rows that
    // are gone; a plain import keeps them.
    if (result.ok && emptyFirst)
        m_model->undoStack()->clear();
    if (result.ok) {
        // For example, 30 imported with 2 skipped gives the success text plus a second line about
        // the 2 duplicates; with 0 skipped there is no second line.
        MessageBox::showResult(this, importSuccessMessage(result.count) +
                                         (result.skipped > 0
                                              ? u'\n' + duplicatesSkippedMessage(result.skipped)
                                              : QString()));
        showStatus(QStringLiteral("已从 %1 导入 %2 题").arg(name).arg(result.count));
    } else if (result.cancelled) {
        showStatus(QStringLiteral("已取消导入 %1，题库未改变").arg(name));
    } else {
        showStatus(QStringLiteral("导入 %1 失败，题库未改变").arg(name));
        // A failed row may not be the only one: the whole file can be checked at once.
        if (result.bankFailure.isEmpty() && result.row > 0) {
            if (MessageBox::showResultWithAction(this, importFailureMessage(result),
                                                 QStringLiteral("检查整个文件"), result.detail)) {
                // Not modal and deleted on close, so it can stay open beside the window.
                auto *check = new ImportCheckDialog(file, this);
                check->setAttribute(Qt::WA_DeleteOnClose);
                check->show();
            }
        } else {
            MessageBox::showResult(this, importFailureMessage(result), result.detail);
        }
    }
    // After a failure the bank is as it was before, and shown so.
    reopenModel();
}

void MainWindow::exportWorkbook()
{
    if (!writePendingEdits())
        return;
    QString file =
        FileDialog::getSaveFileName(this, QStringLiteral("导出"), QStringLiteral("题库.xlsx"),
                                    QStringLiteral("Excel 工作簿 (*.xlsx)"));
    if (file.isEmpty())
        return;
    // A name typed without the extension gets one, so 题库 becomes 题库.xlsx; a name ending in .XLSX
    // is kept as it is.
    if (!file.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive))
        file += QStringLiteral(".xlsx");
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const ExportResult result = ::exportWorkbook(m_bank, file);
    QApplication::restoreOverrideCursor();
    const QString name = QFileInfo(file).fileName();
    if (!result.ok) {
        MessageBox::showError(this, result.error);
        showStatus(QStringLiteral("导出到 %1 失败").arg(name));
        return;
    }
    // A warning, when there is one, goes on its own line after the count.
    MessageBox::showResult(this, result.warning.isEmpty()
                                     ? exportSuccessMessage(result.count)
                                     : exportSuccessMessage(result.count) + u'\n' + result.warning);
    showStatus(QStringLiteral("已把 %1 题导出到 %2").arg(result.count).arg(name));
}

void MainWindow::showStatistics()
{
    // Pending edits are written first, so the dialog reads the bank with the row being edited
    // included.
    if (!writePendingEdits())
        return;
    StatisticsDialog dialog(m_bank, this);
    dialog.exec();
    showStatus(QStringLiteral("已查看统计"));
}

void MainWindow::composePaper()
{
    if (!writePendingEdits())
        return;
    showStatus(runComposeCommand(this, m_bank, *m_settings));
}

void MainWindow::showPaperHistory()
{
    PaperHistoryDialog dialog(m_bank, this);
    dialog.exec();
    showStatus(QStringLiteral("已查看试卷记录"));
}

// The text gives the count when it is known. For a server bank it adds the note that the server
// bank is not copied; otherwise it promises the automatic backup. After Ok, the edit is written, a
// backup kept and the bank cleared.
void MainWindow::clearBank()
{
    // -1 means unknown, and the number is then left out of both texts.
    const int count = questionCount();
    QString text = QStringLiteral("确认清空题库吗？");
    if (m_bank.isServer())
        text +=
            (count >= 0 ? QStringLiteral("\n题库中的 %1 道题将全部删除。").arg(count) : QString()) +
            u'\n' + ServerBankNotCopied;
    else if (count >= 0)
        text +=
            QStringLiteral("\n题库中的 %1 道题将全部删除（删除前自动备份，可用“恢复备份”找回）。")
                .arg(count);
    if (MessageBox::show(this, QMessageBox::Warning, QStringLiteral("警告"), text,
                         QMessageBox::Ok | QMessageBox::Cancel,
                         QMessageBox::Cancel) != QMessageBox::Ok)
        return;
    // The row being edited is written first, so that the copy holds it.
    if (!writePendingEdits() || !keepBackup())
        return;
    runBankCommand(&QuestionBank::clearBank, QStringLiteral("已清空题库"));
    // The steps refer to questions that are gone.
    if (m_model)
        m_model->undoStack()->clear();
}

void MainWindow::clearFixedFlags()
{
    // Goes the same close, run and reopen path as clearing, but with no prompt and no backup.
    runBankCommand(&QuestionBank::clearFixedFlags, QStringLiteral("已清除全部固定组卷标记"));
}

// "删除第 12 题“…”？": the grid's row and the start of its stem, on one line.
static QString deleteQuestionText(const QuestionTableModel &model, int row)
{
    // A row past the end, as in an empty grid, gets a bare question.
    if (row >= model.rowCount())
        return QStringLiteral("删除？");
    constexpr int ShownLength = 24;
    QString stem = model.data(model.index(row, QuestionTableModel::Stem)).toString();
    // Control characters and every kind of whitespace become spaces, then simplified() folds runs
    // of spaces into one, so "A\n\tB" shows as "A B" on one line.
    for (QChar &c : stem) {
        if (c.category() == QChar::Other_Control || c.isSpace())
            c = u' ';
    }
    stem = stem.simplified();
    // Longer than 24 characters: the first 24 are kept and an ellipsis is added.
    if (stem.size() > ShownLength)
        stem = stem.left(ShownLength) + u'…';
    // row + 1 turns the zero-based row into the number shown, so row 11 reads as 第 12 题.
    return stem.isEmpty() ? QStringLiteral("删除第 %1 题？").arg(row + 1)
                          : QStringLiteral("删除第 %1 题“%2”？").arg(row + 1).arg(stem);
}

void MainWindow::deleteQuestion()
{
    if (!m_model)
        return;
    const QModelIndex current = m_grid->currentIndex();
    // With no current cell, the first row is the one offered for deletion.
    const int row = current.isValid() ? current.row() : 0;
    QString text = deleteQuestionText(*m_model, row);
    // False for a row past the end or a new row not yet in the bank. Only a stored row adds the
    // server note and needs a backup.
    const bool stored = row < m_model->rowCount() && !m_model->isNewRow(row);
    if (stored && m_bank.isServer())
        text += u'\n' + ServerBankNotCopied;
    if (MessageBox::show(this, QMessageBox::Warning, QStringLiteral("警告"), text,
                         QMessageBox::Ok | QMessageBox::Cancel,
                         QMessageBox::Cancel) != QMessageBox::Ok)
        return;
    // A new row is only dropped: nothing stored is lost.
    if (stored && !keepBackup())
        return;
    QString error;
    if (!m_model->deleteQuestionAt(row, &error)) {
        MessageBox::showError(this, error);
        return;
    }
    // After deleting, the current cell goes back to the first row.
    showFirstRow();
    updateQuestionCount();
    showStatus(QStringLiteral("已删除一题"));
}

void MainWindow::showAbout()
{
    AboutDialog about(m_bank.path(), m_settings ? m_settings->path() : QString(), this);
    // Choosing to connect in the about box goes on to choosing a bank.
    if (about.exec() == AboutDialog::ConnectChosen)
        chooseBank();
}

void MainWindow::showHelp()
{
    // Created once and kept as a child of the window; later calls show and raise the same dialog.
    if (!m_helpDialog)
        m_helpDialog = new HelpDialog(this);
    m_helpDialog->show();
    m_helpDialog->raise();
    m_helpDialog->activateWindow();
}

void MainWindow::quit()
{
    // Goes through close(), so the window's close handling runs as it does for the title bar
    // button.
    close();
}
