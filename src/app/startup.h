#pragma once

#include <QString>

class QCoreApplication;

// Loads Qt's own translations, so the standard buttons and dialogs speak the
// program's language: the system locale's when it is Chinese, else zh_CN.
// Gives the locale whose translations were loaded, or an empty text.
QString installQtTranslations(QCoreApplication &app);

// The folder a program started from the desktop menu works in: QINGHE_HOME,
// or ~/qinghe.
QString defaultHomeFolder();

// Makes folder, and in it a bank filled from the sample workbook when there is
// none yet. A sample that does not import leaves the bank empty and is no
// failure; only a folder or bank that cannot be made is (error says why).
bool prepareHomeFolder(const QString &folder, const QString &sample, QString *error);

// The sample workbook installed with the program (or beside its sources when
// it runs from the build tree); empty when there is none.
QString sampleWorkbookPath();
