/*
 * Lists the bank's duplicate questions as a tree: a row for each group, counting its questions and
 * showing the shared stem, with a child row per question showing its 题号, type, stem and 知识点. The
 * dialog neither goes to nor deletes a question itself; it emits goToRequested or deleteRequested
 * with the selected question's id and leaves the work to the receiver. refresh() rebuilds the tree
 * from the bank and puts the selection back in about the same group. Only child rows carry an id,
 * so the buttons are enabled only while a question, not a group, is selected.
 */
#include "app/duplicatesdialog.h"

#include "bank/questionbank.h"
#include "import/duplicates.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Holds the question's id in column 0 of the child rows only; group rows have none, so they read
// as 0.
constexpr int IdRole = Qt::UserRole;

// One line of a text that may hold line breaks.
QString oneLine(QString text)
{
    for (QChar &c : text) {
        // Every control character, line breaks and tabs among them, becomes a space, so a stem
        // stays on one row and keeps its length.
        if (c.unicode() < 0x20)
            c = u' ';
    }
    return text;
}

} // namespace

DuplicatesDialog::DuplicatesDialog(QuestionBank &bank, QWidget *parent)
    : QDialog(parent)
    , m_bank(bank)
    , m_summary(new QLabel(this))
    , m_list(new QTreeWidget(this))
{
    setObjectName(QStringLiteral("duplicatesDialog"));
    setWindowTitle(QStringLiteral("重复题目"));
    m_list->setObjectName(QStringLiteral("duplicateGroups"));
    m_list->setHeaderLabels({QStringLiteral("题号"), QStringLiteral("题型"), QStringLiteral("题干"),
                             QStringLiteral("知识点")});
    m_list->setAccessibleName(QStringLiteral("重复题目"));
    m_list->setUniformRowHeights(true);
    // The stem column takes the spare width, and the last column keeps its own width instead of
    // stretching.
    m_list->header()->setSectionResizeMode(2, QHeaderView::Stretch);
    m_list->header()->setStretchLastSection(false);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Close)->setText(QStringLiteral("关闭"));
    // Both action buttons only emit signals; neither closes the dialog.
    m_goTo = buttons->addButton(QStringLiteral("转到(&G)"), QDialogButtonBox::ActionRole);
    m_delete = buttons->addButton(QStringLiteral("删除(&D)"), QDialogButtonBox::ActionRole);
    m_goTo->setObjectName(QStringLiteral("goToButton"));
    m_delete->setObjectName(QStringLiteral("deleteButton"));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_goTo, &QPushButton::clicked, this, [this] { emit goToRequested(selectedId()); });
    connect(m_delete, &QPushButton::clicked, this, [this] { emit deleteRequested(selectedId()); });
    // Double-click or Enter on a group row does nothing, since a group carries no id.
    connect(m_list, &QTreeWidget::itemActivated, this, [this] {
        if (selectedId() != 0)
            emit goToRequested(selectedId());
    });
    // The buttons follow the current item, so they turn off whenever a group row is selected.
    connect(m_list, &QTreeWidget::currentItemChanged, this, &DuplicatesDialog::updateButtons);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_summary);
    layout->addWidget(m_list, 1);
    layout->addWidget(buttons);
    resize(760, 480);
    refresh();
}

void DuplicatesDialog::refresh()
{
    // -1 when nothing is selected, and also when a group row is current, since its parent is null
    // and is found at no index.
    const int selectedGroup =
        m_list->currentItem() ? m_list->indexOfTopLevelItem(m_list->currentItem()->parent()) : -1;
    m_list->clear();
    QString error;
    // No filters: every question in the bank is searched for duplicates.
    const auto questions = m_bank.questions(std::nullopt, std::nullopt, &error);
    if (!questions) {
        m_summary->setText(QStringLiteral("无法读取题库：") + error);
        updateButtons();
        return;
    }
    const QList<QList<Question>> groups = duplicateGroups(*questions);
    for (const QList<Question> &group : groups) {
        auto *top = new QTreeWidgetItem(m_list);
        top->setText(0, QStringLiteral("%1 题").arg(group.size()));
        top->setText(2, oneLine(group.constFirst().题干));
        // The group row's count spans every column, with the stem it shares written in the third
        // column.
        top->setFirstColumnSpanned(true);
        for (const Question &q : group) {
            // A type outside the known range is shown as its number instead of being indexed out
            // of bounds.
            const QString type = q.题型 >= 0 && q.题型 < QuestionTypeCount
                                     ? QuestionTypeNames[std::size_t(q.题型)]
                                     : QString::number(q.题型);
            auto *item = new QTreeWidgetItem(top, {q.题号, type, oneLine(q.题干), q.知识点});
            item->setData(0, IdRole, q.id);
            // The tooltip keeps the stem's line breaks, which the row itself replaces with spaces.
            item->setToolTip(2, q.题干);
        }
    }
    m_list->expandAll();
    m_summary->setText(groups.isEmpty()
                           ? QStringLiteral("题库中没有重复的题目。")
                           : QStringLiteral("题库中有 %1 组重复的题目（题型、题干和选项都相同）。"
                                            "选中一题，可转到该行或删除它。")
                                 .arg(groups.size()));
    // Example: group 3 was selected and a deletion left 2 groups, so qMin gives 1 and the first
    // question of the last group is selected. With no groups or no earlier selection the index is
    // -1, no item is found and nothing is selected.
    if (QTreeWidgetItem *group = m_list->topLevelItem(qMin(selectedGroup, groups.size() - 1)))
        m_list->setCurrentItem(group->child(0));
    updateButtons();
}

// 0 means no question: nothing selected, or a group row.
qint64 DuplicatesDialog::selectedId() const
{
    const QTreeWidgetItem *item = m_list->currentItem();
    return item ? item->data(0, IdRole).toLongLong() : 0;
}

void DuplicatesDialog::updateButtons()
{
    // Both buttons depend only on whether a question row is current.
    m_goTo->setEnabled(selectedId() != 0);
    m_delete->setEnabled(selectedId() != 0);
}
