#pragma once

#include <QByteArray>

class Document;

// word/document.xml of a document: its paragraphs, tables and page layout.
QByteArray documentXml(const Document &document);

// Picture n of the document (Document::images()) is the part "word/" +
// imagePart(n), related to the document as imageRelationship(n).
QByteArray imagePart(const Document &document, qsizetype index);
QByteArray imageRelationship(qsizetype index);
