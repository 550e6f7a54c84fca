/*
 * Lists the bank's recorded papers in a read-only table and lets the user reprint or delete the
 * selected one. reload fills the table from m_bank.paperSummaries and stores each paper's id in
 * every cell of its row. selectedId can then read the id from whichever cell is selected, and both
 * actions treat 0 or less as no choice. Reprinting rebuilds the documents from the stored record,
 * writes them under a path from createPaperPath and hands each file to PaperOpener. Deleting asks
 * first, then reloads.
 */
#include "app/paperhistorydialog.h"

#include "app/composecommand.h"
#include "app/paperopener.h"
#include "bank/questionbank.h"
#include "compose/paperhistory.h"
#include "compose/paperlauncher.h"
#include "compose/paperwriter.h"
#include "widgets/messagebox.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

PaperHistoryDialog::PaperHistoryDialog(QuestionBank &bank, QWidget *parent)
    : QDialog(parent)
    , m_bank(bank)
{
    setObjectName(QStringLiteral("paperHistoryDialog"));
    setWindowTitle(QStringLiteral("试卷记录"));

    // Five columns: id, time, title, number of versions and number of questions. The title column
    // (2) takes the spare width.
    m_table = new QTableWidget(0, 5, this);
    m_table->setObjectName(QStringLiteral("papersTable"));
    m_table->setAccessibleName(QStringLiteral("试卷记录"));
    m_table->setHorizontalHeaderLabels({QStringLiteral("编号"), QStringLiteral("时间"),
                                        QStringLiteral("标题"), QStringLiteral("版本数"),
                                        QStringLiteral("题数")});
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);

    m_reprint = new QPushButton(QStringLiteral("重印(&R)"), this);
    m_reprint->setObjectName(QStringLiteral("reprintButton"));
    m_delete = new QPushButton(QStringLiteral("删除(&D)"), this);
    m_delete->setObjectName(QStringLiteral("deletePaperButton"));
    auto *close = new QPushButton(QStringLiteral("关闭"), this);
    close->setObjectName(QStringLiteral("closeButton"));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_reprint);
    buttons->addWidget(m_delete);
    buttons->addStretch();
    buttons->addWidget(close);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_table);
    layout->addLayout(buttons);
    resize(640, 400);

    connect(m_reprint, &QPushButton::clicked, this, &PaperHistoryDialog::reprintSelected);
    connect(m_table, &QTableWidget::cellDoubleClicked, this, &PaperHistoryDialog::reprintSelected);
    connect(m_delete, &QPushButton::clicked, this, &PaperHistoryDialog::deleteSelected);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    // Both buttons follow the selection and are disabled when nothing is selected.
    connect(m_table, &QTableWidget::itemSelectionChanged, this, [this] {
        m_reprint->setEnabled(selectedId() > 0);
        m_delete->setEnabled(selectedId() > 0);
    });
    reload();
}

void PaperHistoryDialog::reload()
{
    QString error;
    const auto papers = m_bank.paperSummaries(&error);
    // After a failure the error is shown and the table ends up empty, because value_or gives an
    // empty list.
    if (!papers)
        MessageBox::showError(parentWidget(), error);
    m_table->setRowCount(0);
    for (const PaperSummary &paper : papers.value_or(QList<PaperSummary>())) {
        const int row = m_table->rowCount();
        m_table->insertRow(row);
        const QStringList texts{QString::number(paper.id), paper.created.toString(PaperTimeFormat),
                                paper.title, QString::number(paper.versions),
                                QString::number(paper.questionCount)};
        for (int column = 0; column < texts.size(); ++column) {
            auto *item = new QTableWidgetItem(texts[column]);
            // Every cell carries the paper id, so selectedId doesn't need to know which column is
            // selected.
            item->setData(Qt::UserRole, paper.id);
            m_table->setItem(row, column, item);
        }
    }
    m_table->resizeColumnsToContents();
    // The first row is selected when there is one, so the buttons start enabled.
    if (m_table->rowCount() > 0)
        m_table->selectRow(0);
    m_reprint->setEnabled(selectedId() > 0);
    m_delete->setEnabled(selectedId() > 0);
}

qint64 PaperHistoryDialog::selectedId() const
{
    const QList<QTableWidgetItem *> selected = m_table->selectedItems();
    // 0 when nothing is selected, a value both actions take as no paper.
    return selected.isEmpty() ? 0 : selected.first()->data(Qt::UserRole).toLongLong();
}

void PaperHistoryDialog::reprintSelected()
{
    const qint64 id = selectedId();
    if (id <= 0)
        return;
    // Checked before any work, so nothing is written when there is no word processor to open the
    // papers.
    if (!PaperOpener::available()) {
        MessageBox::show(this, QMessageBox::Warning, WordConnectionFailedText, NoWordProcessorText);
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString error;
    ComposedPapers papers;
    const std::optional<PaperRecord> record = m_bank.paperRecord(id, &error);
    // Each step runs only if the one before succeeded, so error holds the message of the first
    // failure. The record's own answer-key setting is passed on, so a paper printed with a key is
    // reprinted with one.
    bool done = record && reprintPapers(*record, record->answerKey, &papers, &error);
    const std::optional<QString> path = done ? createPaperPath(&error) : std::nullopt;
    done = path.has_value();
    const QList<DocxFile> files = done ? paperFiles(papers, *path) : QList<DocxFile>();
    done = done && !writeDocxFiles(files, &error);
    // Files are opened in order, and the first one that fails stops the rest.
    for (qsizetype i = 0; done && i < files.size(); ++i)
        done = PaperOpener::open(files[i].path, &error);
    // The cursor is restored before any error box.
    QApplication::restoreOverrideCursor();
    if (!done)
        MessageBox::showError(this, error);
}

void PaperHistoryDialog::deleteSelected()
{
    const qint64 id = selectedId();
    if (id <= 0)
        return;
    if (MessageBox::show(this, QMessageBox::Question, QStringLiteral("试卷记录"),
                         QStringLiteral("确认删除试卷记录 %1 吗？").arg(id),
                         QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
        return;
    QString error;
    if (!m_bank.deletePaper(id, &error))
        MessageBox::showError(this, error);
    // Reloaded whether or not deleting succeeded, so the table shows what the bank now holds.
    reload();
}
