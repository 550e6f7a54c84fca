#pragma once

#include <QSize>
#include <QString>

#include <memory>

class QSettings;
class QWidget;

// What the program keeps of its windows between runs (sizes, places, column
// layouts), in its own settings file in the user's configuration folder.
// The question bank's lumo.ini holds the composition settings only.
namespace WindowState {

std::unique_ptr<QSettings> open();

// Restores the window saved under key: its place, size and maximised state.
// Nothing saved, a broken entry or a place no screen shows gives the default
// size, centred on the screen.
void restoreWindow(QWidget *window, const QString &key, const QSize &defaultSize);
void saveWindow(const QWidget *window, const QString &key);

// The same for a dialog's size only; the dialog is placed over its parent.
void restoreSize(QWidget *dialog, const QString &key, const QSize &defaultSize);
void saveSize(const QWidget *dialog, const QString &key);

} // namespace WindowState
