// 连接: choosing the bank the program opens, a file here or a server's database.
#include "app/connectdialog.h"
#include "bank/banklocation.h"
#include "bank/ui/questiontablemodel.h"
#include "nextdialog.h"
#include "pgtestdb.h"
#include "shownwindow.h"

#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

// Fills the dialog's server fields from a location.
void fillServer(ConnectDialog &dialog, const QString &location)
{
    // The location is parsed as a URL; each part is copied into the matching server field after
    // the server choice is selected.
    const QUrl url(location);
    dialog.findChild<QRadioButton *>(u"serverChoice"_s)->setChecked(true);
    dialog.findChild<QLineEdit *>(u"hostEdit"_s)->setText(url.host());
    dialog.findChild<QSpinBox *>(u"portEdit"_s)->setValue(url.port());
    // The path's leading slash is dropped to leave the database name, so a path of /bank fills in
    // bank.
    dialog.findChild<QLineEdit *>(u"databaseEdit"_s)->setText(url.path().mid(1));
    dialog.findChild<QLineEdit *>(u"userEdit"_s)->setText(url.userName());
}

// A new bank on the server holding one question with this stem.
QString serverBank(const QString &stem, QString *why)
{
    // PgTest gives an empty URL and a reason in why when no new database could be made. The
    // callers skip the test only when the server itself is missing.
    const QString url = PgTest::newDatabase(why);
    if (url.isEmpty() || !QuestionBank::create(url, why))
        return {};
    QuestionBank bank;
    Question q;
    q.题型 = 0;
    q.题干 = stem;
    // The question has only its type and stem set. The URL is returned only if the bank opens and
    // takes the question; otherwise why says what went wrong.
    return bank.open(url, why) && bank.appendQuestion(q, why) ? url : QString();
}

} // namespace

// Tests the dialog that picks a bank file or a PostgreSQL database, and the window's use of the
// stored choice. Server tests are skipped when PgTest reports no server.
class TestConnectDialog : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void testTriesTheServerBeforeClosing();
    void testStaysOpenWithTheDriversText_data();
    void testStaysOpenWithTheDriversText();
    void testWindowOpensTheStoredBankAndShowsIt();
    void testQingheBankOutranksTheStoredBank();
    void testChoosingSwitchesTheOpenBankAndIsKept();

private:
    // One folder serves every test in this object; unlike the other test classes it is not made
    // again per test, so a tkb.mdb made by one test may still be there in the next.
    QTemporaryDir m_dir;
};

void TestConnectDialog::init()
{
    forgetWindowState();
    // testQingheBankOutranksTheStoredBank sets QINGHE_BANK, which wins over the stored bank, so it
    // is cleared before every test.
    qunsetenv("QINGHE_BANK");
}

void TestConnectDialog::testTriesTheServerBeforeClosing()
{
    QString why;
    const QString url = serverBank(u"服务器题"_s, &why);
    if (url.isEmpty() && PgTest::serverMissing())
        QSKIP(qPrintable(why));
    QVERIFY2(!url.isEmpty(), qPrintable(why));
    // Opened with the same file as both arguments, the dialog starts with the file choice
    // selected. fillServer then switches it to the server.
    ConnectDialog dialog(m_dir.filePath(u"tkb.mdb"_s), m_dir.filePath(u"tkb.mdb"_s));
    QVERIFY(dialog.findChild<QRadioButton *>(u"fileChoice"_s)->isChecked());
    fillServer(dialog, url);

    // Accepting tries the server first and closes only if the bank opens. The result and location
    // then name the server, and no error is shown.
    dialog.accept();

    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.location(), url);
    QVERIFY(dialog.findChild<QLabel *>(u"errorLabel"_s)->isHidden());
}

void TestConnectDialog::testStaysOpenWithTheDriversText_data()
{
    QTest::addColumn<QString>("database");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("message");
    QTest::newRow("no such database") << u"no_such_bank"_s << QString() << u"no_such_bank"_s;
    QTest::newRow("no server named") << u"bank"_s << u" "_s << u"postgresql://"_s;
}

void TestConnectDialog::testStaysOpenWithTheDriversText()
{
    QFETCH(QString, database);
    QFETCH(QString, host);
    QFETCH(QString, message);
    QString why;
    const QString admin = PgTest::adminUrl(&why);
    if (admin.isEmpty() && PgTest::serverMissing())
        QSKIP(qPrintable(why));
    QVERIFY2(!admin.isEmpty(), qPrintable(why));
    ConnectDialog dialog(QString(), m_dir.filePath(u"tkb.mdb"_s));
    fillServer(dialog, admin);
    dialog.findChild<QLineEdit *>(u"databaseEdit"_s)->setText(database);
    // A null host keeps the admin URL's host; only the row with a host replaces it.
    if (!host.isNull())
        dialog.findChild<QLineEdit *>(u"hostEdit"_s)->setText(host);

    dialog.accept();

    // A failed connection leaves the dialog unaccepted, with the error label shown under the
    // 无法打开这个题库： heading.
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    const auto *error = dialog.findChild<QLabel *>(u"errorLabel"_s);
    QVERIFY(!error->isHidden());
    QVERIFY2(error->text().startsWith(u"无法打开这个题库："_s), qPrintable(error->text()));
    QVERIFY2(error->text().contains(message), qPrintable(error->text()));
}

