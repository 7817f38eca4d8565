/*
 * Paints landscape pictures by procedure into a Canvas, which pairs the visible picture with a
 * mask of the same size that marks water areas by colour. Shapes are drawn either with a QPainter
 * or pixel by pixel through shadePath and shadeRows, which hand the old colour to a callback.
 * Scenery goes from back to front, and what must be mirrored has to be in the picture before
 * reflectWater runs. Solid objects also paint their path black in the mask, so markWater belongs
 * before the objects standing in front of the water. Variation comes from the caller's generator,
 * whose draws depend on call order, and from seeded noise.
 */
#include "Paint.h"

#include "engine/uCommonConst.h"

#include <QLinearGradient>
#include <QRadialGradient>
#include <algorithm>
#include <cmath>

namespace samplegen {

// ---- colour ---------------------------------------------------------------

C3 rgb(uint32_t hex)
{
    return {float((hex >> 16) & 0xFF), float((hex >> 8) & 0xFF), float(hex & 0xFF)};
}

// t is not clamped, so values outside 0..1 extrapolate past a or b; callers that need a true blend
// clamp t themselves.
C3 mix(const C3 &a, const C3 &b, float t)
{
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

C3 scale(const C3 &a, float k)
{
    return {a.r * k, a.g * k, a.b * k};
}

C3 add(const C3 &a, const C3 &b)
{
    return {a.r + b.r, a.g + b.g, a.b + b.b};
}

// Colours are kept as unbounded floats while they are combined and are brought into range here. A
// shader that arrives at 262.4 or -3 gets 255 or 0 instead of a wrapped byte.
static int channel(float v)
{
    return std::clamp(int(std::lround(v)), 0, 255);
}

QRgb toRgb(const C3 &c)
{
    return qRgb(channel(c.r), channel(c.g), channel(c.b));
}

C3 fromRgb(QRgb p)
{
    return {float(qRed(p)), float(qGreen(p)), float(qBlue(p))};
}

QColor qcol(const C3 &c, int alpha)
{
    return QColor(channel(c.r), channel(c.g), channel(c.b), alpha);
}

QColor qcol(uint32_t hex, int alpha)
{
    return qcol(rgb(hex), alpha);
}

float clamp01(float v)
{
    return std::clamp(v, 0.0f, 1.0f);
}

// e0 may be greater than e1, which gives a falling ramp; the snow, moss and dark ripple edges use
// it that way. The two must differ, because their difference is the divisor.
float smoothstep(float e0, float e1, float x)
{
    const float t = clamp01((x - e0) / (e1 - e0));
    return t * t * (3 - 2 * t);
}

// ---- noise ----------------------------------------------------------------

float Noise::lattice(int x, int y) const
{
    // A pure hash of seed and cell: neighbouring cells get the same value for a shared corner,
    // which is what makes at() continuous. Unsigned arithmetic wraps, so negative coordinates work
    // as well.
    uint32_t h = m_seed * 0x9E3779B1u ^ uint32_t(x) * 0x85EBCA77u ^ uint32_t(y) * 0xC2B2AE3Du;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    // 24 bits fit a float exactly, so the result covers 0 to 1 with both ends included.
    return float(h & 0xFFFFFF) / float(0xFFFFFF);
}

float Noise::at(float x, float y) const
{
    // floor rather than a plain cast keeps the cells even across zero: x = -0.3 lies in cell -1
    // with tx = 0.7, where a cast would give cell 0 and a negative fraction.
    const float fx = std::floor(x), fy = std::floor(y);
    const int ix = int(fx), iy = int(fy);
    float tx = x - fx, ty = y - fy;
    // The eased weights have zero slope at the cell borders, which hides the grid that plain
    // linear blending would show.
    tx = tx * tx * (3 - 2 * tx);
    ty = ty * ty * (3 - 2 * ty);
    const float a = lattice(ix, iy), b = lattice(ix + 1, iy);
    const float c = lattice(ix, iy + 1), d = lattice(ix + 1, iy + 1);
    return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty;
}

float Noise::fbm(float x, float y, int octaves, float lacunarity, float gain) const
{
    float sum = 0, amp = 1, norm = 0;
    for (int i = 0; i < octaves; ++i) {
        // Scaling alone would leave the origin a lattice point of every octave; the shift per
        // octave keeps their grids from lining up there.
        sum += at(x + float(i) * 31.7f, y + float(i) * 17.3f) * amp;
        norm += amp;
        amp *= gain;
        x *= lacunarity;
        y *= lacunarity;
    }
    // Dividing by the summed amplitudes keeps the result in 0..1 whatever the octave count. With
    // gain 0.5 and three octaves norm is 1 + 0.5 + 0.25 = 1.75. At least one octave is needed, or
    // this is 0 / 0.
    return sum / norm;
}

// Returns one y per picture column, between baseY - amplitude at the highest peak and baseY +
// amplitude at the lowest dip, since y grows downwards. It takes two passes because the noise's
// real minimum and maximum are known only after the first.
std::vector<float> ridgeLine(const Noise &n, float baseY, float amplitude, float featureWidth, int octaves,
                             float sharpness)
{
    std::vector<float> v(kWidth);
    float lo = 1e9f, hi = -1e9f;
    for (int x = 0; x < kWidth; ++x) {
        float a = n.fbm1(float(x) / featureWidth, octaves);
        if (sharpness > 0) {
            // fold the noise into peaks: 1 - |2a - 1| has sharp tops
            const float peak = 1 - std::fabs(2 * a - 1);
            a = a * (1 - sharpness) + peak * sharpness;
        }
        v[size_t(x)] = a;
        lo = std::min(lo, a);
        hi = std::max(hi, a);
    }
    // stretch to the full range so the amplitude means what it says
    std::vector<float> r(kWidth);
    // The lower bound on hi - lo guards the division for perfectly flat noise, where the whole
    // line ends up at baseY + amplitude.
    for (int x = 0; x < kWidth; ++x)
        r[size_t(x)] = baseY - ((v[size_t(x)] - lo) / std::max(1e-6f, hi - lo) - 0.5f) * 2 * amplitude;
    return r;
}

// ---- canvas -----------------------------------------------------------------

Canvas::Canvas()
    : pic(kWidth, kHeight, QImage::Format_RGB32), mask(kWidth, kHeight, QImage::Format_RGB32)
{
    // QImage leaves new pixels uninitialised, so both images need a fill. Black in the mask stands
    // for no water area, the same value occlude() puts back.
    pic.fill(Qt::black);
    mask.fill(QColor(0, 0, 0));
}

PicPainter::PicPainter(Canvas &c) : QPainter(&c.pic)
{
    setRenderHint(QPainter::Antialiasing, true);
    setRenderHint(QPainter::SmoothPixmapTransform, true);
}

// One byte per pixel: 0 outside the path, 255 inside, and values between on the anti-aliased edge.
// Each call allocates and fills an image of full picture size, so it is best called once per shape
// and not per pixel.
QImage Canvas::coverage(const QPainterPath &path) const
{
    QImage cov(kWidth, kHeight, QImage::Format_Grayscale8);
    cov.fill(0);
    QPainter p(&cov);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.fillPath(path, Qt::white);
    p.end();
    return cov;
}

void Canvas::shadePath(const QPainterPath &path, const std::function<C3(int, int, C3)> &f)
{
    const QImage cov = coverage(path);
    // The extra pixel on each side takes in edge pixels that anti-aliasing touches; the
    // intersection keeps the row and column indices inside the image.
    const QRect box = path.boundingRect().toAlignedRect().adjusted(-1, -1, 1, 1).intersected(pic.rect());
    for (int y = box.top(); y <= box.bottom(); ++y) {
        const uchar *cl = cov.constScanLine(y);
        auto *row = reinterpret_cast<QRgb *>(pic.scanLine(y));
        for (int x = box.left(); x <= box.right(); ++x) {
            if (cl[x] == 0)
                continue;
            const C3 old = fromRgb(row[x]);
            const C3 nw = f(x, y, old);
            // Edge pixels take the new colour in proportion to their cover: 51 of 255 gives a
            // fifth of the new colour and four fifths of the old one.
            row[x] = toRgb(cl[x] == 255 ? nw : mix(old, nw, float(cl[x]) / 255.0f));
        }
    }
}

// y1 is exclusive. Both limits are clamped, so a band may run off the picture, and an empty band
// does nothing.
void Canvas::shadeRows(int y0, int y1, const std::function<C3(int, int, C3)> &f)
{
    y0 = std::max(y0, 0);
    y1 = std::min(y1, kHeight);
    for (int y = y0; y < y1; ++y) {
        auto *row = reinterpret_cast<QRgb *>(pic.scanLine(y));
        for (int x = 0; x < kWidth; ++x)
            row[x] = toRgb(f(x, y, fromRgb(row[x])));
    }
}

// area counts from 1. Anti-aliasing stays off so that the mask holds exact area colours; a blended
// edge pixel would match none of them.
void Canvas::markWater(const QPainterPath &path, int area)
{
    QPainter p(&mask);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillPath(path, QColor::fromRgb(QRgb(MaskColors[size_t(area - 1)])));
}

void Canvas::occlude(const QPainterPath &path)
{
    QPainter p(&mask);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillPath(path, QColor(0, 0, 0));
}

void Canvas::fillSolid(const QPainterPath &path, const QBrush &brush)
{
    {
        PicPainter p(*this);
        p.fillPath(path, brush);
    }
    occlude(path);
}

// ---- paths ------------------------------------------------------------------

QPainterPath smoothClosed(const std::vector<QPointF> &pts)
{
    QPainterPath path;
    const size_t n = pts.size();
    if (n < 3)
        return path;
    // Each point is the control point of a curve that runs between the midpoints of its two edges,
    // so neighbouring curves share a tangent and no corner shows. The outline therefore passes
    // inside the points: for (0,0), (4,0), (4,4), (0,4) it starts at (2,0) and bends past (4,0) to
    // (4,2).
    auto mid = [&](size_t i) { return (pts[i % n] + pts[(i + 1) % n]) / 2; };
    path.moveTo(mid(0));
    // i runs up to n itself: the last curve uses point 0 as its control and ends at mid(n), which
    // is mid(0), where the path began.
    for (size_t i = 1; i <= n; ++i)
        path.quadTo(pts[i % n], mid(i));
    path.closeSubpath();
    return path;
}

QPainterPath belowLine(const std::vector<float> &line, float bottom)
{
    QPainterPath path;
    // The sides lie two pixels beyond the line's ends, so their anti-aliased edges fall outside a
    // picture of that width. The line must not be empty, because its last value is read below.
    path.moveTo(-2, bottom);
    for (size_t x = 0; x < line.size(); x += 2)
        path.lineTo(float(x), line[x]);
    path.lineTo(float(line.size() + 2), line.back());
    path.lineTo(float(line.size() + 2), bottom);
    path.closeSubpath();
    return path;
}

// ---- sky ----------------------------------------------------------------------

void sky(Canvas &c, const std::vector<SkyStop> &stops, int bottom)
{
    Noise n(991);
    c.shadeRows(0, bottom, [&](int x, int y, C3) {
        const float t = float(y) / float(bottom);
        size_t i = 0;
        // Finds the stop pair around t; stops must be sorted by 'at' and hold at least two
        // entries. With stops at 0, 0.5 and 1, t = 0.7 leaves i at 1 and k becomes 0.4. The loop
        // ends at the second to last stop, so i + 1 stays valid.
        while (i + 2 < stops.size() && t > stops[i + 1].at)
            ++i;
        // Two stops at the same height give a span of 0; k is then 0 and the division is skipped.
        const float span = stops[i + 1].at - stops[i].at;
        const float k = span > 0 ? clamp01((t - stops[i].at) / span) : 0;
        C3 col = mix(rgb(stops[i].color), rgb(stops[i + 1].color), smoothstep(0, 1, k));
        // a faint grain keeps the gradient from banding
        const float g = (n.at(float(x) * 0.7f, float(y) * 0.7f) - 0.5f) * 2.0f;
        return add(col, {g, g, g});
    });
}

void glow(Canvas &c, QPointF centre, float radius, C3 color, float strength)
{
    const float r2 = radius * radius;
    const int y0 = std::max(0, int(centre.y() - radius)), y1 = std::min(kHeight, int(centre.y() + radius));
    for (int y = y0; y < y1; ++y) {
        auto *row = reinterpret_cast<QRgb *>(c.pic.scanLine(y));
        for (int x = std::max(0, int(centre.x() - radius)); x < std::min(kWidth, int(centre.x() + radius)); ++x) {
            const float dx = float(x) - float(centre.x()), dy = float(y) - float(centre.y());
            const float d2 = (dx * dx + dy * dy) / r2;
            if (d2 >= 1)
                continue;
            // The light falls off steeply from the centre: at half the radius 0.5 to the power 2.2
            // leaves about 22 percent of strength.
            const float k = strength * std::pow(1 - std::sqrt(d2), 2.2f);
            const C3 old = fromRgb(row[x]);
            // screen blend towards the glow colour
            const C3 s = {255 - (255 - old.r) * (255 - color.r * k) / 255, 255 - (255 - old.g) * (255 - color.g * k) / 255,
                          255 - (255 - old.b) * (255 - color.b * k) / 255};
            // Screen blending lightens without running past white: an old value of 100 and a glow
            // part of 128 give 255 - 155 * 127 / 255, about 178.
            row[x] = toRgb(s);
        }
    }
}

void disc(Canvas &c, QPointF centre, float radius, C3 inner, C3 outer)
{
    PicPainter p(c);
    QRadialGradient g(centre, radius);
    g.setColorAt(0, qcol(inner));
    g.setColorAt(0.85, qcol(mix(inner, outer, 0.5f)));
    g.setColorAt(1, qcol(outer));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawEllipse(centre, radius, radius);
}

void stars(Canvas &c, std::mt19937 &rng, int count, int bottom)
{
    std::uniform_real_distribution<float> ux(0, kWidth), uy(0, float(bottom)), ub(0, 1);
    PicPainter p(c);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < count; ++i) {
        // The product of two draws leans towards 0, the top of the picture: with bottom = 400, two
        // draws of 200 give y = 100, and the average is a quarter of the height.
        const float y = uy(rng) * uy(rng) / float(bottom); // more stars high up
        const float b = ub(rng);
        const float fade = 1 - y / float(bottom);
        // Squaring b makes faint stars more common than bright ones: the middle draw b = 0.5 gives
        // a factor of 0.44 before the fade. The radius below uses the same square, so bright stars
        // are also the larger ones.
        const int a = int(255 * fade * (0.25f + 0.75f * b * b));
        const float r = 0.6f + 1.1f * b * b;
        p.setBrush(QColor(255, 250, 235 + int(20 * b), a));
        p.drawEllipse(QPointF(ux(rng), y), r, r);
    }
}

void cumulus(Canvas &c, std::mt19937 &rng, QPointF at, float size, C3 lit, C3 shade, int alpha)
{
    std::normal_distribution<float> spread(0, 1);
    std::uniform_real_distribution<float> u(0, 1);
    PicPainter p(c);
    p.setPen(Qt::NoPen);
    // shaded base first, then lit puffs on top and towards the light
    const int puffs = 26;
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < puffs; ++i) {
            const float dx = spread(rng) * size * 0.9f;
            const float dy = -std::fabs(spread(rng)) * size * 0.35f * (1 - std::fabs(dx) / (size * 2.5f));
            // Puffs shrink towards the ends of the cloud; the cap of 0.6 keeps at least 40 percent
            // of the size, so a far outlier of the normal distribution cannot get a negative
            // radius.
            const float r = size * (0.22f + 0.25f * u(rng)) * (1 - std::min(0.6f, std::fabs(dx) / (size * 2.2f)));
            QPointF cc = at + QPointF(dx, dy + (pass == 0 ? r * 0.35f : -r * 0.05f));
            QRadialGradient g(cc + QPointF(-r * 0.25f, -r * 0.35f), r * 1.1f);
            const C3 body = pass == 0 ? shade : mix(shade, lit, 0.75f + 0.25f * u(rng));
            g.setColorAt(0, qcol(pass == 0 ? mix(shade, lit, 0.3f) : lit, alpha));
            g.setColorAt(0.65, qcol(body, alpha));
            // The rim has the body's colour at alpha 0, not plain transparent, so the puff fades
            // out without a dark fringe.
            g.setColorAt(1, qcol(body, 0));
            p.setBrush(g);
            p.drawEllipse(cc, r, r * 0.9f);
        }
    }
}

