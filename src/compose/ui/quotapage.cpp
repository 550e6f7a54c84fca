/*
 * Fills a table of points per question type from the bank, lets only the count column be edited,
 * and shows below it one line per type with the counts added up. load merges the bank's quotas and
 * available counts into rows and keeps the quotas it read. Each edit fires itemChanged, which
 * reruns updateSums. store writes only when quotas() differs from what load kept.
 */
#include "compose/ui/quotapage.h"

#include "bank/questionbank.h"

#include <QHeaderView>
#include <QLabel>
#include <QMap>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

enum Column { TypeColumn, PointColumn, AvailableColumn, CountColumn };

const QColor OverColor(255, 214, 170);

QTableWidgetItem *readOnlyItem(const QString &text)
{
    auto *item = new QTableWidgetItem(text);
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    return item;
}

} // namespace

QuotaPage::QuotaPage(QuestionBank &bank, QWidget *parent)
    : QWidget(parent)
    , m_bank(bank)
{
    setObjectName(QStringLiteral("ts_quota"));
    m_table = new QTableWidget(0, 4, this);
    m_table->setObjectName(QStringLiteral("quotaTable"));
    m_table->setAccessibleName(QStringLiteral("知识点分配"));
    m_table->setHorizontalHeaderLabels({QStringLiteral("题型"), QStringLiteral("知识点"),
                                        QStringLiteral("可用"), QStringLiteral("数量")});
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setSectionResizeMode(PointColumn, QHeaderView::Stretch);
    m_table->setMinimumHeight(180);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_table);
    for (int n = 0; n < QuestionTypeCount; ++n) {
        m_sums[n] = new QLabel(this);
        m_sums[n]->setObjectName(QStringLiteral("quotaSum%1").arg(n));
        // Without auto-fill the label draws no background, so the Window colour set in updateSums
        // would not show.
        m_sums[n]->setAutoFillBackground(true);
        layout->addWidget(m_sums[n]);
    }
    connect(m_table, &QTableWidget::itemChanged, this, &QuotaPage::updateSums);
}

bool QuotaPage::load(QString *error)
{
    const auto quotas = m_bank.quotas(error);
    // The available counts are asked for only when the quotas could be read. Either failure
    // returns false, with error as the bank set it.
    const auto available = quotas ? m_bank.countCandidatesPerPoint(error) : std::nullopt;
    if (!available)
        return false;
    m_loaded = *quotas;
    // Every point of the bank, and those of quotas whose questions are gone.
    QMap<std::pair<int, QString>, std::pair<int, int>> rows; // -> available, count
    for (const PointCount &count : *available) {
        // Types outside 0 to QuestionTypeCount - 1 are dropped, because the type indexes
        // QuestionTypeNames and m_sums.
        if (count.type >= 0 && count.type < QuestionTypeCount)
            rows[{count.type, count.point}].first = count.count;
    }
    for (const Quota &quota : *quotas) {
        if (quota.type >= 0 && quota.type < QuestionTypeCount)
            rows[{quota.type, quota.point}].second = quota.count;
    }
    // Blocks itemChanged while the rows are built, so updateSums runs once at the end rather than
    // for each cell.
    const QSignalBlocker blocker(m_table);
    m_table->setRowCount(0);
    for (auto it = rows.cbegin(); it != rows.cend(); ++it) {
        const int row = m_table->rowCount();
        m_table->insertRow(row);
        m_table->setItem(row, TypeColumn, readOnlyItem(QuestionTypeNames[it.key().first]));
        // The type number is kept in UserRole so that quotas() need not map the shown name back to
        // a type.
        m_table->item(row, TypeColumn)->setData(Qt::UserRole, it.key().first);
        m_table->setItem(row, PointColumn, readOnlyItem(it.key().second));
        m_table->setItem(row, AvailableColumn, readOnlyItem(QString::number(it.value().first)));
        auto *count = new QTableWidgetItem;
        // An int in EditRole gives the cell a numeric editor rather than free text.
        count->setData(Qt::EditRole, it.value().second);
        m_table->setItem(row, CountColumn, count);
    }
    m_table->resizeColumnToContents(TypeColumn);
    updateSums();
    return true;
}

QList<Quota> QuotaPage::quotas() const
{
    QList<Quota> quotas;
    for (int row = 0; row < m_table->rowCount(); ++row) {
        const int count = m_table->item(row, CountColumn)->data(Qt::EditRole).toInt();
        // Counts of 0 or less give no Quota.
        if (count > 0) {
            quotas.append({m_table->item(row, TypeColumn)->data(Qt::UserRole).toInt(),
                           m_table->item(row, PointColumn)->text(), count});
        }
    }
    return quotas;
}

bool QuotaPage::store(QString *error) const
{
    const QList<Quota> edited = quotas();
    // A read-only bank still lets the teacher compose when nothing changed here.
    if (edited == m_loaded)
        return true;
    return m_bank.replaceQuotas({0, 1, 2, 3}, edited, error);
}

void QuotaPage::setRandomCount(int type, int count)
{
    if (type < 0 || type >= QuestionTypeCount)
        return;
    m_randomCounts[type] = count;
    updateSums();
}

void QuotaPage::updateSums()
{
    // The sums are qint64 so that adding many large counts cannot overflow before the comparison.
    std::array<qint64, QuestionTypeCount> sums{};
    for (const Quota &quota : quotas())
        sums[quota.type] += quota.count;
    for (int n = 0; n < QuestionTypeCount; ++n) {
        // Equal is not over. With a random count of 5, counts 3 and 2 fit, while 3 and 3 give 6
        // and turn the line orange.
        const bool over = sums[n] > m_randomCounts[n];
        m_sums[n]->setText(QStringLiteral("%1：已分配 %2 题，随机数量 %3 题%4")
                               .arg(QuestionTypeNames[n])
                               .arg(sums[n])
                               .arg(m_randomCounts[n])
                               .arg(over ? QStringLiteral("（分配超出随机数量）") : QString()));
        QPalette colours = m_sums[n]->palette();
        // When not over, the line gets back the page's own Window colour, so a line that was
        // orange returns to normal once its sum fits.
        colours.setColor(QPalette::Window, over ? OverColor : palette().color(QPalette::Window));
        m_sums[n]->setPalette(colours);
    }
}
