/*
 * Lists the problems that checkWorkbook reports for one workbook file, one table row per problem,
 * under a summary line. The constructor builds the read-only table and runs check() once. The 重新检查
 * button runs check() again on the same stored path, and each run rebuilds the table.
 */
#include "app/importcheckdialog.h"

#include "import/workbook.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

ImportCheckDialog::ImportCheckDialog(const QString &file, QWidget *parent)
    : QDialog(parent)
    , m_file(file)
{
    setObjectName(QStringLiteral("importCheckDialog"));
    setWindowTitle(QStringLiteral("检查 %1").arg(QFileInfo(file).fileName()));
    m_summary = new QLabel(this);
    m_summary->setObjectName(QStringLiteral("checkSummary"));
    m_summary->setWordWrap(true);
    m_table = new QTableWidget(0, 3, this);
    m_table->setObjectName(QStringLiteral("problemTable"));
    m_table->setHorizontalHeaderLabels(
        {QStringLiteral("行"), QStringLiteral("列"), QStringLiteral("问题")});
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->verticalHeader()->hide();
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setWordWrap(false);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    QPushButton *again =
        buttons->addButton(QStringLiteral("重新检查"), QDialogButtonBox::ActionRole);
    again->setObjectName(QStringLiteral("checkAgainButton"));
    connect(again, &QPushButton::clicked, this, &ImportCheckDialog::check);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_summary);
    layout->addWidget(m_table);
    layout->addWidget(buttons);
    resize(720, 420);
    check();
}

void ImportCheckDialog::check()
{
    // The wait cursor covers the whole read, which holds up the event loop until checkWorkbook
    // returns.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const ImportCheck result = checkWorkbook(m_file);
    QApplication::restoreOverrideCursor();

    m_summary->setText(
        result.ok() ? QStringLiteral("未发现问题，可以导入 %1 条记录。").arg(result.count)
                    : QStringLiteral("共 %1 处问题，改正后才能导入：").arg(result.problems.size()));
    // Setting the row count first drops rows left from an earlier check; with no problems the
    // table ends up empty.
    m_table->setRowCount(int(result.problems.size()));
    for (int i = 0; i < result.problems.size(); ++i) {
        const RowProblem &problem = result.problems[i];
        // A row of 0 or less gets a blank row cell. For example, row 7 in column 3 shows "7" and
        // whatever columnLetters gives for 3.
        const QString cells[] = {problem.row > 0 ? QString::number(problem.row) : QString(),
                                 columnLetters(problem.column), problem.text};
        for (int column = 0; column < 3; ++column)
            m_table->setItem(i, column, new QTableWidgetItem(cells[column]));
    }
    // Only the row and column cells are fitted to their contents; the problem text stretches over
    // the rest.
    m_table->resizeColumnToContents(0);
    m_table->resizeColumnToContents(1);
}
