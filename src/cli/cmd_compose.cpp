/*
 * Reports that compose is not available and returns the usage exit code.
 */
#include "cli/commands.h"

int runCompose(const QStringList &)
{
    err() << "qinghe-cli: compose 尚不可用\n";
    return ExitUsage;
}
