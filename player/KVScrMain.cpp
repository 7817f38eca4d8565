// KVScr: the screensaver and its settings application.
#include "platform/core/FirstPaint.h"
#include "platform/core/PictureLimits.h"
#include "platform/media/MediaBackend.h"
#include "player/uScrApp.h"

int main(int argc, char **argv)
{
    kv::reportFirstPaint();
    kv::initMediaBackend();
    kv::allowLargePictures();
    return RunKVScr(argc, argv);
}
