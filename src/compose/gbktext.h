#pragma once

#include <QByteArray>
#include <QString>

// Text in code page 936 as Windows has it, which ICU calls "GBK": 0x80 is the euro sign
// and a lone 0xFF the private-use U+F8F5, so every byte of a hand-edited file that is a
// character of the code page reads and writes back unchanged. Only a lead byte without its
// trail byte reads as U+FFFD, which is written as '?', like any character GBK cannot hold.

// False when the system's converters lack the code page: every text would encode to nothing.
bool gbkAvailable();
QByteArray toGbk(QStringView text);
QString fromGbk(QByteArrayView bytes);
// The first bytes, at most maxBytes, without splitting a double-byte character.
QByteArray leftGbk(const QByteArray &bytes, qsizetype maxBytes);
