#include "import/exporter.h"

#include "bank/questionbank.h"
#include "import/richexport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <xlsxwriter.h>

#include <algorithm>
#include <array>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// Columns, counted from 0 as the writer counts them.
constexpr lxw_col_t ColumnNumber = 0;
constexpr lxw_col_t ColumnPoint = 1;
constexpr lxw_col_t ColumnType = 2;
constexpr lxw_col_t ColumnStem = 3;
constexpr lxw_col_t ColumnAnswer = 4;
constexpr lxw_col_t ColumnNote = 5;
constexpr lxw_col_t ColumnOptions = 6;
constexpr lxw_col_t ColumnSource = 12;
constexpr lxw_col_t ColumnMarker = 15;      // P2
constexpr lxw_col_t ColumnAnswerTexts = 16; // Q2, Q3

// What a cell holds at most, in characters.
constexpr int MaxCellCharacters = 32767;

constexpr int TrueFalse = int(QuestionType::TrueFalse);

bool needsEscape(char16_t c)
{
    return (c < 0x20 && c != u'\t' && c != u'\n') || c == 0xFFFE || c == 0xFFFF;
}

// The cell text as the workbook stores it. Characters XML cannot carry (and a
// carriage return, which XML readers turn into a line feed) are written as
// _xHHHH_; an underscore before an x is itself escaped, so that a text that
// merely looks like an escape reads back unchanged.
QByteArray cellText(const QString &text)
{
    const bool plain = std::none_of(text.begin(), text.end(), [](QChar c) {
        return c.unicode() < 0x20 || c == u'_' || c.isSurrogate() || c.unicode() >= 0xFFFE;
    });
    if (plain)
        return text.toUtf8();
    QString escaped;
    escaped.reserve(text.size());
    const auto escape = [&escaped](char16_t c) {
        escaped += u"_x"_s + QString::number(c, 16).toUpper().rightJustified(4, u'0') + u'_';
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const bool loneSurrogate =
            (c.isHighSurrogate() && !(i + 1 < text.size() && text.at(i + 1).isLowSurrogate())) ||
            (c.isLowSurrogate() && !(i > 0 && text.at(i - 1).isHighSurrogate()));
        if (needsEscape(c.unicode()) || loneSurrogate ||
            (c == u'_' && i + 1 < text.size() && text.at(i + 1) == u'x'))
            escape(c.unicode());
        else
            escaped += c;
    }
    return escaped.toUtf8();
}

bool hasOptions(const Question &q)
{
    const auto options = q.options();
    return std::any_of(options.begin(), options.end(),
                       [](const QString &option) { return !option.isEmpty(); });
}

// The type text that imports as this question's code and brings its options
// with it: a second character 选 imports them, so a true/false or open
// question that has options gets one (判选, 问选). A code the import cannot
// give back becomes -1 ("其他").
QString typeText(const Question &q)
{
    const bool choice =
        q.题型 == int(QuestionType::Single) || q.题型 == int(QuestionType::Multiple);
    if (q.题型 < 0 || q.题型 >= QuestionTypeCount)
        return hasOptions(q) ? u"其选"_s : u"其他"_s;
    if (!choice && hasOptions(q))
        return QuestionTypeInitials.at(q.题型) + u"选"_s;
    return QuestionTypeNames[std::size_t(q.题型)];
}

// The true/false answers by frequency, most frequent first (ties: first seen).
QStringList trueFalseAnswers(const QList<Question> &questions)
{
    QStringList answers;
    QHash<QString, int> counts;
    for (const Question &q : questions) {
        if (q.题型 != TrueFalse)
            continue;
        if (counts[q.答案]++ == 0)
            answers.append(q.答案);
    }
    std::stable_sort(answers.begin(), answers.end(), [&counts](const QString &a, const QString &b) {
        return counts.value(a) > counts.value(b);
    });
    return answers;
}

// Formatting and pictures are read in pieces of this many questions, so that
// the pictures of a large bank are never all in memory.
constexpr qsizetype RichChunk = 500;

