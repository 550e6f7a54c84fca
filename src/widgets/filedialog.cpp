/*
 * Routes the program's open and save file choices either to the standard Qt dialogs or, once a
 * test has queued a name, to a queue of pre-set answers. In that mode each request's caption and
 * filter are recorded in order.
 */
#include "widgets/filedialog.h"

#include <QFileDialog>

QString FileDialog::getOpenFileName(QWidget *parent, const QString &caption, const QString &filter)
{
    if (s_automatic)
        return automaticAnswer(caption, filter);
    return QFileDialog::getOpenFileName(parent, caption, QString(), filter);
}

QString FileDialog::getSaveFileName(QWidget *parent, const QString &caption,
                                    const QString &suggested, const QString &filter)
{
    if (s_automatic)
        return automaticAnswer(caption, filter);
    return QFileDialog::getSaveFileName(parent, caption, suggested, filter);
}

QString FileDialog::automaticAnswer(const QString &caption, const QString &filter)
{
    // The request is recorded before answering, so a test sees every dialog even after its queued
    // names run out. The empty answer then reads to callers as a cancel.
    s_shown.append({caption, filter});
    return s_names.isEmpty() ? QString() : s_names.takeFirst();
}

void FileDialog::setNextFileName(const QString &path)
{
    s_automatic = true;
    s_names.append(path);
}

const QList<FileDialog::Shown> &FileDialog::shown()
{
    return s_shown;
}

void FileDialog::reset()
{
    // s_automatic stays set, so once any name has been queued, later calls still answer from the
    // emptied queue, that is, as a cancel.
    s_names.clear();
    s_shown.clear();
}
