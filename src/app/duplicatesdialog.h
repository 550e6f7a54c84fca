#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class QTreeWidget;
class QuestionBank;

// The bank's groups of duplicate questions, from which the teacher goes to a
// row of the grid or deletes one; the window does both and then refresh()es.
class DuplicatesDialog : public QDialog
{
    Q_OBJECT

public:
    explicit DuplicatesDialog(QuestionBank &bank, QWidget *parent = nullptr);

    // Reads the groups from the bank again, keeping the selected group in view.
    void refresh();
    QTreeWidget *groupList() const { return m_list; }

signals:
    void goToRequested(qint64 id);
    void deleteRequested(qint64 id);

private:
    qint64 selectedId() const;
    void updateButtons();

    QuestionBank &m_bank;
    QLabel *m_summary;
    QTreeWidget *m_list;
    QPushButton *m_goTo;
    QPushButton *m_delete;
};
