/*
 * Moves the paper's layout options and version options between the settings file and their
 * structs, key by key. The structs' own member defaults serve as fallbacks. Reading never fails.
 * Each write function chains its writes with &&, so it stops at the first one that fails and
 * leaves later keys as they were.
 */
#include "compose/paperoptions.h"

#include "compose/settingsfile.h"

PaperOptions readPaperOptions(const SettingsFile &ini)
{
    // A default-constructed struct supplies each fallback, so changing a default in the header
    // changes what an absent key gives.
    const PaperOptions defaults;
    PaperOptions options;
    // The lambdas only turn the literal keys into QLatin1String for the settings file.
    auto readBool = [&ini](const char *key, bool fallback) {
        return ini.readBool(QLatin1String(key), fallback);
    };
    auto readInteger = [&ini](const char *key, int fallback) {
        return ini.readInteger(QLatin1String(key), fallback);
    };
    options.pageNumbers = readBool("pageNumbers", defaults.pageNumbers);
    options.studentLine = readBool("studentLine", defaults.studentLine);
    options.scoreTable = readBool("scoreTable", defaults.scoreTable);
    options.continuousNumbering = readBool("continuousNumbering", defaults.continuousNumbering);
    options.examMinutes = readInteger("examMinutes", defaults.examMinutes);
    options.paperLayout = readInteger("paperLayout", defaults.paperLayout);
    options.alignOptions = readBool("alignOptions", defaults.alignOptions);
    options.answerLines = readBool("answerLines", defaults.answerLines);
    options.bracketWidth = readInteger("bracketWidth", defaults.bracketWidth);
    return options;
}

bool writePaperOptions(SettingsFile &ini, const PaperOptions &options, QString *error)
{
    auto writeBool = [&](const char *key, bool value) {
        return ini.writeBool(QLatin1String(key), value, error);
    };
    auto writeInteger = [&](const char *key, int value) {
        return ini.writeInteger(QLatin1String(key), value, error);
    };
    // Short-circuiting && stops at the first write that returns false; the keys before it stay
    // written.
    return writeBool("pageNumbers", options.pageNumbers) &&
           writeBool("studentLine", options.studentLine) &&
           writeBool("scoreTable", options.scoreTable) &&
           writeBool("continuousNumbering", options.continuousNumbering) &&
           writeInteger("examMinutes", options.examMinutes) &&
           writeInteger("paperLayout", options.paperLayout) &&
           writeBool("alignOptions", options.alignOptions) &&
           writeBool("answerLines", options.answerLines) &&
           writeInteger("bracketWidth", options.bracketWidth);
}

VersionOptions readVersionOptions(const SettingsFile &ini)
{
    const VersionOptions defaults;
    VersionOptions options;
    // answerKey and answerAnalysis are separate keys; answerAnalysis matters only when a key is
    // written.
    options.answerKey = ini.readBool(QStringLiteral("answerKey"), defaults.answerKey);
    options.answerAnalysis =
        ini.readBool(QStringLiteral("answerAnalysis"), defaults.answerAnalysis);
    // versions is not range-checked here: composePapers rejects a value outside 1 to MaxVersions.
    options.versions = ini.readInteger(QStringLiteral("versions"), defaults.versions);
    options.shuffleQuestions =
        ini.readBool(QStringLiteral("shuffleQuestions"), defaults.shuffleQuestions);
    options.shuffleOptions =
        ini.readBool(QStringLiteral("shuffleOptions"), defaults.shuffleOptions);
    return options;
}

bool writeVersionOptions(SettingsFile &ini, const VersionOptions &options, QString *error)
{
    // Same key order and stopping rule as writePaperOptions.
    return ini.writeBool(QStringLiteral("answerKey"), options.answerKey, error) &&
           ini.writeBool(QStringLiteral("answerAnalysis"), options.answerAnalysis, error) &&
           ini.writeInteger(QStringLiteral("versions"), options.versions, error) &&
           ini.writeBool(QStringLiteral("shuffleQuestions"), options.shuffleQuestions, error) &&
           ini.writeBool(QStringLiteral("shuffleOptions"), options.shuffleOptions, error);
}
