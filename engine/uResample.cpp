/*
 * Scales pictures in two ways, blending four neighbours or copying the nearest pixel. Both match
 * pixel centres between source and destination, work out the column positions once for all rows,
 * and fill a separate output image, in parallel bands of rows when it is large. The blending
 * version replaces the caller's destination only after the work is done, converting to its format
 * if needed; the other returns a new image.
 */
#include "engine/uResample.h"

#include "platform/core/Bands.h"
#include "platform/core/Error.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// An 8-bit channel times two 11-bit weights needs 30 bits, so the sums and the rounding term below
// fit in uint32_t. More weight bits soon would not.
constexpr int kBits = 11; // fixed-point weight bits
constexpr uint32_t kOne = 1u << kBits;

// The two source pixels, along one axis, that a destination pixel is blended from.
struct Tap {
    int i0;
    int i1;
    uint32_t w1; // weight of i1 (kOne - w1 for i0)
};

// Pixel centres aligned: source coordinate (d + 0.5) * s / n - 0.5, clamped to the edges.
std::vector<Tap> taps(int n, int s)
{
    std::vector<Tap> out(static_cast<size_t>(n));
    for (int d = 0; d < n; ++d) {
        // In units of 1 / (2n): (2d + 1) * s - n
        const int64_t num = (int64_t{2} * d + 1) * s - n;
        // Enlarging 4 pixels to 8, d = 1 gives num 4 and den 16: i0 = 0, i1 = 1, and weight 512 of
        // 2048, a quarter.
        const int64_t den = int64_t{2} * n;
        // This default stands when the centre falls on or before that of source pixel 0, which
        // then gets the full weight.
        Tap t{0, 0, 0};
        if (num > 0) {
            const int64_t i = num / den;
            const int64_t frac = ((num % den) << kBits) / den;
            t.i0 = static_cast<int>(i);
            t.i1 = static_cast<int>(i + 1 < s ? i + 1 : s - 1);
            t.w1 = static_cast<uint32_t>(frac);
            // At or past the last source pixel there is no right neighbour, so both indices name
            // the last pixel.
            if (t.i0 >= s - 1) {
                t.i0 = t.i1 = s - 1;
                t.w1 = 0;
            }
        }
        out[static_cast<size_t>(d)] = t;
    }
    return out;
}

// Row bands for a picture of w x h: pictures up to a tenth of a megapixel are
// done sooner than threads wake up.
int bandsFor(int w, int h)
{
    // Takes the size of the output, as that sets the work: 400 x 250 is just large enough for
    // bands. The product is 64-bit so that large sides cannot overflow it.
    return int64_t{w} * h >= 100000 ? kv::bandThreads() : 1;
}

} // namespace

