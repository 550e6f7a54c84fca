/*
 * Checks exportWorkbook mostly by round trip: questions go into a new bank, out to an .xlsx, back
 * in through importWorkbook into a second new bank, and both lists are compared as one pipe-joined
 * line per question so a failure shows which field changed. Further tests cover exporting by type
 * and knowledge point, a text too long for a cell, true/false answers with more than two
 * spellings, a folder that cannot be written, and a target that is the open bank itself.
 */
#include "bank/questionbank.h"
#include "import/exporter.h"
#include "import/importer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// Lets a QList<Question> be a column of the round-trip test's data.
Q_DECLARE_METATYPE(QList<Question>)

namespace {

// Fills number, point, 解析 and source besides the given fields, so a round trip checks them all;
// options go into A to F in order and the rest stay empty.
Question question(int type, const QString &stem, const QString &answer,
                  const QStringList &options = {})
{
    Question q;
    q.题号 = u"12"_s;
    q.知识点 = u"力学"_s;
    q.题型 = type;
    q.题干 = stem;
    q.答案 = answer;
    q.解析 = u"解析：" + stem;
    q.出处 = u"八年级下册"_s;
    const std::array<QString *, 6> fields{&q.A, &q.B, &q.C, &q.D, &q.E, &q.F};
    for (qsizetype i = 0; i < options.size(); ++i)
        *fields[std::size_t(i)] = options[i];
    return q;
}

// Every field the layout carries, in one line, for readable failures.
QString fields(const Question &q)
{
    QStringList values{q.题号, q.知识点, QString::number(q.题型), q.题干, q.答案, q.解析, q.出处};
    for (const QString &option : q.options())
        values.append(option);
    return values.join(u'|');
}

QStringList allFields(const QList<Question> &questions)
{
    QStringList lines;
    for (const Question &q : questions)
        lines.append(fields(q));
    return lines;
}

} // namespace

class TestExporter : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void testExportThenImportGivesTheSameQuestions_data();
    void testExportThenImportGivesTheSameQuestions();
    void testExportsOnlyTheChosenTypeAndPoint();
    void testATextTooLongForACellLeavesTheFileAlone();
    void testMoreThanTwoTrueFalseAnswersAreNamedInAWarning();
    void testAFolderThatCannotBeWrittenFailsWithTheZipText();
    void testTheBanksOwnFileIsNeverTheTarget();

private:
    QList<Question> roundTrip(const QList<Question> &questions, ExportResult *exported);

    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestExporter::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

// init runs before every data row, so both banks and the workbook are new each time. Setup
// failures abort the run with qFatal since they are not what is tested; an export failure instead
// returns an empty list and leaves the result in *exported for the caller to report.
QList<Question> TestExporter::roundTrip(const QList<Question> &questions, ExportResult *exported)
{
    const QString original = m_dir->filePath(u"original.mdb"_s);
    const QString copy = m_dir->filePath(u"copy.mdb"_s);
    const QString workbook = m_dir->filePath(u"bank.xlsx"_s);
    QString error;
    QuestionBank bank;
    if (!QuestionBank::create(original, &error) || !bank.open(original, &error))
        qFatal("%s", qPrintable(error));
    for (const Question &q : questions) {
        if (!bank.appendQuestion(q, &error))
            qFatal("%s", qPrintable(error));
    }
    *exported = exportWorkbook(bank, workbook);
    if (!exported->ok)
        return {};
    QuestionBank again;
    if (!QuestionBank::create(copy, &error) || !again.open(copy, &error))
        qFatal("%s", qPrintable(error));
    // false adds rather than replaces; the copy is empty anyway.
    const ImportResult imported = importWorkbook(again, workbook, false);
    if (!imported.ok)
        qFatal("import: row %d %s", imported.row, qPrintable(imported.detail));
    // A failing read gives an empty list, which then differs from the input.
    return again.questions(std::nullopt, std::nullopt, &error).value_or(QList<Question>());
}

