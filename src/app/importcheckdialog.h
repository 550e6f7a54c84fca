#pragma once

#include "import/importcheck.h"

#include <QDialog>

class QLabel;
class QTableWidget;

// Every problem of a workbook that failed to import, one row each, so that
// the teacher can mend them all before the next try. It stays open beside the
// main window; 重新检查 reads the file again after it was mended.
class ImportCheckDialog : public QDialog
{
    Q_OBJECT

public:
    ImportCheckDialog(const QString &file, QWidget *parent = nullptr);

    void check();

private:
    QString m_file;
    QLabel *m_summary = nullptr;
    QTableWidget *m_table = nullptr;
};
