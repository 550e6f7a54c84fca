// Times the settings dialog's save (39 writes, each replacing lumo.ini) and a
// compose command's reads, on a file holding all 39 keys.
#include "compose/settingsfile.h"

#include <QElapsedTimer>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdio>

int main()
{
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    SettingsFile ini(dir.filePath(QStringLiteral("lumo.ini")));

    QStringList keys = {QStringLiteral("sjmc"),
                        QStringLiteral("ksxx"),
                        QStringLiteral("wdt_lineCnt"),
                        QStringLiteral("bracket"),
                        QStringLiteral("bracketPosition"),
                        QStringLiteral("TG_id_bold"),
                        QStringLiteral("EveryLine"),
                        QStringLiteral("Smart"),
                        QStringLiteral("OneOver"),
                        QStringLiteral("All_Lessthan"),
                        QStringLiteral("AB_Lessthan"),
                        QStringLiteral("tab3"),
                        QStringLiteral("tab4"),
                        QStringLiteral("Tab1"),
                        QStringLiteral("Tab2")};
    for (int i = 0; i < 4; ++i) {
        keys << QStringLiteral("random_t%1").arg(i) << QStringLiteral("f%1").arg(i);
    }
    for (const char *prefix : {"fGYMC", "fKSXX", "fTmlx", "fTmnr"}) {
        for (const char *suffix : {"_Fontname", "_FontSize", "_FontColor", "_FontStyle"})
            keys << QLatin1StringView(prefix) + QLatin1StringView(suffix);
    }

    const int rounds = 20;
    QElapsedTimer timer;
    timer.start();
    for (int round = 0; round < rounds; ++round) {
        for (const QString &key : keys) {
            if (!ini.writeString(key, QStringLiteral("青禾组卷 %1").arg(round)))
                return 1;
        }
    }
    const double saveMs = double(timer.nsecsElapsed()) / 1e6 / rounds;

    timer.restart();
    qint64 total = 0;
    for (int round = 0; round < rounds; ++round) {
        for (const QString &key : keys)
            total += ini.readString(key, QString()).size();
    }
    const double readMs = double(timer.nsecsElapsed()) / 1e6 / rounds;

    std::printf("keys: %lld\n", static_cast<long long>(keys.size()));
    std::printf("save of every key (one write each): %.2f ms\n", saveMs);
    std::printf("read of every key: %.3f ms (%lld chars)\n", readMs,
                static_cast<long long>(total / rounds));
    return 0;
}