void ResampleBitmap(const QImage &source, QImage &destination)
{
    const int dw = destination.width();
    const int dh = destination.height();
    const int sw = source.width();
    const int sh = source.height();
    if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0)
        return;
    const QImage src = source.convertToFormat(QImage::Format_RGB32);
    QImage out(dw, dh, QImage::Format_RGB32);
    if (src.isNull() || out.isNull())
        throw kv::Error(QStringLiteral("Not enough memory to resample a picture to %1 x %2").arg(dw).arg(dh));

    // Equal sizes need no weights. Rows are copied one by one, since each image has its own row
    // stride.
    if (dw == sw && dh == sh) {
        for (int y = 0; y < dh; ++y)
            std::memcpy(out.scanLine(y), src.constScanLine(y), static_cast<size_t>(dw) * 4);
    } else {
        const std::vector<Tap> xs = taps(dw, sw);
        const std::vector<Tap> ys = taps(dh, sh);
        // Rows are independent: large pictures are shared out in bands of rows.
        uchar *outBits = out.bits();
        const qsizetype outStride = out.bytesPerLine();
        // The bands share the source and the tap tables read-only, and each writes only its own
        // rows, so no lock is needed. The output pointer was taken beforehand, as bits() may
        // detach the image.
        kv::forBands(dh, bandsFor(dw, dh), [&](int from, int to) {
            for (int y = from; y < to; ++y) {
                const Tap &ty = ys[static_cast<size_t>(y)];
                const uint32_t *r0 = reinterpret_cast<const uint32_t *>(src.constScanLine(ty.i0));
                const uint32_t *r1 = reinterpret_cast<const uint32_t *>(src.constScanLine(ty.i1));
                const uint32_t wy1 = ty.w1;
                const uint32_t wy0 = kOne - wy1;
                uint32_t *dst = reinterpret_cast<uint32_t *>(outBits + y * outStride);
                for (int x = 0; x < dw; ++x) {
                    const Tap &tx = xs[static_cast<size_t>(x)];
                    const uint32_t wx1 = tx.w1;
                    const uint32_t wx0 = kOne - wx1;
                    const uint32_t a = r0[tx.i0], b = r0[tx.i1], c = r1[tx.i0], d = r1[tx.i1];
                    uint32_t pixel = 0xFF000000u;
                    for (int shift = 0; shift <= 16; shift += 8) {
                        // Blends along the two rows first, then between them, and rounds only once
                        // at the end. With 100 and 200 at a quarter weight, top is 256000; with
                        // wy1 = 0 the result is 125.
                        const uint32_t top = ((a >> shift) & 0xFF) * wx0 + ((b >> shift) & 0xFF) * wx1;
                        const uint32_t bottom = ((c >> shift) & 0xFF) * wx0 + ((d >> shift) & 0xFF) * wx1;
                        const uint32_t v = (top * wy0 + bottom * wy1 + (1u << (2 * kBits - 1))) >> (2 * kBits);
                        pixel |= v << shift;
                    }
                    dst[x] = pixel;
                }
            }
        });
    }

    if (destination.format() == QImage::Format_RGB32)
        destination = std::move(out);
    else
        destination = out.convertToFormat(destination.format());
}

QImage StretchNearest(const QImage &source, int width, int height)
{
    if (width <= 0 || height <= 0 || source.isNull())
        return QImage();
    // These two formats are used as they are, so the 32-bit pixel values pass through unchanged,
    // alpha included. The output takes the same format, which makes the plain copy of values
    // valid.
    const QImage src = (source.format() == QImage::Format_RGB32 || source.format() == QImage::Format_ARGB32)
                           ? source
                           : source.convertToFormat(QImage::Format_RGB32);
    const int sw = src.width();
    const int sh = src.height();
    QImage out(width, height, src.format());
    if (out.isNull())
        return out; // no memory for it
    // From 5 source columns to 2, the centres fall on columns 1 and 3. The quotient stays below
    // the source width, so no clamp is needed.
    std::vector<int> xs(static_cast<size_t>(width));
    for (int x = 0; x < width; ++x)
        xs[static_cast<size_t>(x)] = static_cast<int>(((int64_t{2} * x + 1) * sw) / (int64_t{2} * width));
    const uchar *srcBits = src.constBits();
    uchar *outBits = out.bits();
    const qsizetype srcStride = src.bytesPerLine();
    const qsizetype outStride = out.bytesPerLine();
    kv::forBands(height, bandsFor(width, height), [&](int from, int to) {
        for (int y = from; y < to; ++y) {
            // Rows follow the same centre rule as the columns, worked out once per row.
            const int sy = static_cast<int>(((int64_t{2} * y + 1) * sh) / (int64_t{2} * height));
            const uint32_t *row = reinterpret_cast<const uint32_t *>(srcBits + sy * srcStride);
            uint32_t *dst = reinterpret_cast<uint32_t *>(outBits + y * outStride);
            for (int x = 0; x < width; ++x)
                dst[x] = row[xs[static_cast<size_t>(x)]];
        }
    });
    return out;
}
