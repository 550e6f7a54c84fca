#include "import/questionrows.h"

#include "import/workbook.h"

#include <QDateTime>

#include <array>
#include <cmath>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The cells of the layout.
constexpr int ColumnNumber = 1;       // 题号
constexpr int ColumnPoint = 2;        // 知识点
constexpr int ColumnType = 3;         // 题型
constexpr int ColumnStem = 4;         // 题干
constexpr int ColumnAnswer = 5;       // 答案
constexpr int ColumnNote = 6;         // 解析
constexpr int ColumnOptions = 7;      // A, or A to F in G to L
constexpr int ColumnSource = 13;      // 出处
constexpr int ColumnSeparator = 16;   // P1
constexpr int ColumnMarker = 16;      // P2
constexpr int ColumnAnswerTexts = 17; // Q2, Q3

bool isTrimmed(QChar c)
{
    return c.isSpace() || c.category() == QChar::Other_Control;
}

// A failure while a row is read: the row counter goes with it.
struct Failure
{
    QString detail;
    int column = 0;
};

// Reads cells; a cell the import cannot take fails the row. When problems are
// collected instead, the cell's problem is noted and the row read on, so that
// one pass finds every bad cell, in the order the import meets them. A reader
// failure ends the reading either way: the file is broken from there on.
class RowReader
{
public:
    RowReader(Workbook &workbook, QList<RowProblem> *problems)
        : m_workbook(workbook)
        , m_problems(problems)
    {
    }

    CellValue value(int row, int column)
    {
        QString error;
        auto value = m_workbook.cell(row, column, &error);
        if (!value)
            throw Failure{error, column};
        if (value->kind == CellValue::Kind::Error) {
            problem(Failure{
                QStringLiteral("单元格 %1 含错误值 %2。").arg(cellName(row, column), value->text),
                column});
            return CellValue{};
        }
        return std::move(*value);
    }

    QString text(int row, int column) { return value(row, column).toText(); }

    // The text, and its formatted runs kept as the field's.
    QString text(int row, int column, QuestionRich &rich, const QString &field)
    {
        CellValue cell = value(row, column);
        if (!cell.runs.isEmpty())
            rich.fields[field].runs = std::move(cell.runs);
        return std::move(cell).toText();
    }

    QList<Workbook::CellPicture> pictures(int row)
    {
        QString error;
        auto pictures = m_workbook.pictures(row, &error);
        if (!pictures)
            throw Failure{error};
        return std::move(*pictures);
    }

    // The row counter a problem is told with, as the import would tell it.
    void setRow(int row) { m_row = row; }

    void problem(Failure &&failure)
    {
        if (!m_problems)
            throw std::move(failure);
        m_problems->append({m_row, failure.column, std::move(failure.detail)});
    }

    qsizetype problemCount() const { return m_problems ? m_problems->size() : 0; }

private:
    Workbook &m_workbook;
    QList<RowProblem> *m_problems;
    int m_row = 0;
};

std::optional<double> markerAsNumber(const QString &marker)
{
    bool ok = false;
    const double number = marker.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(number))
        return std::nullopt;
    return number;
}

// TRUE or FALSE in any case, or a number (0 is false), as spreadsheets read them.
std::optional<bool> markerAsBoolean(const QString &marker)
{
    const QString text = marker.trimmed();
    if (text.compare(u"TRUE", Qt::CaseInsensitive) == 0)
        return true;
    if (text.compare(u"FALSE", Qt::CaseInsensitive) == 0)
        return false;
    if (const auto number = markerAsNumber(text))
        return *number != 0;
    return std::nullopt;
}