void TestConnectDialog::testWindowOpensTheStoredBankAndShowsIt()
{
    QString why;
    const QString url = serverBank(u"服务器题"_s, &why);
    if (url.isEmpty() && PgTest::serverMissing())
        QSKIP(qPrintable(why));
    QVERIFY2(!url.isEmpty(), qPrintable(why));
    // The server URL is stored under the window's bank key before the window opens, so the window
    // starts on the server bank.
    WindowState::open()->setValue(MainWindow::BankLocationKey, url);

    const auto window = showMainWindow(m_dir.path());

    QVERIFY(window);
    QVERIFY(window->bank().isServer());
    QCOMPARE(window->model()->rowCount(), 1);
    const QString shown = BankLocation::displayName(url);
    // The status bar and title show the display form of the URL, not the raw stored string.
    QCOMPARE(window->findChild<QLabel *>(u"bankFileLabel"_s)->text(), shown);
    QVERIFY2(window->windowTitle().contains(shown), qPrintable(window->windowTitle()));
    // The password is nowhere in the settings.
    QVERIFY(!WindowState::open()
                 ->value(MainWindow::BankLocationKey)
                 .toString()
                 .contains(qEnvironmentVariable("PGPASSWORD")));
}

void TestConnectDialog::testQingheBankOutranksTheStoredBank()
{
    QTemporaryDir other;
    const QString chosen = other.filePath(u"chosen.mdb"_s);
    QString error;
    QVERIFY2(QuestionBank::create(chosen, &error), qPrintable(error));
    // The bank file may already be there from an earlier test in the shared folder, so an existing
    // file is accepted in place of a new one.
    QVERIFY2(QuestionBank::create(m_dir.filePath(u"tkb.mdb"_s), &error) ||
                 QFile::exists(m_dir.filePath(u"tkb.mdb"_s)),
             qPrintable(error));
    WindowState::open()->setValue(MainWindow::BankLocationKey, m_dir.filePath(u"tkb.mdb"_s));
    // The stored key points at tkb.mdb, but the environment names chosen.mdb, and the window must
    // open chosen.mdb.
    qputenv("QINGHE_BANK", chosen.toUtf8());

    const auto window = showMainWindow(m_dir.path());

    QVERIFY(window);
    QCOMPARE(window->bank().path(), chosen);
    // And the dialog says why a choice made there would not win.
    ConnectDialog dialog(chosen, m_dir.filePath(u"tkb.mdb"_s));
    // The dialog carries an environmentNote label when a bank is chosen through the environment.
    QVERIFY(dialog.findChild<QLabel *>(u"environmentNote"_s));
}

void TestConnectDialog::testChoosingSwitchesTheOpenBankAndIsKept()
{
    QString why;
    const QString url = serverBank(u"服务器上的题"_s, &why);
    if (url.isEmpty() && PgTest::serverMissing())
        QSKIP(qPrintable(why));
    QVERIFY2(!url.isEmpty(), qPrintable(why));
    QTemporaryDir here;
    QString error;
    QVERIFY2(QuestionBank::create(here.filePath(u"tkb.mdb"_s), &error), qPrintable(error));
    // The window starts on an empty file bank, so any row seen later comes from the server.
    const auto window = showMainWindow(here.path());
    QVERIFY(window);
    QCOMPARE(window->model()->rowCount(), 0);

    // fillServer switches the dialog to the server; connectButton then confirms it, and chooseBank
    // switches the open bank.
    onNextDialog([&](QDialog *dialog) { fillServer(*qobject_cast<ConnectDialog *>(dialog), url); },
                 u"connectButton"_s);
    window->chooseBank();

    QVERIFY(window->bank().isServer());
    QCOMPARE(window->model()->rowCount(), 1);
    // The server URL is stored, so the next start opens the server bank.
    QCOMPARE(WindowState::open()->value(MainWindow::BankLocationKey).toString(), url);

    // Back to the file: nothing stored, the file here is the default.
    onNextDialog(
        [](QDialog *dialog) {
            dialog->findChild<QRadioButton *>(u"fileChoice"_s)->setChecked(true);
        },
        u"connectButton"_s);
    window->chooseBank();

    QVERIFY(!window->bank().isServer());
    QCOMPARE(window->model()->rowCount(), 0);
    // Choosing the default file removes the stored key instead of storing the file's path.
    QVERIFY(!WindowState::open()->contains(MainWindow::BankLocationKey));
}

QTEST_MAIN(TestConnectDialog)
#include "tst_connectdialog.moc"
