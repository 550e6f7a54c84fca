/*
 * Reads and updates a question's formatting and pictures (QuestionRich) for the table model. rich
 * returns one row's content from the bank, or empty content for a row without an id. writePending
 * calls richChange before a write to decide whether the pending text edits also change the stored
 * runs. When they do, richChange returns the old and new content for the update and its undo step.
 */
#include "bank/ui/questiontablemodel.h"

#include "bank/ui/questiontablemodel_p.h"

using namespace QuestionTableModelFields;

QuestionRich QuestionTableModel::rich(int row) const
{
    const qint64 id = questionId(row);
    if (id == 0)
        return {};
    QString error;
    const auto rich = m_bank.richContent({id}, &error);
    if (!rich) {
        m_lastError = error;
        return {};
    }
    return rich->value(id);
}

// Returns false only when the bank read fails. before and after are set only when the content
// really changes, so an unchanged result leaves both empty.
bool QuestionTableModel::richChange(qint64 id, const Question *was, const QStringList &richFields,
                                    const QuestionRich *given, std::optional<QuestionRich> *before,
                                    std::optional<QuestionRich> *after, QString *error) const
{
    // Most edits are of fields with no runs: those read nothing more.
    QList<const TextField *> edited;
    // With given content or no stored row, edited stays empty and no field's runs are recut.
    for (int column = 0; !given && was && column < ColumnCount; ++column) {
        const TextField *field = textField(column);
        if (field && m_pending.*field->changed && richFields.contains(fieldName(column)))
            edited.append(field);
    }
    if (!given && edited.isEmpty())
        return true;
    const auto read = m_bank.richContent({id}, error);
    if (!read)
        return false;
    const QuestionRich old = read->value(id);
    // Given content, as from setQuestion, replaces what the bank holds; otherwise the stored runs
    // are adjusted.
    QuestionRich changed = given ? *given : old;
    for (int column = 0; column < ColumnCount; ++column) {
        const TextField *field = textField(column);
        if (!edited.contains(field))
            continue;
        const auto it = changed.fields.find(fieldName(column));
        // Runs that no longer spell the text are not shown anyway; they stay as they are.
        if (it == changed.fields.end() || it->runs.isEmpty() ||
            plainText(it->runs) != was->*field->stored)
            continue;
        // The runs are cut to spell the edited text.
        it->runs = editedRuns(it->runs, *(m_pending.*field->changed));
        // Runs left with no formatting are cleared, so the field goes back to plain text.
        if (!isFormatted(it->runs))
            it->runs.clear();
        if (it->isEmpty())
            changed.fields.erase(it);
    }
    if (changed != old) {
        *before = old;
        *after = changed;
    }
    return true;
}
