/*
 * Widget tests for QuestionGrid, each run against a fresh 30-row QStandardItemModel shown in a
 * 700x400 window, so that geometry, key handling and grabbed pixels can be checked. Every cell
 * holds its column name followed by its row number, which lets search, tooltip and findCell tests
 * name the exact cell they expect. LazyModel yields its rows only through fetchMore, in blocks of
 * 100. It is used to check that the grid's column setup survives a model reset and that findCell
 * reaches rows that are not yet loaded. Tests that install a LazyModel put m_model back before the
 * local model is destroyed.
 */
#include "bank/ui/questiongrid.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTest>
#include <QToolTip>

namespace {

// The question model's columns in its own order, hidden ones included.
const QStringList Fields{
    QStringLiteral("id"),   QStringLiteral("题号"),     QStringLiteral("题干"),
    QStringLiteral("A"),    QStringLiteral("B"),        QStringLiteral("C"),
    QStringLiteral("D"),    QStringLiteral("E"),        QStringLiteral("F"),
    QStringLiteral("答案"), QStringLiteral("固定组卷"), QStringLiteral("知识点"),
    QStringLiteral("题型"), QStringLiteral("解析"),     QStringLiteral("出处"),
    QStringLiteral("类型")};

// Fills every cell with field name plus row, e.g. row 3 of column "A" holds "A3", then overwrites
// the 固定组卷 cell with false so that column holds a bool the check-box tests can toggle. The model
// is parented to the caller's object, so deleting the grid in cleanup also deletes it.
QStandardItemModel *makeModel(int rows, QObject *parent)
{
    auto *model = new QStandardItemModel(rows, int(Fields.size()), parent);
    model->setHorizontalHeaderLabels(Fields);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < Fields.size(); ++c)
            model->setData(model->index(r, c), QString(Fields[c] + QString::number(r)));
        model->setData(model->index(r, int(Fields.indexOf(QStringLiteral("固定组卷")))), false);
    }
    return model;
}

// Logical column of a field in Fields, or -1 for a name that is not in the list.
int col(const QString &field)
{
    return int(Fields.indexOf(field));
}

// A model that hands out its rows a block at a time, like the bank's view.
class LazyModel : public QAbstractTableModel
{
public:
    // m_total is how many rows the model can give in all; none are loaded until fetchMore runs.
    explicit LazyModel(int total)
        : m_total(total)
    {
    }
    int rowCount(const QModelIndex &parent = {}) const override
    {
        // Counts only the rows fetched so far, so a view sees the table grow with each fetchMore.
        return parent.isValid() ? 0 : m_loaded;
    }
    int columnCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(Fields.size());
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role != Qt::DisplayRole)
            return {};
        // Exactly one cell matches a search: the 题干 cell of row m_total - 3. With 1000 rows that
        // is row 997, well past the first block of 100.
        if (index.column() == col(QStringLiteral("题干")) && index.row() == m_total - 3)
            return QStringLiteral("光合作用的场所");
        return QStringLiteral("x");
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        if (o == Qt::Horizontal && role == Qt::DisplayRole)
            return Fields.value(section);
        return QAbstractTableModel::headerData(section, o, role);
    }
    bool canFetchMore(const QModelIndex &parent) const override
    {
        // Stays true until all m_total rows are loaded, which is what drives a view or findCell to
        // keep fetching.
        return !parent.isValid() && m_loaded < m_total;
    }
    void reopen()
    {
        // Dropping every loaded row inside a reset makes the grid see a modelReset with zero rows,
        // after which it must fetch again from row 0.
        beginResetModel();
        m_loaded = 0;
        endResetModel();
    }
    void fetchMore(const QModelIndex &) override
    {
        // At most 100 rows per call, e.g. with 50 in total the first call inserts rows 0 to 49 and
        // canFetchMore then turns false.
        const int more = qMin(100, m_total - m_loaded);
        beginInsertRows({}, m_loaded, m_loaded + more - 1);
        m_loaded += more;
        endInsertRows();
    }

private:
    int m_total;
    int m_loaded = 0;
};

} // namespace

