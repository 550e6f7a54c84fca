#pragma once

#include <QString>

#include <memory>

struct zip;
struct zip_file;

// A zip archive opened for reading, guarded against zip bombs: a cap on the
// number of entries, on the declared size of all entries together, on the bytes
// read from one entry, and on one entry's compression ratio.
class ZipArchive
{
public:
    static constexpr qint64 MaxEntries = 10000;
    static constexpr qint64 MaxTotalBytes = qint64(4) << 30;
    static constexpr qint64 MaxEntryBytes = qint64(1) << 30;
    // Deflate tops out near 1032:1 on a run of one byte; real sheets stay far
    // below this, even very regular ones.
    static constexpr qint64 MaxRatio = 500;
    // The ratio is checked only past this much output, where it is telling.
    static constexpr qint64 RatioGraceBytes = qint64(16) << 20;

    ZipArchive() = default;
    ~ZipArchive();
    ZipArchive(const ZipArchive &) = delete;
    ZipArchive &operator=(const ZipArchive &) = delete;

    // *error is libzip's message or the cap that was exceeded.
    bool open(const QString &path, QString *error);
    // The entry's index, case-insensitively; -1 when there is none.
    qint64 locate(const QString &name) const;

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
        Entry(zip_file *file, QString name, qint64 compressedSize);

        zip_file *m_file;
        QString m_name;
        qint64 m_compressedSize;
        qint64 m_read = 0;
    };

    std::unique_ptr<Entry> openEntry(qint64 index, QString *error);

private:
    zip *m_zip = nullptr;
};
