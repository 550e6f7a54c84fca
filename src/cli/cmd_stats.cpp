/*
 * Reports that stats is not available and returns the usage exit code.
 */
#include "cli/commands.h"

int runStats(const QStringList &)
{
    err() << "qinghe-cli: stats 尚不可用\n";
    return ExitUsage;
}
