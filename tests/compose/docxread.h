#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

// Reads a written .docx back, as a test's independent view of it.

struct DocxRun
{
    QString text; // <w:tab/> as '\t', <w:br/> as '\n'
    QString asciiFont;
    QString eastAsiaFont;
    int halfPoints = 0;
    bool bold = false;
    bool italic = false;
    bool strike = false;
    QString underline; // w:u/@w:val, empty when absent
    QString color;     // w:color/@w:val, empty when absent
};

struct DocxParagraph
{
    QString alignment;   // w:jc, empty when absent
    int lineSpacing = 0; // w:spacing/@w:line, 0 when absent
    QList<int> tabStops; // twentieths of a point
    bool pageBreakBefore = false;
    DocxRun mark; // the paragraph mark's properties (text empty)
    QList<DocxRun> runs;

    QString text() const;
};

// One entry of the zip package; nothing when it is missing or unreadable.
std::optional<QByteArray> readZipEntry(const QString &path, const char *name);

// The paragraphs of word/document.xml; nothing (and *error) when the package
// or the XML is broken.
std::optional<QList<DocxParagraph>> readDocxParagraphs(const QString &path, QString *error);
std::optional<QList<DocxParagraph>> parseDocumentXml(const QByteArray &xml, QString *error);

// The attributes (qualified names, e.g. "w:val") of every element of the
// given local name, in document order.
QList<QHash<QString, QString>> elementAttributes(const QByteArray &xml, QStringView name);

// Every table's cell texts, row by row.
QList<QList<QStringList>> readTables(const QByteArray &xml);

// Lets LibreOffice headless convert the file (format e.g. "pdf" or
// "txt:Text (encoded):UTF8") into outDir, with a private profile under
// outDir so parallel runs don't clash. The converted file's path, or nothing.
std::optional<QString> convertWithLibreOffice(const QString &file, const QString &format,
                                              const QString &outDir, QString *error);
