#include "bank/ui/questiontablemodel.h"

#include <algorithm>

namespace {

// A screen of the grid is a few dozen rows; a page of rows is one statement,
// and the pages kept bound the memory whatever the size of the bank.
constexpr qsizetype PageSize = 128;
constexpr qsizetype MaxPages = 32;

const QString EmptyDatasetMessage =
    QStringLiteral("Cannot perform this operation on an empty dataset");

struct TextField
{
    QString Question::*stored;
    std::optional<QString> QuestionChanges::*changed;
};

// The text fields by column; null where a column is not a text field of t.
const TextField *textField(int column)
{
    static const TextField fields[] = {
        {&Question::题号, &QuestionChanges::题号}, {&Question::题干, &QuestionChanges::题干},
        {&Question::A, &QuestionChanges::A},       {&Question::B, &QuestionChanges::B},
        {&Question::C, &QuestionChanges::C},       {&Question::D, &QuestionChanges::D},
        {&Question::E, &QuestionChanges::E},       {&Question::F, &QuestionChanges::F},
        {&Question::答案, &QuestionChanges::答案},
    };
    static const TextField point{&Question::知识点, &QuestionChanges::知识点};
    if (column >= QuestionTableModel::Number && column <= QuestionTableModel::Answer)
        return &fields[column];
    return column == QuestionTableModel::Point ? &point : nullptr;
}

QString typeNameOf(int code)
{
    return code >= 0 && code < QuestionTypeCount ? QuestionTypeNames[std::size_t(code)] : QString();
}

const ListedQuestion &blankQuestion()
{
    static const ListedQuestion blank{Question{}, typeNameOf(0)};
    return blank;
}

template <typename T> void setChange(std::optional<T> &change, const T &value, const T &stored)
{
    if (value == stored)
        change.reset();
    else
        change = value;
}

} // namespace

bool QuestionTableModel::isValid(const QModelIndex &index) const
{
    return index.isValid() && index.model() == this && index.row() < rowCount() &&
           index.column() < ColumnCount;
}

QuestionTableModel::QuestionTableModel(QuestionBank &bank, QObject *parent)
    : QAbstractTableModel(parent)
    , m_bank(bank)
{
}

QuestionTableModel::~QuestionTableModel() = default;

QString QuestionTableModel::fieldName(int column)
{
    static const QStringList names{
        QStringLiteral("题号"),     QStringLiteral("题干"),   QStringLiteral("A"),
        QStringLiteral("B"),        QStringLiteral("C"),      QStringLiteral("D"),
        QStringLiteral("E"),        QStringLiteral("F"),      QStringLiteral("答案"),
        QStringLiteral("固定组卷"), QStringLiteral("知识点"), QStringLiteral("类型"),
        QStringLiteral("id"),       QStringLiteral("题型")};
    return names.value(column);
}

bool QuestionTableModel::openQuestionView(QString *error)
{
    QString text;
    if (m_open && !writePending(&text)) {
        if (error)
            *error = text;
        return false;
    }
    std::optional<QList<qint64>> ids;
    if (!m_bank.isOpen())
        text = QStringLiteral("题库未打开");
    else
        ids = m_bank.listedIds(m_searchText, &text);
    if (!ids) {
        reset({}, false);
        if (error)
            *error = text;
        return false;
    }
    reset(std::move(*ids), true);
    return true;
}

bool QuestionTableModel::close(QString *error)
{
    if (m_open && !writePending(error))
        return false;
    reset({}, false);
    return true;
}

void QuestionTableModel::reset(QList<qint64> ids, bool open)
{
    beginResetModel();
    m_ids = std::move(ids);
    m_pages.clear();
    m_newRow = -1;
    m_pendingRow = -1;
    m_pending = {};
    m_open = open;
    endResetModel();
}

bool QuestionTableModel::setSearchText(const QString &searchText, QString *error)
{
    m_searchText = searchText;
    return !m_open || openQuestionView(error);
}

