/*
 * Types the answer key into a Document, one block per paper version, taking the title, heading and
 * question fonts from the ini file. Each version after the first starts on a new page. Within a
 * version, each question gets a numbered answer paragraph. An analysis paragraph follows when the
 * setting is on and the question has analysis text or pictures.
 */
#include "compose/answerkey.h"

#include "compose/document.h"
#include "compose/paperfonts.h"
#include "compose/richtyping.h"
#include "compose/versions.h"

bool writeAnswerKey(Document &document, const SettingsFile &ini, const AnswerKeySettings &settings,
                    const QList<PaperVersion> &versions, QString *error)
{
    for (qsizetype v = 0; v < versions.size(); ++v) {
        const PaperVersion &version = versions[v];
        if (v > 0)
            document.startNewPage();
        if (!setFont(document, ini, TitleFont, error))
            return false;
        document.setAlignment(Document::Alignment::Center);
        document.setLineSpacingRule(Document::LineSpacing::Single);
        document.typeText(version.title % u"参考答案");
        document.typeParagraph();

        // Numbering restarts for each version; it runs on across sections only with
        // continuousNumbering, so sections of 3 and 2 questions give 1-3 then 4-5 instead of 1-3
        // then 1-2.
        int number = 1;
        for (const SectionPlan &section : version.sections) {
            if (!setFont(document, ini, HeadingFont, error))
                return false;
            document.setAlignment(Document::Alignment::Left);
            document.setLineSpacingRule(Document::LineSpacing::OneAndHalf);
            document.typeText(section.heading());
            document.typeParagraph();

            const std::optional<FontStyles> style = setFont(document, ini, QuestionFont, error);
            if (!style)
                return false;
            // The question font's own bold sets the body weight: the number is bold if either
            // boldNumbers or the font asks for it, and the answer goes back to the font's weight.
            const bool boldText = style->testFlag(FontStyle::Bold);
            if (!settings.continuousNumbering)
                number = 1;
            for (const Question &question : section.questions) {
                const QuestionRich rich = section.rich.value(question.id);
                document.setBold(settings.boldNumbers || boldText);
                document.typeText(QString::number(number++) % u'.');
                document.setBold(boldText);
                // Option letters have no formatting; a stored answer keeps its own.
                typeField(document, rich, QStringLiteral("答案"),
                          keyAnswer(question, section.type));
                document.typeParagraph();
                const QString analysis = QStringLiteral("解析");
                // A question with no analysis text but with analysis pictures still gets the
                // paragraph, so its pictures are still typed.
                if (settings.analysis &&
                    (!question.解析.isEmpty() || !rich.picturesFor(analysis).isEmpty())) {
                    document.typeText(QStringLiteral("解析："));
                    typeField(document, rich, analysis, question.解析);
                    document.typeParagraph();
                }
            }
        }
    }
    return true;
}
