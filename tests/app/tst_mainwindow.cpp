/*
 * Drives MainWindow against a bank file, tkb.mdb, that init creates for each test in a fresh
 * temporary directory and fills with five questions numbered 1 to 5, of which 1 and 3 are marked
 * fixed. MessageBox is driven through setNextAnswer, which queues one answer per box still to
 * come, and through shown(), which records each box with its text, title, icon and buttons. Both
 * init and cleanup reset it, so no answer or record carries over between tests. readFile and its
 * helpers read the file through a separate SQLite connection, so the checks see only what the
 * window actually wrote. Some tests use the same kind of connection to rename tables under the
 * running window and force its commands to fail.
 */
#include "app/aboutdialog.h"
#include "app/mainwindow.h"
#include "bank/bankbackup.h"
#include "bank/ui/griddelegates.h"
#include "bank/ui/questiongrid.h"
#include "bank/ui/questiontablemodel.h"
#include "compose/settingsfile.h"
#include "widgets/messagebox.h"

#include "shownwindow.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>

namespace {

// Types below 2 get options A and B; every other type has none. The answer is always A and the 知识点
// is always 细胞.
Question question(const QString &number, const QString &stem, int type, bool fixed = false)
{
    Question q;
    q.题号 = number;
    q.题干 = stem;
    if (type < 2) {
        q.A = QStringLiteral("甲");
        q.B = QStringLiteral("乙");
    }
    q.答案 = QStringLiteral("A");
    q.固定组卷 = fixed;
    q.知识点 = QStringLiteral("细胞");
    q.题型 = type;
    return q;
}

// QTest::keyClicks types Latin-1 only; this types any text, key by key.
void typeText(QWidget *target, const QString &text)
{
    // Each character goes as one key click with Key_unknown and the character as its text, so a
    // QLineEdit inserts it as typed input.
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, target, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// Turns a column enum into the int column that model indexes take.
int col(QuestionTableModel::Column c)
{
    return int(c);
}

} // namespace

class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void testStartUpOpensTheBankAndItsViewBeforeShowing();
    void testStartUpFixesTheSettingsPathOnce();
    void testStartUpWithoutAUsableBankShowsTheErrorAndNoWindow_data();
    void testStartUpWithoutAUsableBankShowsTheErrorAndNoWindow();
    void testButtonsSitWhereTheyBelong_data();
    void testButtonsSitWhereTheyBelong();
    void testButtonBarStaysCentredAndWhole_data();
    void testButtonBarStaysCentredAndWhole();
    void testBankCommandAsksFirst_data();
    void testBankCommandAsksFirst();
    void testClearBankOnEmptyBankLeavesItEmpty();
    void testDeleteOnEmptyGridShowsTheDataLayerMessage();
    void testCtrlDeleteInTheGridAsksFirst();
    void testClearFixedFlagsClearsEveryFlagAndGoesToTheFirstRow();
    void testEditReachesTheFileWhenTheRowIsLeft();
    void testFlagCellMarksTheQuestionInTheFile();
    void testNewRowIsStoredOnlyWhenSomethingWasEntered();
    void testSearchPanelListsOnlyMatchingQuestions();
    void testFindDialogMovesToTheNextMatch();
    void testFindNextKeySearchesOnAfterTheDialogIsClosed();
    void testFailingCommandShowsItsErrorAndTheWindowStaysUsable();
    void testRowsThatCannotBeReadAreReportedOnTheStatusLine();
    void testAboutShowsVersionAndCloses();
    void testQuitClosesTheWindow();
    void testQuitWithAnEditThatCannotBeWrittenAsksFirst_data();
    void testQuitWithAnEditThatCannotBeWrittenAsksFirst();

private:
    std::unique_ptr<MainWindow> openWindow() { return showMainWindow(m_dir->path()); }
    QString bankPath() const { return m_dir->filePath(QStringLiteral("tkb.mdb")); }
    QVariant readFile(const QString &statement, const QString &bound = QString()) const;
    int countInFile(const QString &where) const;
    QString stemInFile(const QString &number) const;
    void clickAt(MainWindow &w, int row, QuestionTableModel::Column column);
    QDialog *findFromTheTop(MainWindow &w, const QString &text);

    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestMainWindow::init()
{
    forgetWindowState();
    MessageBox::reset();
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QString error;
    QVERIFY2(QuestionBank::create(bankPath(), &error), qPrintable(error));
    QuestionBank bank;
    QVERIFY2(bank.open(bankPath(), &error), qPrintable(error));
    // Questions 1 and 3 are fixed, which makes the 固定组卷<>0 count start at 2; question 3's stem is
    // the only one with 叶绿体 and question 5's the only one with 蛋白.
    const QList<Question> questions{
        question(QStringLiteral("1"), QStringLiteral("细胞膜的主要成分是"), 0, true),
        question(QStringLiteral("2"), QStringLiteral("下列属于原核生物的是"), 1),
        question(QStringLiteral("3"), QStringLiteral("光合作用在叶绿体中进行"), 2, true),
        question(QStringLiteral("4"), QStringLiteral("简述有丝分裂的过程"), 3),
        question(QStringLiteral("5"), QStringLiteral("酶的本质是蛋白质"), 2),
    };
    for (const Question &q : questions)
        QVERIFY2(bank.appendQuestion(q, &error), qPrintable(error));
}

void TestMainWindow::cleanup()
{
    MessageBox::reset();
    // Destroying the QTemporaryDir removes the directory along with the bank and any backups made
    // in it.
    m_dir.reset();
}

// Reads the file through a connection of its own, as another program would:
// the first value of the statement's first row.
QVariant TestMainWindow::readFile(const QString &statement, const QString &bound) const
{
    // The value stays invalid when the file cannot be opened, the statement fails or it returns no
    // row. Statements that write, such as the insert and the renames below, also go through here,
    // and their value is ignored.
    QVariant value;
    {
        // The database and query live in this block so they are destroyed before removeDatabase;
        // Qt warns if a connection is removed while still in use.
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
        db.setDatabaseName(bankPath());
        if (db.open()) {
            QSqlQuery q(db);
            q.prepare(statement);
            // Only a null string means there is no parameter, so an empty but non-null string is
            // still bound.
            if (!bound.isNull())
                q.addBindValue(bound);
            if (q.exec() && q.next())
                value = q.value(0);
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("check"));
    return value;
}

int TestMainWindow::countInFile(const QString &where) const
{
    const QVariant count = readFile(QStringLiteral("select count(*) from t where ") + where);
    // A failed read gives -1, so an error can never pass for a count of 0. The where text is
    // pasted in as it is, so callers quote the values themselves.
    return count.isValid() ? count.toInt() : -1;
}

QString TestMainWindow::stemInFile(const QString &number) const
{
    // Gives an empty string when no question has that number.
    return readFile(QStringLiteral("select 题干 from t where 题号=?"), number).toString();
}

void TestMainWindow::clickAt(MainWindow &w, int row, QuestionTableModel::Column column)
{
    QuestionGrid *grid = w.grid();
    const QModelIndex cell = grid->model()->index(row, col(column));
    // Scrolls first so the cell has an on-screen rectangle, then clicks its centre in the
    // viewport, the way a user would.
    grid->scrollTo(cell);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(cell).center());
}

void TestMainWindow::testStartUpOpensTheBankAndItsViewBeforeShowing()
{
    // Built directly rather than through showMainWindow, so the test can check that the bank and
    // grid are ready while the window is still hidden.
    MainWindow w(m_dir->path());
    QVERIFY(w.isOpen());
    QVERIFY(!w.isVisible());
    QCOMPARE(w.windowTitle(), QStringLiteral("青禾组卷"));
    QCOMPARE(w.grid()->model()->rowCount(), 5);
    QCOMPARE(w.grid()->currentIndex().row(), 0);
    QCOMPARE(w.size(), QSize(1016, 704));
    const QScreen *screen = QGuiApplication::primaryScreen();
    // Centred on the available screen area within 2 pixels, measured as a Manhattan distance, to
    // allow for integer rounding.
    QVERIFY((w.geometry().center() - screen->availableGeometry().center()).manhattanLength() <= 2);
}

void TestMainWindow::testStartUpFixesTheSettingsPathOnce()
{
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_dir->path()));
    const std::unique_ptr<MainWindow> w = startMainWindow(QDir::currentPath());
    // The working directory is restored before any check, because a failing QVERIFY returns at
    // once and would leave the other tests in the temporary directory.
    QVERIFY(QDir::setCurrent(before));
    QVERIFY(w);
    QCOMPARE(w->settings().path(), m_dir->filePath(QStringLiteral("lumo.ini")));
    // Making it touches nothing.
    QVERIFY(!QFile::exists(m_dir->filePath(QStringLiteral("lumo.ini"))));
    QVERIFY(MessageBox::shown().isEmpty());
}

