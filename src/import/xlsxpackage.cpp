/*
 * Writes an .xlsx package with libzip. The fixed parts (content types, relationships, workbook,
 * styles, drawing) are built in memory as QByteArray buffers. The sheet XML is produced by
 * SheetPieces on its own thread and is pulled piece by piece through a libzip function source.
 * Each picture's bytes are fetched the same way, once, when libzip reaches that entry. libzip
 * reads every source only inside zip_close, so writeXlsxPackage adds all entries first, then
 * starts the sheet thread, closes the archive, and finally stops the thread. Package keeps the
 * buffers and source states alive until then.
 */
#include "import/xlsxpackage.h"

#include "bank/picturedata.h"

#include <QFile>
#include <QSet>

#include <zip.h>

#include <condition_variable>
#include <cstring>
#include <ctime>
#include <deque>
#include <list>
#include <mutex>
#include <thread>

namespace {

// Deflate's fastest level: the sheet's XML is large and very repetitive, so
// it still shrinks some tenfold, in half the time of the default level.
constexpr zip_uint32_t CompressionLevel = 1;

// The sheet goes to libzip in pieces of about this size, a few at most waiting.
constexpr std::size_t PieceBytes = 256 * 1024;
// The queue limit bounds memory for the sheet. The builder holds one piece, at most two wait in
// the queue, and libzip reads from one, so about four pieces of roughly 256 KiB each exist at
// once.
constexpr std::size_t MaxWaitingPieces = 2;

// The default cell (64 by 20 pixels) in EMU, to find the cell a picture ends in.
constexpr qint64 CellWidth = 64 * PictureData::EmuPerPixel;
// A picture's end cell is worked out against these fixed sizes, so it is exact only while rows and
// columns keep the default size.
constexpr qint64 CellHeight = 20 * PictureData::EmuPerPixel;

// Every XML part starts with this declaration, followed by a newline.
const char Header[] = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
                      "\n";
const char Main[] = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
const char Relations[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
const char PackageRelations[] = "http://schemas.openxmlformats.org/package/2006/relationships";

// The Type is the Relations namespace plus "/" and type. For example, relationship(2, "styles",
// "styles.xml") gives Id="rId2", a Type ending in "/styles", and Target="styles.xml".
QByteArray relationship(int id, const char *type, const QByteArray &target)
{
    return "<Relationship Id=\"rId" + QByteArray::number(id) + "\" Type=\"" + Relations + '/' +
           type + "\" Target=\"" + target + "\"/>";
}

// Wraps the given Relationship elements in the root element of a .rels part.
QByteArray relationships(const QByteArray &items)
{
    return Header + QByteArray("<Relationships xmlns=\"") + PackageRelations + "\">" + items +
           "</Relationships>";
}

// The index starts at 0, so the first picture is named "image1" plus the extension PictureData
// gives for its type. The media part and its drawing relationship both use this name.
QByteArray mediaPart(const XlsxPicture &picture, qsizetype index)
{
    return "image" + QByteArray::number(index + 1) + '.' +
           PictureData::extension(picture.type).toLatin1();
}

// Declares the parts of this package. There is one Default per distinct picture type, with seen
// preventing a second entry for the same type. The drawing Override is added only when there are
// pictures, matching the parts writeXlsxPackage adds.
QByteArray contentTypes(const QList<XlsxPicture> &pictures)
{
    const QByteArray office = "application/vnd.openxmlformats-officedocument.";
    QByteArray types = Header + QByteArray("<Types xmlns=\"http://schemas.openxmlformats.org/"
                                           "package/2006/content-types\">"
                                           "<Default Extension=\"rels\" ContentType=\"application/"
                                           "vnd.openxmlformats-package.relationships+xml\"/>"
                                           "<Default Extension=\"xml\" "
                                           "ContentType=\"application/xml\"/>");
    QSet<QString> seen;
    for (const XlsxPicture &picture : pictures) {
        if (seen.contains(picture.type))
            continue;
        seen.insert(picture.type);
        types += "<Default Extension=\"" + PictureData::extension(picture.type).toLatin1() +
                 "\" ContentType=\"" + PictureData::mimeType(picture.type).toLatin1() + "\"/>";
    }
    const auto part = [&](const char *name, const char *type) {
        types += "<Override PartName=\"" + QByteArray(name) + "\" ContentType=\"" + office + type +
                 "+xml\"/>";
    };
    part("/xl/workbook.xml", "spreadsheetml.sheet.main");
    part("/xl/worksheets/sheet1.xml", "spreadsheetml.worksheet");
    part("/xl/styles.xml", "spreadsheetml.styles");
    if (!pictures.isEmpty())
        part("/xl/drawings/drawing1.xml", "drawing");
    return types + "</Types>";
}

// The single sheet points at rId1, which is the worksheet entry in xl/_rels/workbook.xml.rels.
QByteArray workbook()
{
    return Header + QByteArray("<workbook xmlns=\"") + Main + "\" xmlns:r=\"" + Relations +
           "\"><bookViews><workbookView/></bookViews><sheets>"
           "<sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
}

// One font, the one the runs name too.
QByteArray styles()
{
    return Header + QByteArray("<styleSheet xmlns=\"") + Main +
           "\"><fonts count=\"1\"><font><sz val=\"11\"/><name val=\"Calibri\"/>"
           "<family val=\"2\"/></font></fonts><fills count=\"2\"><fill><patternFill "
           "patternType=\"none\"/></fill><fill><patternFill patternType=\"gray125\"/></fill>"
           "</fills><borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/>"
           "</border></borders><cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" "
           "fillId=\"0\" borderId=\"0\"/></cellStyleXfs><cellXfs count=\"1\"><xf numFmtId=\"0\" "
           "fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/></cellXfs><cellStyles "
           "count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>"
           "</styleSheet>";
}

// sheetHead and sheetTail are returned as std::string because SheetPieces builds its pieces as
// std::string. The row XML goes between the opening and closing sheetData.
std::string sheetHead()
{
    return Header + std::string("<worksheet xmlns=\"") + Main + "\" xmlns:r=\"" + Relations +
           "\"><sheetViews><sheetView tabSelected=\"1\" workbookViewId=\"0\"/></sheetViews>"
           "<sheetFormatPr defaultRowHeight=\"15\"/><sheetData>";
}

// The drawing's rId1 is the only relationship written to sheet1.xml.rels, and that part exists
// only when there are pictures.
std::string sheetTail(bool drawing)
{
    return std::string("</sheetData><pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" "
                       "bottom=\"0.75\" header=\"0.3\" footer=\"0.3\"/>") +
           (drawing ? "<drawing r:id=\"rId1\"/>" : "") + "</worksheet>";
}

// For example, marker("col", 3, 100) gives <xdr:col>3</xdr:col><xdr:colOff>100</xdr:colOff>.
QByteArray marker(const char *name, qint64 cell, qint64 offset)
{
    return QByteArray("<xdr:") + name + '>' + QByteArray::number(cell) + "</xdr:" + name + '>' +
           "<xdr:" + name + "Off>" + QByteArray::number(offset) + "</xdr:" + name + "Off>";
}

// Each picture in a two-cell anchor that moves with its cell, at its own size.
QByteArray drawing(const QList<XlsxPicture> &pictures)
{
    QByteArray xml = Header + QByteArray("<xdr:wsDr xmlns:xdr=\"http://schemas.openxmlformats.org/"
                                         "drawingml/2006/spreadsheetDrawing\" xmlns:a=\"http://"
                                         "schemas.openxmlformats.org/drawingml/2006/main\">");
    for (qsizetype i = 0; i < pictures.size(); ++i) {
        const XlsxPicture &p = pictures[i];
        // The far corner is measured from the anchor cell's corner, so offset is included in right
        // and bottom. The same offset is used on both axes.
        const qint64 right = p.offset + p.cx;
        const qint64 bottom = p.offset + p.cy;
        // Drawing object ids start at 2 for the first picture. Meanwhile r:embed uses rId(i+1),
        // matching the ids writeXlsxPackage gives in drawingRelationships.
        const QByteArray id = QByteArray::number(i + 2);
        // With offset 0 and cx equal to two and a half CellWidth, the end column is column + 2 and
        // the column offset is half a CellWidth.
        xml += "<xdr:twoCellAnchor editAs=\"oneCell\"><xdr:from>" +
               marker("col", p.column, p.offset) + marker("row", p.row, p.offset) +
               "</xdr:from><xdr:to>" +
               marker("col", p.column + right / CellWidth, right % CellWidth) +
               marker("row", p.row + bottom / CellHeight, bottom % CellHeight) +
               "</xdr:to><xdr:pic><xdr:nvPicPr><xdr:cNvPr id=\"" + id + "\" name=\"Picture " +
               QByteArray::number(i + 1) +
               "\"/><xdr:cNvPicPr><a:picLocks noChangeAspect=\"1\"/></xdr:cNvPicPr>"
               "</xdr:nvPicPr><xdr:blipFill><a:blip xmlns:r=\"" +
               Relations + "\" r:embed=\"rId" + QByteArray::number(i + 1) +
               "\"/><a:stretch><a:fillRect/></a:stretch></xdr:blipFill><xdr:spPr><a:xfrm>"
               "<a:off x=\"0\" y=\"0\"/><a:ext cx=\"" +
               QByteArray::number(p.cx) + "\" cy=\"" + QByteArray::number(p.cy) +
               "\"/></a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></xdr:spPr>"
               "</xdr:pic><xdr:clientData/></xdr:twoCellAnchor>";
    }
    return xml + "</xdr:wsDr>";
}

// The sheet made on a thread of its own: its head, the rows, its tail.
class SheetPieces
{
public:
    // rows is held by reference and called from the thread, so it must outlive this object. stop,
    // called at the latest by the destructor, joins the thread before either goes away.
    SheetPieces(const SheetRows &rows, bool drawing)
        : m_rows(rows)
        , m_drawing(drawing)
    {
    }
    ~SheetPieces() { stop(); }

    void start()
    {
        // The thread starts only on start(). If an object is destroyed without start() being
        // called, stop sees no joinable thread and returns.
        m_thread = std::thread([this] { run(); });
    }

    // The next piece; empty at the end.
    std::string take()
    {
        std::unique_lock lock(m_mutex);
        // take returns an empty string only once the queue is drained and run has marked the last
        // piece. Pieces themselves are never empty because each holds head, rows or tail.
        m_changed.wait(lock, [this] { return !m_pieces.empty() || m_done; });
        if (m_pieces.empty())
            return {};
        std::string piece = std::move(m_pieces.front());
        m_pieces.pop_front();
        // Wakes run if it is waiting for room in the queue.
        m_changed.notify_all();
        return piece;
    }

    // m_stopped is set under the lock, so a run blocked on a full queue wakes, sees it, and
    // returns without pushing. This lets join finish even when libzip stopped reading partway.
    void stop()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopped = true;
        }
        m_changed.notify_all();
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    void run()
    {
        bool more = true;
        // The head goes into the first piece and the tail into the last, so rows, head and tail
        // never need separate pieces.
        std::string piece = sheetHead();
        while (more) {
            // The extra quarter leaves room for the last rows, which may push a piece past
            // PieceBytes because m_rows adds whole rows.
            piece.reserve(PieceBytes + PieceBytes / 4);
            while (more && piece.size() < PieceBytes)
                more = m_rows(piece);
            if (!more)
                piece += sheetTail(m_drawing);
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock,
                           [this] { return m_pieces.size() < MaxWaitingPieces || m_stopped; });
            if (m_stopped)
                return;
            m_pieces.push_back(std::move(piece));
            // A moved-from string is in an unspecified state, so it is reset before being filled
            // again.
            piece = std::string();
            // m_done is set together with pushing the final piece, under the lock, so take cannot
            // see done before that piece is queued.
            m_done = !more;
            m_changed.notify_all();
        }
    }

