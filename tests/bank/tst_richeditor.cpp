/*
 * Checks QuestionEditor's formatted fields and QuestionTableModel's undo of rich content against a
 * real bank. init resets the MessageBox and FileDialog stubs, makes a temporary directory, and
 * opens a bank, on the server engine when the data tag starts with "server". It then adds one
 * question whose stem has runs and a picture, and opens a model on it. Tests edit through the
 * editor or the model and compare stored() with what they expect. Several tests also change the
 * bank directly with runOnBank, to check that a save the bank refuses, or an undo after a change
 * made elsewhere, leaves the stored content as it was.
 */
#include "bank/picturedata.h"
#include "bank/ui/questioneditor.h"
#include "bank/ui/questiontablemodel.h"
#include "bank/ui/richfieldedit.h"
#include "bankfixture.h"
#include "enginebank.h"
#include "widgets/filedialog.h"
#include "widgets/messagebox.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QImage>
#include <QTextCursor>
#include <QToolButton>
#include <QUndoStack>

using namespace Qt::StringLiterals;

namespace {

// Encodes a solid-colour RGB32 image as PNG bytes in memory, so pictures have known sizes; png(8,
// 4, Qt::green), for example, gives the pasted picture its width of 8.
QByteArray png(int width, int height, Qt::GlobalColor color)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Sets only text, bold and script and leaves every other TextRun member at its default, so
// run(u"H"_s) compares equal to an unformatted stored run.
TextRun run(const QString &text, bool bold = false,
            TextRun::Script script = TextRun::Script::Normal)
{
    TextRun r;
    r.text = text;
    r.bold = bold;
    r.script = script;
    return r;
}

} // namespace

// The question editor's formatted fields, on a real bank through the model.
class TestRichEditor : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls init before each test function and each of its data rows, so every test starts
    // from a fresh bank holding one question.
    void init();
    void cleanup();
    void testShowsAndSavesFormattingAndPictures_data() { engineRows(); }
    void testShowsAndSavesFormattingAndPictures();
    void testPicturesFromFileAndClipboard_data() { engineRows(); }
    void testPicturesFromFileAndClipboard();
    // Tests without a _data slot have no tag starting with "server", so init builds their fixture
    // with server false.
    void testRefusedPictureChangesNothing();
    void testUndoOfADeletionBringsPicturesBack_data() { engineRows(); }
    void testUndoOfADeletionBringsPicturesBack();
    void testSaveIsOneUndoStep();
    void testGridEditCarriesTheFormatting_data();
    void testGridEditCarriesTheFormatting();
    void testUndoRefusedWhenChangedElsewhere_data() { engineRows(); }
    void testUndoRefusedWhenChangedElsewhere();
    void testUndoKeepsPicturesSavedElsewhere();

private:
    QuestionEditor *openEditor();
    // Makes the whole stem italic in the editor and saves.
    void saveStemItalic();
    RichFieldEdit *field(QuestionEditor *editor, int column);
    QuestionRich stored();

    // cleanup destroys the model first, and init then replaces this fixture, so no model outlives
    // the bank it was opened on.
    std::unique_ptr<BankFixture> m_bank;
    std::unique_ptr<QuestionTableModel> m_model;
    std::unique_ptr<QTemporaryDir> m_dir;
    qint64 m_id = 0;
    // The picture placed in the stem by init, sniffed from a 20 by 10 PNG; tests compare against
    // it to see that the stem kept its picture.
    Picture m_picture;
};

