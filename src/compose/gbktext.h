#pragma once

#include <QByteArray>
#include <QString>

// Text in code page 936. ICU's "GBK" is that code page (0x80 is the euro sign);
// characters it cannot hold are written as '?', and bytes it cannot read become U+FFFD.

// False when the system's converters lack the code page: every text would encode to nothing.
bool gbkAvailable();
QByteArray toGbk(QStringView text);
QString fromGbk(QByteArrayView bytes);
// The first bytes, at most maxBytes, without splitting a double-byte character.
QByteArray leftGbk(const QByteArray &bytes, qsizetype maxBytes);
