#pragma once
// A small control that paints a two-colour linear gradient at any angle, with a
// slight random grain; the installer dialog previews the setup window's background
// with it.
#include "platform/vcl/VclTypes.h"

#include <QColor>
#include <QImage>
#include <QWidget>
#include <random>

// The position of the point (x, y) along the direction 'direction' (degrees; 0 runs
// from top to bottom, 90 from left to right): y * cos(direction) + x * sin(direction),
// exact for quarter turns.
double GradientDistance(double x, double y, double direction);

// The grain source of a gradient: a whole number from 0 to 9 per draw.
using TGradientGrain = std::mt19937;

// The colour at 't' (0..1) between 'c1' and 'c2': per channel, red, then green, then
// blue, (c2 - c1) * t + c1 rounded half to even, plus a grain of 0..9 - 5 drawn from
// 'grain' (none when null), limited to 0..255. The result is a 32-bit pixel
// (0x00RRGGBB, as QImage::Format_RGB32 holds it).
quint32 GradientPixel(const QColor &c1, const QColor &c2, double t, TGradientGrain *grain);

class TGradientBar : public QWidget {
    Q_OBJECT
public:
    explicit TGradientBar(QWidget *parent = nullptr);

    int Length() const { return m_length; }
    int Direction() const { return m_direction; }
    Vcl::TColor Color1() const { return m_color1; }
    Vcl::TColor Color2() const { return m_color2; }
    // Each stores the value and repaints at once; a Length of 0 or less is stored as 1.
    void SetLength(int value);
    void SetDirection(int value);
    void SetColor1(Vcl::TColor value);
    void SetColor2(Vcl::TColor value);

    // The grain comes from the bar's own generator, seeded with the time; tests
    // seed it or switch the grain off.
    void SeedGrain(quint32 seed) { m_grain.seed(seed); }
    void SetGrainEnabled(bool on) { m_grainEnabled = on; }

    // The picture of the bar at its current size, with new grain. When the corner
    // distance is 0 (Direction 135 on a square bar) the gradient has no extent and
    // the bar is plain Color1 plus grain.
    QImage Render();
    // The picture of the last paint.
    const QImage &WorkBitmap() const { return m_bitmap; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void changed();

    int m_length = 75;
    int m_direction = 45;
    Vcl::TColor m_color1 = Vcl::TColor::clBtnShadow;
    Vcl::TColor m_color2 = Vcl::TColor::clBtnFace;
    TGradientGrain m_grain;
    bool m_grainEnabled = true;
    QImage m_bitmap;
};