void TestExporter::testExportThenImportGivesTheSameQuestions_data()
{
    QTest::addColumn<QList<Question>>("questions");

    const QStringList options{u"甲"_s, u"乙"_s, u"丙"_s, u"丁"_s, u"戊"_s, u"己"_s};
    QTest::newRow("every type") << QList<Question>{
        question(0, u"单选题"_s, u"A"_s, options),
        question(1, u"多选题"_s, u"ABD"_s, {u"1"_s, u"2"_s, u"3"_s}),
        question(2, u"判断题"_s, u"对"_s), question(3, u"问答题"_s, u"答"_s),
        question(2, u"判断题二"_s, u"错"_s)};
    // Two spellings, √ and ×, within the workbook's limit of two, so all three answers must come
    // back as they were.
    QTest::newRow("marker spelled √ ×") << QList<Question>{
        question(2, u"一"_s, u"×"_s), question(2, u"二"_s, u"√"_s), question(2, u"三"_s, u"×"_s)};
    // An empty true/false answer must come back empty, not as one of the spellings.
    QTest::newRow("true/false answer empty")
        << QList<Question>{question(2, u"一"_s, QString()), question(2, u"二"_s, u"对"_s)};
    QTest::newRow("one true/false answer only") << QList<Question>{question(2, u"一"_s, u"对"_s)};
    QTest::newRow("markup") << QList<Question>{
        question(0, u"<b>粗</b> &amp; <![CDATA[x]]> \"引\" '号'"_s, u"<br/>"_s,
                 {u"a<b"_s, u"&lt;"_s, u">"_s})};
    // Control characters, line breaks and text that already looks like the _xHHHH_ escapes a cell
    // uses must all come back unchanged.
    QTest::newRow("control characters and escapes") << QList<Question>{
        question(3, u"a\u0001b\u001Fc\r\nd\re\tf\u000Bg"_s, u"_x0041_ _x005F_x0041_ _x_ x_x0"_s)};
    QTest::newRow("blanks at the ends") << QList<Question>{
        question(0, u"  前后有空格  "_s, u" "_s, {u"\u3000"_s, u"\n"_s, u" c"_s})};
    // Texts a spreadsheet would read as numbers, truth values or formulas must stay text.
    QTest::newRow("texts that look like numbers")
        << QList<Question>{question(3, u"012"_s, u"1e5"_s), question(3, u"TRUE"_s, u"=1+1"_s)};
    QTest::newRow("long texts") << QList<Question>{
        // 解析 adds three characters to the stem: 32767, a full cell.
        question(3, QString(32764, u'长'), QString(32767, u'a')),
        question(0, u"x"_s, u"A"_s, {QString(32767, u'选'), u"b"_s, u"c"_s})};
    {
        // Every cell full: characters outside the BMP, escapes and markup count
        // one character each as the cell stores them.
        Question full = question(0, QString(), u"ABCDEF"_s);
        full.题号 = QString(32767, u'号');
        full.知识点 = QString(32767, u'点');
        // Each of these characters takes two UTF-16 units, so the QString holds 65534 units and
        // must still fit one cell.
        for (int i = 0; i < 32767; ++i)
            full.题干 += u"\U0001F600"_s;
        full.解析 = QString(32767 / 7, u'\u0001');
        full.出处 = QString(32767, u'&');
        const std::array<QString *, 6> options{&full.A, &full.B, &full.C,
                                               &full.D, &full.E, &full.F};
        // Six different characters, one per option, so options trading places would show.
        for (std::size_t i = 0; i < options.size(); ++i)
            *options[i] = QString(32767, QChar(char16_t(u'甲' + i)));
        QTest::newRow("every field at its longest") << QList<Question>{full};
    }
    // The import must not drop options from these types.
    QTest::newRow("options on a true/false and an open question")
        << QList<Question>{question(2, u"判"_s, u"对"_s, {u"是"_s, u"否"_s}),
                           question(3, u"问"_s, u"答"_s, {u"甲"_s})};
    // Type -1 has no name the import knows, yet it must come back as -1.
    QTest::newRow("type the import cannot name") << QList<Question>{
        question(-1, u"未知"_s, u"?"_s), question(-1, u"未知选"_s, u"?"_s, {u"a"_s})};
    QTest::newRow("empty bank") << QList<Question>{};
    QTest::newRow("empty fields") << QList<Question>{Question{}};
}

