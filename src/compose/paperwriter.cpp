/*
 * Draws questions once, loads their formatting, and types each version of the paper, plus an
 * optional answer key, into separate documents. composePapers runs the selection, the settings
 * checks, the draw, loadRich and makeVersions, then hands the versions to writePapers;
 * reprintPapers also calls writePapers directly. readSettings reads the question and layout keys
 * and rejects values that would make a paper impossible. writePaper types the title, the exam
 * line, the header block and every section, and writeQuestion types each question with its
 * bracket, stem, pictures, and options or answer space.
 */
#include "compose/paperwriter.h"

#include "bank/question.h"
#include "bank/questionbank.h"
#include "common/product.h"
#include "compose/answerkey.h"
#include "compose/document.h"
#include "compose/optionlayout.h"
#include "compose/paperfonts.h"
#include "compose/paperoptions.h"
#include "compose/richtyping.h"
#include "compose/selection.h"
#include "compose/settingsfile.h"
#include "compose/versions.h"

#include <algorithm>

// This is the default bracketText; readSettings always replaces it with a bracket of the
// configured width.
const QString AnswerBracket = QStringLiteral("（  ）");

namespace {

const QString StudentLine = QStringLiteral("班级________ 姓名________ 考号________");

// Beyond these a paper cannot be made: millions of blank lines would exhaust
// the memory.
constexpr int MaxBlankLines = 1000;
// checkPaperOptions checks the bracket's blanks and the page layout index against these limits.
constexpr int MaxBracketWidth = 40;
constexpr int MaxPaperLayout = 2;
// Ruled lines stand at least this far apart (in points of type size), so
// handwriting fits between them whatever the question font.
constexpr float AnswerLineSize = 14;

struct QuestionSettings
{
    bool boldNumbers = true;
    bool bracket = true;
    int bracketPosition = 0; // 0 before the number, 1 after the stem
    int blankLines = 5;      // after an open question; below 0 none
    bool answerLines = false;
    QString bracketText = AnswerBracket;
    FontStyles style; // the question font's, which the stem keeps
    OptionLayoutSettings layout;
};

// A line to write on: an underlined tab to a stop at the column's right edge.
void writeAnswerLine(Document &document, const QuestionSettings &settings)
{
    // The stop sits at the column's right edge, so the underlined tab runs across the whole line.
    const float questionSize = settings.layout.fontSize;
    document.addTabStop(document.columnWidth());
    document.setUnderline(true);
    // Example: with a 9-point question font the tab is typed at 14 points, giving a taller line to
    // write on, and the size then goes back to 9.
    document.setFontSize(std::max(questionSize, AnswerLineSize));
    document.typeText(QStringLiteral("\t"));
    document.setFontSize(questionSize);
    // Underline returns to whatever the question font has, rather than simply being switched off.
    document.setUnderline(settings.style.testFlag(FontStyle::Underline));
    document.typeParagraph();
}

void writeQuestion(Document &document, QuestionType type, int number, const Question &question,
                   const QuestionRich &rich, const QuestionSettings &settings)
{
    const bool trueFalse = type == QuestionType::TrueFalse;
    const bool boldStem = settings.style.testFlag(FontStyle::Bold);
    // The bracket is typed outside the bold number, so it is never bolder
    // than the stem.
    if (trueFalse && settings.bracket && settings.bracketPosition == 0)
        document.typeText(settings.bracketText);
    // The number is bold when asked for, or when the stem is bold anyway. Setting bold back to the
    // stem's style right after keeps the stem from inheriting the number's bold.
    document.setBold(settings.boldNumbers || boldStem);
    document.typeText(QString::number(number) % u'.');
    document.setBold(boldStem);
    const QString stem = QStringLiteral("题干");
    typeRichText(document, question.题干, rich.runsFor(stem, question.题干));
    if (trueFalse && settings.bracket && settings.bracketPosition == 1)
        document.typeText(settings.bracketText);
    document.typeParagraph();
    // The stem's pictures go in their own paragraph after the stem's text.
    typePictureParagraph(document, rich.picturesFor(stem));

    if (type == QuestionType::Open) {
        // The loop runs blankLines + 1 times: the default 5 gives six paragraphs, 0 gives one, and
        // -1 gives none.
        for (int i = 0; i <= settings.blankLines; ++i) {
            if (settings.answerLines)
                writeAnswerLine(document, settings);
            else
                document.typeParagraph();
        }
    } else if (type == QuestionType::Single || type == QuestionType::Multiple) {
        writeChoiceOptions(document, question, settings.layout, rich);
    }
    // Stops set for options or answer lines are cleared, so the next question's paragraphs start
    // without them.
    document.clearTabStops();
}

// Checks the layout keys that could make a paper impossible.
bool checkPaperOptions(const PaperOptions &options, QString *error)
{
    if (options.paperLayout < 0 || options.paperLayout > MaxPaperLayout) {
        if (error)
            *error = u"纸张版式 " % QString::number(options.paperLayout) % u" 无效，应为 0 到 " %
                     QString::number(MaxPaperLayout);
        return false;
    }
    if (options.bracketWidth < 0 || options.bracketWidth > MaxBracketWidth) {
        if (error)
            *error = u"判断题括号宽度 " % QString::number(options.bracketWidth) %
                     u" 无效，应为 0 到 " % QString::number(MaxBracketWidth);
        return false;
    }
    return true;
}

// The header block under the exam line, all in its font: full marks and
// time, the student's line, the score table.
void writeHeaderBlock(Document &document, const PaperOptions &options,
                      const QList<SectionPlan> &plans)
{
    if (options.examMinutes > 0) {
        // Full marks are the sum of every section's points, kept in qint64.
        qint64 points = 0;
        for (const SectionPlan &plan : plans)
            points += plan.points();
        document.typeText(u"（满分 " % QString::number(points) % u" 分，考试时间 " %
                          QString::number(options.examMinutes) % u" 分钟）");
        document.typeParagraph();
    }
    if (options.studentLine) {
        document.typeText(StudentLine);
        document.typeParagraph();
    }
    if (options.scoreTable) {
        QStringList numbers{QStringLiteral("题号")};
        for (const SectionPlan &plan : plans)
            numbers << SectionNumerals.at(plan.sectionIndex);
        numbers << QStringLiteral("总分");
        QStringList scores{QStringLiteral("得分")};
        // The score row is padded with empty cells to the header row's length. Two sections give
        // rows of four cells: the label, one cell per section, and 总分.
        scores.resize(numbers.size());
        document.insertTable({numbers, scores});
    }
}

// The page as the layout keys ask for it.
void setUpPage(Document &document, const PaperOptions &options)
{
    // paperLayout has already been checked to lie in 0..MaxPaperLayout before this cast.
    document.setPageLayout(Document::PageLayout(options.paperLayout));
    document.setPageNumbers(options.pageNumbers);
}

// Reads the settings of the questions and the layout keys, once for every
// version; false when one would make the paper impossible.
bool readSettings(const SettingsFile &ini, QuestionSettings *settings, PaperOptions *options,
                  QString &message)
{
    settings->layout.everyLine = ini.readBool(QStringLiteral("EveryLine"), true);
    settings->boldNumbers = ini.readBool(QStringLiteral("TG_id_bold"), true);
    settings->bracket = ini.readBool(QStringLiteral("bracket"), true);
    settings->bracketPosition = ini.readInteger(QStringLiteral("bracketPosition"), 0);
    settings->blankLines = ini.readInteger(QStringLiteral("wdt_lineCnt"), 5);
    // With everyLine set, the three thresholds are not read and stay 0.
    if (!settings->layout.everyLine) {
        settings->layout.oneOver = ini.readInteger(QStringLiteral("OneOver"), 0);
        settings->layout.abLessThan = ini.readInteger(QStringLiteral("AB_Lessthan"), 0);
        settings->layout.allLessThan = ini.readInteger(QStringLiteral("All_Lessthan"), 0);
    }
    // Only the upper bound is checked; a negative count gives no blank lines.
    if (settings->blankLines > MaxBlankLines) {
        message = u"问答题空白行数 " % QString::number(settings->blankLines) % u" 无效，最多为 " %
                  QString::number(MaxBlankLines);
        return false;
    }
    *options = readPaperOptions(ini);
    if (!checkPaperOptions(*options, &message))
        return false;
    settings->answerLines = options->answerLines;
    // Example: bracketWidth 2 gives two spaces between full-width parentheses.
    settings->bracketText = u"（" % QString(options->bracketWidth, u' ') % u"）";
    // On the A4 portrait page the stops stay where they always were.
    if (options->alignOptions || options->paperLayout != 0) {
        // A throwaway document set up like the page supplies the column width. Otherwise
        // columnWidth stays 0, and option stops go wherever the lengths put them.
        Document page;
        setUpPage(page, *options);
        settings->layout.columnWidth = page.columnWidth();
        settings->layout.align = options->alignOptions;
    }
    return true;
}

// Types one version of the paper into an empty document.
bool writePaper(Document &document, const SettingsFile &ini, QuestionSettings settings,
                const PaperOptions &options, const PaperVersion &version, QString &message)
{
    setUpPage(document, options);
    // Any setFont failure stops the paper with its message. The fonts are set again for every
    // section, because the heading font replaces the question font.
    if (!setFont(document, ini, TitleFont, &message))
        return false;
    document.setAlignment(Document::Alignment::Center);
    document.typeText(version.title);
    document.typeParagraph();

    if (!setFont(document, ini, ExamInfoFont, &message))
        return false;
    document.setAlignment(Document::Alignment::Center);
    document.typeText(ini.readString(
        QStringLiteral("ksxx"), QStringLiteral("姓名___________            成绩_____________")));
    document.typeParagraph();
    writeHeaderBlock(document, options, version.sections);
    // An empty paragraph separates the header block from the first section.
    document.typeParagraph();

    int number = 1;
    for (const SectionPlan &plan : version.sections) {
        if (!setFont(document, ini, HeadingFont, &message))
            return false;
        document.setAlignment(Document::Alignment::Left);
        document.setLineSpacingRule(Document::LineSpacing::OneAndHalf);
        document.typeText(plan.heading());
        document.typeParagraph();

        const std::optional<FontStyles> style = setFont(document, ini, QuestionFont, &message);
        if (!style)
            return false;
        settings.style = *style;
        // The size used for option stops and answer lines is the one the document actually holds
        // after setFont, read from the last paragraph's mark.
        settings.layout.fontSize = document.paragraphs().last().mark.fontSize;
        // Numbering restarts at 1 for each section unless continuousNumbering is on.
        if (!options.continuousNumbering)
            number = 1;
        for (const Question &question : plan.questions)
            writeQuestion(document, plan.type, number++, question, plan.rich.value(question.id),
                          settings);
    }
    return true;
}

// The formatting and pictures of the drawn questions, section by section.
bool loadRich(QuestionBank &bank, QList<SectionPlan> &plans, QString &message)
{
    // All drawn ids go to the bank in one query.
    QList<qint64> ids;
    for (const SectionPlan &plan : std::as_const(plans)) {
        for (const Question &question : plan.questions)
            ids.append(question.id);
    }
    const auto rich = bank.richContent(ids, &message);
    if (!rich)
        return false;
    for (SectionPlan &plan : plans) {
        for (const Question &question : std::as_const(plan.questions)) {
            // Questions the bank returns nothing for get no rich entry, and plan.rich.value then
            // yields an empty one.
            if (const auto it = rich->constFind(question.id); it != rich->cend())
                plan.rich.insert(question.id, *it);
        }
    }
    return true;
}

} // namespace

