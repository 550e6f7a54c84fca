/*
 * Item delegates for the question grid. GridTextDelegate draws each cell as one elided line,
 * showing control and separator characters as spaces. It also marks every case-insensitive
 * occurrence of the search text, shows the full text as a wrapping tooltip only when the cell cuts
 * it off, and adds a small corner to fields the model flags through RichFieldRole.
 * GridCheckDelegate draws a centered check box from either the check-state or the edit role, and
 * toggles it on click or Space through the same role it read.
 */
#include "bank/ui/griddelegates.h"

#include "bank/ui/questiontablemodel.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>

// The stored horizontal alignment is combined with vertical centering in initStyleOption for every
// cell.
GridTextDelegate::GridTextDelegate(Qt::Alignment alignment, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_alignment(alignment)
{
}

QString GridTextDelegate::displayText(const QVariant &value, const QLocale &locale) const
{
    // Control characters, DEL and the Unicode line and paragraph separators become spaces, so a
    // cell stays on one line: "a\nb" shows as "a b".
    QString text = QStyledItemDelegate::displayText(value, locale);
    for (QChar &c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator)
            c = QLatin1Char(' ');
    }
    return text;
}

void GridTextDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    option->displayAlignment = m_alignment | Qt::AlignVCenter;
    // Right elision matches paintText, which elides the same way before it measures where the
    // matches fall.
    option->textElideMode = Qt::ElideRight;
}

namespace {

// A small corner in the cell's top right: its field has pictures or formatting
// that the one line of plain text cannot show.
void paintRichMarker(QPainter *painter, const QStyleOptionViewItem &option,
                     const QModelIndex &index)
{
    if (!index.data(QuestionTableModel::RichFieldRole).toBool())
        return;
    const QRect r = option.rect;
    // The side is at most 7 pixels and at most half the row height: 7 for a 20-pixel row, 5 for a
    // 10-pixel one. The triangle's right angle sits at the cell's top-right corner.
    const int side = std::min(7, r.height() / 2);
    const QPoint corner = r.topRight();
    const QPolygon triangle{corner - QPoint(side, 0), corner, corner + QPoint(0, side)};
    // save and restore leave the caller's pen, brush and render hints unchanged for the cells
    // painted after this one.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setPen(Qt::NoPen);
    painter->setBrush(GridTextDelegate::richMarkerColor());
    painter->drawPolygon(triangle);
    painter->restore();
}

} // namespace

void GridTextDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                             const QModelIndex &index) const
{
    paintText(painter, option, index);
    // The marker is painted after the text, so the cell's background cannot cover it.
    paintRichMarker(painter, option, index);
}

void GridTextDelegate::paintText(QPainter *painter, const QStyleOptionViewItem &option,
                                 const QModelIndex &index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QWidget *widget = opt.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    // With no search text, or no match in the full text, the style draws the cell unchanged. The
    // empty-text check also keeps the match loop below from looping forever on an empty needle.
    if (m_searchText.isEmpty() || !opt.text.contains(m_searchText, Qt::CaseInsensitive)) {
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
        return;
    }

    // Draw the cell without its text, then the text with the matches marked.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    // The text area is inset by the focus-frame margin plus one on each side. helpEvent measures
    // room the same way, so a tooltip appears exactly when this elides.
    const QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, widget)
                               .adjusted(margin, 0, -margin, 0);
    // Matches are searched in the elided line. A match hidden by the ellipsis therefore gets no
    // mark, even though it sent drawing down this path.
    const QString text = opt.fontMetrics.elidedText(opt.text, Qt::ElideRight, textRect.width());
    // Clearing the text lets the style paint only the background, selection and focus. The text is
    // drawn afterwards, over the marks.
    opt.text.clear();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);

    const QFontMetrics &fm = opt.fontMetrics;
    const int textWidth = fm.horizontalAdvance(text);
    int x = textRect.left();
    // Where the line starts inside textRect. Centered text 60 px wide in a 100 px rect starts 20
    // px in; right-aligned text ends at the rect's right edge.
    if (opt.displayAlignment & Qt::AlignHCenter)
        x += (textRect.width() - textWidth) / 2;
    else if (opt.displayAlignment & Qt::AlignRight)
        x = textRect.right() - textWidth;

    painter->save();
    // Clipped to the cell, so a mark or text wider than the rect does not spill into neighbouring
    // cells.
    painter->setClipRect(opt.rect);
    const QColor mark(255, 214, 92);
    for (qsizetype from = 0;;) {
        // Each mark's position comes from the width of the text before the match, and its width
        // from the match's own characters. The search resumes after the match, so overlapping
        // occurrences are marked only once.
        const qsizetype at = text.indexOf(m_searchText, from, Qt::CaseInsensitive);
        if (at < 0)
            break;
        const int left = x + fm.horizontalAdvance(text.left(at));
        const int width = fm.horizontalAdvance(text.mid(at, m_searchText.size()));
        painter->fillRect(QRect(left, textRect.top() + 1, width, textRect.height() - 2), mark);
        from = at + m_searchText.size();
    }
    const bool selected = opt.state & QStyle::State_Selected;
    painter->setPen(opt.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    painter->setFont(opt.font);
    // The line is drawn left-aligned at the computed x, one pixel wider than measured, so it lands
    // exactly where the marks were placed.
    painter->drawText(QRect(x, textRect.top(), textWidth + 1, textRect.height()),
                      Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
    painter->restore();
}

bool GridTextDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view,
                                 const QStyleOptionViewItem &option, const QModelIndex &index)
{
    // Only tooltips on valid cells are handled here; every other help event goes to the base
    // class.
    if (event->type() != QEvent::ToolTip || !index.isValid())
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QWidget *widget = opt.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    const int room =
        style->subElementRect(QStyle::SE_ItemViewItemText, &opt, widget).width() - 2 * margin;
    // Text that fits needs no tooltip. Hiding and returning true drops any tooltip still showing
    // from another cell.
    if (opt.fontMetrics.horizontalAdvance(opt.text) <= room) {
        QToolTip::hideText();
        return true;
    }
    // As rich text, so that it wraps; the stored text is shown as it is, markup and all.
    const QString full = index.data(Qt::DisplayRole).toString();
    QToolTip::showText(event->globalPos(),
                       QStringLiteral("<p style='white-space:pre-wrap'>") + full.toHtmlEscaped() +
                           QStringLiteral("</p>"),
                       view->viewport(), option.rect);
    return true;
}

