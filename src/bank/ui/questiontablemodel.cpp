/*
 * Keeps the open view's question ids in m_ids and reads their fields lazily: stored() loads a page
 * of rows from the bank when first asked and keeps a bounded number of pages, dropping the least
 * recently used. value() shows a row's pending edits over its stored fields. data() and flags()
 * build on value(). A new row at m_newRow shifts every later row's id by one. reset() is the
 * single place where ids, pages, the new row and pending edits are replaced, always inside a model
 * reset.
 */
#include "bank/ui/questiontablemodel.h"

#include "bank/ui/questiontablemodel_p.h"

#include <QTimer>
#include <QUndoStack>

#include <algorithm>

using namespace QuestionTableModelFields;

namespace {

// A screen of the grid is a few dozen rows; a page of rows is one statement,
// and the pages kept bound the memory whatever the size of the bank.
constexpr qsizetype PageSize = 128;
// At most 32 pages of 128 rows, i.e. 4096 rows' fields, stay cached; a 33rd page evicts the least
// recently used one.
constexpr qsizetype MaxPages = 32;

} // namespace

// An index left from before a reset, or from another model, gives no data or flags.
bool QuestionTableModel::isValid(const QModelIndex &index) const
{
    return index.isValid() && index.model() == this && index.row() < rowCount() &&
           index.column() < ColumnCount;
}

QuestionTableModel::QuestionTableModel(QuestionBank &bank, QObject *parent)
    : QAbstractTableModel(parent)
    , m_bank(bank)
    , m_undoStack(new QUndoStack(this))
{
}

QuestionTableModel::~QuestionTableModel() = default;

QString QuestionTableModel::fieldName(int column)
{
    // In Column enum order; a column outside 0..15 gets an empty name from value().
    static const QStringList names{
        QStringLiteral("题号"),     QStringLiteral("题干"),   QStringLiteral("A"),
        QStringLiteral("B"),        QStringLiteral("C"),      QStringLiteral("D"),
        QStringLiteral("E"),        QStringLiteral("F"),      QStringLiteral("答案"),
        QStringLiteral("固定组卷"), QStringLiteral("知识点"), QStringLiteral("类型"),
        QStringLiteral("id"),       QStringLiteral("题型"),   QStringLiteral("解析"),
        QStringLiteral("出处")};
    return names.value(column);
}

