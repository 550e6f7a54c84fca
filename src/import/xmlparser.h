#pragma once

#include "import/ziparchive.h"

#include <QString>

#include <memory>

struct XML_ParserStruct;
class XmlHandler;

// What reads a document for a handler: it stops after the current item when
// asked, or with the handler's error.
class XmlSource
{
public:
    virtual void suspend() = 0;
    virtual void fail(const QString &message) = 0;

protected:
    ~XmlSource() = default;
    // The handler's suspend() and fail() go to this source from now on.
    static void attach(XmlHandler *handler, XmlSource *source);
};

// Receives the parts of an XML document. Names come without their namespace
// prefix ("x:row" arrives as "row"); attributes are name/value pairs ending in a
// null name.
class XmlHandler
{
public:
    virtual ~XmlHandler() = default;
    virtual void startElement(const char *name, const char **attributes) = 0;
    virtual void endElement(const char *name) = 0;
    virtual void characters(const char *, int) {}

protected:
    // Pause the parser after the current item, or stop it with an error.
    void suspend();
    void fail(const QString &message);

private:
    friend class XmlSource;
    XmlSource *m_source = nullptr;
};

// The value of an attribute by its name without prefix, or nullptr.
const char *attributeValue(const char **attributes, const char *name);

// Whether an element's name is the wanted one: strcmp, inlined for the hot
// paths of a sheet's million elements.
inline bool isName(const char *name, const char *wanted)
{
    while (*wanted && *name == *wanted) {
        ++name;
        ++wanted;
    }
    return *name == *wanted;
}

// An expat parser that reads a zip entry piece by piece, so that a handler can
// suspend it after each item and memory stays flat. A document type declaration
// is refused outright: a workbook never has one, and it is where entity tricks
// (billion laughs, external entities) live.
//
// The parser's own work is bounded too. Expat keeps every open element and every
// element or attribute name it has met, and it scans an unfinished tag or
// comment again from its start with each new piece of input, so one long tag
// costs time with the square of its length. Workbooks stay far below these
// limits.
class XmlParser final : public XmlSource
{
public:
    enum class Status { Suspended, Finished, Failed };

    static constexpr int MaxDepth = 256;
    static constexpr int MaxAttributes = 256;
    // One tag, comment or processing instruction; text comes in pieces.
    static constexpr qint64 MaxTokenBytes = 256 * 1024;
    // All that expat allocates for one document.
    static constexpr qint64 MaxMemoryBytes = 32 << 20;

    // Expat's allocations, counted per parser.
    struct MemoryBudget
    {
        qint64 used = 0;
        bool exceeded = false;
    };

    XmlParser(XmlHandler *handler, QString partName);
    ~XmlParser();
    XmlParser(const XmlParser &) = delete;
    XmlParser &operator=(const XmlParser &) = delete;

    // Starts over on a new reading of the document.
    void reset();
    // Parses on until the handler suspends, the document ends, or an error;
    // *error then says where in which part.
    Status parse(ZipArchive::Entry &entry, QString *error);

    void suspend() override;
    void fail(const QString &message) override;

private:
    bool failed() const { return !m_handlerError.isEmpty(); }
    void setUp();
    QString location() const;
    static void onStart(void *self, const char *name, const char **attributes);
    static void onEnd(void *self, const char *name);
    static void onCharacters(void *self, const char *data, int length);
    static void onDoctype(void *self, const char *, const char *, const char *, int);
    static void onEntity(void *self, const char *, int, const char *, int, const char *,
                         const char *, const char *, const char *);

    MemoryBudget m_budget; // outlives m_parser, whose blocks point to it
    XML_ParserStruct *m_parser = nullptr;
    XmlHandler *m_handler;
    QString m_partName;
    QString m_handlerError;
    bool m_suspended = false;
    bool m_lastFed = false;
    qint64 m_fed = 0; // bytes handed to expat
    int m_depth = 0;
};

// The part's entry, or nullptr with why.
std::unique_ptr<ZipArchive::Entry> openPart(ZipArchive &zip, const QString &partName,
                                            QString *error);
// Parses a whole part of the archive with the handler.
bool parsePart(ZipArchive &zip, const QString &partName, XmlHandler *handler, QString *error);
