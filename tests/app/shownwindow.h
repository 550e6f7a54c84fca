#pragma once

#include "app/mainwindow.h"

#include <QTest>

#include <memory>

// The main window on the bank in folder, shown on screen; nothing when the
// bank does not open (the reason is logged) or the window never shows.
inline std::unique_ptr<MainWindow> showMainWindow(const QString &folder)
{
    auto w = std::make_unique<MainWindow>(folder);
    if (!w->isOpen()) {
        qWarning("%s", qPrintable(w->openError()));
        return nullptr;
    }
    w->show();
    if (!QTest::qWaitForWindowExposed(w.get()))
        return nullptr;
    return w;
}
