#include "widgets/filedialog.h"

#include <QFileDialog>

QString FileDialog::getOpenFileName(QWidget *parent, const QString &caption, const QString &filter)
{
    if (s_automatic)
        return s_names.isEmpty() ? QString() : s_names.takeFirst();
    return QFileDialog::getOpenFileName(parent, caption, QString(), filter);
}

void FileDialog::setNextFileName(const QString &path)
{
    s_automatic = true;
    s_names.append(path);
}
