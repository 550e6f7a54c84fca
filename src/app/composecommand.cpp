#include "app/composecommand.h"

#include "app/paperopener.h"
#include "compose/docxwriter.h"
#include "compose/paperlauncher.h"
#include "compose/paperoptions.h"
#include "compose/paperwriter.h"
#include "compose/settingsfile.h"
#include "compose/ui/composesettingsdialog.h"
#include "compose/versions.h"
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

// Writes every version, then the key, under the paper's name (试卷-A.docx,
// 试卷-B.docx..., 试卷-参考答案.docx) and gives their paths in that order, so
// nothing is opened before all of them are written.
std::optional<QStringList> writePapers(const ComposedPapers &papers, const QString &paper,
                                       QString *error)
{
    QStringList paths;
    for (qsizetype i = 0; i < papers.papers.size(); ++i) {
        const QString path = papers.papers.size() == 1 ? paper : versionFilePath(paper, int(i));
        if (!writeDocx(papers.papers[i], path, error))
            return std::nullopt;
        paths << path;
    }
    if (papers.key) {
        const QString path = suffixedFilePath(paper, QStringLiteral("参考答案"));
        if (!writeDocx(*papers.key, path, error))
            return std::nullopt;
        paths << path;
    }
    return paths;
}

} // namespace

QString runComposeCommand(QWidget *parent, QuestionBank &bank, SettingsFile &ini)
{
    // The dialog would show the defaults in place of settings it cannot read.
    if (QString problem; !ini.isUsable(&problem)) {
        MessageBox::showError(parent, problem);
        return QStringLiteral("组卷失败");
    }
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
    ComposedPapers papers;
    QRandomGenerator random = QRandomGenerator::securelySeeded();
    bool done = composePapers(bank, ini, random, readVersionOptions(ini), &papers, &error);
    std::optional<QString> paper = savedAs;
    if (done && !paper) {
        paper = createPaperPath(&error);
        done = paper.has_value();
    }
    std::optional<QStringList> paths;
    if (done) {
        paths = writePapers(papers, *paper, &error);
        done = paths.has_value();
    }
    for (qsizetype i = 0; done && !savedAs && i < paths->size(); ++i)
        done = PaperOpener::open(paths->at(i), &error);
    QApplication::restoreOverrideCursor();
    if (!done) {
        MessageBox::showError(parent, error);
        return QStringLiteral("组卷失败");
    }
    return savedAs ? QStringLiteral("试卷已保存到 ") + QDir::toNativeSeparators(paths->first())
                   : QStringLiteral("试卷已在文字处理程序中打开");
}
