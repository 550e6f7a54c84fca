#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// What qinghe-cli did when run in a folder, as a teacher would from a terminal.
struct CliRun
{
    int exitCode = -1; // -1 when it crashed or did not end in time
    QString out;
    QString err;
};

// The QINGHE_BANK of the runs below while a test sets it (CliBank), else none.
inline QString &cliBankVariable()
{
    static QString variable;
    return variable;
}

// QINGHE_BANK is bankVariable or cliBankVariable(), never the one of whoever
// runs the tests.
inline CliRun runCli(const QString &folder, const QStringList &args,
                     const QString &bankVariable = {}, int timeoutMs = 60000)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("QINGHE_BANK"));
    if (const QString bank = bankVariable.isEmpty() ? cliBankVariable() : bankVariable;
        !bank.isEmpty())
        env.insert(QStringLiteral("QINGHE_BANK"), bank);
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(QINGHE_CLI_PATH), args);
    CliRun run;
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    if (process.exitStatus() == QProcess::NormalExit)
        run.exitCode = process.exitCode();
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}