void TestMainWindow::testStartUpWithoutAUsableBankShowsTheErrorAndNoWindow_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("no tkb.mdb") << QByteArray();
    QTest::newRow("a text file") << QByteArray("题号,题干\n1,细胞\n");
    // Covers no file at all, a file that is not a database, and 19 bytes that start like a
    // database header but hold nothing after it.
    QTest::newRow("a truncated bank") << QByteArray("SQLite format 3\0\x10\0", 19);
}

void TestMainWindow::testStartUpWithoutAUsableBankShowsTheErrorAndNoWindow()
{
    QFETCH(QByteArray, content);
    QTemporaryDir empty;
    const QString path = empty.filePath(QStringLiteral("tkb.mdb"));
    if (!content.isEmpty()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    QString engineText;
    // Opens the bank directly first to learn the engine's own error text, which the window's
    // single Critical box must repeat word for word.
    QVERIFY(!QuestionBank().open(path, &engineText));
    QVERIFY(!engineText.isEmpty());

    MessageBox::setNextAnswer(QMessageBox::Ok);
    const std::unique_ptr<MainWindow> w = startMainWindow(empty.path());
    QVERIFY(!w);
    QCOMPARE(MessageBox::shown().size(), 1);
    QCOMPARE(MessageBox::shown().constFirst().text, engineText);
    QCOMPARE(MessageBox::shown().constFirst().icon, QMessageBox::Critical);
    for (QWidget *top : QApplication::topLevelWidgets())
        QVERIFY(!top->isVisible());
    // The file keeps its size, so the failed start neither writes to it nor creates it; when no
    // file existed, QFile reports size 0, which equals the empty content.
    QCOMPARE(QFile(path).size(), qint64(content.size()));
}

void TestMainWindow::testButtonsSitWhereTheyBelong_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("left");
    QTest::addColumn<bool>("bankButton");
    // Left edges in the window at its default size.
    QTest::newRow("导入") << "importButton"
                          << "导入(&I)" << 0 << true;
    // Lefts step by 114, a 95-pixel button plus a 19-pixel gap; 试卷记录 is wider, 807 − 684 − 19 =
    // 104, and 关于 then starts at 807.
    QTest::newRow("统计") << "statisticsButton"
                          << "统计(&S)" << 114 << true;
    QTest::newRow("清空") << "clearButton"
                          << "清空(&K)" << 228 << true;
    QTest::newRow("清除") << "clearFlagsButton"
                          << "清除(&F)" << 342 << true;
    QTest::newRow("删除") << "deleteButton"
                          << "删除(&D)" << 456 << true;
    QTest::newRow("组卷") << "composeButton"
                          << "组卷(&P)" << 570 << false;
    QTest::newRow("试卷记录") << "papersButton"
                              << "试卷记录" << 684 << false;
    QTest::newRow("关于") << "aboutButton"
                          << "关于(&A)" << 807 << false;
    // 921 + 95 = 1016, the default window width, so at that width the bar has no side margins.
    QTest::newRow("退出") << "quitButton"
                          << "退出(&X)" << 921 << false;
}

