#include "import/xmlparser.h"

#include <expat.h>

#include <cstring>

namespace {

constexpr int ChunkSize = 64 * 1024;

const char *localName(const char *name)
{
    const char *colon = std::strrchr(name, ':');
    return colon ? colon + 1 : name;
}

} // namespace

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

XmlParser::XmlParser(XmlHandler *handler, QString partName)
    : m_parser(XML_ParserCreate(nullptr))
    , m_handler(handler)
    , m_partName(std::move(partName))
{
    m_handler->m_parser = this;
    setUp();
}

XmlParser::~XmlParser()
{
    XML_ParserFree(m_parser);
}

void XmlParser::setUp()
{
    XML_SetUserData(m_parser, this);
    XML_SetElementHandler(m_parser, onStart, onEnd);
    XML_SetCharacterDataHandler(m_parser, onCharacters);
    XML_SetStartDoctypeDeclHandler(m_parser, onDoctype);
    XML_SetEntityDeclHandler(m_parser, onEntity);
    XML_SetParamEntityParsing(m_parser, XML_PARAM_ENTITY_PARSING_NEVER);
}

void XmlParser::reset()
{
    XML_ParserReset(m_parser, nullptr);
    setUp();
    m_handlerError.clear();
    m_suspended = false;
    m_lastFed = false;
}

XmlParser::Status XmlParser::parse(ZipArchive::Entry &entry, QString *error)
{
    for (;;) {
        XML_Status status;
        if (m_suspended) {
            m_suspended = false;
            status = XML_ResumeParser(m_parser);
        } else if (m_lastFed) {
            return Status::Finished;
        } else {
            void *buffer = XML_GetBuffer(m_parser, ChunkSize);
            if (!buffer) {
                *error = QStringLiteral("%1：内存不足。").arg(m_partName);
                return Status::Failed;
            }
            const qint64 n = entry.read(static_cast<char *>(buffer), ChunkSize, error);
            if (n < 0)
                return Status::Failed;
            m_lastFed = n == 0;
            status = XML_ParseBuffer(m_parser, int(n), m_lastFed);
        }
        if (status == XML_STATUS_ERROR) {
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

QString XmlParser::location() const
{
    return QStringLiteral("部件 %1 第 %2 行第 %3 列：")
        .arg(m_partName)
        .arg(XML_GetCurrentLineNumber(m_parser))
        .arg(XML_GetCurrentColumnNumber(m_parser) + 1);
}

void XmlHandler::suspend()
{
    m_parser->suspend();
}

void XmlHandler::fail(const QString &message)
{
    m_parser->fail(message);
}

void XmlParser::suspend()
{
    XML_StopParser(m_parser, XML_TRUE);
}

void XmlParser::fail(const QString &message)
{
    if (failed())
        return;
    m_handlerError = message;
    XML_StopParser(m_parser, XML_FALSE);
}

void XmlParser::onStart(void *self, const char *name, const char **attributes)
{
    auto *parser = static_cast<XmlParser *>(self);
    if (!parser->failed())
        parser->m_handler->startElement(localName(name), attributes);
}

void XmlParser::onEnd(void *self, const char *name)
{
    auto *parser = static_cast<XmlParser *>(self);
    if (!parser->failed())
        parser->m_handler->endElement(localName(name));
}

void XmlParser::onCharacters(void *self, const char *data, int length)
{
    auto *parser = static_cast<XmlParser *>(self);
    if (!parser->failed())
        parser->m_handler->characters(data, length);
}

void XmlParser::onDoctype(void *self, const char *, const char *, const char *, int)
{
    static_cast<XmlParser *>(self)->fail(QStringLiteral("含有文档类型声明（DOCTYPE），拒绝读取。"));
}

void XmlParser::onEntity(void *self, const char *, int, const char *, int, const char *,
                         const char *, const char *, const char *)
{
    static_cast<XmlParser *>(self)->fail(QStringLiteral("含有实体声明，拒绝读取。"));
}

bool parsePart(ZipArchive &zip, const QString &partName, XmlHandler *handler, QString *error)
{
    const qint64 index = zip.locate(partName);
    if (index < 0) {
        *error = QStringLiteral("缺少部件 %1。").arg(partName);
        return false;
    }
    const auto entry = zip.openEntry(index, error);
    if (!entry)
        return false;
    XmlParser parser(handler, partName);
    XmlParser::Status status;
    do
        status = parser.parse(*entry, error);
    while (status == XmlParser::Status::Suspended);
    return status == XmlParser::Status::Finished;
}
