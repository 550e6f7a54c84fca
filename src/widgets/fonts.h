#pragma once

#include <QFont>

// The program's Chinese display faces, each with installed fallbacks: the
// Windows faces are absent on most Linux desktops.
QFont songFont(int pixelSize);           // 华文中宋, the command buttons
QFont kaiFont(int pixelSize, bool bold); // 楷体_GB2312, the About text
