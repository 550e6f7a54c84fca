// Times the settings dialog's save (39 writes, each replacing lumo.ini) and a
// compose command's reads of all 39 keys, on a file holding just those keys and
// on files padded with other sections to 1 MiB and to 35 MB.
#include "benchrow.h"

#include "compose/settingsfile.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdio>

namespace {

QStringList allKeys()
{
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
    return keys;
}

// A section of other lines in front of ours, so the file reaches the given size.
bool padFile(const QString &path, qint64 size)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray ours = file.readAll();
    file.close();
    QByteArray content = "[History]\r\n";
    const QByteArray line = "note=a line kept by another program, longer than most\r\n";
    while (content.size() + ours.size() + line.size() <= size)
        content += line;
    content += ours;
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return file.write(content) == content.size();
}

// Moves the file's time an hour back, as for a file that was saved earlier
// and not touched since, and returns the milliseconds one read of every key takes.
double readEveryKey(const SettingsFile &ini, const QStringList &keys, int rounds)
{
    QFile file(ini.path());
    if (file.open(QIODevice::ReadWrite)) {
        file.setFileTime(QDateTime::currentDateTime().addSecs(-3600),
                         QFileDevice::FileModificationTime);
    }
    QElapsedTimer timer;
    timer.start();
    qint64 total = 0;
    for (int round = 0; round < rounds; ++round) {
        for (const QString &key : keys)
            total += ini.readString(key, QString()).size();
    }
    if (total == 0)
        std::printf("  (file refused: every key gave its default)\n");
    return double(timer.nsecsElapsed()) / 1e6 / rounds;
}

} // namespace

int main()
{
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    const QString path = dir.filePath(QStringLiteral("lumo.ini"));
    SettingsFile ini(path);
    const QStringList keys = allKeys();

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
    std::printf("keys: %lld\n", static_cast<long long>(keys.size()));
    std::printf("save of every key (one write each): %.2f ms\n", saveMs);
    benchRow(QStringLiteral("lumo.ini: save of every key"), keys.size(), saveMs);
    const double readMs = readEveryKey(ini, keys, rounds);
    benchRow(QStringLiteral("lumo.ini: read of every key"), QFile(path).size(), readMs);
    std::printf("read of every key, %lld-byte file: %.3f ms\n",
                static_cast<long long>(QFile(path).size()), readMs);

    for (const qint64 size : {qint64(1) << 20, qint64(35) << 20}) {
        if (!padFile(path, size))
            return 1;
        const SettingsFile padded(path);
        const double readMs = readEveryKey(padded, keys, 1);
        benchRow(QStringLiteral("lumo.ini: read of every key"), QFile(path).size(), readMs);
        std::printf("read of every key, %lld-byte file: %.3f ms\n",
                    static_cast<long long>(QFile(path).size()), readMs);
    }
    return 0;
}
