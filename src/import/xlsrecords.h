#pragma once

// Reads the first worksheet of a legacy .xls workbook with FreeXL and writes its
// cells to fd as records (xlsprotocol.h), ending with RecordEnd. The reader
// program calls it on its standard output once confined; a failed write ends
// the process.
void writeXlsRecords(const char *path, int fd);
