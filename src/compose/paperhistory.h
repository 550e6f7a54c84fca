#pragma once

#include "bank/paperrecord.h"

#include <QString>

class QuestionBank;
struct ComposedPapers;

// What the bank keeps of composed papers: their settings, seed and every
// question as printed in each version.
PaperRecord makePaperRecord(const ComposedPapers &papers, quint32 seed);

// Records composed papers once their files are written; false with the
// bank's text when the bank refuses (the papers stay as written).
bool recordPapers(QuestionBank &bank, const ComposedPapers &papers, quint32 seed, QString *error,
                  qint64 *id = nullptr);

// Types a recorded paper again into papers: every version, and the key when
// answerKey, with the settings and texts it was printed with then.
bool reprintPapers(const PaperRecord &record, bool answerKey, ComposedPapers *papers,
                   QString *error);
