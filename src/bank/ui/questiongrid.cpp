/*
 * Sets up the bank's question table: a QTableView with a two-line grouped header, a row indicator,
 * and a second view laid over its left edge that keeps grid column 0 in place during horizontal
 * scrolling. columns() is the fixed list of grid columns. applyColumns matches them to model
 * columns by header text, keeps that map in m_modelColumnOfGridColumn, and then hides, delegates,
 * orders and sizes the model's columns from m_order and m_userWidths. Both views share one model,
 * one selection model and one vertical scroll position, and each header copies column widths from
 * the other. columnLayout and setColumnLayout turn the order and widths into field=width strings
 * and back.
 */
#include "bank/ui/questiongrid.h"

#include "bank/ui/frozencolumnview.h"
#include "bank/ui/griddelegates.h"

#include <QApplication>
#include <QEvent>
#include <QScrollBar>

namespace {

const QColor ClassicAlternateRowColour(244, 247, 252); // the inactive-border colour

// The field name used to find the column that absorbs spare width.
const QString StemField = QStringLiteral("题干");

} // namespace

const QList<GridColumn> &QuestionGrid::columns()
{
    // field is matched against the model's header text, and title is what the header shows. 类型
    // matches the model's header but is titled 题型.
    static const QList<GridColumn> list{
        {QStringLiteral("题号"), {QString(), QStringLiteral("题号")}, 34, Qt::AlignHCenter},
        {QStringLiteral("题干"), {QString(), QStringLiteral("题干")}, 264, Qt::AlignLeft},
        {QStringLiteral("A"), {QStringLiteral("选项"), QStringLiteral("A")}, 80, Qt::AlignLeft},
        {QStringLiteral("B"), {QStringLiteral("选项"), QStringLiteral("B")}, 80, Qt::AlignLeft},
        {QStringLiteral("C"), {QStringLiteral("选项"), QStringLiteral("C")}, 80, Qt::AlignLeft},
        {QStringLiteral("D"), {QStringLiteral("选项"), QStringLiteral("D")}, 80, Qt::AlignLeft},
        {QStringLiteral("E"), {QStringLiteral("选项"), QStringLiteral("E")}, 55, Qt::AlignLeft},
        {QStringLiteral("F"), {QStringLiteral("选项"), QStringLiteral("F")}, 49, Qt::AlignLeft},
        {QStringLiteral("答案"), {QString(), QStringLiteral("答案")}, 60, Qt::AlignHCenter},
        {QStringLiteral("固定组卷"), {QString(), QStringLiteral("固定组卷")}, 60, Qt::AlignLeft},
        {QStringLiteral("知识点"), {QString(), QStringLiteral("知识点")}, 64, Qt::AlignLeft},
        {QStringLiteral("类型"), {QString(), QStringLiteral("题型")}, 50, Qt::AlignHCenter},
    };
    return list;
}

