/*
 * Builds the dialog that edits all of one QuestionTableModel row at once. The constructor copies
 * the row's Question and QuestionRich, then makes one widget per shown field through addField:
 * line edits for one-line fields and RichFieldEdits for the rest. Each widget is kept in m_fields,
 * keyed by model column. question() and rich() rebuild the result from those copies plus the
 * widgets' contents. accept hands both to setQuestion in one call, and reject compares them with
 * the copies to decide whether to ask first. The format bar acts on m_active, the RichFieldEdit
 * that last took focus, which the event filter tracks.
 */
#include "bank/ui/questioneditor.h"

#include "bank/picturedata.h"
#include "bank/ui/questiontablemodel.h"
#include "bank/ui/questiontablemodel_p.h"
#include "bank/ui/richfieldedit.h"
#include "widgets/filedialog.h"
#include "widgets/messagebox.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace QuestionTableModelFields;

QuestionEditor::QuestionEditor(QuestionTableModel *model, int row, QWidget *parent)
    : QDialog(parent)
    , m_model(model)
    , m_row(row)
    , m_original(model->question(row))
    , m_originalRich(model->rich(row))
{
    setObjectName(QStringLiteral("questionEditor"));
    // A new row has no row number to show. Otherwise the number is 1-based: row 0 shows as 第 1 行.
    setWindowTitle(model->isNewRow(row) ? QStringLiteral("编辑整题（新题）")
                                        : QStringLiteral("编辑整题（第 %1 行）").arg(row + 1));

    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    auto *form = new QFormLayout;
    auto *options = new QGridLayout;
    layout->addLayout(top);
    // The bar is built before any field exists, while m_active is still null. Its buttons read
    // m_active only when clicked.
    layout->addWidget(makeFormatBar());
    layout->addLayout(form, 1);

    const auto label = [](int column) {
        return QuestionTableModel::fieldName(column) + QStringLiteral("：");
    };
    top->addWidget(new QLabel(label(QuestionTableModel::Number), this));
    top->addWidget(addField(QuestionTableModel::Number, OneLine));
    m_type = new QComboBox(this);
    m_type->setObjectName(QStringLiteral("题型"));
    // Items are added in QuestionTypeNames order, so the stored 题型 is used directly as the combo
    // index.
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
    // Options A to F go in a three-row grid with two label/field pairs per row. Option A (i=0)
    // lands in row 0, columns 0 and 1; option D (i=3) lands in row 1, columns 2 and 3.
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

    // m_shownRich is read only after every field is filled, so it holds what the widgets actually
    // display. Runs a field could not apply are absent from it, and hasChanges then compares like
    // with like.
    fieldWidget(QuestionTableModel::Stem)->setFocus();
    resize(720, 640);
    m_shownRich = rich();
}

QWidget *QuestionEditor::addField(int column, Height height)
{
    QWidget *widget = nullptr;
    if (height == OneLine) {
        widget = new QLineEdit(this);
    } else {
        auto *edit = new RichFieldEdit(this);
        // The filter sees this field's focus-in events and makes it the field the format buttons
        // act on.
        edit->installEventFilter(this);
        connect(edit, &RichFieldEdit::pictureRefused, this, [this](const QString &why) {
            MessageBox::show(this, QMessageBox::Warning, QStringLiteral("图片"), why);
        });
        // The first rich field made, 题干, is the target until another rich field takes focus.
        if (!m_active)
            m_active = edit;
        // Lines shown before it scrolls.
        const int lines = height == Long ? 6 : 2;
        // The minimum height fits six lines for Long and two for Short, plus padding. A Short
        // field is also capped at that height, so option fields stay two lines tall.
        edit->setMinimumHeight(edit->fontMetrics().lineSpacing() * lines + 12);
        if (height == Short)
            edit->setMaximumHeight(edit->minimumHeight());
        widget = edit;
    }
    const QString name = QuestionTableModel::fieldName(column);
    widget->setObjectName(name);
    widget->setAccessibleName(name);
    // textField gives the Question member that stores this column's text; the field starts from
    // the row's stored value.
    const QString text = m_original.*textField(column)->stored;
    if (auto *rich = qobject_cast<RichFieldEdit *>(widget))
        rich->setField(text, m_originalRich.runsFor(name, text), m_originalRich.picturesFor(name));
    else
        setFieldText(widget, text);
    m_fields.insert(column, widget);
    return widget;
}