void TestMainWindow::testButtonsSitWhereTheyBelong()
{
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(int, left);
    QFETCH(bool, bankButton);

    const auto w = openWindow();
    QVERIFY(w);
    const auto *bottom = w->findChild<QWidget *>(QStringLiteral("bottomPanel"));
    QVERIFY(bottom);
    // The panel is 77 pixels high, spans the whole window and sits flush with the bottom of the
    // central widget.
    QCOMPARE(bottom->height(), 77);
    QCOMPARE(bottom->width(), w->width());
    QCOMPARE(bottom->geometry().bottom(), w->centralWidget()->height() - 1);

    auto *button = bottom->findChild<QPushButton *>(name);
    QVERIFY(button);
    QCOMPARE(button->text(), caption);
    const QRect placed(button->mapTo(w.get(), QPoint()), button->size());
    QVERIFY2(qAbs(placed.left() - left) <= 1, qPrintable(QString::number(placed.left())));
    QCOMPARE(button->mapTo(bottom, QPoint()).y(), 20);
    // A longer caption widens its button.
    QCOMPARE(button->height(), 36);
    QCOMPARE(button->width() == 95, name != u"papersButton");
    QVERIFY(!button->icon().pixmap(20, 20).isNull());
    QCOMPARE(button->font().pixelSize(), 19);
    const QString family = QFontInfo(button->font()).family();
    // Any of these family names is accepted, because the font that stands in for the requested one
    // depends on the fonts installed.
    QVERIFY2(family.contains(QStringLiteral("Serif")) || family.contains(QStringLiteral("宋")) ||
                 family.contains(QStringLiteral("Zhongsong")),
             qPrintable(family));

    // The bank buttons' white face and dark blue frame.
    const QImage face = button->grab().toImage();
    // Column 0 is the frame and column 2 is already inside the face, both sampled halfway down the
    // button.
    const QColor centreLeft = face.pixelColor(2, face.height() / 2);
    const QColor frame = face.pixelColor(0, face.height() / 2);
    if (bankButton) {
        QCOMPARE(centreLeft, QColor(Qt::white));
        QCOMPARE(frame, QColor(0, 60, 116));
    } else {
        // Buttons outside the bank group only have to differ in frame colour; their face is not
        // checked.
        QVERIFY(frame != QColor(0, 60, 116));
    }
}

void TestMainWindow::testButtonBarStaysCentredAndWhole_data()
{
    QTest::addColumn<int>("width");
    QTest::newRow("default") << 1016;
    // An odd width makes even centring impossible, which the 1-pixel tolerance below allows for.
    QTest::newRow("odd") << 1015;
    QTest::newRow("narrower, still fits") << 900;
    QTest::newRow("narrower than the buttons") << 700;
    QTest::newRow("wide") << 1280;
}

