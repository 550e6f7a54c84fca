// The main window's commands that open dialogs: 统计 and 组卷.
#include "app/mainwindow.h"
#include "app/paperopener.h"
#include "bank/ui/questiongrid.h"
#include "bank/ui/questiontablemodel.h"
#include "compose/docxread.h"
#include "compose/settingsfile.h"
#include "widgets/filedialog.h"
#include "widgets/messagebox.h"

#include "nextdialog.h"
#include "shownwindow.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

// Builds one test question from its number, stem and type code, with 细胞 as the knowledge point and
// A as the answer. Only type codes below 2 get the three options 甲, 乙 and 丙; other types leave A
// to C as a default Question has them.
Question question(const QString &number, const QString &stem, int type)
{
    Question q;
    q.题号 = number;
    q.题干 = stem;
    if (type < 2) {
        q.A = QStringLiteral("甲");
        q.B = QStringLiteral("乙");
        q.C = QStringLiteral("丙");
    }
    q.答案 = QStringLiteral("A");
    q.知识点 = QStringLiteral("细胞");
    q.题型 = type;
    return q;
}

} // namespace

// Every test here opens a main window over a fresh temporary folder that init has filled with a
// six-question bank. Message boxes, file dialogs and paper opening go through the MessageBox,
// FileDialog and PaperOpener hooks, so each command runs without a click and the tests read back
// what was shown.
class TestCommands : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void testImportAnsweredYesThenCancelledChangesNothing();
    void testImportAddsTheSampleWorkbookAndRestoresTheCaption();
    void testImportOfAnUnreadableFileAfterYesKeepsTheOldBank();
    void testExportThenImportAsksOnceAndSkipsTheDuplicates();
    void testStatisticsOpensOnTheFirstGroupingWithTheBanksCounts();
    void testComposeCancelledInTheSettingsDialogMakesNoPaper();
    void testComposeWithoutAWordProcessorSaysWhatToInstallAndSaves_data();
    void testComposeWithoutAWordProcessorSaysWhatToInstallAndSaves();
    void testComposeOpensThePaperWithAFlagJustSetInTheGrid();
    void testComposeThatFailsShowsWhyAndOpensNoPaper();
    void testComposeOnATooLargeSettingsFileSaysSoBeforeTheDialog();
    void testComposeOpensEveryVersionThenTheKey();
    void testComposeSavesEveryVersionAndTheKeyWithoutAWordProcessor();
    void testComposeAsksOnceBeforeReplacingFilesBesideTheChosenOne_data();
    void testComposeAsksOnceBeforeReplacingFilesBesideTheChosenOne();

private:
    // The window is opened on the temporary folder, so it finds the tkb.mdb that init created
    // there, and the compose tests look for the lumo.ini it writes in the same place.
    std::unique_ptr<MainWindow> openWindow() { return showMainWindow(m_dir->path()); }

    // Made again in init and dropped in cleanup, so no test sees another test's bank, settings
    // file or written papers; a QTemporaryDir removes its folder with everything in it when
    // destroyed.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestCommands::init()
{
    forgetWindowState();
    MessageBox::reset();
    // Answers every box that comes up, so none is left waiting for a click.
    MessageBox::setNextAnswer(QMessageBox::Ok);
    // While papers are caught, each composed paper's path lands in PaperOpener::caught() instead
    // of being opened. Tests that switch this off expect the box saying no word processor was
    // found.
    PaperOpener::catchPapers(true);
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // The bank is created first and then opened separately to add the questions; any failure fills
    // error, which QVERIFY2 prints.
    const QString path = m_dir->filePath(QStringLiteral("tkb.mdb"));
    QString error;
    QVERIFY2(QuestionBank::create(path, &error), qPrintable(error));
    QuestionBank bank;
    QVERIFY2(bank.open(path, &error), qPrintable(error));
    // For i from 1 to 6, i % 2 gives type codes 1, 0, 1, 0, 1, 0. The bank holds three questions
    // of each code, and question 3 is code 1, the 多选 one the flag test marks.
    for (int i = 1; i <= 6; ++i) {
        const Question q = question(QString::number(i), QStringLiteral("第%1题").arg(i), i % 2);
        QVERIFY2(bank.appendQuestion(q, &error), qPrintable(error));
    }
}

