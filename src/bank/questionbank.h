#pragma once

#include "bank/paperrecord.h"
#include "bank/question.h"
#include "bank/richtext.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class QSqlDatabase;
class QSqlError;
class QSqlQuery;
struct sqlite3_stmt;

namespace Sql {
struct Savepoint;
}

// Number of questions for one type code (codes outside 0..3 may occur).
struct TypeCount
{
    int type = 0;
    int count = 0;

    friend bool operator==(const TypeCount &, const TypeCount &) = default;
};

// A type's questions not flagged 固定组卷: how many, and their lowest and
// highest id (first > last when there are none).
struct CandidateSpan
{
    qint64 count = 0;
    qint64 first = 0;
    qint64 last = -1;
};

// One statistics grouping as rows of texts, column names first.
struct StatisticsTable
{
    QStringList columns;
    QList<QStringList> rows;
};

// The statistics groupings, by position: 题型, 知识点, 题型-知识点, 知识点-题型,
// and 使用次数 (how many recorded papers printed each question).
extern const std::array<QString, 5> StatisticsQueryNames; // 题型数量, 知识点数量, ...

// A question as the main grid lists it: the row of t and its type's name.
struct ListedQuestion
{
    Question question;
    QString typeName;
};

// Edits of one question; an empty member leaves that field as it is.
struct QuestionChanges
{
    std::optional<QString> 题号;
    std::optional<QString> 题干;
    std::optional<QString> A;
    std::optional<QString> B;
    std::optional<QString> C;
    std::optional<QString> D;
    std::optional<QString> E;
    std::optional<QString> F;
    std::optional<QString> 答案;
    std::optional<bool> 固定组卷;
    std::optional<QString> 知识点;
    std::optional<int> 题型;
    std::optional<QString> 解析;
    std::optional<QString> 出处;

    bool isEmpty() const;
    void applyTo(Question &q) const;
    // The values q has in the fields these changes touch: what undoes them.
    QuestionChanges valuesIn(const Question &q) const;

    // Calls f(change, field) for each member and the field of Question it changes.
    template <typename Visit> static void forEachField(Visit f);
};

template <typename Visit> void QuestionChanges::forEachField(Visit f)
{
    f(&QuestionChanges::题号, &Question::题号);
    f(&QuestionChanges::题干, &Question::题干);
    f(&QuestionChanges::A, &Question::A);
    f(&QuestionChanges::B, &Question::B);
    f(&QuestionChanges::C, &Question::C);
    f(&QuestionChanges::D, &Question::D);
    f(&QuestionChanges::E, &Question::E);
    f(&QuestionChanges::F, &Question::F);
    f(&QuestionChanges::答案, &Question::答案);
    f(&QuestionChanges::固定组卷, &Question::固定组卷);
    f(&QuestionChanges::知识点, &Question::知识点);
    f(&QuestionChanges::题型, &Question::题型);
    f(&QuestionChanges::解析, &Question::解析);
    f(&QuestionChanges::出处, &Question::出处);
}

class ReadSnapshot;

// The question bank file tkb.mdb (SQLite), or a bank shared on a PostgreSQL
// server, and every statement run against it. Both behave alike; errors carry
// the engine's own text; nothing here shows a dialog. Each bank has
// its own connection, so several may be open at once (also in other processes:
// a lock held briefly by another process is waited for).
//
// The implementation is spread by job: questionbank.cpp (connection, schema
// check, transactions), questionstore.cpp (writes), listedquestions.cpp (the
// grid's reads), selectionreads.cpp (reads for a paper), bankstatistics.cpp
// (counts and groupings), paperhistory.cpp (recorded papers and quotas).
class QuestionBank
{
public:
    QuestionBank();
    ~QuestionBank();
    QuestionBank(const QuestionBank &) = delete;
    QuestionBank &operator=(const QuestionBank &) = delete;

    // A location is a file path or postgresql://user@host[:port]/dbname
    // (banklocation.h); a password in the URL is refused.

    // Creates an empty bank (tables, type rows, groupings); refuses an
    // existing file ("tkb.mdb 已存在，未做任何改动。"), or a database that
    // holds a bank already. A server's database must exist and may hold other tables.
    static bool create(const QString &location, QString *error);

