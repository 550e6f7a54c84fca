// The question model's editing: pending edits, new rows, writing and deleting.

#include "bank/ui/questiontablemodel.h"

#include "bank/ui/questiontablemodel_p.h"
#include "bank/ui/questiontablemodelundo_p.h"

#include <QUndoStack>

using namespace QuestionTableModelFields;

namespace {

const QString EmptyDatasetMessage =
    QStringLiteral("Cannot perform this operation on an empty dataset");

// Keeps an edit only while it differs from the stored value. Editing "A" to "B" and back to "A"
// resets the optional, so the row can stop being pending.
template <typename T> void setChange(std::optional<T> &change, const T &value, const T &stored)
{
    if (value == stored)
        change.reset();
    else
        change = value;
}

} // namespace

// Deletes the question and pushes a RowCommand so that undo can put it back. An unwritten new row
// is simply dropped. Another row's pending edits are written first, and if that write fails the
// delete does not happen.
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
    // When the pending row is this one, its edits are not written; they are discarded below
    // together with the row.
    if (row != m_pendingRow && !writePending(&text))
        return fail(text);
    // Its formatting and pictures go with it; the step keeps them.
    const qint64 id = questionId(row);
    // Read before the delete, while the content still exists, so that an undo can restore the
    // formatting and pictures.
    const auto rich = m_bank.richContent({id}, &text);
    if (!rich)
        return fail(text);
    Question deleted;
    if (!m_bank.deleteQuestion(id, &text, &deleted))
        return fail(text);
    // Only a returned question with a nonzero id gets an undo step.
    if (deleted.id != 0)
        m_undoStack->push(new RowCommand(this, deleted, rich->value(id), RowCommand::Deleted));
    // The deleted row's own unwritten edits go with it.
    m_pending = {};
    m_pendingRow = -1;
    return openQuestionView(error);
}

// Records an edit as pending instead of writing it. Accepted edits are text columns and Type with
// EditRole, and Fixed with EditRole or CheckStateRole. Pending edits belong to the single row
// m_pendingRow.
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
        // The value must parse as an int and have a name, so -1 or QuestionTypeCount is refused
        // before anything changes.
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
    // If every change has been set back to its stored value, nothing is pending and the row is no
    // longer marked.
    m_pendingRow = m_pending.isEmpty() ? -1 : row;
    emitRowChanged(row);
    return true;
}

// Adds one unwritten new row that exists only in the model until writePending appends it. Any
// earlier new row is dropped first. If that row lay above the target, the target moves up by one:
// a new row at 2 and an insert at 5 give row 4.
bool QuestionTableModel::insertRows(int row, int count, const QModelIndex &parent)
{
    if (!m_open || parent.isValid() || count != 1 || row < 0 || row > rowCount())
        return false;
    QString error;
    // Pending edits are written first, so they cannot be carried over to the new row.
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
    // Returns true when the write succeeds; otherwise failed records the error and yields false.
    return writePending(&error) || failed(error);
}

// Called when the cursor leaves a row: its edits are written. A new row that is still unwritten
// afterwards, because it had no edits, is dropped.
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

// Discards the pending edits. Any new row is removed whether or not it was the pending one.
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

// Stores and signals the error and returns false, so callers can write "return failed(...)".
bool QuestionTableModel::failed(const QString &error)
{
    m_lastError = error;
    emit errorOccurred(error);
    return false;
}

// Writes the single pending row. A new row is appended and gets its id; an existing row is updated
// only if the bank still holds the values read earlier. On success it pushes an undo step and
// clears the pending state. rich, given by setQuestion, is the formatting stored with the row.
bool QuestionTableModel::writePending(QString *error, const QuestionRich *rich)
{
    if (m_pendingRow < 0)
        return true;
    const int row = m_pendingRow;
    QString text;
    if (row == m_newRow) {
        Question q = blankQuestion().question;
        m_pending.applyTo(q);
        if (!m_bank.appendQuestion(q, &text, &q.id)) {
            m_lastError = text;
            if (error)
                *error = text;
            return false;
        }
        // The new id fills the row's slot in m_ids, which had no entry for the unwritten row.
        m_ids.insert(row, q.id);
        m_undoStack->push(new RowCommand(this, q, {}, RowCommand::Added));
        m_newRow = -1;
        // Rows after it moved to other pages.
        m_pages.clear();
        emit headerDataChanged(Qt::Vertical, row, row);
    } else {
        const qint64 id = questionId(row);
        // Taken before the write: a page read again afterwards would hold the new values.
        QStringList richFields;
        const ListedQuestion *s = stored(row, &richFields);
        // The stored values of the pending fields. The bank checks them as the expected current
        // content, and the undo step restores them.
        const std::optional<QuestionChanges> before =
            s ? std::optional(m_pending.valuesIn(s->question)) : std::nullopt;
        std::optional<QuestionRich> richBefore;
        std::optional<QuestionRich> richAfter;
        if (!richChange(id, s ? &s->question : nullptr, richFields, rich, &richBefore, &richAfter,
                        &text)) {
            m_lastError = text;
            if (error)
                *error = text;
            return false;
        }
        // What the row held when read: an edit saved since by another program
        // (another teacher on a shared bank) is not overwritten.
        if (!m_bank.updateQuestion(id, m_pending, &text, before ? &*before : nullptr,
                                   richAfter ? &*richAfter : nullptr,
                                   richAfter && richBefore ? &*richBefore : nullptr)) {
            // Kept, these edits would fail again at every write: the row shows
            // its new content instead, to be edited anew.
            if (text == QuestionBank::ChangedElsewhere) {
                text += QStringLiteral("；表格中已换成它现在的内容。");
                m_pending = {};
                m_pendingRow = -1;
                m_pages.clear();
                emitRowChanged(row);
            }
            m_lastError = text;
            if (error)
                *error = text;
            return false;
        }
        // Without a stored entry the old values are unknown, so no undo step is pushed.
        if (before)
            m_undoStack->push(new EditCommand(this, id, *before, m_pending, richBefore, richAfter));
        // Cached pages are patched in place, so the grid shows the written values without reading
        // the bank again.
        updateCached(id, m_pending);
        if (richAfter)
            m_pages.clear(); // the grid's markers are read with the pages
    }
    m_pending = {};
    m_pendingRow = -1;
    emitRowChanged(row);
    return true;
}

// Applies the changes to every cached page that holds the id. When the type changed, the cached
// type name is renamed too.
void QuestionTableModel::updateCached(qint64 id, const QuestionChanges &changes)
{
    for (Page &page : m_pages) {
        const auto found = page.rows.find(id);
        if (found != page.rows.end()) {
            changes.applyTo(found->question);
            if (changes.题型)
                found->typeName = typeNameOf(*changes.题型);
        }
    }
}

// Removes the unwritten new row together with its pending edits. Callers check m_newRow >= 0
// first.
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
    // Covers every column, because one edit can change how the whole row is shown.
    emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
}
