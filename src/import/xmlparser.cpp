/*
 * Parses one part of the zip archive with expat, a chunk at a time, so that a handler can suspend
 * the parse after each item. All of expat's memory goes through budgetMalloc, budgetRealloc and
 * budgetFree. Each call into expat counts it against the parser's MemoryBudget, named in a
 * thread-local by BudgetScope. Nesting depth, attribute count and the length of an unfinished tag
 * are checked as input arrives, and any DOCTYPE or entity declaration fails the part. parsePart
 * drives one whole part to its end.
 */
#include "import/xmlparser.h"

#include <expat.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

namespace {

// The number of bytes read from the entry and handed to expat in each XML_ParseBuffer call.
constexpr int ChunkSize = 128 * 1024;

// Expat's memory functions take no context, so the parser that calls into expat
// names its budget here for the length of the call, and each block remembers
// the budget it was counted against (the block may be freed on another thread).
thread_local XmlParser::MemoryBudget *t_budget = nullptr;

// Prefixed to each block that expat gets. The alignas(std::max_align_t) makes block + 1 as well
// aligned as malloc's own result, and budgetFree and budgetRealloc step back by one header to find
// the budget and the size.
struct alignas(std::max_align_t) BlockHeader
{
    XmlParser::MemoryBudget *budget;
    std::size_t size;
};

// Sets t_budget for its lifetime and restores the value that was there before. A scope opened
// while another is active therefore leaves the outer budget in place when it ends.
class BudgetScope
{
public:
    explicit BudgetScope(XmlParser::MemoryBudget *budget)
        : m_previous(std::exchange(t_budget, budget))
    {
    }
    ~BudgetScope() { t_budget = m_previous; }
    BudgetScope(const BudgetScope &) = delete;
    BudgetScope &operator=(const BudgetScope &) = delete;

private:
    XmlParser::MemoryBudget *m_previous;
};

// The flag set here is sticky: parse() checks exceeded after each call into expat. For example,
// with 31 MiB used, asking for 2 MiB more fails, because the total would pass the 32 MiB limit.
bool withinBudget(XmlParser::MemoryBudget *budget, qint64 more)
{
    if (budget->used + more <= XmlParser::MaxMemoryBytes)
        return true;
    budget->exceeded = true;
    return false;
}

// Only the requested size is counted; the header's bytes are not. Because t_budget is dereferenced
// without a check, expat may only allocate inside a BudgetScope.
void *budgetMalloc(std::size_t size)
{
    XmlParser::MemoryBudget *budget = t_budget;
    if (!withinBudget(budget, qint64(size)))
        return nullptr;
    auto *block = static_cast<BlockHeader *>(std::malloc(sizeof(BlockHeader) + size));
    if (!block)
        return nullptr;
    *block = {budget, size};
    budget->used += qint64(size);
    return block + 1;
}

void budgetFree(void *pointer)
{
    if (!pointer)
        return;
    // The budget is taken from the block itself, not from t_budget, so a free outside any scope
    // still pays back the right parser.
    auto *block = static_cast<BlockHeader *>(pointer) - 1;
    block->budget->used -= qint64(block->size);
    std::free(block);
}

void *budgetRealloc(void *pointer, std::size_t size)
{
    if (!pointer)
        return budgetMalloc(size);
    auto *block = static_cast<BlockHeader *>(pointer) - 1;
    XmlParser::MemoryBudget *budget = block->budget;
    const qint64 oldSize = qint64(block->size);
    // The check uses the change in size, so shrinking always passes. When realloc fails, the old
    // block is still valid and still counted, as realloc leaves it.
    if (!withinBudget(budget, qint64(size) - oldSize))
        return nullptr;
    block = static_cast<BlockHeader *>(std::realloc(block, sizeof(BlockHeader) + size));
    if (!block)
        return nullptr;
    block->size = size;
    budget->used += qint64(size) - oldSize;
    return block + 1;
}

const XML_Memory_Handling_Suite BudgetSuite = {budgetMalloc, budgetRealloc, budgetFree};

// Drops a namespace prefix: "x:row" becomes "row".
const char *localName(const char *name)
{
    const char *colon = std::strrchr(name, ':');
    return colon ? colon + 1 : name;
}

} // namespace

