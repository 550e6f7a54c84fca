/*
 * Presents a StatisticsTable to Qt views. setTable swaps the whole table inside a model reset and
 * marks each column whose every value parses as a 64-bit integer. data uses those marks to
 * right-align a column, and for display only it blanks repeated values in column 0.
 */
#include "stats/statisticsmodel.h"

namespace {

bool isWholeNumber(const QString &text)
{
    bool ok = false;
    // Only ok is used. "", "1.5" and a number past the 64-bit range all leave it false.
    text.toLongLong(&ok);
    return ok;
}

} // namespace

StatisticsModel::StatisticsModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

void StatisticsModel::setTable(const StatisticsTable &table)
{
    beginResetModel();
    m_table = table;
    m_numeric.clear();
    for (int column = 0; column < m_table.columns.size(); ++column) {
        // A table with no rows marks every column non-numeric, so its columns are left-aligned
        // rather than vacuously numeric.
        bool numeric = !m_table.rows.isEmpty();
        for (int row = 0; numeric && row < m_table.rows.size(); ++row)
            numeric = isWholeNumber(value(row, column));
        m_numeric.append(numeric);
    }
    endResetModel();
}

void StatisticsModel::clear()
{
    setTable(StatisticsTable());
}

int StatisticsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_table.rows.size());
}

int StatisticsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_table.columns.size());
}

QString StatisticsModel::value(int row, int column) const
{
    // A short row (which no grouping should produce) reads as empty cells.
    return m_table.rows.at(row).value(column);
}

QVariant StatisticsModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const int row = index.row();
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        // The comparison uses the previous row's full value, not its displayed one, so for A, A,
        // A, B the rows show A, blank, blank, B.
        if (column == 0 && row > 0 && value(row, 0) == value(row - 1, 0))
            return QString();
        return value(row, column);
    case Qt::EditRole:
        return value(row, column);
    case Qt::TextAlignmentRole:
        // QList::value gives false past the list's end, so such a column is left-aligned.
        if (m_numeric.value(column))
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    default:
        return {};
    }
}

QVariant StatisticsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
        return {};
    return m_table.columns.value(section);
}
