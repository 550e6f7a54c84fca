#pragma once

#include "bank/richtext.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <atomic>
#include <memory>
#include <optional>

// The value of one cell, as a spreadsheet program hands it out.
struct CellValue
{
    enum class Kind { Empty, Text, Number, Boolean, Date, Error };

    Kind kind = Kind::Empty;
    QString text;         // Text: the text; Error: the error code such as "#N/A"
    double number = 0;    // Number
    bool boolean = false; // Boolean
    QDateTime dateTime;   // Date: UTC, whole seconds; a time of day alone is on 1899-12-30
    TextRuns runs;        // Text: its formatted runs; empty when it is plain

    static CellValue makeText(QString text);
    static CellValue makeNumber(double number);
    static CellValue makeBoolean(bool boolean);
    static CellValue makeDate(const QDateTime &dateTime);
    static CellValue makeError(const QString &code);

    // The cell as text: empty gives a non-null empty text, a text itself, a
    // number its shortest decimal form (whole numbers without a fraction, 12 gives
    // "12"), a truth value "TRUE" or "FALSE", a date "yyyy-MM-dd", a date with a
    // time "yyyy-MM-dd HH:mm:ss", a time alone "HH:mm:ss", an error its code.
    QString toText() const &;
    QString toText() &&; // the same, moving the text out
};

// A cell's name such as "C5", and a column's letters such as "C".
QString cellName(int row, int column);
QString columnLetters(int column);

// The text of a number as toText() writes it.
QString numberText(double number);

// A date or date-time from an Excel serial day number; nullopt outside the years
// 1900 to 9999. In the 1900 system serial 1 is 1900-01-01 and the phantom
// 1900-02-29 (serial 60) reads as 1900-02-28; in the 1904 system serial 1 is
// 1904-01-02. In both systems a serial below 1 is a time of day alone (on
// 1899-12-30), as a time cell holds it, never 1904-01-01. Rounded to the second.
std::optional<QDateTime> dateTimeFromSerial(double serial, bool system1904);

// A workbook opened for reading the cells of its active sheet. Rows and columns
// count from 1.
class Workbook
{
public:
    virtual ~Workbook() = default;

    // The value of a cell of the active sheet; nullopt with the reader's message
    // in *error (when given) when the file turns out to be broken at that point.
    virtual std::optional<CellValue> cell(int row, int column, QString *error) = 0;

    // A picture of the active sheet and the column it is in.
    struct CellPicture
    {
        int column = 0;
        Picture picture;
    };
    // The pictures anchored in a row or held in its cells, left to right; nullopt
    // with why in *error when one is missing, broken or too large. A workbook
    // that cannot hold pictures (.xls) has none.
    virtual std::optional<QList<CellPicture>> pictures(int row, QString *error)
    {
        Q_UNUSED(row);
        Q_UNUSED(error);
        return QList<CellPicture>();
    }
};

// Opens an .xlsx or .xls file, chosen by its content, not its name.
//
// .xlsx: the sheet that was active when the workbook was saved. The sheet is
// streamed, so memory stays flat whatever the number of rows (beyond the shared
// strings); rows are best read in increasing order, as an earlier row that is no
// longer held restarts the stream. A cell of more than MaxCellTextBytes of text
// fails.
// .xls: the first worksheet, as the file format's reader (FreeXL) cannot tell
// which sheet was active when the workbook was saved; it cannot see formula
// results either, so a formula cell reads as empty, and a truth value reads as
// the number 1 or 0. The sheet is read whole when the file is opened.
//
// Anything else (.csv, .ods, a text file, a password-protected workbook, a
// broken or hostile zip, and whatever is not a regular file: a pipe, a device,
// a folder) fails with a message in *error, when given, that says the file
// cannot be read as a workbook.
//
// stop, when given, ends the reading of an .xls file soon after it turns true.
std::unique_ptr<Workbook> openWorkbook(const QString &path, QString *error,
                                       const std::atomic_bool *stop = nullptr);

// The longest cell text a workbook may hold, in UTF-8 bytes.
inline constexpr qsizetype MaxCellTextBytes = 1024 * 1024;