QuestionGrid::QuestionGrid(QWidget *parent)
    : QTableView(parent)
    , m_header(new GroupedHeaderView(this))
    , m_frozen(new FrozenColumnView(this))
    , m_checkDelegate(new GridCheckDelegate(this))
    , m_frozenDelegate(new GridTextDelegate(columns().constFirst().alignment, this))
{
    setObjectName(QStringLiteral("questionGrid"));
    setHorizontalHeader(m_header);
    setVerticalHeader(new RowIndicatorView(this));
    // Each grid column gets its own text delegate with its alignment. User widths start at the
    // defaults.
    for (const GridColumn &c : columns()) {
        m_textDelegates.append(new GridTextDelegate(c.alignment, this));
        m_userWidths.append(c.width);
    }

    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    setTabKeyNavigation(true);
    setShowGrid(true);
    setWordWrap(false);
    setAlternatingRowColors(true);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setAccessibleName(QStringLiteral("题库"));
    setAccessibleDescription(
        QStringLiteral("题库中的题目，每行一题；双击或直接输入即可编辑，离开该行时保存。"
                       "Insert 新增一行，Delete 删除当前题目，Ctrl+Tab 离开表格"));
    updateRowColours();
    // The initial order is the list's own: 0, 1, 2, and so on.
    for (int i = 0; i < columns().size(); ++i)
        m_order.append(i);

    m_header->setSectionResizeMode(QHeaderView::Interactive);
    m_header->setSectionsMovable(true);
    // Headers are not clickable, so clicking a header neither sorts nor selects a column.
    m_header->setSectionsClickable(false);
    m_header->setHighlightSections(false);
    m_header->setStretchLastSection(false);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);

    auto *frozenHeader = new GroupedHeaderView(m_frozen);
    m_frozen->setHorizontalHeader(frozenHeader);
    frozenHeader->setSectionsClickable(false);
    frozenHeader->setSectionResizeMode(QHeaderView::Interactive);
    m_frozen->setObjectName(QStringLiteral("frozenColumn"));
    m_frozen->setFocusPolicy(Qt::NoFocus);
    // The overlay hides its row indicator and sits to the right of the grid's own indicator.
    m_frozen->verticalHeader()->hide();
    m_frozen->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // The overlay has no scroll bars; its vertical position follows the grid through the
    // scroll-bar connections below.
    m_frozen->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_frozen->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_frozen->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_frozen->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_frozen->setSelectionMode(QAbstractItemView::SingleSelection);
    m_frozen->setEditTriggers(editTriggers());
    m_frozen->setWordWrap(false);
    m_frozen->setAlternatingRowColors(true);
    m_frozen->setFrameShape(QFrame::NoFrame);
    m_frozen->setStyleSheet(QStringLiteral("QTableView { border-right: 1px solid palette(mid); }"));
    // The overlay reports the end of its own edits through this callback.
    m_frozen->editorClosed = [this](QAbstractItemDelegate::EndEditHint hint) {
        frozenEditorClosed(hint);
    };
    // The grid's viewport is stacked below the overlay so the frozen column is drawn on top.
    viewport()->stackUnder(m_frozen);

    // A user drag stores the new width. Zero sizes (hidden columns) and widths set by
    // fitStemColumn (m_fitting) are ignored, so dragging 答案 to 90 stores 90 for grid column 8. The
    // width is copied to the overlay, which is then placed again.
    connect(m_header, &QHeaderView::sectionResized, this, [this](int logical, int, int size) {
        const int gridColumn = m_modelColumnOfGridColumn.indexOf(logical);
        if (gridColumn >= 0 && size > 0 && !m_fitting)
            m_userWidths[gridColumn] = size;
        if (m_frozen->model() && logical < m_frozen->model()->columnCount())
            m_frozen->setColumnWidth(logical, size);
        updateFrozenGeometry();
    });
    // Only the overlay's visible column, grid column 0, passes its width back. That width then
    // reaches the handler above through the grid's own header.
    connect(frozenHeader, &QHeaderView::sectionResized, this, [this](int logical, int, int size) {
        if (size > 0 && !m_frozen->isColumnHidden(logical))
            setColumnWidth(logical, size);
    });
    connect(m_header, &QHeaderView::sectionMoved, this, &QuestionGrid::columnMoved);
    // Double-clicking a row's indicator makes that row current, keeping the current column or else
    // column 0, and asks for the whole-question editor. While a cell is being edited, the
    // double-click is ignored.
    connect(verticalHeader(), &QHeaderView::sectionDoubleClicked, this, [this](int row) {
        if (!model() || isEditing())
            return;
        const QModelIndex current = currentIndex();
        setCurrentIndex(model()->index(row, current.isValid() ? current.column() : 0));
        emit questionEditRequested();
    });
    // The two scroll bars follow each other. setValue with an unchanged value emits nothing, so
    // the pair does not loop.
    connect(verticalScrollBar(), &QAbstractSlider::valueChanged, m_frozen->verticalScrollBar(),
            &QAbstractSlider::setValue);
    connect(m_frozen->verticalScrollBar(), &QAbstractSlider::valueChanged, verticalScrollBar(),
            &QAbstractSlider::setValue);

    // A null event runs only the font branch, setting row heights once at start.
    changeEvent(nullptr);
}

QuestionGrid::~QuestionGrid() = default;

QTableView *QuestionGrid::frozenView() const
{
    return m_frozen;
}

