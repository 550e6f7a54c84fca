// What the main window does to keep the teacher's questions safe: copies
// before destructive commands, 恢复备份, and checking a whole failed workbook.
#include "app/mainwindow.h"
#include "bank/bankbackup.h"
#include "bank/ui/questiongrid.h"
#include "bank/ui/questiontablemodel.h"
#include "import/fixtures.h"
#include "widgets/filedialog.h"
#include "widgets/messagebox.h"

#include "shownwindow.h"

#include <QAction>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using namespace Qt::StringLiterals;

class TestSafeCommands : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void testDeleteThenRestoreFromTheMenuGivesTheRowBack();
    void testImportThatEmptiesFirstKeepsACopyAndDefaultsToKeeping();
    void testACopyThatCannotBeWrittenStopsTheDelete();
    void testAFailedImportOffersToCheckTheWholeFile();

private:
    // Each call opens a new window on the test folder, owned by the returned pointer.
    std::unique_ptr<MainWindow> openWindow() { return showMainWindow(m_dir->path()); }
    QString bankPath() const { return m_dir->filePath(u"tkb.mdb"_s); }
    // The Stem column of every row of the grid's model, in model order: what the window shows.
    QStringList stems(MainWindow &w) const;

    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestSafeCommands::init()
{
    forgetWindowState();
    MessageBox::reset();
    FileDialog::reset();
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QString error;
    QVERIFY2(QuestionBank::create(bankPath(), &error), qPrintable(error));
    QuestionBank bank;
    QVERIFY2(bank.open(bankPath(), &error), qPrintable(error));
    // Three questions of 题型 3; the third is long enough for the delete prompt to cut it short.
    for (const QString &stem : {u"细胞膜的主要成分是"_s, u"下列属于原核生物的是"_s,
                                u"一道非常非常长的题干，长到确认删除时只显示它的开头部分而已"_s}) {
        Question q;
        q.题干 = stem;
        q.题型 = 3;
        QVERIFY2(bank.appendQuestion(q, &error), qPrintable(error));
    }
}

void TestSafeCommands::cleanup()
{
    MessageBox::reset();
    FileDialog::reset();
    m_dir.reset();
}

QStringList TestSafeCommands::stems(MainWindow &w) const
{
    QStringList list;
    QAbstractItemModel *model = w.grid()->model();
    for (int row = 0; row < model->rowCount(); ++row)
        list << model->index(row, QuestionTableModel::Stem).data().toString();
    return list;
}

void TestSafeCommands::testDeleteThenRestoreFromTheMenuGivesTheRowBack()
{
    const auto w = openWindow();
    QVERIFY(w);
    const QStringList before = stems(*w);
    // Row 2 is the third, long question; the prompt numbers it from 1 as 第 3 题 and cuts its stem
    // with an ellipsis.
    w->grid()->setCurrentIndex(w->grid()->model()->index(2, QuestionTableModel::Stem));
    MessageBox::setNextAnswer(QMessageBox::Ok);
    w->findChild<QPushButton *>(u"deleteButton"_s)->click();
    QCOMPARE(MessageBox::shown().first().text,
             u"删除第 3 题“一道非常非常长的题干，长到确认删除时只显示它的开…”？"_s);
    QCOMPARE(stems(*w).size(), 2);

    auto *menu = w->findChild<QMenu *>(u"restoreBackupMenu"_s);
    QVERIFY(menu);
    // The menu is filled when about to show, so the signal is emitted by hand before its actions
    // are read.
    emit menu->aboutToShow();
    QCOMPARE(menu->actions().size(), 1);
    // The one copy was taken before the delete, so it holds 3 questions.
    QVERIFY(menu->actions().first()->text().endsWith(u"（3 题）"_s));

    // Asked first, No being the default; No changes nothing.
    MessageBox::reset();
    MessageBox::setNextAnswer(QMessageBox::No);
    menu->actions().first()->trigger();
    QCOMPARE(MessageBox::shown().size(), 1);
    QCOMPARE(MessageBox::shown().first().defaultButton, QMessageBox::No);
    QVERIFY2(MessageBox::shown().first().text.contains(u"（3 题）替换当前题库（2 题）"_s),
             qPrintable(MessageBox::shown().first().text));
    QCOMPARE(stems(*w).size(), 2);

    MessageBox::setNextAnswer(QMessageBox::Yes);
    menu->actions().first()->trigger();
    // Yes brings back all three stems in their original order, and the count label follows.
    QCOMPARE(stems(*w), before);
    QCOMPARE(w->findChild<QLabel *>(u"questionCountLabel"_s)->text(), u"题库共 3 题"_s);
    // The state just replaced can be had back the same way.
    emit menu->aboutToShow();
    // Two copies now: the newest, first, holds the 2-question state the restore replaced; the
    // other is the 3-question copy restored.
    QCOMPARE(menu->actions().size(), 2);
    QVERIFY(menu->actions().first()->text().endsWith(u"（2 题）"_s));
}