// init builds a grid with its own model before each slot; cleanup deletes the grid, and with it
// m_model as its child.
class TestQuestionGrid : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void testShowsTheGridColumnsInOrderAndHidesTheRest();
    void testColumnWidthsSurviveReopeningTheView();
    void testOptionColumnsShareOneGroupTitle();
    void testRowsAreOneLinePlusFourPixelsAndAlternateColours();
    void testFirstColumnStaysInPlaceWhenScrollingSideways();
    void testRowIndicatorMarksTheCurrentRow();
    void testTypingInTheFirstColumnEditsItBesideTheGrid();
    void testTabMovesToTheNextCell();
    void testFlagCellTogglesWithOneClickOrSpace();
    void testDeleteKeysAskToDeleteTheRowOutsideAnEditor();
    void testDoubleClickOnTitleBorderFitsTheColumn();
    void testSearchTextIsMarkedInTheCells();
    void testCellsShowMarkupAndControlCharactersAsPlainText();
    void testCutOffCellsShowTheirWholeTextAsTooltip_data();
    void testCutOffCellsShowTheirWholeTextAsTooltip();
    void testFindCell_data();
    void testFindCell();
    void testFindCellFetchesRowsNotYetLoaded();

private:
    QuestionGrid *m_grid = nullptr;
    QStandardItemModel *m_model = nullptr;
};

void TestQuestionGrid::init()
{
    m_grid = new QuestionGrid;
    m_model = makeModel(30, m_grid);
    m_grid->setModel(m_model);
    m_grid->resize(700, 400);
    m_grid->show();
    // Waits until the window is really on screen, so that sizes, visualRects and viewport grabs
    // reflect laid-out widgets.
    QVERIFY(QTest::qWaitForWindowExposed(m_grid));
}

void TestQuestionGrid::cleanup()
{
    delete m_grid;
    m_grid = nullptr;
}

void TestQuestionGrid::testShowsTheGridColumnsInOrderAndHidesTheRest()
{
    const QHeaderView *header = m_grid->horizontalHeader();
    QStringList shown;
    // Walks the header in visual order and keeps only visible sections, so the comparison checks
    // both the order of columns and which ones are hidden.
    for (int v = 0; v < header->count(); ++v) {
        const int logical = header->logicalIndex(v);
        if (!header->isSectionHidden(logical))
            shown << Fields[logical];
    }
    QStringList expected;
    for (const GridColumn &c : QuestionGrid::columns())
        expected << c.field;
    QCOMPARE(shown, expected);
    QCOMPARE(m_grid->columnWidth(col(QStringLiteral("题干"))), 264);
    QCOMPARE(m_grid->columnWidth(col(QStringLiteral("F"))), 49);
    // columnOfField gives the logical column for a field the grid shows, and -1 for 解析.
    QCOMPARE(m_grid->columnOfField(QStringLiteral("类型")), col(QStringLiteral("类型")));
    QCOMPARE(m_grid->columnOfField(QStringLiteral("解析")), -1);
}

void TestQuestionGrid::testColumnWidthsSurviveReopeningTheView()
{
    LazyModel lazy(50);
    m_grid->setModel(&lazy);
    const int stem = col(QStringLiteral("题干"));
    // Set before the reset, so the following check proves the width is carried across the reset
    // rather than rebuilt from defaults.
    m_grid->setColumnWidth(stem, 300);
    // Reopening the view resets the model, and a reset header forgets its columns.
    lazy.reopen();
    QCOMPARE(m_grid->columnWidth(stem), 300);
    // A column the test never touched comes back at 80 after the reset.
    QCOMPARE(m_grid->columnWidth(col(QStringLiteral("A"))), 80);
    QVERIFY(m_grid->isColumnHidden(col(QStringLiteral("id"))));
    // After the reset, the frozen view still shows 题号 and hides the other columns.
    QVERIFY(!m_grid->frozenView()->isColumnHidden(col(QStringLiteral("题号"))));
    QVERIFY(m_grid->frozenView()->isColumnHidden(stem));
    // Restores m_model before lazy goes out of scope, so the grid never holds a pointer to a
    // destroyed model.
    m_grid->setModel(m_model);
}

