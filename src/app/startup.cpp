/*
 * Start-up helpers: loading Qt's own translations, finding and preparing the home folder with its
 * bank file, and locating the sample workbook. prepareHomeFolder creates the folder, and creates a
 * new bank only when the bank file is missing. It then fills that new bank from the sample when
 * one is given.
 */
#include "app/startup.h"

#include "bank/questionbank.h"
#include "import/importer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

QString installQtTranslations(QCoreApplication &app)
{
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    QList<QLocale> candidates;
    // A Chinese desktop keeps its own script (zh_TW, zh_HK); any other gets
    // the program's simplified Chinese, matching its own texts.
    if (QLocale::system().language() == QLocale::Chinese)
        candidates.append(QLocale::system());
    // Tried last, or alone: on a zh_TW desktop zh_TW is tried first and zh_CN after, while on an
    // English desktop only zh_CN is tried. The first that loads becomes the default locale and its
    // name is returned; if none loads, an empty string is returned.
    candidates.append(QLocale(QLocale::Chinese, QLocale::China));
    for (const QLocale &locale : std::as_const(candidates)) {
        auto *translator = new QTranslator(&app);
        if (translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"), folder)) {
            QCoreApplication::installTranslator(translator);
            QLocale::setDefault(locale);
            return locale.name();
        }
        delete translator;
    }
    return {};
}

QString defaultHomeFolder()
{
    const QString set = qEnvironmentVariable("QINGHE_HOME");
    // An environment variable, when set and not empty, takes the place of the folder under the
    // home directory.
    return set.isEmpty() ? QDir::home().filePath(QStringLiteral("qinghe")) : set;
}

bool prepareHomeFolder(const QString &folder, const QString &sample, QString *error)
{
    if (!QDir().mkpath(folder)) {
        if (error)
            *error = QStringLiteral("无法创建工作目录 ") + QDir::toNativeSeparators(folder);
        return false;
    }
    const QString bankPath = QDir(folder).filePath(QStringLiteral("tkb.mdb"));
    // An existing bank file is left as it is; the sample goes only into a bank just created.
    if (QFileInfo::exists(bankPath))
        return true;
    if (!QuestionBank::create(bankPath, error))
        return false;
    if (sample.isEmpty())
        return true;
    QuestionBank bank;
    // A sample that cannot be read leaves a usable, empty bank.
    if (bank.open(bankPath, error))
        importWorkbook(bank, sample, false);
    return true;
}

QString sampleWorkbookPath()
{
    const QString name = QStringLiteral("示例题库.xlsx");
    // The installed share folder beside the program is tried before the examples folder whose path
    // is built in at compile time.
    const QStringList candidates{
        QCoreApplication::applicationDirPath() + QStringLiteral("/../share/qinghe/") + name,
        QStringLiteral(QINGHE_SOURCE_EXAMPLES "/") + name,
    };
    for (const QString &path : candidates) {
        if (QFileInfo::exists(path))
            return QFileInfo(path).absoluteFilePath();
    }
    return {};
}
