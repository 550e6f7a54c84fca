#pragma once

#include "bank/question.h"
#include "bank/richtext.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

// One question as a recorded paper printed it. question.id is the bank id it
// came from (which may be gone since); its texts are those printed, options
// in printed order and the answer in the printed letters.
struct RecordedQuestion
{
    int version = 0;  // 0 for A
    int section = 0;  // the section's numeral, 0 for 一
    int position = 0; // within the section
    int type = 0;
    int score = 0;
    QString optionOrder; // the bank's letters in printed order, "CABD"; empty when not a choice
    Question question;
    // The formatting and pictures printed with it, options under their printed letters.
    QuestionRich rich;
};

// A composed paper as the bank keeps it: enough to print it again without
// the question table or lumo.ini.
struct PaperRecord
{
    qint64 id = 0; // assigned when recorded
    QDateTime created;
    QString title;
    quint32 seed = 0;
    QByteArray settings; // lumo.ini's content when composed
    int versions = 1;
    bool answerKey = false;
    int questionCount = 0; // per version
    QList<RecordedQuestion> questions;
};

// A line of the paper list.
struct PaperSummary
{
    qint64 id = 0;
    QDateTime created;
    QString title;
    int versions = 1;
    int questionCount = 0;
};

// Of a type's random count, count questions from one knowledge point.
struct Quota
{
    int type = 0;
    QString point;
    int count = 0;

    friend bool operator==(const Quota &, const Quota &) = default;
};

// Unflagged questions of one type and knowledge point ('' for none).
struct PointCount
{
    int type = 0;
    QString point;
    int count = 0;
};

// How the paper list shows a recorded time.
inline const QString PaperTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");