void TestQuestionGrid::testOptionColumnsShareOneGroupTitle()
{
    // Scrolled to the start so that both A and B lie inside the grabbed header viewport.
    m_grid->horizontalScrollBar()->setValue(0);
    // The grid's horizontal header is taken to be a GroupedHeaderView, the type that offers
    // titleOf.
    const auto *header = static_cast<GroupedHeaderView *>(m_grid->horizontalHeader());
    for (const QString &f : {QStringLiteral("A"), QStringLiteral("F")}) {
        QCOMPARE(header->titleOf(col(f)).group, QStringLiteral("选项"));
        QCOMPARE(header->titleOf(col(f)).title, f);
    }
    QCOMPARE(header->titleOf(col(QStringLiteral("类型"))).title, QStringLiteral("题型"));
    // Room for two lines of text: the group title above and the column title below.
    QVERIFY(header->height() >= 2 * header->fontMetrics().height());

    // Between A and B the lower line has a border but the upper line does not.
    const QImage image = header->viewport()->grab().toImage();
    // The last pixel column before B, where A's section ends; inside is 20 pixels left of it,
    // within A, as the reference colour.
    const int border = header->sectionViewportPosition(col(QStringLiteral("B"))) - 1;
    const int inside = border - 20;
    auto differs = [&](int y) { return image.pixel(border, y) != image.pixel(inside, y); };
    bool lowerBorder = false;
    bool upperBorder = false;
    // Scans the lower half and then the upper half, keeping 3 pixels away from the top, bottom and
    // middle so that frame lines and the line between the two rows of titles are not counted.
    for (int y = image.height() / 2 + 3; y < image.height() - 3; ++y)
        lowerBorder = lowerBorder || differs(y);
    for (int y = 3; y < image.height() / 2 - 3; ++y)
        upperBorder = upperBorder || differs(y);
    QVERIFY(lowerBorder);
    QVERIFY(!upperBorder);
}

void TestQuestionGrid::testRowsAreOneLinePlusFourPixelsAndAlternateColours()
{
    // E.g. a font 17 pixels high gives rows 21 pixels high.
    QCOMPARE(m_grid->rowHeight(0), m_grid->fontMetrics().height() + 4);
    // The frozen view's rows must match the main view's, or the first column would drift out of
    // line with the rest of its row.
    QCOMPARE(m_grid->frozenView()->rowHeight(3), m_grid->rowHeight(3));
    // Widened so that the 答案 column lies inside the grabbed viewport.
    m_grid->resize(1200, 400);

    // No search marks and no current cell, so the sampled pixels show only the plain row
    // background.
    m_grid->setSearchText(QString());
    m_grid->setCurrentIndex(QModelIndex());
    const QImage image = m_grid->viewport()->grab().toImage();
    const QRect first = m_grid->visualRect(m_model->index(0, col(QStringLiteral("答案"))));
    const QRect second = m_grid->visualRect(m_model->index(1, col(QStringLiteral("答案"))));
    // Sampled 2 pixels inside the cell's left edge and at mid height, away from grid lines and
    // text; even rows are white and odd rows take the tint.
    QCOMPARE(QColor(image.pixel(first.left() + 2, first.center().y())), QColor(Qt::white));
    QCOMPARE(QColor(image.pixel(second.left() + 2, second.center().y())), QColor(244, 247, 252));
}

void TestQuestionGrid::testFirstColumnStaysInPlaceWhenScrollingSideways()
{
    QTableView *frozen = m_grid->frozenView();
    QVERIFY(frozen->isVisible());
    const QRect before = frozen->geometry();
    // The frozen view starts directly after the row indicator and the frame, covering the main
    // view's first visible column.
    QCOMPARE(before.left(), m_grid->verticalHeader()->width() + m_grid->frameWidth());

    m_grid->horizontalScrollBar()->setValue(m_grid->horizontalScrollBar()->maximum());
    QVERIFY(m_grid->horizontalScrollBar()->value() > 0);
    QCOMPARE(frozen->geometry(), before);
    // The main view's own 题号 cell has scrolled off to the left, so the only 题号 the user sees is
    // the frozen copy.
    QVERIFY(m_grid->visualRect(m_model->index(0, col(QStringLiteral("题号")))).right() < 0);

    // Going left from the second column brings it out from under the first.
    m_grid->setFocus();
    const QModelIndex stem = m_model->index(0, col(QStringLiteral("A")));
    m_grid->setCurrentIndex(stem);
    m_grid->scrollTo(stem);
    // Moving left from A lands on 题干, which must then be scrolled clear of the frozen column; one
    // pixel of overlap is allowed.
    QTest::keyClick(m_grid, Qt::Key_Left);
    const QModelIndex current = m_grid->currentIndex();
    QCOMPARE(current.column(), col(QStringLiteral("题干")));
    QVERIFY(m_grid->visualRect(current).left() >= frozen->width() - 1);
}