void TestRichEditor::init()
{
    MessageBox::reset();
    FileDialog::reset();
    m_dir = std::make_unique<QTemporaryDir>();
    // The tests with engine rows ("file…", "server…") edit a bank on that engine.
    const bool server = QByteArrayView(QTest::currentDataTag()).startsWith("server");
    if (server && PgTest::serverMissing())
        QSKIP("the PostgreSQL server programs are not installed");
    m_bank = std::make_unique<BankFixture>(server);
    QVERIFY(m_bank->setUp());
    // The runs below spell the stem exactly: H, 2, "O 是" and the last character give 1 + 1 + 3 + 1
    // = 6 characters, the length of the stem text.
    m_id = m_bank->add(0, u"H2O 是水"_s);
    QString error;
    m_picture = *PictureData::sniff(png(20, 10, Qt::red), &error);
    QuestionRich rich;
    rich.fields[u"题干"_s].runs = {run(u"H"_s), run(u"2"_s, false, TextRun::Script::Sub),
                                   run(u"O 是"_s), run(u"水"_s, true)};
    rich.fields[u"题干"_s].pictures = {m_picture};
    QVERIFY(m_bank->bank().appendRich(m_id, rich, &error));
    m_model = std::make_unique<QuestionTableModel>(m_bank->bank());
    QVERIFY(m_model->openQuestionView());
}

void TestRichEditor::cleanup()
{
    m_model.reset();
    MessageBox::reset();
    FileDialog::reset();
}

QuestionEditor *TestRichEditor::openEditor()
{
    // The editor shows row 0 and has no parent; WA_DeleteOnClose deletes it once it is closed.
    auto *editor = new QuestionEditor(m_model.get(), 0);
    editor->setAttribute(Qt::WA_DeleteOnClose);
    editor->show();
    // The buttons act on the field that last had the focus.
    editor->activateWindow();
    // A window that does not become active only produces a warning, and the test goes on.
    if (!QTest::qWaitForWindowActive(editor))
        qWarning("editor not active");
    return editor;
}

void TestRichEditor::saveStemItalic()
{
    QuestionEditor *editor = openEditor();
    RichFieldEdit *stem = field(editor, QuestionTableModel::Stem);
    stem->setFocus();
    stem->selectAll();
    editor->findChild<QToolButton *>(u"italic"_s)->click();
    editor->accept();
}

RichFieldEdit *TestRichEditor::field(QuestionEditor *editor, int column)
{
    // qobject_cast gives null when the column's widget is not a RichFieldEdit, which is why the
    // first test checks the stem pointer.
    return qobject_cast<RichFieldEdit *>(editor->fieldWidget(column));
}

QuestionRich TestRichEditor::stored()
{
    QString error;
    // value(m_id) reads the entry for the one question, so a question with no rich content reads
    // as empty, as the deletion test expects.
    return m_bank->bank().richContent({m_id}, &error)->value(m_id);
}

void TestRichEditor::testShowsAndSavesFormattingAndPictures()
{
    QuestionEditor *editor = openEditor();
    RichFieldEdit *stem = field(editor, QuestionTableModel::Stem);
    QVERIFY(stem);
    QCOMPARE(stem->plainField(), u"H2O 是水"_s);
    QCOMPARE(stem->runs(), stored().fields[u"题干"_s].runs);
    QCOMPARE(stem->pictures(), QList<Picture>{m_picture});

    // "是" superscript, the picture deleted, option B made bold.
    stem->setFocus();
    QTextCursor cursor = stem->textCursor();
    // Positions 4 to 5 select the fifth character (H=0, 2=1, O=2, space=3), so the run "O 是"
    // splits into "O " and a superscript run.
    cursor.setPosition(4);
    cursor.setPosition(5, QTextCursor::KeepAnchor);
    stem->setTextCursor(cursor);
    editor->findChild<QToolButton *>(u"superscript"_s)->click();
    // Afterwards the stem text is unchanged and has no picture, so the character before the end is
    // the picture itself.
    cursor.movePosition(QTextCursor::End);
    cursor.deletePreviousChar();
    stem->setTextCursor(cursor);
    RichFieldEdit *b = field(editor, QuestionTableModel::OptionB);
    b->setFocus();
    b->insertPlainText(u"乙"_s);
    b->selectAll();
    editor->findChild<QToolButton *>(u"bold"_s)->click();
    editor->accept();

    const QuestionRich rich = stored();
    QCOMPARE(rich.fields[u"题干"_s].runs,
             (TextRuns{run(u"H"_s), run(u"2"_s, false, TextRun::Script::Sub), run(u"O "_s),
                       run(u"是"_s, false, TextRun::Script::Super), run(u"水"_s, true)}));
    QVERIFY(rich.picturesFor(u"题干"_s).isEmpty());
    QCOMPARE(rich.fields[u"B"_s].runs, TextRuns{run(u"乙"_s, true)});
    // The plain text in t is the text without its formats.
    QCOMPARE(peek(m_bank->path(), u"select 题干||'|'||B from t"_s).toString(), u"H2O 是水|乙"_s);
}

