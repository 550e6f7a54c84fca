#pragma once

#include <QByteArray>

class Document;

// word/document.xml of a document: its paragraphs, tables and page layout.
QByteArray documentXml(const Document &document);