void TestMainWindow::testButtonBarStaysCentredAndWhole()
{
    QFETCH(int, width);
    const auto w = openWindow();
    QVERIFY(w);
    w->resize(width, 600);
    const auto *bottom = w->findChild<QWidget *>(QStringLiteral("bottomPanel"));
    // The new width reaches the panel through the layout's events, so the check retries until they
    // have run.
    QTRY_COMPARE(bottom->width(), w->width());
    // The window keeps room for every button rather than cutting one off.
    QVERIFY(w->width() >= qMin(width, 893));

    QList<QRect> buttons;
    for (const QPushButton *b : bottom->findChildren<QPushButton *>()) {
        QVERIFY(b->isVisible());
        QVERIFY(b->width() >= 95);
        QCOMPARE(b->height(), 36);
        buttons.append(QRect(b->mapTo(bottom, QPoint()), b->size()));
    }
    QCOMPARE(buttons.size(), 9);
    // Sorted by left edge, because findChildren does not return the buttons in the order the
    // layout places them.
    std::sort(buttons.begin(), buttons.end(),
              [](const QRect &a, const QRect &b) { return a.left() < b.left(); });
    for (qsizetype i = 1; i < buttons.size(); ++i)
        QCOMPARE(buttons.at(i).left() - buttons.at(i - 1).right() - 1, 19);
    const int leftMargin = buttons.constFirst().left();
    const int rightMargin = bottom->width() - 1 - buttons.constLast().right();
    QVERIFY(leftMargin >= 0 && rightMargin >= 0);
    QVERIFY2(qAbs(leftMargin - rightMargin) <= 1,
             qPrintable(QStringLiteral("%1 | %2").arg(leftMargin).arg(rightMargin)));
}

void TestMainWindow::testBankCommandAsksFirst_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("question");
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("currentRow");
    // The grid's current row is 2 before each click; OK keeps a copy first.
    const QString clear = QStringLiteral("确认清空题库吗？\n题库中的 5 道题将全部删除"
                                         "（删除前自动备份，可用“恢复备份”找回）。");
    const QString remove = QStringLiteral("删除第 3 题“光合作用在叶绿体中进行”？");
    // Clearing with OK leaves no rows and no current row (−1); deleting question 3 with OK leaves
    // 4 rows with row 0 current. Cancel leaves all 5 rows with row 2 still current.
    QTest::newRow("清空 OK") << "clearButton" << clear << QMessageBox::Ok << 0 << -1;
    QTest::newRow("清空 Cancel") << "clearButton" << clear << QMessageBox::Cancel << 5 << 2;
    QTest::newRow("删除 OK") << "deleteButton" << remove << QMessageBox::Ok << 4 << 0;
    QTest::newRow("删除 Cancel") << "deleteButton" << remove << QMessageBox::Cancel << 5 << 2;
}

void TestMainWindow::testBankCommandAsksFirst()
{
    QFETCH(QString, button);
    QFETCH(QString, question);
    QFETCH(QMessageBox::StandardButton, answer);
    QFETCH(int, left);
    QFETCH(int, currentRow);
    const auto w = openWindow();
    QVERIFY(w);
    QAbstractItemModel *view = w->grid()->model();
    // The number of the question in row 2 is kept so the test can check afterwards that a delete
    // removed exactly that question from the file.
    const QString third = view->index(2, col(QuestionTableModel::Number)).data().toString();
    w->grid()->setCurrentIndex(view->index(2, col(QuestionTableModel::Stem)));

    MessageBox::setNextAnswer(answer);
    QTest::mouseClick(w->findChild<QPushButton *>(button), Qt::LeftButton);
    QCOMPARE(MessageBox::shown().size(), 1);
    const MessageBox::Shown asked = MessageBox::shown().constFirst();
    QCOMPARE(asked.text, question);
    QCOMPARE(asked.title, QStringLiteral("警告"));
    QCOMPARE(asked.icon, QMessageBox::Warning);
    QCOMPARE(asked.buttons, QMessageBox::Ok | QMessageBox::Cancel);
    QCOMPARE(asked.defaultButton, QMessageBox::Cancel);
    QCOMPARE(countInFile(QStringLiteral("1")), left);
    const QList<BankBackup> copies = bankBackups(bankPath());
    // OK makes exactly one backup, holding all 5 questions as they were before the change; Cancel
    // makes none.
    QCOMPARE(copies.size(), answer == QMessageBox::Ok ? 1 : 0);
    if (!copies.isEmpty())
        QCOMPARE(copies.first().questions, 5);
    QCOMPARE(view->rowCount(), left);
    QCOMPARE(w->grid()->currentIndex().row(), currentRow);
    if (answer == QMessageBox::Ok && left > 0)
        QCOMPARE(countInFile(QStringLiteral("题号='") + third + QStringLiteral("'")), 0);
}