bool QuestionGrid::isEditing() const
{
    return state() == EditingState || m_frozen->isEditing();
}

int QuestionGrid::lineRowHeight() const
{
    // One text line plus a little padding per row.
    return fontMetrics().height() + 4;
}

void QuestionGrid::changeEvent(QEvent *event)
{
    // The null event sent from the constructor is not passed to the base class.
    if (event)
        QTableView::changeEvent(event);
    if (event && (event->type() == QEvent::PaletteChange || event->type() == QEvent::ParentChange))
        updateRowColours();
    if (!event || event->type() == QEvent::FontChange) {
        verticalHeader()->setDefaultSectionSize(lineRowHeight());
        m_frozen->setFont(font());
        m_frozen->verticalHeader()->setDefaultSectionSize(lineRowHeight());
    }
}

void QuestionGrid::updateRowColours()
{
    // A light desktop gets the classic look: white rows and, between them, the
    // inactive-border colour. Any other keeps all its own colours, so a dark
    // theme stays readable; only that one colour is ever the grid's own.
    const QPalette desktop =
        parentWidget() ? parentWidget()->palette() : QApplication::palette(this);
    // A desktop counts as light only if its Base colour is exactly white.
    const bool classic = desktop.color(QPalette::Base) == QColor(Qt::white);
    // A nonzero resolve mask means the grid set its own AlternateBase on an earlier call.
    const bool isClassic = palette().resolveMask() != 0;
    // setPalette below sends a PaletteChange back through changeEvent. This check ends that second
    // call, since the state then already matches.
    if (classic == isClassic)
        return;
    QPalette own;
    // An empty mask inherits every colour from the parent. Setting AlternateBase then marks only
    // that one colour as the grid's own.
    own.setResolveMask(0);
    if (classic)
        own.setColor(QPalette::AlternateBase, ClassicAlternateRowColour);
    setPalette(own);
}

void QuestionGrid::setModel(QAbstractItemModel *model)
{
    // All connections from the old model to this grid are dropped, including those to
    // applyColumns.
    if (this->model())
        disconnect(this->model(), nullptr, this, nullptr);
    QTableView::setModel(model);
    m_frozen->setModel(model);
    // The overlay shares the grid's selection model, so current cell and selection are the same in
    // both views.
    m_frozen->setSelectionModel(selectionModel());
    if (model) {
        // Any change to the model's columns or header texts redoes the column map.
        connect(model, &QAbstractItemModel::modelReset, this, &QuestionGrid::applyColumns);
        connect(model, &QAbstractItemModel::columnsInserted, this, &QuestionGrid::applyColumns);
        connect(model, &QAbstractItemModel::columnsRemoved, this, &QuestionGrid::applyColumns);
        connect(model, &QAbstractItemModel::headerDataChanged, this, &QuestionGrid::applyColumns);
        // The indicator follows the current row.
        connect(selectionModel(), &QItemSelectionModel::currentRowChanged,
                verticalHeader()->viewport(), qOverload<>(&QWidget::update));
    }
    applyColumns();
}

int QuestionGrid::columnOfField(const QString &field) const
{
    // The result is -1 when the field is not a grid column or no model column matched it.
    for (qsizetype i = 0; i < columns().size(); ++i) {
        if (columns().at(i).field == field)
            return m_modelColumnOfGridColumn.value(i, -1);
    }
    return -1;
}

