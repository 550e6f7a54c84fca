#include "import/exporter.h"

#include "bank/picturedata.h"
#include "bank/questionbank.h"
#include "import/sheetcells.h"
#include "import/xlsxpackage.h"
#include "import/xlsxsheetreader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMap>

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Columns, counted from 0.
constexpr int ColumnNumber = 0;
constexpr int ColumnPoint = 1;
constexpr int ColumnType = 2;
constexpr int ColumnStem = 3;
constexpr int ColumnAnswer = 4;
constexpr int ColumnNote = 5;
constexpr int ColumnOptions = 6;
constexpr int ColumnSource = 12;
constexpr int ColumnMarker = 15;      // P2
constexpr int ColumnAnswerTexts = 16; // Q2, Q3

constexpr int TrueFalse = int(QuestionType::TrueFalse);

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

// Pictures of one cell are set a little lower and to the right of each
// other, within the cell, so that the reader keeps their order.
constexpr int CascadeStep = 4; // pixels
constexpr int MaxCascade = 4;

const QString &fieldName(int column)
{
    static const std::array<QString, 13> names{
        u"题号"_s, u"知识点"_s, u"题型"_s, u"题干"_s, u"答案"_s, u"解析"_s, u"A"_s,
        u"B"_s,    u"C"_s,      u"D"_s,    u"E"_s,    u"F"_s,    u"出处"_s};
    return names[std::size_t(column)];
}

bool carriesOptions(const QString &type)
{
    return type.size() >= 2 && type.at(1) == u'选';
}

// The formatting of the questions (their pictures' bytes left out) and where
// their pictures go. The bytes are read again when the package is written.
struct RichLayout
{
    QHash<qint64, QuestionRich> rich;
    QList<XlsxPicture> pictures;
};

const QStringList PictureTypes{u"png"_s, u"jpeg"_s, u"gif"_s, u"bmp"_s};

// A picture's shown size in EMU, within what a picture can be.
qint64 shownSize(qint64 emu, int pixels)
{
    constexpr qint64 Largest = qint64(PictureData::MaxSide) * PictureData::EmuPerPixel;
    if (emu > 0)
        return std::min(emu, Largest);
    return std::clamp<qint64>(qint64(pixels) * PictureData::EmuPerPixel, PictureData::EmuPerPixel,
                              Largest);
}

// The pictures' bytes, read again as the package is written; a question's
// pictures are written one after another, so its last one read is kept.
class PictureReader
{
public:
    explicit PictureReader(const QuestionBank &bank)
        : m_bank(bank)
    {
    }

    const QuestionRich *of(qint64 id, QString *error)
    {
        if (id != m_id) {
            QString why;
            auto rich = m_bank.richContent({id}, &why);
            if (!rich) {
                *error = u"读取题库失败："_s + why;
                m_id = -1;
                return nullptr;
            }
            m_rich = rich->value(id);
            m_id = id;
        }
        return &m_rich;
    }

private:
    const QuestionBank &m_bank;
    qint64 m_id = -1;
    QuestionRich m_rich;
};

// The question's pictures by the column of their field; those of options
// without their own columns go to the stem's.
void placePictures(const std::shared_ptr<PictureReader> &read, const Question &q, int row,
                   QuestionRich &rich, QList<XlsxPicture> *pictures)
{
    static const std::array<int, 9> columns{
        ColumnStem,        ColumnAnswer,      ColumnNote,
        ColumnOptions,     ColumnOptions + 1, ColumnOptions + 2,
        ColumnOptions + 3, ColumnOptions + 4, ColumnOptions + 5};
    const bool options = carriesOptions(typeText(q));
    QMap<int, int> placed;
    for (const int column : columns) {
        const QString &field = fieldName(column);
        const auto found = rich.fields.find(field);
        if (found == rich.fields.end())
            continue;
        const int to = column >= ColumnOptions && !options ? ColumnStem : column;
        for (qsizetype i = 0; i < found->pictures.size(); ++i) {
            Picture &picture = found->pictures[i];
            // Left out, as another program may have stored it: a type that
            // cannot name a part of the package.
            if (!PictureTypes.contains(picture.type))
                continue;
            XlsxPicture p;
            p.row = row;
            p.column = to;
            p.offset = std::min(placed[to]++, MaxCascade) * CascadeStep * PictureData::EmuPerPixel;
            p.cx = shownSize(picture.cx, picture.width);
            p.cy = shownSize(picture.cy, picture.height);
            p.type = picture.type;
            p.bytes = [read, id = q.id, field, i](QString *error) -> std::optional<QByteArray> {
                const QuestionRich *rich = read->of(id, error);
                const QList<Picture> pictures = rich ? rich->picturesFor(field) : QList<Picture>();
                if (rich && i >= pictures.size())
                    *error = u"读取题库失败：导出时题目的图片被改动了。"_s;
                if (!rich || i >= pictures.size())
                    return std::nullopt;
                return pictures[i].bytes;
            };
            pictures->append(std::move(p));
            picture.bytes.clear();
        }
    }
}

std::optional<RichLayout> richLayout(const QuestionBank &bank, const QList<Question> &questions,
                                     QString *error)
{
    RichLayout layout;
    const auto read = std::make_shared<PictureReader>(bank);
    for (qsizetype from = 0; from < questions.size(); from += RichChunk) {
        QList<qint64> ids;
        const qsizetype to = std::min(from + RichChunk, questions.size());
        for (qsizetype i = from; i < to; ++i)
            ids.append(questions[i].id);
        auto chunk = bank.richContent(ids, error);
        if (!chunk)
            return std::nullopt;
        for (qsizetype i = from; i < to && !chunk->isEmpty(); ++i) {
            const auto found = chunk->find(questions[i].id);
            if (found == chunk->end())
                continue;
            // The sheet's row from 0: the headings are row 0.
            placePictures(read, questions[i], int(i + 1), *found, &layout.pictures);
            layout.rich.insert(found.key(), std::move(*found));
            chunk->erase(found);
        }
    }
    return layout;
}

