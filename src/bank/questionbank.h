#pragma once

#include "bank/question.h"

#include <QList>
#include <QSqlDatabase>
#include <QStringList>

#include <array>
#include <optional>

class QRandomGenerator;

// Number of questions for one type code (codes outside 0..3 may occur).
struct TypeCount
{
    int type = 0;
    int count = 0;
};

// One statistics grouping as rows of texts, column names first.
struct StatisticsTable
{
    QStringList columns;
    QList<QStringList> rows;
};

// The four statistics groupings, by position: 题型, 知识点, 题型-知识点, 知识点-题型.
extern const std::array<QString, 4> StatisticsQueryNames; // 题型数量, 知识点数量, ...

// The question bank file tkb.mdb (SQLite) and every statement run against it.
// Errors carry SQLite's own text; nothing here shows a dialog.
class QuestionBank
{
public:
    QuestionBank();
    ~QuestionBank();
    QuestionBank(const QuestionBank &) = delete;
    QuestionBank &operator=(const QuestionBank &) = delete;

    // Creates an empty bank (tables, type rows, groupings); refuses an existing file.
    static bool create(const QString &path, QString *error);

    // Opens an existing bank; never creates a file. A file that is not a bank
    // gets a message saying so.
    bool open(const QString &path, QString *error);
    void close();
    bool isOpen() const;
    QSqlDatabase database() const;

    bool ClearBank(QString *error);
    bool ClearFixedFlags(QString *error);
    std::optional<QList<TypeCount>> CountFixedPerType(QString *error) const;
    std::optional<QList<TypeCount>> CountAllPerType(QString *error) const;
    // Up to n questions of type k drawn uniformly among those not flagged
    // 固定组卷, in random order; then, when addFixed, every flagged question of
    // type k. No question comes twice.
    std::optional<QList<TQuestion>> SelectQuestionsForType(int k, int n, bool addFixed,
                                                           QRandomGenerator &random,
                                                           QString *error) const;
    bool ResetBankForImport(QString *error);
    // Null texts of q are left unset (NULL); id and 固定组卷 take the defaults.
    bool AppendQuestion(const TQuestion &q, QString *error);
    std::optional<StatisticsTable> OpenStatistics(int grouping, QString *error) const;

    // The import runs in one transaction.
    bool beginTransaction(QString *error);
    bool commitTransaction(QString *error);
    void rollbackTransaction();

private:
    QString m_connectionName;
};
