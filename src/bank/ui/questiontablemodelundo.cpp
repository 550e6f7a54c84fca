// The question model's undo and redo, and editing a whole question at once.

#include "bank/ui/questiontablemodel.h"

#include "bank/ui/questiontablemodel_p.h"
#include "bank/ui/questiontablemodelundo_p.h"

#include <QUndoStack>

#include <algorithm>

using namespace QuestionTableModelFields;

namespace {

const QString UndoFailed = QStringLiteral("无法撤销：");
const QString RedoFailed = QStringLiteral("无法重做：");

} // namespace

QuestionTableModel::EditCommand::EditCommand(QuestionTableModel *model, qint64 id,
                                             const QuestionChanges &before,
                                             const QuestionChanges &after,
                                             const std::optional<QuestionRich> &richBefore,
                                             const std::optional<QuestionRich> &richAfter)
    : m_model(model)
    , m_id(id)
    , m_before(before)
    , m_after(after)
    , m_richBefore(richBefore)
    , m_richAfter(richAfter)
{
}

// Writes the old values back, expecting the row to still hold the new ones. On failure the step is
// marked obsolete, and QUndoStack then drops it.
void QuestionTableModel::EditCommand::undo()
{
    if (!m_model->changeStored(m_id, m_before, m_after, m_richBefore, m_richAfter, UndoFailed))
        setObsolete(true);
}

void QuestionTableModel::EditCommand::redo()
{
    // Pushing a command calls redo once, but the step was already written, so that first call only
    // clears m_done.
    if (std::exchange(m_done, false))
        return;
    // Writes the new values again, expecting the row to still hold the old ones.
    if (!m_model->changeStored(m_id, m_after, m_before, m_richAfter, m_richBefore, RedoFailed))
        setObsolete(true);
}

QuestionTableModel::RowCommand::RowCommand(QuestionTableModel *model, const Question &question,
                                           const QuestionRich &rich, Kind kind)
    : m_model(model)
    , m_question(question)
    , m_rich(rich)
    , m_kind(kind)
{
}

void QuestionTableModel::RowCommand::undo()
{
    // Undoing a deletion puts the question back; undoing an addition removes it.
    apply(m_kind == Deleted, UndoFailed);
}

void QuestionTableModel::RowCommand::redo()
{
    if (std::exchange(m_done, false))
        return;
    // Redoing an addition puts the question back; redoing a deletion removes it again.
    apply(m_kind == Added, RedoFailed);
}

void QuestionTableModel::RowCommand::apply(bool present, const QString &what)
{
    // removeStored refills m_rich with the content read just before removal, so a later restore
    // carries the formatting the question had then.
    const bool ok = present ? m_model->restoreStored(m_question, m_rich, what)
                            : m_model->removeStored(m_question.id, &m_rich, what);
    if (!ok)
        setObsolete(true);
}

void QuestionTableModel::undo()
{
    step(true);
}

void QuestionTableModel::redo()
{
    step(false);
}

// Pending edits are written first so they become the newest step before the stack moves. If that
// write fails, nothing is undone or redone.
void QuestionTableModel::step(bool back)
{
    // Unwritten edits become the last step; an empty new row is no step and goes.
    if (!m_open || !submit())
        return;
    if (m_newRow >= 0)
        dropNewRow();
    if (back)
        m_undoStack->undo();
    else
        m_undoStack->redo();
}

// Sets a question to "to" only if the bank still holds "expected", which is the other side of the
// step. On success it patches the cache and reports the row through undoneAt.
bool QuestionTableModel::changeStored(qint64 id, const QuestionChanges &to,
                                      const QuestionChanges &expected,
                                      const std::optional<QuestionRich> &rich,
                                      const std::optional<QuestionRich> &expectedRich,
                                      const QString &what)
{
    QString text;
    if (!m_bank.updateQuestion(id, to, &text, &expected, rich ? &*rich : nullptr,
                               expectedRich ? &*expectedRich : nullptr)) {
        // Another teacher's change: the row shows it, read again.
        if (text == QuestionBank::ChangedElsewhere) {
            // The cache is cleared so the row is read again and shows the other program's values.
            m_pages.clear();
            if (const int row = rowOfId(id); row >= 0)
                emitRowChanged(row);
        }
        return failed(what + text);
    }
    updateCached(id, to);
    // New formatting makes the pages be read again rather than patched.
    if (rich)
        m_pages.clear(); // the grid's markers are read with the pages
    const int row = rowOfId(id);
    if (row >= 0) {
        emitRowChanged(row);
        emit undoneAt(row);
    }
    return true;
}

