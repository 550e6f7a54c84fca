#pragma once

#include <QString>

#include <optional>

// Whether writing to a and to b would change the same file: existing files by
// identity (one may have two names), others by where their writes would land.
bool sameFile(const QString &a, const QString &b);

// What writing a paper to path would replace of the program's own files, named
// for a message ("题库文件 tkb.mdb", "设置文件 lumo.ini"): the bank, the files
// SQLite keeps beside it (which need not exist now) or the settings file. An
// empty bank names none (the bank is on a server).
std::optional<QString> ownFileAt(const QString &path, const QString &bank, const QString &settings);
