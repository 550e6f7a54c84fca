/*
 * Draws the grid's two kinds of header. GroupedHeaderView paints each column as two stacked cells:
 * the upper one holds a group title shared by the adjacent columns of that group, and the lower
 * one holds the column's own title. A column with no group gets one cell of full height. setTitles
 * stores the titles by logical column, and paintSection, groupRect and sectionSizeFromContents all
 * read them through titleOf. RowIndicatorView paints blank vertical sections and a small triangle
 * on the selection model's current row.
 */
#include "bank/ui/gridheaders.h"

#include <QItemSelectionModel>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionHeader>

GroupedHeaderView::GroupedHeaderView(QWidget *parent)
    : QHeaderView(Qt::Horizontal, parent)
{
    setSectionsClickable(true);
    setHighlightSections(true);
    setDefaultAlignment(Qt::AlignCenter);
}

void GroupedHeaderView::setTitles(const QList<GridTitle> &titles)
{
    m_titles = titles;
    // New titles change both the section size hints and what is painted, so the layout is redone
    // as well as the repaint.
    updateGeometries();
    viewport()->update();
}

GridTitle GroupedHeaderView::titleOf(int logicalIndex) const
{
    // m_titles is indexed by logical column. A column past its end, for example after the model
    // gains columns, shows the model's header text with no group. With no model, the title is
    // empty.
    if (logicalIndex >= 0 && logicalIndex < m_titles.size())
        return m_titles.at(logicalIndex);
    if (model())
        return {QString(), model()->headerData(logicalIndex, orientation()).toString()};
    return {};
}

int GroupedHeaderView::lineHeight() const
{
    // One title line is the font's height plus padding; the header is two of these lines.
    return fontMetrics().height() + 6;
}

QSize GroupedHeaderView::sizeHint() const
{
    // The header is two lines tall even when no column has a group, so grouped and ungrouped
    // columns share one height.
    return {QHeaderView::sizeHint().width(), 2 * lineHeight()};
}

QSize GroupedHeaderView::sectionSizeFromContents(int logicalIndex) const
{
    const GridTitle t = titleOf(logicalIndex);
    // The group title is shared, so only the column's own title decides its width.
    return {fontMetrics().horizontalAdvance(t.title) + 12, 2 * lineHeight()};
}

// The span of the group that logicalIndex belongs to, in viewport coordinates:
// the run of visually adjacent, visible columns with the same group.
QRect GroupedHeaderView::groupRect(int section, const QRect &sectionRect) const
{
    const QString group = titleOf(section).group;
    auto inGroup = [&](int visual) {
        const int l = logicalIndex(visual);
        return isSectionHidden(l) || titleOf(l).group == group;
    };
    // The search walks outward in visual order. Hidden sections count as part of the group, so a
    // hidden column between A and C in 选项 does not split the group into two cells. The two
    // trimming loops then drop hidden sections at either end, but never past the section itself,
    // so the span starts and ends on visible columns.
    const int visual = visualIndex(section);
    int first = visual;
    int last = visual;
    while (first > 0 && inGroup(first - 1))
        --first;
    while (last + 1 < count() && inGroup(last + 1))
        ++last;
    while (first < visual && isSectionHidden(logicalIndex(first)))
        ++first;
    while (last > visual && isSectionHidden(logicalIndex(last)))
        --last;
    const int firstLogical = logicalIndex(first);
    const int lastLogical = logicalIndex(last);
    const int left = sectionViewportPosition(firstLogical);
    const int right = sectionViewportPosition(lastLogical) + sectionSize(lastLogical);
    // The group cell takes the upper half of the section; for a section 40 px high, that is 20 px.
    return QRect(left, sectionRect.top(), right - left, sectionRect.height() / 2);
}

void GroupedHeaderView::paintCell(QPainter *painter, const QRect &rect, const QString &text,
                                  int logicalIndex, bool drawText) const
{
    QStyleOptionHeader opt;
    initStyleOption(&opt);
    opt.rect = rect;
    opt.section = logicalIndex;
    opt.textAlignment = Qt::AlignCenter;
    opt.text = drawText ? text : QString();
    opt.position = QStyleOptionHeader::Middle;
    // A disabled header draws its cells in the disabled state.
    if (!isEnabled())
        opt.state &= ~QStyle::State_Enabled;
    style()->drawControl(QStyle::CE_Header, &opt, painter, this);
}

void GroupedHeaderView::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    // An invalid rectangle, such as that of a zero-width section, draws nothing.
    if (!rect.isValid())
        return;
    const GridTitle t = titleOf(logicalIndex);
    // An ungrouped column paints one cell across both title lines.
    if (t.group.isEmpty()) {
        paintCell(painter, rect, t.title, logicalIndex, true);
        return;
    }

    // Every column of a group paints the whole group cell, clipped to its own
    // width, so together they show one cell with one centred title.
    const QRect upper = groupRect(logicalIndex, rect);
    painter->save();
    // The clip is this column's own width and the upper half only, so each column paints its share
    // of the wide group cell.
    painter->setClipRect(QRect(rect.left(), upper.top(), rect.width(), upper.height()));
    paintCell(painter, upper, t.group, logicalIndex, true);
    painter->restore();

    // The lower cell gets whatever height is left. With a 41 px section, upper is 20 px (41/2), so
    // lower starts 20 px down and is 21 px high.
    const QRect lower(rect.left(), upper.bottom() + 1, rect.width(),
                      rect.height() - upper.height());
    paintCell(painter, lower, t.title, logicalIndex, true);
}

RowIndicatorView::RowIndicatorView(QWidget *parent)
    : QHeaderView(Qt::Vertical, parent)
{
    setSectionsClickable(true);
    setHighlightSections(false);
    setSectionResizeMode(QHeaderView::Fixed);
}

QSize RowIndicatorView::sizeHint() const
{
    return {14, QHeaderView::sizeHint().height()};
}

void RowIndicatorView::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    QStyleOptionHeader opt;
    initStyleOption(&opt);
    opt.rect = rect;
    opt.section = logicalIndex;
    // Row numbers are not shown; the section stays blank.
    opt.text.clear();
    style()->drawControl(QStyle::CE_Header, &opt, painter, this);

    const QItemSelectionModel *selection = selectionModel();
    // Only the current row gets the mark; with no selection model, no row gets one.
    if (!selection || selection->currentIndex().row() != logicalIndex)
        return;
    // A small solid triangle pointing at the current row.
    const int h = qMin(8, rect.height() - 4);
    const QPointF c = QRectF(rect).center();
    QPainterPath arrow;
    arrow.moveTo(c.x() - h / 4.0, c.y() - h / 2.0);
    arrow.lineTo(c.x() + h / 4.0 + 1, c.y());
    arrow.lineTo(c.x() - h / 4.0, c.y() + h / 2.0);
    arrow.closeSubpath();
    painter->save();
    // The clip keeps the mark inside its own section when a row is very short.
    painter->setClipRect(rect);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->fillPath(arrow, palette().color(QPalette::WindowText));
    painter->restore();
}
