#pragma once

#include <QStringList>
#include <QTextStream>

class QuestionBank;

// Exit codes of qinghe-cli.
enum ExitCode { ExitOk = 0, ExitFailure = 1, ExitUsage = 2 };

// Every subcommand alike: results (data and success messages) go to standard
// output, failures and warnings to standard error, so a script can keep them apart.
QTextStream &out();
QTextStream &err();

// Each subcommand gets the arguments after its name and returns the exit code.
int runInit(const QStringList &args);
int runImport(const QStringList &args);
int runCompose(const QStringList &args);
int runStats(const QStringList &args);
int runExport(const QStringList &args);
int runDuplicates(const QStringList &args);
int runSearch(const QStringList &args);
int runPapers(const QStringList &args);
int runReprint(const QStringList &args);
int runQuota(const QStringList &args);
int runCopy(const QStringList &args);

// The bank the commands work on: --bank, else QINGHE_BANK, else tkb.mdb here.
const QString &bankLocation();

// Opens bankLocation(); on failure prints why on standard error and returns false.
bool openBank(QuestionBank &bank);

// One tab-separated output line; control characters (tabs, line breaks) print
// as spaces so that a value never splits its row.
QString tabLine(QStringList values);
