/*
 * Moves snowflakes over a borrowed 32-bit image and paints them into its pixels. Initialize must
 * follow a change of Count or Target, since it alone creates and scatters the flakes; Step then
 * moves them all before drawing any. The places painted can be collected in DrawnPixels, from
 * which the caller can restore the frame beneath.
 */
#include "engine/uSnow.h"

#include "engine/uCommonConst.h"
#include "engine/uRandom.h"
#include "engine/uWaveMath.h"

#include <algorithm>

double WeatherSpeedFactor(int32_t speedIndex, int32_t speed)
{
    const int index = std::clamp<int32_t>(speedIndex, 0, kSpeedCount - 1);
    // A table entry of 150 at speed 50 gives 0.75 pixels per step for each unit of size, so a
    // flake of size 4 falls 3 rows.
    return (SpeedTable[static_cast<size_t>(index)] / 100.0) * speed / 100;
}

void TSnow::SetCount(int n)
{
    Count = std::clamp(n, 0, kMaxParticles);
}

void TSnow::Initialize()
{
    const int w = Target ? Target->width() : 0;
    const int h = Target ? Target->height() : 0;
    // Count is a public field that can be set without SetCount, so it is limited again here. All
    // earlier flakes are replaced.
    Flakes.assign(static_cast<size_t>(std::clamp<int32_t>(Count, 0, kMaxParticles)), TFlake{});
    for (TFlake &f : Flakes) {
        f.X = Random(w);
        f.Y = Random(h);
        f.Drift = 1 - Random(3);
        f.Size = 2 + Random(3);
    }
}

namespace {

// The pixels of a 32-bit image, taken once for a whole step.
struct Surface {
    uint32_t *bits = nullptr;
    size_t stride = 0; // in pixels
    int64_t w = 0;
    int64_t h = 0;
};

Surface surfaceOf(QImage &image)
{
    if (image.depth() != 32 || image.isNull())
        return {};
    // bits() detaches a QImage that shares its pixels, so the pointer is taken once and serves
    // only while the image keeps this buffer.
    return {reinterpret_cast<uint32_t *>(image.bits()), static_cast<size_t>(image.bytesPerLine()) / 4,
            image.width(), image.height()};
}

void drawFlake(const Surface &sf, int64_t x, int64_t y, int size, std::vector<size_t> *drawn)
{
    // The pixels a one-pixel pen and a solid brush leave for the tiny ellipses
    // a flake can be: 'o' outline, 'f' fill, '.' untouched.
    static const char *const shape2[] = {"oo", "oo"};
    static const char *const shape3[] = {".o.", "ofo", ".o."};
    static const char *const shape4[] = {".oo.", "offo", "offo", ".oo."};
    const char *const *shape = size <= 2 ? shape2 : (size == 3 ? shape3 : shape4);
    const int n = size <= 2 ? 2 : (size == 3 ? 3 : 4);
    // Boxes wholly outside the image are dropped here; those partly outside are clipped pixel by
    // pixel below.
    if (!sf.bits || x >= sf.w || y >= sf.h || x + n <= 0 || y + n <= 0)
        return;
    for (int dy = 0; dy < n; ++dy) {
        const int64_t py = y + dy;
        if (py < 0 || py >= sf.h)
            continue;
        uint32_t *line = sf.bits + static_cast<size_t>(py) * sf.stride;
        for (int dx = 0; dx < n; ++dx) {
            const int64_t px = x + dx;
            const char c = shape[dy][dx];
            if (px < 0 || px >= sf.w || c == '.')
                continue;
            line[px] = 0xFF000000u | (c == 'o' ? TSnow::OutlineColor : TSnow::FillColor);
            // Places are appended without a check for duplicates, so overlapping flakes list a
            // shared pixel more than once.
            if (drawn)
                drawn->push_back(static_cast<size_t>(py) * sf.stride + static_cast<size_t>(px));
        }
    }
}

} // namespace

void TSnow::Step()
{
    if (!Target)
        return;
    const double w = Target->width();
    const double h = Target->height();
    const double k = WeatherSpeedFactor(SpeedIndex, Speed);
    for (TFlake &f : Flakes) {
        f.Y = f.Y + f.Size * k;
        f.X = f.X + f.Drift * k;
        // About one step in twenty changes the size by -1, 0 or 1. This follows the move, so the
        // fall rate changes from the next step, while drawing uses the new size at once.
        if (Random(20) == 0)
            f.Size = f.Size + Random(3) - 1;
        if (f.X < 0)
            f.X = w;
        if (f.X > w)
            f.X = 0;
        f.Size = std::clamp(f.Size, 2, 4);
        if (f.Y > h - 1)
            f.Y = 0;
    }
    const Surface sf = surfaceOf(*Target);
    if (!sf.bits)
        return;
    // The flakes lie all over the frame: ask for their rows ahead of drawing.
    for (const TFlake &f : Flakes) {
        // Clamped for the prefetch address only; drawing uses the unclamped column.
        const int64_t x = std::clamp<int64_t>(RoundSat(f.X), 0, sf.w - 1);
        const int64_t y = RoundSat(f.Y);
        for (int dy = 0; dy < f.Size; ++dy)
            if (y + dy >= 0 && y + dy < sf.h)
                __builtin_prefetch(sf.bits + static_cast<size_t>(y + dy) * sf.stride + x, 1);
    }
    for (const TFlake &f : Flakes)
        drawFlake(sf, RoundSat(f.X), RoundSat(f.Y), f.Size, DrawnPixels);
}

void TSnow::DrawFlake(QImage &image, int64_t x, int64_t y, int size, std::vector<size_t> *drawn)
{
    drawFlake(surfaceOf(image), x, y, size, drawn);
}
