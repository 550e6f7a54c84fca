// Pictures of the main window (light and dark), the whole-question editor,
// the duplicates dialog, the statistics, 关于, the import file dialog, the import progress and
// 连接, rendered offscreen into the folder given, for looking at by eye. Not a test: nothing is
// checked.
#include "app/aboutdialog.h"
#include "app/connectdialog.h"
#include "app/importprogress.h"
#include "app/mainwindow.h"
#include "app/startup.h"
#include "stats/ui/statisticsdialog.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QSpinBox>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QThread>

namespace {

void save(QWidget *widget, const QString &path)
{
    // Pending events run first, so layouts, resizes and the first paint are done before the widget
    // is grabbed.
    QApplication::processEvents();
    widget->grab().save(path);
}

QPalette darkPalette()
{
    QPalette p;
    p.setColor(QPalette::Window, QColor(45, 45, 48));
    p.setColor(QPalette::WindowText, QColor(230, 230, 230));
    p.setColor(QPalette::Base, QColor(30, 30, 32));
    p.setColor(QPalette::AlternateBase, QColor(45, 45, 50));
    p.setColor(QPalette::Text, QColor(230, 230, 230));
    p.setColor(QPalette::Button, QColor(55, 55, 58));
    p.setColor(QPalette::ButtonText, QColor(230, 230, 230));
    p.setColor(QPalette::Highlight, QColor(42, 130, 218));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Mid, QColor(80, 80, 80));
    return p;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // Fusion style, so the pictures do not depend on which platform style is installed.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    installQtTranslations(app);
    // Pictures go to the first argument, or to the system temporary folder when none is given.
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::tempPath();
    // The sample bank is copied into a temporary home folder, so the run never touches the user's
    // own files. The folder is removed when main ends.
    QTemporaryDir home;
    QString error;
    if (!prepareHomeFolder(home.path(), QStringLiteral(QINGHE_SAMPLE), &error)) {
        qWarning("%s", qPrintable(error));
        return 1;
    }
    {
        MainWindow window(home.path());
        window.resize(1016, 704);
        window.show();
        save(&window, out + QStringLiteral("/desktop-main-light.png"));
        window.editQuestion();
        if (auto *editor = window.findChild<QWidget *>(QStringLiteral("questionEditor")))
            save(editor, out + QStringLiteral("/desktop-question-editor.png"));
        // Closes the active modal widget left after the editor picture, before the duplicates
        // dialog is opened.
        QApplication::activeModalWidget()->close();
        window.showDuplicates();
        if (auto *dialog = window.findChild<QWidget *>(QStringLiteral("duplicatesDialog")))
            save(dialog, out + QStringLiteral("/desktop-duplicates.png"));
        StatisticsDialog statistics(window.bank(), &window);
        // Index 2 is chosen before show, so the picture shows the table of that grouping rather
        // than the first one.
        statistics.findChild<QComboBox *>(QStringLiteral("groupingBox"))->setCurrentIndex(2);
        statistics.show();
        save(&statistics, out + QStringLiteral("/desktop-statistics.png"));
        AboutDialog about(window.bank().path(), QDir(home.path()).filePath(u"lumo.ini"_qs),
                          &window);
        about.show();
        save(&about, out + QStringLiteral("/desktop-about.png"));
    }
    // The light palette is kept so it can be put back for the file dialog and the pictures after
    // it.
    const QPalette light = QApplication::palette();
    QApplication::setPalette(darkPalette());
    {
        MainWindow window(home.path());
        window.resize(1016, 704);
        window.show();
        save(&window, out + QStringLiteral("/desktop-main-dark.png"));
    }
    QApplication::setPalette(light);

    QFileDialog files(nullptr, QStringLiteral("导入"), home.path(),
                      QStringLiteral("Excel 工作簿 (*.xlsx *.xls);;所有文件 (*)"));
    // Qt's own dialog is used, because it is a widget that grab can draw.
    files.setOption(QFileDialog::DontUseNativeDialog);
    files.setFileMode(QFileDialog::ExistingFile);
    files.resize(720, 460);
    files.show();
    // The pause gives the dialog's background folder listing time to finish before save processes
    // its results.
    QThread::msleep(300);
    save(&files, out + QStringLiteral("/desktop-file-dialog.png"));

    // behind only serves as the progress dialog's parent; it is never shown.
    QWidget behind;
    behind.resize(400, 200);
    ImportProgressDialog progress(&behind);
    QThread::msleep(500);
    progress.update(12840);
    progress.show();
    save(&progress, out + QStringLiteral("/desktop-progress.png"));

    // 连接, once as it opens on a server's bank and once with the driver's refusal.
    const QString server = QStringLiteral("postgresql://teacher@school-db:5432/qinghe");
    // The dialog opens with the server text above and a path to a bank file inside the temporary
    // home folder.
    ConnectDialog connect(server, QDir(home.path()).filePath(QStringLiteral("tkb.mdb")));
    connect.show();
    save(&connect, out + QStringLiteral("/desktop-connect.png"));
    connect.findChild<QLineEdit *>(QStringLiteral("hostEdit"))
        ->setText(QStringLiteral("127.0.0.1"));
    // Port 1 on the local machine normally has nothing listening, so accepting fails at once with
    // the driver's error instead of waiting for a timeout.
    connect.findChild<QSpinBox *>(QStringLiteral("portEdit"))->setValue(1);
    connect.accept();
    // The dialog grows to fit the error text before the second picture.
    connect.adjustSize();
    save(&connect, out + QStringLiteral("/desktop-connect-error.png"));
    return 0;
}
