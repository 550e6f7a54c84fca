// Writes the seeds of fuzz_xlsx: for each workbook given, the file as it is and
// its parts in the packed form that fuzz_xlsx.cpp describes.
//
//   fuzz_seeds OUTDIR WORKBOOK...

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <zip.h>

#include <cstdio>

namespace {

// Used for both seeds of a workbook; a short write counts as failure, just like a file that cannot
// be opened.
bool save(const QString &path, const QByteArray &data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

// Concatenates every entry of the zip as its name, a newline, its content and a NUL, which is the
// form fuzz_xlsx unpacks. An archive that cannot be opened gives an empty result, and main treats
// empty as failure.
QByteArray packedParts(const QString &path)
{
    int code = 0;
    zip_t *archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code);
    if (!archive)
        return QByteArray();
    QByteArray packed;
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_file_t *file = zip_fopen_index(archive, zip_uint64_t(i), 0);
        if (!file || zip_stat_index(archive, zip_uint64_t(i), 0, &st) != 0)
            continue;
        // The buffer is sized from the stat, and the entry is kept only when fread returns exactly
        // that many bytes, so a short read never packs zero padding into a part.
        QByteArray content(qsizetype(st.size), '\0');
        const zip_int64_t n = zip_fread(file, content.data(), st.size);
        zip_fclose(file);
        if (n == zip_int64_t(st.size))
            packed += QByteArray(st.name) + '\n' + content + '\0';
    }
    // Opened read-only, so discarding only closes the archive and writes nothing back.
    zip_discard(archive);
    return packed;
}

} // namespace

int main(int argc, char **argv)
{
    // Status 2 marks wrong usage and 1 a workbook that could not be converted.
    if (argc < 3) {
        std::fprintf(stderr, "usage: fuzz_seeds OUTDIR WORKBOOK...\n");
        return 2;
    }
    const QDir out(QFile::decodeName(argv[1]));
    for (int i = 2; i < argc; ++i) {
        const QString path = QFile::decodeName(argv[i]);
        // completeBaseName drops only the last suffix, so book.v2.xlsx gives book.v2.xlsx and
        // book.v2.parts; two workbooks with the same base name overwrite each other's seeds.
        const QString base = QFileInfo(path).completeBaseName();
        QFile file(path);
        const QByteArray packed = packedParts(path);
        // Packing comes first, so a file that is not a zip writes neither seed. The first failure
        // stops the tool and leaves the seeds of earlier workbooks in place.
        if (!file.open(QIODevice::ReadOnly) || packed.isEmpty() ||
            !save(out.filePath(base + QStringLiteral(".xlsx")), file.readAll()) ||
            !save(out.filePath(base + QStringLiteral(".parts")), packed)) {
            std::fprintf(stderr, "fuzz_seeds: cannot convert %s\n", argv[i]);
            return 1;
        }
    }
    return 0;
}
