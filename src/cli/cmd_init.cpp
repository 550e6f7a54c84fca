/*
 * Reports that init is not available and returns the usage exit code.
 */
#include "cli/commands.h"

int runInit(const QStringList &)
{
    err() << "qinghe-cli: init 尚不可用\n";
    return ExitUsage;
}
