#pragma once

#include <QFont>

namespace tallyglass {

// The font of every control: Tahoma 8 pt where it is installed; else DejaVu Sans Condensed,
// whose narrow letters fit the grid's header texts at the same widths; else the system's sans.
QFont programFont();

// The font of the results grid's header texts. Some of them must fit 58-pixel columns beside
// the drop-down button: Tahoma 8 pt where installed, else Liberation Sans Narrow at 8 pt, else
// the program's font (and the longest texts are shortened with an ellipsis).
QFont gridHeaderFont();

} // namespace tallyglass
