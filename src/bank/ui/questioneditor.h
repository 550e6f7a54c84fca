#pragma once

#include "bank/question.h"
#include "bank/richtext.h"

#include <QDialog>
#include <QHash>

class QCheckBox;
class QComboBox;
class QuestionTableModel;
class RichFieldEdit;

// Every field of one row's question in one dialog, long texts in full.
// 保存 writes the changed fields through the model (one write, one undo
// step, the grid's rules); a refused or failed write keeps the dialog open.
//
// Each field is one widget, made in one place (addField) and read and set
// through fieldText()/setFieldText(): a field that needs another kind of
// editor changes there. 题干, the options, 答案 and 解析 are RichFieldEdits:
// their formatting and pictures show, the buttons above the fields format
// the one last used or put a picture (from a file or the clipboard) in it,
// and 保存 writes them with the texts, in the same write and undo step.
class QuestionEditor : public QDialog
{
    Q_OBJECT

public:
    QuestionEditor(QuestionTableModel *model, int row, QWidget *parent = nullptr);

    int row() const { return m_row; }
    // The row's question with the fields changed in the dialog.
    Question question() const;
    // Its formatting and pictures as the dialog shows them.
    QuestionRich rich() const;
    // The rich field the format and picture buttons act on.
    RichFieldEdit *activeField() const { return m_active; }
    void insertPictureFromFile();
    void pastePicture();
    // The widget of a model column (QuestionTableModel::Column), or nullptr.
    QWidget *fieldWidget(int column) const { return m_fields.value(column); }

    void accept() override;
    // Asks before unsaved changes are dropped.
    void reject() override;

private:
    enum Height { OneLine, Short, Long };
    QWidget *addField(int column, Height height);
    static QString fieldText(const QWidget *widget);
    static void setFieldText(QWidget *widget, const QString &text);
    static bool isFieldModified(const QWidget *widget);
    bool hasChanges() const;
    QWidget *makeFormatBar();
    bool eventFilter(QObject *watched, QEvent *event) override;

    QuestionTableModel *m_model;
    int m_row;
    Question m_original;
    QHash<int, QWidget *> m_fields;
    QuestionRich m_originalRich;
    // As the fields first show it: runs that no longer spell their text are not shown.
    QuestionRich m_shownRich;
    RichFieldEdit *m_active = nullptr;
    QComboBox *m_type;
    QCheckBox *m_fixed;
};
