#pragma once

#include <QDialog>

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;

// The find dialog of the program's grids. It leaves the searching to the grid
// and stays open beside the window until closed; a miss is noted inside the
// dialog, so searching on is never interrupted by a message box.
class FindDialog : public QDialog
{
    Q_OBJECT

public:
    // Moves the grid's current cell to the next cell containing the text;
    // false when no cell does.
    using FindNext =
        std::function<bool(const QString &text, Qt::CaseSensitivity cs, bool backwards)>;

    FindDialog(FindNext findNext, QWidget *parent);

    void setText(const QString &text);
    // Shows the dialog, or brings it forward, with its text selected for a new search.
    void showForSearch();
    // Moves to the next match; false, with a note in the dialog, when there is none.
    bool findNext();

private:
    FindNext m_findNext;
    QLineEdit *m_text;
    QCheckBox *m_matchCase;
    QCheckBox *m_upwards;
    QLabel *m_status;
};
