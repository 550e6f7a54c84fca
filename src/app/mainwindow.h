#pragma once

#include "bank/questionbank.h"

#include <QMainWindow>

#include <memory>

class FindDialog;
class QAction;
class HelpDialog;
class QFrame;
class QLabel;
class QPushButton;
class QuestionGrid;
class QMenu;
class QuestionTableModel;
struct BankBackup;
class SearchPanel;
class SettingsFile;

// The main window: the grid over the whole question bank and the bar of
// command buttons. It owns the bank connection, the question model and the
// settings file for the program's whole life.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    // Opens tkb.mdb and the question model in workingDir, then the settings
    // file lumo.ini there. When the bank cannot be opened the window is not
    // usable: isOpen() is false and openError() says why.
    explicit MainWindow(const QString &workingDir, QWidget *parent = nullptr);
    ~MainWindow() override;

    // Where the bank chosen in 连接 is kept, with the window state; nothing
    // stored means the bank file in the working folder. QINGHE_BANK outranks it.
    static inline const QString BankLocationKey = QStringLiteral("bank/location");

    bool isOpen() const { return m_openError.isEmpty(); }
    const QString &openError() const { return m_openError; }

    QuestionBank &bank() { return m_bank; }
    QuestionTableModel *model() const { return m_model.get(); }
    SettingsFile &settings() const { return *m_settings; }
    QuestionGrid *grid() const { return m_grid; }

public slots:
    void importWorkbook();
    void exportWorkbook();
    void showStatistics();
    void composePaper();
    void showPaperHistory();
    void clearBank();
    void clearFixedFlags();
    void deleteQuestion();
    // The whole question of the grid's current row, in a dialog.
    void editQuestion();
    void undo();
    void redo();
    void showDuplicates();
    void showAbout();
    // 连接: chooses the bank, stores the choice and opens it in this window.
    void chooseBank();
    void showHelp();
    void quit();

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void buildStatusBar();
    void addShortcuts();
    // Undo, redo, the whole question and duplicates: the grid's context menu and keys.
    void addEditActions();
    void attachEditActions();
    // Makes the question's row current, showing every row when the search hides it.
    bool goToQuestion(qint64 id);
    // What the last command did, in the status bar.
    void showStatus(const QString &text);
    void updateQuestionCount();
    // The open bank in the status bar, a server's also in the title.
    void showBankName();
    // Opens location in place of the open bank; on failure says so and keeps the open one.
    bool switchBank(const QString &location);
    void attachModel();
    void buildWindow();
    QWidget *buildButtonBar();
    QPushButton *addButton(QWidget *bar, const char *name, const QString &caption,
                           const QString &icon, bool bankButton);
    // Runs a statement that changes t with the model closed around it, then
    // shows the file's rows again from the first.
    void runBankCommand(bool (QuestionBank::*command)(QString *), const QString &done);
    void reopenModel();
    // Writes the row being edited, so a command that reads the bank sees it.
    bool writePendingEdits();
    void showFirstRow();
    void search(const QString &text);
    void showFindDialog();
    void findNext();
    void updateRowCount();
    // Copies of the bank (mainwindowbackups.cpp): one is kept before a command
    // destroys questions; false, after saying why, when it cannot be.
    bool keepBackup();
    void addRestoreMenu();
    void fillRestoreMenu(QMenu *menu);
    void restoreBackup(const BankBackup &copy);
    int questionCount() const; // -1 when it cannot be counted

    QuestionBank m_bank;
    std::unique_ptr<QuestionTableModel> m_model;
    std::unique_ptr<SettingsFile> m_settings;
    QString m_openError;
    // The bank file in the working folder: 本机题库文件 in 连接.
    QString m_bankFile;
    bool m_rowsChanging = false;
    bool m_importing = false;

    SearchPanel *m_searchPanel = nullptr;
    QuestionGrid *m_grid = nullptr;
    FindDialog *m_findDialog = nullptr;
    HelpDialog *m_helpDialog = nullptr;
    QWidget *m_buttonBar = nullptr;
    QList<QPushButton *> m_buttons;
    QAction *m_undoAction = nullptr;
    QAction *m_redoAction = nullptr;
    QLabel *m_lastActionLabel = nullptr;
    QLabel *m_bankFileLabel = nullptr;
    QLabel *m_questionCountLabel = nullptr;
};

// Program start-up after the application is made: builds the main window in
// workingDir; when the bank cannot be opened shows the engine's error and
// gives nothing, so the program ends without showing a window.
std::unique_ptr<MainWindow> startMainWindow(const QString &workingDir);
