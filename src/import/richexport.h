#pragma once

#include "bank/richtext.h"

#include <QHash>
#include <QList>

#include <xlsxwriter.h>

// Writes formatted runs as rich strings and pictures anchored in their cells,
// so that the import reads both back (xlsxruns.h, xlsxpictures.h).
class RichExport
{
public:
    RichExport(lxw_workbook *workbook, lxw_worksheet *sheet)
        : m_workbook(workbook)
        , m_sheet(sheet)
    {
    }

    // The cell's text in the runs' formats; text is each run's text as the
    // workbook stores it (the exporter's escaping).
    lxw_error writeRuns(lxw_row_t row, lxw_col_t column, const TextRuns &runs,
                        QByteArray (*text)(const QString &));
    // The pictures of the cells of one row, anchored in their cells.
    lxw_error writePictures(lxw_row_t row, const QList<std::pair<lxw_col_t, Picture>> &pictures);

private:
    lxw_format *formatOf(const TextRun &run);

    lxw_workbook *m_workbook;
    lxw_worksheet *m_sheet;
    QHash<QString, lxw_format *> m_formats;
};
