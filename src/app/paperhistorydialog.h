#pragma once

#include <QDialog>

class QPushButton;
class QTableWidget;
class QuestionBank;

// "试卷记录": the recorded papers, newest first. 重印 opens the chosen paper
// (and its key, when it had one) as new documents, printed as they were;
// 删除 removes the record after asking. Failures show in a message box.
class PaperHistoryDialog : public QDialog
{
    Q_OBJECT

public:
    explicit PaperHistoryDialog(QuestionBank &bank, QWidget *parent = nullptr);

private:
    void reload();
    qint64 selectedId() const;
    void reprintSelected();
    void deleteSelected();

    QuestionBank &m_bank;
    QTableWidget *m_table = nullptr;
    QPushButton *m_reprint = nullptr;
    QPushButton *m_delete = nullptr;
};
