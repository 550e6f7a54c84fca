#pragma once

#include <QDialog>

// 帮助 (F1): a short guide to importing, composing and the settings, from the
// page built into the program. Not modal, so it can stay open beside the grid.
class HelpDialog : public QDialog
{
    Q_OBJECT

public:
    explicit HelpDialog(QWidget *parent = nullptr);
};
