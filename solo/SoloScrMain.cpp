// SoloScr: the standalone screensaver engine. The studio's export copies it and
// appends a project with its sounds; the copy plays them.
#include "platform/core/FirstPaint.h"
#include "platform/core/PictureLimits.h"
#include "platform/media/MediaBackend.h"
#include "solo/uSoloApp.h"

int main(int argc, char **argv)
{
    kv::reportFirstPaint();
    kv::initMediaBackend();
    kv::allowLargePictures();
    return RunSoloScr(argc, argv);
}