void TestRichEditor::testPicturesFromFileAndClipboard()
{
    // The file is written into the per-test temporary directory, and the FileDialog stub is given
    // its path before the button is clicked.
    const QString path = m_dir->filePath(u"图.png"_s);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    const QByteArray fromFile = png(30, 30, Qt::blue);
    file.write(fromFile);
    file.close();

    QuestionEditor *editor = openEditor();
    RichFieldEdit *a = field(editor, QuestionTableModel::OptionA);
    a->setFocus();
    FileDialog::setNextFileName(path);
    editor->findChild<QToolButton *>(u"insertPicture"_s)->click();
    QApplication::clipboard()->setImage(QImage::fromData(png(8, 4, Qt::green)));
    RichFieldEdit *note = field(editor, QuestionTableModel::Explanation);
    note->setFocus();
    editor->findChild<QToolButton *>(u"pastePicture"_s)->click();
    editor->accept();

    const QuestionRich rich = stored();
    QCOMPARE(rich.picturesFor(u"A"_s).size(), 1);
    // The bytes read from the file are stored unchanged, while the picture pasted from the
    // clipboard is stored as type png.
    QCOMPARE(rich.picturesFor(u"A"_s)[0].bytes, fromFile);
    const QList<Picture> pasted = rich.picturesFor(u"解析"_s);
    QCOMPARE(pasted.size(), 1);
    QCOMPARE(pasted[0].type, u"png"_s);
    QCOMPARE(pasted[0].width, 8);
    // The stem kept what it had.
    QCOMPARE(rich.picturesFor(u"题干"_s), QList<Picture>{m_picture});
}

void TestRichEditor::testRefusedPictureChangesNothing()
{
    const QString path = m_dir->filePath(u"bad.png"_s);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("not a picture");
    file.close();
    // The stub answers the error box with Ok; exactly one box must appear, with the text that
    // names the accepted picture types.
    MessageBox::setNextAnswer(QMessageBox::Ok);
    FileDialog::setNextFileName(path);

    QuestionEditor *editor = openEditor();
    field(editor, QuestionTableModel::OptionA)->setFocus();
    editor->findChild<QToolButton *>(u"insertPicture"_s)->click();
    QCOMPARE(MessageBox::shown().size(), 1);
    QVERIFY(MessageBox::shown()[0].text.contains(u"不是 PNG、JPEG、GIF 或 BMP 图片"_s));
    QVERIFY(field(editor, QuestionTableModel::OptionA)->pictures().isEmpty());
    editor->close();
}

void TestRichEditor::testUndoOfADeletionBringsPicturesBack()
{
    const QuestionRich before = stored();
    QString error;
    // Deleting row 0 takes the rich content with it; undo must restore the runs and the picture
    // exactly, and redo must remove them again.
    QVERIFY2(m_model->deleteQuestionAt(0, &error), qPrintable(error));
    QVERIFY(stored().isEmpty());
    m_model->undoStack()->undo();
    QCOMPARE(stored(), before);
    m_model->undoStack()->redo();
    QVERIFY(stored().isEmpty());
}

