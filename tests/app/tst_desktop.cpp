// The main window as a desktop program: Qt's own dialogs in Chinese, the
// keyboard, remembered window state, the status bar, progress, About and help.
#include "app/aboutdialog.h"
#include "app/importprogress.h"
#include "app/mainwindow.h"
#include "app/paperopener.h"
#include "app/startup.h"
#include "bank/ui/questiongrid.h"
#include "bank/ui/questiontablemodel.h"
#include "import/fixtures.h"
#include "widgets/filedialog.h"
#include "widgets/messagebox.h"
#include "widgets/windowstate.h"

#include "shownwindow.h"

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>

#include <functional>

namespace {

// The bundled sample workbook. The home folder that init prepares is filled from it, and its 40
// questions are the count most tests start from.
QString sampleWorkbook()
{
    return QStringLiteral(QINGHE_TEST_DATA_DIR "/../../examples/示例题库.xlsx");
}

// Runs act on the next modal dialog as soon as it is up.
void onNextModal(std::function<void(QWidget *)> act)
{
    // A dialog's exec() runs its own event loop, so this zero timer fires inside it. If no visible
    // modal widget is up yet, the function schedules itself again for the next pass of the loop,
    // and act runs once the dialog shows.
    QTimer::singleShot(0, [act = std::move(act)] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible()) {
            onNextModal(act);
            return;
        }
        act(modal);
    });
}

int gridWidthOf(const QuestionGrid *grid, const QString &field)
{
    // Looks up the column by field name, so the test keeps working if the column order changes.
    return grid->columnWidth(grid->columnOfField(field));
}

} // namespace

// Drives the main window through keys, palettes, saved window state and the import progress
// dialog. Each test gets a fresh home folder prepared with the sample bank.
class TestDesktop : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void testStandardDialogsSpeakChinese();
    void testImportDialogOffersWorkbooksFirst();
    void testTabReachesEveryButtonAndCtrlTabLeavesTheGrid();
    void testDeleteKeyAsksOnlyWhenNoEditorIsOpen();
    void testKeyboardAloneImportsComposesAndCounts();
    void testShortcutsOpenHelpAndQuit();
    void testWindowAndColumnsComeBackAsTheyWereLeft();
    void testUnusableSavedPlaceGivesTheCentredDefault_data();
    void testUnusableSavedPlaceGivesTheCentredDefault();
    void testStemColumnTakesTheExtraWidth();
    void testStatusBarShowsCountFileAndLastAction();
    void testLongImportShowsProgressAndCancelKeepsTheBank();
    void testProgressDialogComesUpOnlyForALongImport();
    void testDarkPaletteReachesButtonsAndRows();
    void testEveryControlHasAnAccessibleName();
    void testAboutNamesLicencePathsAndVersions();
    void testHomeFolderGetsTheSampleBankOnce();

private:
    std::unique_ptr<MainWindow> openWindow() { return showMainWindow(m_dir->path()); }
    // The bank file prepareHomeFolder leaves in the test folder; the About test expects this path
    // in its text.
    QString bankPath() const { return m_dir->filePath(QStringLiteral("tkb.mdb")); }

    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestDesktop::initTestCase()
{
    // Qt's own translations are installed once for the whole run, and zh_CN must be the locale
    // they were found for.
    QCOMPARE(installQtTranslations(*QCoreApplication::instance()), QStringLiteral("zh_CN"));
}

void TestDesktop::init()
{
    forgetWindowState();
    MessageBox::reset();
    MessageBox::setNextAnswer(QMessageBox::Ok);
    FileDialog::reset();
    PaperOpener::catchPapers(true);
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QString error;
    // The folder gets the sample bank, so a window opened on it starts with 40 questions.
    QVERIFY2(prepareHomeFolder(m_dir->path(), sampleWorkbook(), &error), qPrintable(error));
}

void TestDesktop::cleanup()
{
    MessageBox::reset();
    FileDialog::reset();
    m_dir.reset();
}

