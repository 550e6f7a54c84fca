#pragma once

#include "app/mainwindow.h"

#include "widgets/windowstate.h"

#include <QSettings>
#include <QStandardPaths>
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

// Windows start from their defaults: the program's own settings go to the
// test folder of the configuration, emptied here.
inline void forgetWindowState()
{
    QStandardPaths::setTestModeEnabled(true);
    const auto settings = WindowState::open();
    settings->clear();
    settings->sync();
}
