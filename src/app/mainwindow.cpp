#include "app/mainwindow.h"

#include "app/connectdialog.h"
#include "bank/banklocation.h"
#include "bank/ui/questiongrid.h"
#include "bank/ui/questiontablemodel.h"
#include "bank/ui/searchpanel.h"
#include "common/product.h"
#include "compose/settingsfile.h"
#include "widgets/finddialog.h"
#include "widgets/fonts.h"
#include "widgets/messagebox.h"

#include "widgets/windowstate.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QSettings>
#include <QShortcut>
#include <QStatusBar>
#include <QUndoStack>
#include <QVBoxLayout>

namespace {

// The client area of a 1024 × 735 window with a 4-pixel frame and title bar.
const QSize ClientSize(1016, 704);
const int BottomPanelHeight = 77;
// The buttons sit 20 pixels below the panel's top, 19 pixels apart.
const QSize ButtonSize(95, 36);
const int ButtonTop = 20;
const int ButtonSpacing = 19;

const QString WindowKey = QStringLiteral("mainWindow");
const QString ColumnsKey = QStringLiteral("mainWindow/gridColumns");

// The five bank buttons have a face of the desktop's base colour and a dark
// blue frame (the highlight colour on a dark desktop, where dark blue would
// vanish); the others keep the usual face. Every button lights up under the mouse.
QString buttonStyle(const QPalette &colours)
{
    const QColor face = colours.color(QPalette::Base);
    const QColor highlight = colours.color(QPalette::Highlight);
    const QColor frame = face.lightness() > 128 ? QColor(0, 60, 116) : highlight;
    const auto mix = [&](int percent) {
        return QColor::fromRgbF(face.redF() + (highlight.redF() - face.redF()) * percent / 100,
                                face.greenF() +
                                    (highlight.greenF() - face.greenF()) * percent / 100,
                                face.blueF() + (highlight.blueF() - face.blueF()) * percent / 100)
            .name();
    };
    return QStringLiteral(R"(
QPushButton[bankButton="true"] {
    background: %1;
    color: %2;
    border: 1px solid %3;
    border-radius: 3px;
    padding: 0 1px;
}
QPushButton[bankButton="true"]:hover { background: %4; border-color: %5; }
QPushButton[bankButton="true"]:pressed { background: %6; }
QPushButton[bankButton="true"]:focus { border-width: 2px; }
)")
        .arg(face.name(), colours.color(QPalette::Text).name(), frame.name(), mix(12),
             highlight.name(), mix(25));
}

const QString ReadFailedText =
    QStringLiteral("有题目未能读取，这些行暂时空白，再次显示时会重新读取：");

} // namespace

MainWindow::MainWindow(const QString &workingDir, QWidget *parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("MainWindow"));
    buildWindow();

    m_bankFile = QDir(workingDir).absoluteFilePath(QStringLiteral("tkb.mdb"));
    const QString bankPath = BankLocation::resolve(
        QString(), WindowState::open()->value(BankLocationKey).toString(), m_bankFile);
    QString error;
    // Only an upgrade that takes long reports progress (a large bank getting
    // its search index): the dialog comes up then.
    std::unique_ptr<QProgressDialog> progress;
    const bool opened = m_bank.open(bankPath, &error, [&](int percent) {
        if (!progress) {
            progress = std::make_unique<QProgressDialog>(
                QStringLiteral("正在为搜索建立索引，只需这一次…"), QString(), 0, 100, this);
            progress->setWindowTitle(ProductTitle);
            progress->setWindowModality(Qt::ApplicationModal);
            progress->setMinimumDuration(500);
        }
        progress->setValue(percent);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    });
    progress.reset();
    if (!opened) {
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
    showBankName();
    m_grid->setColumnLayout(WindowState::open()->value(ColumnsKey).toStringList());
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
    // Counting the file is a query: done when rows go or all come anew, not
    // for every page of rows the grid fetches.
    connect(m_model.get(), &QAbstractItemModel::modelReset, this, &MainWindow::updateQuestionCount);
    connect(m_model.get(), &QAbstractItemModel::rowsRemoved, this,
            &MainWindow::updateQuestionCount);
    updateQuestionCount();
    attachEditActions();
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

    buildStatusBar();
    addShortcuts();
    addEditActions();
    setTabOrder(m_searchPanel, m_grid);
    setTabOrder(m_grid, m_buttons.constFirst());
    for (qsizetype i = 1; i < m_buttons.size(); ++i)
        setTabOrder(m_buttons.at(i - 1), m_buttons.at(i));

    connect(m_grid, &QuestionGrid::deleteRowRequested, this, &MainWindow::deleteQuestion);
    connect(m_searchPanel, &SearchPanel::searchRequested, this, &MainWindow::search);
    connect(m_searchPanel, &SearchPanel::findDialogRequested, this, &MainWindow::showFindDialog);
    auto *find = new QShortcut(QKeySequence::Find, this);
    connect(find, &QShortcut::activated, this, &MainWindow::showFindDialog);
    auto *findAgain = new QShortcut(QKeySequence::FindNext, this);
    connect(findAgain, &QShortcut::activated, this, &MainWindow::findNext);

    setCentralWidget(client);
    // Narrower than the button bar would cut buttons off.
    setMinimumWidth(bottomPanel->minimumSizeHint().width());
    WindowState::restoreWindow(this, WindowKey, ClientSize);
    m_grid->setFocus();
}