void TestDesktop::testStandardDialogsSpeakChinese()
{
    // Four standard buttons plus detailed text, which adds the details button. Every caption must
    // contain at least one Han character.
    QMessageBox box(QMessageBox::Question, QString(), QStringLiteral("？"),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Ok | QMessageBox::Cancel);
    box.setDetailedText(QStringLiteral("细节"));
    QStringList captions;
    for (QAbstractButton *b : box.buttons())
        captions << b->text();
    for (const QString &caption : std::as_const(captions)) {
        QVERIFY2(caption.contains(QRegularExpression(QStringLiteral("\\p{Han}"))),
                 qPrintable(captions.join(u'|')));
    }

    // Qt's own file dialog, as a desktop without a dialog of its own shows it.
    QFileDialog dialog(nullptr, QStringLiteral("导入"), m_dir->path(),
                       QStringLiteral("Excel 工作簿 (*.xlsx *.xls);;所有文件 (*)"));
    // Qt's own widget dialog is forced, so its child widgets exist and can be found by object
    // name.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    const auto *lookIn = dialog.findChild<QLabel *>(QStringLiteral("lookInLabel"));
    QVERIFY(lookIn);
    QVERIFY2(!lookIn->text().contains(QStringLiteral("Look in")), qPrintable(lookIn->text()));
    QCOMPARE(dialog.labelText(QFileDialog::Accept).contains(QStringLiteral("Open")), false);
    const auto *types = dialog.findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
    QVERIFY(types);
    QCOMPARE(types->itemText(0), QStringLiteral("Excel 工作簿 (*.xlsx *.xls)"));
    QCOMPARE(types->itemText(1), QStringLiteral("所有文件 (*)"));
}

void TestDesktop::testImportDialogOffersWorkbooksFirst()
{
    const auto w = openWindow();
    QVERIFY(w);
    FileDialog::setNextFileName(QString());
    // Ctrl+O starts the import; the empty name queued above cancels the file dialog once its
    // filter has been recorded.
    QTest::keyClick(w.get(), Qt::Key_O, Qt::ControlModifier);
    QCOMPARE(FileDialog::shown().size(), 1);
    QCOMPARE(FileDialog::shown().first().filter,
             QStringLiteral("Excel 工作簿 (*.xlsx *.xls);;所有文件 (*)"));
}

