#include "bank/question.h"

const std::array<QString, QuestionTypeCount> QuestionTypeNames{
    QStringLiteral("单选"), QStringLiteral("多选"), QStringLiteral("判断"), QStringLiteral("问答")};
const QString QuestionTypeInitials = QStringLiteral("单多判问");
const std::array<QString, QuestionTypeCount> SectionNumerals{
    QStringLiteral("一"), QStringLiteral("二"), QStringLiteral("三"), QStringLiteral("四")};
const QString SettingsSection = QStringLiteral("Option");
const QString ProductTitle = QStringLiteral("青禾组卷");
const QString ProductVersionText = QStringLiteral("青禾组卷 Ver 0.2");

int TypeCodeFromName(const QString &typeText)
{
    if (typeText.isEmpty())
        return -1;
    return int(QuestionTypeInitials.indexOf(typeText.at(0)));
}
