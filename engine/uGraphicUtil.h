#pragma once
// The desktop wallpaper routine and two small bitmap routines.
#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QPaintDevice;

// Saves the bitmap as a .bmp file under 'fileName' (replacing any file there;
// errors propagate as kv::Error), stores "TileWallpaper" = "0" under the desktop
// key of the registry store and makes the file the desktop background where the
// running desktop offers a way (GNOME, Unity, Budgie, Cinnamon, MATE: gsettings;
// Xfce: xfconf-query; KDE Plasma: plasma-apply-wallpaperimage; LXQt, LXDE: pcmanfm).
// The programs are started from argument lists. Returns true when the background was set; otherwise, and
// when 'note' is given, it says that only the file was written.
bool SetWallpaper(const QImage &bitmap, const QString &fileName, QString *note = nullptr);

// One program started for the wallpaper: program name and its arguments.
struct TWallpaperCommand {
    QString program;
    QStringList arguments;
};
// Runs a command and returns its standard output, or nothing when it could not be
// started or failed. Tests install their own; nullptr restores the real one.
using TWallpaperRunner = std::function<std::optional<QByteArray>(const TWallpaperCommand &)>;
void SetWallpaperRunner(TWallpaperRunner runner);

// Sets width, then height, then pixel format; the content is kept where it fits,
// new pixels are black.
void SetBitmapFormat(QImage &bitmap, int width, int height, QImage::Format format);

// Bits per pixel of the device; 16 when it cannot be asked.
int GetColorDepth(const QPaintDevice *device);
// Bits per pixel of the primary screen; 16 when there is none.
int GetColorDepth();
