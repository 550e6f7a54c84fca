#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>

#include <map>
#include <utility>

// Workbooks written at test time: by libxlsxwriter, a real writer independent of
// the reader, or by hand with libzip where a test needs a form of the format
// that writer never produces.
namespace fixtures {

using ZipEntries = QList<std::pair<QString, QByteArray>>;

// A later entry replaces an earlier one of the same name. Stored entries stand
// uncompressed in the file, so a test can alter their bytes.
bool writeZip(const QString &path, const ZipEntries &entries, bool stored = false);

// The parts of a hand-made .xlsx; empty ones get a minimal default (one sheet,
// no shared strings, no styles).
struct XlsxParts
{
    QByteArray sheetData; // the content of <sheetData>
    QByteArray sheet;     // the whole sheet part, when sheetData is not enough
    QByteArray sharedStrings;
    QByteArray styles;
    QByteArray workbook;
    QByteArray workbookRels;
    ZipEntries extra;
    bool stored = false;
};
bool writeXlsx(const QString &path, const XlsxParts &parts);

// The bytes of an OLE compound file laid out as a password-protected .xlsx is:
// streams EncryptionInfo and EncryptedPackage (their content is filler).
QByteArray encryptedPackage();

// A <sst> part holding the given items (each an <si>'s inner XML).
QByteArray sharedStringsXml(const QList<QByteArray> &items);

// Cells by (row, column), counted from 1. A QString is written as text, a number
// as a number, a bool as a truth value, a QDate or QDateTime as a date, and a
// QVariant() cell is not written.
using Cells = std::map<std::pair<int, int>, QVariant>;

struct Sheet
{
    QString name;
    Cells cells;
};

// Written by libxlsxwriter; the sheet at activeSheet is the active one.
bool writeWorkbook(const QString &path, const QList<Sheet> &sheets, int activeSheet = 0,
                   bool constantMemory = false);
bool writeWorkbook(const QString &path, const Cells &cells);

// One question row of the import layout, columns A to M.
using Row = QVariantList;

// A workbook's cells in the import layout: heading in row 1, the rows from row
// 2, and the parameter cells P1, P2, Q2, Q3.
Cells questionLayout(const QList<Row> &rows, const QVariant &separator = {},
                     const QVariant &marker = {}, const QVariant &equalText = {},
                     const QVariant &otherText = {});

} // namespace fixtures
