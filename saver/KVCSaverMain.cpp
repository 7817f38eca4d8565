// KVCSaver: the packaged screensaver engine that every built screensaver runs.
#include "platform/media/MediaBackend.h"
#include "saver/uKVCSaverApp.h"

int main(int argc, char **argv)
{
    kv::initMediaBackend();
    return RunKVCSaver(argc, argv);
}