bool QuestionTableModel::openQuestionView(QString *error)
{
    QString text;
    // Pending edits are written first; if that fails, the view keeps its current rows.
    if (m_open && !writePending(&text)) {
        if (error)
            *error = text;
        return false;
    }
    std::optional<QList<qint64>> ids;
    if (!m_bank.isOpen()) {
        text = QStringLiteral("题库未打开");
    } else if (m_searchText.isEmpty()) {
        const auto stamp = m_bank.changeStamp();
        // The cached full id list is reused only when the bank reports a stamp equal to the one
        // stored with it; a bank that gives no stamp is always read again.
        if (stamp && stamp == m_allIdsStamp) {
            ids = m_allIds;
        } else {
            ids = m_bank.listedIds(m_searchText, &text);
            m_allIds = ids.value_or(QList<qint64>());
            // A stamp is kept only for a successful read, so a failed read is never reused.
            m_allIdsStamp = ids ? stamp : std::nullopt;
        }
    } else {
        ids = m_bank.listedIds(m_searchText, &text);
    }
    if (!ids) {
        // On failure the view is left closed and empty.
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
    // A command may put another file in the bank's place.
    m_allIds.clear();
    m_allIdsStamp.reset();
    return true;
}

void QuestionTableModel::reset(QList<qint64> ids, bool open)
{
    // Pending edits and a new row are dropped unwritten here; callers that must keep them call
    // writePending() first.
    beginResetModel();
    m_ids = std::move(ids);
    m_pages.clear();
    m_failedPages.clear();
    m_newRow = -1;
    m_pendingRow = -1;
    m_pending = {};
    m_open = open;
    endResetModel();
}

bool QuestionTableModel::setSearchText(const QString &searchText, QString *error)
{
    m_searchText = searchText;
    // A closed view only stores the text, which the next open uses.
    return !m_open || openQuestionView(error);
}

qint64 QuestionTableModel::questionId(int row) const
{
    if (!m_open || row < 0 || row >= rowCount() || row == m_newRow)
        return 0;
    // Rows after the new row are one ahead of their id: with the new row at 3, row 5 shows
    // m_ids[4].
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

const ListedQuestion *QuestionTableModel::stored(int row, QStringList *richFields) const
{
    if (row == m_newRow)
        return &blankQuestion();
    const qsizetype at = m_newRow >= 0 && row > m_newRow ? row - 1 : row;
    // Page of the id position: row 300 with no new row is page 2, holding positions 256..383.
    const qsizetype pageIndex = at / PageSize;
    // A page that failed is not asked again in this pass of the event loop; the single-shot queued
    // with the first failure clears the set in the next pass.
    if (m_failedPages.contains(pageIndex))
        return nullptr;
    auto page = m_pages.find(pageIndex);
    if (page == m_pages.end()) {
        // Eviction picks the page with the smallest lastUse.
        if (m_pages.size() >= MaxPages) {
            auto oldest =
                std::min_element(m_pages.begin(), m_pages.end(), [](const Page &a, const Page &b) {
                    return a.lastUse < b.lastUse;
                });
            m_pages.erase(oldest);
        }
        QString error;
        // The last page may hold fewer than 128 ids.
        const QList<qint64> ids = m_ids.mid(pageIndex * PageSize, PageSize);
        const auto rows = m_bank.listedQuestions(ids, &error);
        const auto rich = rows ? m_bank.richFields(ids, &error) : std::nullopt;
        if (!rows || !rich) {
            m_lastError = error;
            if (m_failedPages.isEmpty())
                QTimer::singleShot(0, this, [this] { m_failedPages.clear(); });
            m_failedPages.insert(pageIndex);
            setReadError(error);
            return nullptr;
        }
        Page loaded;
        loaded.rows.reserve(rows->size());
        // Rows are keyed by id, so an id the bank no longer returns yields nullptr below.
        for (const ListedQuestion &r : *rows)
            loaded.rows.insert(r.question.id, r);
        loaded.richFields = *rich;
        page = m_pages.insert(pageIndex, std::move(loaded));
        // A successful read clears the read error, which emits an empty text if one was shown.
        setReadError({});
    }
    // The clock rises on every access, giving the least-recently-used order.
    page->lastUse = ++m_useClock;
    if (richFields)
        *richFields = page->richFields.value(m_ids[at]);
    const auto found = page->rows.constFind(m_ids[at]);
    return found == page->rows.cend() ? nullptr : &*found;
}

void QuestionTableModel::setReadError(const QString &error) const
{
    // Only a change is signalled; it is queued because stored() runs from const data() while the
    // grid paints.
    if (error == m_readError)
        return;
    m_readError = error;
    auto *self = const_cast<QuestionTableModel *>(this);
    QMetaObject::invokeMethod(
        self, [self, error] { emit self->readErrorChanged(error); }, Qt::QueuedConnection);
}

// An unreadable row shows empty text, an unchecked box and no type.
QVariant QuestionTableModel::value(int row, int column) const
{
    const ListedQuestion *s = stored(row);
    const bool pending = row == m_pendingRow;
    if (const TextField *field = textField(column)) {
        // The pending value wins only when that field was changed; otherwise the stored one is
        // shown.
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
        // A pending type code shows its own name, not the stored one.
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
    // The check box has no display text, so no "true" or "false" shows in the cell.
    if (index.column() == Fixed) {
        if (role == Qt::CheckStateRole)
            return int(value(index.row(), Fixed).toBool() ? Qt::Checked : Qt::Unchecked);
        if (role == Qt::EditRole)
            return value(index.row(), Fixed);
        return {};
    }
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return value(index.row(), index.column());
    // A field is rich when its name is in the row's list of fields with formatting or pictures;
    // the new row has none.
    if (role == RichFieldRole && textField(index.column()) && index.row() != m_newRow) {
        QStringList fields;
        stored(index.row(), &fields);
        return fields.contains(fieldName(index.column()));
    }
    return {};
}

Qt::ItemFlags QuestionTableModel::flags(const QModelIndex &index) const
{
    if (!m_open || !isValid(index))
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
    // Fixed is checkable but not editable; TypeName and Id get no edit flag.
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
    // The new row shows "*", every other row its 1-based position.
    if (section == m_newRow)
        return QStringLiteral("*");
    return section + 1;
}
