#pragma once

#include <QElapsedTimer>
#include <QProgressDialog>

// The progress of an import: the rows stored so far and the rate, in a dialog
// that comes up once the import has taken a moment. Its 取消 button stops the
// import, which then stores nothing.
class ImportProgressDialog : public QProgressDialog
{
    Q_OBJECT

public:
    explicit ImportProgressDialog(QWidget *parent);

    // Shows rowsStored and lets the program breathe; false once cancelled.
    bool update(int rowsStored);

    static QString progressText(int rowsStored, qint64 elapsedMs);

private:
    QElapsedTimer m_clock;
};
