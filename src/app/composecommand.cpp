#include "app/composecommand.h"

#include "app/paperopener.h"
#include "compose/document.h"
#include "compose/docxwriter.h"
#include "compose/paperlauncher.h"
#include "compose/paperwriter.h"
#include "compose/settingsfile.h"
#include "compose/ui/composesettingsdialog.h"
#include "widgets/messagebox.h"

#include <QApplication>
#include <QRandomGenerator>

void runComposeCommand(QWidget *parent, QuestionBank &bank, SettingsFile &ini)
{
    // The dialog would show the defaults in place of settings it cannot read.
    QString error;
    if (!ini.isUsable(&error)) {
        MessageBox::showError(parent, error);
        return;
    }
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
    Document paper;
    QRandomGenerator random = QRandomGenerator::securelySeeded();
    bool done = composePaper(bank, ini, random, paper, &error);
    std::optional<QString> path;
    if (done) {
        path = createPaperPath(&error);
        done = path && writeDocx(paper, *path, &error) && PaperOpener::open(*path, &error);
    }
    QApplication::restoreOverrideCursor();
    if (!done)
        MessageBox::showError(parent, error);
}
