#pragma once

#include "import/workbook.h"

#include <QHash>

// A legacy .xls workbook: the cells of its first worksheet as the reader program
// sent them (xlsprotocol.h), all held in memory.
class XlsWorkbook : public Workbook
{
public:
    std::optional<CellValue> cell(int row, int column, QString *error) override;

    // Takes the reader's records, and in *errorCode the error it reported (0 for
    // none); false when they break off or make no sense.
    bool load(const QByteArray &records, int *errorCode);

private:
    static quint64 key(int row, int column)
    {
        return (quint64(quint32(row)) << 16) | quint16(column);
    }

    QHash<quint64, CellValue> m_cells;
};

// The reason for a FreeXL error code (or the reader's own codes), in Chinese.
QString xlsErrorText(int code);
