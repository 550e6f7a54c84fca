#pragma once

#include <cstdint>

// What the .xls reader program (qinghe-xls-reader) writes to its standard
// output, read back by openXlsWorkbook. Numbers are in the machine's own byte
// order: both ends are built together and run on the same machine.
//
//   Cell:  u8 RecordCell, u32 row, u16 column (both from 1), u8 FreeXL cell
//          type, then an i32 (FREEXL_CELL_INT), a double (FREEXL_CELL_DOUBLE)
//          or a u32 length and that many UTF-8 bytes (texts, dates, times)
//   Error: u8 RecordError, i32 code (FreeXL's error code, or one below)
//   End:   u8 RecordEnd, after everything else
//
// Output that breaks off before RecordEnd means the reader died.
namespace XlsProtocol {

enum Record : std::uint8_t { RecordEnd = 0, RecordError = 1, RecordCell = 2 };

// Answers besides FreeXL's own error codes.
inline constexpr std::int32_t ProtectedCode = 1000;
inline constexpr std::int32_t NoSheetCode = 1001;

} // namespace XlsProtocol
