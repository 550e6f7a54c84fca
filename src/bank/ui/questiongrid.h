#pragma once

#include "bank/ui/gridheaders.h"

#include <QList>
#include <QTableView>

class GridTextDelegate;
class GridCheckDelegate;
class FrozenColumnView;

// One column of the question grid: the view's field it shows and how.
inline constexpr int MinimumColumnWidth = 8;
inline constexpr int MaximumColumnWidth = 4000;

struct GridColumn
{
    QString field;
    GridTitle title;
    int width;
    Qt::Alignment alignment;
};

// The main window's question grid over the question model: fixed columns with
// two-level titles, the first column kept in place when scrolling sideways, a
// row indicator, alternating row colours and a yes/no cell for 固定组卷.
// Insert, or Down from the last row, starts a new row (insertRows); the
// window decides what leaving a row means for its model.
// Model columns are matched to the grid's columns by the field name in their
// horizontal header text; model columns the grid does not list are hidden.
class QuestionGrid : public QTableView
{
    Q_OBJECT

public:
    static const QList<GridColumn> &columns();

    explicit QuestionGrid(QWidget *parent = nullptr);
    ~QuestionGrid() override;

    using QTableView::edit;

    void setModel(QAbstractItemModel *model) override;

    // The model column that shows field, or -1.
    int columnOfField(const QString &field) const;

    // Marks text in the cells (the search panel's text).
    void setSearchText(const QString &text);
    QString searchText() const { return m_searchText; }

    // The next shown text cell after the current one (before it, when
    // backwards) that contains text, wrapping around once; invalid when none.
    // Rows not yet fetched are fetched as the search reaches them.
    QModelIndex findCell(const QString &text, Qt::CaseSensitivity cs, bool backwards);

    // Scrolls sideways to the cell and makes it current; the first column stays put.
    void goToCell(const QModelIndex &index);

    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;

    // The columns' order and the widths the user gave them, as "field=width"
    // texts, to be kept between runs. A layout that does not fit this grid is
    // ignored; the first column always stays first.
    QStringList columnLayout() const;
    void setColumnLayout(const QStringList &layout);

    QTableView *frozenView() const;
    // A cell editor is open (in the grid or its first column).
    bool isEditing() const;
    // One text line and 4 pixels.
    int lineRowHeight() const;

signals:
    // The keyboard asked to delete the current row (Delete or Ctrl+Delete,
    // outside an editor).
    void deleteRowRequested();
    // Esc outside an editor: drop the current row's unwritten edits.
    void rowEditCancelled();
    // Enter outside an editor, or a double click on the row's indicator: the
    // whole question of the current row.
    void questionEditRequested();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;
    void updateGeometries() override;
    void changeEvent(QEvent *event) override;

private:
    void applyColumns();
    // Starts a new, empty row there (Insert, or Down from the last row).
    void insertRowAt(int row);
    void updateFrozenGeometry();
    void updateRowColours();
    void columnMoved();
    // 题干 takes the width the other columns leave over.
    void fitStemColumn();
    void frozenEditorClosed(QAbstractItemDelegate::EndEditHint hint);

    GroupedHeaderView *m_header;
    FrozenColumnView *m_frozen;
    QList<GridTextDelegate *> m_textDelegates;
    GridCheckDelegate *m_checkDelegate;
    GridTextDelegate *m_frozenDelegate;
    QList<int> m_modelColumnOfGridColumn;
    QList<int> m_userWidths;
    QList<int> m_order; // grid columns, left to right
    bool m_arranging = false;
    bool m_fitting = false;
    QString m_searchText;
};
