#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <optional>

// Runs the .xls reader program (qinghe-xls-reader) on a file and collects what
// it writes (xlsprotocol.h). Safe to call from any thread: the program is
// started with posix_spawn, and every descriptor opened here is close-on-exec.

struct XlsReaderLimits
{
    int timeoutMs = 120 * 1000;
    // More than any .xls sheet holds (65536 rows of 256 cells is far beyond what
    // FreeXL keeps in memory anyway).
    qsizetype maxBytes = qsizetype(512) << 20;
    // When set and it turns true, the reader is killed within a tenth of a second.
    const std::atomic_bool *stop = nullptr;
};

// The reader program: the one set here, else qinghe-xls-reader beside the
// running program, else the installed one. An empty path restores that search.
void setXlsReaderProgram(const QString &path);
QString xlsReaderProgram();

// Everything the reader wrote, once it has exited normally; nullopt with why
// (in Chinese) when it could not start, crashed, was killed, hung past the
// timeout, wrote more than the limit or was stopped.
std::optional<QByteArray> runXlsReader(const QString &path, const XlsReaderLimits &limits,
                                       QString *why);
