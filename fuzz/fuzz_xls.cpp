// Feeds the .xls reader program's reading code, in this process and without its
// confinement, then reads its records back as the import does: whatever the
// file, the two ends of the pipe must agree.

#include "fuzzinput.h"

#include "import/xlsrecords.h"
#include "import/xlsworkbook.h"

#include <QFile>

#include <cstdio>
#include <cstdlib>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// The records, as the import would have taken them from the pipe.
QByteArray recordsOf(const QString &path)
{
    static const int fd = ::memfd_create("records", MFD_CLOEXEC);
    if (fd < 0 || ::ftruncate(fd, 0) != 0 || ::lseek(fd, 0, SEEK_SET) != 0)
        std::abort();
    writeXlsRecords(QFile::encodeName(path).constData(), fd);
    QByteArray records(qsizetype(::lseek(fd, 0, SEEK_END)), '\0');
    if (::pread(fd, records.data(), size_t(records.size()), 0) != records.size())
        std::abort();
    return records;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    const QString path = writeInputFile(
        ".xls", QByteArray::fromRawData(reinterpret_cast<const char *>(bytes), qsizetype(size)));
    const QByteArray records = recordsOf(path);
    XlsWorkbook workbook;
    int code = 0;
    if (!workbook.load(records, &code)) {
        std::fprintf(stderr, "the reader wrote %lld bytes of records the import refuses\n",
                     static_cast<long long>(records.size()));
        std::abort();
    }
    if (code != 0) {
        xlsErrorText(code);
        return 0;
    }
    // As the import reads: the parameter cells, then the first rows.
    QString error;
    for (int row = 1; row <= 100; ++row) {
        for (int column = 1; column <= 17; ++column)
            workbook.cell(row, column, &error);
    }
    return 0;
}