// A date "2024-03-01" or "2024/3/1", with or without a time "8:30" or
// "08:30:00", or a time alone; the texts a date cell gives read back.
std::optional<QDateTime> markerAsDate(const QString &marker)
{
    const QStringList parts = marker.trimmed().split(u' ', Qt::SkipEmptyParts);
    if (parts.isEmpty() || parts.size() > 2)
        return std::nullopt;
    const auto time = [](const QString &text) {
        const QTime t = QTime::fromString(text, QStringLiteral("H:m:s"));
        return t.isValid() ? t : QTime::fromString(text, QStringLiteral("H:m"));
    };
    QDate date = QDate::fromString(parts[0], QStringLiteral("yyyy-M-d"));
    if (!date.isValid())
        date = QDate::fromString(parts[0], QStringLiteral("yyyy/M/d"));
    if (!date.isValid() && parts.size() == 1) {
        const QTime alone = time(parts[0]);
        if (alone.isValid())
            return QDateTime(QDate(1899, 12, 30), alone, Qt::UTC);
    }
    const QTime t = parts.size() == 2 ? time(parts[1]) : QTime(0, 0);
    if (!date.isValid() || !t.isValid())
        return std::nullopt;
    return QDateTime(date, t, Qt::UTC);
}

// Whether the answer cell of a true/false row equals the marker, compared as
// values: a cell that is a number, truth value or date against the marker read
// so.
bool equalsMarker(RowReader &reader, int row, const QString &marker)
{
    const CellValue cell = reader.value(row, ColumnAnswer);
    const QString where = cellName(row, ColumnAnswer);
    const auto unreadable = [&](const char *kind) {
        reader.problem(Failure{QStringLiteral("单元格 %1 是%2，判断标记“%3”不能读作%2。")
                                   .arg(where, QString::fromUtf8(kind), marker),
                               ColumnAnswer});
        return false;
    };
    switch (cell.kind) {
    case CellValue::Kind::Empty:
        return marker.isEmpty();
    case CellValue::Kind::Text:
        return cell.text == marker;
    case CellValue::Kind::Number: {
        const auto number = markerAsNumber(marker);
        if (!number)
            return unreadable("数值");
        // Equal also when equal as shown: 0.1+0.2 is 0.3.
        return cell.number == *number || numberText(cell.number) == numberText(*number);
    }
    case CellValue::Kind::Boolean: {
        const auto boolean = markerAsBoolean(marker);
        if (!boolean)
            return unreadable("逻辑值");
        return cell.boolean == *boolean;
    }
    case CellValue::Kind::Date: {
        const auto date = markerAsDate(marker);
        if (!date)
            return unreadable("日期");
        return cell.dateTime == *date;
    }
    case CellValue::Kind::Error:
        break;
    }
    return false; // an error value: value() has failed the row
}

struct Parameters
{
    QString separator; // P1
    QString marker;    // P2
    QString equalText; // Q2
    QString otherText; // Q3
};

const std::array<QString, 6> OptionFields{u"A"_s, u"B"_s, u"C"_s, u"D"_s, u"E"_s, u"F"_s};

void readOptions(RowReader &reader, int row, const QString &separator, ReadRow &r)
{
    Question &q = r.question;
    const std::array<QString *, 6> fields{&q.A, &q.B, &q.C, &q.D, &q.E, &q.F};
    if (separator.isEmpty()) {
        for (int i = 0; i < 6; ++i)
            *fields[std::size_t(i)] =
                reader.text(row, ColumnOptions + i, r.rich, OptionFields[std::size_t(i)]);
        return;
    }
    QuestionRich whole;
    const QString all = reader.text(row, ColumnOptions, whole, OptionFields[0]);
    const QStringList parts = all.split(separator, Qt::KeepEmptyParts);
    if (parts.size() < 3) {
        reader.problem(
            Failure{QStringLiteral("单元格 %1 按分隔符“%2”只分出 %3 个选项，至少要 3 个。")
                        .arg(cellName(row, ColumnOptions), separator)
                        .arg(parts.size()),
                    ColumnOptions});
        return;
    }
    const QList<TextRuns> runs = splitRuns(whole.fields.value(OptionFields[0]).runs, separator);
    for (qsizetype i = 0; i < parts.size() && i < 6; ++i) {
        *fields[std::size_t(i)] = parts[i];
        if (i < runs.size() && isFormatted(runs[i]))
            r.rich.fields[OptionFields[std::size_t(i)]].runs = runs[i];
    }
}

