#include "compose/paperoptions.h"

#include "compose/settingsfile.h"

PaperOptions readPaperOptions(const SettingsFile &ini)
{
    const PaperOptions defaults;
    PaperOptions options;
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
