#pragma once

#include <QDialog>

// 关于: the program's picture and version.
class Tfrm_about : public QDialog
{
    Q_OBJECT

public:
    explicit Tfrm_about(QWidget *parent = nullptr);
};
