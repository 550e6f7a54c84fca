#pragma once

#include <QList>
#include <QString>

class QWidget;

// The open-file dialog of the program; tests pre-set the chosen file.
class FileDialog
{
public:
    // The chosen file's full path, or an empty text when the user cancels.
    static QString getOpenFileName(QWidget *parent, const QString &caption = QString(),
                                   const QString &filter = QString());

    // Testing: once a name is set, the dialog is not shown. Each call takes the
    // next name; when none is left it answers as a cancel.
    static void setNextFileName(const QString &path);

private:
    static inline bool s_automatic = false;
    static inline QList<QString> s_names;
};