void TestSafeCommands::testImportThatEmptiesFirstKeepsACopyAndDefaultsToKeeping()
{
    const auto w = openWindow();
    QVERIFY(w);
    // Answers are used in order: Yes to the first question, whose default is No, then Ok to the
    // closing report.
    MessageBox::setNextAnswer(QMessageBox::Yes);
    MessageBox::setNextAnswer(QMessageBox::Ok);
    // QINGHE_TEST_DATA_DIR is joined as a string literal between the empty u"" and the file name.
    FileDialog::setNextFileName(u"" QINGHE_TEST_DATA_DIR "/questions.xlsx"_s);
    w->findChild<QPushButton *>(u"importButton"_s)->click();
    QCOMPARE(MessageBox::shown().first().defaultButton, QMessageBox::No);
    QCOMPARE(MessageBox::shown().last().text, u"已成功导入 5 条记录！"_s);
    // The 3 questions gave way to the 5 imported; the single copy made before the import holds the
    // 3.
    QCOMPARE(stems(*w).size(), 5);
    const QList<BankBackup> copies = bankBackups(bankPath());
    QCOMPARE(copies.size(), 1);
    QCOMPARE(copies.first().questions, 3);
}

void TestSafeCommands::testACopyThatCannotBeWrittenStopsTheDelete()
{
    const auto w = openWindow();
    QVERIFY(w);
    const QStringList before = stems(*w);
    // Root writes anywhere, so as root the copy is attempted as nobody.
    const bool root = geteuid() == 0;
    // Owner read and execute only: the folder can be listed and read but no file created in it,
    // which is where the copy would go.
    QVERIFY(QFile::setPermissions(m_dir->path(), QFile::ReadOwner | QFile::ExeOwner));
    if (root)
        QVERIFY(setegid(65534) == 0 && seteuid(65534) == 0);
    // Two Ok answers: the delete confirmation, then the error report.
    MessageBox::setNextAnswer(QMessageBox::Ok);
    MessageBox::setNextAnswer(QMessageBox::Ok);
    w->deleteQuestion();
    // The uid comes back first, the reverse of the drop, for the same reason.
    if (root && (seteuid(0) != 0 || setegid(0) != 0))
        qFatal("cannot become root again");
    // Write permission comes back before any check, so cleanup can remove the folder even when a
    // check fails.
    QVERIFY(QFile::setPermissions(m_dir->path(),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    QCOMPARE(MessageBox::shown().size(), 2);
    const MessageBox::Shown error = MessageBox::shown().last();
    QCOMPARE(error.icon, QMessageBox::Critical);
    QVERIFY2(error.text.contains(u"只读"_s) && error.text.contains(u"题库未做任何改动"_s),
             qPrintable(error.text));
    // The delete was stopped: every stem is still there and no copy is listed.
    QCOMPARE(stems(*w), before);
    QVERIFY(bankBackups(bankPath()).isEmpty());
}

void TestSafeCommands::testAFailedImportOffersToCheckTheWholeFile()
{
    const QString file = m_dir->filePath(u"坏.xlsx"_s);
    fixtures::XlsxParts parts;
    // One sheet row with 问答 in column C plus any extra cells; r is the sheet row number used in
    // the cell names.
    const auto row = [](int r, const QByteArray &more) -> QByteArray {
        const QByteArray n = QByteArray::number(r);
        return "<row r=\"" + n + "\"><c r=\"C" + n + "\" t=\"inlineStr\"><is><t>问答</t></is></c>" +
               more + "</row>";
    };
    // Rows 3 and 4 carry error values in D3 and F4; rows 2 and 5 are clean.
    parts.sheetData = row(2, {}) + row(3, "<c r=\"D3\" t=\"e\"><v>#N/A</v></c>") +
                      row(4, "<c r=\"F4\" t=\"e\"><v>#REF!</v></c>") + row(5, {});
    QVERIFY(fixtures::writeXlsx(file, parts));

    const auto w = openWindow();
    QVERIFY(w);
    // false must come first: once the check dialog exists, findChild would also find it in the
    // other pass.
    for (const bool check : {false, true}) {
        MessageBox::reset();
        // No to the first question, then Ok to pass over, or Apply to press the extra action on
        // the failure message.
        MessageBox::setNextAnswer(QMessageBox::No);
        MessageBox::setNextAnswer(check ? QMessageBox::Apply : QMessageBox::Ok);
        FileDialog::setNextFileName(file);
        w->findChild<QPushButton *>(u"importButton"_s)->click();
        const MessageBox::Shown failure = MessageBox::shown().last();
        // The import stops at row 3, the first row holding an error value.
        QCOMPARE(failure.text, u"在导入到第3行时发生错误，请检查!！"_s);
        QCOMPARE(failure.actionText, u"检查整个文件"_s);
        QCOMPARE(failure.defaultButton, QMessageBox::Ok);
        auto *dialog = w->findChild<QDialog *>(u"importCheckDialog"_s);
        QCOMPARE(dialog != nullptr, check);
    }
    // The check dialog lists both bad rows; its second entry is row 4, column F, naming the error
    // value.
    auto *table = w->findChild<QTableWidget *>(u"problemTable"_s);
    QVERIFY(table && table->isVisible());
    QCOMPARE(table->rowCount(), 2);
    QCOMPARE(table->item(1, 0)->text(), u"4"_s);
    QCOMPARE(table->item(1, 1)->text(), u"F"_s);
    QCOMPARE(table->item(1, 2)->text(), u"单元格 F4 含错误值 #REF!。"_s);
    // Neither failed import changed the bank's three questions.
    QCOMPARE(stems(*w).size(), 3);
}

QTEST_MAIN(TestSafeCommands)
#include "tst_safecommands.moc"
