/*
 * Finds the pictures a sheet shows and loads their bytes on demand. PicturesHandler walks a
 * drawing part or the cell-images part and keeps one FoundPicture per anchor or cellImage that
 * holds a pic with a blip. readPictures pairs those with the part's relationships, so each blip's
 * embed id leads to a media part. SheetPictures::read does this for the sheet's drawing, keyed by
 * 1-based row, and for the workbook's cell-images part, keyed by the cNvPr name a DISPIMG value
 * refers to. PictureCache::load then reads and sniffs each media part once, keeps results under a
 * byte cap, and charges the archive again whenever a kept picture is served.
 */
#include "import/xlsxpictures.h"

#include "bank/picturedata.h"
#include "import/xmlparser.h"

#include <algorithm>

namespace {

// One picture as the handler sees it. Row and column stay -1 when the holder has no from position,
// and the offsets and size are the drawing's raw integers.
struct FoundPicture
{
    int row = -1; // from 0, as the drawing counts
    int column = -1;
    qint64 rowOffset = 0;
    qint64 columnOffset = 0;
    QString name; // cNvPr's: a cell image's id
    // The relationship id of the blip. When it is empty the holder yields no picture.
    QString embed;
    qint64 cx = 0;
    qint64 cy = 0;
};

// The pictures of a drawing part (in twoCellAnchor or oneCellAnchor) or of the
// cell-images part (in cellImage). Groups, shapes and charts are passed over.
class PicturesHandler : public XmlHandler
{
public:
    explicit PicturesHandler(QList<FoundPicture> *result)
        : m_result(result)
    {
    }

    void startElement(const char *name, const char **attributes) override
    {
        // Inside a Fallback, every start and end is only counted. The counter returns to zero at
        // the Fallback's own end, so none of the alternate content is collected.
        if (m_fallback > 0 || isName(name, "Fallback")) {
            ++m_fallback; // the same content once more, for older programs
            return;
        }
        if (isName(name, "twoCellAnchor") || isName(name, "oneCellAnchor") ||
            isName(name, "cellImage")) {
            // Each holder starts from a blank record. m_hasPicture stays false until a pic element
            // appears, which leaves out holders that carry only shapes or charts.
            m_current = FoundPicture();
            m_inHolder = true;
            m_hasPicture = false;
            return;
        }
        if (!m_inHolder)
            return;
        // Only the col, row, colOff and rowOff under from are captured, so a twoCellAnchor's to
        // position never overwrites the top left corner.
        if (isName(name, "from")) {
            m_inFrom = true;
        } else if (m_inFrom && (isName(name, "col") || isName(name, "row") ||
                                isName(name, "colOff") || isName(name, "rowOff"))) {
            // The element name is kept so that the matching end element knows which field the
            // collected text fills.
            m_capture = name;
            m_text.clear();
        } else if (isName(name, "pic")) {
            m_hasPicture = true;
        } else if (isName(name, "cNvPr") && m_hasPicture) {
            // The name is taken only after a pic has opened, so the non-visual name of another
            // kind of object does not become a cell image's id.
            m_current.name = QString::fromUtf8(attributeValue(attributes, "name"));
        } else if (isName(name, "blip") && m_hasPicture) {
            m_current.embed = QString::fromUtf8(attributeValue(attributes, "embed"));
        } else if (isName(name, "ext")) {
            // The picture's own size wins over the anchor's; extLst's ext has none.
            const char *cx = attributeValue(attributes, "cx");
            const char *cy = attributeValue(attributes, "cy");
            // A oneCellAnchor's ext comes before its pic and sets the size only while cx is still
            // 0. An ext inside the pic replaces it.
            if (cx && cy && (m_hasPicture || m_current.cx == 0)) {
                m_current.cx = QByteArray(cx).toLongLong();
                m_current.cy = QByteArray(cy).toLongLong();
            }
        }
    }

