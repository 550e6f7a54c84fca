/*
 * Tests FindDialog against a search callback, set up in init, that logs each request in m_searches
 * and answers with m_found. Each test picks a hit or a miss, triggers a search, then checks what
 * the dialog asked for and what its status label says. The dialog is a child of m_window, so
 * deleting the window in cleanup deletes the dialog too.
 */
#include "widgets/finddialog.h"
#include "widgets/messagebox.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// One request as the dialog handed it to the callback.
struct Search
{
    QString text;
    Qt::CaseSensitivity cs;
    bool backwards;
};

} // namespace

class TestFindDialog : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void testFindNextHandsOverTextAndOptions_data();
    void testFindNextHandsOverTextAndOptions();
    void testMissIsNotedInTheDialogUntilTheSearchChanges();
    void testEmptyTextSearchesNothing();
    void testNoteShowsMarkupAsTyped();

private:
    void clickFindNext();
    QString note() const;

    QWidget *m_window = nullptr;
    FindDialog *m_find = nullptr;
    QList<Search> m_searches;
    // A hit by default. Tests that need the miss note set this to false before searching.
    bool m_found = true;
};

void TestFindDialog::init()
{
    MessageBox::reset();
    m_searches.clear();
    m_found = true;
    m_window = new QWidget;
    // The callback records every call and returns m_found, so a test controls hit and miss without
    // a real document.
    m_find = new FindDialog(
        [this](const QString &text, Qt::CaseSensitivity cs, bool backwards) {
            m_searches.append({text, cs, backwards});
            return m_found;
        },
        m_window);
}

void TestFindDialog::cleanup()
{
    delete m_window;
}

void TestFindDialog::clickFindNext()
{
    QTest::mouseClick(m_find->findChild<QPushButton *>(u"findNextButton"_s), Qt::LeftButton);
}

QString TestFindDialog::note() const
{
    return m_find->findChild<QLabel *>(u"statusLabel"_s)->text();
}

void TestFindDialog::testFindNextHandsOverTextAndOptions_data()
{
    QTest::addColumn<bool>("matchCase");
    QTest::addColumn<bool>("upwards");

    QTest::newRow("plain") << false << false;
    QTest::newRow("matching case") << true << false;
    QTest::newRow("upwards") << false << true;
    QTest::newRow("both") << true << true;
}

void TestFindDialog::testFindNextHandsOverTextAndOptions()
{
    QFETCH(bool, matchCase);
    QFETCH(bool, upwards);
    m_find->setText(u"DNA"_s);
    m_find->findChild<QCheckBox *>(u"matchCaseBox"_s)->setChecked(matchCase);
    m_find->findChild<QCheckBox *>(u"upwardsBox"_s)->setChecked(upwards);

    clickFindNext();

    QCOMPARE(m_searches.size(), 1);
    QCOMPARE(m_searches.first().text, u"DNA"_s);
    // The match-case box maps to Qt::CaseSensitive, and unchecked maps to Qt::CaseInsensitive.
    QCOMPARE(m_searches.first().cs, matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive);
    QCOMPARE(m_searches.first().backwards, upwards);
}

void TestFindDialog::testMissIsNotedInTheDialogUntilTheSearchChanges()
{
    m_find->showForSearch();
    auto *text = m_find->findChild<QLineEdit *>(u"findText"_s);
    text->setText(u"电学"_s);
    m_found = false;
    // Return in the text field searches just as Find Next does.
    QTest::keyClick(text, Qt::Key_Return);
    QCOMPARE(m_searches.size(), 1);
    QCOMPARE(note(), u"找不到“电学”。"_s);
    // A miss is shown only in the dialog's label. No message box is raised.
    QVERIFY(MessageBox::shown().isEmpty());

    // A hit takes the note away, and so does any change to the search.
    m_found = true;
    clickFindNext();
    QCOMPARE(note(), QString());
    m_found = false;
    clickFindNext();
    // A miss is set again before each change, so the label clearing each time is caused by the
    // change itself.
    m_find->findChild<QCheckBox *>(u"upwardsBox"_s)->setChecked(true);
    QCOMPARE(note(), QString());
    clickFindNext();
    text->setText(u"光学"_s);
    QCOMPARE(note(), QString());
    clickFindNext();
    m_find->showForSearch();
    QCOMPARE(note(), QString());
    // Showing the dialog again clears the note and selects the old text so that typing replaces
    // it.
    QVERIFY(text->hasSelectedText());
}

void TestFindDialog::testEmptyTextSearchesNothing()
{
    m_found = false;
    // With no text, findNext returns false without calling the callback and leaves the label
    // empty.
    QVERIFY(!m_find->findNext());
    QVERIFY(m_searches.isEmpty());
    QCOMPARE(note(), QString());
}

void TestFindDialog::testNoteShowsMarkupAsTyped()
{
    m_found = false;
    m_find->setText(u"<b>粗体</b>"_s);
    QVERIFY(!m_find->findNext());
    auto *label = m_find->findChild<QLabel *>(u"statusLabel"_s);
    // Plain-text format makes the label show the tags literally instead of as bold text.
    QCOMPARE(label->textFormat(), Qt::PlainText);
    QCOMPARE(label->text(), u"找不到“<b>粗体</b>”。"_s);

    // A text longer than the dialog is shortened in the middle, keeping both ends.
    const QString longText = u"开头"_s + QString(300, u'长') + u"结尾"_s;
    m_find->setText(longText);
    m_find->findNext();
    QVERIFY(label->text().size() < longText.size());
    QVERIFY(label->text().startsWith(u"找不到“开头"_s));
    QVERIFY(label->text().endsWith(u"结尾”。"_s));
    // The shortened note must fit within the dialog's current width.
    QVERIFY(label->sizeHint().width() <= m_find->width());
}

QTEST_MAIN(TestFindDialog)
#include "tst_finddialog.moc"
