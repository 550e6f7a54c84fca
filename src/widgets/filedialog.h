#pragma once

#include <QList>
#include <QString>

class QWidget;

// The file dialogs of the program; tests pre-set the chosen file.
class FileDialog
{
public:
    struct Shown
    {
        QString caption;
        QString filter; // filters separated by ";;", the first one chosen
    };

    // The chosen file's full path, or an empty text when the user cancels.
    static QString getOpenFileName(QWidget *parent, const QString &caption = QString(),
                                   const QString &filter = QString());
    static QString getSaveFileName(QWidget *parent, const QString &caption,
                                   const QString &suggested, const QString &filter);

    // Testing: once a name is set, the dialog is not shown. Each call takes the
    // next name; when none is left it answers as a cancel.
    static void setNextFileName(const QString &path);
    // The dialogs that came up since the names were first set.
    static const QList<Shown> &shown();
    static void reset();

private:
    static QString automaticAnswer(const QString &caption, const QString &filter);

    static inline bool s_automatic = false;
    static inline QList<QString> s_names;
    static inline QList<Shown> s_shown;
};
