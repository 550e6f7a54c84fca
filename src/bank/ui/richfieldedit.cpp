/*
 * A text editor for one question field. It converts between stored text runs (bold, italic,
 * underline, strike, script, colour) and Qt character formats, and holds the field's pictures as
 * image resources. setField loads text or runs and pictures; plainField, runs and pictures read
 * them back, with paragraphs joined by line feeds. Each picture is kept under a generated name in
 * m_pictures, so its original bytes come back unchanged, while the editor shows a decoded copy.
 * Pasting inserts plain text or an image re-encoded as PNG.
 */
#include "bank/ui/richfieldedit.h"

#include "bank/picturedata.h"

#include <QBuffer>
#include <QImageReader>
#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QUrl>

namespace {

// Pictures show at most this wide in the editor; the paper has its own sizes.
constexpr int MaxShownWidth = 360;
// Decoding one checked picture never takes more than this.
constexpr int DecodeLimitMiB = 256;

QTextCharFormat formatOf(const TextRun &run)
{
    QTextCharFormat f;
    f.setFontWeight(run.bold ? QFont::Bold : QFont::Normal);
    f.setFontItalic(run.italic);
    f.setFontUnderline(run.underline);
    f.setFontStrikeOut(run.strike);
    f.setVerticalAlignment(run.script == TextRun::Script::Super ? QTextCharFormat::AlignSuperScript
                           : run.script == TextRun::Script::Sub ? QTextCharFormat::AlignSubScript
                                                                : QTextCharFormat::AlignNormal);
    // Colours are stored as hex digits without the '#', which is added back here.
    if (!run.color.isEmpty())
        f.setForeground(QColor(u'#' + run.color));
    return f;
}

// Black counts as no colour, so black text stores none. Other colours become upper-case hex
// without '#': #ff0000 gives FF0000.
TextRun runOf(const QTextCharFormat &f, const QString &text)
{
    TextRun run;
    run.text = text;
    // Any weight at or above Bold counts as bold.
    run.bold = f.fontWeight() >= QFont::Bold;
    run.italic = f.fontItalic();
    run.underline = f.fontUnderline();
    run.strike = f.fontStrikeOut();
    run.script = f.verticalAlignment() == QTextCharFormat::AlignSuperScript ? TextRun::Script::Super
                 : f.verticalAlignment() == QTextCharFormat::AlignSubScript
                     ? TextRun::Script::Sub
                     : TextRun::Script::Normal;
    if (f.hasProperty(QTextFormat::ForegroundBrush) && f.foreground().color() != Qt::black)
        run.color = f.foreground().color().name().mid(1).toUpper();
    return run;
}

} // namespace

RichFieldEdit::RichFieldEdit(QWidget *parent)
    : QTextEdit(parent)
{
    // Rich text is refused so that formatting comes only from the toggles and setField.
    setAcceptRichText(false);
    setTabChangesFocus(true);
}

void RichFieldEdit::setField(const QString &plain, const TextRuns &runs,
                             const QList<Picture> &pictures)
{
    clear();
    m_pictures.clear();
    QTextCursor cursor(document());
    // Empty runs mean the field is unformatted, so the plain text is inserted with a default
    // format.
    if (runs.isEmpty()) {
        cursor.insertText(plain, QTextCharFormat());
    } else {
        for (const TextRun &run : runs)
            cursor.insertText(run.text, formatOf(run));
    }
    // addPicture inserts at the widget's cursor, so the cursor is set to the end of the text
    // first.
    setTextCursor(cursor);
    for (const Picture &picture : pictures)
        addPicture(picture);
    cursor.movePosition(QTextCursor::Start);
    setTextCursor(cursor);
    // A freshly loaded field counts as unmodified.
    document()->setModified(false);
}

void RichFieldEdit::addPicture(const Picture &picture)
{
    // setField does not reset the counter, so each name is new within this editor and never reuses
    // a resource from an earlier field.
    const QString name = QStringLiteral("picture:%1").arg(m_nextPicture++);
    QImageReader reader;
    QByteArray bytes = picture.bytes;
    QBuffer buffer(&bytes);
    reader.setDevice(&buffer);
    // The limit is in MiB, so a very large image fails to decode instead of allocating memory
    // without bound.
    reader.setAllocationLimit(DecodeLimitMiB);
    QImage image = reader.read();
    if (image.isNull()) {
        // Still kept: the paper embeds the bytes, which were checked.
        image = QImage(48, 48, QImage::Format_RGB32);
        image.fill(Qt::lightGray);
    }
    document()->addResource(QTextDocument::ImageResource, QUrl(name), image);
    m_pictures.insert(name, picture);
    QTextImageFormat format;
    format.setName(name);
    // The width is clamped to between 8 and MaxShownWidth pixels, and the height keeps the aspect
    // ratio: 1000 by 500 pixels shows as 360 by 180.
    const double shown = double(picture.cx) / PictureData::EmuPerPixel;
    const double width = std::clamp(shown, 8.0, double(MaxShownWidth));
    format.setWidth(width);
    // A width of at least 1 keeps the division defined when cx is 0.
    format.setHeight(width * double(picture.cy) / double(std::max<qint64>(picture.cx, 1)));
    textCursor().insertImage(format);
}

