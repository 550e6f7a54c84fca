#pragma once

#include "bank/questionbank.h"

#include <QAbstractTableModel>

// A statistics grouping as a read-only table: one column per result field,
// titled by its name. In the first result column a value is displayed only in
// the first row of a run of equal values, so each group reads as one block.
// The blanking is done here, on the model's column 0, so it stays with the
// result's first field however the user reorders the view's columns.
// Qt::EditRole always gives the full value.
class StatisticsModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit StatisticsModel(QObject *parent = nullptr);

    // Replaces columns and rows at once (a model reset).
    void setTable(const StatisticsTable &table);
    // No columns, no rows.
    void clear();
    const StatisticsTable &table() const { return m_table; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    QString value(int row, int column) const;

    StatisticsTable m_table;
    // Per column: every value is a whole number, so the column is right-aligned.
    QList<bool> m_numeric;
};
