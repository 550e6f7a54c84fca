#include "app/aboutdialog.h"

#include "common/product.h"
#include "widgets/fonts.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QSize DialogSize(414, 343);
const QSize PictureSize(70, 69);
const QSize CloseButtonSize(65, 25);

} // namespace

AboutDialog::AboutDialog(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("AboutDialog"));
    setWindowTitle(QStringLiteral("关于"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);

    auto *picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("picture"));
    picture->setFixedSize(PictureSize);
    picture->setPixmap(QIcon(QStringLiteral(":/icons/logo.svg")).pixmap(PictureSize));

    auto *info = new QLabel(ProductVersionText, this);
    info->setObjectName(QStringLiteral("versionLabel"));
    info->setFont(kaiFont(16, true));
    info->setMinimumHeight(PictureSize.height());
    info->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    auto *close = new QPushButton(QStringLiteral("关 闭"), this);
    close->setObjectName(QStringLiteral("closeButton"));
    // The usual size, or wide enough for its caption.
    const int captionWidth = close->fontMetrics().horizontalAdvance(close->text()) + 16;
    close->setFixedSize(qMax(CloseButtonSize.width(), captionWidth), CloseButtonSize.height());
    close->setDefault(true);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);

    auto *top = new QHBoxLayout;
    top->setSpacing(18);
    top->addWidget(picture, 0, Qt::AlignTop);
    top->addWidget(info, 1);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 14);
    layout->addLayout(top);
    layout->addStretch(1);
    layout->addLayout(bottom);

    // Fixed, at the usual size unless a longer text needs more.
    setFixedSize(DialogSize.expandedTo(sizeHint()));
}
