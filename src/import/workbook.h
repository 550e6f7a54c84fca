#pragma once

#include <QDateTime>
#include <QString>

#include <memory>

// The value of one cell.
struct CellValue
{
    enum class Kind { Empty, Text, Number, Boolean, Date, Error };

    Kind kind = Kind::Empty;
    QString text;        // Text: the text; Error: the error code such as "#N/A"
    double number = 0;   // Number; Date: the serial day number (1900 system)
    bool boolean = false; // Boolean
    QDateTime dateTime;  // Date
};

// A workbook opened for reading its active sheet. Rows and columns count from 1.
class Workbook
{
public:
    virtual ~Workbook() = default;

    // The value of a cell of the active sheet. Reading may fail on a broken
    // file: then the value is Empty and *error holds the reader's message.
    virtual CellValue cell(int row, int column, QString *error) = 0;
};

// Opens an .xlsx or .xls file, chosen by its content, not its name. Anything
// else fails with a message that says the file cannot be read as a workbook.
std::unique_ptr<Workbook> openWorkbook(const QString &path, QString *error);
