/*
 * Saves and restores window geometry in a per-user QSettings store, checking each saved entry
 * before it is used. restoreWindow brings back a window's place, size and maximised state. It
 * falls back to a centred default size when the entry is missing, of another type, below the
 * window's minimum, over 16384 pixels or off every screen. restoreSize keeps only a dialog's size,
 * with the same size check.
 */
#include "widgets/windowstate.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QWidget>

namespace {

// How much of a window's top must lie on a screen for it to be reachable
// with the mouse: a piece of the title bar.
const QSize ReachablePart(100, 40);

bool isReachable(const QRect &frame)
{
    // Only a strip as tall as ReachablePart along the frame's top counts. Example: an 800-wide
    // frame at x -750 leaves a 50-pixel strip on a screen starting at x 0, under the 100 needed.
    const QRect top(frame.topLeft(), QSize(frame.width(), ReachablePart.height()));
    for (const QScreen *screen : QGuiApplication::screens()) {
        // Each screen is tested on its own, so a strip split across two screens must show 100 by
        // 40 pixels on one of them.
        const QRect shown = screen->availableGeometry().intersected(top);
        if (shown.width() >= ReachablePart.width() && shown.height() >= ReachablePart.height())
            return true;
    }
    return false;
}

bool isUsableSize(const QWidget *window, const QSize &size)
{
    return size.isValid() && size.width() >= window->minimumWidth() &&
           size.height() >= window->minimumHeight() && size.width() <= 16384 &&
           size.height() <= 16384;
}

void centre(QWidget *window, const QSize &size)
{
    window->resize(size);
    // Without a primary screen the window is only resized and stays where it is.
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect placed(QPoint(), window->size());
        placed.moveCenter(screen->availableGeometry().center());
        window->move(placed.topLeft());
    }
}

} // namespace

namespace WindowState {

std::unique_ptr<QSettings> open()
{
    return std::make_unique<QSettings>(QStringLiteral("qinghe"), QStringLiteral("qinghe"));
}

void restoreWindow(QWidget *window, const QString &key, const QSize &defaultSize)
{
    const auto settings = open();
    settings->beginGroup(key);
    const QVariant saved = settings->value(QStringLiteral("geometry"));
    const QRect geometry = saved.toRect();
    // toRect also converts other stored types, and a missing value gives an empty rect, so only a
    // value stored as a QRect is used.
    const bool usable = saved.typeId() == QMetaType::QRect &&
                        isUsableSize(window, geometry.size()) && isReachable(geometry);
    if (!usable) {
        centre(window, defaultSize);
        return;
    }
    // The geometry is set before maximising, so un-maximising returns the window to the saved
    // place.
    window->setGeometry(geometry);
    if (settings->value(QStringLiteral("maximized")).toBool())
        window->setWindowState(window->windowState() | Qt::WindowMaximized);
}

void saveWindow(const QWidget *window, const QString &key)
{
    const auto settings = open();
    settings->beginGroup(key);
    // normalGeometry is saved, so a maximised window keeps its un-maximised place for
    // restoreWindow to set before maximising again.
    settings->setValue(QStringLiteral("geometry"), window->normalGeometry());
    settings->setValue(QStringLiteral("maximized"), window->isMaximized());
}

void restoreSize(QWidget *dialog, const QString &key, const QSize &defaultSize)
{
    const auto settings = open();
    // Dialog sizes are stored under key/size outside any group, while the window entries sit in a
    // group named by their key.
    const QVariant saved = settings->value(key + QStringLiteral("/size"));
    const QSize size = saved.toSize();
    dialog->resize(saved.typeId() == QMetaType::QSize && isUsableSize(dialog, size) ? size
                                                                                    : defaultSize);
}

void saveSize(const QWidget *dialog, const QString &key)
{
    open()->setValue(key + QStringLiteral("/size"), dialog->size());
}

} // namespace WindowState
