#pragma once

// What QuestionBank keeps of an import's appends on a server (serverappend.cpp).

#include "bank/questionbank.h"

#include <QJsonArray>
#include <QList>
#include <QString>
#include <QVariant>

struct QuestionBank::ServerBatch
{
    QString sequence; // t's id sequence
    // The sequence as it was (null before its first id), to give back what
    // the import did not use.
    QVariant lastBefore;
    qint64 start = 1;
    QList<qint64> ids; // taken, not yet used
    qint64 lastUsed = 0;
    QJsonArray rows; // not yet written
};
