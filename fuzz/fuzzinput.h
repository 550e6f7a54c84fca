#pragma once

#include <QByteArray>
#include <QString>

// A file of this process's own under the temporary folder, holding the data,
// for readers that take a path.
QString writeInputFile(const char *suffix, const QByteArray &data);
