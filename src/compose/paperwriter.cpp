#include "compose/paperwriter.h"

#include "bank/question.h"
#include "common/product.h"
#include "compose/document.h"
#include "compose/optionlayout.h"
#include "compose/selection.h"
#include "compose/settingsfile.h"

const QString AnswerBracket = QStringLiteral("（  ）");

namespace {

// Beyond these a paper cannot be made: a word processor takes sizes from 1 to
// 1638 points, and millions of blank lines would exhaust the memory.
constexpr int MinFontSize = 1;
constexpr int MaxFontSize = 1638;
constexpr int MaxBlankLines = 1000;

struct QuestionSettings
{
    bool boldNumbers = true;
    bool bracket = true;
    int bracketPosition = 0; // 0 before the number, 1 after the stem
    int blankLines = 5;      // after an open question; below 0 none
    OptionLayoutSettings layout;
};

// A font of the paper: the prefix of its keys, the settings dialog's caption
// for it, and the compose command's defaults.
struct PaperFont
{
    const char16_t *prefix;
    const char16_t *caption;
    int defaultSize;
    const char16_t *defaultName;
};

constexpr PaperFont TitleFont{u"fGYMC", u"纲要/试卷名称", 16, u"黑体"};
constexpr PaperFont ExamInfoFont{u"fKSXX", u"考试信息", 12, u"楷体"};
constexpr PaperFont HeadingFont{u"ftmlx", u"题型", 12, u"黑体"};
constexpr PaperFont QuestionFont{u"ftmnr", u"题目内容", 9, u"宋体"};

// Reads a font's size and face (in that order) and sets them on the document.
bool setFont(Document &document, const SettingsFile &ini, const PaperFont &font, QString *error)
{
    const QString prefix = QString::fromUtf16(font.prefix);
    const int size = ini.readInteger(prefix % u"_fontSize", font.defaultSize);
    if (size < MinFontSize || size > MaxFontSize) {
        if (error)
            *error = u"“" % QString::fromUtf16(font.caption) % u"”的字号 " % QString::number(size) %
                     u" 无效，应为 " % QString::number(MinFontSize) % u" 到 " %
                     QString::number(MaxFontSize);
        return false;
    }
    document.setFontSize(float(size));
    document.setFontName(
        ini.readString(prefix % u"_fontname", QString::fromUtf16(font.defaultName)));
    return true;
}

void writeQuestion(Document &document, QuestionType type, int number, const Question &question,
                   const QuestionSettings &settings)
{
    const bool trueFalse = type == QuestionType::TrueFalse;
    // The bracket is typed outside the bold number, so it is never bold.
    if (trueFalse && settings.bracket && settings.bracketPosition == 0)
        document.typeText(AnswerBracket);
    document.setBold(settings.boldNumbers);
    document.typeText(QString::number(number) % u'.');
    document.setBold(false);
    document.typeText(question.题干);
    if (trueFalse && settings.bracket && settings.bracketPosition == 1)
        document.typeText(AnswerBracket);
    document.typeParagraph();

    if (type == QuestionType::Open) {
        for (int i = 0; i <= settings.blankLines; ++i)
            document.typeParagraph();
    } else if (type == QuestionType::Single || type == QuestionType::Multiple) {
        writeChoiceOptions(document, question, settings.layout);
    }
    document.clearTabStops();
}

} // namespace

bool composePaper(QuestionBank &bank, const SettingsFile &ini, QRandomGenerator &random,
                  Document &document, QString *error)
{
    QString ignored;
    QString &message = error ? *error : ignored;

    QuestionSelection selection(bank, ini, random);
    if (!selection.loadFixedCounts(&message))
        return false;

    QuestionSettings settings;
    settings.layout.everyLine = ini.readBool(QStringLiteral("EveryLine"), true);
    settings.boldNumbers = ini.readBool(QStringLiteral("TG_id_bold"), true);
    settings.bracket = ini.readBool(QStringLiteral("bracket"), true);
    settings.bracketPosition = ini.readInteger(QStringLiteral("bracketPosition"), 0);
    settings.blankLines = ini.readInteger(QStringLiteral("wdt_lineCnt"), 5);
    if (!settings.layout.everyLine) {
        settings.layout.oneOver = ini.readInteger(QStringLiteral("OneOver"), 0);
        settings.layout.abLessThan = ini.readInteger(QStringLiteral("AB_Lessthan"), 0);
        settings.layout.allLessThan = ini.readInteger(QStringLiteral("All_Lessthan"), 0);
    }
    if (settings.blankLines > MaxBlankLines) {
        message = u"问答题空白行数 " % QString::number(settings.blankLines) % u" 无效，最多为 " %
                  QString::number(MaxBlankLines);
        return false;
    }

    if (!setFont(document, ini, TitleFont, &message))
        return false;
    document.setAlignment(Document::Alignment::Center);
    document.typeText(ini.readString(QStringLiteral("sjmc"), ProductTitle));
    document.typeParagraph();

    if (!setFont(document, ini, ExamInfoFont, &message))
        return false;
    document.setAlignment(Document::Alignment::Center);
    document.typeText(ini.readString(
        QStringLiteral("ksxx"), QStringLiteral("姓名___________            成绩_____________")));
    document.typeParagraph();
    document.typeParagraph();

    for (QuestionType type : AllQuestionTypes) {
        std::optional<SectionPlan> plan;
        if (!selection.selectSection(type, &plan, &message))
            return false;
        if (!plan)
            continue;
        if (!setFont(document, ini, HeadingFont, &message))
            return false;
        document.setAlignment(Document::Alignment::Left);
        document.setLineSpacingRule(Document::LineSpacing::OneAndHalf);
        document.typeText(plan->heading());
        document.typeParagraph();

        if (!setFont(document, ini, QuestionFont, &message))
            return false;
        int number = 1;
        for (const Question &question : plan->questions)
            writeQuestion(document, type, number++, question, settings);
    }
    return true;
}