void TestMainWindow::testClearBankOnEmptyBankLeavesItEmpty()
{
    const auto w = openWindow();
    QVERIFY(w);
    MessageBox::setNextAnswer(QMessageBox::Ok);
    // Two answers are queued because each clear asks again, even when the bank is already empty.
    MessageBox::setNextAnswer(QMessageBox::Ok);
    w->clearBank();
    w->clearBank();
    // Two questions and nothing else: clearing an empty bank raises no error.
    QCOMPARE(MessageBox::shown().size(), 2); // the two questions, no error
    QCOMPARE(w->grid()->model()->rowCount(), 0);
    QCOMPARE(countInFile(QStringLiteral("1")), 0);
    QString error;
    QCOMPARE(w->bank().countAllPerType(&error)->size(), 0);
}

void TestMainWindow::testDeleteOnEmptyGridShowsTheDataLayerMessage()
{
    const auto w = openWindow();
    QVERIFY(w);
    MessageBox::setNextAnswer(QMessageBox::Ok);
    w->clearBank();
    // Forgets the box shown by the clear, so the next boxes are counted from zero.
    MessageBox::reset();
    MessageBox::setNextAnswer(QMessageBox::Ok);
    MessageBox::setNextAnswer(QMessageBox::Ok);
    w->deleteQuestion();
    QCOMPARE(MessageBox::shown().size(), 2);
    // Only the second box is checked; it must carry the data layer's text unchanged, with a
    // Critical icon.
    QCOMPARE(MessageBox::shown().at(1).text,
             QStringLiteral("Cannot perform this operation on an empty dataset"));
    QCOMPARE(MessageBox::shown().at(1).icon, QMessageBox::Critical);
}

void TestMainWindow::testCtrlDeleteInTheGridAsksFirst()
{
    const auto w = openWindow();
    QVERIFY(w);
    w->grid()->setFocus();
    w->grid()->setCurrentIndex(w->grid()->model()->index(1, col(QuestionTableModel::Stem)));
    MessageBox::setNextAnswer(QMessageBox::Cancel);
    QTest::keyClick(w->grid(), Qt::Key_Delete, Qt::ControlModifier);
    // Cancel leaves all 5 questions; OK then deletes the current question, number 2, leaving 4.
    QCOMPARE(countInFile(QStringLiteral("1")), 5);
    MessageBox::setNextAnswer(QMessageBox::Ok);
    QTest::keyClick(w->grid(), Qt::Key_Delete, Qt::ControlModifier);
    QCOMPARE(countInFile(QStringLiteral("1")), 4);
    QCOMPARE(MessageBox::shown().size(), 2);
    QCOMPARE(MessageBox::shown().at(1).text, QStringLiteral("删除第 2 题“下列属于原核生物的是”？"));
}

void TestMainWindow::testClearFixedFlagsClearsEveryFlagAndGoesToTheFirstRow()
{
    const auto w = openWindow();
    QVERIFY(w);
    QCOMPARE(countInFile(QStringLiteral("固定组卷<>0")), 2);
    // The second round runs on flags that are already clear; it must still move to row 0, keep all
    // rows and show no box.
    for (int round = 0; round < 2; ++round) {
        w->grid()->setCurrentIndex(w->grid()->model()->index(4, col(QuestionTableModel::Answer)));
        QTest::mouseClick(w->findChild<QPushButton *>(QStringLiteral("clearFlagsButton")),
                          Qt::LeftButton);
        QCOMPARE(countInFile(QStringLiteral("固定组卷<>0")), 0);
        QCOMPARE(w->grid()->currentIndex().row(), 0);
        QCOMPARE(w->grid()->model()->rowCount(), 5);
    }
    QVERIFY(MessageBox::shown().isEmpty());
}

void TestMainWindow::testEditReachesTheFileWhenTheRowIsLeft()
{
    const auto w = openWindow();
    QVERIFY(w);
    QuestionGrid *grid = w->grid();
    const QModelIndex stem = grid->model()->index(1, col(QuestionTableModel::Stem));
    const QString number =
        grid->model()->index(1, col(QuestionTableModel::Number)).data().toString();
    grid->setFocus();
    grid->setCurrentIndex(stem);
    QTest::keyClick(grid, Qt::Key_F2);
    // F2 opens a QLineEdit in the viewport, and selectAll makes the typed text replace the old
    // stem.
    auto *editor = grid->viewport()->findChild<QLineEdit *>();
    QVERIFY(editor);
    editor->selectAll();
    typeText(editor, QStringLiteral("噬菌体的遗传物质是"));
    QTest::keyClick(editor, Qt::Key_Tab);
    QCOMPARE(grid->currentIndex(), stem.siblingAtColumn(col(QuestionTableModel::OptionA)));
    // Tab commits the edit and moves to option A in the same row, but nothing reaches the file
    // until the row is left.
    QVERIFY(stemInFile(number) != QStringLiteral("噬菌体的遗传物质是"));

    // Clicking into another row is what writes row 1 to the file.
    clickAt(*w, 3, QuestionTableModel::Answer);
    QCOMPARE(stemInFile(number), QStringLiteral("噬菌体的遗传物质是"));
}

