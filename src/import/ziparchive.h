#pragma once

#include <QString>

#include <memory>

struct zip;
struct zip_file;

// A zip archive opened for reading, guarded against zip bombs: a cap on the
// number of entries, on the declared size of all entries together, on the bytes
// read from one entry, and on all bytes read from the archive against its size.
class ZipArchive
{
public:
    static constexpr qint64 MaxEntries = 10000;
    static constexpr qint64 MaxTotalBytes = qint64(4) << 30;
    static constexpr qint64 MaxEntryBytes = qint64(1) << 30;
    // Deflate tops out near 1032:1 on a run of one byte; a workbook's parts
    // shrink some 5 to 10 times. The cap is what keeps the reading of a small
    // file short: expat needs about a second for 60 MB of the densest markup.
    static constexpr qint64 MaxRatio = 20;
    // The ratio is checked only past this much output, where it is telling.
    static constexpr qint64 RatioGraceBytes = qint64(32) << 20;

    ZipArchive() = default;
    ~ZipArchive();
    ZipArchive(const ZipArchive &) = delete;
    ZipArchive &operator=(const ZipArchive &) = delete;

    // *error is libzip's message or the cap that was exceeded.
    bool open(const QString &path, QString *error);
    // The entry's index, case-insensitively; -1 when there is none.
    qint64 locate(const QString &name) const;
    // Reads the entry to its end, which makes libzip check its CRC. Inflating
    // alone is many times faster than parsing, so this reading does not count
    // against MaxRatio; MaxEntryBytes still holds.
    bool checkEntry(qint64 index, QString *error);

    class Entry
    {
    public:
        ~Entry();
        Entry(const Entry &) = delete;
        Entry &operator=(const Entry &) = delete;

        // Up to size bytes; 0 at the end; -1 with *error on a broken entry or
        // an exceeded cap.
        qint64 read(char *data, qint64 size, QString *error);

    private:
        friend class ZipArchive;
        Entry(ZipArchive *archive, zip_file *file, QString name);

        ZipArchive *m_archive;
        zip_file *m_file;
        QString m_name;
        qint64 m_read = 0;
    };

    std::unique_ptr<Entry> openEntry(qint64 index, QString *error);

    // Counts bytes of a part handed out again from memory as if they were read
    // anew, so that a part shown many times costs what reading it each time did.
    bool charge(const QString &name, qint64 bytes, QString *error);

private:
    bool withinRatio(const QString &name, QString *error) const;

    zip *m_zip = nullptr;
    qint64 m_fileSize = 0;
    qint64 m_read = 0; // from all entries, each time they are read
    bool m_counting = true;
};