void streakCloud(Canvas &c, std::mt19937 &rng, QPointF at, float length, float thickness, C3 top, C3 bottom,
                 int alpha)
{
    std::uniform_real_distribution<float> u(-1, 1);
    PicPainter p(c);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 44; ++i) {
        // wisps: many thin strands, longer in the middle of the cloud
        const float along = u(rng);
        // u(rng) + 1 lies in 0..2, so a strand in the middle is 0.08 to 0.36 of the cloud's
        // length, and half that at either end.
        const float w = length * (0.08f + 0.14f * (u(rng) + 1)) * (1 - 0.5f * std::fabs(along));
        const float h = thickness * (0.25f + 0.25f * (u(rng) + 1));
        const QPointF cc = at + QPointF(along * length * 0.45f, u(rng) * thickness * (1.2f - std::fabs(along)));
        QLinearGradient g(cc - QPointF(0, h), cc + QPointF(0, h));
        g.setColorAt(0, qcol(top, 0));
        g.setColorAt(0.35, qcol(top, alpha));
        g.setColorAt(0.8, qcol(bottom, alpha));
        g.setColorAt(1, qcol(bottom, 0));
        p.setBrush(g);
        // The opacity multiplies the gradient's own alpha, so a single strand is faint and the
        // body of the cloud builds up where many of the 44 overlap.
        p.setOpacity(0.32);
        p.drawEllipse(cc, w / 2, h);
    }
}

