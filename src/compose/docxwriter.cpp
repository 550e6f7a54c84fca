/*
 * Packs a Document into a .docx zip package in memory with libzip, then writes it to disk.
 * buildPackage fills an in-memory zip source with the fixed XML parts, the body from documentXml,
 * an optional footer and the pictures, then reads the finished archive back into a QByteArray.
 * writeDocx hands that buffer to writeFileAtomically. writeDocxFiles builds and stages every
 * package before committing any, so a failure before the renames leaves the folder as it was. The
 * zip sources point at their entries' bytes rather than copying them, so each buffer must outlive
 * zip_close.
 */
#include "compose/docxwriter.h"

#include "compose/atomicfile.h"
#include "compose/document.h"
#include "compose/docxbody.h"

#include <QFile>
#include <QStringList>

#include <zip.h>

#include <algorithm>
#include <memory>

namespace {

// Left open without its closing </Types>: buildPackage appends the footer override when page
// numbers are on, one Default per picture type, and the closing tag.
const char ContentTypesXml[] =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/><Override PartName="/word/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml"/><Override PartName="/word/settings.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.settings+xml"/>)";

// Added only together with FooterRelationship and the word/footer1.xml entry, all under the same
// pageNumbers() flag, so the three parts of the package agree.
const char FooterContentType[] =
    R"(<Override PartName="/word/footer1.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.footer+xml"/>)";

// Complete as it stands: the package root's single relationship, pointing at word/document.xml.
const char PackageRelsXml[] =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/></Relationships>)";

// Left open like ContentTypesXml: rId1 and rId2 are fixed here, rId3 is the footer when present,
// and picture relationships and the closing tag follow.
const char DocumentRelsXml[] =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/><Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/settings" Target="settings.xml"/>)";

const char FooterRelationship[] =
    R"(<Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/footer" Target="footer1.xml"/>)";

// Document defaults: 宋体/Times New Roman 10.5 pt (五号), single spacing, no
// space after paragraphs, Chinese as the East Asian language.
const char StylesXml[] =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<w:styles xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:ascii="Times New Roman" w:hAnsi="Times New Roman" w:eastAsia="宋体" w:cs="Times New Roman"/><w:kern w:val="2"/><w:sz w:val="21"/><w:szCs w:val="21"/><w:lang w:val="en-US" w:eastAsia="zh-CN" w:bidi="ar-SA"/></w:rPr></w:rPrDefault><w:pPrDefault><w:pPr><w:spacing w:after="0" w:line="240" w:lineRule="auto"/></w:pPr></w:pPrDefault></w:docDefaults><w:style w:type="paragraph" w:default="1" w:styleId="Normal"><w:name w:val="Normal"/><w:qFormat/></w:style><w:style w:type="character" w:default="1" w:styleId="DefaultParagraphFont"><w:name w:val="Default Paragraph Font"/><w:uiPriority w:val="1"/><w:semiHidden/><w:unhideWhenUsed/></w:style></w:styles>)";

// compatibilityMode 15 keeps Word out of compatibility mode; default tab
// stops every two characters of 五号 (21 pt), as in a Chinese Word.
const char SettingsXml[] =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<w:settings xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:defaultTabStop w:val="420"/><w:characterSpacingControl w:val="compressPunctuation"/><w:compat><w:compatSetting w:name="compatibilityMode" w:uri="http://schemas.microsoft.com/office/word" w:val="15"/></w:compat><w:themeFontLang w:val="en-US" w:eastAsia="zh-CN"/></w:settings>)";

// "第 X 页 共 Y 页" in 小五, centred; Word and LibreOffice fill in the fields.
const char FooterXml[] =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<w:ftr xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:p><w:pPr><w:jc w:val="center"/><w:rPr><w:sz w:val="18"/></w:rPr></w:pPr><w:r><w:rPr><w:sz w:val="18"/></w:rPr><w:t xml:space="preserve">第 </w:t></w:r><w:r><w:rPr><w:sz w:val="18"/></w:rPr><w:fldChar w:fldCharType="begin"/></w:r><w:r><w:rPr><w:sz w:val="18"/></w:rPr><w:instrText xml:space="preserve"> PAGE </w:instrText></w:r><w:r><w:rPr><w:sz w:val="18"/></w:rPr><w:fldChar w:fldCharType="separate"/></w:r><w:r><w:rPr><w:sz w:val="18"/></w:rPr><w:t>1</w:t></w:r><w:r><w:rPr><w:sz w:val="18"/></w:rPr><w:fldChar w:fldCharType="end"/></w:r><w:r><w:rPr><w:sz w:val="18"/></w:rPr><w:t xml:space="preserve"> 页 共 </w:t></w:r><w:r><w:rPr><w:sz w:val="18"/></w:rPr><w:fldChar w:fldCharType="begin"/></w:r><w:r><w:rPr><w:sz w:val="18"/></w:rPr><w:instrText xml:space="preserve"> NUMPAGES </w:instrText></w:r><w:r><w:rPr><w:sz w:val="18"/></w:rPr><w:fldChar w:fldCharType="separate"/></w:r><w:r><w:rPr><w:sz w:val="18"/></w:rPr><w:t>1</w:t></w:r><w:r><w:rPr><w:sz w:val="18"/></w:rPr><w:fldChar w:fldCharType="end"/></w:r><w:r><w:rPr><w:sz w:val="18"/></w:rPr><w:t xml:space="preserve"> 页</w:t></w:r></w:p></w:ftr>)";

