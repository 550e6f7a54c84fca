#include "stats/ui/statisticsdialog.h"

#include "bank/questionbank.h"
#include "stats/groupings.h"
#include "stats/statisticsmodel.h"
#include "widgets/finddialog.h"
#include "widgets/gridfind.h"
#include "widgets/messagebox.h"
#include "widgets/windowstate.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QSet>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// Fits a column to every one of its rows, as QTableView does, but measures each
// text once: a grouping by knowledge point repeats the type names and counts
// thousands of times, and laying out each of them took most of a change.
class StatisticsGrid final : public QTableView
{
public:
    using QTableView::QTableView;

protected:
    int sizeHintForColumn(int column) const override
    {
        if (!model())
            return -1;
        ensurePolished();
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        // The model's cells differ only by their text.
        QSet<QString> measured;
        int hint = 0;
        for (int row = 0; row < model()->rowCount(); ++row) {
            const QModelIndex index = model()->index(row, column);
            const QString text = index.data().toString();
            if (isRowHidden(row) || measured.contains(text))
                continue;
            measured.insert(text);
            hint = qMax(hint, itemDelegateForIndex(index)->sizeHint(option, index).width());
        }
        return showGrid() ? hint + 1 : hint;
    }
};

const QSize DialogSize(380, 297);
const int GroupingWidth = 145;
// The list's top and the grid's top, from the top of the dialog.
const int GroupingTop = 15;
const int GridTop = 47;
const QString SizeKey = QStringLiteral("statisticsDialog");

} // namespace

StatisticsDialog::StatisticsDialog(QuestionBank &bank, QWidget *parent)
    : QDialog(parent)
    , m_bank(bank)
    , m_grouping(new QComboBox(this))
    , m_grid(new StatisticsGrid(this))
    , m_model(new StatisticsModel(this))
{
    setObjectName(QStringLiteral("StatisticsDialog"));
    setWindowTitle(QStringLiteral("统计"));

    m_grouping->setObjectName(QStringLiteral("groupingBox"));
    m_grouping->setAccessibleName(QStringLiteral("统计方式"));
    m_grouping->setAccessibleDescription(QStringLiteral("按题型、知识点或两者组合统计题数"));
    for (const QString &name : StatisticsGroupingNames)
        m_grouping->addItem(name);
    m_grouping->setMinimumWidth(GroupingWidth);
    m_grouping->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    m_grid->setObjectName(QStringLiteral("grid"));
    m_grid->setAccessibleName(QStringLiteral("统计结果"));
    m_grid->setTabKeyNavigation(false);
    m_grid->setModel(m_model);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setWordWrap(false);
    // Rows one text line high, as in the main grid; no row numbers.
    m_grid->verticalHeader()->hide();
    m_grid->verticalHeader()->setDefaultSectionSize(m_grid->fontMetrics().height() + 6);
    QHeaderView *header = m_grid->horizontalHeader();
    header->setSectionsMovable(true);
    header->setSectionResizeMode(QHeaderView::Interactive);

    auto *find = new QAction(QStringLiteral("查找(&F)..."), m_grid);
    find->setShortcut(QKeySequence::Find);
    connect(find, &QAction::triggered, this, &StatisticsDialog::showFindDialog);
    m_grid->addAction(find);
    m_grid->setContextMenuPolicy(Qt::ActionsContextMenu);

    auto *groupingRow = new QHBoxLayout;
    groupingRow->addSpacing(1); // the list sits a pixel right of the grid
    groupingRow->addWidget(m_grouping);
    groupingRow->addStretch(1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(19, GroupingTop, 21, 36);
    layout->setSpacing(qMax(6, GridTop - GroupingTop - m_grouping->sizeHint().height()));
    layout->addLayout(groupingRow);
    layout->addWidget(m_grid, 1);
    // The usual size at least, or the size it was last given.
    setMinimumSize(DialogSize.expandedTo(minimumSizeHint()));
    WindowState::restoreSize(this, SizeKey, DialogSize.expandedTo(sizeHint()));
    setTabOrder(m_grouping, m_grid);

    m_grouping->setCurrentIndex(0);
    showGrouping();
    connect(m_grouping, &QComboBox::currentIndexChanged, this, &StatisticsDialog::showGrouping);
}

void StatisticsDialog::done(int result)
{
    WindowState::saveSize(this, SizeKey);
    QDialog::done(result);
}

void StatisticsDialog::showGrouping()
{
    // Emptied first: a grouping that fails leaves nothing of the last one,
    // and the header forgets how the user moved the columns (a reset to the
    // same number of columns would keep them moved).
    m_model->clear();
    QString error;
    const std::optional<StatisticsTable> table =
        m_bank.openStatistics(m_grouping->currentIndex(), &error);
    if (!table) {
        // While the dialog is being built it is not on screen yet: the box
        // goes over the window that opens it.
        MessageBox::showError(isVisible() ? this : parentWidget(), error);
        return;
    }
    m_model->setTable(*table);
    m_grid->resizeColumnsToContents();
}

void StatisticsDialog::showFindDialog()
{
    if (!m_findDialog) {
        m_findDialog = new FindDialog(
            [grid = m_grid](const QString &text, Qt::CaseSensitivity cs, bool backwards) {
                return findNextInGrid(grid, text, cs, backwards);
            },
            this);
    }
    m_findDialog->showForSearch();
}