void QuestionGrid::applyColumns()
{
    QAbstractItemModel *m = model();
    // Every grid column starts unmatched, and stays so when there is no model.
    m_modelColumnOfGridColumn.fill(-1, columns().size());
    if (!m)
        return;

    const int count = m->columnCount();
    QList<GridTitle> titles(count);
    for (int c = 0; c < count; ++c) {
        const QString field = m->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        qsizetype gridColumn = -1;
        for (qsizetype i = 0; i < columns().size(); ++i) {
            if (columns().at(i).field == field)
                gridColumn = i;
        }
        // Only the first model column with a given header text is used. A later duplicate, like
        // any column with an unknown header, is hidden.
        if (gridColumn >= 0 && m_modelColumnOfGridColumn[gridColumn] < 0)
            m_modelColumnOfGridColumn[gridColumn] = c;
        else
            gridColumn = -1;
        setColumnHidden(c, gridColumn < 0);
        // The overlay shows only the model column matched to grid column 0.
        m_frozen->setColumnHidden(c, gridColumn != 0);
        if (gridColumn < 0) {
            setItemDelegateForColumn(c, nullptr);
            m_frozen->setItemDelegateForColumn(c, nullptr);
            continue;
        }
        const GridColumn &column = columns().at(gridColumn);
        titles[c] = column.title;
        // 固定组卷 gets the check-box delegate; every other column gets its own text delegate.
        QAbstractItemDelegate *delegate =
            column.field == QStringLiteral("固定组卷")
                ? static_cast<QAbstractItemDelegate *>(m_checkDelegate)
                : m_textDelegates.at(gridColumn);
        setItemDelegateForColumn(c, delegate);
        // A delegate serves one view: its editors report back to every view it is set on.
        m_frozen->setItemDelegateForColumn(c, gridColumn == 0 ? m_frozenDelegate : nullptr);
    }

    // Show the columns in the grid's order whatever the model's order is.
    m_arranging = true;
    // visual counts only matched columns, so they are moved into slots 0, 1, 2 and so on in
    // m_order's order. With m_order 0, 2, 1, …, 题号 goes to slot 0, A to 1 and 题干 to 2. m_arranging
    // keeps these moves out of columnMoved.
    for (qsizetype visual = 0; const int i : std::as_const(m_order)) {
        const int c = m_modelColumnOfGridColumn.at(i);
        if (c < 0)
            continue;
        m_header->moveSection(m_header->visualIndex(c), int(visual));
        m_frozen->horizontalHeader()->moveSection(m_frozen->horizontalHeader()->visualIndex(c),
                                                  int(visual));
        ++visual;
    }
    m_arranging = false;
    // Hidden, unmatched columns get an empty title.
    m_header->setTitles(titles);
    static_cast<GroupedHeaderView *>(m_frozen->horizontalHeader())->setTitles(titles);
    for (qsizetype i = 0; i < columns().size(); ++i) {
        const int c = m_modelColumnOfGridColumn.at(i);
        // Widths come from m_userWidths. The resize signals this sends store the same values back.
        if (c >= 0)
            setColumnWidth(c, m_userWidths.at(i));
    }
    // The stem column then takes any spare width on top of its user width.
    fitStemColumn();
    updateFrozenGeometry();
}

void QuestionGrid::columnMoved()
{
    // Moves made by applyColumns itself are ignored.
    if (m_arranging || !model())
        return;
    QList<std::pair<int, int>> shown; // visual index, grid column
    // Sorting the matched columns by visual index gives the new grid order.
    for (qsizetype i = 0; i < columns().size(); ++i) {
        const int c = m_modelColumnOfGridColumn.at(i);
        if (c >= 0)
            shown.append({m_header->visualIndex(c), int(i)});
    }
    std::sort(shown.begin(), shown.end());
    QList<int> order;
    for (const auto &[visual, gridColumn] : std::as_const(shown))
        order.append(gridColumn);
    // Grid columns the model does not have keep their previous order after the shown ones.
    for (const int i : std::as_const(m_order)) {
        if (!order.contains(i))
            order.append(i);
    }
    // The first column stays first: it is the one kept in place when scrolling.
    order.removeOne(0);
    order.prepend(0);
    m_order = order;
    // If the drag moved another column ahead of 题号, the columns are laid out again to put 题号 back
    // in front. Dragging 答案 to slot 0, for example, puts 题号 back at 0 and 答案 after it.
    if (m_header->visualIndex(m_modelColumnOfGridColumn.at(0)) != 0)
        applyColumns();
}

QStringList QuestionGrid::columnLayout() const
{
    QStringList layout;
    // Entries come in m_order's order, e.g. 题号=34. The stored widths are the user widths, not the
    // stem's fitted width.
    for (const int i : m_order)
        layout.append(columns().at(i).field + QLatin1Char('=') +
                      QString::number(m_userWidths.at(i)));
    return layout;
}

