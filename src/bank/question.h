#pragma once

#include <QString>
#include <QStringList>

#include <array>

// The four question types. The code is what the bank stores in t.题型 and
// tmlx.编号; code order is the order of the paper's sections and of the
// per-type settings keys.
enum class QuestionType { Single = 0, Multiple = 1, TrueFalse = 2, Open = 3 };

inline constexpr int QuestionTypeCount = 4;

inline constexpr std::array<QuestionType, QuestionTypeCount> AllQuestionTypes{
    QuestionType::Single, QuestionType::Multiple, QuestionType::TrueFalse, QuestionType::Open};

// Section headings and the type table's names, in code order.
extern const std::array<QString, QuestionTypeCount> QuestionTypeNames;
// Character n is the initial of type n.
extern const QString QuestionTypeInitials;

// The code of a type text, by its first character's position in
// QuestionTypeInitials; -1 when it is none of them (or the text is empty).
int typeCodeFromName(const QString &typeText);

// One row of table t. A null QString is a field the writer leaves unset
// (stored as NULL); it reads back as empty text.
struct Question
{
    qint64 id = 0;
    QString 题号;
    QString 题干;
    QString A;
    QString B;
    QString C;
    QString D;
    QString E;
    QString F;
    QString 答案;
    bool 固定组卷 = false;
    QString 知识点;
    int 题型 = 0;
    QString 解析;
    QString 出处;

    // The options A to F in order.
    std::array<QString, 6> options() const { return {A, B, C, D, E, F}; }
};
