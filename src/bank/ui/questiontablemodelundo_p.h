#pragma once

// The question model's undo steps. Each was already carried out when pushed,
// so the first redo does nothing.

#include "bank/ui/questiontablemodel.h"

#include <QUndoCommand>

// The changed fields of one question, and its formatting and pictures when
// they changed with them: undo writes the old values back, as long as the row
// still holds the new ones.
class QuestionTableModel::EditCommand : public QUndoCommand
{
public:
    EditCommand(QuestionTableModel *model, qint64 id, const QuestionChanges &before,
                const QuestionChanges &after, const std::optional<QuestionRich> &richBefore,
                const std::optional<QuestionRich> &richAfter);

    void undo() override;
    void redo() override;

private:
    QuestionTableModel *m_model;
    qint64 m_id;
    QuestionChanges m_before;
    QuestionChanges m_after;
    std::optional<QuestionRich> m_richBefore;
    std::optional<QuestionRich> m_richAfter;
    bool m_done = true;
};

// A question added or deleted: undo takes it out or puts it back, under its
// own id with every field.
class QuestionTableModel::RowCommand : public QUndoCommand
{
public:
    enum Kind { Added, Deleted };

    RowCommand(QuestionTableModel *model, const Question &question, const QuestionRich &rich,
               Kind kind);

    void undo() override;
    void redo() override;

private:
    // Puts the question in or takes it out; a failed step is dropped.
    void apply(bool present, const QString &what);

    QuestionTableModel *m_model;
    Question m_question;
    QuestionRich m_rich;
    Kind m_kind;
    bool m_done = true;
};
