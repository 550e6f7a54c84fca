/*
 * Reports that import is not available and returns the usage exit code.
 */
#include "cli/commands.h"

int runImport(const QStringList &)
{
    err() << "qinghe-cli: import 尚不可用\n";
    return ExitUsage;
}
