#pragma once

#include "benchmemory.h"

#include <QString>

#include <cstdio>

// One measurement as bench/run gathers it into its table; runs of the same
// what and size become one row (median, min, highest peak):
//   @bench<TAB>what<TAB>size<TAB>milliseconds<TAB>peak MiB
inline void benchRow(const QString &what, qint64 size, double milliseconds)
{
    std::printf("@bench\t%s\t%lld\t%.3f\t%.1f\n", what.toUtf8().constData(),
                static_cast<long long>(size), milliseconds, peakMemoryMiB());
    std::fflush(stdout);
}
