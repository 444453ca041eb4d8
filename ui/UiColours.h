#pragma once

// Conversions between core colour integers and Qt colours, and the grid's fixed colours.

#include "StringGrid.h"

#include <QColor>

namespace tallyglass {

inline QColor toQColor(int colour)
{
    if (colour == clNone)
        return {};
    return QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
}

inline const QColor bandColour{255, 249, 242};
inline const QColor selectionFrom{249, 216, 157};
inline const QColor selectionTo{241, 193, 94};
inline const QColor linkColour{0, 0, 238};
// The find bar: its background runs from the first colour to the second; occurrences are marked
// with the third while "Highlight" is checked.
inline const QColor findBarFrom{250, 252, 253};
inline const QColor findBarTo{221, 233, 247};
inline const QColor findHighlight{255, 236, 120};

} // namespace tallyglass