    // Opens an existing bank; never creates a file. A file that is not a bank
    // gets a message saying so. An older bank is upgraded; a newer one refused;
    // one made by hand gets what it lacks (or is refused when it cannot).
    // A writable bank is switched to WAL, so that readers never wait for an
    // import. A read-only file opens for reading; writes then fail with
    // SQLite's text. An upgrade that takes long (a bank of a million questions
    // gets its search index in half a minute) tells progress its percentage.
    bool open(const QString &location, QString *error,
              const std::function<void(int percent)> &progress = {});
    void close();
    bool isOpen() const;
    // The location as given to open.
    QString path() const { return m_path; }
    // Whether the bank is on a PostgreSQL server.
    bool isServer() const { return m_server; }

    // The import runs in one transaction. It takes the write lock at once
    // (waiting for another writer), so that it never fails half-way on a lock.
    // On a server every write takes that lock: writers go one at a time, as
    // on a file, while readers go on.
    bool beginTransaction(QString *error);
    bool commitTransaction(QString *error);
    void rollbackTransaction();

    // --- Writes ---
    // Removes every question; the types and groupings stay.
    bool clearBank(QString *error);
    bool clearFixedFlags(QString *error);
    // Stores every field of q but id; null texts stay unset (NULL). When
    // newId is given it receives the id the bank assigned.
    bool appendQuestion(const Question &q, QString *error, qint64 *newId = nullptr);
    // Many appends inside the caller's transaction: between the two, the
    // search index and the counts leave the new rows out, and endAppending
    // adds them all at once (far quicker than row by row); on a server the
    // rows themselves are written in batches, the last by endAppending, and a
    // failed batch fails the append that sent it. A rollback before
    // endAppending leaves all as it was.
    bool beginAppending(QString *error);
    bool endAppending(QString *error);
    // Writes the changed fields; fails when the question is no longer there.
    // With expected, only when the fields it names still hold those values
    // (an empty text and an unset field count as equal): an undo must not
    // overwrite what was changed meanwhile some other way, nor an edit what
    // another teacher saved since the row was read. The message then says so
    // (ChangedElsewhere). With rich, the question's formatting and pictures
    // are replaced by it in the same write; with expectedRich too, only when
    // they are still those.
    bool updateQuestion(qint64 id, const QuestionChanges &changes, QString *error,
                        const QuestionChanges *expected = nullptr,
                        const QuestionRich *rich = nullptr,
                        const QuestionRich *expectedRich = nullptr);
    // A question that is not there is no failure; deleted, when given, then
    // keeps its id 0, else it receives every field of the removed row.
    bool deleteQuestion(qint64 id, QString *error, Question *deleted = nullptr);
    // Puts a deleted question back under its own id, every field as it was
    // (unset ones unset), with its formatting and pictures, all or nothing;
    // fails when the id is taken.
    bool restoreQuestion(const Question &q, const QuestionRich &rich, QString *error);
    static const QString ChangedElsewhere;
    // The primary SQLite result code of the last failed write (0 when the
    // failure was not SQLite's; a server's failure as the nearest of them): it
    // tells a failure of the bank itself (locked, read-only, damaged, disk
    // full) from a row the bank refuses.
    int lastFailureCode() const { return m_failureCode; }

    // --- Copies of the bank (bankbackup.h) ---
    // Writes a copy of the whole bank beside it and removes the oldest beyond
    // BackupsKept, sparing spare; a bank without questions is not copied. When the copy cannot
    // be written the error says why (disk full, folder read-only) and the bank
    // is as it was. A server's bank is backed up by the school: nothing is
    // written, successfully.
    bool backUp(QString *error, const QString &spare = QString());
    // Puts the content of a copy back in one write, after keeping a copy of the
    // present content. A copy that is no bank, or any failure on the way,
    // leaves the bank as it was; other programs see one state or the other.
    // Refused on a server.
    bool restoreBackup(const QString &copyPath, QString *error);

    // --- Moving a bank (bankcopy.cpp) ---
    // Copies the whole bank at from (questions under their ids, types,
    // formatting and pictures, paper records, quotas) to to: a file that does
    // not exist yet or a server's database that holds no bank (or an empty
    // one, as init leaves it). All or nothing:
    // on failure to is as it was. progress hears of each table the rows copied
    // so far and its total.
    using CopyProgress = std::function<void(const QString &table, qint64 done, qint64 total)>;
    static bool copy(const QString &from, const QString &to, QString *error,
                     const CopyProgress &progress = {});