bool QuestionTableModel::deleteQuestionAt(int row, QString *error)
{
    auto fail = [error](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    if (!m_open || rowCount() == 0)
        return fail(EmptyDatasetMessage);
    if (row < 0 || row >= rowCount())
        return fail(QStringLiteral("没有选中要删除的题目"));
    if (isNewRow(row)) {
        dropNewRow();
        return true;
    }
    QString text;
    if (row != m_pendingRow && !writePending(&text))
        return fail(text);
    if (!m_bank.deleteQuestion(questionId(row), &text))
        return fail(text);
    // The deleted row's own unwritten edits go with it.
    m_pending = {};
    m_pendingRow = -1;
    return openQuestionView(error);
}

qint64 QuestionTableModel::questionId(int row) const
{
    if (!m_open || row < 0 || row >= rowCount() || row == m_newRow)
        return 0;
    return m_ids[m_newRow >= 0 && row > m_newRow ? row - 1 : row];
}

int QuestionTableModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    return int(m_ids.size()) + (m_newRow >= 0 ? 1 : 0);
}

int QuestionTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

const ListedQuestion *QuestionTableModel::stored(int row) const
{
    if (row == m_newRow)
        return &blankQuestion();
    const qsizetype at = m_newRow >= 0 && row > m_newRow ? row - 1 : row;
    const qsizetype pageIndex = at / PageSize;
    auto page = m_pages.find(pageIndex);
    if (page == m_pages.end()) {
        if (m_pages.size() >= MaxPages) {
            auto oldest =
                std::min_element(m_pages.begin(), m_pages.end(), [](const Page &a, const Page &b) {
                    return a.lastUse < b.lastUse;
                });
            m_pages.erase(oldest);
        }
        Page loaded;
        QString error;
        // A page that cannot be read shows empty rows; reading it again on
        // every paint would only repeat the failure.
        if (const auto rows =
                m_bank.listedQuestions(m_ids.mid(pageIndex * PageSize, PageSize), &error)) {
            loaded.rows.reserve(rows->size());
            for (const ListedQuestion &r : *rows)
                loaded.rows.insert(r.question.id, r);
        } else {
            m_lastError = error;
        }
        page = m_pages.insert(pageIndex, std::move(loaded));
    }
    page->lastUse = ++m_useClock;
    const auto found = page->rows.constFind(m_ids[at]);
    return found == page->rows.cend() ? nullptr : &*found;
}

QVariant QuestionTableModel::value(int row, int column) const
{
    const ListedQuestion *s = stored(row);
    const bool pending = row == m_pendingRow;
    if (const TextField *field = textField(column)) {
        if (pending && m_pending.*field->changed)
            return *(m_pending.*field->changed);
        return s ? s->question.*field->stored : QString();
    }
    switch (column) {
    case Fixed:
        if (pending && m_pending.固定组卷)
            return *m_pending.固定组卷;
        return s && s->question.固定组卷;
    case Type:
        if (pending && m_pending.题型)
            return *m_pending.题型;
        return s ? QVariant(s->question.题型) : QVariant();
    case TypeName:
        if (pending && m_pending.题型)
            return typeNameOf(*m_pending.题型);
        return s ? s->typeName : QString();
    case Id:
        return row == m_newRow ? QVariant() : QVariant(questionId(row));
    }
    return {};
}

QVariant QuestionTableModel::data(const QModelIndex &index, int role) const
{
    if (!m_open || !isValid(index))
        return {};
    if (index.column() == Fixed) {
        if (role == Qt::CheckStateRole)
            return int(value(index.row(), Fixed).toBool() ? Qt::Checked : Qt::Unchecked);
        if (role == Qt::EditRole)
            return value(index.row(), Fixed);
        return {};
    }
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return value(index.row(), index.column());
    return {};
}

