#pragma once

// The program's icons and pictures, shipped as PNGs at 1x and 2x (rendered from the SVG masters
// by scripts/render-pictures.sh). Read as PNG by name, which keeps the image-format plugins
// unloaded while the program starts.

#include <QGuiApplication>
#include <QIcon>
#include <QImageReader>
#include <QPixmap>
#include <QString>

namespace tallyglass {

// One of the shipped PNGs; a null pixmap when there is none of that name.
inline QPixmap programPixmap(const QString &fileName)
{
    // Named as PNG and never guessed from the contents: guessing would load every image-format
    // plugin there is.
    QImageReader reader(QStringLiteral(":/icons/") + fileName, "png");
    reader.setAutoDetectImageFormat(false);
    return QPixmap::fromImage(reader.read());
}

inline QIcon programIcon(const QString &name)
{
    QIcon icon;
    icon.addPixmap(programPixmap(name + QStringLiteral(".png")));
    // The sharper copy only where a screen can show it: decoding it costs start-up time.
    if (qGuiApp && qGuiApp->devicePixelRatio() > 1) {
        QPixmap two = programPixmap(name + QStringLiteral("@2x.png"));
        if (!two.isNull()) {
            two.setDevicePixelRatio(2);
            icon.addPixmap(two);
        }
    }
    return icon;
}

} // namespace tallyglass
