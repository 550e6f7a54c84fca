/*
 * Runs 组卷 from the settings check to a paper that is opened or saved. runComposeCommand checks the
 * settings file and runs the settings dialog; only when no word processor is available does it ask
 * for a file, and it does so before composing. It then composes with a freshly seeded generator,
 * names the output files through paperFiles, writes them, passes the papers and their seed to
 * recordPapers, and opens each file unless a file was chosen. Every failure ends in a message box
 * and a status text. mayWriteBeside guards the extra files that are named after a chosen file.
 */
#include "app/composecommand.h"

#include "app/paperopener.h"
#include "bank/questionbank.h"
#include "compose/docxwriter.h"
#include "compose/ownfiles.h"
#include "compose/paperhistory.h"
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
#include <QFileInfo>
#include <QRandomGenerator>

namespace {

// Where the paper goes when no word processor can open it; empty when the
// teacher declines.
QString askForPaperFile(QWidget *parent)
{
    // Save is the default button; any other answer, including closing the box, gives an empty
    // name.
    if (MessageBox::show(parent, QMessageBox::Warning, WordConnectionFailedText,
                         NoWordProcessorText + QStringLiteral("\n\n要把试卷保存为文件吗？"),
                         QMessageBox::Save | QMessageBox::Cancel,
                         QMessageBox::Save) != QMessageBox::Save)
        return {};
    QString file = FileDialog::getSaveFileName(parent, QStringLiteral("保存试卷"),
                                               QDir::home().filePath(QStringLiteral("试卷.docx")),
                                               QStringLiteral("Word 文档 (*.docx)"));
    // A name typed without the suffix gets .docx, so 试卷 becomes 试卷.docx; a name ending in .DOCX is
    // kept as it is.
    if (!file.isEmpty() && !file.endsWith(QStringLiteral(".docx"), Qt::CaseInsensitive))
        file += QStringLiteral(".docx");
    return file;
}

} // namespace

// A single version keeps the paper's own name; with several, each one is named by versionFilePath
// from its index. The key comes last, named with the suffix 参考答案. Each entry points into papers,
// so papers must outlive the list.
QList<DocxFile> paperFiles(const ComposedPapers &papers, const QString &paper)
{
    QList<DocxFile> files;
    for (qsizetype i = 0; i < papers.papers.size(); ++i) {
        files.append({&papers.papers[i],
                      papers.papers.size() == 1 ? paper : versionFilePath(paper, int(i))});
    }
    if (papers.key)
        files.append({&*papers.key, suffixedFilePath(paper, QStringLiteral("参考答案"))});
    return files;
}

namespace {

// The save dialog asked about the chosen file only: the files named after it
// must be none of the program's own, and replacing older ones is asked once.
bool mayWriteBeside(QWidget *parent, const QList<DocxFile> &files, const QString &chosen,
                    const QuestionBank &bank, const SettingsFile &ini)
{
    QStringList existing;
    for (const DocxFile &file : files) {
        // The first file that would land on one of the program's own files, the bank or the
        // settings file, stops the whole save before anything is asked about replacing.
        if (const auto own = ownFileAt(file.path, bank.path(), ini.path())) {
            MessageBox::showError(parent, QStringLiteral("试卷不能写入 %1，那会覆盖%2")
                                              .arg(QDir::toNativeSeparators(file.path), *own));
            return false;
        }
        // The chosen file is left out because the save dialog already asked about it; the other
        // existing files are gathered so that a single question covers them all.
        if (file.path != chosen && QFileInfo::exists(file.path))
            existing << QDir::toNativeSeparators(file.path);
    }
    if (existing.isEmpty())
        return true;
    // No is the default, so pressing Enter keeps the older files and nothing is saved.
    return MessageBox::show(
               parent, QMessageBox::Question, QStringLiteral("保存试卷"),
               QStringLiteral("以下文件已存在，要替换它们吗？\n\n") + existing.join(u'\n'),
               QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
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

    // Set only when there is no word processor. It then holds the chosen file and also tells the
    // later steps to save rather than open.
    std::optional<QString> savedAs;
    if (!PaperOpener::available()) {
        savedAs = askForPaperFile(parent);
        // Empty when the teacher declined or cancelled the save dialog.
        if (savedAs->isEmpty())
            return WordConnectionFailedText;
    }

    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString error;
    ComposedPapers papers;
    // The seed goes into the paper history with the paper.
    const quint32 seed = QRandomGenerator::system()->generate();
    // The paper is drawn from a generator seeded with the recorded value, not from the system
    // generator, so the stored seed determines the draw.
    QRandomGenerator random(seed);
    bool done = composePapers(bank, ini, random, readVersionOptions(ini), &papers, &error);
    std::optional<QString> paper = savedAs;
    // Without a chosen file, a new path is created for the paper; if none can be created, done
    // turns false and the error is shown.
    if (done && !paper) {
        paper = createPaperPath(&error);
        done = paper.has_value();
    }
    // Files are named only when composing and finding a path both succeeded; otherwise the list
    // stays empty.
    const QList<DocxFile> files = done ? paperFiles(papers, *paper) : QList<DocxFile>();
    if (done && savedAs) {
        // The wait cursor is lifted while a question may be shown and restored only if writing
        // goes ahead, so returning here leaves no override cursor behind.
        QApplication::restoreOverrideCursor();
        if (!mayWriteBeside(parent, files, *savedAs, bank, ini))
            return QStringLiteral("未保存试卷");
        QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    // done stays true only when writeDocxFiles returns false.
    if (done)
        done = !writeDocxFiles(files, &error);
    // The notes from composing are shown only once the files are written.
    QStringList notes = done ? papers.notes : QStringList();
    // The paper is written; a bank that cannot keep it (read-only) only loses its record.
    if (QString recordError; done && !recordPapers(bank, papers, seed, &recordError))
        notes << QStringLiteral("试卷未记入试卷记录：") + recordError;
    // Files open in paperFiles order, versions first and then the key; the first failure stops the
    // loop and its error is shown. A saved paper is never opened.
    for (qsizetype i = 0; done && !savedAs && i < files.size(); ++i)
        done = PaperOpener::open(files[i].path, &error);
    QApplication::restoreOverrideCursor();
    if (!done) {
        MessageBox::showError(parent, error);
        return QStringLiteral("组卷失败");
    }
    if (!notes.isEmpty())
        MessageBox::showResult(parent, notes.join(u'\n'));
    // files.first() is the chosen file itself, or its first version when there are several,
    // because paperFiles puts the versions before the key.
    return savedAs ? QStringLiteral("试卷已保存到 ") + QDir::toNativeSeparators(files.first().path)
                   : QStringLiteral("试卷已在文字处理程序中打开");
}
