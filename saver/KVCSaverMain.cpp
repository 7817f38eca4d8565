// KVCSaver: the packaged screensaver engine that every built screensaver runs.
#include "platform/core/FirstPaint.h"
#include "platform/core/PictureLimits.h"
#include "platform/media/MediaBackend.h"
#include "saver/uKVCSaverApp.h"

int main(int argc, char **argv)
{
    kv::reportFirstPaint();
    kv::initMediaBackend();
    kv::allowLargePictures();
    return RunKVCSaver(argc, argv);
}
