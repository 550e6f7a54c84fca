#pragma once

#include "compose/selection.h"

#include <QList>
#include <QString>

#include <optional>

class QRandomGenerator;
struct VersionOptions;

// One version of a paper: the drawn sections, with this version's order of
// questions and of choice options. A choice question whose options moved has
// its 答案 rewritten in the new letters, so the key reads it like any other.
struct PaperVersion
{
    QString title; // the paper's title, with "（A卷）", "（B卷）"... when there are several
    QList<SectionPlan> sections;
};

// The options an answer names, as indexes 0 (A) to 5 (F), ascending and each
// once, when it consists of option letters alone (either case, blanks, commas
// or 、 between them) and each names an option that holds text; nothing for
// any other answer.
std::optional<QList<int>> answerOptionIndexes(const Question &question);

// The answer as the key gives it: a choice question's named options as
// letters, ascending and without separators ("ACD"); otherwise the stored 答案.
QString keyAnswer(const Question &question, QuestionType type);

// options.versions versions of the drawn sections, which all keep the same
// questions, sections and points. The first keeps the drawn order; each later
// one shuffles every section's questions and the options of each choice
// question whose answer names options, as options asks. The random numbers
// come from random through bounded() only, after those of the draw, so a seed
// repeats every version; a single version takes none.
QList<PaperVersion> makeVersions(const QString &title, const QList<SectionPlan> &drawn,
                                 const VersionOptions &options, QRandomGenerator &random);

// The title of version index (0 for A) of a paper of `versions` versions.
QString versionTitle(const QString &title, int index, int versions);

// A file beside path named after it: its name with "-" and suffix before the
// extension ("试卷.docx" and "参考答案" give "试卷-参考答案.docx").
QString suffixedFilePath(const QString &path, const QString &suffix);
// Where version index (0 for A) of a paper written to path goes ("试卷-A.docx").
QString versionFilePath(const QString &path, int index);
