#pragma once

#include <QStringList>
#include <QTextStream>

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
