#pragma once

#include <QString>

class Document;
class QRandomGenerator;
class QuestionBank;
class SettingsFile;

// The answer bracket of true/false questions: fullwidth parentheses, two blanks
// unless lumo.ini's bracketWidth asks for another number.
extern const QString AnswerBracket;

// Types the whole paper into document: title, exam information, the header
// block the layout keys ask for (PaperOptions), then per question type a
// section with its heading and numbered questions; sets the page layout. Reads
// lumo.ini as the compose command does, when it does and with its defaults.
// On failure *error holds the bank's text or says which setting is unusable;
// the document then holds what was typed so far and is to be thrown away.
//
// The compose command of the main window (MainWindow::composePaper) runs: the settings
// dialog (ends on Cancel); PaperLauncher::find(), with WordConnectionFailedText
// in an error box when there is none; composePaper into a new Document; createPaperPath and
// writeDocx; and PaperLauncher::open on the written file. qinghe-cli compose runs the middle part
// only and writes to the file it is given.
bool composePaper(QuestionBank &bank, const SettingsFile &ini, QRandomGenerator &random,
                  Document &document, QString *error);