void MainWindow::buildStatusBar()
{
    QStatusBar *bar = statusBar();
    bar->setObjectName(QStringLiteral("statusBar"));
    m_lastActionLabel = new QLabel(bar);
    m_lastActionLabel->setObjectName(QStringLiteral("lastActionLabel"));
    m_lastActionLabel->setAccessibleName(QStringLiteral("上一操作"));
    m_bankFileLabel = new QLabel(bar);
    m_bankFileLabel->setObjectName(QStringLiteral("bankFileLabel"));
    m_bankFileLabel->setAccessibleName(QStringLiteral("题库文件"));
    m_bankFileLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_questionCountLabel = new QLabel(bar);
    m_questionCountLabel->setObjectName(QStringLiteral("questionCountLabel"));
    m_questionCountLabel->setAccessibleName(QStringLiteral("题库题数"));
    bar->addWidget(m_lastActionLabel, 1);
    bar->addPermanentWidget(m_bankFileLabel);
    bar->addPermanentWidget(m_questionCountLabel);
}

void MainWindow::addShortcuts()
{
    struct Shortcut
    {
        QList<QKeySequence> keys;
        void (MainWindow::*run)();
    };
    const Shortcut shortcuts[] = {
        {{QKeySequence(Qt::CTRL | Qt::Key_O)}, &MainWindow::importWorkbook},
        {{QKeySequence(Qt::CTRL | Qt::Key_P), QKeySequence(Qt::Key_F5)}, &MainWindow::composePaper},
        {{QKeySequence(Qt::CTRL | Qt::Key_Q)}, &MainWindow::quit},
        {{QKeySequence(Qt::Key_F1)}, &MainWindow::showHelp},
    };
    for (const Shortcut &shortcut : shortcuts) {
        auto *action = new QAction(this);
        action->setShortcuts(shortcut.keys);
        connect(action, &QAction::triggered, this, shortcut.run);
        addAction(action);
    }
}

void MainWindow::showStatus(const QString &text)
{
    m_lastActionLabel->setText(text);
}

void MainWindow::updateQuestionCount()
{
    const int total = questionCount();
    m_questionCountLabel->setText(total >= 0 ? QStringLiteral("题库共 %1 题").arg(total)
                                             : QString());
}

