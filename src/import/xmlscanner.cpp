/*
 * Scans sheet and shared-string XML by hand from a zip entry, as a fast path for a narrow subset
 * of the format, and delivers to the same XmlHandler interface that XmlParser uses. Input comes in
 * through a buffer refilled ChunkSize bytes at a time. A stack of open element names checks that
 * end tags match, and flags carry a suspension or a pending end of an empty element into the next
 * scan(). On anything outside the subset it returns GaveUp without consuming that input: unknown
 * element names, comments, CDATA, processing instructions, carriage returns, references other than
 * the five predefined and numeric ones, tags longer than MaxTagBytes. It keeps returning GaveUp
 * until reset().
 */
#include "import/xmlscanner.h"

#include <cstring>
#include <utility>

namespace {

// The number of bytes fill() asks the entry for each time.
constexpr qsizetype ChunkSize = 256 * 1024;

// The four white-space characters XML allows.
bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// OR-ing with 0x20 folds 'A'–'Z' onto 'a'–'z'. Other bytes land outside that range: '@' becomes
// '`', and '[' becomes '{'. Non-ASCII name characters are therefore not accepted, and the scanner
// gives up on them.
bool isNameStart(char c)
{
    const char lower = char(c | 0x20);
    return (lower >= 'a' && lower <= 'z') || c == '_' || c == ':';
}

bool isNameChar(char c)
{
    return isNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// The length of the UTF-8 sequence at p when it is one character XML allows;
// 0 when it is not, -1 when it runs past end.
int utf8Length(const char *p, const char *end)
{
    const auto c = static_cast<unsigned char>(*p);
    int length = 0;
    char32_t code = 0;
    char32_t least = 0;
    // Continuation bytes (0x80–0xBF) can't start a sequence, and 0xC0 and 0xC1 could only start
    // overlong two-byte forms.
    if (c < 0xC2) {
        return 0;
    } else if (c < 0xE0) {
        length = 2;
        code = c & 0x1F;
        least = 0x80;
    } else if (c < 0xF0) {
        length = 3;
        code = c & 0x0F;
        least = 0x800;
    } else if (c < 0xF5) {
        length = 4;
        code = c & 0x07;
        least = 0x10000;
    } else {
        return 0;
    }
    // -1 means the lead byte promises more bytes than the buffer holds, so the caller should read
    // on rather than give up.
    if (end - p < length)
        return -1;
    for (int i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(p[i]);
        if ((next & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (next & 0x3F);
    }
    // Rejects overlong forms, such as E0 80 80 decoding to 0, which is below 0x800. Also rejects
    // surrogates, values past U+10FFFF, and U+FFFE and U+FFFF, which XML forbids.
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF) || code == 0xFFFE ||
        code == 0xFFFF)
        return 0;
    return length;
}

// A plain character of text or of an attribute value: printable ASCII other
// than markup. Line breaks, tabs and the rest are looked at one by one.
bool isPlain(char c)
{
    // ']' is left out so that text() can look for "]]>". startTag() accepts ']' in attribute
    // values on its own.
    return c >= 0x20 && c < 0x7F && c != '<' && c != '&' && c != ']';
}

const char *localName(const char *name)
{
    const char *colon = std::strrchr(name, ':');
    return colon ? colon + 1 : name;
}

std::string_view localName(std::string_view name)
{
    const std::size_t colon = name.rfind(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// The run properties of rich text.
constexpr std::string_view RunProperties[] = {
    "b",      "i",      "u",       "strike",  "vertAlign", "sz",       "color", "rFont",
    "family", "scheme", "charset", "outline", "shadow",    "condense", "extend"};

} // namespace

// Only elements named here are accepted as start tags. Any other element in a sheet makes the
// scanner give up.
const std::vector<std::string_view> &sheetElementNames()
{
    // The most frequent first: they are looked up for every element.
    static const std::vector<std::string_view> names = [] {
        std::vector<std::string_view> n{"c", "v",   "row", "t",   "is",
                                        "r", "rPr", "f",   "rPh", "phoneticPr"};
        n.insert(n.end(), std::begin(RunProperties), std::end(RunProperties));
        n.insert(n.end(), {"worksheet", "sheetPr", "tabColor", "outlinePr", "pageSetUpPr",
                           "dimension", "sheetViews", "sheetView", "pane", "selection",
                           "sheetFormatPr", "cols", "col", "sheetData"});
        return n;
    }();
    return names;
}

const std::vector<std::string_view> &sharedStringElementNames()
{
    static const std::vector<std::string_view> names = [] {
        std::vector<std::string_view> n{"t", "si", "r", "rPr", "rPh", "phoneticPr"};
        n.insert(n.end(), std::begin(RunProperties), std::end(RunProperties));
        n.push_back("sst");
        return n;
    }();
    return names;
}

XmlScanner::XmlScanner(XmlHandler *handler, std::vector<std::string_view> names)
    : m_handler(handler)
    , m_names(std::move(names))
{
}

// The buffer's bytes stay allocated, but m_pos == m_end == 0 makes it empty. The next scan() reads
// from the entry it is handed, starting with the declaration again.
void XmlScanner::reset()
{
    m_pos = m_end = 0;
    m_eof = m_started = m_rootClosed = m_pendingEnd = m_suspended = m_gaveUp = false;
    m_open.clear();
}

// A linear compare per start tag, which is why the most frequent names come first in the lists.
bool XmlScanner::known(std::string_view name) const
{
    for (std::string_view n : m_names) {
        if (n == name)
            return true;
    }
    return false;
}

// Moves the unconsumed bytes to the front and appends up to ChunkSize new bytes. What is kept
// stays small, because every step either consumes its input or gives up once a token passes
// MaxTagBytes. A read of 0 bytes marks the end of the entry.
bool XmlScanner::fill(ZipArchive::Entry &entry, QString *error)
{
    const qsizetype kept = m_end - m_pos;
    if (m_pos > 0 && kept > 0)
        std::memmove(m_buffer.data(), m_buffer.data() + m_pos, std::size_t(kept));
    m_pos = 0;
    m_end = kept;
    m_buffer.resize(std::size_t(kept + ChunkSize));
    const qint64 n = entry.read(m_buffer.data() + m_end, ChunkSize, error);
    if (n < 0)
        return false;
    m_eof = n == 0;
    m_end += n;
    return true;
}

// Each pass first handles state left over from the step before: a give-up, a suspension, a pending
// end tag, or an empty buffer. Only then does it take one step of markup or text.
XmlScanner::Status XmlScanner::scan(ZipArchive::Entry &entry, QString *error)
{
    attach(m_handler, this);
    for (;;) {
        if (m_gaveUp)
            return Status::GaveUp;
        // A suspension is reported only here, after the step that caused it has finished, so the
        // tag has been consumed or the text delivered.
        if (m_suspended) {
            m_suspended = false;
            return Status::Suspended;
        }
        // An empty element's end tag that was held back at suspension is delivered at the start of
        // the next call.
        if (m_pendingEnd) {
            m_pendingEnd = false;
            m_handler->endElement(localName(m_open.back().c_str()));
            m_open.pop_back();
            m_rootClosed = m_open.empty();
            continue;
        }
        if (m_pos == m_end && !m_eof) {
            if (!fill(entry, error))
                return Status::Failed;
            continue;
        }
        Step step = Step::Done;
        if (!m_started) {
            step = declaration();
        } else if (m_pos == m_end) {
            if (m_rootClosed)
                return Status::Finished;
            step = Step::GiveUp;
        } else if (m_open.empty()) {
            // Before the root only white space; after it, whatever it is, expat decides.
            const char c = m_buffer[std::size_t(m_pos)];
            if (isSpace(c))
                ++m_pos;
            else
                step = c == '<' && !m_rootClosed ? markup() : Step::GiveUp;
        } else {
            step = m_buffer[std::size_t(m_pos)] == '<' ? markup() : text();
        }
        // Needing more input once the entry has ended can't be satisfied, so it becomes a give-up.
        if (step == Step::NeedMore) {
            if (m_eof)
                step = Step::GiveUp;
            else if (!fill(entry, error))
                return Status::Failed;
        }
        if (step == Step::GiveUp) {
            m_gaveUp = true;
            return Status::GaveUp;
        }
    }
}

// Six bytes are enough to tell "<?xml" followed by white space. Anything else means there is no
// declaration, and scanning starts at the same position.
XmlScanner::Step XmlScanner::declaration()
{
    const char *begin = m_buffer.data() + m_pos;
    const char *end = m_buffer.data() + m_end;
    if (end - begin < 6 && !m_eof)
        return Step::NeedMore;
    if (end - begin < 6 || std::memcmp(begin, "<?xml", 5) != 0 || !isSpace(begin[5])) {
        m_started = true; // no declaration
        return Step::Done;
    }
    const char *close = nullptr;
    for (const char *p = begin + 5; p + 1 < end && !close; ++p) {
        if (p[0] == '?' && p[1] == '>')
            close = p;
    }
    if (!close)
        return end - begin > MaxTagBytes ? Step::GiveUp : Step::NeedMore;
    // version="1.0", then encoding="UTF-8" and standalone="yes" or "no" when given.
    const std::string_view pseudo[] = {"version", "encoding", "standalone"};
    std::size_t next = 0;
    const char *p = begin + 5;
    for (;;) {
        const char *gap = p;
        while (p < close && isSpace(*p))
            ++p;
        if (p == close)
            break;
        if (p == gap)
            return Step::GiveUp;
        const char *name = p;
        while (p < close && isNameChar(*p))
            ++p;
        const std::string_view key(name, std::size_t(p - name));
        // The pseudo-attributes must come in order: version first, then encoding, then standalone.
        // For `version="1.0" standalone="yes"`, next moves from 1 to 2 and matches. A leading
        // `encoding=...` fails, because while next is 0 the loop doesn't advance.
        while (next < std::size(pseudo) && pseudo[next] != key && next > 0)
            ++next;
        if (next >= std::size(pseudo) || pseudo[next] != key || p + 2 >= close || p[0] != '=' ||
            (p[1] != '"' && p[1] != '\''))
            return Step::GiveUp;
        const char quote = p[1];
        const char *value = p + 2;
        p = value;
        while (p < close && *p != quote)
            ++p;
        if (p == close)
            return Step::GiveUp;
        std::string text(value, std::size_t(p - value));
        // Only an encoding's name ignores case.
        for (char &c : text)
            c = char(next == 1 && c >= 'A' && c <= 'Z' ? c + 32 : c);
        const bool valid = next == 0   ? text == "1.0"
                           : next == 1 ? text == "utf-8"
                                       : text == "yes" || text == "no";
        if (!valid)
            return Step::GiveUp;
        ++next;
        ++p;
    }
    // A declaration with no pseudo-attributes at all gives up.
    if (next == 0)
        return Step::GiveUp;
    m_pos = close + 2 - m_buffer.data();
    m_started = true;
    return Step::Done;
}

XmlScanner::Step XmlScanner::markup()
{
    if (m_end - m_pos < 2)
        return Step::NeedMore;
    const char c = m_buffer[std::size_t(m_pos + 1)];
    if (c == '/')
        return endTag();
    if (isNameStart(c))
        return startTag();
    return Step::GiveUp; // a comment, CDATA, a processing instruction or no markup at all
}

// Nothing is consumed and no handler is called until the whole tag has been read. On NeedMore the
// tag is scanned again from its '<' after the buffer is refilled.
XmlScanner::Step XmlScanner::startTag()
{
    const char *begin = m_buffer.data() + m_pos;
    const char *end = m_buffer.data() + m_end;
    const auto more = [&](const char *p) {
        return p - begin > MaxTagBytes ? Step::GiveUp : Step::NeedMore;
    };
    const char *p = begin + 1;
    while (p < end && isNameChar(*p))
        ++p;
    if (p == end)
        return more(p);
    const std::string_view name(begin + 1, std::size_t(p - begin - 1));
    if (!known(localName(name)))
        return Step::GiveUp;

    // Names and values go to m_tag, each ending in 0; their offsets to spans.
    m_tag.assign(name);
    m_tag.push_back('\0');
    // Room for MaxAttributes name/value pairs. The count == MaxAttributes check below keeps writes
    // inside it.
    std::pair<std::size_t, std::size_t> spans[2 * MaxAttributes];
    int count = 0;
    bool empty = false;
    for (;;) {
        const char *gap = p;
        while (p < end && isSpace(*p))
            ++p;
        if (p == end)
            return more(p);
        if (*p == '>') {
            ++p;
            break;
        }
        if (*p == '/') {
            if (p + 1 == end)
                return more(p);
            if (p[1] != '>')
                return Step::GiveUp;
            p += 2;
            empty = true;
            break;
        }
        // An attribute must follow white space: `<c r="A1"t="s">` gives up.
        if (p == gap || !isNameStart(*p) || count == MaxAttributes)
            return Step::GiveUp;
        const char *attribute = p;
        while (p < end && isNameChar(*p))
            ++p;
        const std::string_view key(attribute, std::size_t(p - attribute));
        while (p < end && isSpace(*p))
            ++p;
        if (p < end && *p != '=')
            return Step::GiveUp;
        if (p < end)
            ++p;
        while (p < end && isSpace(*p))
            ++p;
        if (p == end)
            return more(p);
        const char quote = *p;
        if (quote != '"' && quote != '\'')
            return Step::GiveUp;
        const char *value = ++p;
        // References, tabs and line breaks in a value would need decoding or normalizing, so only
        // printable ASCII, ']' and valid UTF-8 are accepted.
        while (p < end && *p != quote) {
            if (static_cast<unsigned char>(*p) >= 0x80) {
                const int n = utf8Length(p, end);
                if (n < 0)
                    return more(p);
                if (n == 0)
                    return Step::GiveUp;
                p += n;
            } else if (isPlain(*p) || *p == ']') {
                ++p;
            } else {
                return Step::GiveUp; // a reference, a line break to normalize, or worse
            }
        }
        if (p == end)
            return more(p);
        // Duplicate attribute names give up. The quadratic check is bounded by MaxAttributes.
        for (int i = 0; i < count; ++i) {
            if (std::string_view(m_tag.data() + spans[2 * i].first, spans[2 * i].second) == key)
                return Step::GiveUp;
        }
        spans[2 * count] = {m_tag.size(), key.size()};
        m_tag.append(key);
        m_tag.push_back('\0');
        spans[2 * count + 1] = {m_tag.size(), std::size_t(p - value)};
        m_tag.append(value, std::size_t(p - value));
        m_tag.push_back('\0');
        ++count;
        ++p;
    }
    if (m_open.size() >= std::size_t(MaxDepth))
        return Step::GiveUp;
    m_attributes.clear();
    for (int i = 0; i < 2 * count; ++i)
        m_attributes.push_back(m_tag.data() + spans[i].first);
    m_attributes.push_back(nullptr);
    m_pos = p - m_buffer.data();

    // The full prefixed name is kept, so an end tag must match it exactly. local points into the
    // stored copy, which is what endElement gets below.
    m_open.emplace_back(name);
    const char *local = localName(m_open.back().c_str());
    m_handler->startElement(local, m_attributes.data());
    // For `<c/>` the end is delivered right away, unless startElement suspended or gave up. In
    // that case m_pendingEnd makes scan() deliver it next time.
    if (empty) {
        if (m_suspended || m_gaveUp) {
            m_pendingEnd = true;
            return Step::Done;
        }
        m_handler->endElement(local);
        m_open.pop_back();
        m_rootClosed = m_open.empty();
    }
    return Step::Done;
}

XmlScanner::Step XmlScanner::endTag()
{
    const char *begin = m_buffer.data() + m_pos;
    const char *end = m_buffer.data() + m_end;
    const char *p = begin + 2;
    while (p < end && isNameChar(*p))
        ++p;
    const std::string_view name(begin + 2, std::size_t(p - begin - 2));
    while (p < end && isSpace(*p))
        ++p;
    if (p == end)
        return p - begin > MaxTagBytes ? Step::GiveUp : Step::NeedMore;
    // Only the innermost open element may close here. A mismatch, or an end tag with nothing open,
    // gives up.
    if (*p != '>' || m_open.empty() || m_open.back() != name)
        return Step::GiveUp;
    m_pos = p + 1 - m_buffer.data();
    m_handler->endElement(localName(m_open.back().c_str()));
    m_open.pop_back();
    m_rootClosed = m_open.empty();
    return Step::Done;
}

// Delivers text up to markup, a reference, or the end of the buffer. At the buffer's end the part
// already read is delivered and NeedMore is returned, so long text reaches the handler in several
// pieces.
XmlScanner::Step XmlScanner::text()
{
    const char *begin = m_buffer.data() + m_pos;
    const char *end = m_buffer.data() + m_end;
    const char *p = begin;
    Step step = Step::Done;
    for (;;) {
        while (p < end && (isPlain(*p) || *p == '\n' || *p == '\t'))
            ++p;
        if (p == end) {
            step = Step::NeedMore;
            break;
        }
        const char c = *p;
        if (static_cast<unsigned char>(c) >= 0x80) {
            const int n = utf8Length(p, end);
            if (n == 0)
                return Step::GiveUp;
            if (n < 0) {
                step = Step::NeedMore;
                break;
            }
            p += n;
        } else if (c == ']') {
            // Three bytes are needed to rule out "]]>", which XML forbids in text.
            if (end - p < 3) {
                step = Step::NeedMore;
                break;
            }
            if (p[1] == ']' && p[2] == '>')
                return Step::GiveUp;
            ++p;
        } else if (c == '<' || c == '&') {
            break;
        } else {
            // On a give-up the bytes before it are neither delivered nor consumed, so they can all
            // be read again from the same place.
            return Step::GiveUp; // a control character, or a line break to normalize
        }
    }
    if (p > begin)
        m_handler->characters(begin, int(p - begin));
    m_pos = p - m_buffer.data();
    // A Done step stopped at '<' or '&' inside the buffer, so *p is readable. A reference is
    // decoded right away rather than in a later pass.
    if (step == Step::Done && *p == '&' && !m_gaveUp)
        return reference(p);
    return step;
}

XmlScanner::Step XmlScanner::reference(const char *&p)
{
    const char *end = m_buffer.data() + m_end;
    const char *semicolon = p + 1;
    // The search stops after at most 11 characters, which is enough for the longest allowed form,
    // "&#x10FFFF;".
    while (semicolon < end && *semicolon != ';' && semicolon - p < 12)
        ++semicolon;
    if (semicolon == end)
        return Step::NeedMore;
    if (*semicolon != ';')
        return Step::GiveUp;
    const std::string_view name(p + 1, std::size_t(semicolon - p - 1));
    char32_t code = 0;
    // Only the five predefined entities and numeric references are decoded; any other name gives
    // up.
    if (name == "lt") {
        code = '<';
    } else if (name == "gt") {
        code = '>';
    } else if (name == "amp") {
        code = '&';
    } else if (name == "quot") {
        code = '"';
    } else if (name == "apos") {
        code = '\'';
    } else if (name.size() >= 2 && name[0] == '#') {
        const bool hex = name[1] == 'x';
        const std::string_view digits = name.substr(hex ? 2 : 1);
        if (digits.empty())
            return Step::GiveUp;
        for (char d : digits) {
            int value = -1;
            if (d >= '0' && d <= '9')
                value = d - '0';
            else if (hex && (d | 0x20) >= 'a' && (d | 0x20) <= 'f')
                value = (d | 0x20) - 'a' + 10;
            if (value < 0)
                return Step::GiveUp;
            code = code * (hex ? 16 : 10) + char32_t(value);
            // Past the last code point, before more digits could wrap around.
            if (code > 0x10FFFF)
                return Step::GiveUp;
        }
        // The characters XML allows: tab, line feed, carriage return, and the printable ranges
        // without surrogates, U+FFFE or U+FFFF.
        const bool allowed =
            code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code <= 0xD7FF) ||
            (code >= 0xE000 && code <= 0xFFFD) || (code >= 0x10000 && code <= 0x10FFFF);
        if (!allowed)
            return Step::GiveUp;
    } else {
        return Step::GiveUp;
    }
    char utf8[4];
    int length = 0;
    // Encodes the code point as UTF-8. Worked example: "&#233;" gives 0xE9, which is 0xC0 | 3 and
    // then 0x80 | 0x29, that is C3 A9.
    if (code < 0x80) {
        utf8[length++] = char(code);
    } else if (code < 0x800) {
        utf8[length++] = char(0xC0 | (code >> 6));
        utf8[length++] = char(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        utf8[length++] = char(0xE0 | (code >> 12));
        utf8[length++] = char(0x80 | ((code >> 6) & 0x3F));
        utf8[length++] = char(0x80 | (code & 0x3F));
    } else {
        utf8[length++] = char(0xF0 | (code >> 18));
        utf8[length++] = char(0x80 | ((code >> 12) & 0x3F));
        utf8[length++] = char(0x80 | ((code >> 6) & 0x3F));
        utf8[length++] = char(0x80 | (code & 0x3F));
    }
    m_pos = semicolon + 1 - m_buffer.data();
    m_handler->characters(utf8, length);
    return Step::Done;
}
