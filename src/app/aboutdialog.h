#pragma once

#include <QDialog>

// 关于: the program's picture and version.
class AboutDialog : public QDialog
{
    Q_OBJECT

public:
    explicit AboutDialog(QWidget *parent = nullptr);
};
