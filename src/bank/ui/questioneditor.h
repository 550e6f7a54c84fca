#pragma once

#include "bank/question.h"

#include <QDialog>
#include <QHash>

class QCheckBox;
class QComboBox;
class QuestionTableModel;

// Every field of one row's question in one dialog, long texts in full.
// 保存 writes the changed fields through the model (one write, one undo
// step, the grid's rules); a refused or failed write keeps the dialog open.
//
// Each field is one widget, made in one place (addField) and read and set
// through fieldText()/setFieldText(): a field that needs another kind of
// editor changes there.
class QuestionEditor : public QDialog
{
    Q_OBJECT

public:
    QuestionEditor(QuestionTableModel *model, int row, QWidget *parent = nullptr);

    int row() const { return m_row; }
    // The row's question with the fields changed in the dialog.
    Question question() const;
    // The widget of a model column (QuestionTableModel::Column), or nullptr.
    QWidget *fieldWidget(int column) const { return m_fields.value(column); }

    void accept() override;

private:
    enum Height { OneLine, Short, Long };
    QWidget *addField(int column, Height height);
    static QString fieldText(const QWidget *widget);
    static void setFieldText(QWidget *widget, const QString &text);
    static bool isFieldModified(const QWidget *widget);

    QuestionTableModel *m_model;
    int m_row;
    Question m_original;
    QHash<int, QWidget *> m_fields;
    QComboBox *m_type;
    QCheckBox *m_fixed;
};
