#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QTableView;

// A small find dialog over a table view. Each search selects the next cell,
// in the order the user sees rows and columns, whose displayed text contains
// the searched text (ignoring case), going round to the top after the end.
class FindDialog : public QDialog
{
    Q_OBJECT

public:
    explicit FindDialog(QTableView *view, QWidget *parent = nullptr);

    // Puts the cursor in the text box, its text selected, for a new search.
    void prepare();
    // Selects the next matching cell; false, with a note in the dialog, when none matches.
    bool findNext();

private:
    QTableView *m_view;
    QLineEdit *m_text;
    QLabel *m_status;
};
