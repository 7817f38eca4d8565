/*
 * Converts a mask picture to run tokens and back. Encoding scans the picture twice through
 * forEachRun, once to count the tokens and once to store them. Decoding passes the entries through
 * CheckMaskRuns first, and its fill loop has no bounds test of its own because that check has
 * already limited the total run length.
 */
#include "engine/uWaveUtil.h"

#include "engine/uCommonConst.h"
#include "engine/uLoadResult.h"
#include "platform/core/Error.h"

#include <QString>
#include <algorithm>

int MaskColorToArea(uint32_t pixel)
{
    const uint32_t rgb = pixel & 0x00FFFFFFu;
    for (int i = 0; i < kAreaCount; ++i)
        if (MaskColors[i] == rgb)
            return i + 1;
    return 0;
}

uint32_t AreaToMaskColor(int area)
{
    return (area >= 1 && area <= kAreaCount) ? MaskColors[area - 1] : 0u;
}

int32_t PackMaskRun(int code, int32_t length)
{
    // Code 2 with length 35 gives 352. At kMaxMaskRunLength the product is 2147483640, so codes up
    // to 7 still fit; a longer run would be cut by the narrowing.
    return static_cast<int32_t>(code + int64_t{10} * length);
}

void UnpackMaskRun(int32_t token, int &code, int32_t &length)
{
    code = token % 10;
    length = token / 10;
}

namespace {

inline uint32_t rgbAt(const QImage &img, int x, int y)
{
    // Reads four bytes per pixel, so the image must be in a 32-bit format; EncodeMaskRuns converts
    // it beforehand.
    return reinterpret_cast<const uint32_t *>(img.constScanLine(y))[x] & 0x00FFFFFFu;
}

// Calls sink(code, length) for every token of the mask, in scan order.
template <typename Sink>
void forEachRun(const QImage &mask, Sink sink)
{
    const int w = mask.width();
    const int h = mask.height();
    if (w <= 0 || h <= 0)
        return;
    uint32_t value = rgbAt(mask, 0, 0);
    int64_t length = 0;
    // Leaves length at 0, ready for the next run. A run of 214748370 pixels goes out as 214748364
    // and then 6.
    auto flush = [&] {
        while (length > 0) {
            const int32_t part = static_cast<int32_t>(std::min<int64_t>(length, kMaxMaskRunLength));
            sink(MaskColorToArea(value), part);
            length -= part;
        }
    };
    for (int y = 0; y < h; ++y) {
        const uint32_t *row = reinterpret_cast<const uint32_t *>(mask.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            const uint32_t v = row[x] & 0x00FFFFFFu;
            // Pixel values are compared, not codes: two neighbouring colours that both map to 0
            // still give two tokens.
            if (v != value) {
                flush();
                value = v;
            }
            ++length;
        }
    }
    // The last run has no change of value after it to flush it.
    flush();
}

} // namespace

std::vector<int32_t> EncodeMaskRuns(const QImage &mask)
{
    QImage img = mask;
    // A null image skips conversion and yields just the entries 0, 0, which CheckMaskRuns rejects.
    if (!img.isNull() && img.format() != QImage::Format_RGB32 && img.format() != QImage::Format_ARGB32)
        img = img.convertToFormat(QImage::Format_RGB32);
    size_t runs = 0;
    forEachRun(img, [&](int, int32_t) { ++runs; });
    std::vector<int32_t> entries;
    entries.reserve(2 + runs);
    entries.push_back(img.width());
    entries.push_back(img.height());
    forEachRun(img, [&](int code, int32_t length) { entries.push_back(PackMaskRun(code, length)); });
    return entries;
}

QString CheckMaskRuns(const std::vector<int32_t> &entries)
{
    if (entries.size() < 2)
        return QStringLiteral("The mask has no size");
    const int32_t w = entries[0];
    const int32_t h = entries[1];
    if (w < 1 || h < 1)
        return QStringLiteral("The mask has no pixels (%1 x %2)").arg(w).arg(h);
    // Widened first, since 65536 x 65536 overflows 32 bits.
    const int64_t total = int64_t{w} * h;
    int64_t pos = 0;
    for (size_t i = 2; i < entries.size(); ++i) {
        const int32_t token = entries[i];
        // Must precede unpacking: -10 gives code 0 and length -1, which would pass the code test
        // and move pos backwards.
        if (token < 0)
            return QStringLiteral("Invalid mask token %1").arg(token);
        int code = 0;
        int32_t length = 0;
        UnpackMaskRun(token, code, length);
        if (code > kAreaCount)
            return QStringLiteral("Invalid mask token %1").arg(token);
        pos += length;
        if (pos > total)
            return QStringLiteral("The mask runs past its last pixel");
    }
    return {};
}

void DecodeMaskRuns(const std::vector<int32_t> &entries, QImage &mask)
{
    // Runs before the allocation, and mask is assigned only at the end, so a throw leaves the
    // caller's image as it was.
    const QString problem = CheckMaskRuns(entries);
    if (!problem.isEmpty())
        throw kv::Error(problem);
    const int w = entries[0];
    const int h = entries[1];
    QImage img(w, h, QImage::Format_RGB32);
    if (img.isNull())
        throw TLoadError(TLoadResult::OutOfMemory,
                         QStringLiteral("Not enough memory for a mask of %1 x %2").arg(w).arg(h));
    // Every pixel is written once: the runs, then white for what they leave.
    const qsizetype stride = img.bytesPerLine() / 4;
    uint32_t *const bits = reinterpret_cast<uint32_t *>(img.bits());
    int x = 0;
    int y = 0;
    for (size_t i = 2; i < entries.size(); ++i) {
        int code = 0;
        int32_t length = 0;
        UnpackMaskRun(entries[i], code, length);
        const uint32_t value = 0xFF000000u | AreaToMaskColor(code);
        // With width 4 and x at 3, a run of 6 writes 1, 4 and 1 pixels and ends at x = 1, two rows
        // down.
        while (length > 0) {
            uint32_t *row = bits + y * stride;
            const int n = static_cast<int>(std::min<int64_t>(length, w - x));
            std::fill(row + x, row + x + n, value);
            length -= n;
            x += n;
            if (x == w) {
                x = 0;
                ++y;
            }
        }
    }
    // Only the first of these rows can start partway; a fully covered mask arrives with y == h.
    for (; y < h; ++y, x = 0) {
        uint32_t *row = bits + y * stride;
        std::fill(row + x, row + w, 0xFFFFFFFFu);
    }
    mask = std::move(img);
}
