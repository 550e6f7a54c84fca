#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class SettingsFile;
struct ComposedPapers;

// Where compose and reprint write: the paper, or 试卷-A.docx, 试卷-B.docx...
// for several versions, then the key when one is named. Nothing, with the
// reason on standard error, when a file would overwrite the key, a paper or
// the program's own files.
std::optional<QStringList> paperTargets(const QString &command, const QString &output, int versions,
                                        const QString &keyOutput, const SettingsFile &ini);

// Writes every paper and the key to targets, all or none; false with the
// reason on standard error.
bool writePaperFiles(const QString &command, ComposedPapers &papers, const QStringList &targets);
