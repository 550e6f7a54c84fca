#include "app/composecommand.h"

#include "app/paperopener.h"
#include "compose/document.h"
#include "compose/docxwriter.h"
#include "compose/paperlauncher.h"
#include "compose/paperwriter.h"
#include "compose/ui/composesettingsdialog.h"
#include "widgets/filedialog.h"
#include "widgets/messagebox.h"

#include <QApplication>
#include <QDir>
#include <QRandomGenerator>

namespace {

// Where the paper goes when no word processor can open it; empty when the
// teacher declines.
QString askForPaperFile(QWidget *parent)
{
    if (MessageBox::show(parent, QMessageBox::Warning, WordConnectionFailedText,
                         NoWordProcessorText + QStringLiteral("\n\n要把试卷保存为文件吗？"),
                         QMessageBox::Save | QMessageBox::Cancel,
                         QMessageBox::Save) != QMessageBox::Save)
        return {};
    QString file = FileDialog::getSaveFileName(parent, QStringLiteral("保存试卷"),
                                               QDir::home().filePath(QStringLiteral("试卷.docx")),
                                               QStringLiteral("Word 文档 (*.docx)"));
    if (!file.isEmpty() && !file.endsWith(QStringLiteral(".docx"), Qt::CaseInsensitive))
        file += QStringLiteral(".docx");
    return file;
}

} // namespace

QString runComposeCommand(QWidget *parent, QuestionBank &bank, SettingsFile &ini)
{
    {
        ComposeSettingsDialog dialog(bank, ini, parent);
        if (dialog.exec() != QDialog::Accepted)
            return QStringLiteral("已取消组卷");
    }

    std::optional<QString> savedAs;
    if (!PaperOpener::available()) {
        savedAs = askForPaperFile(parent);
        if (savedAs->isEmpty())
            return WordConnectionFailedText;
    }

    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString error;
    Document paper;
    QRandomGenerator random = QRandomGenerator::securelySeeded();
    bool done = composePaper(bank, ini, random, paper, &error);
    if (done && savedAs) {
        done = writeDocx(paper, *savedAs, &error);
    } else if (done) {
        const std::optional<QString> path = createPaperPath(&error);
        done = path && writeDocx(paper, *path, &error) && PaperOpener::open(*path, &error);
    }
    QApplication::restoreOverrideCursor();
    if (!done) {
        MessageBox::showError(parent, error);
        return QStringLiteral("组卷失败");
    }
    return savedAs ? QStringLiteral("试卷已保存到 ") + QDir::toNativeSeparators(*savedAs)
                   : QStringLiteral("试卷已在文字处理程序中打开");
}
