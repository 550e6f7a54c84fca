#pragma once

#include "bank/question.h"

#include <QList>
#include <QString>

// Two questions are duplicates when their type, stem and options agree once
// each text is trimmed of blanks at both ends and full-width and no-break
// spaces count as plain ones. Number, answer, 知识点 and the rest do not count:
// the same question filed twice under other numbers is still printed twice.

// The text two duplicates share; equal keys, equal questions.
QString duplicateKey(const Question &q);

// The bank's groups of duplicates, each by id, the groups in the order of their
// first question; questions without a duplicate are left out.
QList<QList<Question>> duplicateGroups(const QList<Question> &questions);
