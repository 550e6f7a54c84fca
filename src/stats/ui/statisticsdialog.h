#pragma once

#include <QDialog>

class FindDialog;
class QComboBox;
class QTableView;
class QuestionBank;
class StatisticsModel;

// The statistics dialog: the bank's question counts in one of four groupings,
// picked from a drop-down list. Every opening starts in the first grouping;
// made on demand and shown with exec().
class StatisticsDialog : public QDialog
{
    Q_OBJECT

public:
    explicit StatisticsDialog(QuestionBank &bank, QWidget *parent = nullptr);

    void done(int result) override;

private:
    void showGrouping();
    void showFindDialog();

    QuestionBank &m_bank;
    QComboBox *m_grouping;
    QTableView *m_grid;
    StatisticsModel *m_model;
    FindDialog *m_findDialog = nullptr;
};
