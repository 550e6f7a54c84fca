/*
 * Types question text and pictures into a Document. typeRichText lays each run's formatting over
 * the format at the insertion point and puts that format back afterwards. typeField adds the
 * field's inline pictures after its text, and typePictureParagraph sets pictures in a paragraph of
 * their own.
 */
#include "compose/richtyping.h"

#include "compose/document.h"

namespace {

// Normal and any other value reach the shared return, so every value gives Normal unless it is
// Super or Sub.
Document::Script scriptOf(TextRun::Script script)
{
    switch (script) {
    case TextRun::Script::Super:
        return Document::Script::Super;
    case TextRun::Script::Sub:
        return Document::Script::Sub;
    case TextRun::Script::Normal:
        break;
    }
    return Document::Script::Normal;
}

// Sets all six attributes every time, so a run never keeps a colour or script left by the run
// before it.
void setFormat(Document &document, const Document::CharFormat &format)
{
    document.setBold(format.bold);
    document.setItalic(format.italic);
    document.setUnderline(format.underline);
    document.setStrikeOut(format.strikeOut);
    document.setColor(format.color);
    document.setScript(format.script);
}

} // namespace

void typeRichText(Document &document, const QString &plain, const TextRuns &runs)
{
    if (runs.isEmpty()) {
        document.typeText(plain);
        return;
    }
    // The mark carries the insertion point's format.
    const Document::CharFormat base = document.paragraphs().last().mark;
    for (const TextRun &run : runs) {
        Document::CharFormat format = base;
        format.bold = base.bold || run.bold;
        format.italic = base.italic || run.italic;
        format.underline = base.underline || run.underline;
        format.strikeOut = base.strikeOut || run.strike;
        if (!run.color.isEmpty())
            format.color = run.color.toInt(nullptr, 16);
        if (run.script != TextRun::Script::Normal)
            format.script = scriptOf(run.script);
        setFormat(document, format);
        document.typeText(run.text);
    }
    // Without this, text typed after the field would keep the last run's format.
    setFormat(document, base);
}

void typeField(Document &document, const QuestionRich &rich, const QString &field,
               const QString &plain, float maxWidth)
{
    typeRichText(document, plain, rich.runsFor(field, plain));
    for (const Picture &picture : rich.picturesFor(field))
        document.insertPicture(picture, maxWidth);
}

void typePictureParagraph(Document &document, const QList<Picture> &pictures)
{
    if (pictures.isEmpty())
        return;
    // Kept so that it can be set again after the picture paragraph. The single spacing then covers
    // that paragraph only.
    const Document::LineSpacing spacing = document.paragraphs().last().lineSpacing;
    document.setLineSpacingRule(Document::LineSpacing::Single);
    for (qsizetype i = 0; i < pictures.size(); ++i) {
        // Pictures are separated by one blank each, so three pictures get two blanks.
        if (i > 0)
            document.typeText(QStringLiteral(" "));
        document.insertPicture(pictures[i]);
    }
    document.typeParagraph();
    document.setLineSpacingRule(spacing);
}
