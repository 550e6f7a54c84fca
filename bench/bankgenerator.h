#pragma once

#include <QString>

// Writes a new bank of made-up questions (realistic lengths, the four types
// and a few unknown codes, some flagged fixed, a few dozen knowledge points).
// The same seed gives the same bank. For benchmarks.
bool generateBank(const QString &path, int questions, quint32 seed, QString *error);
