// Stands in for qinghe-xls-reader in tests: the text of the file it is given
// says how to behave, so that each way a reader can fail is shown.

#include "import/xlsprotocol.h"

#include <freexl.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

using namespace XlsProtocol;

void put(const void *data, std::size_t size)
{
    if (::write(STDOUT_FILENO, data, size) != ssize_t(size))
        std::_Exit(1);
}
template <typename T> void put(T value)
{
    put(&value, sizeof value);
}

void putCellHead(std::uint32_t row, std::uint16_t column, std::uint8_t type)
{
    put(std::uint8_t(RecordCell));
    put(row);
    put(column);
    put(type);
}

void putText(std::uint32_t row, std::uint16_t column, std::uint8_t type, const char *text)
{
    putCellHead(row, column, type);
    put(std::uint32_t(std::strlen(text)));
    put(text, std::strlen(text));
}

// The descriptors besides standard input, output and error, as "5 7 ".
std::string openDescriptors()
{
    std::string list;
    DIR *dir = ::opendir("/proc/self/fd");
    if (!dir)
        std::_Exit(1);
    while (const dirent *entry = ::readdir(dir)) {
        const int fd = std::atoi(entry->d_name);
        if (fd > STDERR_FILENO && fd != ::dirfd(dir))
            list += std::to_string(fd) + ' ';
    }
    ::closedir(dir);
    return list;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2)
        return 2;
    // The mode may follow the signature of a compound file, for openWorkbook.
    std::string mode;
    std::getline(std::ifstream(argv[1]), mode, '\0');
    if (mode.rfind("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 0) == 0)
        mode.erase(0, 8);
    if (mode == "cells") {
        putCellHead(1, 1, FREEXL_CELL_INT);
        put(std::int32_t(42));
        putCellHead(1, 2, FREEXL_CELL_DOUBLE);
        put(3.5);
        putText(2, 1, FREEXL_CELL_SST_TEXT, "题号");
        putText(2, 2, FREEXL_CELL_DATE, "2024-03-01");
        putText(2, 3, FREEXL_CELL_DATETIME, "2023-09-10 08:30:05");
        putText(2, 4, FREEXL_CELL_TIME, "08:30:00");
        putText(2, 5, FREEXL_CELL_DATE, "not a date");
        put(std::uint8_t(RecordEnd));
    } else if (mode == "slow") { // a large workbook taking its time; no rows
        ::usleep(300 * 1000);
        putText(1, 3, FREEXL_CELL_TEXT, "题型");
        put(std::uint8_t(RecordEnd));
    } else if (mode == "error") {
        put(std::uint8_t(RecordError));
        put(std::int32_t(FREEXL_BIFF_INVALID_SST));
        put(std::uint8_t(RecordEnd));
    } else if (mode == "crash") {
        put(std::uint8_t(RecordCell));
        std::abort();
    } else if (mode == "hang") {
        for (;;)
            ::pause();
    } else if (mode == "flood") {
        static const char block[64 * 1024] = {};
        for (;;)
            put(block, sizeof block);
    } else if (mode == "exit1") {
        put(std::uint8_t(RecordEnd));
        return 1;
    } else if (mode == "descriptors") {
        putText(1, 1, FREEXL_CELL_TEXT, openDescriptors().c_str());
        put(std::uint8_t(RecordEnd));
    }
    return 0;
}