void TestRichEditor::testSaveIsOneUndoStep()
{
    const QuestionRich before = stored();
    QuestionEditor *editor = openEditor();
    RichFieldEdit *stem = field(editor, QuestionTableModel::Stem);
    stem->setFocus();
    // The text changed, "H" made bold, the picture removed.
    QTextCursor cursor = stem->textCursor();
    cursor.movePosition(QTextCursor::End);
    cursor.deletePreviousChar();
    cursor.insertText(u"。"_s);
    cursor.setPosition(0);
    cursor.setPosition(1, QTextCursor::KeepAnchor);
    stem->setTextCursor(cursor);
    editor->findChild<QToolButton *>(u"bold"_s)->click();
    // The stack size is read before accept, so the text change, the bold run and the removed
    // picture must together add exactly one command.
    const int steps = m_model->undoStack()->count();
    editor->accept();
    QCOMPARE(m_model->undoStack()->count(), steps + 1);
    const QuestionRich after = stored();
    // "。" was inserted after the picture was deleted, so the plain stem column ends with it.
    QCOMPARE(peek(m_bank->path(), u"select 题干 from t"_s).toString(), u"H2O 是水。"_s);
    QVERIFY(after.picturesFor(u"题干"_s).isEmpty());
    QCOMPARE(after.fields[u"题干"_s].runs.first(), run(u"H"_s, true));

    // Undo restores the text in the bank, the runs and picture, and the model's cell.
    m_model->undo();
    QCOMPARE(peek(m_bank->path(), u"select 题干 from t"_s).toString(), u"H2O 是水"_s);
    QCOMPARE(stored(), before);
    QCOMPARE(m_model->data(m_model->index(0, QuestionTableModel::Stem)).toString(), u"H2O 是水"_s);
    m_model->redo();
    QCOMPARE(peek(m_bank->path(), u"select 题干 from t"_s).toString(), u"H2O 是水。"_s);
    QCOMPARE(stored(), after);

    // A save of formatting alone is a step too; one the bank refuses changes nothing.
    editor = openEditor();
    stem = field(editor, QuestionTableModel::Stem);
    stem->setFocus();
    stem->selectAll();
    editor->findChild<QToolButton *>(u"italic"_s)->click();
    // The trigger aborts every insert into t_runs, so saving the italic run fails. The editor then
    // stays open, lastError carries the trigger's message, and no undo step is added.
    QVERIFY(runOnBank(m_bank->path(), u"create trigger no_runs before insert on t_runs "
                                      u"begin select raise(abort, 'runs refused'); end"_s));
    editor->accept();
    QVERIFY(editor->isVisible());
    QVERIFY(m_model->lastError().contains(u"runs refused"_s));
    QCOMPARE(stored(), after);
    QCOMPARE(m_model->undoStack()->count(), steps + 1);
    QVERIFY(runOnBank(m_bank->path(), u"drop trigger no_runs"_s));
    // With the trigger dropped, the same editor saves, and this save of formatting alone adds its
    // own step.
    editor->accept();
    QCOMPARE(m_model->undoStack()->count(), steps + 2);
    QVERIFY(stored().fields[u"题干"_s].runs.first().italic);
    m_model->undo();
    QCOMPARE(stored(), after);
}

void TestRichEditor::testGridEditCarriesTheFormatting_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<TextRuns>("runs");

    const TextRun sub = run(u"2"_s, false, TextRun::Script::Sub);
    // Each case runs on both engines. Inserting a character at position 4 lands inside the plain
    // run, so it grows to "O 就是", while the subscript 2 and the bold last character keep their
    // formats.
    for (const char *engine : {"file", "server"}) {
        QTest::addRow("%s: insert", engine)
            << u"H2O 就是水"_s << TextRuns{run(u"H"_s), sub, run(u"O 就是"_s), run(u"水"_s, true)};
        QTest::addRow("%s: delete", engine)
            << u"H2O 水"_s << TextRuns{run(u"H"_s), sub, run(u"O "_s), run(u"水"_s, true)};
        // No format left: the field's runs go, its picture stays.
        QTest::addRow("%s: formatted parts replaced", engine) << u"HO 是冰"_s << TextRuns{};
    }
}