bool QuestionTableModel::setData(const QModelIndex &index, const QVariant &newValue, int role)
{
    if (!m_open || !isValid(index))
        return false;
    const int row = index.row();
    const int column = index.column();
    const TextField *field = textField(column);
    const bool accepted = (field && role == Qt::EditRole) ||
                          (column == Type && role == Qt::EditRole) ||
                          (column == Fixed && (role == Qt::EditRole || role == Qt::CheckStateRole));
    if (!accepted)
        return false;
    int type = 0;
    if (column == Type) {
        bool ok = false;
        type = newValue.toInt(&ok);
        if (!ok || typeNameOf(type).isEmpty())
            return false;
    }

    // Leaving a row writes it; this catches a grid that did not say so.
    if (m_pendingRow >= 0 && m_pendingRow != row) {
        QString error;
        if (!writePending(&error))
            return failed(error);
    }

    const ListedQuestion *s = stored(row);
    const Question &was = s ? s->question : blankQuestion().question;
    if (field) {
        setChange(m_pending.*field->changed, newValue.toString(), was.*field->stored);
    } else if (column == Fixed) {
        const bool checked =
            role == Qt::CheckStateRole ? newValue.toInt() == int(Qt::Checked) : newValue.toBool();
        setChange(m_pending.固定组卷, checked, was.固定组卷);
    } else {
        setChange(m_pending.题型, type, was.题型);
    }
    m_pendingRow = m_pending.isEmpty() ? -1 : row;
    emitRowChanged(row);
    return true;
}

Qt::ItemFlags QuestionTableModel::flags(const QModelIndex &index) const
{
    if (!m_open || !isValid(index))
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
    if (index.column() == Fixed)
        return f | Qt::ItemIsUserCheckable;
    if (textField(index.column()) || index.column() == Type)
        return f | Qt::ItemIsEditable;
    return f;
}

QVariant QuestionTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return fieldName(section);
    if (section == m_newRow)
        return QStringLiteral("*");
    return section + 1;
}

bool QuestionTableModel::insertRows(int row, int count, const QModelIndex &parent)
{
    if (!m_open || parent.isValid() || count != 1 || row < 0 || row > rowCount())
        return false;
    QString error;
    if (!writePending(&error))
        return failed(error);
    if (m_newRow >= 0) {
        if (m_newRow < row)
            --row;
        dropNewRow();
    }
    beginInsertRows({}, row, row);
    m_newRow = row;
    endInsertRows();
    return true;
}

bool QuestionTableModel::submit()
{
    QString error;
    return writePending(&error) || failed(error);
}

bool QuestionTableModel::leaveRow(int row)
{
    if (row < 0)
        return true;
    if (row == m_pendingRow) {
        QString error;
        if (!writePending(&error))
            return failed(error);
    }
    if (row == m_newRow)
        dropNewRow();
    return true;
}

void QuestionTableModel::cancelRow()
{
    const int row = m_pendingRow;
    m_pending = {};
    m_pendingRow = -1;
    if (m_newRow >= 0)
        dropNewRow();
    else if (row >= 0)
        emitRowChanged(row);
}

bool QuestionTableModel::failed(const QString &error)
{
    m_lastError = error;
    emit errorOccurred(error);
    return false;
}

bool QuestionTableModel::writePending(QString *error)
{
    if (m_pendingRow < 0)
        return true;
    const int row = m_pendingRow;
    QString text;
    if (row == m_newRow) {
        Question q = blankQuestion().question;
        m_pending.applyTo(q);
        qint64 id = 0;
        if (!m_bank.appendQuestion(q, &text, &id)) {
            m_lastError = text;
            if (error)
                *error = text;
            return false;
        }
        m_ids.insert(row, id);
        m_newRow = -1;
        // Rows after it moved to other pages.
        m_pages.clear();
        emit headerDataChanged(Qt::Vertical, row, row);
    } else {
        const qint64 id = questionId(row);
        if (!m_bank.updateQuestion(id, m_pending, &text)) {
            m_lastError = text;
            if (error)
                *error = text;
            return false;
        }
        for (Page &page : m_pages) {
            const auto found = page.rows.find(id);
            if (found != page.rows.end()) {
                m_pending.applyTo(found->question);
                if (m_pending.题型)
                    found->typeName = typeNameOf(*m_pending.题型);
            }
        }
    }
    m_pending = {};
    m_pendingRow = -1;
    emitRowChanged(row);
    return true;
}

void QuestionTableModel::dropNewRow()
{
    const int row = m_newRow;
    beginRemoveRows({}, row, row);
    if (m_pendingRow == row) {
        m_pending = {};
        m_pendingRow = -1;
    }
    m_newRow = -1;
    endRemoveRows();
}

void QuestionTableModel::emitRowChanged(int row)
{
    emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
}
