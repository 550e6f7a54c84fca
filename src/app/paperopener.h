#pragma once

#include <QStringList>

// Hands a finished paper to the desktop's word processor. Tests catch the
// papers instead, so no word processor starts during a test run.
class PaperOpener
{
public:
    // Whether there is a word processor to open a paper in.
    static bool available();
    static bool open(const QString &file, QString *error);

    // Testing: from now on papers are kept in caught() instead of being
    // opened, and available() answers wordProcessorThere.
    static void catchPapers(bool wordProcessorThere);
    static const QStringList &caught();

private:
    static inline bool s_catching = false;
    static inline bool s_available = true;
    static inline QStringList s_caught;
};
