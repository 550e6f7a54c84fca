#pragma once

#include <QString>

// The program's name and version, as windows, message boxes and the paper's
// default title show them.
inline const QString ProductTitle = QStringLiteral("青禾组卷");
inline const QString ProductVersionText = QStringLiteral("青禾组卷 Ver 0.2");
inline const QString ProductLicence = QStringLiteral("MIT");
