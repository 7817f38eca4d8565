#pragma once
// Pictures of unrelated pixels: a pixel taken from the wrong place shows.
#include <QImage>
#include <cstdint>

namespace kvtest {

// A w x h picture of pseudo-random opaque pixels, the same for the same seed.
inline QImage noisePicture(int w, int h, uint32_t seed)
{
    QImage img(w, h, QImage::Format_RGB32);
    uint32_t v = seed * 2654435761u + 1;
    for (int y = 0; y < h; ++y) {
        auto *row = reinterpret_cast<uint32_t *>(img.scanLine(y));
        for (int x = 0; x < w; ++x) {
            v ^= v << 13;
            v ^= v >> 17;
            v ^= v << 5;
            row[x] = 0xFF000000u | (v & 0xFFFFFFu);
        }
    }
    return img;
}

} // namespace kvtest
