#pragma once

#include <QString>

class QTableView;

// Moves the view's current cell to the next cell, in the order the user sees
// rows and columns, whose displayed text contains the text; the search goes
// round past the end (or the start, backwards) and ends back at the current
// cell. False, leaving the current cell alone, when no visible cell matches.
bool findNextInGrid(QTableView *view, const QString &text, Qt::CaseSensitivity cs, bool backwards);