void TestQuestionGrid::testRowIndicatorMarksTheCurrentRow()
{
    QHeaderView *indicator = m_grid->verticalHeader();
    QVERIFY(indicator->isVisible());
    QVERIFY(indicator->width() >= 10);
    // Nothing lies between the row indicator and the frozen view.
    QCOMPARE(m_grid->frozenView()->x(), indicator->x() + indicator->width());
    // Counts pixels darker than lightness 80 in one row's section of the indicator, taken as the
    // drawn current-row marker.
    auto darkPixels = [&](int row) {
        const QImage image = indicator->viewport()->grab().toImage();
        const int top = indicator->sectionViewportPosition(row);
        int count = 0;
        for (int y = top; y < top + indicator->sectionSize(row); ++y) {
            for (int x = 0; x < image.width(); ++x)
                count += image.pixelColor(x, y).lightness() < 80 ? 1 : 0;
        }
        return count;
    };
    m_grid->setCurrentIndex(m_model->index(3, col(QStringLiteral("题干"))));
    // The marker sits only on the current row and follows it when the current row changes.
    QVERIFY(darkPixels(3) > 4);
    QCOMPARE(darkPixels(2), 0);
    m_grid->setCurrentIndex(m_model->index(2, col(QStringLiteral("题干"))));
    QVERIFY(darkPixels(2) > 4);
    QCOMPARE(darkPixels(3), 0);
}

void TestQuestionGrid::testTypingInTheFirstColumnEditsItBesideTheGrid()
{
    // Scrolled fully right, so the main view's 题号 cell is off screen and only the frozen copy can
    // take the editor.
    m_grid->horizontalScrollBar()->setValue(m_grid->horizontalScrollBar()->maximum());
    m_grid->setFocus();
    const QModelIndex number = m_model->index(2, col(QStringLiteral("题号")));
    m_grid->setCurrentIndex(number);
    // Typing a character on a current cell starts an editor that keeps the character, so "7" then
    // "8" gives "78".
    QTest::keyClicks(m_grid, QStringLiteral("7"));
    // The editor must be a child of the frozen view, where the cell is visible, not of the main
    // view.
    auto *editor = m_grid->frozenView()->findChild<QLineEdit *>();
    QVERIFY(editor);
    QVERIFY(editor->isVisible());
    QTest::keyClicks(editor, QStringLiteral("8"));
    QTest::keyClick(editor, Qt::Key_Tab);
    QCOMPARE(m_model->data(number).toString(), QStringLiteral("78"));
    // Tab commits and moves to the next shown column, 题干, which must come back into view (left
    // edge at or after 0).
    QCOMPARE(m_grid->currentIndex(), m_model->index(2, col(QStringLiteral("题干"))));
    QVERIFY(m_grid->visualRect(m_grid->currentIndex()).left() >= 0);
}

void TestQuestionGrid::testTabMovesToTheNextCell()
{
    m_grid->setFocus();
    m_grid->setCurrentIndex(m_model->index(0, col(QStringLiteral("F"))));
    QTest::keyClick(m_grid, Qt::Key_Tab);
    // In Fields, F is followed by 答案, and Shift+Tab moves back the same step.
    QCOMPARE(m_grid->currentIndex().column(), col(QStringLiteral("答案")));
    QTest::keyClick(m_grid, Qt::Key_Tab, Qt::ShiftModifier);
    QCOMPARE(m_grid->currentIndex().column(), col(QStringLiteral("F")));
}

void TestQuestionGrid::testFlagCellTogglesWithOneClickOrSpace()
{
    const QModelIndex flag = m_model->index(4, col(QStringLiteral("固定组卷")));
    m_grid->scrollTo(flag);
    // The centre of the cell, where the check box is drawn; one click toggles without opening an
    // editor first.
    const QPoint centre = m_grid->visualRect(flag).center();
    QTest::mouseClick(m_grid->viewport(), Qt::LeftButton, {}, centre);
    QCOMPARE(m_model->data(flag, Qt::EditRole).toBool(), true);

    m_grid->setFocus();
    m_grid->setCurrentIndex(flag);
    // Space on the current flag cell toggles it back to false.
    QTest::keyClick(m_grid, Qt::Key_Space);
    QCOMPARE(m_model->data(flag, Qt::EditRole).toBool(), false);

    // A click beside the box only selects the cell.
    QTest::mouseClick(m_grid->viewport(), Qt::LeftButton, {},
                      QPoint(m_grid->visualRect(flag).left() + 2, centre.y()));
    QCOMPARE(m_model->data(flag, Qt::EditRole).toBool(), false);
    // Clicking 2 pixels inside the left edge neither toggles nor opens a line editor.
    QVERIFY(!m_grid->findChild<QLineEdit *>());
}

