/*
 * Sends paper files to the viewer found by PaperLauncher::find. After catchPapers, it records the
 * paths in s_caught instead and answers available() with the value given, so no viewer is looked
 * up.
 */
#include "app/paperopener.h"

#include "compose/paperlauncher.h"

bool PaperOpener::available()
{
    return s_catching ? s_available : PaperLauncher::find().has_value();
}

bool PaperOpener::open(const QString &file, QString *error)
{
    if (s_catching) {
        s_caught.append(file);
        return true;
    }
    const auto viewer = PaperLauncher::find();
    if (!viewer) {
        if (error)
            *error = WordConnectionFailedText;
        return false;
    }
    return viewer->open(file, error);
}

void PaperOpener::catchPapers(bool wordProcessorThere)
{
    s_catching = true;
    s_available = wordProcessorThere;
    s_caught.clear();
}

const QStringList &PaperOpener::caught()
{
    return s_caught;
}