void QuestionGrid::setColumnLayout(const QStringList &layout)
{
    QList<int> order;
    for (const QString &entry : layout) {
        const qsizetype split = entry.lastIndexOf(QLatin1Char('='));
        bool isNumber = false;
        // With no '=' in the entry, split is -1 and the text after it is the whole entry, so the
        // checks below reject it.
        const int width = entry.mid(split + 1).toInt(&isNumber);
        int gridColumn = -1;
        for (qsizetype i = 0; i < columns().size(); ++i) {
            if (columns().at(i).field == entry.left(split))
                gridColumn = int(i);
        }
        // A layout from elsewhere or a damaged file: the defaults, unchanged.
        if (split < 0 || !isNumber || gridColumn < 0 || order.contains(gridColumn) ||
            width < MinimumColumnWidth || width > MaximumColumnWidth)
            return;
        order.append(gridColumn);
        m_userWidths[gridColumn] = width;
    }
    // Fields the layout leaves out are added after it, in the default order.
    for (qsizetype i = 0; i < columns().size(); ++i) {
        if (!order.contains(int(i)))
            order.append(int(i));
    }
    // 题号 is forced to the front, as in columnMoved.
    order.removeOne(0);
    order.prepend(0);
    m_order = order;
    applyColumns();
}

void QuestionGrid::fitStemColumn()
{
    const int stem = columnOfField(StemField);
    if (stem < 0 || isColumnHidden(stem))
        return;
    // The total adds up the user widths of the shown columns, the stem's own included.
    int total = 0;
    for (qsizetype i = 0; i < columns().size(); ++i) {
        const int c = m_modelColumnOfGridColumn.at(i);
        if (c >= 0 && !isColumnHidden(c))
            total += m_userWidths.at(i);
    }
    const int gridColumn = int(m_modelColumnOfGridColumn.indexOf(stem));
    // The stem gets any unused width. With a 900 px viewport and a 842 px total, slack is 58 and
    // the stem grows from 264 to 322. A narrower viewport gives no slack, and the grid scrolls
    // instead.
    const int slack = qMax(0, viewport()->width() - total);
    // m_fitting keeps the resize handler from storing the fitted width as the user's width.
    m_fitting = true;
    setColumnWidth(stem, m_userWidths.at(gridColumn) + slack);
    m_fitting = false;
}

void QuestionGrid::setSearchText(const QString &text)
{
    m_searchText = text;
    // The grid's delegates and the overlay's delegate all mark the same text, and both views are
    // repainted.
    for (GridTextDelegate *d : std::as_const(m_textDelegates))
        d->setSearchText(text);
    m_frozenDelegate->setSearchText(text);
    viewport()->update();
    m_frozen->viewport()->update();
}

void QuestionGrid::updateFrozenGeometry()
{
    // Without a visible column for grid column 0, the overlay is hidden.
    const int frozenColumn = m_modelColumnOfGridColumn.value(0, -1);
    if (frozenColumn < 0 || isColumnHidden(frozenColumn)) {
        m_frozen->hide();
        return;
    }
    // The overlay sits right of the row indicator, inside the frame. It is one pixel wider than
    // the column, room for its 1 px right border, and covers the header and viewport but not the
    // horizontal scroll bar.
    m_frozen->setGeometry(verticalHeader()->width() + frameWidth(), frameWidth(),
                          columnWidth(frozenColumn) + 1,
                          viewport()->height() + horizontalHeader()->height());
    // The overlay's header matches the grid's height so its rows line up with the grid's.
    m_frozen->horizontalHeader()->setFixedHeight(horizontalHeader()->height());
    m_frozen->show();
}

void QuestionGrid::resizeEvent(QResizeEvent *event)
{
    QTableView::resizeEvent(event);
    // A width change alters the slack, so the stem is refitted before the overlay is placed again.
    fitStemColumn();
    updateFrozenGeometry();
}

void QuestionGrid::updateGeometries()
{
    QTableView::updateGeometries();
    // Header or scroll-bar layout changes move the viewport, so the overlay is placed again.
    updateFrozenGeometry();
}
