/*
 * Keeps a set of falling drops and draws them into the target bitmap. Initialize sizes and
 * scatters the drops from the current Count and Target, so both are set before it, and a later
 * change of Count shows only after another Initialize. Step then moves the whole set before
 * drawing any of it, two lines a drop, through DrawLine. DrawLine checks the pixel format and
 * hands over to a clipping rasteriser that works on raw 32-bit pixels and can record the places it
 * wrote.
 */
#include "engine/uRain.h"

#include "engine/uRandom.h"
#include "engine/uSnow.h"
#include "engine/uWaveGenerator.h"
#include "engine/uWaveMath.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

int32_t TRain::AngleForWind(int32_t wind)
{
    // Taking off a full turn keeps the direction: wind -2147483648 gives 2147483828, which becomes
    // 2147483468 and fits.
    int64_t angle = 180 - static_cast<int64_t>(wind); // at least 180 - INT32_MAX: only the top can overflow
    if (angle > std::numeric_limits<int32_t>::max())
        angle -= 360;
    return static_cast<int32_t>(angle);
}

void TRain::SetCount(int n)
{
    Count = std::clamp(n, 0, kMaxParticles);
}

void TRain::Initialize()
{
    const int w = Target ? Target->width() : 0;
    const int h = Target ? Target->height() : 0;
    // Count is a public field that can bypass SetCount, so it is clamped again. Without a target
    // both ranges are 0 and the drops all start at (0, 0).
    Drops.assign(static_cast<size_t>(std::clamp<int32_t>(Count, 0, kMaxParticles)), TDrop{});
    for (TDrop &d : Drops) {
        d.X = Random(w);
        d.Y = Random(h);
        d.Size = 2 + Random(3);
        d.LengthFactor = 1 + Random(4);
    }
}

void TRain::Step()
{
    if (!Target)
        return;
    const double w = Target->width();
    const double h = Target->height();
    const double k = WeatherSpeedFactor(SpeedIndex, Speed);
    const double slope = CosDeg(Angle);
    for (TDrop &d : Drops) {
        const double oldY = d.Y;
        d.Y = d.Y + d.Size * k * 3;
        // The sideways move is the slope times the distance just fallen, so the angle does not
        // change the rate of fall.
        d.X = d.X + slope * (d.Y - oldY);
        // Neither wrapped position (w or -20) meets the other test, so a drop wraps at most once a
        // step.
        if (d.X < -20)
            d.X = w;
        if (d.X > w + 20)
            d.X = -20;
        d.Size = std::clamp(d.Size, 2, 4);
        if (d.Y > h + 20)
            d.Y = -20;
    }
    for (const TDrop &d : Drops) {
        const int32_t size = std::clamp(d.Size, 2, 4);
        // Size 2, 3 and 4 give grey 218, 227 and 255. The clamp above keeps the divisor at 1 or
        // more, and g stays within a byte, so the multiplication by 0x010101 repeats it in each
        // channel without a carry.
        const int32_t g = 55 / (5 - size) + 200;
        const int64_t x0 = RoundSat(d.X);
        const int64_t y0 = RoundSat(d.Y);
        // Size 4, factor 3 and Length 10 make a streak 12 rows high.
        const int64_t ye = RoundSat(size * static_cast<double>(d.LengthFactor) * (Length / 10.0) + y0);
        const int64_t xe = RoundSat(slope * static_cast<double>(ye - y0) + x0);
        // The streak changes from dark to light two thirds along. As a line leaves out its end
        // point, the joint pixel belongs to the light part alone.
        const int64_t xm = RoundSat(x0 + 2 * static_cast<double>(xe - x0) / 3);
        const int64_t ym = RoundSat(y0 + 2 * static_cast<double>(ye - y0) / 3);
        const uint32_t dark = static_cast<uint32_t>(g - 60) * 0x010101u;
        const uint32_t light = static_cast<uint32_t>(g) * 0x010101u;
        DrawLine(*Target, x0, y0, xm, ym, dark, DrawnPixels);
        DrawLine(*Target, xm, ym, xe, ye, light, DrawnPixels);
    }
}

namespace {

// a / n rounded to the nearest integer, halves towards +infinity (n > 0).
int64_t roundDiv(__int128 a, __int128 n)
{
    // Computes the floor of (2a + n) / 2n. Division truncates towards zero, so an inexact negative
    // quotient is lowered by one: -5 / 4 gives -6 / 8, truncated to 0, then -1.
    __int128 num = 2 * a + n;
    __int128 den = 2 * n;
    __int128 q = num / den;
    if ((num % den != 0) && (num < 0))
        --q;
    return static_cast<int64_t>(q);
}

// 'stride' counts pixels, not bytes. The step count n is the longer of the two extents, so the
// line has one pixel for each major coordinate.
void drawLine(uint32_t *bits, size_t stride, int64_t w, int64_t h, int64_t x0, int64_t y0, int64_t x1, int64_t y1,
              uint32_t rgb, std::vector<size_t> *drawn)
{
    const int64_t dx = x1 - x0;
    const int64_t dy = y1 - y0;
    const int64_t n = std::max(std::llabs(dx), std::llabs(dy));
    if (n == 0 || w == 0 || h == 0)
        return;
    const bool yMajor = std::llabs(dy) >= std::llabs(dx);
    // Pixel i of the line lies on major coordinate start + i * dir; keep only the
    // steps whose major coordinate is inside the image.
    const int64_t majorStart = yMajor ? y0 : x0;
    const int64_t dir = (yMajor ? dy : dx) > 0 ? 1 : -1;
    const int64_t majorLimit = yMajor ? h : w;
    // Clipping the step range up front bounds the loop by the image's side, however far away the
    // ends lie. Starting at -5 and going down a height of 100, the first step is 5; starting at
    // 105 and going up, it is 6, which is row 99.
    int64_t first = 0;
    int64_t last = n - 1;
    if (dir > 0) {
        first = std::max<int64_t>(first, -majorStart);
        last = std::min<int64_t>(last, majorLimit - 1 - majorStart);
    } else {
        first = std::max<int64_t>(first, majorStart - (majorLimit - 1));
        last = std::min<int64_t>(last, majorStart);
    }
    const uint32_t value = 0xFF000000u | (rgb & 0xFFFFFFu);
    for (int64_t i = first; i <= last; ++i) {
        int64_t x;
        int64_t y;
        if (yMajor) {
            y = y0 + i * dir;
            x = x0 + roundDiv(static_cast<__int128>(i) * dx, n);
        } else {
            x = x0 + i * dir;
            y = y0 + roundDiv(static_cast<__int128>(i) * dy, n);
        }
        // Only the major coordinate was clipped above; the minor one can still leave the image and
        // come back in, so the pixel is skipped and the loop goes on.
        if (x < 0 || x >= w || y < 0 || y >= h)
            continue;
        bits[static_cast<size_t>(y) * stride + static_cast<size_t>(x)] = value;
        if (drawn)
            drawn->push_back(static_cast<size_t>(y) * stride + static_cast<size_t>(x));
    }
}

} // namespace

void TRain::DrawLine(QImage &image, int64_t x0, int64_t y0, int64_t x1, int64_t y1, uint32_t rgb,
                     std::vector<size_t> *drawn)
{
    if (image.depth() != 32 || image.isNull())
        return;
    drawLine(reinterpret_cast<uint32_t *>(image.bits()), static_cast<size_t>(image.bytesPerLine()) / 4, image.width(),
             image.height(), x0, y0, x1, y1, rgb, drawn);
}