void TestQuestionGrid::testDeleteKeysAskToDeleteTheRowOutsideAnEditor()
{
    int asked = 0;
    connect(m_grid, &QuestionGrid::deleteRowRequested, this, [&] { ++asked; });
    m_grid->setFocus();
    m_grid->setCurrentIndex(m_model->index(1, col(QStringLiteral("题干"))));
    // Delete and Ctrl+Delete outside an editor each emit deleteRowRequested once.
    QTest::keyClick(m_grid, Qt::Key_Delete);
    QCOMPARE(asked, 1);
    QTest::keyClick(m_grid, Qt::Key_Delete, Qt::ControlModifier);
    QCOMPARE(asked, 2);
    // In an editor both keys edit the text.
    m_grid->edit(m_grid->currentIndex());
    auto *editor = m_grid->findChild<QLineEdit *>();
    QVERIFY(editor);
    QTest::keyClick(editor, Qt::Key_Delete);
    QTest::keyClick(editor, Qt::Key_Delete, Qt::ControlModifier);
    QCOMPARE(asked, 2);
    QTest::keyClick(editor, Qt::Key_Escape);
    // The grid only asks: no row leaves the model, and Escape drops the editor's changes.
    QCOMPARE(m_model->rowCount(), 30);
}

void TestQuestionGrid::testDoubleClickOnTitleBorderFitsTheColumn()
{
    const int answer = col(QStringLiteral("答案"));
    // Far longer than the column, so fitting must widen it.
    m_model->setData(m_model->index(0, answer),
                     QStringLiteral("一个比答案列宽得多的很长的答案文字"));
    m_grid->horizontalScrollBar()->setValue(0);
    QHeaderView *header = m_grid->horizontalHeader();
    m_grid->scrollTo(m_model->index(0, answer));
    // The last pixel of the 答案 section at mid height, where a double click counts as on the title
    // border.
    const QPoint border(header->sectionViewportPosition(answer) + header->sectionSize(answer) - 1,
                        header->height() / 2);
    QTest::mouseDClick(header->viewport(), Qt::LeftButton, {}, border);
    QVERIFY(m_grid->columnWidth(answer) > 60 + 100);
}

void TestQuestionGrid::testSearchTextIsMarkedInTheCells()
{
    const QModelIndex stem = m_model->index(0, col(QStringLiteral("题干")));
    m_model->setData(stem, QStringLiteral("细胞膜的功能"));
    // The current cell is on another row, so the stem cell is not painted as selected and any
    // marked pixels come from the search alone.
    m_grid->setCurrentIndex(m_model->index(5, 0));
    m_grid->horizontalScrollBar()->setValue(0);
    auto markedPixels = [&] {
        const QImage image = m_grid->viewport()->grab().toImage();
        const QRect cell = m_grid->visualRect(stem);
        int count = 0;
        for (int y = cell.top(); y < cell.bottom(); ++y) {
            for (int x = cell.left(); x < cell.right(); ++x) {
                const QColor c = image.pixelColor(x, y);
                // Counts pixels in a yellowish colour range taken as the search mark.
                if (c.red() > 230 && c.green() > 190 && c.green() < 235 && c.blue() < 140)
                    ++count;
            }
        }
        return count;
    };
    QCOMPARE(markedPixels(), 0);
    m_grid->setSearchText(QStringLiteral("细胞"));
    QVERIFY(markedPixels() > 50);
}

void TestQuestionGrid::testCellsShowMarkupAndControlCharactersAsPlainText()
{
    const QModelIndex stem = m_model->index(0, col(QStringLiteral("题干")));
    m_model->setData(stem, QStringLiteral("<b>甲</b>\n乙\t丙\x01丁"));
    const auto *delegate = qobject_cast<QStyledItemDelegate *>(m_grid->itemDelegateForIndex(stem));
    QVERIFY(delegate);
    // Newline, tab and the \x01 control character each become one space, while the tags stay as
    // literal text.
    QCOMPARE(delegate->displayText(stem.data(), QLocale()), QStringLiteral("<b>甲</b> 乙 丙 丁"));
}

void TestQuestionGrid::testCutOffCellsShowTheirWholeTextAsTooltip_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("tooltip");
    // Long, with a tag and a newline, so the tooltip check also proves the text is shown as stored
    // rather than as rich text.
    const QString longText = QStringLiteral("<b>细胞</b>膜的主要成分\n") + QString(80, u'长');
    QTest::newRow("long stem") << "题干" << longText << true;
    QTest::newRow("short stem") << "题干"
                                << "细胞膜" << false;
    QTest::newRow("narrow option") << "F"
                                   << "叶绿体和线粒体" << true;
    // 题号 is drawn in the frozen view, so this row checks tooltips there.
    QTest::newRow("first column") << "题号"
                                  << "2024-期末-第十二题" << true;
}