bool composePapers(QuestionBank &bank, const SettingsFile &ini, QRandomGenerator &random,
                   const VersionOptions &versionOptions, ComposedPapers *papers, QString *error)
{
    QString ignored;
    // message aliases error when one is given, so later steps write messages without null checks.
    // papers is emptied first, so a failure leaves nothing from an earlier call.
    QString &message = error ? *error : ignored;
    *papers = ComposedPapers();
    if (versionOptions.versions < 1 || versionOptions.versions > MaxVersions) {
        message = u"试卷版本数 " % QString::number(versionOptions.versions) % u" 无效，应为 1 到 " %
                  QString::number(MaxVersions);
        return false;
    }

    // The selection is prepared before the settings are read; either step failing ends the compose
    // with its message.
    QuestionSelection selection(bank, ini, random);
    if (!selection.prepare(&message))
        return false;
    QuestionSettings settings;
    PaperOptions options;
    if (!readSettings(ini, &settings, &options, message))
        return false;

    // One draw for every version.
    QList<SectionPlan> plans;
    // A type for which selectSection yields no plan adds no section, so a paper may have fewer
    // sections than there are types.
    for (QuestionType type : AllQuestionTypes) {
        std::optional<SectionPlan> plan;
        if (!selection.selectSection(type, &plan, &message))
            return false;
        if (plan)
            plans.append(std::move(*plan));
    }
    if (!loadRich(bank, plans, message))
        return false;
    const QString title = ini.readString(QStringLiteral("sjmc"), ProductTitle);
    // makeVersions derives every version from the same plans, with random passed along.
    const QList<PaperVersion> versions = makeVersions(title, plans, versionOptions, random);
    if (!writePapers(ini, versions, versionOptions.answerKey, versionOptions.answerAnalysis, papers,
                     &message))
        return false;
    papers->title = title;
    // The settings file's whole content is kept with the papers. reprintPapers writes it back to a
    // temporary file to print with the same settings.
    papers->settings = ini.content();
    papers->versions = versions;
    papers->notes = drawNotes(plans);
    return true;
}

bool writePapers(const SettingsFile &ini, const QList<PaperVersion> &versions, bool answerKey,
                 bool answerAnalysis, ComposedPapers *papers, QString *error)
{
    QString ignored;
    QString &message = error ? *error : ignored;
    QuestionSettings settings;
    PaperOptions options;
    // Settings are read and checked here again, so reprints go through the same checks as new
    // papers.
    if (!readSettings(ini, &settings, &options, message))
        return false;
    for (const PaperVersion &version : versions) {
        // Each version gets its own Document. settings is passed to writePaper by value, so one
        // version's per-section changes never reach the next.
        Document paper;
        if (!writePaper(paper, ini, settings, options, version, message))
            return false;
        papers->papers.append(std::move(paper));
    }
    if (answerKey) {
        Document key;
        // The key gets the same page layout as the papers.
        setUpPage(key, options);
        const AnswerKeySettings keySettings{answerAnalysis, settings.boldNumbers,
                                            options.continuousNumbering};
        if (!writeAnswerKey(key, ini, keySettings, versions, &message))
            return false;
        papers->key = std::move(key);
    }
    return true;
}
