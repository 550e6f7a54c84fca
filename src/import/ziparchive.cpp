/*
 * Wraps libzip for reading an archive under zip-bomb caps. open checks the entry count and the
 * declared sizes up front, and openEntry checks one entry's declared size before handing out an
 * Entry. Each Entry read counts the bytes actually inflated against MaxEntryBytes and, through the
 * archive's shared m_read, against MaxRatio times the file size. charge adds bytes served from
 * memory to that same total, and checkEntry reads an entry through with the shared count paused.
 * locate and openEntry pass m_zip to libzip as it is, so open must have succeeded first.
 */
#include "import/ziparchive.h"

#include <QFile>
#include <QFileInfo>

#include <zip.h>

#include <vector>

namespace {

// Copies libzip's text for the code into a QString before the error struct is finalized, so
// nothing points into it afterwards.
QString libzipMessage(int code)
{
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    const QString text = QString::fromUtf8(zip_error_strerror(&error));
    zip_error_fini(&error);
    return text;
}

} // namespace

ZipArchive::~ZipArchive()
{
    if (m_zip)
        zip_discard(m_zip);
}

bool ZipArchive::open(const QString &path, QString *error)
{
    // The compressed file size is the base of the ratio cap in withinRatio.
    m_fileSize = QFileInfo(path).size();
    int code = 0;
    m_zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code);
    if (!m_zip) {
        *error = QStringLiteral("zip 压缩包无法打开：%1").arg(libzipMessage(code));
        return false;
    }
    // On a failure from here on, m_zip stays set and the destructor discards it.
    const zip_int64_t count = zip_get_num_entries(m_zip, 0);
    if (count > MaxEntries) {
        *error = QStringLiteral("zip 压缩包含 %1 个条目，超过上限 %2。").arg(count).arg(MaxEntries);
        return false;
    }
    qint64 total = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        // Entries whose size libzip cannot report are skipped here; their bytes are still capped
        // as Entry::read inflates them.
        if (zip_stat_index(m_zip, zip_uint64_t(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
            continue;
        // Each size is clamped to one past MaxTotalBytes before it is added, so a declared size
        // near 2^64 cannot wrap the signed sum. A single entry declaring 4 GiB + 1 byte makes
        // total exceed the cap at once.
        total += qint64(qMin<zip_uint64_t>(st.size, zip_uint64_t(MaxTotalBytes) + 1));
        if (total > MaxTotalBytes) {
            *error =
                QStringLiteral("zip 压缩包解压后超过 %1 字节，疑为压缩炸弹。").arg(MaxTotalBytes);
            return false;
        }
    }
    return true;
}

qint64 ZipArchive::locate(const QString &name) const
{
    return zip_name_locate(m_zip, name.toUtf8().constData(), ZIP_FL_NOCASE);
}

std::unique_ptr<ZipArchive::Entry> ZipArchive::openEntry(qint64 index, QString *error)
{
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(m_zip, zip_uint64_t(index), 0, &st) != 0) {
        *error = QString::fromUtf8(zip_strerror(m_zip));
        return nullptr;
    }
    const QString name = QString::fromUtf8(st.name);
    // The declared size is trusted only when libzip has it; Entry::read enforces the same cap on
    // the real output either way.
    if ((st.valid & ZIP_STAT_SIZE) && st.size > zip_uint64_t(MaxEntryBytes)) {
        *error = QStringLiteral("部件 %1 解压后超过 %2 字节。").arg(name).arg(MaxEntryBytes);
        return nullptr;
    }
    zip_file_t *file = zip_fopen_index(m_zip, zip_uint64_t(index), 0);
    if (!file) {
        *error = QStringLiteral("部件 %1 无法读取：%2")
                     .arg(name, QString::fromUtf8(zip_strerror(m_zip)));
        return nullptr;
    }
    // The Entry keeps a raw pointer back to this archive, so it must be destroyed before the
    // archive is.
    return std::unique_ptr<Entry>(new Entry(this, file, name));
}

bool ZipArchive::checkEntry(qint64 index, QString *error)
{
    const auto entry = openEntry(index, error);
    if (!entry)
        return false;
    std::vector<char> buffer(256 * 1024);
    // Only the archive-wide m_read pauses. The entry's own count still stops it at MaxEntryBytes,
    // and withinRatio still checks the total gathered so far on each read.
    m_counting = false;
    qint64 n;
    do
        n = entry->read(buffer.data(), qint64(buffer.size()), error);
    while (n > 0);
    // Counting is switched back on whichever way the loop ended; n is 0 only when the whole entry
    // was read without error.
    m_counting = true;
    return n == 0;
}

ZipArchive::Entry::Entry(ZipArchive *archive, zip_file *file, QString name)
    : m_archive(archive)
    , m_file(file)
    , m_name(std::move(name))
{
}

ZipArchive::Entry::~Entry()
{
    zip_fclose(m_file);
}

qint64 ZipArchive::Entry::read(char *data, qint64 size, QString *error)
{
    const zip_int64_t n = zip_fread(m_file, data, zip_uint64_t(size));
    if (n < 0) {
        *error = QStringLiteral("部件 %1 已损坏：%2")
                     .arg(m_name, QString::fromUtf8(zip_file_strerror(m_file)));
        return -1;
    }
    // The entry's own count grows on every read, while the archive total grows only while
    // m_counting is set.
    m_read += n;
    if (m_archive->m_counting)
        m_archive->m_read += n;
    // The declared sizes may lie, so the caps count what actually comes out.
    if (m_read > MaxEntryBytes) {
        *error = QStringLiteral("部件 %1 解压后超过 %2 字节。").arg(m_name).arg(MaxEntryBytes);
        return -1;
    }
    // Checked after every read, so the total can pass the cap by at most one read's worth before
    // the error.
    if (!m_archive->withinRatio(m_name, error))
        return -1;
    return n;
}

bool ZipArchive::charge(const QString &name, qint64 bytes, QString *error)
{
    // Unlike Entry::read, this adds to the total even while m_counting is off.
    m_read += bytes;
    return withinRatio(name, error);
}

bool ZipArchive::withinRatio(const QString &name, QString *error) const
{
    // For example, a 1,000,000-byte file may yield up to 33,554,432 + 20,000,000 = 53,554,432
    // bytes before reading fails.
    if (m_read <= RatioGraceBytes + MaxRatio * m_fileSize)
        return true;
    *error = QStringLiteral("读到部件 %1 时，解压的数据已超过压缩包大小的 %2 倍，疑为压缩炸弹。")
                 .arg(name)
                 .arg(MaxRatio);
    return false;
}
