#pragma once

#include "compose/document.h"
#include "compose/versions.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class QRandomGenerator;
class QuestionBank;
class SettingsFile;
struct VersionOptions;

// The answer bracket of true/false questions: fullwidth parentheses, two blanks
// unless lumo.ini's bracketWidth asks for another number.
extern const QString AnswerBracket;

// What one compose command makes: the paper, or one paper per version (A,
// B, C... in order), and the answer key when it is asked for.
struct ComposedPapers
{
    QList<Document> papers;
    std::optional<Document> key;
    // What the paper history keeps of them.
    QString title;       // sjmc, without a version's letter
    QByteArray settings; // lumo.ini as it was read
    QList<PaperVersion> versions;
    QStringList notes; // repeats and shortfalls of the draw, for the user
};

// Draws the questions once and types every version of the paper: title (with
// the version's letter when there are several), exam information, the header
// block the layout keys ask for (PaperOptions), then per question type a
// section with its heading and numbered questions; then the key when
// versions.answerKey asks for it. Reads lumo.ini as the compose command does,
// with its defaults; versions comes from the caller, who may override the
// file. Only versions after the first take random numbers beyond the draw's,
// so a single version is the paper of before, for the same seed. On failure
// *error holds the bank's text or says which setting is unusable, and *papers
// is to be thrown away.
//
// The compose command of the main window (MainWindow::composePaper) runs: the settings
// dialog (ends on Cancel); PaperLauncher::find(), with WordConnectionFailedText
// in an error box when there is none; composePapers; createPaperPath and writeDocx
// for each document; and PaperLauncher::open on each written file, the key last.
// qinghe-cli compose runs the middle part only and writes to the files it is given.
bool composePapers(QuestionBank &bank, const SettingsFile &ini, QRandomGenerator &random,
                   const VersionOptions &versions, ComposedPapers *papers, QString *error);

// Types versions already drawn into papers->papers (and papers->key when
// answerKey), with the settings of ini: composePapers after its draw, and a
// reprint from the paper history.
bool writePapers(const SettingsFile &ini, const QList<PaperVersion> &versions, bool answerKey,
                 bool answerAnalysis, ComposedPapers *papers, QString *error);
