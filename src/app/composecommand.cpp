#include "app/composecommand.h"

#include "app/paperopener.h"
#include "compose/docxwriter.h"
#include "compose/paperlauncher.h"
#include "compose/paperoptions.h"
#include "compose/paperwriter.h"
#include "compose/ui/composesettingsdialog.h"
#include "compose/versions.h"
#include "widgets/messagebox.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

namespace {

// Writes every version, then the key, into one new folder and returns their
// paths in that order; nothing is opened until all of them are written.
std::optional<QStringList> writePapers(const ComposedPapers &papers, QString *error)
{
    const std::optional<QString> paper = createPaperPath(error);
    if (!paper)
        return std::nullopt;
    QStringList paths;
    for (qsizetype i = 0; i < papers.papers.size(); ++i) {
        const QString path = papers.papers.size() == 1 ? *paper : versionFilePath(*paper, int(i));
        if (!writeDocx(papers.papers[i], path, error))
            return std::nullopt;
        paths << path;
    }
    if (papers.key) {
        const QString path = QFileInfo(*paper).dir().filePath(QStringLiteral("参考答案.docx"));
        if (!writeDocx(*papers.key, path, error))
            return std::nullopt;
        paths << path;
    }
    return paths;
}

} // namespace

void runComposeCommand(QWidget *parent, QuestionBank &bank, SettingsFile &ini)
{
    {
        ComposeSettingsDialog dialog(bank, ini, parent);
        if (dialog.exec() != QDialog::Accepted)
            return;
    }

    if (!PaperOpener::available()) {
        MessageBox::showError(parent, WordConnectionFailedText);
        return;
    }

    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString error;
    ComposedPapers papers;
    QRandomGenerator random = QRandomGenerator::securelySeeded();
    bool done = composePapers(bank, ini, random, readVersionOptions(ini), &papers, &error);
    if (done) {
        const std::optional<QStringList> paths = writePapers(papers, &error);
        done = paths.has_value();
        for (qsizetype i = 0; done && i < paths->size(); ++i)
            done = PaperOpener::open(paths->at(i), &error);
    }
    QApplication::restoreOverrideCursor();
    if (!done)
        MessageBox::showError(parent, error);
}
