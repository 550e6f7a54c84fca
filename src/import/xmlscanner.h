#pragma once

#include "import/xmlparser.h"

#include <string>
#include <string_view>
#include <vector>

// A scanner for the plain XML that spreadsheet programs write, several times
// faster than expat on a large sheet: an optional XML declaration, elements
// whose local names it is given, attributes without references or line breaks,
// and text with the predefined and numeric character references, all in valid
// UTF-8. It hands the handler the same items expat would, and gives up on
// anything else (a comment, a DOCTYPE, CDATA, an unknown element, a malformed
// or truncated document, a handler's failure) so that expat can read the part
// again from its start and say exactly what is wrong. Its own work is bounded
// well below expat's limits: short tags, shallow nesting, few attributes.
class XmlScanner final : public XmlSource
{
public:
    enum class Status { Suspended, Finished, GaveUp, Failed };

    static constexpr int MaxDepth = 32;
    static constexpr int MaxAttributes = 32;
    static constexpr qsizetype MaxTagBytes = 16 * 1024;

    // names: the local names of the elements it reads; they must outlive it.
    XmlScanner(XmlHandler *handler, std::vector<std::string_view> names);

    void reset();
    // Scans on until the handler suspends, the document ends, the scanner gives
    // up, or the entry fails (Failed, with the entry's message in *error).
    Status scan(ZipArchive::Entry &entry, QString *error);

    void suspend() override { m_suspended = true; }
    void fail(const QString &) override { m_gaveUp = true; }

private:
    enum class Step { Done, NeedMore, GiveUp };

    bool fill(ZipArchive::Entry &entry, QString *error);
    Step declaration();
    Step markup();
    Step text();
    Step reference(const char *&p);
    Step startTag();
    Step endTag();
    bool known(std::string_view name) const;

    XmlHandler *m_handler;
    std::vector<std::string_view> m_names;
    std::vector<char> m_buffer;
    qsizetype m_pos = 0;
    qsizetype m_end = 0;
    bool m_eof = false;
    bool m_started = false; // past the place of the XML declaration
    bool m_rootClosed = false;
    bool m_pendingEnd = false; // the end of an empty element, not yet handed on
    bool m_suspended = false;
    bool m_gaveUp = false;
    std::vector<std::string> m_open; // the qualified names of the open elements
    std::string m_tag;               // the current tag's names and values, each ending in 0
    std::vector<const char *> m_attributes;
};

// Every local name an element of a worksheet up to its cells, or of the
// shared strings, may have, as spreadsheet programs write them.
const std::vector<std::string_view> &sheetElementNames();
const std::vector<std::string_view> &sharedStringElementNames();
