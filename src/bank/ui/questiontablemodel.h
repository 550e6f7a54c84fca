#pragma once

// The question model: the model behind the main window's grid.
//
// Rows are the questions whose type has a name in tmlx, by id; columns are
// those of the Column enum, in the grid's order, with the field names as
// horizontal header texts (the grid sets its own titles such as "选项|A").
// The columns from Id on are for hiding.
//
// Lazy: opening reads only the ids of the rows; the fields are read a page at
// a time as the grid asks for them, and only a bounded number of pages stays
// in memory. The rows are those of the last open (a snapshot); reopen to see
// the bank's current content.
//
// Editing, as a data-aware grid expects:
// - Text columns take Qt::EditRole strings. Fixed (固定组卷) is a check box:
//   Qt::CheckStateRole gives and takes Qt::Checked/Qt::Unchecked (it is
//   Qt::ItemIsUserCheckable and not editable; EditRole gives a bool and also
//   takes one). TypeName (类型) and Id are read-only. The hidden Type (题型)
//   takes a code 0..3; a new row starts as 0 (单选).
// - Edits of one row are kept until the row is left, then written to t in one
//   statement. The grid tells the model when its current row changes:
//       connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, model,
//               [model](const QModelIndex &, const QModelIndex &previous) {
//                   model->leaveRow(previous.row());
//               });
//   submit() writes the pending edits at once (Qt's views call it when an edit
//   ends with Enter); editing a different row first writes the pending one.
//   revert() does nothing, so Esc only cancels the cell being edited;
//   cancelRow() drops the row's unwritten edits (and a new row).
// - insertRows(row, 1) adds a new, empty row (the grid's "append" or insert);
//   it is stored once something was entered in it and its row is left (or on
//   submit()), and dropped when it is left with nothing entered.
// - A failed write keeps the row's edits and emits errorOccurred() with
//   SQLite's text; the grid shows that message (leaveRow() and submit() return
//   false too, but report the error from the signal only, to show it once).
//   An edit of fields that another program changed since the row was read
//   fails so too, but drops the row's edits and shows the row as it is now.
// - A page of rows that cannot be read keeps its rows, which show no text, and
//   emits readErrorChanged() with SQLite's text once; the rows are read again
//   when the grid next asks for them, and the first page read after that
//   emits readErrorChanged() with an empty text.
//
// Commands: close() before and openQuestionView() after a bank command that
// changes t through the bank (clearBank, clearFixedFlags, an import), then
// make row 0 current. close() writes pending edits first and fails, staying
// open, when that fails. deleteQuestionAt() reopens the view by itself.
// setSearchText() filters the rows for the grid's search panel. Call submit()
// before the window closes: destroying the view drops unwritten edits.
//
// The view keeps a reference to the bank, which must outlive it.

#include "bank/questionbank.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QSet>

class QUndoStack;

class QuestionTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column {
        Number,  // 题号
        Stem,    // 题干
        OptionA, // A .. F
        OptionB,
        OptionC,
        OptionD,
        OptionE,
        OptionF,
        Answer,      // 答案
        Fixed,       // 固定组卷
        Point,       // 知识点
        TypeName,    // 类型, from tmlx
        Id,          // id, hidden
        Type,        // 题型, hidden
        Explanation, // 解析, hidden
        Source,      // 出处, hidden
        ColumnCount
    };
    Q_ENUM(Column)

    // A text cell's data in this role is true when its field has pictures or
    // formatting, which the grid marks.
    static constexpr int RichFieldRole = Qt::UserRole + 1;

    explicit QuestionTableModel(QuestionBank &bank, QObject *parent = nullptr);
    ~QuestionTableModel() override;

    // "题号", "题干", "A" .. "F", "答案", "固定组卷", "知识点", "类型", "id", "题型",
    // "解析", "出处".
    static QString fieldName(int column);

    // Opens or reopens the view on the bank's current rows (keeping the
    // search text). Fails with SQLite's text, leaving the view closed.
    bool openQuestionView(QString *error = nullptr);
    bool close(QString *error = nullptr);
    bool isOpen() const { return m_open; }

    // Only rows where some shown text contains searchText (any case for
    // Latin letters; % and _ are plain characters); empty shows all rows.
    // Reopens an open view.
    bool setSearchText(const QString &searchText, QString *error = nullptr);
    QString searchText() const { return m_searchText; }

    // Deletes the question of the given row from t and reopens the view. On an
    // empty view it fails with "Cannot perform this operation on an empty
    // dataset"; on a new row it only drops that row.
    bool deleteQuestionAt(int row, QString *error = nullptr);

    // For a find over the rows: the stored questions that may hold text (see
    // QuestionBank::idsThatMayContain). The new row and the row with pending
    // edits may hold it whatever the bank says.
    std::optional<QList<qint64>> idsThatMayContain(const QString &text) const
    {
        return m_bank.idsThatMayContain(text);
    }

    // 0 for a new row.
    qint64 questionId(int row) const;
    // The row showing the question, or -1.
    int rowOfId(qint64 id) const;
    // Every field of the row's question as shown, unwritten edits included.
    Question question(int row) const;
    // Takes the fields of q that differ from the row's as edits of the row,
    // by the rules of setData(), and writes them at once, with rich, when
    // given, in place of the question's formatting and pictures: one write,
    // one undo step. False, with nothing written, when one is refused or the
    // write fails (the error is also signalled).
    bool setQuestion(int row, const Question &q, QString *error = nullptr,
                     const QuestionRich *rich = nullptr);
    // The formatting and pictures of the row's question (none for a new row).
    // An edit of a formatted field's text in the grid carries its runs
    // across the edit (editedRuns) in the same write and undo step; the
    // pictures stay with the field.
    QuestionRich rich(int row) const;
    bool isNewRow(int row) const { return m_open && row == m_newRow && row >= 0; }
    // The row with edits not yet written, or -1.
    int pendingRow() const { return m_pendingRow; }
    // The last failure: of a write, or of reading a page for the grid.
    QString lastError() const { return m_lastError; }
    // The undo steps; see undo().
    QUndoStack *undoStack() const { return m_undoStack; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    bool insertRows(int row, int count, const QModelIndex &parent = {}) override;

public slots:
    // Writes the pending edits, if any.
    bool submit() override;
    // Writes the edits of a row that is left; drops it when it is a new row
    // left without anything entered.
    bool leaveRow(int row);
    // Drops the pending edits, and the new row if there is one.
    void cancelRow();

    // Undo and redo of the writes made through the model since it was made:
    // edits of a row (each write of a row is one step), new rows and
    // deletions. Pending edits are written first, so they are the step undone.
    // Each step is one statement; a step whose row was changed meanwhile in
    // another way, or is gone, is refused, signalled and dropped. Clear the
    // stack after commands that replace the bank's content (清空, an import
    // that empties the bank first).
    void undo();
    void redo();

signals:
    // An undo or redo changed this row, or removed the one that was there: the grid goes there.
    void undoneAt(int row);
    void errorOccurred(const QString &message);
    // Emitted later from the event loop, since reads happen while the grid paints.
    void readErrorChanged(const QString &message);

private:
    class EditCommand;
    class RowCommand;

    // What undo and redo do to the bank and the rows shown.
    bool changeStored(qint64 id, const QuestionChanges &to, const QuestionChanges &expected,
                      const std::optional<QuestionRich> &rich,
                      const std::optional<QuestionRich> &expectedRich, const QString &what);
    bool restoreStored(const Question &q, const QuestionRich &rich, const QString &what);
    // Takes the question out, keeping its formatting and pictures in rich.
    bool removeStored(qint64 id, QuestionRich *rich, const QString &what);
    // Applies written changes to the rows read so far.
    void updateCached(qint64 id, const QuestionChanges &changes);
    void step(bool back);

    struct Page
    {
        QHash<qint64, ListedQuestion> rows;
        QHash<qint64, QStringList> richFields;
        quint64 lastUse = 0;
    };

    bool isValid(const QModelIndex &index) const;
    // rich as in setQuestion.
    bool writePending(QString *error, const QuestionRich *rich = nullptr);
    // What writing the pending edits does to the formatting and pictures of
    // the question (questiontablemodelrich.cpp): nothing (both unset), or
    // before becomes after.
    bool richChange(qint64 id, const Question *was, const QStringList &richFields,
                    const QuestionRich *given, std::optional<QuestionRich> *before,
                    std::optional<QuestionRich> *after, QString *error) const;
    bool failed(const QString &error);
    void dropNewRow();
    void emitRowChanged(int row);
    void reset(QList<qint64> ids, bool open);
    // The row's question as stored (a blank one for the new row); nullptr when
    // it could not be read or is gone.
    // richFields, when given, receives the row's fields with formatting or pictures.
    const ListedQuestion *stored(int row, QStringList *richFields = nullptr) const;
    void setReadError(const QString &error) const;
    QVariant value(int row, int column) const;

    QuestionBank &m_bank;
    QUndoStack *m_undoStack;
    bool m_open = false;
    QString m_searchText;
    QList<qint64> m_ids;
    // Every listed id as last read, kept while the bank is unchanged, so that
    // clearing a search does not read a large bank's ids again.
    QList<qint64> m_allIds;
    std::optional<std::pair<qint64, qint64>> m_allIdsStamp;
    int m_newRow = -1;
    int m_pendingRow = -1;
    QuestionChanges m_pending;
    mutable QString m_lastError;
    mutable QHash<qsizetype, Page> m_pages;
    // Pages whose read failed in this pass of the event loop; not read again
    // before the next, so a paint asks the bank once per page.
    mutable QSet<qsizetype> m_failedPages;
    mutable QString m_readError;
    mutable quint64 m_useClock = 0;
};
