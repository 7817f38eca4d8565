#pragma once
// Falling snow drawn over a frame: up to 1000 flakes that fall at a rate set by
// their size, drift sideways and wrap around the target bitmap.
#include <QImage>
#include <cstdint>
#include <vector>

inline constexpr int kMaxParticles = 1000;

// Pixels a size-1 particle moves per frame: SpeedTable[index] / 100 x speed / 100.
// An index outside the table is taken as the nearest end of it.
double WeatherSpeedFactor(int32_t speedIndex, int32_t speed);

struct TFlake {
    double X = 0;
    double Y = 0;
    int32_t Size = 0;  // 2..4: diameter in pixels and fall rate
    int32_t Drift = 0; // -1, 0 or 1
};

class TSnow {
public:
    TSnow() = default;
    TSnow(const TSnow &) = delete;
    TSnow &operator=(const TSnow &) = delete;

    int32_t Count = 0;          // at most 1000
    QImage *Target = nullptr;   // not owned; its size bounds the flakes
    std::vector<TFlake> Flakes;
    int32_t SpeedIndex = 2;     // index into SpeedTable
    int32_t Speed = 0;          // animation speed in percent

    void SetCount(int n);       // capped to 0..1000
    void Initialize();          // sizes the flakes to Count and scatters them
    void Step();                // moves every flake once, then draws them all
    // When set, Step adds the place y * stride + x of every pixel it draws
    // (stride: the target's pixels per row, bytesPerLine / 4).
    std::vector<size_t> *DrawnPixels = nullptr;

    static constexpr uint32_t OutlineColor = 0xE1E1E1u; // RGB(225, 225, 225)
    static constexpr uint32_t FillColor = 0xFFFFFFu;
    // Draws one flake as a filled ellipse in the box (x, y)..(x + size, y + size),
    // right and bottom edges excluded; size 2..4. Clipped to the image. When
    // 'drawn' is given, the place y * stride + x of every pixel drawn is added.
    static void DrawFlake(QImage &image, int64_t x, int64_t y, int size, std::vector<size_t> *drawn = nullptr);
};