// Namespace declarations (xmlns, xmlns:x) are skipped. Other names are compared without their
// prefix, so "id" matches "r:id". The first match wins.
const char *attributeValue(const char **attributes, const char *name)
{
    for (; *attributes; attributes += 2) {
        const char *attribute = *attributes;
        if (attribute[0] == 'x' && std::strncmp(attribute, "xmlns", 5) == 0)
            continue;
        if (isName(localName(attribute), name))
            return attributes[1];
    }
    return nullptr;
}

// The parser is created inside a budget scope, so expat's own setup is counted too. If creation
// fails, including from hitting the budget, std::bad_alloc is thrown.
XmlParser::XmlParser(XmlHandler *handler, QString partName)
    : m_handler(handler)
    , m_partName(std::move(partName))
{
    const BudgetScope scope(&m_budget);
    m_parser = XML_ParserCreate_MM(nullptr, &BudgetSuite, nullptr);
    if (!m_parser)
        throw std::bad_alloc();
    attach(m_handler, this);
    setUp();
}

XmlParser::~XmlParser()
{
    XML_ParserFree(m_parser);
}

// XML_ParserReset drops the handlers and user data, so reset() must call this again. Parameter
// entities are never parsed.
void XmlParser::setUp()
{
    XML_SetUserData(m_parser, this);
    XML_SetElementHandler(m_parser, onStart, onEnd);
    XML_SetCharacterDataHandler(m_parser, onCharacters);
    XML_SetStartDoctypeDeclHandler(m_parser, onDoctype);
    XML_SetEntityDeclHandler(m_parser, onEntity);
    XML_SetParamEntityParsing(m_parser, XML_PARAM_ENTITY_PARSING_NEVER);
}

// Makes the parser ready to read the document from its first byte again. The caller must hand the
// next parse() a newly opened entry.
void XmlParser::reset()
{
    const BudgetScope scope(&m_budget);
    XML_ParserReset(m_parser, nullptr);
    setUp();
    m_handlerError.clear();
    m_suspended = false;
    m_lastFed = false;
    m_fed = 0;
    m_depth = 0;
}

// Each pass of the loop either resumes a suspended parse or reads up to ChunkSize bytes into
// expat's own buffer and parses them. The call after the last piece has been parsed returns
// Finished.
XmlParser::Status XmlParser::parse(ZipArchive::Entry &entry, QString *error)
{
    const BudgetScope scope(&m_budget);
    // Attaching on every call sends the handler's suspend() and fail() here, even if another
    // XmlSource drove the same handler in between.
    attach(m_handler, this);
    for (;;) {
        XML_Status status = XML_STATUS_ERROR;
        if (m_suspended) {
            m_suspended = false;
            status = XML_ResumeParser(m_parser);
        } else if (m_lastFed) {
            return Status::Finished;
        } else if (void *buffer = XML_GetBuffer(m_parser, ChunkSize)) {
            const qint64 n = entry.read(static_cast<char *>(buffer), ChunkSize, error);
            if (n < 0)
                return Status::Failed;
            // A read of 0 bytes is the end of the entry. expat is told the piece is final, so an
            // unclosed element becomes an error.
            m_lastFed = n == 0;
            m_fed += n;
            status = XML_ParseBuffer(m_parser, int(n), m_lastFed);
        }
        // fail() keeps only the first message, so an error the handler raised earlier still wins
        // over this one.
        if (m_budget.exceeded)
            fail(QStringLiteral("XML 解析所需内存超过 %1 字节（元素名或属性名过多），拒绝读取。")
                     .arg(MaxMemoryBytes));
        // Between pieces of input, expat's current position is where the tag it
        // has not finished yet starts.
        const XML_Index unfinished = XML_GetCurrentByteIndex(m_parser);
        // Worked example: with 600 KiB fed and the unfinished tag starting at 300 KiB, 300 KiB is
        // pending, which is more than 256 KiB, so the parse fails. The check is skipped for the
        // final piece, since there is nothing left to rescan.
        if (status == XML_STATUS_OK && !m_lastFed && unfinished >= 0 &&
            m_fed - unfinished > MaxTokenBytes)
            fail(QStringLiteral("一个 XML 标记超过 %1 字节，拒绝读取。").arg(MaxTokenBytes));
        // The handler's error comes first, because fail() stops expat with an error status too.
        if (status == XML_STATUS_ERROR || failed()) {
            *error = failed()
                         ? QStringLiteral("%1%2").arg(location(), m_handlerError)
                         : QStringLiteral("%1XML 有误：%2")
                               .arg(location(),
                                    QString::fromUtf8(XML_ErrorString(XML_GetErrorCode(m_parser))));
            return Status::Failed;
        }
        if (status == XML_STATUS_SUSPENDED) {
            m_suspended = true;
            return Status::Suspended;
        }
    }
}

