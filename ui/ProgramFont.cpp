/*
 * Picks each font by checking installed families in a fixed order of preference, then sets 8
 * points so every choice ends at one size; gridHeaderFont tries its own two families and otherwise
 * takes programFont's choice.
 */
#include "ProgramFont.h"

#include <QFontDatabase>

namespace tallyglass {

QFont programFont()
{
    QFont font;
    if (QFontDatabase::hasFamily(QStringLiteral("Tahoma")))
        font = QFont(QStringLiteral("Tahoma"));
    else if (QFontDatabase::hasFamily(QStringLiteral("DejaVu Sans Condensed")))
        font = QFont(QStringLiteral("DejaVu Sans Condensed"));
    else if (QFontDatabase::hasFamily(QStringLiteral("DejaVu Sans"))) {
        // Older font set-ups list the condensed faces under the family name with a stretch.
        font = QFont(QStringLiteral("DejaVu Sans"));
        font.setStretch(QFont::SemiCondensed);
    } else
        font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    // Set after the choice, so the system font, whose size the platform decides, is also brought
    // to 8 pt.
    font.setPointSize(8);
    return font;
}

QFont gridHeaderFont()
{
    for (const char *family : {"Tahoma", "Liberation Sans Narrow"}) {
        if (QFontDatabase::hasFamily(QString::fromLatin1(family))) {
            QFont font{QString::fromLatin1(family)};
            font.setPointSize(8);
            return font;
        }
    }
    return programFont();
}

} // namespace tallyglass
