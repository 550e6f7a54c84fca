// Saves lumo.ini over and over until it is killed. Version n holds one key: 200,000
// times the letter 'a' + n % 26, then "|" and n, so a reader can tell a whole version.
#include "compose/settingsfile.h"

#include <cstdio>

int main(int argc, char *argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: settings_writer LUMO.INI\n");
        return 2;
    }
    SettingsFile ini(QString::fromLocal8Bit(argv[1]));
    for (int n = 0;; ++n) {
        const QString value = QString(200000, QChar(u'a' + n % 26)) + u'|' + QString::number(n);
        QString error;
        if (!ini.writeString(QStringLiteral("pad"), value, &error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
    }
}
