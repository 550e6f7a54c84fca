#include "app/mainwindow.h"
#include "common/product.h"

#include <QApplication>
#include <QDir>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(ProductTitle);

    const std::unique_ptr<MainWindow> window = startMainWindow(QDir::currentPath());
    if (!window)
        return 1;
    window->show();
    return QApplication::exec();
}
