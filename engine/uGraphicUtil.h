#pragma once
// The wallpaper's bitmap file, small bitmap routines, the colour blends of the
// thumbnail grid and the picture buttons, and the resized JPEG of a build's preview.
#include "platform/vcl/VclTypes.h"

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QString>

class QPaintDevice;

// Saves the bitmap as a .bmp file under 'fileName' (replacing any file there;
// errors propagate as kv::Error) and hands the file to the desktop as its background
// (kv::SetDesktopWallpaper, platform/core/Desktop.h). Returns true when the
// background was set; otherwise, and when 'note' is given, it says that only the file
// was written.
bool SetWallpaper(const QImage &bitmap, const QString &fileName, QString *note = nullptr);

// Sets width, then height, then pixel format; the content is kept where it fits,
// new pixels are black.
void SetBitmapFormat(QImage &bitmap, int width, int height, QImage::Format format);

// Bits per pixel of the device; 16 when it cannot be asked.
int GetColorDepth(const QPaintDevice *device);
// Bits per pixel of the primary screen; 16 when there is none.
int GetColorDepth();

// One channel of ShadeColor: 255 - ((255 - a) * p + (255 - b) * 100) div 100, in
// 32-bit integers with the division truncating towards zero. Not clamped.
int ShadeChannel(int a, int b, int p);
// 'c2' darkened by 'percent' percent of the darkness of 'c1': ShadeChannel per
// channel, each limited to 0..255. System colours are resolved first (Vcl::toQColor);
// the result is a plain 0x00BBGGRR colour. A white 'c1' leaves 'c2' as it is.
Vcl::TColor ShadeColor(Vcl::TColor c1, Vcl::TColor c2, int percent);
// The same for plain RGB colours (system colours resolved before).
QColor ShadeColor(const QColor &first, const QColor &second, int percent);
// The mix of two colours: per channel 255 - (p * (255 - c1) + (100 - p) * (255 - c2))
// div 100, limited to 0..255; 'percent' 100 gives c1, 0 gives c2.
Vcl::TColor BlendColor(Vcl::TColor c1, Vcl::TColor c2, int percent);

// The picture at 'source' (its format told by its content) drawn at 32 bits and
// resampled (ResampleBitmap) to exactly width x height, its proportions not kept,
// as JPEG bytes of quality 80. Throws kv::Error when the file cannot be read or
// decoded, the size is below 1 x 1 or the JPEG cannot be made.
QByteArray ResizedJpeg(const QString &source, int width, int height);
// The same written to 'target' (replaced only when the whole file was written).
void SaveResizedJpeg(const QString &source, const QString &target, int width, int height);
