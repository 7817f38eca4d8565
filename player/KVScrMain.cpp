// KVScr: the screensaver and its settings application.
#include "platform/core/FirstPaint.h"
#include "platform/media/MediaBackend.h"
#include "player/uScrApp.h"

int main(int argc, char **argv)
{
    kv::reportFirstPaint();
    kv::initMediaBackend();
    return RunKVScr(argc, argv);
}
