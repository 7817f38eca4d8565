#pragma once
// The desktop wallpaper routine, two small bitmap routines and a colour blend.
#include <QByteArray>
#include <QColor>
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

// One colour channel of ShadeColor: 255 - ((255 - a) * p + (255 - b) * 100) div 100,
// the division truncating toward zero, limited to 0..255. Worked in 64 bits, so any
// percentage gives the limited value instead of an overflow.
int ShadeChannel(int a, int b, int p);
// A blend of two plain RGB colours (resolve system colours before): 'second' darkened
// by 'percent' percent of the darkness of 'first'. ShadeColor(white, c, p) is c for
// every p; ShadeColor(black, white, 50) has 128 in each channel.
QColor ShadeColor(const QColor &first, const QColor &second, int percent);
