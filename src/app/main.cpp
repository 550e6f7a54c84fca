#include "bank/question.h"

#include <QApplication>
#include <QMessageBox>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(ProductTitle);
    QApplication::setApplicationDisplayName(ProductTitle);
    QMessageBox::information(nullptr, ProductTitle, QStringLiteral("主窗口尚未完成。"));
    return 0;
}
