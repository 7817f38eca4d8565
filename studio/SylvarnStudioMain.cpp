// SylvarnStudio: paint the water areas of a living picture, undo, save.
#include "platform/core/EndSignals.h"
#include "platform/core/FirstPaint.h"
#include "platform/core/PictureLimits.h"
#include "platform/core/SessionBus.h"
#include "platform/media/MediaBackend.h"
#include "studio/FStudio.h"
#include "platform/core/StartStyle.h"
#include "platform/core/UiFont.h"

#include <QApplication>

int main(int argc, char **argv)
{
    kv::reportFirstPaint();
    kv::initMediaBackend();
    kv::allowLargePictures();
    TSessionBusAhead bus(argc, argv);
    QApplication app(argc, argv);
    kv::initUiFont();
    kv::installStartStyle();
    QApplication::setApplicationName(QStringLiteral("Sylvarn Studio"));
    kv::installEndSignals();
    // mid(1) drops the program's own name, so the studio gets just the arguments that follow it.
    TfmStudio studio(QApplication::arguments().mid(1));
    studio.ShowMaximized();
    // Locals are destroyed in reverse order once the event loop returns: studio goes before app,
    // and app before bus.
    return QApplication::exec();
}