// ---- mountains --------------------------------------------------------------

void mountains(Canvas &c, const std::vector<float> &ridge, int bottom, const MountainStyle &st)
{
    // Shades the flank below a ridge, which must hold one value for each of the kWidth columns.
    // Two noise fields are used so that the jitter and ragged snow edge do not follow the gullies.
    Noise n(st.seed), n2(st.seed * 7 + 3);
    // prefix sums of the ridge for box smoothing of any width
    std::vector<double> pre(size_t(kWidth) + 1, 0.0);
    for (int x = 0; x < kWidth; ++x)
        pre[size_t(x) + 1] = pre[size_t(x)] + double(ridge[size_t(x)]);
    // Mean of ridge[a..b) from two prefix sums, so the cost does not grow with the window. The
    // clamps keep at least one column in it: a window wholly to the right of the picture shrinks
    // to the last column instead of dividing by zero.
    auto avg = [&](int a, int b) {
        a = std::clamp(a, 0, kWidth - 1);
        b = std::clamp(b, a + 1, kWidth);
        return float((pre[size_t(b)] - pre[size_t(a)]) / double(b - a));
    };
    float top = 1e9f;
    for (float v : ridge)
        top = std::min(top, v);
    const QPainterPath shape = belowLine(ridge, float(bottom));
    c.shadePath(shape, [&](int x, int y, C3) {
        const float depth = std::max(0.0f, float(y) - ridge[size_t(x)]);
        // which way the slope faces: the ridge around x smoothed wider the deeper we are,
        // so every peak sends a light/shadow boundary down its flank
        const float jitter = (n.fbm(float(x) * 0.02f, float(y) * 0.05f, 3) - 0.5f) * 40.0f;
        // The smoothing window grows with the distance below the ridge: 6 columns at the crest and
        // 96 at a depth of 100, so small notches matter only near the top.
        const int w = 6 + int(depth * 0.9f);
        const int xs = x + int(jitter);
        const float slope = (avg(xs, xs + w) - avg(xs - w, xs)) / float(w);
        float light = 0.5f + st.sunFromLeft * std::clamp(slope * 1.8f, -0.5f, 0.5f);
        // rocky texture: gullies running down the slopes
        const float gully = n2.fbm(float(x) * 0.035f + float(y) * 0.012f * st.sunFromLeft, float(y) * 0.008f, 4);
        light += (gully - 0.5f) * st.texture * 2.2f;
        light = clamp01(light);
        C3 col = mix(st.shade, st.lit, light);
        // A negative snowLine switches the snow off.
        if (st.snowLine >= 0) {
            const float edge = st.snowLine + (n.fbm(float(x) * 0.015f, float(y) * 0.03f, 4) - 0.5f) * st.snowRagged * 2.0f
                               + (gully - 0.5f) * st.snowRagged * 1.5f;
            // The ramp falls with y: for an edge at 200 the snow is full at y = 194, half at 200
            // and gone at 206.
            const float snow = smoothstep(edge + 6, edge - 6, float(y));
            if (snow > 0)
                col = mix(col, mix(st.snowShade, st.snowLit, smoothstep(0.25f, 0.75f, light)), snow);
        }
        const float range = std::max(1.0f, float(bottom) - top);
        // Haze is measured from the highest point of the whole ridge, not from the crest in this
        // column, so equal heights get equal haze across the range. The lower bound of 1 on range
        // guards the division.
        const float haze = st.hazeTop + (st.hazeBottom - st.hazeTop) * clamp01((float(y) - top) / range);
        return mix(col, st.haze, clamp01(haze));
    });
}