    void endElement(const char *name) override
    {
        if (m_fallback > 0) {
            --m_fallback;
            return;
        }
        if (!m_capture.empty() && isName(name, m_capture.c_str())) {
            // The text is trimmed and read as a 64-bit integer; text that is not a number gives 0.
            // Row and column are clamped, so the int conversion cannot overflow: a row of 5000000
            // becomes 2097152, and -7 becomes -1.
            const qint64 value = QByteArray::fromStdString(m_text).trimmed().toLongLong();
            if (m_capture == "col")
                m_current.column = int(std::clamp<qint64>(value, -1, 1 << 20));
            else if (m_capture == "row")
                m_current.row = int(std::clamp<qint64>(value, -1, 1 << 21));
            else if (m_capture == "colOff")
                m_current.columnOffset = value;
            else
                m_current.rowOffset = value;
            m_capture.clear();
        } else if (isName(name, "from")) {
            m_inFrom = false;
        } else if (isName(name, "twoCellAnchor") || isName(name, "oneCellAnchor") ||
                   isName(name, "cellImage")) {
            m_inHolder = false;
            // Holders without a pic, or without an embed id, are dropped without an error.
            if (!m_hasPicture || m_current.embed.isEmpty())
                return;
            // Reaching the cap reports an error through fail instead of quietly dropping the rest.
            if (m_result->size() >= SheetPictures::MaxPictures) {
                fail(QStringLiteral("图片超过 %1 张。").arg(SheetPictures::MaxPictures));
                return;
            }
            m_result->append(m_current);
        }
    }

    void characters(const char *data, int length) override
    {
        // Collection stops once 32 bytes are held, which bounds a runaway value. The last chunk
        // appended may take the text past 32.
        if (!m_capture.empty() && m_text.size() < 32)
            m_text.append(data, std::size_t(length));
    }

private:
    QList<FoundPicture> *m_result;
    FoundPicture m_current;
    std::string m_capture;
    std::string m_text;
    int m_fallback = 0;
    bool m_inHolder = false;
    bool m_inFrom = false;
    bool m_hasPicture = false;
};

// The pictures of a part with their media parts resolved through its relationships.
bool readPictures(ZipArchive &zip, const QString &part, QList<FoundPicture> *found,
                  QHash<QString, QString> *media, QString *error)
{
    PicturesHandler handler(found);
    QList<Relationship> relationships;
    // The part is parsed first and its relationships read second; either failing fails the whole
    // read.
    if (!parsePart(zip, part, &handler, error) ||
        !readRelationships(zip, part, &relationships, error))
        return false;
    for (const Relationship &r : std::as_const(relationships)) {
        // Only internal relationships enter media, keyed by id, so an external link never resolves
        // to a media part.
        if (!r.external)
            media->insert(r.id, r.target);
    }
    return true;
}

// Converts the drawing's 0-based row and column to the 1-based ones PlacedPicture uses: row 0 and
// column 2 give row 1 and column 3. Offsets are dropped here; they matter only for sorting.
PlacedPicture placed(const FoundPicture &found, const QString &part)
{
    return {found.row + 1, found.column + 1, part, found.cx, found.cy};
}

} // namespace

bool SheetPictures::read(ZipArchive &zip, const QList<Relationship> &workbookRelationships,
                         const QString &sheetPart, QString *error)
{
    QList<Relationship> sheetRelationships;
    if (!readRelationships(zip, sheetPart, &sheetRelationships, error))
        return false;
    // A drawing relationship whose target is not in the archive is passed over instead of failing
    // the read.
    if (const Relationship *drawing =
            findRelationship(sheetRelationships, QStringLiteral("drawing"));
        drawing && zip.locate(drawing->target) >= 0) {
        QList<FoundPicture> found;
        QHash<QString, QString> media;
        if (!readPictures(zip, drawing->target, &found, &media, error))
            return false;
        // Left to right, and top to bottom within a cell.
        std::stable_sort(found.begin(), found.end(), [](const auto &a, const auto &b) {
            // Column offset sorts before row offset. Pictures with equal keys keep the drawing's
            // order because the sort is stable.
            return std::tie(a.row, a.column, a.columnOffset, a.rowOffset) <
                   std::tie(b.row, b.column, b.columnOffset, b.rowOffset);
        });
        for (const FoundPicture &f : std::as_const(found)) {
            // Pictures without a from position, or whose embed has no internal relationship, are
            // left out. The key is 1-based to match anchoredIn.
            if (f.row >= 0 && f.column >= 0 && media.contains(f.embed))
                m_anchored[f.row + 1].append(placed(f, media.value(f.embed)));
        }
    }

    const Relationship *cellImages =
        findRelationship(workbookRelationships, QStringLiteral("cellImage"));
    // Without a cellImage relationship in the workbook, the usual path is tried. If that part is
    // absent there are no cell images, and read still succeeds.
    const QString cellImagesPart =
        cellImages ? cellImages->target : QStringLiteral("xl/cellimages.xml");
    if (zip.locate(cellImagesPart) >= 0) {
        QList<FoundPicture> found;
        QHash<QString, QString> media;
        if (!readPictures(zip, cellImagesPart, &found, &media, error))
            return false;
        for (const FoundPicture &f : std::as_const(found)) {
            // Cell images are keyed by their cNvPr name. A later duplicate name replaces the
            // earlier one.
            if (!f.name.isEmpty() && media.contains(f.embed))
                m_cellImages.insert(f.name, placed(f, media.value(f.embed)));
        }
    }
    return true;
}

