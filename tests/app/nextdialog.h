#pragma once

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QTimer>

#include <functional>

// Runs check on the next modal dialog as soon as it shows, then closes it
// with its button named buttonName (or rejects it when that is empty).
inline void onNextDialog(std::function<void(QDialog *)> check,
                         const QString &buttonName = QString())
{
    QTimer::singleShot(0, [check = std::move(check), buttonName] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog) {
            onNextDialog(check, buttonName);
            return;
        }
        check(dialog);
        if (auto *button = dialog->findChild<QPushButton *>(buttonName);
            button && !buttonName.isEmpty())
            button->click();
        else
            dialog->reject();
    });
}
