// Renders one SVG file to a PNG of a given size: render_pictures IN.svg OUT.png WIDTH HEIGHT.
// Used by render-pictures.sh; the program itself ships the PNGs so that it never has to load
// the SVG renderer while it starts.

#include <QGuiApplication>
#include <QImage>
#include <QImageReader>

#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 5) {
        std::fprintf(stderr, "usage: render_pictures IN.svg OUT.png WIDTH HEIGHT\n");
        return 2;
    }
    QImageReader reader(QString::fromLocal8Bit(argv[1]));
    reader.setScaledSize(QSize(std::atoi(argv[3]), std::atoi(argv[4])));
    const QImage image = reader.read();
    if (image.isNull() || !image.save(QString::fromLocal8Bit(argv[2]))) {
        std::fprintf(stderr, "%s: %s\n", argv[1], qPrintable(reader.errorString()));
        return 1;
    }
    return 0;
}
