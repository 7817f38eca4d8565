#pragma once
// The desktop's wallpaper tools stood in for while a test runs: every command is
// recorded instead of run (xfconf-query lists two monitors' last images), and the
// desktop named by XDG_CURRENT_DESKTOP is the test's to choose.
#include "platform/core/Desktop.h"

#include <QByteArray>
#include <vector>

namespace kvtest {

class WallpaperTools {
public:
    WallpaperTools()
        : m_hadDesktop(qEnvironmentVariableIsSet("XDG_CURRENT_DESKTOP")), m_desktop(qgetenv("XDG_CURRENT_DESKTOP"))
    {
        kv::SetWallpaperRunner([this](const kv::TWallpaperCommand &c) -> std::optional<QByteArray> {
            commands.push_back(c);
            if (failAll)
                return std::nullopt;
            if (c.program == QLatin1String("xfconf-query") && c.arguments.contains(QStringLiteral("-l")))
                return QByteArray("/backdrop/screen0/monitor0/workspace0/last-image\n"
                                  "/backdrop/screen0/monitor0/workspace0/image-style\n"
                                  "/backdrop/screen0/monitorHDMI-1/workspace1/last-image\n");
            return QByteArray();
        });
    }
    ~WallpaperTools()
    {
        kv::SetWallpaperRunner(nullptr);
        if (m_hadDesktop)
            qputenv("XDG_CURRENT_DESKTOP", m_desktop);
        else
            qunsetenv("XDG_CURRENT_DESKTOP");
    }
    WallpaperTools(const WallpaperTools &) = delete;
    WallpaperTools &operator=(const WallpaperTools &) = delete;

    static void desktop(const char *name) { qputenv("XDG_CURRENT_DESKTOP", name); }

    std::vector<kv::TWallpaperCommand> commands;
    bool failAll = false; // every tool fails

private:
    bool m_hadDesktop;
    QByteArray m_desktop;
};

} // namespace kvtest
