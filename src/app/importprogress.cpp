#include "app/importprogress.h"

#include <QCoreApplication>
#include <QPushButton>

namespace {

// Short imports finish before a dialog would be worth reading.
const int ShowAfterMs = 400;

} // namespace

ImportProgressDialog::ImportProgressDialog(QWidget *parent)
    : QProgressDialog(parent)
{
    setObjectName(QStringLiteral("importProgressDialog"));
    setWindowTitle(QStringLiteral("导入"));
    setAccessibleName(QStringLiteral("导入进度"));
    auto *cancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    cancel->setAccessibleDescription(QStringLiteral("停止导入，题库保持不变"));
    setCancelButton(cancel);
    setWindowModality(Qt::WindowModal);
    setAutoClose(false);
    setAutoReset(false);
    // The number of rows is not known before the end: a busy bar.
    setRange(0, 0);
    setMinimumWidth(320);
    setLabelText(progressText(0, 0));
    // QProgressDialog would show itself on its own timer; update() decides.
    reset();
    m_clock.start();
}

bool ImportProgressDialog::update(int rowsStored)
{
    setLabelText(progressText(rowsStored, m_clock.elapsed()));
    if (isHidden() && m_clock.elapsed() >= ShowAfterMs)
        show();
    // Until the dialog is up nothing may reach the window behind it; once it
    // is, it keeps the window's keys and clicks to itself.
    QCoreApplication::processEvents(isVisible() ? QEventLoop::AllEvents
                                                : QEventLoop::ExcludeUserInputEvents);
    return !wasCanceled();
}

QString ImportProgressDialog::progressText(int rowsStored, qint64 elapsedMs)
{
    const qint64 rate = elapsedMs > 0 ? rowsStored * 1000 / elapsedMs : 0;
    return QStringLiteral("已导入 %1 行，每秒 %2 行").arg(rowsStored).arg(rate);
}
