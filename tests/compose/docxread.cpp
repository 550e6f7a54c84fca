#include "docxread.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>
#include <QXmlStreamReader>

#include <zip.h>

QString DocxParagraph::text() const
{
    QString joined;
    for (const DocxRun &run : runs)
        joined += run.text;
    return joined;
}

std::optional<QByteArray> readZipEntry(const QString &path, const char *name)
{
    int errorCode = 0;
    zip_t *archive =
        zip_open(path.toLocal8Bit().constData(), ZIP_RDONLY | ZIP_CHECKCONS, &errorCode);
    if (!archive)
        return std::nullopt;
    std::optional<QByteArray> data;
    zip_stat_t stat;
    if (zip_stat(archive, name, 0, &stat) == 0) {
        if (zip_file_t *file = zip_fopen(archive, name, 0)) {
            QByteArray bytes(qsizetype(stat.size), Qt::Uninitialized);
            if (zip_fread(file, bytes.data(), stat.size) == zip_int64_t(stat.size))
                data = bytes;
            zip_fclose(file);
        }
    }
    zip_close(archive);
    return data;
}

namespace {

void readRunProperties(QXmlStreamReader &xml, DocxRun &run)
{
    while (xml.readNextStartElement()) {
        const auto attributes = xml.attributes();
        if (xml.name() == u"rFonts") {
            run.asciiFont = attributes.value(QLatin1StringView("w:ascii")).toString();
            run.eastAsiaFont = attributes.value(QLatin1StringView("w:eastAsia")).toString();
        } else if (xml.name() == u"sz") {
            run.halfPoints = attributes.value(QLatin1StringView("w:val")).toInt();
        } else if (xml.name() == u"b") {
            const auto value = attributes.value(QLatin1StringView("w:val"));
            run.bold = value.isEmpty() || value == u"1" || value == u"true";
        } else if (xml.name() == u"i") {
            run.italic = true;
        } else if (xml.name() == u"strike") {
            run.strike = true;
        } else if (xml.name() == u"u") {
            run.underline = attributes.value(QLatin1StringView("w:val")).toString();
        } else if (xml.name() == u"color") {
            run.color = attributes.value(QLatin1StringView("w:val")).toString();
        }
        xml.skipCurrentElement();
    }
}

void readParagraphProperties(QXmlStreamReader &xml, DocxParagraph &paragraph)
{
    while (xml.readNextStartElement()) {
        if (xml.name() == u"jc") {
            paragraph.alignment = xml.attributes().value(QLatin1StringView("w:val")).toString();
        } else if (xml.name() == u"pageBreakBefore") {
            paragraph.pageBreakBefore = true;
        } else if (xml.name() == u"spacing") {
            paragraph.lineSpacing = xml.attributes().value(QLatin1StringView("w:line")).toInt();
        } else if (xml.name() == u"tabs") {
            while (xml.readNextStartElement()) {
                paragraph.tabStops.append(
                    xml.attributes().value(QLatin1StringView("w:pos")).toInt());
                xml.skipCurrentElement();
            }
            continue;
        } else if (xml.name() == u"rPr") {
            readRunProperties(xml, paragraph.mark);
            continue;
        }
        xml.skipCurrentElement();
    }
}

DocxRun readRun(QXmlStreamReader &xml)
{
    DocxRun run;
    while (xml.readNextStartElement()) {
        if (xml.name() == u"rPr") {
            readRunProperties(xml, run);
        } else if (xml.name() == u"t") {
            run.text += xml.readElementText();
        } else {
            if (xml.name() == u"tab")
                run.text += u'\t';
            else if (xml.name() == u"br")
                run.text += u'\n';
            xml.skipCurrentElement();
        }
    }
    return run;
}

DocxParagraph readParagraph(QXmlStreamReader &xml)
{
    DocxParagraph paragraph;
    while (xml.readNextStartElement()) {
        if (xml.name() == u"pPr")
            readParagraphProperties(xml, paragraph);
        else if (xml.name() == u"r")
            paragraph.runs.append(readRun(xml));
        else
            xml.skipCurrentElement();
    }
    return paragraph;
}

} // namespace

std::optional<QList<DocxParagraph>> parseDocumentXml(const QByteArray &data, QString *error)
{
    QList<DocxParagraph> paragraphs;
    QXmlStreamReader xml(data);
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == u"p")
            paragraphs.append(readParagraph(xml));
    }
    if (xml.hasError()) {
        *error = xml.errorString();
        return std::nullopt;
    }
    return paragraphs;
}

std::optional<QList<DocxParagraph>> readDocxParagraphs(const QString &path, QString *error)
{
    const auto data = readZipEntry(path, "word/document.xml");
    if (!data) {
        *error = QStringLiteral("no word/document.xml in ") + path;
        return std::nullopt;
    }
    return parseDocumentXml(*data, error);
}

QList<QHash<QString, QString>> elementAttributes(const QByteArray &data, QStringView name)
{
    QList<QHash<QString, QString>> found;
    QXmlStreamReader xml(data);
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement() || xml.name() != name)
            continue;
        QHash<QString, QString> attributes;
        for (const QXmlStreamAttribute &attribute : xml.attributes())
            attributes.insert(attribute.qualifiedName().toString(), attribute.value().toString());
        found.append(attributes);
    }
    return found;
}

QList<QList<QStringList>> readTables(const QByteArray &data)
{
    QList<QList<QStringList>> tables;
    QXmlStreamReader xml(data);
    bool inTable = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isEndElement() && xml.name() == u"tbl")
            inTable = false;
        if (!xml.isStartElement())
            continue;
        if (xml.name() == u"tbl") {
            tables.append(QList<QStringList>());
            inTable = true;
        } else if (inTable && xml.name() == u"tr") {
            tables.last().append(QStringList());
        } else if (inTable && xml.name() == u"tc") {
            tables.last().last().append(QString());
        } else if (inTable && xml.name() == u"t") {
            tables.last().last().last() += xml.readElementText();
        }
    }
    return tables;
}

std::optional<QString> convertWithLibreOffice(const QString &file, const QString &format,
                                              const QString &outDir, QString *error)
{
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty()) {
        *error = QStringLiteral("soffice not found");
        return std::nullopt;
    }
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(soffice, {QStringLiteral("-env:UserInstallation=") +
                                QUrl::fromLocalFile(outDir + QStringLiteral("/profile")).toString(),
                            QStringLiteral("--headless"), QStringLiteral("--convert-to"), format,
                            QStringLiteral("--outdir"), outDir, file});
    if (!process.waitForFinished(180000)) {
        process.kill();
        *error = QStringLiteral("soffice did not finish: ") + process.errorString();
        return std::nullopt;
    }
    const QString extension = format.section(u':', 0, 0);
    const QString converted = outDir + u'/' + QFileInfo(file).completeBaseName() + u'.' + extension;
    if (!QFileInfo::exists(converted)) {
        *error = QStringLiteral("soffice converted nothing: ") +
                 QString::fromLocal8Bit(process.readAll());
        return std::nullopt;
    }
    return converted;
}