bool RichFieldEdit::insertPicture(const QByteArray &bytes, QString *error)
{
    // sniff checks the bytes and sets the error when it refuses them.
    const std::optional<Picture> picture = PictureData::sniff(bytes, error);
    if (!picture)
        return false;
    addPicture(*picture);
    return true;
}

QString RichFieldEdit::plainField() const
{
    return plainText(allRuns());
}

TextRuns RichFieldEdit::runs() const
{
    const TextRuns runs = allRuns();
    // Unformatted text gives empty runs, so the field is stored as plain text alone.
    return isFormatted(runs) ? runs : TextRuns();
}

// Every piece of text in its format, paragraphs joined by line feeds as the
// field stores them; characters as typed (toPlainText() would turn a
// no-break space into a space).
TextRuns RichFieldEdit::allRuns() const
{
    TextRuns runs;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        if (block != document()->begin())
            runs.append(runOf(block.previous().charFormat(), QStringLiteral("\n")));
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.charFormat().isImageFormat())
                continue;
            QString text = fragment.text();
            // Picture placeholders are removed, so the text holds only typed characters.
            text.remove(QChar::ObjectReplacementCharacter);
            runs.append(runOf(fragment.charFormat(), text));
        }
    }
    return joinedRuns(runs);
}

QList<Picture> RichFieldEdit::pictures() const
{
    QList<Picture> result;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (!format.isImageFormat())
                continue;
            // One fragment may hold the same picture several times over.
            const QString name = format.toImageFormat().name();
            // A fragment of length n holds n copies of the picture, so each copy is listed.
            for (int i = 0; i < it.fragment().length(); ++i) {
                // Only pictures added through addPicture are known by name; any other image is
                // left out.
                if (m_pictures.contains(name))
                    result.append(m_pictures.value(name));
            }
        }
    }
    return result;
}

void RichFieldEdit::mergeFormat(const QTextCharFormat &format)
{
    QTextCursor cursor = textCursor();
    cursor.mergeCharFormat(format);
    // Also sets the typing format, so a toggle with no selection applies to the next characters
    // typed.
    mergeCurrentCharFormat(format);
    // Marks a change even when only the typing format changed.
    document()->setModified(true);
}

void RichFieldEdit::toggleBold()
{
    QTextCharFormat f;
    // The toggle reads the format at the cursor, so a partly bold selection follows the cursor's
    // side.
    f.setFontWeight(currentCharFormat().fontWeight() >= QFont::Bold ? QFont::Normal : QFont::Bold);
    mergeFormat(f);
}

void RichFieldEdit::toggleItalic()
{
    QTextCharFormat f;
    f.setFontItalic(!currentCharFormat().fontItalic());
    mergeFormat(f);
}

void RichFieldEdit::toggleUnderline()
{
    QTextCharFormat f;
    f.setFontUnderline(!currentCharFormat().fontUnderline());
    mergeFormat(f);
}

void RichFieldEdit::toggleScript(TextRun::Script script)
{
    const auto wanted = script == TextRun::Script::Super ? QTextCharFormat::AlignSuperScript
                                                         : QTextCharFormat::AlignSubScript;
    QTextCharFormat f;
    // Choosing the script already set returns the text to normal; choosing the other script
    // switches to it.
    f.setVerticalAlignment(
        currentCharFormat().verticalAlignment() == wanted ? QTextCharFormat::AlignNormal : wanted);
    mergeFormat(f);
}

bool RichFieldEdit::canInsertFromMimeData(const QMimeData *source) const
{
    return source->hasImage() || QTextEdit::canInsertFromMimeData(source);
}

void RichFieldEdit::insertFromMimeData(const QMimeData *source)
{
    if (!source->hasImage()) {
        // Text only: fonts and sizes of other programs stay out.
        textCursor().insertText(source->text());
        return;
    }
    const QImage image = qvariant_cast<QImage>(source->imageData());
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QString error;
    if (image.isNull() || !image.save(&buffer, "PNG") || !insertPicture(png, &error))
        emit pictureRefused(error.isEmpty() ? QStringLiteral("剪贴板中的图片无法读取。") : error);
}
