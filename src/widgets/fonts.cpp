/*
 * Builds the program's two Chinese display fonts from ordered family lists. A named face comes
 * first, then a shared set of serif families. The serif style hint is the last resort when none of
 * them is installed.
 */
#include "widgets/fonts.h"

#include <QStringList>

namespace {

QFont makeFont(const QStringList &families, QFont::StyleHint hint, int pixelSize)
{
    QFont font;
    // setFamilies keeps the list's order, so Qt tries the named faces first and the shared
    // fallbacks after them.
    font.setFamilies(families);
    font.setStyleHint(hint);
    font.setPixelSize(pixelSize);
    return font;
}

const QStringList SerifFallbacks{
    QStringLiteral("Noto Serif CJK SC"), QStringLiteral("Source Han Serif SC"),
    QStringLiteral("Noto Serif SC"),     QStringLiteral("AR PL UMing CN"),
    QStringLiteral("Noto Serif CJK TC"),
};

} // namespace

QFont songFont(int pixelSize)
{
    return makeFont(QStringList{QStringLiteral("华文中宋"), QStringLiteral("STZhongsong")} +
                        SerifFallbacks,
                    QFont::Serif, pixelSize);
}

QFont kaiFont(int pixelSize, bool bold)
{
    QFont font = makeFont(QStringList{QStringLiteral("楷体_GB2312"), QStringLiteral("KaiTi_GB2312"),
                                      QStringLiteral("楷体"), QStringLiteral("KaiTi"),
                                      QStringLiteral("AR PL UKai CN"), QStringLiteral("STKaiti")} +
                              SerifFallbacks,
                          QFont::Serif, pixelSize);
    // Bold is set after makeFont, so only the Kai face can come out bold; the Song face always
    // keeps the default weight.
    font.setBold(bold);
    return font;
}
