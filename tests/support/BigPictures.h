#pragma once
// Pictures beyond the image readers' default allocation limit (128 MB, about 33
// megapixels at 32 bits a pixel) but within the largest a project may hold.
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QString>

namespace kvtest {

inline constexpr int kBigPictureWidth = 8000;
inline constexpr int kBigPictureHeight = 6000; // 48 megapixels

// Writes a JPEG picture of 8000 x 6000 pixels to 'path' and returns the path; empty
// when it cannot be written. Its top-left quarter is red, the rest blue: plain areas
// keep the encoding fast.
inline QString writeBigJpeg(const QString &path)
{
    QImage picture(kBigPictureWidth, kBigPictureHeight, QImage::Format_RGB32);
    if (picture.isNull())
        return {};
    picture.fill(qRgb(0, 0, 200));
    {
        QPainter p(&picture);
        p.fillRect(0, 0, kBigPictureWidth / 2, kBigPictureHeight / 2, QColor(200, 0, 0));
    }
    QImageWriter writer(path, "JPEG");
    writer.setQuality(50);
    return writer.write(picture) ? path : QString();
}

} // namespace kvtest
