// Draws the designer's pictures into the folder given on the command line.
#include "designer/uDesignerImages.h"
#include "platform/core/Error.h"

#include <QGuiApplication>
#include <cstdio>

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: kv_designer_images <folder>\n");
        return 2;
    }
    try {
        kv::WriteDesignerImages(QString::fromLocal8Bit(argv[1]));
    } catch (const kv::Error &e) {
        std::fprintf(stderr, "kv_designer_images: %s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
