#pragma once

#include "bank/richtext.h"
#include "import/xlsxruns.h"
#include "import/xmlparser.h"
#include "import/xmlscanner.h"
#include "import/ziparchive.h"

#include <memory>
#include <string>
#include <vector>

// The largest sheet a spreadsheet program makes.
inline constexpr int MaxRow = 1048576;
inline constexpr int MaxColumn = 16384;

// A cell as the sheet holds it, before its value is given a meaning.
struct RawCell
{
    int column = 0;
    char type = 'n'; // n number, s shared string, f formula text, i inline text, b, e, d
    int style = 0;
    std::string value;
    TextRuns runs; // an inline string's formatted runs
};

struct RawRow
{
    int number = 0;
    std::vector<RawCell> cells;
};

// The whole text as a decimal integer; -1 when it is not one.
int parseInt(const char *text);

// Streams the rows of one worksheet: it holds the last row read and rows 1 to 3.
class SheetReader : public XmlHandler
{
public:
    SheetReader(ZipArchive &zip, qint64 index, const QString &partName);

    // Starts the stream. The part's CRC is the caller's to check first
    // (ZipArchive::checkEntry), so that a damaged part fails before any of its
    // rows were taken.
    bool open(QString *error);
    // The row, or nullptr when it has no cells; false with *error when the sheet
    // is broken before it.
    bool row(int number, const RawRow **result, QString *error);

    void startElement(const char *name, const char **attributes) override;
    void endElement(const char *name) override;
    void characters(const char *data, int length) override;

private:
    // Opens the part and reads up to its root element, which must be a worksheet.
    bool start(QString *error);
    bool restart(QString *error);
    // Reads on until the next row or the end. The scanner reads while it can;
    // once it gives up, expat reads the part again up to the rows already read.
    XmlParser::Status step(QString *error);
    void startRow(const char **attributes);
    void endRow();
    void startCell(const char **attributes);

    ZipArchive &m_zip;
    qint64 m_index;
    std::unique_ptr<ZipArchive::Entry> m_entry;
    XmlParser m_parser;
    XmlScanner m_scanner;
    bool m_scanning = true;

    RawRow m_current; // the last row read
    std::vector<RawRow> m_pinned;
    int m_lastRow = 0;
    bool m_ended = false;
    QString m_error;

    RawRow m_building;
    RawCell m_cell;
    RunCollector m_runs;
    int m_lastColumn = 0;
    qsizetype m_rowBytes = 0;
    bool m_rootSeen = false;
    bool m_inSheetData = false;
    bool m_inRow = false;
    bool m_inCell = false;
    bool m_capturing = false;
    bool m_inPhonetic = false;
};