// expat counts lines from 1 and columns from 0, hence the + 1.
QString XmlParser::location() const
{
    return QStringLiteral("部件 %1 第 %2 行第 %3 列：")
        .arg(m_partName)
        .arg(XML_GetCurrentLineNumber(m_parser))
        .arg(XML_GetCurrentColumnNumber(m_parser) + 1);
}

void XmlSource::attach(XmlHandler *handler, XmlSource *source)
{
    handler->m_source = source;
}

void XmlHandler::suspend()
{
    m_source->suspend();
}

void XmlHandler::fail(const QString &message)
{
    m_source->fail(message);
}

void XmlParser::suspend()
{
    // XML_TRUE makes the stop resumable; fail() passes XML_FALSE, so expat can't go on after it.
    XML_StopParser(m_parser, XML_TRUE);
}

void XmlParser::fail(const QString &message)
{
    if (failed())
        return;
    m_handlerError = message;
    XML_StopParser(m_parser, XML_FALSE);
}

// Depth is counted even after a failure so that onEnd keeps it balanced. The specified-attribute
// count includes both names and values, hence the doubling. Once failed, the handler gets no more
// callbacks.
void XmlParser::onStart(void *self, const char *name, const char **attributes)
{
    auto *parser = static_cast<XmlParser *>(self);
    if (++parser->m_depth > MaxDepth)
        parser->fail(QStringLiteral("元素嵌套超过 %1 层。").arg(MaxDepth));
    else if (XML_GetSpecifiedAttributeCount(parser->m_parser) > 2 * MaxAttributes)
        parser->fail(QStringLiteral("一个元素的属性超过 %1 个。").arg(MaxAttributes));
    if (!parser->failed())
        parser->m_handler->startElement(localName(name), attributes);
}

void XmlParser::onEnd(void *self, const char *name)
{
    auto *parser = static_cast<XmlParser *>(self);
    --parser->m_depth;
    if (!parser->failed())
        parser->m_handler->endElement(localName(name));
}

void XmlParser::onCharacters(void *self, const char *data, int length)
{
    auto *parser = static_cast<XmlParser *>(self);
    if (!parser->failed())
        parser->m_handler->characters(data, length);
}

// Any document type declaration fails the part, whatever it holds. onEntity catches entity
// declarations the same way.
void XmlParser::onDoctype(void *self, const char *, const char *, const char *, int)
{
    static_cast<XmlParser *>(self)->fail(QStringLiteral("含有文档类型声明（DOCTYPE），拒绝读取。"));
}

void XmlParser::onEntity(void *self, const char *, int, const char *, int, const char *,
                         const char *, const char *, const char *)
{
    static_cast<XmlParser *>(self)->fail(QStringLiteral("含有实体声明，拒绝读取。"));
}

std::unique_ptr<ZipArchive::Entry> openPart(ZipArchive &zip, const QString &partName,
                                            QString *error)
{
    const qint64 index = zip.locate(partName);
    if (index < 0) {
        *error = QStringLiteral("缺少部件 %1。").arg(partName);
        return nullptr;
    }
    return zip.openEntry(index, error);
}

// Any suspension the handler asks for is resumed right away, because here the whole part is wanted
// in one go.
bool parsePart(ZipArchive &zip, const QString &partName, XmlHandler *handler, QString *error)
{
    const auto entry = openPart(zip, partName, error);
    if (!entry)
        return false;
    XmlParser parser(handler, partName);
    XmlParser::Status status;
    do
        status = parser.parse(*entry, error);
    while (status == XmlParser::Status::Suspended);
    return status == XmlParser::Status::Finished;
}
