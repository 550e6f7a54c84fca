#pragma once

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QuestionGrid;

// The grid's find dialog: moves the grid's current cell to the next cell that
// contains the text. It stays open beside the window until closed.
class QuestionFindDialog : public QDialog
{
    Q_OBJECT

public:
    QuestionFindDialog(QuestionGrid *grid, QWidget *parent);

    void setText(const QString &text);
    // Moves to the next match; false (and a note to the user) when there is none.
    bool findNext();

private:
    QuestionGrid *m_grid;
    QLineEdit *m_text;
    QCheckBox *m_matchCase;
    QCheckBox *m_upwards;
};