bool GridCheckDelegate::isChecked(const QModelIndex &index)
{
    const QVariant state = index.data(Qt::CheckStateRole);
    // A check-state value takes precedence, and partially checked counts as checked. Without one,
    // the edit value read as a bool decides.
    if (state.isValid())
        return state.value<Qt::CheckState>() != Qt::Unchecked;
    return index.data(Qt::EditRole).toBool();
}

bool GridCheckDelegate::toggle(QAbstractItemModel *model, const QModelIndex &index)
{
    // A cell that is neither editable nor user-checkable is left alone, and false is returned.
    if (!model || !(model->flags(index) & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable)))
        return false;
    const bool on = !isChecked(index);
    // The new value is written through the role that was read: Qt::Checked or Qt::Unchecked for a
    // check-state model, a bool otherwise.
    if (index.data(Qt::CheckStateRole).isValid())
        return model->setData(index, on ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
    return model->setData(index, on, Qt::EditRole);
}

QRect GridCheckDelegate::checkRect(const QStyleOptionViewItem &option) const
{
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    const int w = style->pixelMetric(QStyle::PM_IndicatorWidth, &option, widget);
    const int h = style->pixelMetric(QStyle::PM_IndicatorHeight, &option, widget);
    // The style's indicator size, centered in the cell; alignedRect mirrors it for right-to-left
    // layouts.
    return QStyle::alignedRect(option.direction, Qt::AlignCenter, QSize(w, h), option.rect);
}

void GridCheckDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    // The text and the built-in indicator are removed, so the style paints only background and
    // selection. The box is drawn separately at checkRect.
    opt.text.clear();
    opt.features &= ~QStyleOptionViewItem::HasCheckIndicator;
    const QWidget *widget = opt.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);

    QStyleOptionButton box;
    box.rect = checkRect(option);
    box.palette = option.palette;
    box.state = QStyle::State_Enabled | (isChecked(index) ? QStyle::State_On : QStyle::State_Off);
    // A disabled item draws its box without State_Enabled, so it appears greyed.
    if (!(index.flags() & Qt::ItemIsEnabled))
        box.state &= ~QStyle::State_Enabled;
    style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, widget);
}

bool GridCheckDelegate::editorEvent(QEvent *event, QAbstractItemModel *model,
                                    const QStyleOptionViewItem &option, const QModelIndex &index)
{
    switch (event->type()) {
    case QEvent::MouseButtonRelease: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        // A little slack around the box so a hurried click still counts.
        if (mouse->button() != Qt::LeftButton ||
            !checkRect(option).adjusted(-4, -4, 4, 4).contains(mouse->position().toPoint()))
            return false;
        // Only a left-button release near the box toggles. Returning false for any other release
        // leaves the click to the view.
        return toggle(model, index);
    }
    case QEvent::MouseButtonDblClick:
        // The click before it already toggled; opening an editor makes no sense.
        return true;
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Space and Select toggle the box; any other key goes back to the view.
        if (key != Qt::Key_Space && key != Qt::Key_Select)
            return false;
        return toggle(model, index);
    }
    default:
        return false;
    }
}