    const SheetRows &m_rows;
    const bool m_drawing;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::string> m_pieces;
    bool m_done = false;
    bool m_stopped = false;
};

// A libzip source that reads what next hands on, piece by piece, until an
// empty piece; next gives nullopt, with why in failure, when it fails.
struct PulledSource
{
    // next is called with &failure, so a failing source leaves its own text there for
    // Package::close. mtime is stamped on the entry through STAT. The piece currently being copied
    // is piece, and at is how far into it libzip has read. ended means an empty piece, the end,
    // has been seen. error is what ZIP_SOURCE_ERROR reports back to libzip.
    std::function<std::optional<std::string>(QString *failure)> next;
    std::time_t mtime = 0;
    QString failure;
    std::string piece;
    std::size_t at = 0;
    bool ended = false;
    zip_error_t error{};
};

zip_int64_t pull(void *userdata, void *data, zip_uint64_t length, zip_source_cmd_t command)
{
    auto *s = static_cast<PulledSource *>(userdata);
    switch (command) {
    // Opening clears any leftover piece and end mark, so reading starts with a fresh call to next.
    case ZIP_SOURCE_OPEN:
        s->piece.clear();
        s->at = 0;
        s->ended = false;
        return 0;
    case ZIP_SOURCE_READ: {
        auto *out = static_cast<char *>(data);
        zip_uint64_t done = 0;
        // One read may span several pieces. It fills length bytes unless the end comes first, and
        // then returns the shorter count, which is 0 once the source has ended.
        while (done < length) {
            if (s->at == s->piece.size()) {
                if (s->ended)
                    break;
                std::optional<std::string> next = s->next(&s->failure);
                if (!next) {
                    // The source's own text is already in s->failure. libzip only learns that
                    // reading failed, and Package::close prefers the source's text.
                    zip_error_set(&s->error, ZIP_ER_READ, 0);
                    return -1;
                }
                s->piece = std::move(*next);
                s->at = 0;
                s->ended = s->piece.empty();
                continue;
            }
            const std::size_t n = std::min<std::size_t>(length - done, s->piece.size() - s->at);
            std::memcpy(out + done, s->piece.data() + s->at, n);
            s->at += n;
            done += n;
        }
        return zip_int64_t(done);
    }
    // Closing releases the last piece's memory.
    case ZIP_SOURCE_CLOSE:
        s->piece = std::string();
        return 0;
    case ZIP_SOURCE_STAT: {
        if (length < sizeof(zip_stat_t)) {
            zip_error_set(&s->error, ZIP_ER_INVAL, 0);
            return -1;
        }
        auto *stat = static_cast<zip_stat_t *>(data);
        zip_stat_init(stat);
        stat->mtime = s->mtime;
        // The size is not known before the end. Any size below 4 GB makes
        // libzip write the entry's header without Zip64 fields, as spreadsheet
        // programs write theirs; it counts the true size as it writes.
        stat->size = 0;
        stat->valid |= ZIP_STAT_MTIME | ZIP_STAT_SIZE;
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&s->error, data, length);
    case ZIP_SOURCE_FREE:
        // The PulledSource lives in Package::m_sources, so nothing is freed here.
        return 0; // the writer owns it
    case ZIP_SOURCE_SUPPORTS:
        // Only these commands are offered, so libzip treats the source as read-once and
        // unseekable.
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                              ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE,
                                              -1);
    default:
        zip_error_set(&s->error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
}

QString zipText(zip_error_t *error)
{
    return QString::fromLocal8Bit(zip_error_strerror(error));
}

class Package
{
public:
    ~Package()
    {
        if (m_archive)
            zip_discard(m_archive);
    }

    // With ZIP_CREATE | ZIP_TRUNCATE, libzip writes nothing to path until zip_close. The
    // destructor's zip_discard leaves an existing file untouched when writing fails before then.
    bool open(const QString &path, QString *error)
    {
        int code = 0;
        m_archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
        if (!m_archive) {
            zip_error_t e;
            zip_error_init_with_code(&e, code);
            *error = zipText(&e);
            zip_error_fini(&e);
        }
        return m_archive;
    }

    bool add(const char *name, const QByteArray &data, QString *error)
    {
        // std::list never moves its elements, so the pointer given to zip_source_buffer stays
        // valid through later adds until close.
        m_buffers.push_back(data); // libzip reads it when the archive is closed
        zip_source_t *source =
            zip_source_buffer(m_archive, m_buffers.back().constData(), m_buffers.back().size(), 0);
        return created(source, error) && added(name, source, error);
    }

    bool add(const char *name, std::function<std::optional<std::string>(QString *)> next,
             QString *error)
    {
        // emplace_back in a list gives the PulledSource a fixed address, which libzip keeps as
        // userdata until close.
        PulledSource &source = m_sources.emplace_back();
        source.next = std::move(next);
        source.mtime = m_mtime;
        zip_error_init(&source.error);
        zip_source_t *function = zip_source_function(m_archive, pull, &source);
        return created(function, error) && added(name, function, error);
    }

    // On failure m_archive stays set, so the destructor discards the partial archive. A source's
    // own failure text replaces libzip's message, and the last source with a failure wins.
    bool close(QString *error)
    {
        if (zip_close(m_archive) == 0) {
            m_archive = nullptr;
            return true;
        }
        *error = zipText(zip_get_error(m_archive));
        for (const PulledSource &s : m_sources) {
            if (!s.failure.isEmpty())
                *error = s.failure;
        }
        return false;
    }

private:
    bool created(zip_source_t *source, QString *error)
    {
        if (!source)
            *error = zipText(zip_get_error(m_archive));
        return source;
    }

    // If zip_file_add fails, the source is freed here because the archive did not take it. After a
    // successful add the archive owns the source, so a compression failure frees nothing.
    bool added(const char *name, zip_source_t *source, QString *error)
    {
        const zip_int64_t index = zip_file_add(m_archive, name, source, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            zip_source_free(source);
            *error = zipText(zip_get_error(m_archive));
            return false;
        }
        if (zip_set_file_compression(m_archive, zip_uint64_t(index), ZIP_CM_DEFLATE,
                                     CompressionLevel) < 0) {
            *error = zipText(zip_get_error(m_archive));
            return false;
        }
        return true;
    }

    zip_t *m_archive = nullptr;
    // Taken once per Package, so every pulled entry gets the same modification time.
    std::time_t m_mtime = std::time(nullptr);
    std::list<QByteArray> m_buffers;
    std::list<PulledSource> m_sources;
};

} // namespace

