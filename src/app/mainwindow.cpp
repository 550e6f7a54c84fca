#include "app/mainwindow.h"

#include "app/aboutdialog.h"
#include "app/composecommand.h"
#include "bank/ui/questiongrid.h"
#include "bank/ui/questiontablemodel.h"
#include "bank/ui/searchpanel.h"
#include "common/product.h"
#include "compose/settingsfile.h"
#include "import/importer.h"
#include "stats/ui/statisticsdialog.h"
#include "widgets/filedialog.h"
#include "widgets/finddialog.h"
#include "widgets/fonts.h"
#include "widgets/messagebox.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QVBoxLayout>

namespace {

// The client area of a 1024 × 735 window with a 4-pixel frame and title bar.
const QSize ClientSize(1016, 704);
const int BottomPanelHeight = 77;
const QSize ButtonBarSize(1008, 75);
const QSize ButtonSize(95, 36);
const int ButtonTop = 18;

// The five bank buttons have a white face and a dark blue frame; the others
// keep the usual face. Every button lights up under the mouse.
const char ButtonStyle[] = R"(
QPushButton[bankButton="true"] {
    background: white;
    border: 1px solid rgb(0, 60, 116);
    border-radius: 3px;
    padding: 0 4px;
}
QPushButton[bankButton="true"]:hover { background: #e3eefa; border-color: #1466b8; }
QPushButton[bankButton="true"]:pressed { background: #c9def5; }
QPushButton[bankButton="true"]:focus { border-width: 2px; }
)";

} // namespace

MainWindow::MainWindow(const QString &workingDir, QWidget *parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("MainWindow"));
    buildWindow();

    const QString bankPath = QDir(workingDir).absoluteFilePath(QStringLiteral("tkb.mdb"));
    QString error;
    if (!AC.open(bankPath, &error)) {
        m_openError = error;
        return;
    }
    aq_t = std::make_unique<QuestionTableModel>(AC);
    if (!aq_t->openQuestionView(&error)) {
        m_openError = error;
        return;
    }
    DBGridEh1->setModel(aq_t.get());
    updateRowCount();
    // A row's edits are written when the row is left; a new row left empty goes.
    // Removing the current row moves the grid to another one; that is no
    // leaving, and the view is in the middle of changing its rows then.
    connect(aq_t.get(), &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this] { m_rowsChanging = true; });
    connect(aq_t.get(), &QAbstractItemModel::rowsRemoved, this, [this] { m_rowsChanging = false; });
    connect(DBGridEh1->selectionModel(), &QItemSelectionModel::currentRowChanged, aq_t.get(),
            [this](const QModelIndex &, const QModelIndex &previous) {
                if (!m_rowsChanging)
                    aq_t->leaveRow(previous.row());
            });
    connect(DBGridEh1, &QuestionGrid::rowEditCancelled, aq_t.get(), &QuestionTableModel::cancelRow);
    connect(aq_t.get(), &QuestionTableModel::errorOccurred, this,
            [this](const QString &message) { MessageBox::showError(this, message); });
    connect(aq_t.get(), &QAbstractItemModel::modelReset, this, &MainWindow::updateRowCount);
    connect(aq_t.get(), &QAbstractItemModel::rowsInserted, this, &MainWindow::updateRowCount);
    connect(aq_t.get(), &QAbstractItemModel::rowsRemoved, this, &MainWindow::updateRowCount);
    showFirstRow();

    FormCreate(workingDir);
}

MainWindow::~MainWindow()
{
    // The grid must let go of the view before the view goes.
    DBGridEh1->setModel(nullptr);
}

void MainWindow::FormCreate(const QString &workingDir)
{
    // Fixed here: a later change of the current directory must not move it.
    g_ini = std::make_unique<SettingsFile>(QDir(workingDir).absolutePath() +
                                           QStringLiteral("/lumo.ini"));
}