void TestExporter::testExportThenImportGivesTheSameQuestions()
{
    QFETCH(QList<Question>, questions);
    ExportResult exported;
    const QList<Question> back = roundTrip(questions, &exported);
    QVERIFY2(exported.ok, qPrintable(exported.error));
    // No row may bring a warning, and every question is exported.
    QCOMPARE(exported.count, questions.size());
    QCOMPARE(exported.warning, QString());
    QCOMPARE(allFields(back), allFields(questions));
}

void TestExporter::testExportsOnlyTheChosenTypeAndPoint()
{
    // a is type 0 in 力学, b and c are type 2, and c is moved to 电学.
    QList<Question> questions{question(0, u"a"_s, u"A"_s, {u"1"_s}), question(2, u"b"_s, u"对"_s),
                              question(2, u"c"_s, u"错"_s)};
    questions[2].知识点 = u"电学"_s;
    const QString path = m_dir->filePath(u"bank.mdb"_s);
    QString error;
    QuestionBank bank;
    QVERIFY(QuestionBank::create(path, &error) && bank.open(path, &error));
    for (const Question &q : questions)
        QVERIFY(bank.appendQuestion(q, &error));

    // Exports with the filter to the same file each time, imports it into a new copy and returns
    // the stems read back; any failure becomes the single stem failed, which matches no expected
    // list.
    const auto exported = [&](const ExportFilter &filter) {
        const QString file = m_dir->filePath(u"part.xlsx"_s);
        const QString copy = m_dir->filePath(u"copy.mdb"_s);
        QFile::remove(copy);
        const ExportResult result = exportWorkbook(bank, file, filter);
        QuestionBank again;
        QString e;
        if (!result.ok || !QuestionBank::create(copy, &e) || !again.open(copy, &e) ||
            !importWorkbook(again, file, false).ok)
            return QStringList{u"failed"_s};
        QStringList stems;
        const QList<Question> read = again.questions(std::nullopt, std::nullopt, &e).value();
        for (const Question &q : read)
            stems.append(q.题干);
        return stems;
    };
    // Type 2 gives b and c, point 力学 gives a and b, both together give only c, and type 1, which
    // none has, gives an empty workbook that still imports.
    QCOMPARE(exported({2, std::nullopt}), (QStringList{u"b"_s, u"c"_s}));
    QCOMPARE(exported({std::nullopt, u"力学"_s}), (QStringList{u"a"_s, u"b"_s}));
    QCOMPARE(exported({2, u"电学"_s}), (QStringList{u"c"_s}));
    QCOMPARE(exported({1, std::nullopt}), QStringList());
}

void TestExporter::testATextTooLongForACellLeavesTheFileAlone()
{
    const QString path = m_dir->filePath(u"bank.mdb"_s);
    const QString file = m_dir->filePath(u"bank.xlsx"_s);
    QString error;
    QuestionBank bank;
    QVERIFY(QuestionBank::create(path, &error) && bank.open(path, &error));
    QVERIFY(bank.appendQuestion(question(3, u"短"_s, u"答"_s), &error));
    // 32768 characters, one more than a cell holds.
    QVERIFY(bank.appendQuestion(question(3, u"长"_s, QString(32768, u'长')), &error));
    {
        QFile existing(file);
        QVERIFY(existing.open(QIODevice::WriteOnly));
        existing.write("before");
    }
    const ExportResult result = exportWorkbook(bank, file);
    QVERIFY(!result.ok);
    // Row 1 is the heading and the short question is row 2, so the long one is row 3.
    QCOMPARE(result.error, u"第 3 行的文字超过了单元格能容纳的 32767 个字符，未导出。"_s);
    QFile existing(file);
    QVERIFY(existing.open(QIODevice::ReadOnly));
    QCOMPARE(existing.readAll(), QByteArray("before"));
    // The pattern *.xlsx* with hidden files included would also catch a leftover file whose name
    // extends bank.xlsx, so only the untouched file may be there.
    QCOMPARE(QDir(m_dir->path()).entryList({u"*.xlsx*"_s}, QDir::Files | QDir::Hidden),
             QStringList{u"bank.xlsx"_s});
}

