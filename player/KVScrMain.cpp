// KVScr: the screensaver and its settings application.
#include "platform/core/PictureLimits.h"
#include "platform/media/MediaBackend.h"
#include "player/uScrApp.h"

int main(int argc, char **argv)
{
    kv::initMediaBackend();
    kv::allowLargePictures();
    return RunKVScr(argc, argv);
}
