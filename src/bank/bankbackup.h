#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

// Copies of the bank kept beside it before a command destroys questions, so
// that the teacher can go back: "tkb.mdb.bak-yyyyMMdd-HHmmss", with "-2", "-3"…
// added when several are made within one second. QuestionBank::backUp writes
// them and QuestionBank::restoreBackup puts one back.

// How many copies are kept; making one more removes the oldest.
inline constexpr int BackupsKept = 5;

struct BankBackup
{
    QString path;
    QDateTime time;
    int sequence = 1;   // 2, 3… for the later copies of one second
    int questions = -1; // -1 when the copy cannot be read
};

// A bank on a server gets no such copies: twenty teachers' deletions would
// each copy the whole shared bank, and the server's own backups are the
// school's. The confirmations of the commands that destroy questions say so.
extern const QString ServerBankNotCopied;

// The copies of the bank at bankPath, newest first (none on a server).
QList<BankBackup> bankBackups(const QString &bankPath);