void MainWindow::buildWindow()
{
    setWindowTitle(ProductTitle);
    setWindowIcon(QIcon(QStringLiteral(":/icons/logo.svg")));

    auto *client = new QWidget(this);
    auto *layout = new QVBoxLayout(client);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_searchPanel = new SearchPanel(client);
    DBGridEh1 = new QuestionGrid(client);
    layout->addWidget(m_searchPanel);
    layout->addWidget(DBGridEh1, 1);

    pnl_bottom = new QFrame(client);
    pnl_bottom->setObjectName(QStringLiteral("pnl_bottom"));
    pnl_bottom->setFrameShape(QFrame::NoFrame);
    pnl_bottom->setFixedHeight(BottomPanelHeight);
    pnl_bottom->setMinimumWidth(0);
    pnl_bottom->installEventFilter(this);
    layout->addWidget(pnl_bottom);

    pnl_btns = new QFrame(pnl_bottom);
    pnl_btns->setObjectName(QStringLiteral("pnl_btns"));
    pnl_btns->setFrameShape(QFrame::NoFrame);
    pnl_btns->setGeometry(QRect(QPoint(0, 2), ButtonBarSize));
    pnl_btns->setStyleSheet(QString::fromLatin1(ButtonStyle));

    btn_imp_xls =
        addButton("btn_imp_xls", QStringLiteral("导入"), 57, QStringLiteral("import"), true);
    btn_tj = addButton("btn_tj", QStringLiteral("统计"), 171, QStringLiteral("stats"), true);
    btn_Clear = addButton("btn_Clear", QStringLiteral("清空"), 285, QStringLiteral("clear"), true);
    btn_clearJuan =
        addButton("btn_clearJuan", QStringLiteral("清除"), 399, QStringLiteral("clearflags"), true);
    btn_Delete =
        addButton("btn_Delete", QStringLiteral("删除"), 513, QStringLiteral("delete"), true);
    btn_juan = addButton("btn_juan", QStringLiteral("组卷"), 627, QStringLiteral("compose"), false);
    btn_about = addButton("btn_about", QStringLiteral("关于"), 741, QStringLiteral("about"), false);
    btn_quit = addButton("btn_quit", QStringLiteral("退出"), 855, QStringLiteral("quit"), false);

    connect(btn_imp_xls, &QPushButton::clicked, this, &MainWindow::btn_imp_xlsClick);
    connect(btn_tj, &QPushButton::clicked, this, &MainWindow::btn_tjClick);
    connect(btn_juan, &QPushButton::clicked, this, &MainWindow::btn_juanClick);
    connect(btn_Clear, &QPushButton::clicked, this, &MainWindow::btn_ClearClick);
    connect(btn_clearJuan, &QPushButton::clicked, this, &MainWindow::btn_clearJuanClick);
    connect(btn_Delete, &QPushButton::clicked, this, &MainWindow::btn_DeleteClick);
    connect(btn_about, &QPushButton::clicked, this, &MainWindow::btn_aboutClick);
    connect(btn_quit, &QPushButton::clicked, this, &MainWindow::btn_quitClick);

    connect(DBGridEh1, &QuestionGrid::deleteRowRequested, this, &MainWindow::deleteCurrentRow);
    connect(m_searchPanel, &SearchPanel::searchRequested, this, &MainWindow::search);
    connect(m_searchPanel, &SearchPanel::findDialogRequested, this, &MainWindow::showFindDialog);
    auto *find = new QShortcut(QKeySequence::Find, this);
    connect(find, &QShortcut::activated, this, &MainWindow::showFindDialog);
    auto *findAgain = new QShortcut(QKeySequence::FindNext, this);
    connect(findAgain, &QShortcut::activated, this, &MainWindow::findNext);

    setCentralWidget(client);
    resize(ClientSize);
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect placed(QPoint(), ClientSize);
        placed.moveCenter(screen->availableGeometry().center());
        move(placed.topLeft());
    }
    DBGridEh1->setFocus();
}

QPushButton *MainWindow::addButton(const char *name, const QString &caption, int left,
                                   const QString &icon, bool bankButton)
{
    auto *button = new QPushButton(caption, pnl_btns);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(QRect(QPoint(left, ButtonTop), ButtonSize));
    button->setFont(songFont(19));
    button->setIcon(QIcon(QStringLiteral(":/icons/") + icon + QStringLiteral(".svg")));
    button->setIconSize(QSize(20, 20));
    button->setProperty("bankButton", bankButton);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == pnl_bottom && event->type() == QEvent::Resize)
        FormResize();
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::FormResize()
{
    // The bar keeps its width; in a narrow window it overhangs both sides alike.
    pnl_btns->move((pnl_bottom->width() - pnl_btns->width()) / 2, pnl_btns->y());
}

void MainWindow::reopenView()
{
    QString error;
    if (!aq_t->openQuestionView(&error)) {
        MessageBox::showError(this, error);
        return;
    }
    showFirstRow();
}

void MainWindow::showFirstRow()
{
    if (aq_t->rowCount() > 0) {
        const QModelIndex first =
            aq_t->index(0, DBGridEh1->currentIndex().isValid() ? DBGridEh1->currentIndex().column()
                                                               : int(QuestionTableModel::Number));
        DBGridEh1->setCurrentIndex(first);
        DBGridEh1->scrollTo(first);
    }
}

void MainWindow::runBankCommand(bool (QuestionBank::*command)(QString *))
{
    if (!aq_t)
        return;
    QString error;
    // Closing writes the row being edited; if that fails, nothing more happens.
    if (!aq_t->close(&error)) {
        MessageBox::showError(this, error);
        return;
    }
    if (!(AC.*command)(&error))
        MessageBox::showError(this, error);
    // Shown again even after a failure, so the grid never stays empty.
    reopenView();
}

