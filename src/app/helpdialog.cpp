/*
 * Builds the help window: a text browser filled with the HTML page stored in the program's
 * resources, with a Close button beneath it.
 */
#include "app/helpdialog.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QTextBrowser>
#include <QVBoxLayout>

HelpDialog::HelpDialog(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("HelpDialog"));
    setWindowTitle(QStringLiteral("帮助"));

    auto *page = new QTextBrowser(this);
    page->setObjectName(QStringLiteral("helpPage"));
    page->setAccessibleName(QStringLiteral("帮助内容"));
    page->setOpenExternalLinks(true);
    QFile html(QStringLiteral(":/help/help.html"));
    // When the resource cannot be opened the page is left empty and no error is shown.
    if (html.open(QIODevice::ReadOnly))
        page->setHtml(QString::fromUtf8(html.readAll()));

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(page, 1);
    layout->addWidget(buttons);
    resize(640, 560);
}
