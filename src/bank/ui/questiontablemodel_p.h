/*
 * Maps each grid text column to two member pointers: one for the saved text in a Question and one
 * for the pending edit of that text in QuestionChanges. Reading and editing can then treat every
 * text column the same way. It also turns a type code into its display name. It provides one
 * shared blank question, which is the baseline for a row that has nothing stored.
 */
#pragma once

// Helpers shared by the question model's reading and its editing.

#include "bank/ui/questiontablemodel.h"

namespace QuestionTableModelFields {

// stored reads the saved text; changed reaches the matching optional edit, which is empty while
// the field has no pending change.
struct TextField
{
    QString Question::*stored;
    std::optional<QString> QuestionChanges::*changed;
};

// The text fields by column; null where a column is not a text field of t.
inline const TextField *textField(int column)
{
    static const TextField fields[] = {
        {&Question::题号, &QuestionChanges::题号}, {&Question::题干, &QuestionChanges::题干},
        {&Question::A, &QuestionChanges::A},       {&Question::B, &QuestionChanges::B},
        {&Question::C, &QuestionChanges::C},       {&Question::D, &QuestionChanges::D},
        {&Question::E, &QuestionChanges::E},       {&Question::F, &QuestionChanges::F},
        {&Question::答案, &QuestionChanges::答案},
    };
    static const TextField point{&Question::知识点, &QuestionChanges::知识点};
    static const TextField explanation{&Question::解析, &QuestionChanges::解析};
    static const TextField source{&Question::出处, &QuestionChanges::出处};
    // fields[column] uses the column value itself as the index, so Number through Answer must
    // match the array's nine entries in order, from index 0.
    if (column >= QuestionTableModel::Number && column <= QuestionTableModel::Answer)
        return &fields[column];
    switch (column) {
    case QuestionTableModel::Point:
        return &point;
    case QuestionTableModel::Explanation:
        return &explanation;
    case QuestionTableModel::Source:
        return &source;
    }
    return nullptr;
}

inline QString typeNameOf(int code)
{
    // An out-of-range code gives an empty string, which setData and setQuestion treat as an
    // invalid type.
    return code >= 0 && code < QuestionTypeCount ? QuestionTypeNames[std::size_t(code)] : QString();
}

inline const ListedQuestion &blankQuestion()
{
    // Built on first use with type 0 and its name; rows with no stored entry, such as the new row,
    // are compared against it and filled from it.
    static const ListedQuestion blank{Question{}, typeNameOf(0)};
    return blank;
}

} // namespace QuestionTableModelFields