// ---- trees --------------------------------------------------------------------

void conifer(Canvas &c, std::mt19937 &rng, QPointF base, float height, const ForestStyle &st)
{
    std::uniform_real_distribution<float> u(0, 1);
    const float width = height * (0.30f + 0.08f * u(rng));
    // One tier per 9 pixels of height, at least 3, with a cap that rises slowly: height 60 gives 6
    // tiers, while height 300 would give 33 and is held to 12.
    const int tiers = std::clamp(int(height / 9), 3, 9 + int(height / 100));
    const float topY = float(base.y()) - height;
    const float trunkH = height * 0.08f;
    std::vector<QPointF> rightPts, leftPts;
    for (int i = 0; i < tiers; ++i) {
        const float t0 = float(i) / float(tiers), t1 = float(i + 1) / float(tiers);
        const float yTip = topY + (height - trunkH) * t1;
        const float half = width * (0.15f + 0.85f * t1) * (0.75f + 0.45f * u(rng));
        const float inner = width * (0.15f + 0.85f * t0) * 0.45f;
        const float yIn = topY + (height - trunkH) * t0 + (height / float(tiers)) * 0.35f;
        // each side: from the trunk out along the upper edge of the branch, with
        // ragged clumps of needles on big trees, to a drooping tip
        for (int side = 1; side >= -1; side -= 2) {
            // Both sides are gathered from top to bottom; the outline later runs down the right
            // list and climbs the left one in reverse.
            std::vector<QPointF> &pts = side > 0 ? rightPts : leftPts;
            const float h = half * (0.9f + 0.2f * u(rng));
            const float droop = height / float(tiers) * 0.15f * u(rng);
            pts.push_back({base.x() + side * inner, yIn});
            const int clumps = height > 120 ? 4 : 0;
            for (int k = 1; k <= clumps; ++k) {
                const float f = float(k) / float(clumps + 1);
                const float jx = (u(rng) - 0.3f) * h * 0.12f;
                const float jy = (u(rng) - 0.5f) * height / float(tiers) * 0.35f;
                // f * f lets the branch start out flat and drop near its tip: at f = 0.4 it has
                // fallen only 16 percent of the way.
                pts.push_back({base.x() + side * (inner + (h - inner) * f + jx), yIn + (yTip - yIn) * f * f + jy});
            }
            pts.push_back({base.x() + side * h, yTip + droop});
        }
    }
    QPainterPath tree;
    tree.moveTo(base.x(), topY);
    for (const QPointF &pt : rightPts)
        tree.lineTo(pt);
    tree.lineTo(base.x() + width * 0.06f, float(base.y()) - trunkH);
    tree.lineTo(base.x() + width * 0.06f, base.y());
    tree.lineTo(base.x() - width * 0.06f, base.y());
    tree.lineTo(base.x() - width * 0.06f, float(base.y()) - trunkH);
    for (auto it = leftPts.rbegin(); it != leftPts.rend(); ++it)
        tree.lineTo(*it);
    tree.closeSubpath();

    // The sign of sunFromLeft swaps the gradient's ends, so the lit colour is on the left for
    // positive values and on the right for negative ones.
    QLinearGradient g(base.x() - width * st.sunFromLeft, 0, base.x() + width * st.sunFromLeft, 0);
    const float tone = 0.85f + 0.3f * u(rng);
    g.setColorAt(0, qcol(scale(st.lit, tone), st.alpha));
    g.setColorAt(0.55, qcol(scale(st.shade, tone), st.alpha));
    g.setColorAt(1, qcol(scale(st.shade, tone * 0.8f), st.alpha));
    {
        // The enclosing block ends this painter before shadePath writes the same picture's rows
        // directly.
        PicPainter p(c);
        p.fillPath(tree, g);
        if (st.snow > 0) {
            // snow lying in clumps on the upper side of the branches
            p.setPen(Qt::NoPen);
            for (int i = 0; i < tiers; ++i) {
                const float t1 = float(i + 1) / float(tiers);
                const float yTip = topY + (height - trunkH) * t1;
                const float half = width * (0.15f + 0.85f * t1) * 0.8f;
                const float yTop = yTip - height / float(tiers) * 0.7f;
                const int clumps = 2 + int(half / 6);
                for (int k = 0; k < clumps; ++k) {
                    if (u(rng) > 0.75f)
                        continue;
                    const float f = u(rng) * 2 - 1; // -1 left tip .. 1 right tip
                    const float cx = float(base.x()) + f * half * 0.95f;
                    const float cy = yTop + (yTip - yTop) * std::fabs(f) * 0.9f;
                    const float rx = half * (0.08f + 0.12f * u(rng)) + 1.0f;
                    const float ry = rx * (0.3f + 0.2f * u(rng));
                    p.setBrush(qcol(mix(st.snowShade, st.snowLit, 0.4f + 0.6f * u(rng)), int(255 * st.snow)));
                    p.drawEllipse(QPointF(cx, cy), rx, ry);
                }
            }
        }
    }
    if (height > 150) {
        // needles: fine streaks that follow the drooping branches
        Noise n(uint32_t(base.x() * 7 + base.y() * 3));
        c.shadePath(tree, [&](int x, int y, C3 old) {
            const float dx = float(x) - float(base.x());
            // Subtracting a share of |dx| tilts the pattern down on both sides of the trunk: 10
            // pixels out, the same streak lies 3.5 pixels lower.
            const float streak = n.fbm(dx * 0.08f, (float(y) - std::fabs(dx) * 0.35f) * 0.18f, 3);
            return scale(old, 0.75f + 0.5f * streak);
        });
    }
    // The mask knows no partial cover, so this blackens the path even when st.alpha leaves the
    // tree translucent in the picture.
    c.occlude(tree);
}

