#pragma once

#include <QHeaderView>
#include <QList>
#include <QString>

// One column title; columns that are adjacent and share a non-empty group get
// a common upper title spanning them ("选项" over A to F).
struct GridTitle
{
    QString group;
    QString title;
};

// The grid's column header: two title lines, group titles spanning their
// columns. Titles are set per logical column; columns without one show the
// model's header text.
class GroupedHeaderView : public QHeaderView
{
    Q_OBJECT

public:
    explicit GroupedHeaderView(QWidget *parent = nullptr);

    void setTitles(const QList<GridTitle> &titles);
    GridTitle titleOf(int logicalIndex) const;

    QSize sizeHint() const override;

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
    QSize sectionSizeFromContents(int logicalIndex) const override;

private:
    int lineHeight() const;
    QRect groupRect(int logicalIndex, const QRect &sectionRect) const;
    void paintCell(QPainter *painter, const QRect &rect, const QString &text, int logicalIndex,
                   bool drawText) const;

    QList<GridTitle> m_titles;
};

// The row indicator column on the grid's left: a mark at the current row.
class RowIndicatorView : public QHeaderView
{
    Q_OBJECT

public:
    explicit RowIndicatorView(QWidget *parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
};
