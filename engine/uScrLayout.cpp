/*
 * Works out picture sizes and screen positions from plain numbers, with no state kept between
 * calls. PictureTargetSize picks the size before animation; FramePosition and DisplayTargetRect
 * then place the finished frames, the latter through FitCentred when proportions are kept.
 */
#include "engine/uScrLayout.h"

#include "platform/core/Numeric.h"

std::optional<QSize> ImageQualitySize(int quality)
{
    switch (quality) {
    case 0:
        return QSize(1024, 768);
    case 1:
        return QSize(800, 600);
    case 2:
        return QSize(640, 480);
    default:
        return std::nullopt;
    }
}

std::optional<QSize> PictureTargetSize(bool directX, bool stretch, int imageQuality, QSize screen)
{
    // The scaled display takes precedence: 'stretch' is ignored here, even when the quality
    // setting yields no size.
    if (directX)
        return ImageQualitySize(imageQuality);
    if (stretch)
        return screen;
    return std::nullopt;
}

QPoint FramePosition(bool stretch, bool keepAspect, QSize screen, QSize frame)
{
    if (!stretch || keepAspect)
        return QPoint((screen.width() - frame.width()) / 2, (screen.height() - frame.height()) / 2);
    return QPoint(0, 0);
}

QRect FitCentred(QSize size, QSize bounds)
{
    // An empty size has no proportions and would divide by zero below, so the bounds are returned
    // whole.
    if (size.isEmpty() || bounds.isEmpty())
        return QRect(QPoint(0, 0), bounds);
    int w = bounds.width();
    int h = bounds.height();
    // Compare w/h ratios in 64-bit integers: wider than the bounds -> full width.
    if (qint64(size.width()) * bounds.height() > qint64(bounds.width()) * size.height())
        h = qMax(1, kv::roundHalfEven(double(bounds.width()) * size.height() / size.width()));
    else
        w = qMax(1, kv::roundHalfEven(double(bounds.height()) * size.width() / size.height()));
    return QRect((bounds.width() - w) / 2, (bounds.height() - h) / 2, w, h);
}

QRect DisplayTargetRect(QSize frame, QSize screen, bool scaled, bool keepAspect)
{
    if (!scaled)
        return QRect(QPoint((screen.width() - frame.width()) / 2, (screen.height() - frame.height()) / 2),
                     frame);
    if (!keepAspect)
        return QRect(QPoint(0, 0), screen);
    return FitCentred(frame, screen);
}
