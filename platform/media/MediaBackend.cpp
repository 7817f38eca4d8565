#include "platform/media/MediaBackend.h"

#include <QByteArray>
#include <QtGlobal>

namespace kv {

void initMediaBackend()
{
    if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", QByteArrayLiteral("ffmpeg"));
}

} // namespace kv
