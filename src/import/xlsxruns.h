#pragma once

#include "bank/richtext.h"

#include "import/ziparchive.h"

#include <QString>
#include <QtGlobal>

#include <string>
#include <vector>

// The formatted runs of one rich text of a workbook (a shared string's <si> or
// an inline string's <is>). The handler that collects the text hands on the
// elements inside it, with how many bytes of text it holds so far.
class RunCollector
{
public:
    void clear();
    void startElement(const char *name, const char **attributes, qsizetype textBytes);
    void endElement(const char *name);
    // The runs of the collected text, cut where each run began; empty when no
    // run carried a format worth keeping.
    TextRuns runs(const std::string &utf8) const;

private:
    struct Mark
    {
        qsizetype offset = 0;
        TextRun format;
    };

    std::vector<Mark> m_marks;
    bool m_inProperties = false;
    bool m_formatted = false;
};

// Sets the format a run property element (<b/>, <vertAlign val=…/>…) of a run
// or a font gives; other elements are passed over.
void applyRunProperty(TextRun &format, const char *name, const char **attributes);

// The font format of every cell style (cellXfs, by index) of the styles part;
// a plain format for those without any.
bool readCellFonts(ZipArchive &zip, const QString &partName, std::vector<TextRun> *result,
                   QString *error);
