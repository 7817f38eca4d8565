// KVScr: the screensaver and its settings application.
#include "player/uScrApp.h"

#include <QByteArray>
#include <QtGlobal>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", "ffmpeg");
    return RunKVScr(argc, argv);
}
