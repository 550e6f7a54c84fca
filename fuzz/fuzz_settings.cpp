// Feeds the lumo.ini reader, then writes into the same file so that the edit of
// an arbitrary file runs too.

#include "fuzzinput.h"

#include "compose/settingsfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    const QString path =
        writeInputFile(".ini", QByteArray(reinterpret_cast<const char *>(bytes), qsizetype(size)));
    SettingsFile ini(path);
    for (const char *key : {"sjmc", "random_t0", "score_t1", "Title_Fontname", "xz_mode"}) {
        const QString name = QString::fromLatin1(key);
        ini.readString(name, QString());
        ini.readInteger(name, 7);
        ini.readBool(name, false);
    }
    readFontSetting(ini, QStringLiteral("Title"), FontSetting());
    // One write: each costs a sync to disk.
    ini.writeString(QStringLiteral("sjmc"), QStringLiteral("期中考试 试卷"));
    ini.readString(QStringLiteral("sjmc"), QString());
    return 0;
}
