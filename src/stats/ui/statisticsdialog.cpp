#include "stats/ui/statisticsdialog.h"

#include "bank/questionbank.h"
#include "stats/groupings.h"
#include "stats/statisticsmodel.h"
#include "widgets/finddialog.h"
#include "widgets/gridfind.h"
#include "widgets/messagebox.h"

#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QTableView>

StatisticsDialog::StatisticsDialog(QuestionBank &bank, QWidget *parent)
    : QDialog(parent)
    , m_bank(bank)
    , cbb_mode(new QComboBox(this))
    , DBGridEh1(new QTableView(this))
    , ds_tj(new StatisticsModel(this))
{
    setObjectName(QStringLiteral("frm_tj"));
    setWindowTitle(QStringLiteral("统计"));
    setFixedSize(380, 297);

    cbb_mode->setObjectName(QStringLiteral("cbb_mode"));
    for (const QString &name : StatisticsGroupingNames)
        cbb_mode->addItem(name);
    cbb_mode->setGeometry(20, 15, 145, cbb_mode->sizeHint().height());

    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->setGeometry(19, 47, 340, 214);
    DBGridEh1->setModel(ds_tj);
    DBGridEh1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGridEh1->setWordWrap(false);
    // Rows one text line high, as in the main grid; no row numbers.
    DBGridEh1->verticalHeader()->hide();
    DBGridEh1->verticalHeader()->setDefaultSectionSize(DBGridEh1->fontMetrics().height() + 6);
    QHeaderView *header = DBGridEh1->horizontalHeader();
    header->setSectionsMovable(true);
    header->setSectionResizeMode(QHeaderView::Interactive);
    // Fit widths to every row of the result, not just a sample of them.
    header->setResizeContentsPrecision(-1);

    auto *find = new QAction(QStringLiteral("查找(&F)..."), DBGridEh1);
    find->setShortcut(QKeySequence::Find);
    connect(find, &QAction::triggered, this, &StatisticsDialog::showFind);
    DBGridEh1->addAction(find);
    DBGridEh1->setContextMenuPolicy(Qt::ActionsContextMenu);

    connect(cbb_mode, &QComboBox::currentIndexChanged, this, &StatisticsDialog::cbb_modeChange);
    FormCreate();
}

void StatisticsDialog::FormCreate()
{
    cbb_mode->setCurrentIndex(0);
    cbb_modeChange();
}

void StatisticsDialog::cbb_modeChange()
{
    // Emptied first: a grouping that fails leaves nothing of the last one,
    // and the header forgets how the user moved the columns (a reset to the
    // same number of columns would keep them moved).
    ds_tj->clear();
    QString error;
    const std::optional<StatisticsTable> table =
        m_bank.openStatistics(cbb_mode->currentIndex(), &error);
    if (!table) {
        // While the dialog is being built it is not on screen yet: the box
        // goes over the window that opens it.
        MessageBox::showError(isVisible() ? this : parentWidget(), error);
        return;
    }
    ds_tj->setTable(*table);
    DBGridEh1->resizeColumnsToContents();
}

void StatisticsDialog::showFind()
{
    if (!m_find) {
        m_find = new FindDialog(
            [grid = DBGridEh1](const QString &text, Qt::CaseSensitivity cs, bool backwards) {
                return findNextInGrid(grid, text, cs, backwards);
            },
            this);
    }
    m_find->showForSearch();
}