void TestMainWindow::testFlagCellMarksTheQuestionInTheFile()
{
    const auto w = openWindow();
    QVERIFY(w);
    QuestionGrid *grid = w->grid();
    const QString number =
        grid->model()->index(3, col(QuestionTableModel::Number)).data().toString();
    const QString where = QStringLiteral("固定组卷<>0 and 题号='") + number + QStringLiteral("'");
    QCOMPARE(countInFile(where), 0);
    // Question 4 starts unflagged. The click ticks the cell in the model at once, but the file
    // changes only once row 0 takes the focus.
    clickAt(*w, 3, QuestionTableModel::Fixed);
    QVERIFY(GridCheckDelegate::isChecked(grid->model()->index(3, col(QuestionTableModel::Fixed))));
    clickAt(*w, 0, QuestionTableModel::Stem);
    QCOMPARE(countInFile(where), 1);

    // One key turns it off again.
    grid->setFocus();
    grid->setCurrentIndex(grid->model()->index(3, col(QuestionTableModel::Fixed)));
    // Space unticks the cell and Up leaves row 3, which writes the change.
    QTest::keyClick(grid, Qt::Key_Space);
    QTest::keyClick(grid, Qt::Key_Up);
    QCOMPARE(countInFile(where), 0);
}

void TestMainWindow::testNewRowIsStoredOnlyWhenSomethingWasEntered()
{
    const auto w = openWindow();
    QVERIFY(w);
    QuestionGrid *grid = w->grid();
    grid->setFocus();
    grid->setCurrentIndex(grid->model()->index(4, col(QuestionTableModel::Stem)));

    // Down from the last row starts a new row; leaving it untouched drops it.
    QTest::keyClick(grid, Qt::Key_Down);
    QCOMPARE(grid->model()->rowCount(), 6);
    QCOMPARE(grid->currentIndex().row(), 5);
    QTest::keyClick(grid, Qt::Key_Up);
    QCOMPARE(grid->model()->rowCount(), 5);
    QCOMPARE(countInFile(QStringLiteral("1")), 5);
    // So does Esc.
    QTest::keyClick(grid, Qt::Key_Insert);
    QCOMPARE(grid->model()->rowCount(), 6);
    // Insert adds a blank row but keeps row 4 current.
    QCOMPARE(grid->currentIndex().row(), 4);
    QTest::keyClick(grid, Qt::Key_Escape);
    QCOMPARE(grid->model()->rowCount(), 5);

    grid->setCurrentIndex(grid->model()->index(4, col(QuestionTableModel::Stem)));
    QTest::keyClick(grid, Qt::Key_Down);
    QCOMPARE(grid->model()->rowCount(), 6);
    // The first key typed into the grid opens the editor with that character; the rest go straight
    // to the editor.
    typeText(grid, QStringLiteral("新"));
    auto *editor = grid->viewport()->findChild<QLineEdit *>();
    QVERIFY(editor);
    typeText(editor, QStringLiteral("的题干"));
    QTest::keyClick(editor, Qt::Key_Return);
    // The delegate hands the text over from the event loop.
    QTRY_COMPARE(grid->currentIndex().data().toString(), QStringLiteral("新的题干"));
    QTest::keyClick(grid, Qt::Key_Up);
    // Leaving the filled row stores it, making 6 questions in the file.
    QCOMPARE(countInFile(QStringLiteral("题干='新的题干'")), 1);
    QCOMPARE(countInFile(QStringLiteral("1")), 6);
}

void TestMainWindow::testSearchPanelListsOnlyMatchingQuestions()
{
    const auto w = openWindow();
    QVERIFY(w);
    auto *edit = w->findChild<QLineEdit *>(QStringLiteral("searchText"));
    QVERIFY(edit);
    typeText(edit, QStringLiteral("蛋白"));
    // Return searches at once; only question 5's stem contains 蛋白, and the count label shows 1.
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(w->grid()->model()->rowCount(), 1);
    QCOMPARE(w->grid()->searchText(), QStringLiteral("蛋白"));
    QCOMPARE(w->findChild<QLabel *>(QStringLiteral("countLabel"))->text(),
             QStringLiteral("共 1 题"));

    // Typing alone searches once typing pauses.
    edit->clear();
    // Clearing the text brings all 5 rows back immediately, with no wait.
    QCOMPARE(w->grid()->model()->rowCount(), 5);
    typeText(edit, QStringLiteral("细胞膜"));
    // Only question 1's stem contains 细胞膜; the filter comes only after the typing pause, so the
    // check retries.
    QTRY_COMPARE(w->grid()->model()->rowCount(), 1);
    QTest::keyClick(edit, Qt::Key_Escape);
    QCOMPARE(w->grid()->model()->rowCount(), 5);
    QVERIFY(MessageBox::shown().isEmpty());
}

