#pragma once

#include <QDialog>

// 关于: the program's picture and version, its licence, where its files are
// and what it runs on.
class AboutDialog : public QDialog
{
    Q_OBJECT

public:
    // What exec() gives when 连接… was chosen: the window then shows the 连接 dialog.
    static constexpr int ConnectChosen = 2;

    explicit AboutDialog(const QString &bankPath, const QString &settingsPath,
                         QWidget *parent = nullptr);

    // The details below the version, as the dialog shows them.
    static QString detailsText(const QString &bankPath, const QString &settingsPath);
};