// zip_discard drops an unfinished archive without writing it, so every early return leaves nothing
// half-built; after a successful zip_close the pointer is released instead.
struct ZipCloser
{
    void operator()(zip_t *archive) const { zip_discard(archive); }
};

// Drops the reference that buffer holds, which zip_source_keep keeps separate from the archive's
// own.
struct SourceFreer
{
    void operator()(zip_source_t *source) const { zip_source_free(source); }
};

QString zipErrorText(zip_error_t *error)
{
    return QString::fromLocal8Bit(zip_error_strerror(error));
}

// The source is created with freep 0, so it reads data in place and never frees it; the caller
// keeps data alive until zip_close.
bool addEntry(zip_t *archive, const char *name, const QByteArray &data, QString *error)
{
    zip_source_t *source = zip_source_buffer(archive, data.constData(), data.size(), 0);
    if (!source) {
        if (error)
            *error = zipErrorText(zip_get_error(archive));
        return false;
    }
    const zip_int64_t index = zip_file_add(archive, name, source, 0);
    // zip_file_add takes the source only when it succeeds, so on failure it is freed here to avoid
    // a leak.
    if (index < 0) {
        zip_source_free(source);
        if (error)
            *error = zipErrorText(zip_get_error(archive));
        return false;
    }
    // A fixed date (1 Jan 2020, DOS format) keeps equal papers byte for byte equal.
    const zip_uint16_t dosTime = 0;
    // Year in bits 9–15 counted from 1980, month in bits 5–8, day in bits 0–4: 40<<9 = 20480, plus
    // 32, plus 1 gives 20513; a dosTime of 0 is midnight.
    const zip_uint16_t dosDate = ((2020 - 1980) << 9) | (1 << 5) | 1;
    // The entry was already added and its source belongs to the archive, so nothing is freed here;
    // discarding the archive cleans it up.
    if (zip_file_set_dostime(archive, index, dosTime, dosDate, 0) < 0) {
        if (error)
            *error = zipErrorText(zip_get_error(archive));
        return false;
    }
    return true;
}

// One Default per picture type the document holds, in a fixed order.
QByteArray imageContentTypes(const Document &document)
{
    QByteArray types;
    // The fixed list and order keep the XML identical for documents holding the same picture
    // types, whatever order their pictures come in.
    for (const char *type : {"bmp", "gif", "jpeg", "png"}) {
        const bool used = std::any_of(
            document.images().cbegin(), document.images().cend(),
            [&](const Document::Image &image) { return image.type == QLatin1StringView(type); });
        if (used)
            types += "<Default Extension=\"" +
                     QByteArray(type == QByteArrayView("jpeg") ? "jpg" : type) +
                     "\" ContentType=\"image/" + type + "\"/>";
    }
    return types;
}

QByteArray imageRelationships(const Document &document)
{
    QByteArray relationships;
    // Index i pairs imageRelationship(i) with imagePart(i), the same pairing documentXml relies
    // on; targets are relative to word/, where document.xml lives.
    for (qsizetype i = 0; i < document.images().size(); ++i)
        relationships += "<Relationship Id=\"" + imageRelationship(i) +
                         "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                         "relationships/image\" Target=\"" +
                         imagePart(document, i) + "\"/>";
    return relationships;
}

