/*
 * A fixed-size find dialog for the question grid. The text, case choice and direction go to the
 * grid's findCell, and a match becomes the current cell through goToCell. Find Next is the default
 * button, so Enter searches again; closing only rejects the dialog and leaves the grid at the last
 * match.
 */
#include "app/questionfinddialog.h"

#include "app/messagebox.h"
#include "app/questiongrid.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

QuestionFindDialog::QuestionFindDialog(QuestionGrid *grid, QWidget *parent)
    : QDialog(parent)
    , m_grid(grid)
    , m_text(new QLineEdit(this))
    , m_matchCase(new QCheckBox(QStringLiteral("区分大小写(&C)"), this))
    , m_upwards(new QCheckBox(QStringLiteral("向上查找(&U)"), this))
{
    setObjectName(QStringLiteral("dlg_find"));
    setWindowTitle(QStringLiteral("查找"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    m_text->setObjectName(QStringLiteral("edt_find"));
    m_text->setMinimumWidth(260);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("查找内容(&N):"), m_text);
    auto *options = new QHBoxLayout;
    options->addWidget(m_matchCase);
    options->addWidget(m_upwards);
    options->addStretch(1);
    form->addRow(QString(), options);

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *next =
        buttons->addButton(QStringLiteral("查找下一个(&F)"), QDialogButtonBox::ActionRole);
    next->setObjectName(QStringLiteral("btn_findNext"));
    next->setDefault(true);
    QPushButton *close = buttons->addButton(QStringLiteral("关闭"), QDialogButtonBox::RejectRole);
    close->setObjectName(QStringLiteral("btn_findClose"));
    connect(next, &QPushButton::clicked, this, &QuestionFindDialog::findNext);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    // Fixed to the size its layout asks for, so it cannot be resized.
    setFixedSize(sizeHint());
}

void QuestionFindDialog::setText(const QString &text)
{
    m_text->setText(text);
    // Selected so that typing replaces the text handed in.
    m_text->selectAll();
}

bool QuestionFindDialog::findNext()
{
    const QString text = m_text->text();
    // An empty text searches nothing and shows no note.
    if (text.isEmpty())
        return false;
    const QModelIndex found =
        m_grid->findCell(text, m_matchCase->isChecked() ? Qt::CaseSensitive : Qt::CaseInsensitive,
                         m_upwards->isChecked());
    // With no match the current cell stays where it is and the user is told.
    if (!found.isValid()) {
        MessageBox::show(this, QMessageBox::Information, windowTitle(),
                         QStringLiteral("找不到“") % text % QStringLiteral("”。"));
        return false;
    }
    m_grid->goToCell(found);
    return true;
}