void TestExporter::testMoreThanTwoTrueFalseAnswersAreNamedInAWarning()
{
    ExportResult exported;
    // Four answers in three spellings, 错 and 对 first: the warning names those two, and the fourth,
    // 正确, comes back as 对.
    const QList<Question> back =
        roundTrip({question(2, u"一"_s, u"错"_s), question(2, u"二"_s, u"对"_s),
                   question(2, u"三"_s, u"错"_s), question(2, u"四"_s, u"正确"_s)},
                  &exported);
    QVERIFY(exported.ok);
    QCOMPARE(exported.warning, u"判断题的答案有 3 种写法，工作簿只能记下两种（“错”和“对”）；"
                               u"答案为其他写法的判断题再导入时将成为“对”。"_s);
    QCOMPARE(back.size(), 4);
    QCOMPARE(back[0].答案, u"错"_s);
    QCOMPARE(back[1].答案, u"对"_s);
    QCOMPARE(back[3].答案, u"对"_s);
}

void TestExporter::testAFolderThatCannotBeWrittenFailsWithTheZipText()
{
    // Rows enough for the sheet to be made in several pieces, which then wait
    // for a package that fails before it reads any.
    const QString path = m_dir->filePath(u"bank.mdb"_s);
    QString error;
    QuestionBank bank;
    QVERIFY(QuestionBank::create(path, &error) && bank.open(path, &error));
    for (int i = 0; i < 300; ++i)
        QVERIFY(bank.appendQuestion(question(3, QString(3000, u'长'), u"答"_s), &error));
    // The folder missing does not exist, so writing the package fails.
    const QString file = m_dir->filePath(u"missing/bank.xlsx"_s);
    const ExportResult result = exportWorkbook(bank, file);
    QVERIFY(!result.ok);
    const QString head = u"写入 %1 失败："_s.arg(QDir::toNativeSeparators(file));
    // The message starts with the native path and must carry some detail after it.
    QVERIFY2(result.error.startsWith(head) && result.error.size() > head.size(),
             qPrintable(result.error));
}

void TestExporter::testTheBanksOwnFileIsNeverTheTarget()
{
    const QString path = m_dir->filePath(u"bank.mdb"_s);
    QString error;
    QuestionBank bank;
    QVERIFY(QuestionBank::create(path, &error) && bank.open(path, &error));
    QVERIFY(bank.appendQuestion(question(3, u"题"_s, u"答"_s), &error));
    // Spelled otherwise than the bank was opened.
    const QString file = m_dir->path() + u"/./bank.mdb"_s;
    // Both spellings name the same file, so the export must refuse it although the paths differ as
    // strings.
    const ExportResult result = exportWorkbook(bank, file);
    QVERIFY(!result.ok);
    QCOMPARE(result.error, u"%1 是打开着的题库，未导出。"_s.arg(QDir::toNativeSeparators(file)));
    // Closing and reopening shows the file on disk still holds its one question.
    bank.close();
    QuestionBank again;
    QVERIFY2(again.open(path, &error), qPrintable(error));
    QCOMPARE(again.questions(std::nullopt, std::nullopt, &error).value_or(QList<Question>()).size(),
             1);
}

QTEST_GUILESS_MAIN(TestExporter)
#include "tst_exporter.moc"
