#pragma once

#include "bank/richtext.h"

#include <QStringView>

#include <string>

// The cells of the export's sheet as XML, appended to a piece of the sheet.
// Every text is an inline string, so the sheet is written row by row and
// nothing is held for the whole file.
//
// Characters XML cannot carry (and a carriage return, which XML readers turn
// into a line feed) are stored as _xHHHH_; an underscore before an x is itself
// escaped, so that a text that merely looks like an escape reads back unchanged.
namespace SheetCells {

// What a cell holds at most, in characters as stored (an escape counts seven).
inline constexpr qsizetype MaxCharacters = 32767;

// The cell of text at row (from 1) and column (from 0); returns how many
// characters it stores.
qsizetype appendText(std::string &out, int row, int column, QStringView text);
// The same for formatted text, one run per format.
qsizetype appendRuns(std::string &out, int row, int column, const TextRuns &runs);

} // namespace SheetCells