QString QuestionEditor::fieldText(const QWidget *widget)
{
    if (const auto *line = qobject_cast<const QLineEdit *>(widget))
        return line->text();
    // addField makes only line edits and RichFieldEdits, so anything that is not a line edit is
    // taken as a RichFieldEdit.
    return static_cast<const RichFieldEdit *>(widget)->plainField();
}

void QuestionEditor::setFieldText(QWidget *widget, const QString &text)
{
    if (auto *line = qobject_cast<QLineEdit *>(widget)) {
        line->setText(text);
        // The cursor goes to the start so a long text shows its beginning. Clearing the modified
        // flag keeps this programmatic set from counting as typing, since question() copies only
        // modified fields.
        line->setCursorPosition(0);
        line->setModified(false);
        return;
    }
    // Text set this way carries no formatting or pictures.
    static_cast<RichFieldEdit *>(widget)->setField(text, {}, {});
}

bool QuestionEditor::isFieldModified(const QWidget *widget)
{
    if (const auto *line = qobject_cast<const QLineEdit *>(widget))
        return line->isModified();
    return static_cast<const RichFieldEdit *>(widget)->document()->isModified();
}

QWidget *QuestionEditor::makeFormatBar()
{
    auto *bar = new QWidget(this);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    const auto button = [&](const QString &text, const QString &name, const QString &tip,
                            const QKeySequence &keys, auto act) {
        auto *b = new QToolButton(bar);
        b->setText(text);
        b->setObjectName(name);
        // A button with a shortcut shows it after its tip, e.g. 粗体 followed by the key text in
        // brackets.
        b->setToolTip(keys.isEmpty() ? tip : tip + QStringLiteral(" (") + keys.toString() + u')');
        b->setShortcut(keys);
        b->setFocusPolicy(Qt::NoFocus); // the field keeps its selection
        // act runs on each click and reads m_active at that moment.
        connect(b, &QToolButton::clicked, this, act);
        row->addWidget(b);
        return b;
    };
    button(QStringLiteral("B"), QStringLiteral("bold"), QStringLiteral("粗体"), QKeySequence::Bold,
           [this] { m_active->toggleBold(); })
        ->setStyleSheet(QStringLiteral("font-weight: bold"));
    button(QStringLiteral("I"), QStringLiteral("italic"), QStringLiteral("斜体"),
           QKeySequence::Italic, [this] { m_active->toggleItalic(); })
        ->setStyleSheet(QStringLiteral("font-style: italic"));
    button(QStringLiteral("U"), QStringLiteral("underline"), QStringLiteral("下划线"),
           QKeySequence::Underline, [this] { m_active->toggleUnderline(); })
        ->setStyleSheet(QStringLiteral("text-decoration: underline"));
    button(QStringLiteral("x²"), QStringLiteral("superscript"), QStringLiteral("上标"),
           QKeySequence(QStringLiteral("Ctrl+Shift+=")),
           [this] { m_active->toggleScript(TextRun::Script::Super); });
    button(QStringLiteral("x₂"), QStringLiteral("subscript"), QStringLiteral("下标"),
           QKeySequence(QStringLiteral("Ctrl+=")),
           [this] { m_active->toggleScript(TextRun::Script::Sub); });
    row->addSpacing(12);
    button(QStringLiteral("插入图片…"), QStringLiteral("insertPicture"),
           QStringLiteral("从文件插入图片（PNG、JPEG、GIF、BMP）"), {},
           [this] { insertPictureFromFile(); });
    button(QStringLiteral("粘贴图片"), QStringLiteral("pastePicture"),
           QStringLiteral("插入剪贴板中的图片；选中图片按 Delete 删除"), {},
           [this] { pastePicture(); });
    row->addStretch(1);
    // A question not yet stored has no id to hang pictures and formats on.
    bar->setEnabled(!m_model->isNewRow(m_row));
    return bar;
}