    // --- The question view ---
    // The ids of the listed questions (those whose type has a name), by id;
    // with a search text only those where some shown text contains it (% and
    // _ are plain characters).
    std::optional<QList<qint64>> listedIds(const QString &searchText, QString *error) const;
    // Tells whether the bank may have changed since an earlier call: the same
    // value means no write since, by this connection or another. nullopt when
    // the engine cannot tell (a server).
    std::optional<std::pair<qint64, qint64>> changeStamp() const;
    // For the find dialog: by id, the questions whose texts (those of the
    // grid, the type's name too) may contain text in any case, found through
    // the search index; some may not. nullopt when the index cannot narrow
    // them down (texts under three characters): then any may.
    std::optional<QList<qint64>> idsThatMayContain(const QString &text) const;
    // The listed form of the questions with these ids, in no order; ids that
    // are gone are left out.
    std::optional<QList<ListedQuestion>> listedQuestions(const QList<qint64> &ids,
                                                         QString *error) const;

    // --- Reads for a paper; the drawing is the caller's ---
    // Reads that must agree run while one snapshot is held; it ends when
    // destroyed, which must come before the bank closes. nullptr when it
    // cannot begin.
    std::unique_ptr<ReadSnapshot> readSnapshot(QString *error) const;
    // The ids of the questions of a type not flagged 固定组卷, by id.
    std::optional<QList<qint64>> candidateIds(int type, QString *error) const;
    // For drawing from many candidates without reading all their ids.
    std::optional<CandidateSpan> candidateSpan(int type, QString *error) const;
    // Those of ids that are candidates of the type (ids may repeat), in no order.
    std::optional<QList<qint64>> candidatesAmong(int type, const QList<qint64> &ids,
                                                 QString *error) const;
    // Every question of a type flagged 固定组卷, by id.
    std::optional<QList<Question>> fixedQuestions(int type, QString *error) const;
    // The questions with these ids, in the order asked; ids that are gone are left out.
    std::optional<QList<Question>> questionsByIds(const QList<qint64> &ids, QString *error) const;
    // candidateIds narrowed to one knowledge point ('' for none), by id.
    std::optional<QList<qint64>> candidateIdsOfPoint(int type, const QString &point,
                                                     QString *error) const;
    // The questions printed on the last `papers` recorded papers, each with
    // the id of the newest of them that printed it.
    std::optional<QHash<qint64, qint64>> recentUses(int papers, QString *error) const;
    // Every quota, by type and point.
    std::optional<QList<Quota>> quotas(QString *error) const;

    // --- Paper history and quotas ---
    // Stores the paper and its questions in one transaction; *id gets its number.
    bool recordPaper(const PaperRecord &record, QString *error, qint64 *id = nullptr);
    // Newest first.
    std::optional<QList<PaperSummary>> paperSummaries(QString *error) const;
    // Nothing, with a message naming the id, when there is no such record.
    std::optional<PaperRecord> paperRecord(qint64 id, QString *error) const;
    bool deletePaper(qint64 id, QString *error);
    // A count of 0 removes the quota.
    bool setQuota(int type, const QString &point, int count, QString *error);
    // Every quota, or those of one type.
    bool clearQuotas(std::optional<int> type, QString *error);
    // Replaces the quotas of the types given with these, in one transaction.
    bool replaceQuotas(const QList<int> &types, const QList<Quota> &quotas, QString *error);
    // Unflagged questions per type and knowledge point, by type and point.
    std::optional<QList<PointCount>> countCandidatesPerPoint(QString *error) const;

    // Every question, or only those of a type and/or knowledge point, by id:
    // the export and the search for duplicates read the whole bank so.
    std::optional<QList<Question>>
    questions(std::optional<int> type, const std::optional<QString> &point, QString *error) const;

    // --- Counts ---
    // One entry per type code that has questions, by code.
    std::optional<QList<TypeCount>> countFixedPerType(QString *error) const;
    std::optional<QList<TypeCount>> countAllPerType(QString *error) const;
    // grouping 0..4 as in StatisticsQueryNames.
    std::optional<StatisticsTable> openStatistics(int grouping, QString *error) const;

