#pragma once

#include <QFont>

namespace tallyglass {

// The font of every control: Tahoma 8 pt where it is installed; else DejaVu Sans Condensed,
// whose narrow letters fit the grid's header texts at the same widths; else the system's sans.
QFont programFont();

} // namespace tallyglass
