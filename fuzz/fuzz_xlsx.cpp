// Feeds the .xlsx reader. An input that starts like a zip is the file itself,
// which exercises libzip and the caps. Anything else is a list of parts, each
// a name on a line of its own followed by the content up to a NUL byte, packed
// into a zip with good CRCs: mutations then reach the XML readers instead of
// failing the zip's checks.

#include "fuzzinput.h"

#include "import/readers.h"

#include <QFile>

#include <zip.h>

namespace {

bool packParts(const QString &path, const QByteArray &data)
{
    int code = 0;
    zip_t *archive =
        zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!archive)
        return false;
    qsizetype at = 0;
    while (at < data.size()) {
        const qsizetype newline = data.indexOf('\n', at);
        if (newline < 0)
            break;
        const QByteArray name = data.mid(at, newline - at);
        qsizetype end = data.indexOf('\0', newline + 1);
        if (end < 0)
            end = data.size();
        // The input outlives the archive, so libzip reads it in place.
        zip_source_t *source = zip_source_buffer(archive, data.constData() + newline + 1,
                                                 zip_uint64_t(end - newline - 1), 0);
        at = end + 1;
        if (source && zip_file_add(archive, name.constData(), source, ZIP_FL_OVERWRITE) < 0)
            zip_source_free(source);
    }
    if (zip_close(archive) == 0)
        return true;
    zip_discard(archive);
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    const QByteArray data =
        QByteArray::fromRawData(reinterpret_cast<const char *>(bytes), qsizetype(size));
    QString path;
    if (data.startsWith("PK")) {
        path = writeInputFile(".xlsx", data);
    } else {
        path = writeInputFile(".xlsx", QByteArray());
        if (!packParts(path, data))
            return 0;
    }
    QString error;
    const auto workbook = openXlsxWorkbook(path, &error);
    if (!workbook)
        return 0;
    // As the import reads: the parameter cells, then the rows in order.
    for (int row = 1; row <= 200; ++row) {
        for (int column = 1; column <= 17; ++column) {
            if (!workbook->cell(row, column, &error))
                return 0;
        }
    }
    workbook->cell(2, 16, &error); // a pinned row again
    workbook->cell(50, 3, &error); // an earlier row, which restarts the stream
    return 0;
}