class SheetWriter
{
public:
    SheetWriter(lxw_workbook *workbook, lxw_worksheet *sheet)
        : m_sheet(sheet)
        , m_rich(workbook, sheet)
    {
    }

    // The field's text in its formatting, when it has any.
    void write(lxw_row_t row, lxw_col_t column, const QString &text, const QuestionRich &rich,
               const QString &field)
    {
        const TextRuns runs = rich.runsFor(field, text);
        if (runs.isEmpty())
            write(row, column, text);
        else if (m_error == LXW_NO_ERROR)
            check(row, m_rich.writeRuns(row, column, runs, cellText));
    }

    void writePictures(lxw_row_t row, const QList<std::pair<lxw_col_t, Picture>> &pictures)
    {
        if (m_error == LXW_NO_ERROR)
            check(row, m_rich.writePictures(row, pictures));
    }

    // Empty texts are left as empty cells, which read back as empty text.
    void write(lxw_row_t row, lxw_col_t column, const QString &text)
    {
        if (text.isEmpty() || m_error != LXW_NO_ERROR)
            return;
        check(row,
              worksheet_write_string(m_sheet, row, column, cellText(text).constData(), nullptr));
    }

    lxw_error error() const { return m_error; }
    lxw_row_t failedRow() const { return m_row; }

private:
    void check(lxw_row_t row, lxw_error error)
    {
        if (error != LXW_NO_ERROR) {
            m_error = error;
            m_row = row;
        }
    }

    lxw_worksheet *m_sheet;
    RichExport m_rich;
    lxw_error m_error = LXW_NO_ERROR;
    lxw_row_t m_row = 0;
};

// The pictures of a question by the column of their field; those of options
// without their own columns go to the stem's.
QList<std::pair<lxw_col_t, Picture>> picturesByColumn(const QuestionRich &rich, bool options)
{
    static const std::array<std::pair<const char16_t *, lxw_col_t>, 9> columns{{
        {u"题干", ColumnStem},
        {u"答案", ColumnAnswer},
        {u"解析", ColumnNote},
        {u"A", ColumnOptions},
        {u"B", ColumnOptions + 1},
        {u"C", ColumnOptions + 2},
        {u"D", ColumnOptions + 3},
        {u"E", ColumnOptions + 4},
        {u"F", ColumnOptions + 5},
    }};
    QList<std::pair<lxw_col_t, Picture>> result;
    for (const auto &[field, column] : columns) {
        const lxw_col_t to = column >= ColumnOptions && !options ? ColumnStem : column;
        for (const Picture &picture : rich.picturesFor(QString::fromUtf16(field)))
            result.append({to, picture});
    }
    return result;
}

QString writerText(lxw_error error)
{
    return QString::fromUtf8(lxw_strerror(error));
}

} // namespace