void TestRichEditor::testGridEditCarriesTheFormatting()
{
    QFETCH(QString, text);
    QFETCH(TextRuns, runs);
    const QuestionRich before = stored();
    const QModelIndex stem = m_model->index(0, QuestionTableModel::Stem);
    // setData only stages the new stem; submit writes it, and the stored runs are carried over to
    // the new text.
    QVERIFY(m_model->setData(stem, text));
    QVERIFY(m_model->submit());
    QuestionRich expected = before;
    expected.fields[u"题干"_s].runs = runs;
    QCOMPARE(stored(), expected);
    QCOMPARE(stored().runsFor(u"题干"_s, text), runs);
    // The cell stays marked even in the case where no runs are left, because the stem still holds
    // its picture.
    QVERIFY(m_model->data(stem, QuestionTableModel::RichFieldRole).toBool());

    // Undo brings back both the old text and the old runs, and redo puts back the edited ones.
    m_model->undo();
    QCOMPARE(m_model->data(stem).toString(), u"H2O 是水"_s);
    QCOMPARE(stored(), before);
    m_model->redo();
    QCOMPARE(m_model->data(stem).toString(), text);
    QCOMPARE(stored(), expected);
}

void TestRichEditor::testUndoRefusedWhenChangedElsewhere()
{
    // A grid edit whose text another program changed since: undo is refused
    // as a whole, the runs stay those of the edit.
    QVERIFY(m_model->setData(m_model->index(0, QuestionTableModel::Stem), u"H2O 就是水"_s));
    QVERIFY(m_model->submit());
    const QuestionRich edited = stored();
    // The stem is changed straight in the bank, so the stored text no longer matches the one the
    // edit wrote; undo must then fail and change nothing.
    QVERIFY(runOnBank(m_bank->path(), u"update t set 题干='别人改的'"_s));
    m_model->undo();
    QVERIFY(m_model->lastError().startsWith(u"无法撤销："_s));
    QCOMPARE(stored(), edited);

    // Formatting saved alone, the question deleted elsewhere: the undo leaves
    // no runs or pictures behind for a question that is not there.
    saveStemItalic();
    QVERIFY(stored().fields[u"题干"_s].runs.first().italic);
    // The question is removed straight in the bank after an italic save; the refused undo must not
    // reinsert runs or pictures for it.
    QVERIFY(runOnBank(m_bank->path(), u"delete from t"_s));
    m_model->undo();
    QVERIFY(m_model->lastError().contains(u"已不在题库中"_s));
    QCOMPARE(peek(m_bank->path(), u"select count(*) from t_runs"_s).toInt(), 0);
    QCOMPARE(peek(m_bank->path(), u"select count(*) from t_pictures"_s).toInt(), 0);
}

void TestRichEditor::testUndoKeepsPicturesSavedElsewhere()
{
    // Formatting saved in the editor, then another teacher adds a picture to
    // 解析: undoing the formatting must not take that picture with it.
    saveStemItalic();
    // The picture is added for the lowest id in t, which is the one question init added, in a
    // field the italic save never touched.
    QVERIFY(runOnBank(m_bank->path(),
                      u"insert into t_pictures (qid,field,position,type,width,height,cx,cy,bytes) "
                      u"select min(id),'解析',0,'png',1,1,9525,9525,x'89504E47' from t"_s));
    const QuestionRich both = stored();
    QCOMPARE(both.fields[u"解析"_s].pictures.size(), 1);

    m_model->undo();
    QVERIFY(m_model->lastError().startsWith(u"无法撤销："_s));
    // The error must name QuestionBank::ChangedElsewhere, and both the italic runs and the picture
    // added elsewhere stay stored.
    QVERIFY2(m_model->lastError().contains(QuestionBank::ChangedElsewhere),
             qPrintable(m_model->lastError()));
    QCOMPARE(stored(), both);
}

QTEST_MAIN(TestRichEditor)
#include "tst_richeditor.moc"
