#include "bank/ui/questioneditor.h"

#include "bank/ui/questiontablemodel.h"
#include "bank/ui/questiontablemodel_p.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace QuestionTableModelFields;

QuestionEditor::QuestionEditor(QuestionTableModel *model, int row, QWidget *parent)
    : QDialog(parent)
    , m_model(model)
    , m_row(row)
    , m_original(model->question(row))
{
    setObjectName(QStringLiteral("questionEditor"));
    setWindowTitle(model->isNewRow(row) ? QStringLiteral("编辑整题（新题）")
                                        : QStringLiteral("编辑整题（第 %1 行）").arg(row + 1));

    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    auto *form = new QFormLayout;
    auto *options = new QGridLayout;
    layout->addLayout(top);
    layout->addLayout(form, 1);

    const auto label = [](int column) {
        return QuestionTableModel::fieldName(column) + QStringLiteral("：");
    };
    top->addWidget(new QLabel(label(QuestionTableModel::Number), this));
    top->addWidget(addField(QuestionTableModel::Number, OneLine));
    m_type = new QComboBox(this);
    m_type->setObjectName(QStringLiteral("题型"));
    for (const QString &name : QuestionTypeNames)
        m_type->addItem(name);
    m_type->setCurrentIndex(m_original.题型);
    top->addWidget(new QLabel(QStringLiteral("题型："), this));
    top->addWidget(m_type);
    top->addWidget(new QLabel(label(QuestionTableModel::Point), this));
    top->addWidget(addField(QuestionTableModel::Point, OneLine), 1);
    m_fixed = new QCheckBox(QuestionTableModel::fieldName(QuestionTableModel::Fixed), this);
    m_fixed->setObjectName(QStringLiteral("固定组卷"));
    m_fixed->setChecked(m_original.固定组卷);
    top->addWidget(m_fixed);

    form->addRow(label(QuestionTableModel::Stem), addField(QuestionTableModel::Stem, Long));
    for (int i = 0; i < 6; ++i) {
        const int column = QuestionTableModel::OptionA + i;
        auto *caption = new QLabel(label(column), this);
        options->addWidget(caption, i / 2, (i % 2) * 2);
        options->addWidget(addField(column, Short), i / 2, (i % 2) * 2 + 1);
    }
    form->addRow(QStringLiteral("选项："), options);
    form->addRow(label(QuestionTableModel::Answer), addField(QuestionTableModel::Answer, Short));
    form->addRow(label(QuestionTableModel::Explanation),
                 addField(QuestionTableModel::Explanation, Long));
    form->addRow(label(QuestionTableModel::Source), addField(QuestionTableModel::Source, OneLine));

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Save)->setText(QStringLiteral("保存(&S)"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QuestionEditor::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QuestionEditor::reject);
    layout->addWidget(buttons);

    fieldWidget(QuestionTableModel::Stem)->setFocus();
    resize(720, 640);
}

QWidget *QuestionEditor::addField(int column, Height height)
{
    QWidget *widget = nullptr;
    if (height == OneLine) {
        widget = new QLineEdit(this);
    } else {
        auto *edit = new QPlainTextEdit(this);
        // Tab moves on to the next field, as in the rest of the dialog.
        edit->setTabChangesFocus(true);
        // Lines shown before it scrolls.
        const int lines = height == Long ? 6 : 2;
        edit->setMinimumHeight(edit->fontMetrics().lineSpacing() * lines + 12);
        if (height == Short)
            edit->setMaximumHeight(edit->minimumHeight());
        widget = edit;
    }
    widget->setObjectName(QuestionTableModel::fieldName(column));
    widget->setAccessibleName(QuestionTableModel::fieldName(column));
    setFieldText(widget, m_original.*textField(column)->stored);
    m_fields.insert(column, widget);
    return widget;
}

QString QuestionEditor::fieldText(const QWidget *widget)
{
    if (const auto *line = qobject_cast<const QLineEdit *>(widget))
        return line->text();
    return static_cast<const QPlainTextEdit *>(widget)->toPlainText();
}

void QuestionEditor::setFieldText(QWidget *widget, const QString &text)
{
    if (auto *line = qobject_cast<QLineEdit *>(widget)) {
        line->setText(text);
        line->setCursorPosition(0);
        line->setModified(false);
        return;
    }
    auto *edit = static_cast<QPlainTextEdit *>(widget);
    edit->setPlainText(text);
    edit->document()->setModified(false);
}

bool QuestionEditor::isFieldModified(const QWidget *widget)
{
    if (const auto *line = qobject_cast<const QLineEdit *>(widget))
        return line->isModified();
    return static_cast<const QPlainTextEdit *>(widget)->document()->isModified();
}

Question QuestionEditor::question() const
{
    Question q = m_original;
    // Only what was typed: a text box may not give back every stored
    // character as it was (line breaks, control characters).
    for (auto it = m_fields.cbegin(); it != m_fields.cend(); ++it) {
        if (isFieldModified(it.value()))
            q.*textField(it.key())->stored = fieldText(it.value());
    }
    q.题型 = m_type->currentIndex();
    q.固定组卷 = m_fixed->isChecked();
    return q;
}

void QuestionEditor::accept()
{
    // A failure is shown by the model's error signal; the texts stay for another try.
    if (m_model->setQuestion(m_row, question()))
        QDialog::accept();
}
