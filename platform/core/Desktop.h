#pragma once
// Handing things to the desktop: web pages, files and the programs' help pages open
// with the user's programs through one opener, and a picture file becomes the
// desktop background through the running desktop's own tools. Tests replace the
// opener and the tools' runner with their own.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <optional>

namespace kv {

// Opens a URL; returns whether the desktop took it.
using TUrlOpener = std::function<bool(const QUrl &)>;
// Installs 'opener'; an empty one restores the desktop's: the desktop's opener program
// (xdg-open, else gio), else Qt's (QDesktopServices).
void SetUrlOpener(TUrlOpener opener);
bool OpenUrl(const QUrl &url);

// Opens 'url' as OpenUrl does; when no program takes it, 'noProgram' is shown in a
// message box captioned with the application's name: at once when nothing could be
// started, or when the desktop's opener gives up a moment later (it ends in failure
// within kOpenerWatchMs). Returns false when it was known at once.
bool OpenUrl(const QUrl &url, const QString &noProgram);
inline constexpr int kOpenerWatchMs = 10000;

// Opens the local file 'path' with the program the desktop has for its type; when
// there is none, the message box says so, naming the file. Returns as OpenUrl does.
bool OpenFile(const QString &path);

// Opens the HTML help page at 'path' (each program ships one beside itself). A
// missing page, or one no program shows, is reported in a message box naming the
// page; returns whether it was handed to a program.
bool OpenHelpPage(const QString &path);

// ---------------------------------------------------------------------------
// Desktop background

// Stores "TileWallpaper" = "0" under the desktop key of the registry store and makes
// the picture file at 'path' the desktop background where the running desktop offers
// a way (GNOME, Unity, Budgie, Cinnamon, MATE: gsettings; Xfce: xfconf-query; KDE
// Plasma: plasma-apply-wallpaperimage; LXQt, LXDE: pcmanfm). The tools are started
// from argument lists. Returns whether the background was set; throws kv::Error when
// the registry store cannot be written.
bool SetDesktopWallpaper(const QString &path);

// One program started for the wallpaper: program name and its arguments.
struct TWallpaperCommand {
    QString program;
    QStringList arguments;
};
// Runs a command and returns its standard output, or nothing when it could not be
// started or failed. Tests install their own; nullptr restores the real one.
using TWallpaperRunner = std::function<std::optional<QByteArray>(const TWallpaperCommand &)>;
void SetWallpaperRunner(TWallpaperRunner runner);

} // namespace kv
