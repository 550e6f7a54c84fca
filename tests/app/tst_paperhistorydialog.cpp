// The window's paper history: composing records, 试卷记录 reprints and deletes.
#include "app/mainwindow.h"
#include "app/paperopener.h"
#include "compose/settingsfile.h"
#include "widgets/messagebox.h"

#include "nextdialog.h"
#include "shownwindow.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// Gives an empty array when the file cannot be opened, so the non-empty check on the first paper
// keeps the later byte comparisons from passing on two unreadable files.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestPaperHistoryDialog : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void testComposeRecordsTellsRepeatsAndReprintsTheSamePaper();
    void testDeleteAsksFirst();

private:
    void compose(MainWindow &window);

    // A fresh folder per test, holding tkb.mdb and lumo.ini; resetting it in cleanup removes the
    // folder with its contents.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestPaperHistoryDialog::init()
{
    forgetWindowState();
    MessageBox::reset();
    MessageBox::setNextAnswer(QMessageBox::Ok);
    // Papers are caught rather than opened, so caught() lists each written file in order: a paper,
    // then its key.
    PaperOpener::catchPapers(true);
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    const QString path = m_dir->filePath(u"tkb.mdb"_s);
    QString error;
    QVERIFY2(QuestionBank::create(path, &error), qPrintable(error));
    QuestionBank bank;
    QVERIFY2(bank.open(path, &error), qPrintable(error));
    // The count of three matters: the repeat warning in the first test is worked out from it.
    for (int i = 1; i <= 3; ++i) {
        Question q;
        q.题干 = u"第%1题"_s.arg(i);
        q.A = u"甲"_s;
        q.B = u"乙"_s;
        q.答案 = u"B"_s;
        QVERIFY2(bank.appendQuestion(q, &error), qPrintable(error));
    }
    SettingsFile ini(m_dir->filePath(u"lumo.ini"_s));
    // random_t0 is 2 and the other three counts 0, so each paper takes two questions; avoidRecent
    // makes the second compose avoid the first paper, and answerKey gives each compose a key
    // beside the paper.
    for (const auto &[key, value] :
         {std::pair{"random_t0", 2}, std::pair{"random_t1", 0}, std::pair{"random_t2", 0},
          std::pair{"random_t3", 0}, std::pair{"avoidRecent", 1}, std::pair{"answerKey", 1}})
        QVERIFY(ini.writeInteger(QLatin1String(key), value));
}

void TestPaperHistoryDialog::cleanup()
{
    MessageBox::reset();
    m_dir.reset();
}

void TestPaperHistoryDialog::compose(MainWindow &window)
{
    // The handler is registered before the click that opens the compose dialog; the empty handler
    // leaves its settings as they are and btn_ok is the button named for closing it.
    onNextDialog([](QDialog *) {}, u"btn_ok"_s);
    window.findChild<QPushButton *>(u"composeButton"_s)->click();
}

void TestPaperHistoryDialog::testComposeRecordsTellsRepeatsAndReprintsTheSamePaper()
{
    const auto w = showMainWindow(m_dir->path());
    QVERIFY(w);
    compose(*w);
    QCOMPARE(PaperOpener::caught().size(), 2); // the paper, then its key
    QVERIFY(MessageBox::shown().isEmpty());
    const QByteArray firstPaper = readAll(PaperOpener::caught()[0]);
    const QByteArray firstKey = readAll(PaperOpener::caught()[1]);
    QVERIFY(!firstPaper.isEmpty());

    // Three questions, two per paper, the last paper avoided: one repeat.
    compose(*w);
    // Worked: 3 questions, the first paper used 2, so only 1 is fresh while 2 are needed; 1
    // repeat, one warning.
    QCOMPARE(MessageBox::shown().size(), 1);
    QCOMPARE(MessageBox::shown().first().text,
             u"单选：未在最近试卷中出现的题目不够，重复使用了 1 题"_s);

    QStringList listed;
    // Runs inside the papers dialog opened by the click below: it records columns 0 and 4 of each
    // row, then reprints row 1.
    onNextDialog([&](QDialog *dialog) {
        QCOMPARE(dialog->windowTitle(), u"试卷记录"_s);
        auto *table = dialog->findChild<QTableWidget *>(u"papersTable"_s);
        for (int row = 0; row < table->rowCount(); ++row)
            listed << table->item(row, 0)->text() + u'|' + table->item(row, 4)->text();
        table->selectRow(1); // the first paper
        dialog->findChild<QPushButton *>(u"reprintButton"_s)->click();
    });
    w->findChild<QPushButton *>(u"papersButton"_s)->click();
    // Rows come newest first, record 2 above record 1, each with 2 in column 4.
    QCOMPARE(listed, (QStringList{u"2|2"_s, u"1|2"_s}));
    // The two composes filled entries 0 to 3; the reprint adds entries 4 and 5, byte for byte the
    // first paper and key.
    QCOMPARE(PaperOpener::caught().size(), 6);
    QCOMPARE(readAll(PaperOpener::caught()[4]), firstPaper);
    QCOMPARE(readAll(PaperOpener::caught()[5]), firstKey);
    // Still only the repeat warning: a reprint adds no message of its own.
    QCOMPARE(MessageBox::shown().size(), 1);
}

void TestPaperHistoryDialog::testDeleteAsksFirst()
{
    const auto w = showMainWindow(m_dir->path());
    QVERIFY(w);
    compose(*w);
    compose(*w);
    // Clears the Ok queued in init and the repeat warning of the second compose, so shown() below
    // holds only the two delete confirmations; the queued answers are used in order, No then Yes.
    MessageBox::reset();
    MessageBox::setNextAnswer(QMessageBox::No);
    MessageBox::setNextAnswer(QMessageBox::Yes);
    QList<int> rowCounts;
    onNextDialog([&](QDialog *dialog) {
        auto *table = dialog->findChild<QTableWidget *>(u"papersTable"_s);
        auto *remove = dialog->findChild<QPushButton *>(u"deletePaperButton"_s);
        table->selectRow(0);
        remove->click(); // No
        // After No the row stays and after Yes it goes, giving counts 2 then 1; row 0 is the
        // newest record, number 2, so record 1 is left at the top.
        rowCounts << table->rowCount();
        remove->click(); // Yes
        rowCounts << table->rowCount();
        QCOMPARE(table->item(0, 0)->text(), u"1"_s);
    });
    w->findChild<QPushButton *>(u"papersButton"_s)->click();
    QCOMPARE(rowCounts, (QList<int>{2, 1}));
    QCOMPARE(MessageBox::shown().size(), 2);
    QCOMPARE(MessageBox::shown().first().text, u"确认删除试卷记录 2 吗？"_s);
    QString error;
    QuestionBank bank;
    QVERIFY(bank.open(m_dir->filePath(u"tkb.mdb"_s), &error));
    // Reopened from the file, showing the delete reached the bank and not just the table.
    QCOMPARE(bank.paperSummaries(&error)->size(), 1);
}

QTEST_MAIN(TestPaperHistoryDialog)
#include "tst_paperhistorydialog.moc"