// The sheet's rows, one a call, in order: the headings, then a question a
// row, the marker cells with rows 2 and 3.
class RowsWriter
{
public:
    RowsWriter(const QList<Question> &questions, const QHash<qint64, QuestionRich> &rich,
               const QStringList &answers)
        : m_questions(questions)
        , m_rich(rich)
        , m_equalText(answers.value(0))
        , m_otherText(answers.value(1))
        , m_lastRow(int(std::max<qsizetype>(questions.size(), 2)) + 1)
    {
    }

    bool operator()(std::string &out)
    {
        const std::size_t start = out.size();
        m_out = &out;
        out += "<row r=\"" + std::to_string(m_row) + "\">";
        const std::size_t empty = out.size();
        if (m_row == 1) {
            for (int column = 0; column <= ColumnSource; ++column)
                text(column, fieldName(column));
        } else if (m_row - 2 < m_questions.size()) {
            writeQuestion(m_questions[m_row - 2]);
        }
        if (m_row == 2) {
            text(ColumnMarker, m_equalText);
            text(ColumnAnswerTexts, m_equalText);
        } else if (m_row == 3) {
            text(ColumnAnswerTexts, m_otherText);
        }
        if (out.size() == empty)
            out.resize(start);
        else
            out += "</row>";
        if (m_failedRow > 0)
            return false;
        return ++m_row <= m_lastRow;
    }

    // The row (from 1) whose text did not fit its cell, or 0.
    int failedRow() const { return m_failedRow; }

private:
    void writeQuestion(const Question &q)
    {
        const auto found = m_rich.constFind(q.id);
        const QuestionRich *r = found == m_rich.cend() ? nullptr : &*found;
        const QString type = typeText(q);
        field(ColumnNumber, q.题号, r);
        text(ColumnPoint, q.知识点);
        text(ColumnType, type);
        field(ColumnStem, q.题干, r);
        field(ColumnAnswer, q.答案, q.题型 == TrueFalse ? nullptr : r);
        field(ColumnNote, q.解析, r);
        if (carriesOptions(type)) {
            const auto options = q.options();
            for (std::size_t i = 0; i < options.size(); ++i)
                field(ColumnOptions + int(i), options[i], r);
        }
        field(ColumnSource, q.出处, r);
    }

    // Empty texts are left as empty cells, which read back as empty text.
    void text(int column, const QString &text)
    {
        if (!text.isEmpty())
            check(SheetCells::appendText(*m_out, m_row, column, text));
    }

    // The field's text in its formatting, when it has any.
    void field(int column, const QString &text, const QuestionRich *rich)
    {
        const TextRuns runs = rich ? rich->runsFor(fieldName(column), text) : TextRuns();
        if (runs.isEmpty() || text.isEmpty())
            this->text(column, text);
        else
            check(SheetCells::appendRuns(*m_out, m_row, column, runs));
    }

    void check(qsizetype characters)
    {
        if (characters > SheetCells::MaxCharacters && m_failedRow == 0)
            m_failedRow = m_row;
    }

    const QList<Question> &m_questions;
    const QHash<qint64, QuestionRich> &m_rich;
    const QString m_equalText;
    const QString m_otherText;
    const int m_lastRow;
    std::string *m_out = nullptr;
    int m_row = 1;
    int m_failedRow = 0;
};

} // namespace

ExportResult exportWorkbook(const QuestionBank &bank, const QString &path,
                            const ExportFilter &filter)
{
    ExportResult result;
    // Renamed into place, the workbook would replace the bank itself.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    if (!bank.isServer() && !canonical.isEmpty() &&
        canonical == QFileInfo(bank.path()).canonicalFilePath()) {
        result.error = u"%1 是打开着的题库，未导出。"_s.arg(QDir::toNativeSeparators(path));
        return result;
    }
    QString error;
    const std::optional<QList<Question>> questions =
        bank.questions(filter.type, filter.point, &error);
    const std::optional<RichLayout> layout =
        questions ? richLayout(bank, *questions, &error) : std::nullopt;
    if (!layout) {
        result.error = u"读取题库失败："_s + error;
        return result;
    }
    // The headings take a row of the sheet's 1048576.
    if (questions->size() >= MaxRow) {
        result.error =
            u"题目有 %1 道，超过了工作表能容纳的 %2 行，未导出。"_s.arg(questions->size())
                .arg(MaxRow - 1);
        return result;
    }
    const QStringList answers = trueFalseAnswers(*questions);
    if (answers.size() > 2)
        result.warning = u"判断题的答案有 %1 种写法，工作簿只能记下两种（“%2”和“%3”）；"
                         u"答案为其他写法的判断题再导入时将成为“%3”。"_s.arg(answers.size())
                             .arg(answers[0], answers[1]);

    const QFileInfo target(path);
    const QString partial = target.dir().filePath(u".%1.part"_s.arg(target.fileName()));
    RowsWriter rows(*questions, layout->rich, answers);
    const bool written = writeXlsxPackage(partial, std::ref(rows), layout->pictures, &error);
    if (!written || rows.failedRow() > 0) {
        QFile::remove(partial);
        if (rows.failedRow() > 0)
            result.error =
                u"第 %1 行的文字超过了单元格能容纳的 %2 个字符，未导出。"_s.arg(rows.failedRow())
                    .arg(SheetCells::MaxCharacters);
        else
            result.error = u"写入 %1 失败：%2"_s.arg(QDir::toNativeSeparators(path), error);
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