    // --- Formatting and pictures (richtext.h), kept beside t (richstore.cpp) ---
    // Stores them for a question that has none yet (the import's rows).
    bool appendRich(qint64 id, const QuestionRich &rich, QString *error);
    // Replaces what the question has, all or nothing.
    bool replaceRich(qint64 id, const QuestionRich &rich, QString *error);
    // Of those of the ids that have any.
    std::optional<QHash<qint64, QuestionRich>> richContent(const QList<qint64> &ids,
                                                           QString *error) const;
    // The names of the fields that have pictures, or runs that still spell
    // their text, without reading the pictures.
    std::optional<QHash<qint64, QStringList>> richFields(const QList<qint64> &ids,
                                                         QString *error) const;

private:
    friend class ReadSnapshot;

    QSqlDatabase database() const;
    // The statement's text for this bank's engine.
    QStringView sql(QStringView file, QStringView server) const { return m_server ? server : file; }
    bool execute(QStringView statement, QString *error);
    // Runs change all or nothing, in the savepoint (nested in the caller's
    // transaction, if any). On a server outside a transaction it runs in one
    // of its own that holds the write lock; a single statement (no savepoint)
    // then too, while in a file it runs as it is.
    bool allOrNothing(const Sql::Savepoint *savepoint, QString *error,
                      const std::function<bool()> &change);
    bool appendOnServer(const Question &q, QString *error, qint64 *newId);
    // The server's batches of appends (serverappend.cpp); endServerBatch
    // writes nothing: what is kept is written first, and keep false gives
    // every id taken back before a rollback.
    struct ServerBatch;
    bool beginServerBatch(QString *error);
    bool appendToServerBatch(const Question &q, QString *error, qint64 *newId);
    bool writeServerBatch(QString *error);
    bool endServerBatch(QString *error, bool keep);
    // Whether the counts' trigger leaves inserted rows to the batches, until
    // the transaction ends.
    bool setAppending(bool on, QString *error);
    bool updateRow(qint64 id, const QuestionChanges &changes, QString *error,
                   const QuestionChanges *expected);
    std::optional<QList<TypeCount>> countPerType(QStringView statement, QString *error) const;
    bool openConnection(bool immutable, int *code, QString *error);
    void dropConnection();
    bool checkBank(const QString &name, int *code, QString *error);
    bool failed(QString *error, int code, const QString &text);
    bool failed(QString *error, const QSqlError &sqlError);
    // The records' formatting and pictures, inside recordPaper's transaction
    // and paperRecord's read (paperrichstore.cpp).
    bool recordPaperRich(qint64 paperId, const PaperRecord &record, QString *error);
    bool readPaperRich(PaperRecord &record, QString *error) const;

    QString m_connectionName;
    QString m_path;
    bool m_server = false;
    // A transaction begun by beginTransaction is open (a server's savepoints need one).
    bool m_inTransaction = false;
    std::unique_ptr<QSqlQuery> m_serverAppend;
    // Between beginAppending and endAppending on a server with an id sequence.
    std::unique_ptr<ServerBatch> m_serverBatch;
    // Kept prepared while the connection is open: the import appends row after row.
    sqlite3_stmt *m_appendStatement = nullptr;
    int m_failureCode = 0;
    // The last id before beginAppending; -1 when not appending.
    qint64 m_appendedAfter = -1;
    // The progress of the open under way.
    std::function<void(int)> m_openProgress;
};

// One state of the bank for several reads, so that a change another process
// makes meanwhile shows in all of them or in none. Nests inside the import's
// transaction.
class ReadSnapshot
{
public:
    ~ReadSnapshot();
    ReadSnapshot(const ReadSnapshot &) = delete;
    ReadSnapshot &operator=(const ReadSnapshot &) = delete;

private:
    friend class QuestionBank;
    ReadSnapshot(const QuestionBank &bank, bool ownTransaction)
        : m_bank(bank)
        , m_ownTransaction(ownTransaction)
    {
    }

    const QuestionBank &m_bank;
    // A transaction of its own, not a savepoint in the caller's.
    bool m_ownTransaction;
};