const PlacedPicture *SheetPictures::cellImage(const QString &id) const
{
    const auto it = m_cellImages.constFind(id);
    // The pointer refers into m_cellImages and stays usable only while that hash is unchanged.
    return it == m_cellImages.cend() ? nullptr : &*it;
}

PictureCache::Entry PictureCache::read(ZipArchive &zip, const QString &part)
{
    Entry entry;
    const qint64 index = zip.locate(part);
    if (index < 0) {
        entry.error = QStringLiteral("部件不存在。");
        return entry;
    }
    // On failure openEntry fills entry.error, and the entry goes back with no picture.
    const auto stream = zip.openEntry(index, &entry.error);
    if (!stream)
        return entry;
    QByteArray bytes;
    char buffer[65536];
    for (;;) {
        const qint64 n = stream->read(buffer, sizeof buffer, &entry.error);
        if (n < 0)
            return entry;
        if (n == 0)
            break;
        // One byte over the cap is enough for sniff to refuse it.
        if (bytes.size() > PictureData::MaxBytes)
            break;
        bytes.append(buffer, n);
    }
    // Whether sniff accepts or refuses, the entry is cached by load, so a refused part is never
    // read twice and reports the same error each time.
    entry.picture = PictureData::sniff(bytes, &entry.error);
    return entry;
}

std::optional<Picture> PictureCache::load(ZipArchive &zip, const PlacedPicture &placed,
                                          QString *error)
{
    auto it = m_entries.find(placed.part);
    // A cached picture is charged to the archive again before it is served. A cached refusal skips
    // the charge and returns its stored error below.
    if (it != m_entries.end() && it->picture) {
        // Served again from memory: the bank still gets the bytes once more.
        QString why;
        if (!zip.charge(placed.part, it->picture->bytes.size(), &why)) {
            *error = QStringLiteral("图片 %1：%2").arg(placed.part, why);
            return std::nullopt;
        }
    }
    if (it == m_entries.end()) {
        // A part not seen before is read once and appended to m_order. Its size counts toward
        // m_bytes only when it was accepted.
        it = m_entries.insert(placed.part, read(zip, placed.part));
        m_order.append(placed.part);
        m_bytes += it->picture ? it->picture->bytes.size() : 0;
        // A picture handed out keeps its bytes (they are shared) until its row is stored.
        while (m_bytes > MaxBytes && m_order.size() > 1) {
            const auto gone = m_entries.find(m_order.takeFirst());
            m_bytes -= gone->picture ? gone->picture->bytes.size() : 0;
            m_entries.erase(gone);
        }
        // The entry is looked up again because the hash changed during eviction.
        it = m_entries.find(placed.part);
    }
    if (!it->picture) {
        *error = QStringLiteral("图片 %1：%2").arg(placed.part, it->error);
        return std::nullopt;
    }
    Picture picture = *it->picture;
    // The placed size replaces the copy's only when both cx and cy are positive; otherwise the
    // copy keeps its own.
    if (placed.cx > 0 && placed.cy > 0) {
        picture.cx = placed.cx;
        picture.cy = placed.cy;
    }
    return picture;
}

QString dispimgId(const std::string &value)
{
    // WPS writes the formula's text as the cell's value: =DISPIMG("ID_…",1)
    static const std::string Head = "=DISPIMG(\"";
    // The prefix must match at position 0, and the id runs up to the next double quote. For
    // example, =DISPIMG("ID_AB",1) gives ID_AB, while a value with no closing quote gives empty.
    if (value.compare(0, Head.size(), Head) != 0)
        return {};
    const std::size_t end = value.find('"', Head.size());
    if (end == std::string::npos)
        return {};
    return QString::fromUtf8(value.data() + Head.size(), qsizetype(end - Head.size()));
}