bool QuestionEditor::eventFilter(QObject *watched, QEvent *event)
{
    // Only rich fields take over as the target. Focusing a line edit leaves the buttons acting on
    // the last rich field.
    if (event->type() == QEvent::FocusIn) {
        if (auto *field = qobject_cast<RichFieldEdit *>(watched))
            m_active = field;
    }
    // The event is never consumed here; the field still gets its focus-in.
    return QDialog::eventFilter(watched, event);
}

void QuestionEditor::insertPictureFromFile()
{
    const QString path = FileDialog::getOpenFileName(
        this, QStringLiteral("插入图片"),
        QStringLiteral("图片 (*.png *.jpg *.jpeg *.gif *.bmp);;所有文件 (*)"));
    // An empty path means the file dialog was cancelled.
    if (path.isEmpty())
        return;
    QFile file(path);
    QString why;
    if (!file.open(QIODevice::ReadOnly)) {
        why = file.errorString();
    } else {
        // One byte over the cap is enough for it to be refused.
        const QByteArray bytes = file.read(PictureData::MaxBytes + 1);
        // When the picture is refused, insertPicture fills why, and the message shows the path and
        // that reason.
        if (m_active->insertPicture(bytes, &why))
            return;
    }
    MessageBox::show(this, QMessageBox::Warning, QStringLiteral("插入图片"),
                     QStringLiteral("无法插入图片 %1：%2").arg(path, why));
}

void QuestionEditor::pastePicture()
{
    const QMimeData *data = QApplication::clipboard()->mimeData();
    // Without an image on the clipboard, nothing is pasted and the user is told why.
    if (!data || !data->hasImage()) {
        MessageBox::show(this, QMessageBox::Warning, QStringLiteral("粘贴图片"),
                         QStringLiteral("剪贴板中没有图片。"));
        return;
    }
    // The format buttons take no focus, so focus is given back to the target field before pasting
    // into it.
    m_active->setFocus();
    m_active->paste();
}

QuestionRich QuestionEditor::rich() const
{
    // Fields the dialog does not show (题号, 出处) keep theirs.
    QuestionRich rich = m_originalRich;
    for (auto it = m_fields.cbegin(); it != m_fields.cend(); ++it) {
        // Line edits carry no formatting and are skipped, keeping whatever formatting the row
        // already held for them.
        const auto *field = qobject_cast<const RichFieldEdit *>(it.value());
        if (!field)
            continue;
        const QString name = QuestionTableModel::fieldName(it.key());
        RichField value{field->runs(), field->pictures()};
        // An empty field's entry is removed rather than stored as empty, so a field with no
        // formatting compares equal to a row that never had an entry.
        if (value.isEmpty())
            rich.fields.remove(name);
        else
            rich.fields.insert(name, value);
    }
    return rich;
}

Question QuestionEditor::question() const
{
    Question q = m_original;
    // Only what was typed: a text box may not give back every stored
    // character as it was (line breaks, control characters).
    for (auto it = m_fields.cbegin(); it != m_fields.cend(); ++it) {
        // Unmodified fields keep the stored value exactly as it was.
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
    const QuestionRich changed = rich();
    // The formatting is passed only when it differs from the row's own, so a text-only edit writes
    // no formatting. Because the comparison is with m_originalRich, runs dropped when the fields
    // were first shown are dropped from the row on saving.
    if (m_model->setQuestion(m_row, question(), nullptr,
                             changed != m_originalRich ? &changed : nullptr))
        QDialog::accept();
}

bool QuestionEditor::hasChanges() const
{
    // Only the texts of shown fields are compared. Formatting is compared with m_shownRich, so
    // runs the fields could not show do not count as a change.
    const Question q = question();
    for (auto it = m_fields.cbegin(); it != m_fields.cend(); ++it) {
        if (q.*textField(it.key())->stored != m_original.*textField(it.key())->stored)
            return true;
    }
    return q.题型 != m_original.题型 || q.固定组卷 != m_original.固定组卷 || rich() != m_shownRich;
}

void QuestionEditor::reject()
{
    // No is the default button, so Enter on the question keeps the dialog open.
    if (hasChanges() &&
        MessageBox::show(this, QMessageBox::Question, windowTitle(),
                         QStringLiteral("放弃未保存的修改？"), QMessageBox::Yes | QMessageBox::No,
                         QMessageBox::No) != QMessageBox::Yes)
        return;
    QDialog::reject();
}