void TestDesktop::testTabReachesEveryButtonAndCtrlTabLeavesTheGrid()
{
    const auto w = openWindow();
    QVERIFY(w);
    QuestionGrid *grid = w->grid();
    grid->setFocus();
    QTRY_VERIFY(grid->hasFocus());

    // Ctrl+Tab leaves the grid wherever its current cell is.
    grid->setCurrentIndex(grid->model()->index(0, QuestionTableModel::Stem));
    // Ctrl+Tab leaves from a cell in the middle of the grid, not only from the last one.
    QTest::keyClick(grid, Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("importButton"));

    // Tab from the last cell leaves it too, then walks the buttons in their order.
    grid->setFocus();
    // The TypeName cell in the last row is the grid's last cell, so a plain Tab from it moves
    // focus out of the grid.
    const QModelIndex last =
        grid->model()->index(grid->model()->rowCount() - 1, QuestionTableModel::TypeName);
    grid->setCurrentIndex(last);
    QTest::keyClick(grid, Qt::Key_Tab);
    QStringList reached;
    // Nine Tab presses record the nine buttons in focus order, starting from where the Tab out of
    // the grid landed.
    for (int i = 0; i < 9; ++i) {
        reached << QApplication::focusWidget()->objectName();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    const QStringList order = QStringLiteral("importButton statisticsButton clearButton "
                                             "clearFlagsButton deleteButton composeButton "
                                             "papersButton aboutButton quitButton")
                                  .split(u' ');
    QCOMPARE(reached, order);

    // Inside the grid Tab still goes from cell to cell.
    grid->setFocus();
    grid->setCurrentIndex(grid->model()->index(0, QuestionTableModel::Stem));
    QTest::keyClick(grid, Qt::Key_Tab);
    QVERIFY(grid->hasFocus());
    // A Tab on the Stem cell moves to OptionA, which comes next in the grid.
    QCOMPARE(grid->currentIndex().column(), int(QuestionTableModel::OptionA));
}

void TestDesktop::testDeleteKeyAsksOnlyWhenNoEditorIsOpen()
{
    const auto w = openWindow();
    QVERIFY(w);
    QuestionGrid *grid = w->grid();
    const int rows = grid->model()->rowCount();
    grid->setCurrentIndex(grid->model()->index(1, QuestionTableModel::Stem));
    // With a line editor open on row 1, Delete and Ctrl+Delete go to the editor and must not ask
    // about deleting the question.
    grid->edit(grid->currentIndex());
    auto *editor = QApplication::focusWidget();
    QVERIFY(qobject_cast<QLineEdit *>(editor));
    MessageBox::reset();
    QTest::keyClick(editor, Qt::Key_Delete);
    QTest::keyClick(editor, Qt::Key_Delete, Qt::ControlModifier);
    QVERIFY(MessageBox::shown().isEmpty());
    // Escape closes the editor without writing, so the next Delete reaches the grid itself.
    QTest::keyClick(editor, Qt::Key_Escape);

    MessageBox::setNextAnswer(QMessageBox::Ok);
    QTest::keyClick(grid, Qt::Key_Delete);
    QCOMPARE(MessageBox::shown().size(), 1);
    // The current row is 1, and the box counts from one, so it says 第 2 题.
    QVERIFY(MessageBox::shown().first().text.startsWith(QStringLiteral("删除第 2 题")));
    QCOMPARE(grid->model()->rowCount(), rows - 1);
}

void TestDesktop::testKeyboardAloneImportsComposesAndCounts()
{
    const auto w = openWindow();
    QVERIFY(w);
    QCOMPARE(w->model()->rowCount(), 40);

    // 导入 by its shortcut: answer No to emptying, the sample again, and No
    // to skipping its duplicates.
    MessageBox::reset();
    // No to emptying the bank, No to skipping duplicates, then Ok for the report. The sample's 40
    // questions are added a second time, giving 80.
    MessageBox::setNextAnswer(QMessageBox::No);
    MessageBox::setNextAnswer(QMessageBox::No);
    MessageBox::setNextAnswer(QMessageBox::Ok);
    FileDialog::setNextFileName(sampleWorkbook());
    QTest::keyClick(w.get(), Qt::Key_O, Qt::ControlModifier);
    QCOMPARE(w->model()->rowCount(), 80);

    // 组卷 by F5; the settings dialog is confirmed with Enter.
    bool composed = false;
    onNextModal([&](QWidget *dialog) {
        composed = dialog->objectName() == u"frm_set";
        // Return presses the settings dialog's default button; one paper caught shows the dialog
        // was confirmed.
        QTest::keyClick(dialog, Qt::Key_Return);
    });
    QTest::keyClick(w.get(), Qt::Key_F5);
    QVERIFY(composed);
    QCOMPARE(PaperOpener::caught().size(), 1);
    // The closed dialogs took focus away, so the window is made active again before more keys are
    // sent to it.
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w.get()));

    // 统计: Ctrl+Tab out of the grid, Tab to its button, Space; the grouping
    // changed with the arrow keys, the dialog closed with Esc.
    QString grouping;
    onNextModal([&](QWidget *dialog) {
        auto *box = dialog->findChild<QComboBox *>(QStringLiteral("groupingBox"));
        // One Down arrow moves the grouping from its first entry to 知识点.
        QTest::keyClick(box, Qt::Key_Down);
        grouping = box->currentText();
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    // Ctrl+Tab leaves the grid for importButton, and one Tab reaches statisticsButton; Space
    // presses it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("statisticsButton"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QCOMPARE(grouping, QStringLiteral("知识点"));
    // Esc closed the statistics dialog, so no modal widget is left.
    QVERIFY(!QApplication::activeModalWidget());
}

void TestDesktop::testShortcutsOpenHelpAndQuit()
{
    const auto w = openWindow();
    QVERIFY(w);
    QTest::keyClick(w.get(), Qt::Key_F1);
    auto *help = w->findChild<QDialog *>(QStringLiteral("HelpDialog"));
    QVERIFY(help);
    QTRY_VERIFY(help->isVisible());
    const QString page = help->findChild<QTextBrowser *>()->toPlainText();
    // The help page must mention the sample workbook, P2, 组卷 and the settings file lumo.ini.
    for (const QString &topic : {QStringLiteral("示例题库.xlsx"), QStringLiteral("P2"),
                                 QStringLiteral("组卷"), QStringLiteral("lumo.ini")})
        QVERIFY2(page.contains(topic), qPrintable(topic));
    help->close();

    // Ctrl+Q closes the window, which is no longer visible.
    QTest::keyClick(w.get(), Qt::Key_Q, Qt::ControlModifier);
    QVERIFY(!w->isVisible());
}

void TestDesktop::testWindowAndColumnsComeBackAsTheyWereLeft()
{
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    // A place inside the available screen area, 20 pixels right and 30 down from its corner, sized
    // 1100 by 500.
    const QRect placed(available.topLeft() + QPoint(20, 30), QSize(1100, 500));
    {
        // The first window is closed and destroyed before the second one opens, so its geometry,
        // widths and column order are saved before they are read back.
        const auto w = openWindow();
        QVERIFY(w);
        w->setGeometry(placed);
        QuestionGrid *grid = w->grid();
        grid->setColumnWidth(grid->columnOfField(QStringLiteral("知识点")), 150);
        // 答案 dragged to the left of 题干.
        QHeaderView *header = grid->horizontalHeader();
        // Moving 答案 to 题干's visual position puts it just left of 题干.
        header->moveSection(header->visualIndex(grid->columnOfField(QStringLiteral("答案"))),
                            header->visualIndex(grid->columnOfField(QStringLiteral("题干"))));
        QVERIFY(w->close());
    }
    const auto w = openWindow();
    QVERIFY(w);
    QCOMPARE(w->geometry(), placed);
    const QuestionGrid *grid = w->grid();
    QCOMPARE(gridWidthOf(grid, QStringLiteral("知识点")), 150);
    const QHeaderView *header = grid->horizontalHeader();
    const auto visual = [&](const QString &field) {
        return header->visualIndex(grid->columnOfField(field));
    };
    // After the reopen 答案 still sits between 题号 and 题干 on screen.
    QVERIFY(visual(QStringLiteral("题号")) < visual(QStringLiteral("答案")));
    QVERIFY(visual(QStringLiteral("答案")) < visual(QStringLiteral("题干")));
}

void TestDesktop::testUnusableSavedPlaceGivesTheCentredDefault_data()
{
    QTest::addColumn<QVariant>("geometry");
    // Each row stores a place the window cannot use: text that is not a rectangle, a place far off
    // every screen, one above the screen, and a rectangle of zero size.
    QTest::newRow("not a rectangle") << QVariant(QStringLiteral("@Rect(垃圾)"));
    QTest::newRow("off every screen") << QVariant(QRect(20000, 20000, 900, 600));
    QTest::newRow("above the screen") << QVariant(QRect(0, -2000, 900, 600));
    QTest::newRow("no size") << QVariant(QRect(10, 10, 0, 0));
}

void TestDesktop::testUnusableSavedPlaceGivesTheCentredDefault()
{
    QFETCH(QVariant, geometry);
    WindowState::open()->setValue(QStringLiteral("mainWindow/geometry"), geometry);
    // A saved width of abc for 题干 is not a number, so the default column widths have to apply as
    // well.
    WindowState::open()->setValue(QStringLiteral("mainWindow/gridColumns"),
                                  QStringList{QStringLiteral("题干=abc")});
    const auto w = openWindow();
    QVERIFY(w);
    // Any unusable place gives the default size of 1016 by 704.
    QCOMPARE(w->size(), QSize(1016, 704));
    const QPoint centre = QGuiApplication::primaryScreen()->availableGeometry().center();
    // The window's centre must lie within 8 pixels, counted as x plus y distance, of the available
    // area's centre.
    QVERIFY2((w->geometry().center() - centre).manhattanLength() <= 8,
             qPrintable(QStringLiteral("%1,%2 %3,%4")
                            .arg(w->geometry().center().x())
                            .arg(w->geometry().center().y())
                            .arg(centre.x())
                            .arg(centre.y())));
    QVERIFY(gridWidthOf(w->grid(), QStringLiteral("题干")) >= 264);
    QCOMPARE(gridWidthOf(w->grid(), QStringLiteral("知识点")), 64);
}

void TestDesktop::testStemColumnTakesTheExtraWidth()
{
    const auto w = openWindow();
    QVERIFY(w);
    QuestionGrid *grid = w->grid();
    // Adds up the widths of the shown columns to compare them with the width the viewport has for
    // them.
    const auto shownWidth = [grid] {
        int total = 0;
        for (int c = 0; c < grid->model()->columnCount(); ++c)
            total += grid->isColumnHidden(c) ? 0 : grid->columnWidth(c);
        return total;
    };
    // The window is resized wider, then narrower than before, then wider again. Each time the
    // shown columns fill the viewport exactly and only 题干 takes the difference, while 答案 stays at
    // 60.
    for (const int width : {1400, 1016, 1900}) {
        w->resize(width, 600);
        QTRY_COMPARE(shownWidth(), grid->viewport()->width());
        QVERIFY(gridWidthOf(grid, QStringLiteral("题干")) > 264);
        QCOMPARE(gridWidthOf(grid, QStringLiteral("答案")), 60);
    }
    // Narrow: 题干 keeps at least its own width.
    w->resize(w->minimumWidth(), 600);
    QTRY_VERIFY(gridWidthOf(grid, QStringLiteral("题干")) >= 264);
}

void TestDesktop::testStatusBarShowsCountFileAndLastAction()
{
    const auto w = openWindow();
    QVERIFY(w);
    const auto label = [&](const char *name) {
        return w->findChild<QLabel *>(QString::fromLatin1(name))->text();
    };
    // The sample bank starts the status bar at 40 questions, and the bank label ends with the
    // file's name.
    QCOMPARE(label("questionCountLabel"), QStringLiteral("题库共 40 题"));
    QVERIFY(label("bankFileLabel").endsWith(QStringLiteral("tkb.mdb")));

    MessageBox::reset();
    MessageBox::setNextAnswer(QMessageBox::Ok);
    // With Ok queued, the delete button removes the current question, and both the count and the
    // last-action label follow.
    w->findChild<QPushButton *>(QStringLiteral("deleteButton"))->click();
    QCOMPARE(label("questionCountLabel"), QStringLiteral("题库共 39 题"));
    QCOMPARE(label("lastActionLabel"), QStringLiteral("已删除一题"));

    // Yes empties the bank before the sample's 40 questions are read, so the count returns to 40,
    // not 79.
    MessageBox::setNextAnswer(QMessageBox::Yes);
    MessageBox::setNextAnswer(QMessageBox::Ok);
    FileDialog::setNextFileName(sampleWorkbook());
    w->findChild<QPushButton *>(QStringLiteral("importButton"))->click();
    QCOMPARE(label("questionCountLabel"), QStringLiteral("题库共 40 题"));
    QCOMPARE(label("lastActionLabel"), QStringLiteral("已从 示例题库.xlsx 导入 40 题"));
}

void TestDesktop::testLongImportShowsProgressAndCancelKeepsTheBank()
{
    fixtures::Cells cells;
    // 60000 rows from row 2 on, each with a number in column 1, 问答 in column 3 and a stem in
    // column 4, so the import runs long enough to be cancelled part way.
    const int rows = 60000;
    for (int r = 2; r < rows + 2; ++r) {
        cells[{r, 1}] = QString::number(r);
        cells[{r, 3}] = QStringLiteral("问答");
        cells[{r, 4}] = QStringLiteral("题干");
    }
    const QString big = m_dir->filePath(QStringLiteral("big.xlsx"));
    QVERIFY(fixtures::writeWorkbook(big, cells));

    const auto w = openWindow();
    QVERIFY(w);
    MessageBox::reset();
    MessageBox::setNextAnswer(QMessageBox::Yes);
    FileDialog::setNextFileName(big);
    // Cancelled as soon as the import first lets the program breathe, before
    // the dialog would have come up on its own.
    QString shownText;
    QTimer watcher;
    // A zero interval polls on every pass of the event loop the import allows. The progress dialog
    // exists as a child of the window before it is shown, so it is found and cancelled at the
    // first chance.
    watcher.setInterval(0);
    connect(&watcher, &QTimer::timeout, this, [&] {
        auto *progress = w->findChild<QProgressDialog *>();
        if (!progress)
            return;
        watcher.stop();
        shownText = progress->labelText();
        progress->findChild<QPushButton *>(QStringLiteral("cancelButton"))->click();
    });
    watcher.start();
    w->findChild<QPushButton *>(QStringLiteral("importButton"))->click();
    // Stopped again in case the import ended before any progress dialog was found.
    watcher.stop();

    // The label reports the rows done so far and a rate in rows per second.
    QVERIFY2(shownText.contains(QRegularExpression(QStringLiteral("已导入 \\d+ 行，每秒 \\d+ 行"))),
             qPrintable(shownText));
    // Emptying the bank went with the cancelled rows.
    QCOMPARE(w->model()->rowCount(), 40);
    QVERIFY(MessageBox::shown().size() == 1); // only the question before the import
    QCOMPARE(w->findChild<QLabel *>(QStringLiteral("lastActionLabel"))->text(),
             QStringLiteral("已取消导入 big.xlsx，题库未改变"));
    QCOMPARE(w->windowTitle(), QStringLiteral("青禾组卷"));
}

void TestDesktop::testProgressDialogComesUpOnlyForALongImport()
{
    QWidget window;
    window.show();
    ImportProgressDialog progress(&window);
    // A short import's first update keeps running without showing the dialog.
    QVERIFY(progress.update(10));
    QVERIFY(!progress.isVisible());
    // After 450 ms an update shows the dialog, and its label starts with the row count just given.
    QTest::qWait(450);
    QVERIFY(progress.update(20000));
    QVERIFY(progress.isVisible());
    QVERIFY2(progress.labelText().startsWith(QStringLiteral("已导入 20000 行，每秒 ")),
             qPrintable(progress.labelText()));
    progress.cancel();
    // After cancel, update returns false.
    QVERIFY(!progress.update(20001));
}

void TestDesktop::testDarkPaletteReachesButtonsAndRows()
{
    const QPalette light = QApplication::palette();
    QPalette dark = light;
    dark.setColor(QPalette::Window, QColor(45, 45, 45));
    dark.setColor(QPalette::Base, QColor(30, 30, 30));
    dark.setColor(QPalette::AlternateBase, QColor(50, 50, 50));
    dark.setColor(QPalette::Text, Qt::white);
    dark.setColor(QPalette::Highlight, QColor(42, 130, 218));
    // The window is built under the dark palette, then the light one, then dark again, so the
    // checks below see a palette change made after the window exists.
    QApplication::setPalette(dark);
    const auto w = openWindow();
    QApplication::setPalette(light);
    QVERIFY(w);
    QApplication::setPalette(dark);

    auto *button = w->findChild<QPushButton *>(QStringLiteral("importButton"));
    const QImage face = button->grab().toImage();
    // The sampled pixel, 2 pixels in from the button's left edge at half its height, takes the
    // dark Base colour (30, 30, 30), not the Window colour.
    QCOMPARE(face.pixelColor(2, face.height() / 2), QColor(30, 30, 30));
    QCOMPARE(w->grid()->palette().color(QPalette::Base), QColor(30, 30, 30));
    QCOMPARE(w->grid()->palette().color(QPalette::AlternateBase), QColor(50, 50, 50));

    // Back to a light desktop: the classic white face and row colours return.
    QApplication::setPalette(light);
    // QTRY_COMPARE waits for the repaint, because the palette change reaches the button only after
    // events are processed.
    QTRY_COMPARE(button->grab().toImage().pixelColor(2, face.height() / 2), QColor(Qt::white));
    // On a light desktop the grid's alternate rows use (244, 247, 252), not the palette's
    // AlternateBase.
    QCOMPARE(w->grid()->palette().color(QPalette::AlternateBase), QColor(244, 247, 252));
}

void TestDesktop::testEveryControlHasAnAccessibleName()
{
    // What a screen reader says for each control the keyboard can reach: its
    // own name, or its label's.
    const auto unnamed = [](QWidget *top) {
        QStringList found;
        for (QWidget *control : top->findChildren<QWidget *>()) {
            // Only controls the keyboard can reach are checked: widgets with no focus policy,
            // hidden widgets, scroll bars and tab widgets or bars are left out.
            if (control->focusPolicy() == Qt::NoFocus || control->isHidden() ||
                control->inherits("QScrollBar") || control->inherits("QTabBar") ||
                control->inherits("QTabWidget"))
                continue;
            const QAccessibleInterface *reader = QAccessible::queryAccessibleInterface(control);
            // A control the accessibility layer cannot describe, or whose name is empty, is
            // recorded as its object name and class.
            if (!reader || reader->text(QAccessible::Name).isEmpty())
                found << control->objectName() + u':' +
                             QString::fromLatin1(control->metaObject()->className());
        }
        return found.join(u' ');
    };
    const auto w = openWindow();
    QVERIFY(w);
    QCOMPARE(unnamed(w.get()), QString());
    // Every push button must also carry a description, besides its name.
    for (QPushButton *b : w->findChildren<QPushButton *>())
        QVERIFY2(!b->accessibleDescription().isEmpty(), qPrintable(b->objectName()));

    for (const QString &button :
         {QStringLiteral("composeButton"), QStringLiteral("statisticsButton"),
          QStringLiteral("papersButton"), QStringLiteral("aboutButton")}) {
        // The value stays "not shown" if no dialog comes up, so a button that opens nothing fails
        // the check.
        QString missing = QStringLiteral("not shown");
        onNextModal([&](QWidget *dialog) {
            missing = unnamed(dialog);
            // The dialog is rejected after the check, so the click returns and the loop goes on to
            // the next button.
            qobject_cast<QDialog *>(dialog)->reject();
        });
        w->findChild<QPushButton *>(button)->click();
        QVERIFY2(missing.isEmpty(), qPrintable(button + u' ' + missing));
    }
}

void TestDesktop::testAboutNamesLicencePathsAndVersions()
{
    const QString settings = m_dir->filePath(QStringLiteral("lumo.ini"));
    AboutDialog about(bankPath(), settings);
    const QString text = about.findChild<QTextBrowser *>()->toPlainText();
    // The About text must name the licence, both the bank and settings paths, the running Qt
    // version and SQLite 3.
    const QStringList parts{QStringLiteral("许可证："), bankPath(), settings,
                            QStringLiteral("Qt ") + QString::fromLatin1(qVersion()),
                            QStringLiteral("SQLite 3.")};
    for (const QString &part : parts)
        QVERIFY2(text.contains(part), qPrintable(part + u'\n' + text));
}

void TestDesktop::testHomeFolderGetsTheSampleBankOnce()
{
    // A nested folder with a non-ASCII name that does not exist yet; prepareHomeFolder has to
    // create it.
    const QString home = m_dir->filePath(QStringLiteral("新/qinghe"));
    QString error;
    QVERIFY2(prepareHomeFolder(home, sampleWorkbook(), &error), qPrintable(error));
    {
        const auto w = showMainWindow(home);
        QVERIFY(w);
        QCOMPARE(w->model()->rowCount(), 40);
    }
    // The second start keeps the bank as the teacher left it.
    QVERIFY2(prepareHomeFolder(home, sampleWorkbook(), &error), qPrintable(error));
    const auto w = showMainWindow(home);
    QVERIFY(w);
    QCOMPARE(w->model()->rowCount(), 40);
    // A folder that cannot be made says so.
    QVERIFY(!prepareHomeFolder(bankPath() + QStringLiteral("/sub"), QString(), &error));
    QVERIFY(!error.isEmpty());
}

QTEST_MAIN(TestDesktop)
#include "tst_desktop.moc"
