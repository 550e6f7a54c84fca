/*
 * Finds the next cell of a table view whose display text contains the typed text, ignoring case.
 * findNext walks every cell once in the view's visual order, starting after the current cell and
 * wrapping at the end, and makes the first match current. prepare readies the field each time the
 * dialog is to be used again. The status label reports a miss and is cleared by a hit or by any
 * edit.
 */
#include "stats/ui/finddialog.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

FindDialog::FindDialog(QTableView *view, QWidget *parent)
    : QDialog(parent)
    , m_view(view)
    , m_text(new QLineEdit(this))
    , m_status(new QLabel(this))
{
    setObjectName(QStringLiteral("FindDialog"));
    setWindowTitle(QStringLiteral("查找"));
    m_text->setObjectName(QStringLiteral("edt_find"));
    m_status->setObjectName(QStringLiteral("lbl_status"));

    auto *next = new QPushButton(QStringLiteral("查找下一个(&N)"), this);
    next->setObjectName(QStringLiteral("btn_next"));
    // As the default button, it runs findNext when Enter is pressed in the field.
    next->setDefault(true);
    connect(next, &QPushButton::clicked, this, &FindDialog::findNext);
    // Clearing on each edit keeps an old "not found" message from standing beside new text.
    connect(m_text, &QLineEdit::textChanged, m_status, &QLabel::clear);

    auto *label = new QLabel(QStringLiteral("查找内容(&F):"), this);
    label->setBuddy(m_text);
    auto *row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(m_text, 1);
    row->addWidget(next);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(m_status);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    m_text->setMinimumWidth(180);
}

void FindDialog::prepare()
{
    m_status->clear();
    m_text->setFocus();
    m_text->selectAll();
}

bool FindDialog::findNext()
{
    const QString text = m_text->text();
    const QAbstractItemModel *model = m_view->model();
    if (text.isEmpty() || !model)
        return false;

    const QHeaderView *rows = m_view->verticalHeader();
    const QHeaderView *columns = m_view->horizontalHeader();
    const int rowCount = model->rowCount();
    const int columnCount = model->columnCount();
    // An empty model gives 0 here, so the loop never runs and the modulo below never divides by
    // zero.
    const int cellCount = rowCount * columnCount;

    // Walk the cells in visual order, starting just after the current one.
    int start = -1;
    const QModelIndex current = m_view->currentIndex();
    // With no current cell, start stays -1 and the first step reaches visual cell 0. Otherwise,
    // with 3 columns, a current cell at visual (1, 2) gives start 5. The steps then reach cells 6,
    // 7 and 8, wrap to 0, and end on cell 5 itself, so a match only in the current cell is found
    // last.
    if (current.isValid())
        start =
            rows->visualIndex(current.row()) * columnCount + columns->visualIndex(current.column());
    for (int step = 1; step <= cellCount; ++step) {
        const int cell = (start + step) % cellCount;
        // Visual positions are mapped through the headers to logical indices, so moved rows and
        // columns are searched in the order shown on screen.
        const int row = rows->logicalIndex(cell / columnCount);
        const int column = columns->logicalIndex(cell % columnCount);
        if (m_view->isRowHidden(row) || m_view->isColumnHidden(column))
            continue;
        const QModelIndex index = model->index(row, column);
        // The match is made against DisplayRole text, so a value the model blanks for display is
        // not found in that cell.
        if (index.data().toString().contains(text, Qt::CaseInsensitive)) {
            m_view->setCurrentIndex(index);
            m_view->scrollTo(index);
            m_status->clear();
            return true;
        }
    }
    m_status->setText(QStringLiteral("找不到“") % text % QStringLiteral("”。"));
    return false;
}
