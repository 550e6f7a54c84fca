// The main window's commands: the buttons of its bar and the grid's delete key.

#include "app/aboutdialog.h"
#include "app/composecommand.h"
#include "app/mainwindow.h"
#include "bank/ui/questiongrid.h"
#include "bank/ui/questiontablemodel.h"
#include "common/product.h"
#include "import/importer.h"
#include "stats/ui/statisticsdialog.h"
#include "widgets/filedialog.h"
#include "widgets/messagebox.h"

#include <QApplication>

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
        const QModelIndex first = m_model->index(
            0, current.isValid() ? current.column() : int(QuestionTableModel::Number));
        m_grid->setCurrentIndex(first);
        m_grid->scrollTo(first);
    }
}

void MainWindow::runBankCommand(bool (QuestionBank::*command)(QString *))
{
    if (!m_model)
        return;
    QString error;
    // Closing writes the row being edited; if that fails, nothing more happens.
    if (!m_model->close(&error)) {
        MessageBox::showError(this, error);
        return;
    }
    if (!(m_bank.*command)(&error))
        MessageBox::showError(this, error);
    // Shown again even after a failure, so the grid never stays empty.
    reopenModel();
}

bool MainWindow::writePendingEdits()
{
    // A failure is shown by the model's error signal.
    return m_model && m_model->submit();
}

void MainWindow::importWorkbook()
{
    const bool emptyFirst =
        MessageBox::show(nullptr, QMessageBox::Information, QString(),
                         QStringLiteral("导入前是否删除现存所有记录？"),
                         QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    const QString file = FileDialog::getOpenFileName(this);
    if (file.isEmpty() || !m_model)
        return;
    QString error;
    if (!m_model->close(&error)) {
        MessageBox::showError(this, error);
        return;
    }

    // The caption shows the row being imported; the window repaints it, but
    // takes no clicks or keys until the import is over.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_importing = true;
    const ImportResult result =
        ::importWorkbook(m_bank, file, emptyFirst, [this](const QString &questionNumber) {
            if (!questionNumber.isNull())
                setWindowTitle(questionNumber);
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        });
    m_importing = false;
    setWindowTitle(ProductTitle);
    QApplication::restoreOverrideCursor();

    if (result.ok)
        MessageBox::showResult(this, importSuccessMessage(result.count));
    else
        MessageBox::showResult(this, importFailureMessage(result), result.detail);
    // After a failure the bank is as it was before, and shown so.
    reopenModel();
}

void MainWindow::showStatistics()
{
    if (!writePendingEdits())
        return;
    StatisticsDialog dialog(m_bank, this);
    dialog.exec();
}

void MainWindow::composePaper()
{
    if (!writePendingEdits())
        return;
    runComposeCommand(this, m_bank, *m_settings);
}

void MainWindow::clearBank()
{
    if (MessageBox::show(this, QMessageBox::Warning, QStringLiteral("警告"),
                         QStringLiteral("确认清空题库吗？"),
                         QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok)
        return;
    runBankCommand(&QuestionBank::clearBank);
}

void MainWindow::clearFixedFlags()
{
    runBankCommand(&QuestionBank::clearFixedFlags);
}

void MainWindow::deleteQuestion()
{
    if (MessageBox::show(this, QMessageBox::Warning, QStringLiteral("警告"),
                         QStringLiteral("删除？"),
                         QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok)
        return;
    if (!m_model)
        return;
    const QModelIndex current = m_grid->currentIndex();
    QString error;
    if (!m_model->deleteQuestionAt(current.isValid() ? current.row() : 0, &error)) {
        MessageBox::showError(this, error);
        return;
    }
    showFirstRow();
}

void MainWindow::showAbout()
{
    AboutDialog about(this);
    about.exec();
}

void MainWindow::quit()
{
    close();
}