void conifers(Canvas &c, std::mt19937 &rng, const std::vector<float> &ground, float x0, float x1,
              const ForestStyle &st)
{
    std::uniform_real_distribution<float> u(0, 1);
    std::vector<std::pair<float, float>> trees;
    // Steps vary from half to one and a half times the spacing, which must be positive for the
    // loop to end.
    for (float x = x0; x < x1; x += st.spacing * (0.5f + u(rng))) {
        // The product of two draws favours small trees: with heights 20 to 100, two draws of 0.5
        // give 40 and not 60.
        trees.push_back({x, st.minH + (st.maxH - st.minH) * u(rng) * u(rng)});
    }
    for (auto [x, h] : trees) {
        // x may lie beyond the picture, so that trees stand half outside it; they take the ground
        // height of the nearest column.
        const int xi = std::clamp(int(x), 0, kWidth - 1);
        conifer(c, rng, QPointF(x, ground[size_t(xi)] + u(rng) * st.maxH * 0.15f), h, st);
    }
}

void leafTree(Canvas &c, std::mt19937 &rng, QPointF base, float height, const std::vector<C3> &crown, C3 trunk,
              float sunFromLeft)
{
    std::uniform_real_distribution<float> u(0, 1);
    std::normal_distribution<float> nd(0, 1);
    const float crownR = height * 0.38f;
    // The crown hangs from the tree's full height: for height 100 its radius is 38 and its centre
    // lies 62 above the base.
    const QPointF crownC(base.x(), base.y() - height + crownR);
    QPainterPath stem;
    const float tw = height * 0.05f;
    stem.moveTo(base.x() - tw, base.y());
    stem.quadTo(base.x() - tw * 0.4f, base.y() - height * 0.35f, crownC.x() - tw * 0.3f, crownC.y());
    stem.lineTo(crownC.x() + tw * 0.3f, crownC.y());
    stem.quadTo(base.x() + tw * 0.4f, base.y() - height * 0.35f, base.x() + tw, base.y());
    stem.closeSubpath();
    QLinearGradient tg(base.x() - tw, 0, base.x() + tw, 0);
    tg.setColorAt(0, qcol(sunFromLeft > 0 ? trunk : scale(trunk, 0.5f)));
    tg.setColorAt(1, qcol(sunFromLeft > 0 ? scale(trunk, 0.5f) : trunk));
    // fillSolid opens its own painter on the picture, so it has to finish before the painter for
    // the crown is created; one image takes only one active painter.
    c.fillSolid(stem, tg);
    QPainterPath all;
    PicPainter p(c);
    p.setPen(Qt::NoPen);
    // the crown is built of leaf clusters: dark ones at the back and bottom, lighter
    // ones on top and towards the light; each cluster is a clump of small blobs
    const size_t layers = crown.size();
    const int clusters = 70;
    for (size_t layer = 0; layer < layers; ++layer) {
        const float lift = float(layer) / float(layers);
        for (int i = 0; i < clusters; ++i) {
            const float a = u(rng) * 6.2832f;
            // The square root spreads clusters evenly over the disc, where a plain draw would
            // crowd them in the centre. Later layers cover a smaller disc: with four layers the
            // last has lift 0.75 and reaches 74 percent as far.
            const float d = std::sqrt(u(rng)) * (1 - lift * 0.35f);
            const QPointF cc = crownC + QPointF(std::cos(a) * d * crownR * 1.05f - sunFromLeft * lift * crownR * 0.15f,
                                                std::sin(a) * d * crownR * 0.8f - lift * crownR * 0.2f);
            const float r = crownR * (0.08f + 0.07f * u(rng));
            const C3 base = scale(crown[layer], 0.9f + 0.2f * u(rng));
            for (int k = 0; k < 14; ++k) {
                const QPointF bc = cc + QPointF(nd(rng) * r * 0.7f, nd(rng) * r * 0.5f);
                const float br = r * (0.22f + 0.3f * u(rng));
                // blobs on the lit upper side of a cluster are lighter
                const float side = float((bc - cc).x()) * -sunFromLeft + float(cc.y() - bc.y());
                const C3 col = scale(base, 0.88f + 0.22f * clamp01(0.5f + side / (r * 2)));
                p.setBrush(qcol(col));
                p.drawEllipse(bc, br, br * 0.85f);
                all.addEllipse(bc, br, br * 0.85f);
            }
        }
    }
    // The painter must be finished before shadePath changes the picture's pixels directly.
    p.end();
    // leafy grain over the whole crown
    Noise n(uint32_t(base.x() * 5 + base.y() * 11));
    c.shadePath(all, [&](int x, int y, C3 old) {
        const float fine = n.at(float(x) * 0.35f, float(y) * 0.35f);
        const float clump = n.fbm(float(x) * 0.06f, float(y) * 0.06f, 2);
        return scale(old, 0.72f + 0.3f * fine + 0.25f * clump);
    });
    c.occlude(all);
}