QWidget *MainWindow::buildButtonBar()
{
    auto *bar = new QWidget;
    bar->setObjectName(QStringLiteral("buttonBar"));
    bar->setStyleSheet(buttonStyle(palette()));
    m_buttonBar = bar;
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
        QString description;
    };
    const Command commands[] = {
        {"importButton", QStringLiteral("导入(&I)"), QStringLiteral("import"), true,
         &MainWindow::importWorkbook,
         QStringLiteral("从 Excel 工作簿导入题目 (Ctrl+O)；右键可导出题库 (Ctrl+E) 或恢复备份")},
        {"statisticsButton", QStringLiteral("统计(&S)"), QStringLiteral("stats"), true,
         &MainWindow::showStatistics, QStringLiteral("按题型和知识点统计题数")},
        {"clearButton", QStringLiteral("清空(&K)"), QStringLiteral("clear"), true,
         &MainWindow::clearBank, QStringLiteral("删除题库中的全部题目")},
        {"clearFlagsButton", QStringLiteral("清除(&F)"), QStringLiteral("clearflags"), true,
         &MainWindow::clearFixedFlags, QStringLiteral("清除所有题目的固定组卷标记")},
        {"deleteButton", QStringLiteral("删除(&D)"), QStringLiteral("delete"), true,
         &MainWindow::deleteQuestion, QStringLiteral("删除当前题目 (Delete)")},
        {"composeButton", QStringLiteral("组卷(&P)"), QStringLiteral("compose"), false,
         &MainWindow::composePaper, QStringLiteral("设置并生成试卷 (Ctrl+P, F5)")},
        {"papersButton", QStringLiteral("试卷记录"), QStringLiteral("papers"), false,
         &MainWindow::showPaperHistory, QStringLiteral("查看、重印或删除已生成的试卷")},
        {"aboutButton", QStringLiteral("关于(&A)"), QStringLiteral("about"), false,
         &MainWindow::showAbout, QStringLiteral("版本、许可证和文件位置")},
        {"quitButton", QStringLiteral("退出(&X)"), QStringLiteral("quit"), false, &MainWindow::quit,
         QStringLiteral("退出程序 (Ctrl+Q)")},
    };
    for (const Command &command : commands) {
        auto *button = new QPushButton(command.caption, bar);
        button->setObjectName(QString::fromLatin1(command.name));
        // The caption without its mnemonic is what a screen reader says.
        button->setAccessibleName(QString(command.caption).remove(QStringLiteral("&")));
        button->setAccessibleDescription(command.description);
        button->setToolTip(command.description);
        m_buttons.append(button);
        // At least the usual size; a longer caption widens its button.
        button->setMinimumSize(ButtonSize);
        button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        button->setFont(songFont(19));
        button->setIcon(QIcon(QStringLiteral(":/icons/") + command.icon + QStringLiteral(".svg")));
        button->setIconSize(QSize(16, 16));
        button->setProperty("bankButton", command.bankButton);
        button->setCursor(Qt::PointingHandCursor);
        connect(button, &QPushButton::clicked, this, command.run);
        row->addWidget(button);
    }
    // The bar keeps its eight buttons; the way out of the bank sits beside the way in.
    QPushButton *importButton = m_buttons.constFirst();
    auto *exportAction = new QAction(QStringLiteral("导出到 Excel 工作簿(&E)…"), importButton);
    exportAction->setObjectName(QStringLiteral("exportAction"));
    exportAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    connect(exportAction, &QAction::triggered, this, &MainWindow::exportWorkbook);
    importButton->addAction(exportAction);
    importButton->setContextMenuPolicy(Qt::ActionsContextMenu);
    // Which bank the program works on is chosen beside 关于, which shows it.
    QPushButton *aboutButton = bar->findChild<QPushButton *>(QStringLiteral("aboutButton"));
    auto *connectAction = new QAction(QStringLiteral("连接题库(&L)…"), aboutButton);
    connectAction->setObjectName(QStringLiteral("connectAction"));
    connect(connectAction, &QAction::triggered, this, &MainWindow::chooseBank);
    aboutButton->addAction(connectAction);
    aboutButton->setContextMenuPolicy(Qt::ActionsContextMenu);
    addRestoreMenu();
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
    WindowState::saveWindow(this, WindowKey);
    WindowState::open()->setValue(ColumnsKey, m_grid->columnLayout());
    QMainWindow::closeEvent(event);
}

void MainWindow::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::PaletteChange && m_buttonBar)
        m_buttonBar->setStyleSheet(buttonStyle(palette()));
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
    // A server chosen in 连接 that cannot be reached must not lock the
    // teacher out: the bank file here is one answer away.
    const QString stored = WindowState::open()->value(MainWindow::BankLocationKey).toString();
    if (BankLocation::isServer(stored) &&
        qEnvironmentVariable(BankLocation::EnvironmentVariable).trimmed().isEmpty()) {
        if (MessageBox::show(nullptr, QMessageBox::Warning, ProductTitle,
                             window->openError() + QStringLiteral("\n\n改为打开本机的题库文件吗？"),
                             QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes) {
            WindowState::open()->remove(MainWindow::BankLocationKey);
            return startMainWindow(workingDir);
        }
        return nullptr;
    }
    MessageBox::showError(nullptr, window->openError());
    return nullptr;
}

void MainWindow::showBankName()
{
    const QString location = m_bank.path();
    const bool server = BankLocation::isServer(location);
    m_bankFileLabel->setText(server ? BankLocation::displayName(location)
                                    : QDir::toNativeSeparators(location));
    setWindowTitle(server
                       ? ProductTitle + QStringLiteral(" - ") + BankLocation::displayName(location)
                       : ProductTitle);
}

void MainWindow::chooseBank()
{
    if (!m_model)
        return;
    ConnectDialog dialog(m_bank.path(), m_bankFile, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QString chosen = dialog.location();
    if (chosen != m_bank.path() && !switchBank(chosen))
        return;
    // Kept only once it opened; the bank file here is what opens when nothing is stored.
    const auto settings = WindowState::open();
    if (chosen == m_bankFile)
        settings->remove(BankLocationKey);
    else
        settings->setValue(BankLocationKey, chosen);
}

bool MainWindow::switchBank(const QString &location)
{
    QString error;
    // Closing writes the row being edited; if that fails, the bank stays.
    if (!m_model->close(&error)) {
        MessageBox::showError(this, error);
        return false;
    }
    const QString previous = m_bank.path();
    const bool opened = m_bank.open(location, &error);
    if (!opened) {
        MessageBox::showError(this, error);
        m_bank.open(previous, &error);
    }
    // What could be undone was done in the other bank.
    m_model->undoStack()->clear();
    reopenModel();
    updateQuestionCount();
    showBankName();
    showStatus(QStringLiteral("已打开题库 ") + BankLocation::displayName(m_bank.path()));
    return opened;
}
