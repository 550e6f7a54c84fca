#pragma once

#include "bank/questionbank.h"

#include <QMainWindow>

#include <memory>

class FindDialog;
class QFrame;
class QLabel;
class QPushButton;
class QuestionGrid;
class QuestionTableModel;
class SearchPanel;
class SettingsFile;

// The main window: the grid over the whole question bank and the bar of
// command buttons. It owns the bank connection, the question view and the
// settings file for the program's whole life.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    // Opens tkb.mdb and the question view in workingDir, then (FormCreate)
    // the settings file lumo.ini there. When the bank cannot be opened the
    // window is not usable: isOpen() is false and openError() says why.
    explicit MainWindow(const QString &workingDir, QWidget *parent = nullptr);
    ~MainWindow() override;

    bool isOpen() const { return m_openError.isEmpty(); }
    const QString &openError() const { return m_openError; }

    QuestionBank &bank() { return AC; }
    QuestionTableModel *questionView() const { return aq_t.get(); }
    SettingsFile &settings() const { return *g_ini; }
    QuestionGrid *grid() const { return DBGridEh1; }

public slots:
    void btn_imp_xlsClick();
    void btn_tjClick();
    void btn_juanClick();
    void btn_ClearClick();
    void btn_clearJuanClick();
    void btn_DeleteClick();
    void btn_aboutClick();
    void btn_quitClick();
    // Keeps the button bar centred in the bottom panel.
    void FormResize();

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormCreate(const QString &workingDir);
    void buildWindow();
    QPushButton *addButton(const char *name, const QString &caption, int left, const QString &icon,
                           bool bankButton);
    // Runs a statement that changes t with the view closed around it, then
    // shows the file's rows again from the first.
    void runBankCommand(bool (QuestionBank::*command)(QString *));
    void reopenView();
    // Writes the row being edited, so a command that reads the bank sees it.
    bool writePendingEdits();
    void showFirstRow();
    void deleteCurrentRow();
    void search(const QString &text);
    void showFindDialog();
    void findNext();
    void updateRowCount();

    QuestionBank AC;
    std::unique_ptr<QuestionTableModel> aq_t;
    std::unique_ptr<SettingsFile> g_ini;
    QString m_openError;
    bool m_rowsChanging = false;
    bool m_importing = false;

    SearchPanel *m_searchPanel = nullptr;
    QuestionGrid *DBGridEh1 = nullptr;
    FindDialog *m_findDialog = nullptr;
    QFrame *pnl_bottom = nullptr;
    QFrame *pnl_btns = nullptr;
    QPushButton *btn_imp_xls = nullptr;
    QPushButton *btn_tj = nullptr;
    QPushButton *btn_Clear = nullptr;
    QPushButton *btn_clearJuan = nullptr;
    QPushButton *btn_Delete = nullptr;
    QPushButton *btn_juan = nullptr;
    QPushButton *btn_about = nullptr;
    QPushButton *btn_quit = nullptr;
};

// Program start-up after the application is made: builds the main window in
// workingDir; when the bank cannot be opened shows the engine's error and
// gives nothing, so the program ends without showing a window.
std::unique_ptr<MainWindow> startMainWindow(const QString &workingDir);