void TestCommands::cleanup()
{
    // Answers left queued by a test that stopped early would otherwise be handed to the boxes of
    // the next test.
    MessageBox::reset();
    m_dir.reset();
}

// Answering Yes to emptying the bank, then cancelling the file dialog, must leave all six
// questions.
void TestCommands::testImportAnsweredYesThenCancelledChangesNothing()
{
    const auto w = openWindow();
    QVERIFY(w);
    // This clears the Ok queued in init and any box recorded while the window opened, so the count
    // below covers only the import command.
    MessageBox::reset();
    MessageBox::setNextAnswer(QMessageBox::Yes);
    // An empty file name is how these tests cancel the file dialog.
    FileDialog::setNextFileName(QString());
    w->findChild<QPushButton *>(QStringLiteral("importButton"))->click();
    // One box means the cancel produced neither an error box nor a success box after the question.
    QCOMPARE(MessageBox::shown().size(), 1);
    const MessageBox::Shown &question = MessageBox::shown().first();
    QCOMPARE(question.text, QStringLiteral("导入前是否删除现存所有记录？"));
    QCOMPARE(question.title, QString());
    QCOMPARE(question.icon, QMessageBox::Information);
    QCOMPARE(question.buttons, QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(w->model()->rowCount(), 6);
}

// The answers come in the order the boxes come up: No keeps the six questions, and Ok closes the
// success report.
void TestCommands::testImportAddsTheSampleWorkbookAndRestoresTheCaption()
{
    const auto w = openWindow();
    QVERIFY(w);
    MessageBox::reset();
    MessageBox::setNextAnswer(QMessageBox::No);
    MessageBox::setNextAnswer(QMessageBox::Ok);
    FileDialog::setNextFileName(
        QStringLiteral(QINGHE_TEST_DATA_DIR "/../../examples/示例题库.xlsx"));
    // The window repaints while importing; a close request then is refused.
    QTimer::singleShot(0, w.get(), [&w] { w->close(); });
    w->findChild<QPushButton *>(QStringLiteral("importButton"))->click();
    // The window is still visible, so the close request queued at 136 was refused while the import
    // ran.
    QVERIFY(w->isVisible());
    QCOMPARE(MessageBox::shown().size(), 2);
    QCOMPARE(MessageBox::shown().last().text, QStringLiteral("已成功导入 40 条记录！"));
    QCOMPARE(w->windowTitle(), QStringLiteral("青禾组卷"));
    // That is the six questions from init plus the 40 from the sample workbook.
    QCOMPARE(w->model()->rowCount(), 46);
    // After the import the grid's current cell goes back to the first row.
    QCOMPARE(w->grid()->currentIndex().row(), 0);
}

// Exports the bank, then imports the same file while keeping the bank. Every row is then a
// duplicate, and the program asks about duplicates only once for the whole file.
void TestCommands::testExportThenImportAsksOnceAndSkipsTheDuplicates()
{
    const auto w = openWindow();
    QVERIFY(w);
    MessageBox::reset();
    FileDialog::reset();
    // The name is given without an extension. The import at 163 opens the name with .xlsx added,
    // which shows that the export adds the extension of its filter.
    const QString exported = m_dir->filePath(QStringLiteral("题库"));
    FileDialog::setNextFileName(exported);
    MessageBox::setNextAnswer(QMessageBox::Ok);
    w->findChild<QAction *>(QStringLiteral("exportAction"))->trigger();
    QCOMPARE(FileDialog::shown().last().filter, QStringLiteral("Excel 工作簿 (*.xlsx)"));
    QCOMPARE(MessageBox::shown().last().text, QStringLiteral("已导出 6 条记录。"));

    MessageBox::reset();
    MessageBox::setNextAnswer(QMessageBox::No);  // keep the bank
    MessageBox::setNextAnswer(QMessageBox::Yes); // skip the duplicates
    MessageBox::setNextAnswer(QMessageBox::Ok);
    FileDialog::setNextFileName(exported + QStringLiteral(".xlsx"));
    w->findChild<QPushButton *>(QStringLiteral("importButton"))->click();
    // Three boxes: the question about emptying, the single question about duplicates and the
    // result report.
    QCOMPARE(MessageBox::shown().size(), 3);
    QCOMPARE(MessageBox::shown().at(1).buttons, QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(MessageBox::shown().last().text,
             QStringLiteral("已成功导入 0 条记录！\n已跳过 6 条重复的记录。"));
    // All six imported rows were skipped, so the bank stays at six.
    QCOMPARE(w->model()->rowCount(), 6);
}

// Writes comma-separated text into a file with a workbook's extension, so the import fails on its
// first row after the bank has been allowed to be emptied.
void TestCommands::testImportOfAnUnreadableFileAfterYesKeepsTheOldBank()
{
    const QString notAWorkbook = m_dir->filePath(QStringLiteral("questions.xlsx"));
    QFile file(notAWorkbook);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("题号,题干\n1,<b>x</b>\n");
    file.close();

    const auto w = openWindow();
    QVERIFY(w);
    MessageBox::reset();
    MessageBox::setNextAnswer(QMessageBox::Yes);
    MessageBox::setNextAnswer(QMessageBox::Ok);
    FileDialog::setNextFileName(notAWorkbook);
    w->findChild<QPushButton *>(QStringLiteral("importButton"))->click();
    QCOMPARE(MessageBox::shown().size(), 2);
    // The error names row 0 and carries the details in the box's detail text.
    QCOMPARE(MessageBox::shown().last().text, QStringLiteral("在导入到第0行时发生错误，请检查!！"));
    QVERIFY(!MessageBox::shown().last().details.isEmpty());
    QCOMPARE(w->windowTitle(), QStringLiteral("青禾组卷"));
    // The failed import costs none of the six old questions, even though the answer to emptying
    // was Yes.
    QCOMPARE(w->model()->rowCount(), 6);
}

// The callback reads the statistics dialog while it is up: the grouping it starts on and the first
// row of its table.
void TestCommands::testStatisticsOpensOnTheFirstGroupingWithTheBanksCounts()
{
    const auto w = openWindow();
    QVERIFY(w);
    QString grouping;
    QStringList firstRow;
    onNextDialog([&](QDialog *dialog) {
        grouping = dialog->findChild<QComboBox *>(QStringLiteral("groupingBox"))->currentText();
        const auto *grid = dialog->findChild<QTableView *>(QStringLiteral("grid"));
        for (int c = 0; c < grid->model()->columnCount(); ++c)
            firstRow << grid->model()->index(0, c).data().toString();
    });
    w->findChild<QPushButton *>(QStringLiteral("statisticsButton"))->click();
    QCOMPARE(grouping, QStringLiteral("题型"));
    // The first group is 单选 with a count of 3, matching the three type-0 questions init added.
    QCOMPARE(firstRow, (QStringList{QStringLiteral("单选"), QStringLiteral("3")}));
    QVERIFY(MessageBox::shown().isEmpty());
}

// The settings dialog is shown but not confirmed, so no paper, message or settings file may
// follow.
void TestCommands::testComposeCancelledInTheSettingsDialogMakesNoPaper()
{
    const auto w = openWindow();
    QVERIFY(w);
    bool shown = false;
    onNextDialog([&](QDialog *dialog) { shown = dialog->objectName() == u"frm_set"; });
    w->findChild<QPushButton *>(QStringLiteral("composeButton"))->click();
    QVERIFY(shown);
    QVERIFY(PaperOpener::caught().isEmpty());
    QVERIFY(MessageBox::shown().isEmpty());
    // Unlike the confirmed case at 262, backing out of the dialog writes no lumo.ini.
    QVERIFY(!QFile::exists(m_dir->filePath(QStringLiteral("lumo.ini"))));
}

// Each row gives the answer to the no-word-processor box, the name chosen in the save dialog and
// the file that should then exist. In the "saved" row, Save with 试卷 writes 试卷.docx. In "declined",
// Cancel means no save dialog at all. In "file dialog cancelled", Save is followed by an empty
// name.
void TestCommands::testComposeWithoutAWordProcessorSaysWhatToInstallAndSaves_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("chosenFile");
    QTest::addColumn<QString>("written");
    QTest::newRow("saved") << int(QMessageBox::Save) << "试卷"
                           << "试卷.docx";
    QTest::newRow("declined") << int(QMessageBox::Cancel) << ""
                              << "";
    QTest::newRow("file dialog cancelled") << int(QMessageBox::Save) << ""
                                           << "";
}

void TestCommands::testComposeWithoutAWordProcessorSaysWhatToInstallAndSaves()
{
    QFETCH(int, answer);
    QFETCH(QString, chosenFile);
    QFETCH(QString, written);
    // With papers no longer caught, composing looks for a real word processor. These rows expect
    // none to be found on the test machine.
    PaperOpener::catchPapers(false);
    const auto w = openWindow();
    QVERIFY(w);
    MessageBox::reset();
    MessageBox::setNextAnswer(QMessageBox::StandardButton(answer));
    FileDialog::reset();
    // An empty chosenFile becomes a null name, which the file dialog hook treats as cancelled.
    FileDialog::setNextFileName(chosenFile.isEmpty() ? QString() : m_dir->filePath(chosenFile));
    // Pressing btn_ok confirms the settings dialog as it stands, so the paper is built from the
    // default settings.
    onNextDialog([](QDialog *) {}, QStringLiteral("btn_ok"));
    w->findChild<QPushButton *>(QStringLiteral("composeButton"))->click();

    QVERIFY(PaperOpener::caught().isEmpty());
    // In every row the only box is the one offering to save. A declined offer or a cancelled file
    // dialog adds no further box.
    QCOMPARE(MessageBox::shown().size(), 1);
    const MessageBox::Shown &box = MessageBox::shown().first();
    QCOMPARE(box.title, QStringLiteral("Word连接失败"));
    QVERIFY2(box.text.startsWith(
                 QStringLiteral("未找到文字处理程序：请安装 LibreOffice Writer（或 WPS）")),
             qPrintable(box.text));
    QVERIFY(box.buttons.testFlag(QMessageBox::Save));
    // The settings confirmed in the dialog stay stored.
    QVERIFY(QFile::exists(m_dir->filePath(QStringLiteral("lumo.ini"))));
    // The declined and cancelled rows only check that no paper reached the folder.
    if (written.isEmpty()) {
        QVERIFY(!QFile::exists(m_dir->filePath(QStringLiteral("试卷.docx"))));
        return;
    }
    // The save dialog was shown exactly once, with the Word filter.
    QCOMPARE(FileDialog::shown().size(), 1);
    QCOMPARE(FileDialog::shown().first().filter, QStringLiteral("Word 文档 (*.docx)"));
    QString error;
    const auto paragraphs = readDocxParagraphs(m_dir->filePath(written), &error);
    // Reading the file back as a .docx with at least one paragraph shows a real document was
    // saved, not an empty file.
    QVERIFY2(paragraphs && !paragraphs->isEmpty(), qPrintable(error));
}

void TestCommands::testComposeOpensThePaperWithAFlagJustSetInTheGrid()
{
    const auto w = openWindow();
    QVERIFY(w);
    SettingsFile &ini = w->settings();
    // No random questions: only flagged ones reach the paper.
    for (int type = 0; type < QuestionTypeCount; ++type)
        QVERIFY(ini.writeInteger(QStringLiteral("random_t%1").arg(type), 0));

    // Flag question 3 (多选) and stay on its row: the edit is not yet written.
    QuestionTableModel *view = w->model();
    // Row 2 holds question 3. The Fixed column's check state is the flag that puts a question on
    // every paper.
    const QModelIndex flag = view->index(2, QuestionTableModel::Fixed);
    // The current cell stays on the flagged row, so composing has to pick up an edit the grid has
    // not yet written.
    w->grid()->setCurrentIndex(flag);
    QVERIFY(view->setData(flag, Qt::Checked, Qt::CheckStateRole));

    onNextDialog(
        [](QDialog *dialog) {
            // One random 多选 question besides the flagged one.
            auto *random = dialog->findChild<QLineEdit *>(QStringLiteral("random_t1"));
            // With every random count set to 0 before the dialog, this field adds exactly one
            // random 多选 question.
            random->setText(QStringLiteral("1"));
        },
        QStringLiteral("btn_ok"));
    w->findChild<QPushButton *>(QStringLiteral("composeButton"))->click();

    QVERIFY2(
        MessageBox::shown().isEmpty(),
        qPrintable(MessageBox::shown().isEmpty() ? QString() : MessageBox::shown().first().text));
    QCOMPARE(PaperOpener::caught().size(), 1);
    QString error;
    const auto paragraphs = readDocxParagraphs(PaperOpener::caught().first(), &error);
    QVERIFY2(paragraphs, qPrintable(error));
    QStringList texts;
    for (const DocxParagraph &p : *paragraphs)
        texts << p.text();
    // The section heading counts 2 多选 questions: the flagged one plus the one random one.
    QVERIFY2(texts.contains(QStringLiteral("一、多选(共2题，每题0分，共0分)")),
             qPrintable(texts.join(u'|')));
    // The flagged question's stem 第3题 appears somewhere in the paper.
    QVERIFY2(texts.join(u'|').contains(QStringLiteral("第3题")), qPrintable(texts.join(u'|')));
}

void TestCommands::testComposeThatFailsShowsWhyAndOpensNoPaper()
{
    const auto w = openWindow();
    QVERIFY(w);
    // Another program takes the question table away after the dialog counted it.
    onNextDialog(
        [this](QDialog *) {
            // A second connection, under its own name, changes the file behind the window's back
            // while the settings dialog is up. The window's own connection is left as it was.
            QSqlDatabase db =
                QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
            db.setDatabaseName(m_dir->filePath(QStringLiteral("tkb.mdb")));
            QVERIFY(db.open());
            // Renaming table t leaves the bank without the table the compose step reads, so
            // composing fails after the dialog has been confirmed.
            QVERIFY(QSqlQuery(db).exec(QStringLiteral("alter table t rename to t_moved")));
        },
        QStringLiteral("btn_ok"));
    w->findChild<QPushButton *>(QStringLiteral("composeButton"))->click();
    // The QSqlDatabase made inside the callback has gone out of scope by now, so the named
    // connection can be removed without copies still open.
    QSqlDatabase::removeDatabase(QStringLiteral("other"));

    QVERIFY(PaperOpener::caught().isEmpty());
    QCOMPARE(MessageBox::shown().size(), 1);
    // The driver's own text, "no such table", reaches the box, so the user sees why composing
    // failed.
    QVERIFY2(MessageBox::shown().first().text.contains(QStringLiteral("no such table")),
             qPrintable(MessageBox::shown().first().text));
    // No busy cursor is left behind when composing stops on an error.
    QVERIFY(!QApplication::overrideCursor());
}

void TestCommands::testComposeOnATooLargeSettingsFileSaysSoBeforeTheDialog()
{
    const auto w = openWindow();
    QVERIFY(w);
    // Grown after the window opened its settings file: the next command sees it.
    QByteArray content = "[Option]\r\nsjmc=t\r\n";
    // The header plus MaxFileSize semicolons makes the file longer than SettingsFile::MaxFileSize
    // by the header's length.
    content += QByteArray(SettingsFile::MaxFileSize, ';');
    QFile ini(m_dir->filePath(QStringLiteral("lumo.ini")));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    QCOMPARE(ini.write(content), content.size());
    ini.close();

    // A dialog shown all the same is closed, so the test fails rather than waits.
    QTimer closer;
    connect(&closer, &QTimer::timeout, [] {
        if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
            dialog->reject();
    });
    // The timer checks every 50 ms and rejects whatever modal dialog is active.
    closer.start(50);
    w->findChild<QPushButton *>(QStringLiteral("composeButton"))->click();
    QVERIFY(PaperOpener::caught().isEmpty());
    QCOMPARE(MessageBox::shown().size(), 1);
    // The message names the settings file by the same path the test wrote and says it is too large
    // (过大).
    QVERIFY2(MessageBox::shown().first().text.startsWith(QStringLiteral("设置文件 ") +
                                                         ini.fileName() + QStringLiteral(" 过大")),
             qPrintable(MessageBox::shown().first().text));
    QVERIFY(ini.open(QIODevice::ReadOnly));
    // The file is left byte for byte as written; the refused command neither trims nor rewrites
    // it.
    QCOMPARE(ini.readAll(), content);
}

void TestCommands::testComposeOpensEveryVersionThenTheKey()
{
    const auto w = openWindow();
    QVERIFY(w);
    SettingsFile &ini = w->settings();
    // Settings written through the window's own SettingsFile: the paper title 期中, two versions,
    // and an answer key.
    QVERIFY(ini.writeString(QStringLiteral("sjmc"), QStringLiteral("期中")));
    QVERIFY(ini.writeInteger(QStringLiteral("versions"), 2));
    QVERIFY(ini.writeBool(QStringLiteral("answerKey"), true));
    // The dialog is confirmed unchanged, so the values written above are the ones used.
    onNextDialog([](QDialog *) {}, QStringLiteral("btn_ok"));
    w->findChild<QPushButton *>(QStringLiteral("composeButton"))->click();

    QVERIFY(MessageBox::shown().isEmpty());
    const QStringList &opened = PaperOpener::caught();
    QStringList names;
    QStringList titles;
    for (const QString &path : opened) {
        names << QFileInfo(path).fileName();
        QString error;
        const auto paragraphs = readDocxParagraphs(path, &error);
        QVERIFY2(paragraphs, qPrintable(error));
        titles << paragraphs->first().text();
    }
    // Opened in order: version A, version B, then the key. The file names use 试卷 as their base,
    // not the title stored in sjmc.
    QCOMPARE(names, (QStringList{QStringLiteral("试卷-A.docx"), QStringLiteral("试卷-B.docx"),
                                 QStringLiteral("试卷-参考答案.docx")}));
    // The first paragraph of each file is its title, built from sjmc. The key's title names
    // 期中（A卷）.
    QCOMPARE(titles, (QStringList{QStringLiteral("期中（A卷）"), QStringLiteral("期中（B卷）"),
                                  QStringLiteral("期中（A卷）参考答案")}));
    // All three in one folder of their own.
    QCOMPARE(QFileInfo(opened.first()).dir(), QFileInfo(opened.last()).dir());
}

// With no word processor and a save name of 期中.docx, both versions and the key are written beside
// it as 期中-A, 期中-B and 期中-参考答案.
void TestCommands::testComposeSavesEveryVersionAndTheKeyWithoutAWordProcessor()
{
    PaperOpener::catchPapers(false);
    const auto w = openWindow();
    QVERIFY(w);
    QVERIFY(w->settings().writeInteger(QStringLiteral("versions"), 2));
    QVERIFY(w->settings().writeBool(QStringLiteral("answerKey"), true));
    MessageBox::reset();
    MessageBox::setNextAnswer(QMessageBox::Save);
    FileDialog::reset();
    FileDialog::setNextFileName(m_dir->filePath(QStringLiteral("期中.docx")));
    onNextDialog([](QDialog *) {}, QStringLiteral("btn_ok"));
    w->findChild<QPushButton *>(QStringLiteral("composeButton"))->click();

    QVERIFY(PaperOpener::caught().isEmpty());
    // Saving several files still asks only once: the one box is the offer to save.
    QCOMPARE(MessageBox::shown().size(), 1); // only the offer to save
    // Exactly these three .docx files, sorted by name, are in the folder. The chosen 期中.docx is
    // not written under its own name.
    QCOMPARE(QDir(m_dir->path()).entryList({QStringLiteral("*.docx")}, QDir::Files, QDir::Name),
             (QStringList{QStringLiteral("期中-A.docx"), QStringLiteral("期中-B.docx"),
                          QStringLiteral("期中-参考答案.docx")}));
}

void TestCommands::testComposeAsksOnceBeforeReplacingFilesBesideTheChosenOne_data()
{
    // Yes should replace the existing files; No should leave every file alone.
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    QTest::addColumn<bool>("replaced");

    QTest::newRow("yes") << QMessageBox::Yes << true;
    QTest::newRow("no") << QMessageBox::No << false;
}

void TestCommands::testComposeAsksOnceBeforeReplacingFilesBesideTheChosenOne()
{
    QFETCH(QMessageBox::StandardButton, answer);
    QFETCH(bool, replaced);
    PaperOpener::catchPapers(false);
    const auto w = openWindow();
    QVERIFY(w);
    QVERIFY(w->settings().writeInteger(QStringLiteral("versions"), 2));
    QVERIFY(w->settings().writeBool(QStringLiteral("answerKey"), true));
    // Only version B and the key already exist, each holding the three bytes "old". Version A does
    // not exist yet.
    const QStringList older{QStringLiteral("期中-B.docx"), QStringLiteral("期中-参考答案.docx")};
    for (const QString &name : older) {
        QFile file(m_dir->filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("old") == 3);
    }
    MessageBox::reset();
    // First Save for the offer to save, then the data row's answer to the question about replacing
    // files.
    MessageBox::setNextAnswer(QMessageBox::Save);
    MessageBox::setNextAnswer(answer);
    FileDialog::reset();
    FileDialog::setNextFileName(m_dir->filePath(QStringLiteral("期中.docx")));
    onNextDialog([](QDialog *) {}, QStringLiteral("btn_ok"));
    w->findChild<QPushButton *>(QStringLiteral("composeButton"))->click();

    // Two boxes: the offer to save and one question covering all the files that would be replaced.
    QCOMPARE(MessageBox::shown().size(), 2);
    const MessageBox::Shown &asked = MessageBox::shown().last();
    QCOMPARE(asked.buttons, QMessageBox::Yes | QMessageBox::No);
    for (const QString &name : older)
        QVERIFY2(asked.text.contains(name), qPrintable(asked.text));
    // 期中-A.docx is not named in the question, because no file of that name existed.
    QVERIFY(!asked.text.contains(QStringLiteral("期中-A.docx")));
    for (const QString &name : older) {
        QFile file(m_dir->filePath(name));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Each old file now holds something other than "old" exactly when the answer was Yes.
        QCOMPARE(file.readAll() != "old", replaced);
    }
    // With No, not even the new version A is written: the whole set is saved or none of it is.
    QCOMPARE(QFileInfo::exists(m_dir->filePath(QStringLiteral("期中-A.docx"))), replaced);
}

QTEST_MAIN(TestCommands)
#include "tst_commands.moc"
