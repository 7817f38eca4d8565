#pragma once
// Falling rain drawn over a frame: up to 1000 drops drawn as two-tone streaks
// that fall along an angle set by the wind and wrap around the target bitmap.
#include <QImage>
#include <cstdint>
#include <vector>

struct TDrop {
    double X = 0;
    double Y = 0;
    int32_t Size = 0;         // 2..4: fall rate and grey level
    int32_t LengthFactor = 0; // 1..4
};

class TRain {
public:
    TRain() = default;
    TRain(const TRain &) = delete;
    TRain &operator=(const TRain &) = delete;

    int32_t Count = 0;        // at most 1000
    QImage *Target = nullptr; // not owned; its size bounds the drops
    std::vector<TDrop> Drops;
    int32_t SpeedIndex = 2;   // index into SpeedTable
    int32_t Angle = 0;        // direction of fall in degrees (90 is straight down)
    int32_t Speed = 0;        // animation speed in percent
    int32_t Length = 0;       // streak length factor in tenths

    // The direction of fall for the weather's wind: 180 - wind degrees. The one wind
    // for which that leaves the int range (far below zero) gets the same direction
    // one turn lower.
    static int32_t AngleForWind(int32_t wind);

    void SetCount(int n);     // capped to 0..1000
    void Initialize();        // sizes the drops to Count and scatters them
    void Step();              // moves every drop once, then draws them all
    // When set, Step adds the place y * stride + x of every pixel it draws
    // (stride: the target's pixels per row, bytesPerLine / 4).
    std::vector<size_t> *DrawnPixels = nullptr;

    // One-pixel line from (x0, y0) towards (x1, y1), the end point excluded;
    // clipped to the image. When 'drawn' is given, the place y * stride + x of
    // every pixel drawn is added.
    static void DrawLine(QImage &image, int64_t x0, int64_t y0, int64_t x1, int64_t y1, uint32_t rgb,
                         std::vector<size_t> *drawn = nullptr);
};
