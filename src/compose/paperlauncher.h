#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Shown by the compose command when find() finds no word processor.
extern const QString WordConnectionFailedText; // "Word连接失败"

// The desktop's word processor, which shows a finished paper as a new,
// untitled and unsaved document. It is started directly, never by a shell.
class PaperLauncher
{
public:
    // Looks on PATH for "soffice", then "libreoffice", then "xdg-open";
    // nothing when none of them is there.
    static std::optional<PaperLauncher> find();

    const QString &program() const { return m_program; }
    // LibreOffice opens the file as a template ("-n"), so the user gets an
    // untitled copy to edit and save where they like.
    QStringList arguments(const QString &file) const;
    // Starts the program detached; it outlives the command that opened it.
    bool open(const QString &file, QString *error) const;

private:
    explicit PaperLauncher(QString program, bool isLibreOffice);

    QString m_program;
    bool m_isLibreOffice = false;
};

// A new folder under the system's temporary folder that only the user may
// enter, left in place when the program ends so the word processor can still
// read the paper; returns the paper's path in it ("试卷.docx").
std::optional<QString> createPaperPath(QString *error);