void TestQuestionGrid::testCutOffCellsShowTheirWholeTextAsTooltip()
{
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(bool, tooltip);
    const QModelIndex cell = m_model->index(2, col(field));
    m_model->setData(cell, text);
    // goToCell makes the cell current and scrolls it into view before its rectangle is read.
    m_grid->goToCell(cell);
    QToolTip::hideText();
    // Hides any tooltip left from earlier so the check below sees only this event's result.
    QTRY_VERIFY(!QToolTip::isVisible());

    // Asked where the cell is seen: the first column is drawn beside the grid.
    QAbstractItemView *view = field == QStringLiteral("题号") ? m_grid->frozenView() : m_grid;
    const QPoint at = view->visualRect(cell).center();
    // A tooltip help event at the cell's centre, with the global position the view uses to place
    // the tip.
    QHelpEvent help(QEvent::ToolTip, at, view->viewport()->mapToGlobal(at));
    QApplication::sendEvent(view->viewport(), &help);
    QCOMPARE(QToolTip::isVisible(), tooltip);
    if (tooltip) {
        // The text as stored, not as rich text.
        QVERIFY2(QToolTip::text().contains(text.toHtmlEscaped()), qPrintable(QToolTip::text()));
    }
}

void TestQuestionGrid::testFindCell_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("backwards");
    QTest::addColumn<Qt::CaseSensitivity>("cs");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("field");

    // The current cell is row 10, 题干; cells hold field name and row.
    QTest::newRow("later in the row") << "A10" << false << Qt::CaseInsensitive << 10 << "A";
    QTest::newRow("next row") << "题号11" << false << Qt::CaseInsensitive << 11 << "题号";
    // Row 3 lies before the current row 10, so a forward search must wrap to the top to find it.
    QTest::newRow("wraps to the top") << "答案3" << false << Qt::CaseInsensitive << 3 << "答案";
    QTest::newRow("backwards") << "知识点2" << true << Qt::CaseInsensitive << 2 << "知识点";
    QTest::newRow("ignoring case") << "a12" << false << Qt::CaseInsensitive << 12 << "A";
    // Cells hold "A12" with a capital letter, so a case-sensitive search for "a12" finds nothing.
    QTest::newRow("matching case") << "a12" << false << Qt::CaseSensitive << -1 << "";
    // 解析 is a hidden column, and findCell skips it.
    QTest::newRow("hidden column") << "解析3" << false << Qt::CaseInsensitive << -1 << "";
    QTest::newRow("type name") << "类型7" << false << Qt::CaseInsensitive << 7 << "类型";
}

void TestQuestionGrid::testFindCell()
{
    QFETCH(QString, text);
    QFETCH(bool, backwards);
    QFETCH(Qt::CaseSensitivity, cs);
    QFETCH(int, row);
    QFETCH(QString, field);

    // The search starts from this current cell, row 10 in 题干.
    m_grid->setCurrentIndex(m_model->index(10, col(QStringLiteral("题干"))));
    const QModelIndex found = m_grid->findCell(text, cs, backwards);
    if (row < 0) {
        QVERIFY(!found.isValid());
        return;
    }
    QCOMPARE(found.row(), row);
    QCOMPARE(found.column(), col(field));
}

void TestQuestionGrid::testFindCellFetchesRowsNotYetLoaded()
{
    LazyModel lazy(1000);
    m_grid->setModel(&lazy);
    // Only the first block is loaded after setModel, so row 997 is not yet in the model.
    QVERIFY(lazy.rowCount() < 1000);
    // findCell has to keep fetching blocks until it reaches the one match at row 997.
    const QModelIndex found =
        m_grid->findCell(QStringLiteral("光合作用"), Qt::CaseInsensitive, false);
    QCOMPARE(found.row(), 997);
    m_grid->goToCell(found);
    QCOMPARE(m_grid->currentIndex(), found);
    QVERIFY(m_grid->viewport()->rect().intersects(m_grid->visualRect(found)));
    // With every row loaded and no match, findCell returns an invalid index.
    QVERIFY(!m_grid->findCell(QStringLiteral("不存在"), Qt::CaseInsensitive, false).isValid());
    // Restores m_model before lazy goes out of scope.
    m_grid->setModel(m_model);
}

QTEST_MAIN(TestQuestionGrid)
#include "tst_questiongrid.moc"
