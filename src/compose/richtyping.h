#pragma once

#include "bank/richtext.h"

#include <QList>
#include <QString>

class Document;

// Types a field's text: in its runs' formats over the current format when
// runs are given (bold, italic, underline and strikeout add to it; a colour
// or a script replaces it for the run), else as plain text. The current
// format is as before afterwards.
void typeRichText(Document &document, const QString &plain, const TextRuns &runs);

// Types the field's text as typeRichText, then its pictures inline after it,
// scaled to maxWidth points (0: the column).
void typeField(Document &document, const QuestionRich &rich, const QString &field,
               const QString &plain, float maxWidth = 0);

// The pictures in a paragraph of their own, single-spaced so that they stand
// close under the text before them; nothing when there are none.
void typePictureParagraph(Document &document, const QList<Picture> &pictures);
