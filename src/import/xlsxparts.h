#pragma once

#include "bank/richtext.h"
#include "import/ziparchive.h"

#include <QHash>
#include <QList>
#include <QString>

#include <string>
#include <vector>

// The parts of an .xlsx package that lead to the active sheet and give its
// cells their meaning.

struct Relationship
{
    QString id;
    QString type;   // full type URI; compare by its last segment
    QString target; // the part name it points to, resolved
    bool external = false;
};

// The relationships of a part (from its .rels part); none when there is no
// .rels part.
bool readRelationships(ZipArchive &zip, const QString &sourcePart, QList<Relationship> *result,
                       QString *error);
// The relationship whose type ends in "/" + kind, or nullptr.
const Relationship *findRelationship(const QList<Relationship> &relationships, const QString &kind);

struct WorkbookPart
{
    bool date1904 = false;
    int activeTab = 0;
    QStringList sheetRelationshipIds; // in the order of the sheets
};

bool readWorkbookPart(ZipArchive &zip, const QString &partName, WorkbookPart *result,
                      QString *error);

// Per cell style (index of cellXfs): whether its number format shows a date.
bool readDateStyles(ZipArchive &zip, const QString &partName, std::vector<bool> *result,
                    QString *error);
bool isDateFormatCode(const QString &code);

// The shared strings, kept in one buffer: they are the one part of a workbook
// that must be held whole.
class SharedStrings
{
public:
    static constexpr qsizetype MaxItems = 8 * 1024 * 1024;
    static constexpr qsizetype MaxChars = 64 * 1024 * 1024;

    bool read(ZipArchive &zip, const QString &partName, QString *error);
    qsizetype size() const { return qsizetype(m_spans.size()); }
    QString at(qsizetype index) const;
    // The formatted runs of a string; empty for a plain one.
    TextRuns runsAt(qsizetype index) const;
    void append(const QString &text, const TextRuns &runs = {});

private:
    QString m_pool;
    QHash<qsizetype, TextRuns> m_runs; // only the formatted strings
    std::vector<std::pair<quint32, quint32>> m_spans;
};

// Decodes the _xHHHH_ escapes that stand for characters XML cannot carry.
QString decodeEscapes(const QString &text);
// The text of UTF-8 character data, its escapes decoded.
QString decodedText(const std::string &utf8);
