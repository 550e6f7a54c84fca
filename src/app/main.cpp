#include "app/mainwindow.h"
#include "app/startup.h"
#include "common/product.h"
#include "widgets/messagebox.h"

#include <QApplication>
#include <QDir>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(ProductTitle);
    QApplication::setApplicationVersion(QStringLiteral(QINGHE_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral(QINGHE_APP_ID));
    installQtTranslations(app);

    // From the desktop menu the program works in its own folder, made (with
    // the sample bank) on the first start; from a shell, in the current one.
    if (QApplication::arguments().contains(QStringLiteral("--home"))) {
        const QString home = defaultHomeFolder();
        QString error;
        if (!prepareHomeFolder(home, sampleWorkbookPath(), &error) || !QDir::setCurrent(home)) {
            MessageBox::showError(nullptr, error.isEmpty() ? home : error);
            return 1;
        }
    }

    const std::unique_ptr<MainWindow> window = startMainWindow(QDir::currentPath());
    if (!window)
        return 1;
    window->show();
    return QApplication::exec();
}
