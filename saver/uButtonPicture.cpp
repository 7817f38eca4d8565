/*
 * Finds and matches caption accelerators, and clears a picture's ground colour by keying on one
 * corner pixel; the functions keep no state.
 */
#include "saver/uButtonPicture.h"

QChar CaptionAccelChar(const QString &caption)
{
    for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
        if (caption.at(i) != u'&')
            continue;
        if (caption.at(i + 1) != u'&')
            return caption.at(i + 1);
        // Steps over the second '&' of a pair, so "A&&B&C" gives C, not B.
        ++i;
    }
    return {};
}

bool IsCaptionAccel(const QString &caption, QChar ch)
{
    const QChar accel = CaptionAccelChar(caption);
    // Without the null test, a null ch would match a caption that has no accelerator.
    return !accel.isNull() && accel.toUpper() == ch.toUpper();
}

QImage KeyedBitmap(const QImage &image)
{
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    if (out.isNull() || out.height() == 0)
        return out;
    const QRgb key = out.pixel(0, out.height() - 1) & 0xFFFFFFu;
    for (int y = 0; y < out.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x)
            if ((line[x] & 0xFFFFFFu) == key)
                line[x] = 0;
    }
    return out;
}
