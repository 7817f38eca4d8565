// SylvarnStudio: paint the water areas of a living picture, undo, save.
#include "platform/core/FirstPaint.h"
#include "platform/media/MediaBackend.h"
#include "studio/FStudio.h"

#include <QApplication>

int main(int argc, char **argv)
{
    kv::reportFirstPaint();
    kv::initMediaBackend();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Sylvarn Studio"));
    TfmStudio studio(QApplication::arguments().mid(1));
    studio.showMaximized();
    return QApplication::exec();
}