void rock(Canvas &c, std::mt19937 &rng, QPointF centre, float w, float h, C3 lit, C3 shade, float sunFromLeft,
          C3 cap)
{
    std::uniform_real_distribution<float> u(0, 1);
    std::vector<QPointF> pts;
    const int n = 9;
    for (int i = 0; i < n; ++i) {
        const float a = float(i) / float(n) * 6.2832f;
        float rx = w / 2 * (0.8f + 0.25f * u(rng)), ry = h / 2 * (0.8f + 0.25f * u(rng));
        float y = std::sin(a) * ry;
        if (y > 0)
            y *= 0.6f; // flat bottom
        pts.push_back(centre + QPointF(std::cos(a) * rx, y));
    }
    // The nine points act as control points, so the stone comes out rounded and somewhat smaller
    // than w by h.
    const QPainterPath shape = smoothClosed(pts);
    QLinearGradient g(centre + QPointF(-sunFromLeft * w * 0.4f, -h * 0.45f), centre + QPointF(sunFromLeft * w * 0.35f, h * 0.35f));
    g.setColorAt(0, qcol(lit));
    g.setColorAt(0.55, qcol(mix(lit, shade, 0.55f)));
    g.setColorAt(1, qcol(shade));
    c.fillSolid(shape, g);
    Noise nz(uint32_t(centre.x() * 13 + centre.y()));
    c.shadePath(shape, [&](int x, int y, C3 old) {
        const float t = nz.fbm(float(x) * 0.08f, float(y) * 0.08f, 3);
        C3 col = scale(old, 0.8f + 0.4f * t);
        // A negative red channel in cap means that the rock has no cap.
        if (cap.r >= 0) {
            // a cap of snow or moss on the upper part
            const float top = float(centre.y()) - h * 0.5f;
            // The second noise coordinate is fixed, so the edge depends on x alone and forms one
            // wavy line. It lies a quarter to half of h below the top: 25 to 50 pixels for h =
            // 100.
            const float edge = top + h * (0.25f + 0.25f * nz.fbm(float(x) * 0.03f, 3.3f, 3));
            col = mix(col, scale(cap, 0.85f + 0.2f * t), smoothstep(edge + 3, edge - 3, float(y)));
        }
        return col;
    });
}

void grassTufts(Canvas &c, std::mt19937 &rng, QRectF area, int count, float height, C3 dark, C3 light)
{
    std::uniform_real_distribution<float> u(0, 1);
    PicPainter p(c);
    QPainterPath all;
    for (int i = 0; i < count; ++i) {
        // The rectangle holds the feet of the blades; the tips rise above it by up to one and a
        // half times height.
        const QPointF b(area.left() + u(rng) * area.width(), area.top() + u(rng) * area.height());
        const float h = height * (0.5f + u(rng));
        const float lean = (u(rng) - 0.5f) * h * 0.6f;
        QPainterPath blade;
        blade.moveTo(b + QPointF(-1.5, 0));
        blade.quadTo(b + QPointF(lean * 0.3f, -h * 0.6f), b + QPointF(lean, -h));
        blade.quadTo(b + QPointF(lean * 0.3f + 1, -h * 0.6f), b + QPointF(1.5, 0));
        blade.closeSubpath();
        p.fillPath(blade, qcol(mix(dark, light, u(rng))));
        all.addPath(blade);
    }
    p.end();
    c.occlude(all);
}

