#include "app/aboutdialog.h"

#include "common/product.h"
#include "widgets/fonts.h"

#include <QIcon>
#include <QLabel>
#include <QPushButton>

AboutDialog::AboutDialog(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("AboutDialog"));
    setWindowTitle(QStringLiteral("关于"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(414, 343);

    auto *picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("Image1"));
    picture->setGeometry(16, 16, 70, 69);
    picture->setPixmap(QIcon(QStringLiteral(":/icons/logo.svg")).pixmap(QSize(70, 69)));

    auto *info = new QLabel(ProductVersionText, this);
    info->setObjectName(QStringLiteral("P_info"));
    info->setFont(kaiFont(16, true));
    info->setGeometry(104, 16, 414 - 104 - 16, 69);
    info->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    auto *close = new QPushButton(QStringLiteral("关 闭"), this);
    close->setObjectName(QStringLiteral("btn_close"));
    close->setGeometry(414 - 65 - 16, 343 - 25 - 14, 65, 25);
    close->setDefault(true);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
}