// Builds the whole package in memory; the file is written in one piece after.
bool buildPackage(const Document &document, QByteArray *package, QString *error)
{
    zip_error_t zipError;
    zip_error_init(&zipError);
    // An empty, growable in-memory source; ZIP_TRUNCATE below starts a fresh archive in it.
    std::unique_ptr<zip_source_t, SourceFreer> buffer(
        zip_source_buffer_create(nullptr, 0, 0, &zipError));
    if (!buffer) {
        if (error)
            *error = zipErrorText(&zipError);
        zip_error_fini(&zipError);
        return false;
    }
    // The extra reference lets the buffer survive zip_close, which drops the archive's reference,
    // so the finished zip can still be read from it.
    zip_source_keep(buffer.get()); // the archive frees its reference on close
    std::unique_ptr<zip_t, ZipCloser> archive(
        zip_open_from_source(buffer.get(), ZIP_TRUNCATE, &zipError));
    if (!archive) {
        // The archive never took this source, so the extra reference is dropped by hand; the
        // unique_ptr drops the other one.
        zip_source_free(buffer.get()); // the reference kept for the archive
        if (error)
            *error = zipErrorText(&zipError);
        zip_error_fini(&zipError);
        return false;
    }
    zip_error_fini(&zipError);

    // The entries' data must live until zip_close.
    const bool footer = document.pageNumbers();
    // Example: page numbers on and one png picture give ContentTypesXml, the footer override, the
    // png Default and "</Types>".
    const QByteArray contentTypes = QByteArray(ContentTypesXml) +
                                    (footer ? FooterContentType : "") +
                                    imageContentTypes(document) + "</Types>";
    const QByteArray packageRels(PackageRelsXml);
    const QByteArray documentRels = QByteArray(DocumentRelsXml) +
                                    (footer ? FooterRelationship : "") +
                                    imageRelationships(document) + "</Relationships>";
    const QByteArray documentPart = documentXml(document);
    const QByteArray styles(StylesXml);
    const QByteArray settings(SettingsXml);
    const QByteArray footerPart(FooterXml);
    // The chain stops at the first failing entry and keeps its error; returning discards the
    // archive through ZipCloser.
    if (!addEntry(archive.get(), "[Content_Types].xml", contentTypes, error) ||
        !addEntry(archive.get(), "_rels/.rels", packageRels, error) ||
        !addEntry(archive.get(), "word/_rels/document.xml.rels", documentRels, error) ||
        !addEntry(archive.get(), "word/document.xml", documentPart, error) ||
        !addEntry(archive.get(), "word/styles.xml", styles, error) ||
        !addEntry(archive.get(), "word/settings.xml", settings, error) ||
        (footer && !addEntry(archive.get(), "word/footer1.xml", footerPart, error)))
        return false;
    QList<QByteArray> imageNames; // live until zip_close, as the data
    for (qsizetype i = 0; i < document.images().size(); ++i) {
        imageNames.append("word/" + imagePart(document, i));
        if (!addEntry(archive.get(), imageNames.last().constData(), document.images()[i].bytes,
                      error))
            return false;
    }
    // zip_close writes the archive into buffer; on failure the archive still exists, its error is
    // read from it, and the unique_ptr discards it.
    if (zip_close(archive.get()) < 0) {
        if (error)
            *error = zipErrorText(zip_get_error(archive.get()));
        return false;
    }
    // After a successful zip_close the archive is already freed, so the pointer is let go without
    // zip_discard.
    archive.release();

    zip_source_t *source = buffer.get();
    zip_stat_t stat;
    // The buffer is reopened for reading; its size is the length of the zip that zip_close wrote.
    if (zip_source_stat(source, &stat) < 0 || zip_source_open(source) < 0) {
        if (error)
            *error = zipErrorText(zip_source_error(source));
        return false;
    }
    package->resize(qsizetype(stat.size));
    const zip_int64_t read = zip_source_read(source, package->data(), stat.size);
    zip_source_close(source);
    // A short read counts as a failure, so a partial package is never returned as success.
    if (read != zip_int64_t(stat.size)) {
        if (error)
            *error = zipErrorText(zip_source_error(source));
        return false;
    }
    return true;
}

} // namespace

bool writeDocx(const Document &document, const QString &path, QString *error)
{
    QString ignored;
    // Callees always have somewhere to write, even when the caller passed no error pointer.
    QString &message = error ? *error : ignored;
    QByteArray package;
    if (!buildPackage(document, &package, &message))
        return false;

    return writeFileAtomically(path, package, &message);
}

std::optional<qsizetype> writeDocxFiles(const QList<DocxFile> &files, QString *error)
{
    QString ignored;
    QString &message = error ? *error : ignored;
    QStringList staged;
    // Removes every temporary still listed and returns the failing index, so any early return
    // cleans up what was staged.
    const auto failAt = [&](qsizetype index) {
        for (const QString &temporary : std::as_const(staged))
            QFile::remove(temporary);
        return std::optional<qsizetype>(index);
    };
    // First phase: build and stage every file, so a failure at index i (for example a full disk)
    // removes the temporaries of files 0 to i−1 and replaces nothing.
    for (qsizetype i = 0; i < files.size(); ++i) {
        QByteArray package;
        if (!buildPackage(*files[i].document, &package, &message))
            return failAt(i);
        const QString temporary = stageFile(files[i].path, package, &message);
        if (temporary.isEmpty())
            return failAt(i);
        staged << temporary;
    }
    // Renames seldom fail once the files are written; one that does leaves the
    // files before it replaced, the ones after it untouched.
    for (qsizetype i = 0; i < files.size(); ++i) {
        if (!commitStagedFile(staged[i], files[i].path, &message)) {
            // Files before i were already renamed into place, so only the temporaries after i are
            // removed; with three files and index 1 failing, only the third temporary is deleted
            // and 1 is returned.
            staged = staged.mid(i + 1);
            return failAt(i);
        }
    }
    // No index means every file was renamed into place.
    return std::nullopt;
}