// The field a picture in this column belongs to.
QString pictureField(int column, const Question &q, bool choice)
{
    if (column == ColumnAnswer && q.题型 != int(QuestionType::TrueFalse))
        return u"答案"_s;
    if (column == ColumnNote)
        return u"解析"_s;
    if (choice && column >= ColumnOptions && column < ColumnOptions + 6)
        return OptionFields[std::size_t(column - ColumnOptions)];
    return u"题干"_s;
}

ReadRow readQuestion(RowReader &reader, int row, const QString &typeText, const Parameters &p)
{
    ReadRow r{row, {}, {}};
    Question &q = r.question;
    q.题号 = reader.text(row, ColumnNumber, r.rich, u"题号"_s);
    q.知识点 = reader.text(row, ColumnPoint);
    q.题型 = typeCodeFromName(typeText);
    q.题干 = reader.text(row, ColumnStem, r.rich, u"题干"_s);
    if (typeText.startsWith(u'判')) {
        const bool equal = equalsMarker(reader, row, p.marker);
        q.答案 = equal ? p.equalText : p.otherText;
    } else {
        q.答案 = reader.text(row, ColumnAnswer, r.rich, u"答案"_s);
    }
    q.解析 = reader.text(row, ColumnNote, r.rich, u"解析"_s);
    q.出处 = reader.text(row, ColumnSource, r.rich, u"出处"_s);
    const bool choice = typeText.size() >= 2 && typeText.at(1) == u'选';
    if (choice)
        readOptions(reader, row, p.separator, r);
    for (Workbook::CellPicture &cell : reader.pictures(row)) {
        if (cell.column >= ColumnStem && cell.column < ColumnOptions + 6)
            r.rich.fields[pictureField(cell.column, q, choice)].pictures.append(
                std::move(cell.picture));
    }
    return r;
}

} // namespace

bool isBlankTypeText(const QString &text)
{
    for (const QChar c : text) {
        if (!isTrimmed(c))
            return false;
    }
    return true;
}

ReadEnd readQuestions(const QString &path, const RowSink &sink, const std::atomic_bool *stop,
                      QList<RowProblem> *problems)
{
    ReadEnd end;
    try {
        QString error;
        const std::unique_ptr<Workbook> workbook = openWorkbook(path, &error, stop);
        if (!workbook) {
            end.failure = error;
            return end;
        }
        // Parameter cells are read with the rows, so a failure there is one of row 2.
        end.row = FirstQuestionRow;
        RowReader reader(*workbook, problems);
        reader.setRow(end.row);
        Parameters p;
        p.separator = reader.text(1, ColumnSeparator);
        p.marker = reader.text(2, ColumnMarker);
        p.equalText = reader.text(2, ColumnAnswerTexts);
        p.otherText = reader.text(3, ColumnAnswerTexts);
        // Without them no row can be judged.
        if (reader.problemCount() > 0)
            return end;
        for (;; ++end.row) {
            const qsizetype known = reader.problemCount();
            reader.setRow(end.row);
            const QString typeText = reader.text(end.row, ColumnType);
            // A type cell holding an error value fails its row; it does not end the data.
            if (reader.problemCount() > known)
                continue;
            if (isBlankTypeText(typeText))
                break;
            ReadRow read = readQuestion(reader, end.row, typeText, p);
            if (reader.problemCount() > known)
                continue;
            if (!sink(std::move(read)))
                break;
        }
    } catch (const Failure &failure) {
        end.failure = failure.detail;
        end.column = failure.column;
    } catch (const std::exception &e) { // out of memory
        end.failure = QString::fromUtf8(e.what());
    }
    return end;
}