// Opens the find dialog with Ctrl+F from the first row and searches the text;
// the dialog, or null when it did not open.
QDialog *TestMainWindow::findFromTheTop(MainWindow &w, const QString &text)
{
    // Starting from row 0 makes the first hit the first match from the top.
    w.grid()->setCurrentIndex(w.grid()->model()->index(0, col(QuestionTableModel::Number)));
    QTest::keySequence(&w, QKeySequence::Find);
    auto *dialog = w.findChild<QDialog *>(QStringLiteral("FindDialog"));
    // Returns null instead of failing here, so the caller's QVERIFY reports the missing dialog.
    if (!dialog || !dialog->isVisible())
        return nullptr;
    typeText(dialog->findChild<QLineEdit *>(QStringLiteral("findText")), text);
    QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("findNextButton")),
                      Qt::LeftButton);
    return dialog;
}

void TestMainWindow::testFindDialogMovesToTheNextMatch()
{
    const auto w = openWindow();
    QVERIFY(w);
    QDialog *dialog = findFromTheTop(*w, QStringLiteral("叶绿体"));
    QVERIFY(dialog);
    const QModelIndex found = w->grid()->currentIndex();
    QVERIFY(found.data().toString().contains(QStringLiteral("叶绿体")));
    // 叶绿体 appears only in question 3's stem, so the hit lies in the Stem column.
    QCOMPARE(found.column(), col(QuestionTableModel::Stem));

    dialog->findChild<QLineEdit *>(QStringLiteral("findText"))->setText(QStringLiteral("线粒体"));
    QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("findNextButton")),
                      Qt::LeftButton);
    // A miss leaves the current cell alone and is noted in the dialog's status label, with no
    // message box.
    QCOMPARE(w->grid()->currentIndex(), found);
    QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("statusLabel"))->text(),
             QStringLiteral("找不到“线粒体”。"));
    QVERIFY(MessageBox::shown().isEmpty());
}

void TestMainWindow::testFindNextKeySearchesOnAfterTheDialogIsClosed()
{
    const auto w = openWindow();
    QVERIFY(w);
    QDialog *dialog = findFromTheTop(*w, QStringLiteral("叶绿体"));
    QVERIFY(dialog);
    const QModelIndex found = w->grid()->currentIndex();
    QVERIFY(found.data().toString().contains(QStringLiteral("叶绿体")));
    dialog->close();

    // The key searches on without the dialog, which stays closed.
    w->grid()->setCurrentIndex(w->grid()->model()->index(0, col(QuestionTableModel::Number)));
    QTest::keySequence(w.get(), QKeySequence::FindNext);
    QCOMPARE(w->grid()->currentIndex(), found);
    QVERIFY(dialog->isHidden());

    // A miss brings the dialog back with its note.
    dialog->findChild<QLineEdit *>(QStringLiteral("findText"))->setText(QStringLiteral("线粒体"));
    QTest::keySequence(w.get(), QKeySequence::FindNext);
    QCOMPARE(w->grid()->currentIndex(), found);
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("statusLabel"))->text(),
             QStringLiteral("找不到“线粒体”。"));
    QVERIFY(MessageBox::shown().isEmpty());
}

void TestMainWindow::testFailingCommandShowsItsErrorAndTheWindowStaysUsable()
{
    const auto w = openWindow();
    QVERIFY(w);
    // Another program renames the question table under the running window.
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
        db.setDatabaseName(bankPath());
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY2(q.exec(QStringLiteral("alter table t rename to t_moved")),
                 qPrintable(q.lastError().text()));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("other"));

    MessageBox::setNextAnswer(QMessageBox::Ok);
    // The renamed table makes the command fail; the queued OK answers its error box.
    w->clearFixedFlags();
    QVERIFY(!MessageBox::shown().isEmpty());
    QVERIFY2(MessageBox::shown().constFirst().text.contains(QStringLiteral("no such table")),
             qPrintable(MessageBox::shown().constFirst().text));
    QCOMPARE(MessageBox::shown().constFirst().icon, QMessageBox::Critical);
    QVERIFY(w->isVisible());
    QVERIFY(w->findChild<QPushButton *>(QStringLiteral("clearButton"))->isEnabled());
}

void TestMainWindow::testRowsThatCannotBeReadAreReportedOnTheStatusLine()
{
    // Adds questions 6 to 400, each with the stem 题 followed by its number, giving 400 rows in
    // all.
    readFile(QStringLiteral("insert into t (题号,题干,题型) select i,'题'||i,0 from "
                            "(with recursive n(i) as (select 6 union all select i+1 from n "
                            "where i<400) select i from n)"));
    const auto w = openWindow();
    QVERIFY(w);
    QCOMPARE(w->statusBar()->currentMessage(), QString());
    // Another program takes the type table away; rows not yet read cannot be.
    readFile(QStringLiteral("alter table tmlx rename to away"));
    const QAbstractItemModel *model = w->grid()->model();
    // Scrolling to row 350 makes the grid read those rows, and the failure goes to the status line
    // rather than a box; the row count stays at 400.
    w->grid()->scrollTo(model->index(350, QuestionTableModel::Stem));
    QTRY_COMPARE(w->statusBar()->currentMessage(),
                 QStringLiteral("有题目未能读取，这些行暂时空白，再次显示时会重新读取："
                                "no such table: tmlx"));
    QVERIFY(MessageBox::shown().isEmpty());
    QCOMPARE(model->rowCount(), 400);

    readFile(QStringLiteral("alter table away rename to tmlx"));
    w->grid()->scrollTo(model->index(200, QuestionTableModel::Stem));
    QTRY_COMPARE(w->statusBar()->currentMessage(), QString());
    // Row 350 holds question 351, so its stem reads 题351 once the rows are read again.
    QCOMPARE(model->data(model->index(350, QuestionTableModel::Stem)).toString(), u"题351");
}

