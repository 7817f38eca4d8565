#include "creator/publish/GradientBar.h"

#include "platform/core/Numeric.h"

#include <QPainter>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>

double GradientDistance(double x, double y, double direction)
{
    // The length of (x, y) times the cosine of its angle (from the downward y axis
    // towards x) less the direction, in the equal form y * cos + x * sin, with the
    // quarter turns exact: so 0 and 180 (or 90 and 270) give distances of exactly
    // opposite sign and their gradients round alike.
    double turn = std::fmod(direction, 360.0);
    if (turn < 0)
        turn += 360.0;
    double c = 0;
    double s = 0;
    if (turn == 0.0) {
        c = 1;
    } else if (turn == 90.0) {
        s = 1;
    } else if (turn == 180.0) {
        c = -1;
    } else if (turn == 270.0) {
        s = -1;
    } else {
        const double radians = turn * std::numbers::pi / 180.0;
        c = std::cos(radians);
        s = std::sin(radians);
    }
    return y * c + x * s;
}

quint32 GradientPixel(const QColor &c1, const QColor &c2, double t, TGradientGrain *grain)
{
    const auto channel = [&](int a, int b) {
        int v = kv::roundHalfEven((b - a) * t + a);
        if (grain)
            v += int((*grain)() % 10u) - 5;
        return std::clamp(v, 0, 255);
    };
    const int r = channel(c1.red(), c2.red());
    const int g = channel(c1.green(), c2.green());
    const int b = channel(c1.blue(), c2.blue());
    return quint32(r) << 16 | quint32(g) << 8 | quint32(b);
}

TGradientBar::TGradientBar(QWidget *parent)
    : QWidget(parent),
      m_grain(quint32(std::chrono::system_clock::now().time_since_epoch().count()))
{
    resize(150, 150);
}

void TGradientBar::changed()
{
    repaint();
}

void TGradientBar::SetLength(int value)
{
    m_length = value <= 0 ? 1 : value;
    changed();
}

void TGradientBar::SetDirection(int value)
{
    m_direction = value;
    changed();
}

void TGradientBar::SetColor1(Vcl::TColor value)
{
    m_color1 = value;
    changed();
}

void TGradientBar::SetColor2(Vcl::TColor value)
{
    m_color2 = value;
    changed();
}

QImage TGradientBar::Render()
{
    const int w = std::max(0, width());
    const int h = std::max(0, height());
    QImage img(w, h, QImage::Format_RGB32);
    const QColor c1 = Vcl::toQColor(m_color1);
    const QColor c2 = Vcl::toQColor(m_color2);
    TGradientGrain *grain = m_grainEnabled ? &m_grain : nullptr;
    const double corner = GradientDistance(w, h, m_direction);
    const double scale = m_length / 100.0 * corner;
    // A corner distance that is zero but for rounding has no direction to run in.
    const bool flat = std::abs(corner) < 1e-9 * (w + h + 1);
    for (int y = 0; y < h; ++y) {
        auto *line = reinterpret_cast<quint32 *>(img.scanLine(y));
        for (int x = 0; x < w; ++x) {
            double t = flat ? 0.0 : GradientDistance(x, y, m_direction) / scale;
            t = std::clamp(t, 0.0, 1.0);
            line[x] = 0xFF000000u | GradientPixel(c1, c2, t, grain);
        }
    }
    return img;
}

void TGradientBar::paintEvent(QPaintEvent *)
{
    m_bitmap = Render();
    QPainter p(this);
    p.drawImage(0, 0, m_bitmap);
}