bool QuestionTableModel::restoreStored(const Question &q, const QuestionRich &rich,
                                       const QString &what)
{
    QString text;
    if (!m_bank.restoreQuestion(q, rich, &text))
        return failed(what + text);
    // With the view closed, the bank is restored but there are no rows to update.
    if (!m_open)
        return true;
    // The rows are in id order but for new ones added in between: near enough.
    const int row = int(std::lower_bound(m_ids.cbegin(), m_ids.cend(), q.id) - m_ids.cbegin());
    beginInsertRows({}, row, row);
    m_ids.insert(row, q.id);
    m_pages.clear();
    endInsertRows();
    emit undoneAt(row);
    return true;
}

bool QuestionTableModel::removeStored(qint64 id, QuestionRich *rich, const QString &what)
{
    QString text;
    // The content is read first because it is gone once the question is deleted; a later redo then
    // restores it.
    const auto kept = m_bank.richContent({id}, &text);
    if (!kept || !m_bank.deleteQuestion(id, &text))
        return failed(what + text);
    *rich = kept->value(id);
    const int row = rowOfId(id);
    if (row < 0)
        return true;
    beginRemoveRows({}, row, row);
    m_ids.removeAt(row);
    m_pages.clear();
    endRemoveRows();
    // Selects the row that took its place, or the previous one. With 5 rows, removing row 4
    // selects row 3.
    if (rowCount() > 0)
        emit undoneAt(qMin(row, rowCount() - 1));
    return true;
}

// m_ids has no entry for the unwritten new row, so ids at or after its position sit one row lower.
// With the new row at 2, index 3 maps to row 4. Id 0 never maps to a row.
int QuestionTableModel::rowOfId(qint64 id) const
{
    const qsizetype at = m_ids.indexOf(id);
    if (at < 0 || id == 0)
        return -1;
    return int(m_newRow >= 0 && at >= m_newRow ? at + 1 : at);
}

Question QuestionTableModel::question(int row) const
{
    // Stored values with any pending edits applied. Out-of-range rows give the blank question.
    const ListedQuestion *s = m_open && row >= 0 && row < rowCount() ? stored(row) : nullptr;
    Question q = s ? s->question : blankQuestion().question;
    if (row == m_pendingRow)
        m_pending.applyTo(q);
    q.id = questionId(row);
    return q;
}

// Applies a whole question through setData one column at a time, so the grid's checks and pending
// rules hold, then writes the row at once. If anything fails, the row's pending set returns to
// what it held before the call.
bool QuestionTableModel::setQuestion(int row, const Question &q, QString *error,
                                     const QuestionRich *rich)
{
    auto fail = [&](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    if (!m_open || row < 0 || row >= rowCount())
        return fail(QStringLiteral("没有选中要修改的题目"));
    if (typeNameOf(q.题型).isEmpty())
        return fail(QStringLiteral("题型无效"));
    // A new row has no id yet, so it cannot take formatting. Empty rich content is ignored instead
    // of refused.
    if (rich && isNewRow(row)) {
        if (!rich->isEmpty())
            return fail(QStringLiteral("新题保存后才能加图片和格式"));
        rich = nullptr;
    }
    QString text;
    // Another row's edits are written first, as an edit of this row would.
    if (rich && m_pendingRow >= 0 && m_pendingRow != row && !writePending(&text)) {
        failed(text);
        return fail(text);
    }
    const Question was = question(row);
    // Saved so that a failure can restore the grid's own edits without the dialog's.
    const QuestionChanges keptPending = row == m_pendingRow ? m_pending : QuestionChanges{};
    // The grid's own rules and its way of writing a row.
    bool ok = true;
    for (int column = 0; ok && column < ColumnCount; ++column) {
        if (const TextField *field = textField(column);
            field && q.*field->stored != was.*field->stored)
            ok = setData(index(row, column), q.*field->stored);
    }
    if (ok && q.固定组卷 != was.固定组卷)
        ok = setData(index(row, Fixed), q.固定组卷);
    if (ok && q.题型 != was.题型)
        ok = setData(index(row, Type), q.题型);
    // Formatting alone is a write of the row too.
    if (ok && rich && m_pendingRow < 0)
        m_pendingRow = row;
    if (ok && writePending(&text, rich))
        return true;
    if (ok)
        failed(text);
    // Nothing of the dialog stays behind; what the grid had before does.
    if (m_pendingRow == row) {
        m_pending = keptPending;
        m_pendingRow = keptPending.isEmpty() ? -1 : row;
        emitRowChanged(row);
    }
    // When setData refused a value, the reason is whatever m_lastError holds; a failed write
    // reports the write's text.
    return fail(ok ? text : m_lastError);
}
