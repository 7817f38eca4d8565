/*
 * Fits a requested size to the picture's proportions, then brings the picture, mask and wave
 * settings to that one size together. ResizeProject checks its input, gets the final size from
 * ResizeTarget and works from that alone afterwards. New values are built in locals and stored in
 * the project last, so that an exception on the way leaves it unchanged.
 */
#include "engine/uResizer.h"

#include "engine/uKVProject.h"
#include "engine/uResample.h"
#include "platform/core/Error.h"
#include "platform/core/Numeric.h"

#include <algorithm>

QSize ResizeTarget(bool keepAspect, int w, int h, int W, int H)
{
    if (keepAspect && w > 0 && h > 0 && H > 0) {
        const double x = double(w) / double(h);
        // True when the picture is relatively wider than the box: the width then fills the box and
        // the height follows. Rounding the quotient down cannot change the outcome, as w is whole.
        // For 1000 x 500 into 800 x 600, 1000 > 666 gives 800 x 400.
        if (w > (int64_t{h} * W) / H)
            H = std::max(1, kv::roundHalfEven(W / x));
        else
            W = std::max(1, kv::roundHalfEven(x * H));
    }
    return QSize(W, H);
}

void ResizeProject(bool keepAspect, TProject &project, int W, int H)
{
    if (W < 1 || H < 1)
        throw kv::Error(QStringLiteral("Cannot resize a picture to %1 x %2").arg(W).arg(H));
    const int w = project.Picture.width();
    const int h = project.Picture.height();
    if (w < 1 || h < 1)
        throw kv::Error(QStringLiteral("The project has no picture to resize"));
    if (!project.Mask.isNull() && project.Mask.size() != project.Picture.size())
        throw kv::Error(QStringLiteral("The mask (%1 x %2) does not match the picture (%3 x %4)")
                            .arg(project.Mask.width())
                            .arg(project.Mask.height())
                            .arg(w)
                            .arg(h));
    const QSize target = ResizeTarget(keepAspect, w, h, W, H);
    W = target.width();
    H = target.height();

    // At its size already the picture needs no resampling (which would copy it
    // pixel for pixel), nor the mask, and the wave settings scale by 1: only the
    // formats a resize gives are kept.
    if (W == w && H == h) {
        QImage picture = project.Picture.convertToFormat(QImage::Format_RGB32);
        QImage mask = project.Mask.isNull() || project.Mask.format() == QImage::Format_RGB32 ||
                              project.Mask.format() == QImage::Format_ARGB32
                          ? project.Mask
                          : project.Mask.convertToFormat(QImage::Format_RGB32);
        // A null mask means failure only if the project had one; without a mask both are null
        // here.
        if (picture.isNull() || (mask.isNull() && !project.Mask.isNull()))
            throw kv::Error(QStringLiteral("Not enough memory for a picture of %1 x %2").arg(W).arg(H));
        project.Picture = std::move(picture);
        project.Mask = std::move(mask);
        return;
    }

    // Everything is computed aside first; the project changes only once both new
    // bitmaps exist, so a failure leaves it as it was.
    QImage picture(W, H, QImage::Format_RGB32);
    if (picture.isNull())
        throw kv::Error(QStringLiteral("Not enough memory for a picture of %1 x %2").arg(W).arg(H));
    ResampleBitmap(project.Picture, picture);

    QImage mask;
    if (!project.Mask.isNull()) {
        mask = StretchNearest(project.Mask, W, H);
        if (mask.isNull())
            throw kv::Error(QStringLiteral("Not enough memory for a mask of %1 x %2").arg(W).arg(H));
    }

    std::array<TWaveParam, kAreaCount> waves = project.WaveParams;
    std::array<int32_t, kAreaCount> loadedSpeeds = project.LoadedSpeeds;
    // W and H are the fitted size by now, so the ratios match the new bitmaps. The products are
    // 64-bit because width times height can exceed an int. From 1600 x 1200 to 800 x 600 an
    // Amplitude of 10 becomes 5 and a loaded speed of 8 becomes 2.
    const double areaRatio = double(int64_t{W} * H) / double(int64_t{w} * h);
    for (int i = 0; i < kAreaCount; ++i) {
        TWaveParam &p = waves[i];
        p.Amplitude = kv::roundHalfEven(p.Amplitude * (double(W) / w));
        p.Distortion = kv::roundHalfEven(p.Distortion * (double(H) / h));
        loadedSpeeds[i] = kv::roundHalfEven(areaRatio * loadedSpeeds[i]);
    }

    project.Picture = std::move(picture);
    project.Mask = std::move(mask);
    project.WaveParams = waves;
    project.LoadedSpeeds = loadedSpeeds;
}
