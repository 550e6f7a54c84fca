#pragma once

#include "bank/richtext.h"
#include "import/xlsxparts.h"
#include "import/ziparchive.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>
#include <string>

// A picture placed on the active sheet or in a cell, before its bytes are read.
struct PlacedPicture
{
    int row = 0;    // from 1
    int column = 0; // from 1
    QString part;   // the media part, for instance "xl/media/image1.png"
    qint64 cx = 0;  // shown size in EMU; 0 when the workbook gives none
    qint64 cy = 0;
};

// The pictures of a sheet: those anchored on it (its drawing part) and those
// in its cells (the DISPIMG formulas of WPS, through xl/cellimages.xml).
class SheetPictures
{
public:
    static constexpr qsizetype MaxPictures = 65536;

    bool read(ZipArchive &zip, const QList<Relationship> &workbookRelationships,
              const QString &sheetPart, QString *error);
    // Those anchored with their top left corner in the row, left to right.
    QList<PlacedPicture> anchoredIn(int row) const { return m_anchored.value(row); }
    // The picture a DISPIMG id names, or nullptr.
    const PlacedPicture *cellImage(const QString &id) const;

private:
    QMap<int, QList<PlacedPicture>> m_anchored;
    QHash<QString, PlacedPicture> m_cellImages;
};

// The pictures' bytes, read within the caps and checked (PictureData::sniff),
// each media part once: a workbook may show one large picture in every row.
// What is kept is capped; beyond the cap the part read longest ago goes.
class PictureCache
{
public:
    static constexpr qsizetype MaxBytes = 64 * 1024 * 1024;

    std::optional<Picture> load(ZipArchive &zip, const PlacedPicture &placed, QString *error);

private:
    // A picture, or why its part is refused.
    struct Entry
    {
        std::optional<Picture> picture;
        QString error;
    };
    static Entry read(ZipArchive &zip, const QString &part);

    QHash<QString, Entry> m_entries;
    QList<QString> m_order; // oldest first
    qsizetype m_bytes = 0;
};

// The id in a cell's value "=DISPIMG("ID_…",1)", or empty for any other value.
QString dispimgId(const std::string &value);
