#pragma once

#include <QColor>
#include <QStyledItemDelegate>

// Text cells: one line each (line breaks and control characters shown as
// spaces), the column's alignment, the search panel's text marked, the full
// text as a tooltip where it is cut off, and a corner on a field with pictures
// or formatting (QuestionTableModel::RichFieldRole).
class GridTextDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    static QColor richMarkerColor() { return QColor(46, 125, 50); }

    GridTextDelegate(Qt::Alignment alignment, QObject *parent);

    void setSearchText(const QString &text) { m_searchText = text; }

    QString displayText(const QVariant &value, const QLocale &locale) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    // A cell too narrow for its text shows the whole text as its tooltip.
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;

private:
    void paintText(QPainter *painter, const QStyleOptionViewItem &option,
                   const QModelIndex &index) const;

    Qt::Alignment m_alignment;
    QString m_searchText;
};

// The yes/no cell of 固定组卷: a check box that one click on it, or the space
// key, turns on or off. It opens no editor.
class GridCheckDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    static bool isChecked(const QModelIndex &index);
    static bool toggle(QAbstractItemModel *model, const QModelIndex &index);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *, const QStyleOptionViewItem &,
                          const QModelIndex &) const override
    {
        return nullptr;
    }
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

private:
    QRect checkRect(const QStyleOptionViewItem &option) const;
};