// ---- water ----------------------------------------------------------------------

namespace {

// What reflectWater and reflectObject share: the surface's wobble and its ripple lines.
struct Surface {
    // Held by reference, so the style must outlive the Surface; both users create it on the stack
    // from their own parameter.
    const WaterStyle &st;
    int horizon;
    Noise n, n2;
    Surface(const WaterStyle &style, int h) : st(style), horizon(h), n(style.seed), n2(style.seed + 101) {}

    float depth(int y) const // 0 at the far shore, 1 at the bottom of the picture
    {
        // The horizon must lie above the picture's bottom edge, or the divisor is no longer
        // positive. Rows above the horizon count as depth 0.
        return clamp01((float(y) - float(horizon)) / float(kHeight - horizon));
    }
    // Sideways break-up of the reflection: ripples grow towards the viewer.
    int wobble(int x, int y) const
    {
        const float t = depth(y);
        const float rows = float(y) / st.bandHeight;
        // The shift grows from 0.3 to 2.5 times st.wobble: for a wobble of 10, at most 3 pixels at
        // the far shore and 25 at the bottom. The row frequency drops meanwhile from 0.25 to 0.05,
        // so the bands get taller towards the viewer.
        const float w = (n.fbm(float(x) * 0.004f, rows * (0.25f - 0.2f * t), 2) - 0.5f) * 2 * st.wobble * (0.3f + 2.2f * t);
        return int(w);
    }
    // The mirror image at this depth: mixed with the water's own colour, then lighter
    // ripple lines where the surface tilts towards the sky and darker ones between.
    C3 water(int x, int y, const C3 &reflection) const
    {
        const float t = depth(y);
        const float share = st.reflectTop + (st.reflectBottom - st.reflectTop) * t;
        C3 col = mix(st.deep, reflection, share);
        const float rows = float(y) / st.bandHeight;
        const float line = n2.fbm(float(x) * (0.012f - 0.008f * t), rows * (0.6f - 0.45f * t), 3);
        // Noise above 0.58 starts a light line and noise below 0.42 a dark one; between the two
        // the surface stays plain, so no pixel gets both.
        const float lightLine = smoothstep(0.58f, 0.78f, line) * st.rippleLines * (0.4f + 0.6f * (1 - t));
        const float darkLine = smoothstep(0.42f, 0.22f, line) * st.rippleLines * 0.35f;
        col = mix(col, st.rippleColor, lightLine * 0.5f);
        return scale(col, 1 - darkLine);
    }
    // Rows averaged for the slightly blurred image: wider apart nearer the viewer.
    int tapStep(int y) const { return 1 + int(depth(y) * 3); }
};

} // namespace

void reflectWater(Canvas &c, const QPainterPath &water, int horizon, const WaterStyle &st)
{
    // A deep copy taken before any water is painted, so the shader reads unchanged scenery while
    // shadePath is writing to the picture.
    const QImage src = c.pic.copy();
    const Surface s(st, horizon);
    c.shadePath(water, [&](int x, int y, C3) {
        const int sx = std::clamp(x + s.wobble(x, y), 0, kWidth - 1);
        C3 acc{};
        int cnt = 0;
        for (int k = -1; k <= 1; ++k) {
            // The -1 makes the first water row mirror the row right above the horizon: for horizon
            // 300, y = 300 reads row 299 and y = 310 reads row 289, each with one tap above and
            // one below.
            const int sy = 2 * horizon - y - 1 + k * s.tapStep(y);
            if (sy >= 0 && sy < horizon) {
                acc = add(acc, fromRgb(src.pixel(sx, sy)));
                ++cnt;
            }
        }
        // Water reaching further down than the horizon is high mirrors rows above the picture;
        // with no usable tap it shows its own deep colour.
        const C3 refl = cnt ? scale(acc, st.darken / float(cnt)) : st.deep;
        return s.water(x, y, refl);
    });
}

void reflectObject(Canvas &c, const QImage &layer, const QPainterPath &water, int horizon, QPointF a, QPointF b,
                   const WaterStyle &st)
{
    const Surface s(st, horizon);
    // a and b are the ends of the object's water line, which may slant, and need different x. Call
    // this after reflectWater: that one replaces the water's colour, while this one mixes its
    // result over it.
    const float slope = float((b.y() - a.y()) / (b.x() - a.x()));
    const QImage cov = c.coverage(water);
    const QRect box = water.boundingRect().toAlignedRect().intersected(c.pic.rect());
    for (int y = box.top(); y <= box.bottom(); ++y) {
        const uchar *cl = cov.constScanLine(y);
        auto *row = reinterpret_cast<QRgb *>(c.pic.scanLine(y));
        for (int x = box.left(); x <= box.right(); ++x) {
            if (cl[x] == 0)
                continue;
            const float line = float(a.y()) + (float(x) - float(a.x())) * slope;
            if (float(y) < line)
                continue; // above the water line the thing stands, it does not mirror
            const int sx = std::clamp(x + s.wobble(x, y), 0, kWidth - 1);
            // premultiplied colour and cover of the mirrored point, lightly blurred
            float r = 0, g = 0, bl = 0, al = 0;
            int cnt = 0;
            for (int k = -1; k <= 1; ++k) {
                // The mirror axis is this column's own water line, not the horizon: with line =
                // 400, y = 420 reads row 379. The layer is indexed with picture coordinates, so it
                // needs the picture's size.
                const int sy = int(std::lround(2 * line - float(y) - 1)) + k * s.tapStep(y);
                if (sy < 0 || sy >= kHeight)
                    continue;
                const QRgb p = layer.pixel(sx, sy);
                r += float(qRed(p));
                g += float(qGreen(p));
                bl += float(qBlue(p));
                al += float(qAlpha(p));
                ++cnt;
            }
            if (cnt == 0 || al <= 0)
                continue;
            // Dividing by the summed alpha recovers the plain colour, so transparent taps thin the
            // reflection without darkening it. Two opaque taps of red 200 and an empty one give
            // 400 * 255 / 510 = 200, with a cover of two thirds.
            const C3 refl = scale({r * 255 / al, g * 255 / al, bl * 255 / al}, st.darken);
            const float cover = al / (255.0f * float(cnt)) * float(cl[x]) / 255.0f;
            row[x] = toRgb(mix(fromRgb(row[x]), s.water(x, y, refl), cover));
        }
    }
}