ExportResult exportWorkbook(const QuestionBank &bank, const QString &path,
                            const ExportFilter &filter)
{
    ExportResult result;
    QString error;
    const std::optional<QList<Question>> questions =
        bank.questions(filter.type, filter.point, &error);
    if (!questions) {
        result.error = u"读取题库失败："_s + error;
        return result;
    }
    const QStringList answers = trueFalseAnswers(*questions);
    if (answers.size() > 2)
        result.warning = u"判断题的答案有 %1 种写法，工作簿只能记下两种（“%2”和“%3”）；"
                         u"答案为其他写法的判断题再导入时将成为“%3”。"_s.arg(answers.size())
                             .arg(answers[0], answers[1]);

    const QFileInfo target(path);
    const QString partial = target.dir().filePath(u".%1.part"_s.arg(target.fileName()));
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    lxw_workbook *workbook = workbook_new_opt(QFile::encodeName(partial).constData(), &options);
    if (!workbook) {
        result.error = u"无法创建文件 %1。"_s.arg(QDir::toNativeSeparators(path));
        return result;
    }
    SheetWriter sheet(workbook, workbook_add_worksheet(workbook, nullptr));

    static const std::array<QString, 13> headings{
        u"题号"_s, u"知识点"_s, u"题型"_s, u"题干"_s, u"答案"_s, u"解析"_s, u"A"_s,
        u"B"_s,    u"C"_s,      u"D"_s,    u"E"_s,    u"F"_s,    u"出处"_s};
    for (std::size_t column = 0; column < headings.size(); ++column)
        sheet.write(0, lxw_col_t(column), headings[column]);
    // Rows are written in order (constant memory): the marker cells with rows 2 and 3.
    const QString equalText = answers.value(0);
    const QString otherText = answers.value(1);
    const lxw_row_t lastRow = lxw_row_t(std::max<qsizetype>(questions->size(), 2));
    QHash<qint64, QuestionRich> rich;
    for (lxw_row_t row = 1; row <= lastRow; ++row) {
        const qsizetype index = qsizetype(row) - 1;
        if (index < questions->size() && index % RichChunk == 0) {
            QList<qint64> ids;
            for (qsizetype i = index; i < std::min(index + RichChunk, questions->size()); ++i)
                ids.append(questions->at(i).id);
            auto chunk = bank.richContent(ids, &error);
            if (!chunk) {
                workbook_close(workbook);
                QFile::remove(partial);
                result.error = u"读取题库失败："_s + error;
                return result;
            }
            rich = std::move(*chunk);
        }
        if (row == 1) {
            sheet.write(row, ColumnMarker, equalText);
            sheet.write(row, ColumnAnswerTexts, equalText);
        } else if (row == 2) {
            sheet.write(row, ColumnAnswerTexts, otherText);
        }
        if (row > lxw_row_t(questions->size()))
            continue;
        const Question &q = questions->at(index);
        const QuestionRich r = rich.value(q.id);
        const QString type = typeText(q);
        const bool options = type.size() >= 2 && type.at(1) == u'选';
        sheet.writePictures(row, picturesByColumn(r, options));
        sheet.write(row, ColumnNumber, q.题号, r, u"题号"_s);
        sheet.write(row, ColumnPoint, q.知识点);
        sheet.write(row, ColumnType, type);
        sheet.write(row, ColumnStem, q.题干, r, u"题干"_s);
        if (q.题型 == TrueFalse)
            sheet.write(row, ColumnAnswer, q.答案);
        else
            sheet.write(row, ColumnAnswer, q.答案, r, u"答案"_s);
        sheet.write(row, ColumnNote, q.解析, r, u"解析"_s);
        if (options) {
            const auto texts = q.options();
            static const std::array<QString, 6> letters{u"A"_s, u"B"_s, u"C"_s,
                                                        u"D"_s, u"E"_s, u"F"_s};
            for (std::size_t i = 0; i < texts.size(); ++i)
                sheet.write(row, ColumnOptions + lxw_col_t(i), texts[i], r, letters[i]);
        }
        sheet.write(row, ColumnSource, q.出处, r, u"出处"_s);
    }

    const lxw_error closed = workbook_close(workbook);
    if (sheet.error() != LXW_NO_ERROR || closed != LXW_NO_ERROR) {
        QFile::remove(partial);
        if (sheet.error() == LXW_ERROR_MAX_STRING_LENGTH_EXCEEDED)
            result.error = u"第 %1 行的文字超过了单元格能容纳的 %2 个字符，未导出。"_s
                               .arg(sheet.failedRow() + 1)
                               .arg(MaxCellCharacters);
        else
            result.error = u"写入 %1 失败：%2"_s.arg(
                QDir::toNativeSeparators(path),
                writerText(sheet.error() != LXW_NO_ERROR ? sheet.error() : closed));
        return result;
    }
    // rename() replaces an existing file in one step.
    if (std::rename(QFile::encodeName(partial).constData(), QFile::encodeName(path).constData()) !=
        0) {
        QFile::remove(partial);
        result.error = u"无法写入文件 %1。"_s.arg(QDir::toNativeSeparators(path));
        return result;
    }
    result.ok = true;
    result.count = int(questions->size());
    return result;
}

QString exportSuccessMessage(int count)
{
    return u"已导出 "_s + QString::number(count) + u" 条记录。"_s;
}