bool writeXlsxPackage(const QString &path, const SheetRows &rows,
                      const QList<XlsxPicture> &pictures, QString *error)
{
    Package package;
    // rows must outlive sheet. Whether the sheet tail names a drawing follows from whether there
    // are pictures.
    SheetPieces sheet(rows, !pictures.isEmpty());
    QByteArray drawingRelationships;
    for (qsizetype i = 0; i < pictures.size(); ++i)
        drawingRelationships +=
            relationship(int(i + 1), "image", "../media/" + mediaPart(pictures[i], i));
    // All entries are registered before any data is produced. The sheet lambda never returns
    // nullopt, so read failures can only come from pictures.
    const bool added =
        package.open(path, error) &&
        package.add("[Content_Types].xml", contentTypes(pictures), error) &&
        package.add("_rels/.rels",
                    relationships(relationship(1, "officeDocument", "xl/workbook.xml")), error) &&
        package.add("xl/workbook.xml", workbook(), error) &&
        package.add("xl/_rels/workbook.xml.rels",
                    relationships(relationship(1, "worksheet", "worksheets/sheet1.xml") +
                                  relationship(2, "styles", "styles.xml")),
                    error) &&
        package.add("xl/styles.xml", styles(), error) &&
        package.add(
            "xl/worksheets/sheet1.xml",
            [&sheet](QString *) { return std::optional<std::string>(sheet.take()); }, error);
    // An early return happens before start(), so no sheet thread exists and Package discards the
    // archive.
    if (!added)
        return false;
    if (!pictures.isEmpty()) {
        if (!package.add("xl/worksheets/_rels/sheet1.xml.rels",
                         relationships(relationship(1, "drawing", "../drawings/drawing1.xml")),
                         error) ||
            !package.add("xl/drawings/drawing1.xml", drawing(pictures), error) ||
            !package.add("xl/drawings/_rels/drawing1.xml.rels", relationships(drawingRelationships),
                         error))
            return false;
        for (qsizetype i = 0; i < pictures.size(); ++i) {
            const XlsxPicture &picture = pictures[i];
            // Each picture source gives its bytes once and then an empty piece for the end.
            // picture.bytes runs inside zip_close on this thread, and &picture stays valid because
            // pictures outlives the call.
            auto next = [&picture, given = false](QString *failure) mutable {
                if (given)
                    return std::optional<std::string>(std::string());
                given = true;
                const std::optional<QByteArray> bytes = picture.bytes(failure);
                return bytes ? std::optional<std::string>(bytes->toStdString()) : std::nullopt;
            };
            const QByteArray name = "xl/media/" + mediaPart(picture, i);
            if (!package.add(name.constData(), next, error))
                return false;
        }
    }
    // The thread is started only now, just before zip_close pulls the sheet, so building rows
    // overlaps compression.
    sheet.start();
    const bool closed = package.close(error);
    // stop runs even if close failed partway, to wake and join a thread still waiting to queue a
    // piece.
    sheet.stop();
    return closed;
}