void glitter(Canvas &c, std::mt19937 &rng, const QPainterPath &water, float x, int horizon, float width, C3 color,
             int count)
{
    std::uniform_real_distribution<float> u(0, 1);
    std::normal_distribution<float> nd(0, 1);
    QImage cov = c.coverage(water);
    PicPainter p(c);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < count; ++i) {
        const float t = u(rng) * u(rng) * 0.2f + u(rng) * 0.8f;
        const float y = float(horizon) + 2 + t * float(kHeight - horizon);
        // The path of light widens towards the viewer, from 0.15 of width at the horizon to 1.35
        // at the bottom.
        const float spread = width * (0.15f + 1.2f * t);
        const float gx = x + nd(rng) * spread * 0.5f;
        // The bounds are tested first because the coverage lookup needs a valid pixel. The limit
        // of 200 drops sparkles centred on the shore's soft edge, though only the centre is tested
        // and a long one may still reach over it.
        if (gx < 0 || gx >= kWidth || y >= kHeight || qGray(cov.pixel(int(gx), int(y))) < 200)
            continue;
        const float len = 3 + (6 + 30 * t) * u(rng);
        const float th = 0.6f + 1.6f * t;
        // Sparkles dim with distance from the axis: at 0.6 of spread about 37 percent of the
        // brightness is left.
        const float fall = std::exp(-std::fabs(gx - x) / (spread * 0.6f));
        p.setBrush(qcol(color, int(255 * fall * (0.3f + 0.7f * u(rng)))));
        p.drawEllipse(QPointF(gx, y), len, th);
    }
}

QPainterPath fallShape(float x0, float x1, float y0, float xb0, float xb1, float y1, uint32_t seed, float ragged)
{
    Noise n(seed);
    QPainterPath path;
    const int steps = 40;
    path.moveTo(x0, y0);
    // the lip bulges forward a little
    path.quadTo((x0 + x1) / 2, y0 - ragged * 0.6f, x1, y0);
    for (int i = 1; i <= steps; ++i) {
        const float t = float(i) / float(steps);
        // The edge moves in a straight line from lip to foot, and its ragged part grows from 0.3
        // to 1.3 times. The left side reads the noise at another offset, so the two edges do not
        // mirror each other.
        const float x = x1 + (xb1 - x1) * t + (n.at1(t * 7 + 3) - 0.5f) * 2 * ragged * (0.3f + t);
        path.lineTo(x, y0 + (y1 - y0) * t);
    }
    for (int i = steps; i >= 0; --i) {
        const float t = float(i) / float(steps);
        const float x = x0 + (xb0 - x0) * t + (n.at1(t * 7 + 40) - 0.5f) * 2 * ragged * (0.3f + t);
        path.lineTo(x, y0 + (y1 - y0) * t);
    }
    path.closeSubpath();
    return path;
}

void fallingWater(Canvas &c, const QPainterPath &fall, const FallStyle &st)
{
    Noise n(st.seed), n2(st.seed + 5), n3(st.seed + 9);
    const QRectF box = fall.boundingRect();
    c.shadePath(fall, [&](int x, int y, C3) {
        const float fy = float(y) - float(box.top());
        const float t = clamp01(fy / float(box.height()));
        // long vertical streaks broken into falling blobs
        const float streak = n.fbm(float(x) * st.streakScale, float(y) * 0.004f, 4);
        const float blob = n2.fbm(float(x) * st.streakScale * 0.5f, float(y) * 0.045f, 3);
        const float spray = n3.at(float(x) * 0.6f, float(y) * 0.25f);
        float w = smoothstep(0.30f, 0.75f, streak * 0.65f + blob * 0.45f);
        w = std::max(w, smoothstep(0.86f, 0.97f, spray) * 0.8f);
        // the water is glassy and darker at the lip, whiter as it breaks up
        w *= 0.55f + 0.45f * smoothstep(0.0f, 0.25f, t);
        // darker edges give the sheet roundness
        const float u = clamp01((float(x) - float(box.left())) / float(box.width()));
        // u runs over the bounding box, not over the fall's width in this row. The factor is 0.75
        // at the box's sides and 1 in the middle; the return line lifts the sides to 0.775.
        const float edge = 0.75f + 0.25f * std::sin(u * 3.14159f);
        return scale(mix(st.dark, st.light, w), edge + 0.1f * (1 - edge));
    });
}

// Paints the picture only, as glitter does, so water under the foam stays marked in the mask. Each
// puff is faint, with an alpha of 25 to 80, and the foam turns white where many overlap near the
// centre.
void foam(Canvas &c, std::mt19937 &rng, QPointF centre, float w, float h, int count)
{
    std::normal_distribution<float> nd(0, 1);
    std::uniform_real_distribution<float> u(0, 1);
    PicPainter p(c);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < count; ++i) {
        const QPointF cc = centre + QPointF(nd(rng) * w * 0.35f, nd(rng) * h * 0.3f);
        const float r = (0.5f + u(rng)) * h * 0.3f;
        QRadialGradient g(cc, r);
        const int a = int(25 + 55 * u(rng));
        g.setColorAt(0, QColor(245, 248, 250, a));
        g.setColorAt(1, QColor(230, 238, 242, 0));
        p.setBrush(g);
        p.drawEllipse(cc, r * 1.6f, r);
    }
}

} // namespace samplegen
