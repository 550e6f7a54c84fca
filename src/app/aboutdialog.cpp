/*
 * Builds the 关于 dialog: the logo beside the version text, a read-only browser holding the licence,
 * the file locations and the library versions, and a bottom row with 连接… and 关 闭. detailsText is
 * static, so the same lines can be produced without a dialog; the constructor only shows its
 * result. 关 闭 accepts the dialog, while 连接… ends it with ConnectChosen so the caller can tell the
 * two apart. The size is fixed once, after all the layouts are filled.
 */
#include "app/aboutdialog.h"

#include "common/product.h"
#include "widgets/fonts.h"
#include "widgets/windowstate.h"

#include <QDir>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTextBrowser>
#include <QVBoxLayout>

#include <sqlite3.h>

namespace {

// Default sizes in pixels. The dialog and the close button grow past them only when their text
// needs more.
const QSize DialogSize(414, 343);
const QSize PictureSize(70, 69);
const QSize CloseButtonSize(65, 25);

} // namespace

// Joins five lines with newlines: the licence, the bank, the compose settings, the window settings
// file, then the Qt and SQLite versions that the program runs with.
QString AboutDialog::detailsText(const QString &bankPath, const QString &settingsPath)
{
    // An empty path shows as （无） rather than a blank after the colon. Any other path is shown with
    // the platform's separators.
    const auto shown = [](const QString &path) {
        return path.isEmpty() ? QStringLiteral("（无）") : QDir::toNativeSeparators(path);
    };
    return QStringList{
        QStringLiteral("许可证：") + ProductLicence,
        QStringLiteral("题库：") + shown(bankPath),
        QStringLiteral("组卷设置：") + shown(settingsPath),
        QStringLiteral("窗口设置：") + shown(WindowState::open()->fileName()),
        QStringLiteral("Qt ") + QString::fromLatin1(qVersion()) + QStringLiteral("，SQLite ") +
            QString::fromLatin1(sqlite3_libversion()),
    }
        .join(QLatin1Char('\n'));
}

AboutDialog::AboutDialog(const QString &bankPath, const QString &settingsPath, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("AboutDialog"));
    setWindowTitle(QStringLiteral("关于"));
    // CustomizeWindowHint with only the title and close hints leaves out the minimise and maximise
    // buttons; the fixed-size hint keeps Windows from offering a resize border.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);

    auto *picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("picture"));
    picture->setFixedSize(PictureSize);
    // The SVG is rendered at the label's fixed size, so the picture is never scaled.
    picture->setPixmap(QIcon(QStringLiteral(":/icons/logo.svg")).pixmap(PictureSize));

    auto *info = new QLabel(ProductVersionText, this);
    info->setObjectName(QStringLiteral("versionLabel"));
    info->setAccessibleName(QStringLiteral("版本"));
    info->setFont(kaiFont(16, true));
    // At least as tall as the picture, so the vertically centred version text lines up with the
    // middle of the logo.
    info->setMinimumHeight(PictureSize.height());
    info->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    // Paths are long and have no spaces: they wrap anywhere rather than widen the dialog.
    auto *details = new QTextBrowser(this);
    details->setObjectName(QStringLiteral("detailsView"));
    details->setAccessibleName(QStringLiteral("程序信息"));
    details->setPlainText(detailsText(bankPath, settingsPath));
    details->setFrameShape(QFrame::NoFrame);
    details->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // With no background of its own, the viewport shows the dialog's colour; together with NoFrame
    // this makes the details look like part of the dialog rather than an input box.
    details->viewport()->setAutoFillBackground(false);
    // Click focus only: Tab and Enter go to the push buttons, yet the text can still be selected
    // after a click.
    details->setFocusPolicy(Qt::ClickFocus);
    // The 1×1 minimum lets the layout shrink the browser freely rather than hold it to its own
    // minimum size hint.
    details->setMinimumSize(1, 1);

    auto *close = new QPushButton(QStringLiteral("关 闭"), this);
    close->setObjectName(QStringLiteral("closeButton"));
    // The usual size, or wide enough for its caption.
    const int captionWidth = close->fontMetrics().horizontalAdvance(close->text()) + 16;
    // Example: a caption 60 pixels wide gives a captionWidth of 76, so the button is 76 wide; a
    // caption up to 49 wide keeps the usual 65.
    close->setFixedSize(qMax(CloseButtonSize.width(), captionWidth), CloseButtonSize.height());
    close->setDefault(true);
    close->setAccessibleName(QStringLiteral("关闭"));
    connect(close, &QPushButton::clicked, this, &QDialog::accept);

    auto *choose = new QPushButton(QStringLiteral("连接…"), this);
    choose->setObjectName(QStringLiteral("connectButton"));
    choose->setToolTip(QStringLiteral("选择题库：本机题库文件或服务器上的题库"));
    choose->setFixedHeight(CloseButtonSize.height());
    // done() rather than accept(), so exec() returns ConnectChosen, which differs from both
    // Accepted and Rejected.
    connect(choose, &QPushButton::clicked, this, [this] { done(ConnectChosen); });

    auto *top = new QHBoxLayout;
    top->setSpacing(18);
    top->addWidget(picture, 0, Qt::AlignTop);
    top->addWidget(info, 1);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(choose);
    bottom->addStretch(1);
    bottom->addWidget(close);
    // The bottom margin is 2 pixels smaller than the others.
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 14);
    layout->addLayout(top);
    layout->addWidget(details, 1);
    layout->addLayout(bottom);

    // Fixed, at the usual size unless a longer text needs more.
    setFixedSize(DialogSize.expandedTo(sizeHint()));
}
