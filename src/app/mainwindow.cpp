#include "app/mainwindow.h"

#include "bank/ui/questiongrid.h"
#include "bank/ui/questiontablemodel.h"
#include "bank/ui/searchpanel.h"
#include "common/product.h"
#include "compose/settingsfile.h"
#include "widgets/finddialog.h"
#include "widgets/fonts.h"
#include "widgets/messagebox.h"

#include <QCloseEvent>
#include <QDir>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QStatusBar>
#include <QVBoxLayout>

namespace {

// The client area of a 1024 × 735 window with a 4-pixel frame and title bar.
const QSize ClientSize(1016, 704);
const int BottomPanelHeight = 77;
// The buttons sit 20 pixels below the panel's top, 19 pixels apart.
const QSize ButtonSize(95, 36);
const int ButtonTop = 20;
const int ButtonSpacing = 19;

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

const QString ReadFailedText =
    QStringLiteral("有题目未能读取，这些行暂时空白，再次显示时会重新读取：");

} // namespace

MainWindow::MainWindow(const QString &workingDir, QWidget *parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("MainWindow"));
    buildWindow();

    const QString bankPath = QDir(workingDir).absoluteFilePath(QStringLiteral("tkb.mdb"));
    QString error;
    if (!m_bank.open(bankPath, &error)) {
        m_openError = error;
        return;
    }
    m_model = std::make_unique<QuestionTableModel>(m_bank);
    if (!m_model->openQuestionView(&error)) {
        m_openError = error;
        return;
    }
    attachModel();
    // Fixed here: a later change of the current directory must not move it.
    m_settings = std::make_unique<SettingsFile>(QDir(workingDir).absolutePath() +
                                                QStringLiteral("/lumo.ini"));
}

MainWindow::~MainWindow()
{
    // The grid must let go of the model before the model goes.
    m_grid->setModel(nullptr);
}

void MainWindow::attachModel()
{
    m_grid->setModel(m_model.get());
    updateRowCount();
    // A row's edits are written when the row is left; a new row left empty goes.
    // Removing the current row moves the grid to another one; that is no
    // leaving, and the model is in the middle of changing its rows then.
    connect(m_model.get(), &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this] { m_rowsChanging = true; });
    connect(m_model.get(), &QAbstractItemModel::rowsRemoved, this,
            [this] { m_rowsChanging = false; });
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, m_model.get(),
            [this](const QModelIndex &, const QModelIndex &previous) {
                if (!m_rowsChanging)
                    m_model->leaveRow(previous.row());
            });
    connect(m_grid, &QuestionGrid::rowEditCancelled, m_model.get(), &QuestionTableModel::cancelRow);
    connect(m_model.get(), &QuestionTableModel::errorOccurred, this,
            [this](const QString &message) { MessageBox::showError(this, message); });
    // On the status line, not in a box: reads happen while the grid paints and scrolls.
    connect(m_model.get(), &QuestionTableModel::readErrorChanged, this,
            [this](const QString &message) {
                if (message.isEmpty())
                    statusBar()->clearMessage();
                else
                    statusBar()->showMessage(ReadFailedText + message);
            });
    connect(m_model.get(), &QAbstractItemModel::modelReset, this, &MainWindow::updateRowCount);
    connect(m_model.get(), &QAbstractItemModel::rowsInserted, this, &MainWindow::updateRowCount);
    connect(m_model.get(), &QAbstractItemModel::rowsRemoved, this, &MainWindow::updateRowCount);
    showFirstRow();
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
    m_grid = new QuestionGrid(client);
    layout->addWidget(m_searchPanel);
    layout->addWidget(m_grid, 1);

    // The bar keeps its natural width and stays centred in the panel below the grid.
    auto *bottomPanel = new QFrame(client);
    bottomPanel->setObjectName(QStringLiteral("bottomPanel"));
    bottomPanel->setFrameShape(QFrame::NoFrame);
    bottomPanel->setFixedHeight(BottomPanelHeight);
    auto *centring = new QHBoxLayout(bottomPanel);
    centring->setContentsMargins(0, 0, 0, 0);
    centring->addStretch(1);
    centring->addWidget(buildButtonBar());
    centring->addStretch(1);
    layout->addWidget(bottomPanel);

    connect(m_grid, &QuestionGrid::deleteRowRequested, this, &MainWindow::deleteQuestion);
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
    m_grid->setFocus();
}

QWidget *MainWindow::buildButtonBar()
{
    auto *bar = new QWidget;
    bar->setObjectName(QStringLiteral("buttonBar"));
    bar->setStyleSheet(QString::fromLatin1(ButtonStyle));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(0, ButtonTop, 0, BottomPanelHeight - ButtonTop - ButtonSize.height());
    row->setSpacing(ButtonSpacing);

    struct Command
    {
        const char *name;
        QString caption;
        QString icon;
        bool bankButton;
        void (MainWindow::*run)();
    };
    const Command commands[] = {
        {"importButton", QStringLiteral("导入"), QStringLiteral("import"), true,
         &MainWindow::importWorkbook},
        {"statisticsButton", QStringLiteral("统计"), QStringLiteral("stats"), true,
         &MainWindow::showStatistics},
        {"clearButton", QStringLiteral("清空"), QStringLiteral("clear"), true,
         &MainWindow::clearBank},
        {"clearFlagsButton", QStringLiteral("清除"), QStringLiteral("clearflags"), true,
         &MainWindow::clearFixedFlags},
        {"deleteButton", QStringLiteral("删除"), QStringLiteral("delete"), true,
         &MainWindow::deleteQuestion},
        {"composeButton", QStringLiteral("组卷"), QStringLiteral("compose"), false,
         &MainWindow::composePaper},
        {"aboutButton", QStringLiteral("关于"), QStringLiteral("about"), false,
         &MainWindow::showAbout},
        {"quitButton", QStringLiteral("退出"), QStringLiteral("quit"), false, &MainWindow::quit},
    };
    for (const Command &command : commands) {
        auto *button = new QPushButton(command.caption, bar);
        button->setObjectName(QString::fromLatin1(command.name));
        // At least the usual size; a longer caption widens its button.
        button->setMinimumSize(ButtonSize);
        button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        button->setFont(songFont(19));
        button->setIcon(QIcon(QStringLiteral(":/icons/") + command.icon + QStringLiteral(".svg")));
        button->setIconSize(QSize(20, 20));
        button->setProperty("bankButton", command.bankButton);
        button->setCursor(Qt::PointingHandCursor);
        connect(button, &QPushButton::clicked, this, command.run);
        row->addWidget(button);
    }
    return bar;
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // An import keeps repainting the window; it ends before the program does.
    if (m_importing) {
        event->ignore();
        return;
    }
    // The row being edited is written before the program ends. When that fails
    // (the error is shown by the model's signal) the teacher decides.
    if (m_model && !m_model->submit() &&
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
    if (!m_model)
        return;
    QString error;
    if (!m_model->setSearchText(text, &error))
        MessageBox::showError(this, error);
    m_grid->setSearchText(text);
    showFirstRow();
}

void MainWindow::showFindDialog()
{
    if (!m_findDialog) {
        m_findDialog = new FindDialog(
            [grid = m_grid](const QString &text, Qt::CaseSensitivity cs, bool backwards) {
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
    m_searchPanel->setCount(m_model ? m_model->rowCount() : 0);
}

std::unique_ptr<MainWindow> startMainWindow(const QString &workingDir)
{
    auto window = std::make_unique<MainWindow>(workingDir);
    if (window->isOpen())
        return window;
    MessageBox::showError(nullptr, window->openError());
    return nullptr;
}
