/*
 * Defines the type names and initials, and maps a type text to its code by its first character.
 */
#include "bank/question.h"

const std::array<QString, QuestionTypeCount> QuestionTypeNames{
    QStringLiteral("单选"), QStringLiteral("多选"), QStringLiteral("判断"), QStringLiteral("问答")};
const QString QuestionTypeInitials = QStringLiteral("单多判问");

int typeCodeFromName(const QString &typeText)
{
    if (typeText.isEmpty())
        return -1;
    // "判断" gives 2; a first character that is none of the initials makes indexOf return −1.
    return int(QuestionTypeInitials.indexOf(typeText.at(0)));
}
