/*
 * Finds a program on PATH that can show a finished paper, and starts it on the paper's file
 * detached, with its standard streams sent to the null device. createPaperPath makes the folder
 * that the paper is written into beforehand.
 */
#include "compose/paperlauncher.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

const QString WordConnectionFailedText = QStringLiteral("Word连接失败");

PaperLauncher::PaperLauncher(QString program, bool isLibreOffice)
    : m_program(std::move(program))
    , m_isLibreOffice(isLibreOffice)
{
}

std::optional<PaperLauncher> PaperLauncher::find()
{
    // LibreOffice's own names are tried first. The xdg-open fallback gets the file alone, without
    // the template flag.
    for (const QString &name : {QStringLiteral("soffice"), QStringLiteral("libreoffice")}) {
        const QString path = QStandardPaths::findExecutable(name);
        if (!path.isEmpty())
            return PaperLauncher(path, true);
    }
    const QString path = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (!path.isEmpty())
        return PaperLauncher(path, false);
    return std::nullopt;
}

QStringList PaperLauncher::arguments(const QString &file) const
{
    if (m_isLibreOffice)
        return {QStringLiteral("--nologo"), QStringLiteral("-n"), file};
    return {file};
}

bool PaperLauncher::open(const QString &file, QString *error) const
{
    QProcess process;
    process.setProgram(m_program);
    process.setArguments(arguments(file));
    // All three streams go to the null device, so the detached program never writes into the
    // command's terminal or reads its input.
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    if (!process.startDetached()) {
        if (error)
            *error = process.errorString();
        return false;
    }
    return true;
}

std::optional<QString> createPaperPath(QString *error)
{
    // QTemporaryDir replaces the XXXXXX with random characters, so each paper gets a new folder.
    QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/qinghe-XXXXXX"));
    if (!folder.isValid()) {
        if (error)
            *error = folder.errorString();
        return std::nullopt;
    }
    folder.setAutoRemove(false);
    return folder.filePath(QStringLiteral("试卷.docx"));
}
