/*
 * Encodes a wallpaper as a bitmap file and offers it to the desktop, reshapes bitmaps, reports
 * colour depths, blends colours channel by channel and makes JPEG copies of a chosen size. Nothing
 * is kept between calls. Images are encoded completely in memory before kv::saveFileAtomically
 * gets the bytes, so an encoding error throws before the target file is touched. The blends bound
 * the percentage, compute each channel unclamped, and limit it to 0..255 last.
 */
#include "engine/uGraphicUtil.h"

#include "engine/uResample.h"
#include "platform/core/AtomicSave.h"
#include "platform/core/Error.h"
#include "platform/core/Desktop.h"

#include <QBuffer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QPaintDevice>
#include <QScreen>

#include <algorithm>

bool SetWallpaper(const QImage &bitmap, const QString &fileName, QString *note)
{
    QByteArray bytes;
    {
        // The inner scope ends the writer and the buffer before the bytes they filled are passed
        // on.
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "BMP");
        if (bitmap.isNull() || !writer.write(bitmap))
            throw kv::Error(QStringLiteral("Cannot make a bitmap file of the wallpaper"));
    }
    kv::saveFileAtomically(fileName, bytes);

    const QString path = QFileInfo(fileName).absoluteFilePath();
    if (kv::SetDesktopWallpaper(path))
        return true;
    if (note)
        *note = QStringLiteral("The wallpaper was saved to \"%1\"; this desktop offers no way to set it "
                               "as the background, so only the file was written.")
                    .arg(path);
    // False still means the file was written; a failed encoding has already thrown.
    return false;
}

void SetBitmapFormat(QImage &bitmap, int width, int height, QImage::Format format)
{
    if (width <= 0 || height <= 0 || format == QImage::Format_Invalid) {
        bitmap = QImage();
        return;
    }
    // A null bitmap has no content to keep, and a new QImage starts with undefined pixels, hence
    // the fill.
    if (bitmap.isNull()) {
        bitmap = QImage(width, height, format);
        bitmap.fill(0);
        return;
    }
    // copy() fills what lies outside the old bitmap with zeros (black).
    const QImage sized = bitmap.copy(0, 0, width, height);
    bitmap = sized.format() == format ? sized : sized.convertToFormat(format);
}

int GetColorDepth(const QPaintDevice *device)
{
    if (!device)
        return 16;
    const int depth = device->depth();
    return depth > 0 ? depth : 16;
}

int GetColorDepth()
{
    // Without a GUI application object there is no screen to ask, so the cast gives null and the
    // depth falls back to 16.
    const QScreen *screen = qobject_cast<QGuiApplication *>(QCoreApplication::instance())
                                ? QGuiApplication::primaryScreen()
                                : nullptr;
    return screen && screen->depth() > 0 ? screen->depth() : 16;
}

// ---------------------------------------------------------------- colours

int ShadeChannel(int a, int b, int p)
{
    // With a = 155, b = 200, p = 50: (100 * 50 + 55 * 100) / 100 = 105, giving 150. Two black
    // channels at p = 100 give -255, so callers must clamp.
    return 255 - ((255 - a) * p + (255 - b) * 100) / 100;
}

namespace {

int clampChannel(int v)
{
    return std::clamp(v, 0, 255);
}

Vcl::TColor rgbColor(int r, int g, int b)
{
    // Red takes the lowest byte. Clamping comes before the shifts, or a negative or too large
    // channel would spill into its neighbours' bits.
    return Vcl::TColor(qint32(clampChannel(r) | (clampChannel(g) << 8) | (clampChannel(b) << 16)));
}

// The 255 - channel products of a blend reach at most 255 * |p|; a percentage
// beyond this bound would overflow 32 bits, so it is held there (the channels are
// limited to 0..255 long before).
int boundedPercent(int p)
{
    constexpr int kBound = 1'000'000;
    // The bound does not alter the resulting colour: at 1,000,000 a channel difference of 1
    // already shifts the result by 10,000, far past either limit.
    return std::clamp(p, -kBound, kBound);
}

} // namespace

Vcl::TColor ShadeColor(Vcl::TColor c1, Vcl::TColor c2, int percent)
{
    const QColor a = Vcl::toQColor(c1);
    const QColor b = Vcl::toQColor(c2);
    const int p = boundedPercent(percent);
    return rgbColor(ShadeChannel(a.red(), b.red(), p), ShadeChannel(a.green(), b.green(), p),
                    ShadeChannel(a.blue(), b.blue(), p));
}

QColor ShadeColor(const QColor &first, const QColor &second, int percent)
{
    const int p = boundedPercent(percent);
    // Clamped here because QColor turns invalid when given a channel outside 0..255. The inputs'
    // alpha is not carried over.
    return QColor(clampChannel(ShadeChannel(first.red(), second.red(), p)),
                  clampChannel(ShadeChannel(first.green(), second.green(), p)),
                  clampChannel(ShadeChannel(first.blue(), second.blue(), p)));
}

Vcl::TColor BlendColor(Vcl::TColor c1, Vcl::TColor c2, int percent)
{
    const QColor a = Vcl::toQColor(c1);
    const QColor b = Vcl::toQColor(c2);
    const int p = boundedPercent(percent);
    // With x = 55, y = 155, p = 25: (25 * 200 + 75 * 100) / 100 = 125, giving 130. A percentage
    // outside 0..100 overshoots the two colours until rgbColor limits it.
    const auto mix = [p](int x, int y) { return 255 - (p * (255 - x) + (100 - p) * (255 - y)) / 100; };
    return rgbColor(mix(a.red(), b.red()), mix(a.green(), b.green()), mix(a.blue(), b.blue()));
}

// ---------------------------------------------------------------- resized JPEG

QByteArray ResizedJpeg(const QString &source, int width, int height)
{
    if (width < 1 || height < 1)
        throw kv::Error(QStringLiteral("Cannot resize \"%1\" to %2 x %3 pixels").arg(source).arg(width).arg(height));
    QImageReader reader(source);
    reader.setDecideFormatFromContent(true);
    QImage picture;
    if (!reader.read(&picture) || picture.isNull())
        throw kv::Error(QStringLiteral("Cannot read the picture \"%1\": %2").arg(source, reader.errorString()));

    // Drawn at 32 bits at its own size (a transparent picture on black, as a fresh
    // 32-bit bitmap is), then stretched to fill the target size.
    QImage drawn(picture.size(), QImage::Format_RGB32);
    if (drawn.isNull())
        throw kv::Error(QStringLiteral("Not enough memory for the picture \"%1\"").arg(source));
    drawn.fill(0xFF000000u);
    {
        // The painter must end before the image it draws on is read by the resampling.
        QPainter painter(&drawn);
        painter.drawImage(0, 0, picture);
    }
    // Frees the decoded source before the second bitmap is allocated, which lowers the peak memory
    // use.
    picture = QImage();
    QImage resized(width, height, QImage::Format_RGB32);
    if (resized.isNull())
        throw kv::Error(QStringLiteral("Not enough memory for a picture of %1 x %2").arg(width).arg(height));
    resized.fill(0xFF000000u);
    ResampleBitmap(drawn, resized);

    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "JPEG");
    writer.setQuality(80);
    if (!writer.write(resized))
        throw kv::Error(QStringLiteral("Cannot make a JPEG of \"%1\": %2").arg(source, writer.errorString()));
    return bytes;
}

void SaveResizedJpeg(const QString &source, const QString &target, int width, int height)
{
    // The source is read and encoded in full before the target is replaced, so both may name the
    // same file.
    kv::saveFileAtomically(target, ResizedJpeg(source, width, height));
}
