#include "platform/media/MediaBackend.h"

#include "platform/core/Folders.h"

#include <QByteArray>
#include <QFile>
#include <QLibraryInfo>
#include <QtGlobal>
#include <cstring>
#include <dlfcn.h>
#include <link.h>

namespace kv {
namespace {

// FFmpeg's AV_LOG_ERROR.
constexpr int kFfmpegLogErrors = 16;

// FFmpeg writes its warnings to standard error, and Qt's FFmpeg backend leaves its
// log level alone. The level lives in the libavutil that the backend plugin links:
// load the plugin (Qt later loads the same copy), find that library among the ones
// loaded with it, and set the level there. Nothing happens when any step fails.
void quietFfmpegLog()
{
    const QString plugin =
        QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/multimedia/libffmpegmediaplugin.so");
    void *handle = ::dlopen(QFile::encodeName(plugin).constData(), RTLD_LAZY | RTLD_LOCAL);
    if (!handle)
        return;
    // The handle stays open: the level must outlive this function.
    link_map *map = nullptr;
    if (::dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0)
        return;
    for (link_map *m = map; m; m = m->l_next) {
        const char *slash = m->l_name ? std::strrchr(m->l_name, '/') : nullptr;
        const char *base = slash ? slash + 1 : m->l_name;
        if (!base || std::strncmp(base, "libavutil.so", 12) != 0)
            continue;
        if (void *avutil = ::dlopen(m->l_name, RTLD_LAZY | RTLD_NOLOAD)) {
            if (auto *setLevel = reinterpret_cast<void (*)(int)>(::dlsym(avutil, "av_log_set_level")))
                setLevel(kFfmpegLogErrors);
            ::dlclose(avutil);
        }
        return;
    }
}

// Whether initMediaBackend asked for a quiet FFmpeg log; useMediaBackend does it.
bool &quietFfmpegWanted()
{
    static bool wanted = false;
    return wanted;
}

} // namespace

void useMediaBackend()
{
    static const bool done = [] {
        if (quietFfmpegWanted())
            quietFfmpegLog();
        return true;
    }();
    (void)done;
}

void initMediaBackend()
{
    if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", QByteArrayLiteral("ffmpeg"));
    provideRuntimeDir();
    if (qEnvironmentVariableIsSet("QT_LOGGING_RULES"))
        return;
    // Qt's FFmpeg backend of this version prints a line of its own (a plain debug
    // line) as it starts; the suite's own code writes no debug lines.
    qputenv("QT_LOGGING_RULES", QByteArrayLiteral("qt.multimedia.*.debug=false;default.debug=false"));
    quietFfmpegWanted() = qgetenv("QT_MEDIA_BACKEND") == "ffmpeg";
}

} // namespace kv