void TestMainWindow::testAboutShowsVersionAndCloses()
{
    const auto w = openWindow();
    QVERIFY(w);
    bool checked = false;
    // Clicking About opens a modal dialog, which blocks the click until it closes. This timer runs
    // inside that modal loop to check the dialog and close it.
    QTimer::singleShot(0, this, [&] {
        auto *about = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        QVERIFY(about);
        checked = true;
        QCOMPARE(about->objectName(), QStringLiteral("AboutDialog"));
        QCOMPARE(about->windowTitle(), QStringLiteral("关于"));
        QCOMPARE(about->size(), QSize(414, 343));
        QCOMPARE(about->minimumSize(), about->maximumSize());
        QVERIFY((about->geometry().center() - w->geometry().center()).manhattanLength() <= 2);
        const auto *info = about->findChild<QLabel *>(QStringLiteral("versionLabel"));
        QCOMPARE(info->text(), QStringLiteral("青禾组卷 Ver 0.2"));
        QVERIFY(info->font().bold());
        QCOMPARE(info->font().pixelSize(), 16);
        const auto *picture = about->findChild<QLabel *>(QStringLiteral("picture"));
        QCOMPARE(picture->size(), QSize(70, 69));
        QVERIFY(!picture->pixmap().isNull());
        QVERIFY(info->x() > picture->geometry().right());
        auto *close = about->findChild<QPushButton *>(QStringLiteral("closeButton"));
        QCOMPARE(close->text(), QStringLiteral("关 闭"));
        QCOMPARE(close->size(), QSize(65, 25));
        QVERIFY(close->geometry().right() > 414 - 30 && close->geometry().bottom() > 343 - 30);
        QTest::mouseClick(close, Qt::LeftButton);
    });
    QTest::mouseClick(w->findChild<QPushButton *>(QStringLiteral("aboutButton")), Qt::LeftButton);
    // A failing QVERIFY inside the lambda only leaves the lambda, so this flag shows that the
    // checks really ran.
    QVERIFY(checked);
    QVERIFY(!QApplication::activeModalWidget());
}

void TestMainWindow::testQuitClosesTheWindow()
{
    const auto w = openWindow();
    QVERIFY(w);
    QTest::mouseClick(w->findChild<QPushButton *>(QStringLiteral("quitButton")), Qt::LeftButton);
    QVERIFY(!w->isVisible());
    QVERIFY(MessageBox::shown().isEmpty());
}

void TestMainWindow::testQuitWithAnEditThatCannotBeWrittenAsksFirst_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("closed");
    QTest::newRow("stay") << int(QMessageBox::No) << false;
    QTest::newRow("quit anyway") << int(QMessageBox::Yes) << true;
}

void TestMainWindow::testQuitWithAnEditThatCannotBeWrittenAsksFirst()
{
    QFETCH(int, answer);
    QFETCH(bool, closed);
    const auto w = openWindow();
    QVERIFY(w);
    QuestionTableModel *view = w->model();
    const QModelIndex stem = view->index(0, col(QuestionTableModel::Stem));
    w->grid()->setCurrentIndex(stem);
    // The edit changes the model only; it is written when the row is left or the window closes.
    QVERIFY(view->setData(stem, QStringLiteral("改过的题干")));
    // Another program takes the question table away, so the edit cannot be written.
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
        db.setDatabaseName(bankPath());
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY2(q.exec(QStringLiteral("alter table t rename to t_moved")),
                 qPrintable(q.lastError().text()));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("other"));

    // Two answers are queued in order: OK for the failed write's error box, then the row's answer
    // to the quit question.
    MessageBox::setNextAnswer(QMessageBox::Ok); // the write's error
    MessageBox::setNextAnswer(QMessageBox::StandardButton(answer));
    w->findChild<QPushButton *>(QStringLiteral("quitButton"))->click();
    QCOMPARE(MessageBox::shown().size(), 2);
    QCOMPARE(MessageBox::shown().last().text,
             QStringLiteral("正在编辑的题目未能保存，仍要退出吗？"));
    // No keeps the window open; Yes closes it without saving the edit.
    QCOMPARE(w->isVisible(), !closed);
}

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
