#include "cli/commands.h"

// Subcommands that later work fills in; until then they say so and do nothing.
namespace {
int notAvailable(const char *name)
{
    err() << "qinghe-cli: " << name << " 尚不可用\n";
    return ExitUsage;
}
} // namespace

int runInit(const QStringList &) { return notAvailable("init"); }
int runImport(const QStringList &) { return notAvailable("import"); }
int runCompose(const QStringList &) { return notAvailable("compose"); }
int runStats(const QStringList &) { return notAvailable("stats"); }