bool MainWindow::writePendingEdits()
{
    // A failure is shown by the view's error signal.
    return aq_t && aq_t->submit();
}

void MainWindow::btn_imp_xlsClick()
{
    const bool emptyFirst =
        MessageBox::show(nullptr, QMessageBox::Information, QString(),
                         QStringLiteral("导入前是否删除现存所有记录？"),
                         QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    const QString file = FileDialog::getOpenFileName(this);
    if (file.isEmpty() || !aq_t)
        return;
    QString error;
    if (!aq_t->close(&error)) {
        MessageBox::showError(this, error);
        return;
    }

    // The caption shows the row being imported; the window repaints it, but
    // takes no clicks or keys until the import is over.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_importing = true;
    const ImportResult result =
        importWorkbook(AC, file, emptyFirst, [this](const QString &questionNumber) {
            if (!questionNumber.isNull())
                setWindowTitle(questionNumber);
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        });
    m_importing = false;
    setWindowTitle(ProductTitle);
    QApplication::restoreOverrideCursor();

    if (result.ok)
        MessageBox::showResult(this, importSuccessMessage(result.count));
    else
        MessageBox::showResult(this, importFailureMessage(result), result.detail);
    // After a failure the bank is as it was before, and shown so.
    reopenView();
}

void MainWindow::btn_tjClick()
{
    if (!writePendingEdits())
        return;
    StatisticsDialog dialog(AC, this);
    dialog.exec();
}

void MainWindow::btn_juanClick()
{
    if (!writePendingEdits())
        return;
    runComposeCommand(this, AC, *g_ini);
}

void MainWindow::btn_ClearClick()
{
    if (MessageBox::show(this, QMessageBox::Warning, QStringLiteral("警告"),
                         QStringLiteral("确认清空题库吗？"),
                         QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok)
        return;
    runBankCommand(&QuestionBank::clearBank);
}

void MainWindow::btn_clearJuanClick()
{
    runBankCommand(&QuestionBank::clearFixedFlags);
}

void MainWindow::btn_DeleteClick()
{
    if (MessageBox::show(this, QMessageBox::Warning, QStringLiteral("警告"),
                         QStringLiteral("删除？"),
                         QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok)
        return;
    if (!aq_t)
        return;
    const QModelIndex current = DBGridEh1->currentIndex();
    QString error;
    if (!aq_t->deleteQuestionAt(current.isValid() ? current.row() : 0, &error)) {
        MessageBox::showError(this, error);
        return;
    }
    showFirstRow();
}

void MainWindow::deleteCurrentRow()
{
    btn_DeleteClick();
}

void MainWindow::btn_aboutClick()
{
    AboutDialog about(this);
    about.exec();
}

void MainWindow::btn_quitClick()
{
    close();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // An import keeps repainting the window; it ends before the program does.
    if (m_importing) {
        event->ignore();
        return;
    }
    // The row being edited is written before the program ends. When that fails
    // (the error is shown by the view's signal) the teacher decides.
    if (aq_t && !aq_t->submit() &&
        MessageBox::show(this, QMessageBox::Warning, QStringLiteral("警告"),
                         QStringLiteral("正在编辑的题目未能保存，仍要退出吗？"),
                         QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

void MainWindow::search(const QString &text)
{
    if (!aq_t)
        return;
    QString error;
    if (!aq_t->setSearchText(text, &error))
        MessageBox::showError(this, error);
    DBGridEh1->setSearchText(text);
    showFirstRow();
}

void MainWindow::showFindDialog()
{
    if (!m_findDialog) {
        m_findDialog = new FindDialog(
            [grid = DBGridEh1](const QString &text, Qt::CaseSensitivity cs, bool backwards) {
                const QModelIndex found = grid->findCell(text, cs, backwards);
                grid->goToCell(found);
                return found.isValid();
            },
            this);
        m_findDialog->setText(m_searchPanel->text());
    }
    m_findDialog->showForSearch();
}

void MainWindow::findNext()
{
    if (!m_findDialog) {
        showFindDialog();
        return;
    }
    // A closed dialog comes back when there is nothing to find, so its note is seen.
    if (!m_findDialog->findNext() && m_findDialog->isHidden()) {
        m_findDialog->show();
        m_findDialog->raise();
    }
}

void MainWindow::updateRowCount()
{
    m_searchPanel->setCount(aq_t ? aq_t->rowCount() : 0);
}

std::unique_ptr<MainWindow> startMainWindow(const QString &workingDir)
{
    auto window = std::make_unique<MainWindow>(workingDir);
    if (window->isOpen())
        return window;
    MessageBox::showError(nullptr, window->openError());
    return nullptr;
}
