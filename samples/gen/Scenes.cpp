/*
 * Paints seven landscape pictures in code and bundles each with a water mask, wave settings and
 * sounds, plus snowfall for two of them. A lookup by name runs one scene function, which works on
 * its own Canvas from back to front: sky and far land, the water that mirrors them, then the
 * foreground. Water shapes are marked in the mask with an area number n, and waves[n - 1] holds
 * the motion for that area. Shapes painted later through occlude or fillSolid clear the mask
 * again, so the order of calls decides both what is seen and what moves.
 */
#include "Scenes.h"

#include "Paint.h"

#include <QLinearGradient>
#include <QRadialGradient>
#include <cmath>
#include <stdexcept>

namespace samplegen {
namespace {

// ---- wave presets ---------------------------------------------------------------

// Every area, used or not, needs a ripple period: the generator divides by it.
void defaults(Sample &s)
{
    // Each entry is reset as a whole before its fields are set, so nothing of an earlier setting
    // survives. The scenes therefore call this first and put their own presets into waves[0],
    // waves[1] and so on afterwards; the other way round, the presets would be wiped.
    for (TWaveParam &w : s.waves) {
        w = TWaveParam{};
        w.Amplitude = 5;
        w.Frequency = 50;
        w.Speed = 5;
        w.Direction = 1;
        w.Horizontal = 1;
        w.Ripple = 360;
    }
}

// A lake seen from the shore: sideways ripples that grow towards the viewer.
TWaveParam lake(int amplitude, int frequency, int speed, int distortion, bool reflection = false)
{
    // This is also the base of churn and, through it, of stirred, so a value changed here changes
    // those presets too. Reflection stays 0 unless the caller asks for it; the snowy mountain lake
    // is the scene that does.
    TWaveParam w;
    w.Amplitude = amplitude;
    w.Frequency = frequency;
    w.Speed = speed;
    w.Direction = 1; // waves roll towards the viewer
    w.Horizontal = 1;
    w.Perspective = 1;
    w.Ripple = 360;
    w.Distortion = distortion;
    w.Reflection = reflection ? 1 : 0;
    return w;
}

// Falling water: rows slide downwards, the cut-off ripple makes the sheet pour.
TWaveParam fall(int amplitude, int frequency, int speed, int distortion)
{
    // In contrast to lake, this sets Vertical and leaves Horizontal and Perspective alone. The
    // ripple of 300 is the cut-off one; the 360 used by lake and defaults would lose the pouring
    // effect.
    TWaveParam w;
    w.Amplitude = amplitude;
    w.Frequency = frequency;
    w.Speed = speed;
    w.Direction = 1;
    w.Vertical = 1;
    w.Ripple = 300;
    w.Distortion = distortion;
    return w;
}

// Churned water at the foot of a fall or in the surf: both directions.
TWaveParam churn(int amplitude, int frequency, int speed, int distortion)
{
    // Taking lake's result keeps its sideways motion, its perspective and its ripple of 360; the
    // vertical motion is added on top.
    TWaveParam w = lake(amplitude, frequency, speed, distortion);
    w.Vertical = 1;
    return w;
}

// Water that moves all over, with the same strength on every row and both ways at
// once: the pool a fall plunges into, a stream running towards the lip of a fall.
// Without perspective even the area's first rows move.
TWaveParam stirred(int amplitude, int frequency, int speed, int distortion)
{
    TWaveParam w = churn(amplitude, frequency, speed, distortion);
    w.Perspective = 0;
    return w;
}

// A ragged oval around the foot of a fall: the stretch of water it churns.
QPainterPath plungePool(QPointF centre, float rx, float ry, uint32_t seed)
{
    Noise n(seed);
    std::vector<QPointF> pts;
    const int steps = 24;
    for (int i = 0; i < steps; ++i) {
        // The angle runs once round the oval in 24 steps. Rows grow downwards, so i = 6 gives
        // about 1.571, a quarter turn, and puts the point straight below the centre.
        const float a = float(i) / float(steps) * 6.2832f;
        // Noise lies in 0..1, so k lies in 0.8..1.2: with rx = 200 the points sit 160 to 240
        // pixels out. The true edge can thus pass rx and ry by a fifth, which is why callers cut
        // the oval to the pond's outline before marking it.
        const float k = 0.8f + 0.4f * n.at1(float(i) * 0.9f);
        pts.push_back(centre + QPointF(std::cos(a) * rx * k, std::sin(a) * ry * k));
    }
    return smoothClosed(pts);
}

TWeatherParam snowfall(int count, int speedIndex)
{
    // The two snow scenes differ just in count and speed index: 350 and 6 by day, 260 and 4 by
    // night. Wind and length are shared, so a change here affects both.
    TWeatherParam w;
    w.Kind = 1;
    w.Count = count;
    w.Speed = speedIndex;
    w.Wind = 70;
    w.Length = 10;
    return w;
}

void finish(Sample &s, Canvas &c)
{
    // Takes over the finished canvas, so it has to follow the last drawing call of a scene.
    // Anything painted or marked on the canvas after this would not reach the sample.
    s.picture = c.pic;
    s.mask = c.mask;
}

// Paints the ground between a line and the bottom with a textured fill.
void ground(Canvas &c, const QPainterPath &area, C3 near, C3 far, int yTop, int yBottom, float grain, uint32_t seed)
{
    // Note the order of the colours: 'near' belongs to yBottom and 'far' to yTop. The seed gives
    // each piece of ground its own pattern, so two banks in one picture do not show the same
    // blotches.
    Noise n(seed);
    c.shadePath(area, [&](int x, int y, C3) {
        // t is 0 at yTop and 1 at yBottom, and is held there for rows outside that span, so the
        // path may reach beyond it. The max keeps the divisor at 1 or more when both rows are
        // equal.
        const float t = clamp01(float(y - yTop) / float(std::max(1, yBottom - yTop)));
        C3 col = mix(far, near, t);
        const float g = n.fbm(float(x) * 0.02f, float(y) * 0.05f, 4) - 0.5f;
        const float fine = n.at(float(x) * 0.5f, float(y) * 0.5f) - 0.5f;
        // Both noises are centred on zero, so the brightness factor stays within 1 plus or minus
        // 0.7 * grain. A grain of 0.35 gives about 0.75 to 1.25, while the 0.08 used for snow
        // gives 0.94 to 1.06.
        return scale(col, 1 + g * grain + fine * grain * 0.4f);
    });
    // Ground painted over marked water must take that water out of the mask, otherwise the bank
    // would ripple with the lake. The near banks are therefore painted after markWater.
    c.occlude(area);
}

// ---- sunset lake ----------------------------------------------------------------

Sample sunsetLake()
{
    Sample s;
    s.name = QStringLiteral("sunsetlake");
    s.title = QStringLiteral("Sunset Lake");
    s.description = QStringLiteral("The sun sets behind the hills and paints a golden road across the still lake.\r\n"
                                   "Reeds rustle on the near shore while the birds settle for the night.");
    Canvas c;
    // One seeded generator serves all random elements of the scene in turn, so the picture can be
    // repeated. The draws depend on call order: adding, removing or moving a call that uses rng
    // changes all random shapes that follow it.
    std::mt19937 rng(101);
    const int horizon = 650;
    sky(c, {{0.0f, 0x1c2752}, {0.30f, 0x4a3f7e}, {0.55f, 0xb55f7e}, {0.78f, 0xf09a5c}, {1.0f, 0xffd88c}}, horizon);
    // The sun's column is repeated as the number 1180 in the ridge gap below, and the hills and
    // trees leave the columns around it low. Moving the sun means moving those too; the glows, the
    // disc and the glitter follow this point by themselves.
    const QPointF sun(1180, 548);
    glow(c, sun, 900, {255, 170, 90}, 0.55f);
    glow(c, sun, 260, {255, 220, 160}, 0.8f);
    streakCloud(c, rng, {420, 190}, 700, 26, {255, 175, 150}, {110, 60, 100}, 200);
    streakCloud(c, rng, {1500, 260}, 800, 22, {255, 190, 150}, {130, 70, 110}, 200);
    streakCloud(c, rng, {900, 380}, 900, 18, {255, 200, 140}, {170, 90, 110}, 210);
    streakCloud(c, rng, {250, 470}, 500, 14, {255, 200, 140}, {190, 110, 110}, 200);
    streakCloud(c, rng, {1650, 500}, 560, 12, {255, 215, 150}, {200, 120, 110}, 200);
    disc(c, sun, 44, {255, 250, 225}, {255, 205, 120});

    MountainStyle far;
    far.lit = {170, 100, 125};
    far.shade = {105, 62, 105};
    far.haze = {235, 150, 125};
    far.hazeTop = 0.45f;
    far.hazeBottom = 0.7f;
    far.sunFromLeft = -1;
    far.texture = 0.12f;
    far.seed = 5;
    // Rows grow downwards, so adding to a ridge value lowers the land. The dip that follows is a
    // bell curve: 70 pixels deep at column 1180, about 26 at 160 columns to either side and little
    // more than 1 at 320.
    std::vector<float> farRidge = ridgeLine(Noise(21), 540, 80, 320, 5, 0.55f);
    for (int x = 0; x < kWidth; ++x) // a gap in the range where the sun goes down
        farRidge[size_t(x)] += 70.0f * std::exp(-std::pow((float(x) - 1180.0f) / 160.0f, 2.0f));
    mountains(c, farRidge, horizon, far);

    MountainStyle hills = far;
    hills.lit = {80, 48, 78};
    hills.shade = {52, 34, 62};
    hills.haze = {190, 100, 100};
    hills.hazeTop = 0.15f;
    hills.hazeBottom = 0.3f;
    hills.seed = 6;
    // The loop below puts an upper limit on the hills. Between columns 900 and 1450 both
    // smoothsteps are 0, so the ridge may not rise above row 640, ten pixels over the water. From
    // column 400 leftwards the limit is row 580 and from 1800 rightwards row 590, which leaves the
    // hills most of their own shape.
    std::vector<float> hillRidge = ridgeLine(Noise(33), 618, 34, 260, 4);
    for (int x = 0; x < kWidth; ++x) // the hills fall away where the sun sets
        hillRidge[size_t(x)] = std::max(hillRidge[size_t(x)], 640.0f - 60.0f * smoothstep(900, 400, float(x))
                                                                   - 50.0f * smoothstep(1450, 1800, float(x)));
    mountains(c, hillRidge, horizon, hills);

    ForestStyle trees;
    trees.lit = {60, 40, 55};
    trees.shade = {32, 24, 40};
    trees.minH = 14;
    trees.maxH = 46;
    trees.spacing = 7;
    trees.sunFromLeft = -1;
    // The two bands leave out columns 820 to 1440, so no trees stand in front of the setting sun.
    // The right band runs to 1930, ten past the last column, so the wood does not stop short of
    // the picture's edge.
    conifers(c, rng, hillRidge, 0, 820, trees);
    conifers(c, rng, hillRidge, 1440, 1930, trees);
    // a low wooded spit on the water line
    std::vector<float> shore(kWidth, float(horizon) - 2);
    trees.minH = 8;
    trees.maxH = 22;
    trees.spacing = 5;
    conifers(c, rng, shore, 1500, 1930, trees);
    conifers(c, rng, shore, 0, 330, trees);

    QPainterPath water;
    water.addRect(0, horizon, kWidth, kHeight - horizon);
    WaterStyle ws;
    ws.deep = {70, 40, 66};
    ws.reflectTop = 0.9f;
    ws.reflectBottom = 0.55f;
    ws.darken = 0.85f;
    ws.rippleColor = {255, 190, 140};
    ws.rippleLines = 0.7f;
    // The reflection is made from the rows above the horizon as they are at this moment. Sky, sun,
    // hills and far trees have to be painted by now. The near pines come later on purpose: one is
    // 820 pixels tall on row 1010 and rises well above the horizon, so it would otherwise be
    // mirrored at the far shore.
    reflectWater(c, water, horizon, ws);
    c.markWater(water, 1);
    // Two glitter paths share the sun's column: a wide golden one and, over it, a narrow paler one
    // that forms the bright core.
    glitter(c, rng, water, float(sun.x()), horizon, 110, {255, 225, 160}, 2600);
    glitter(c, rng, water, float(sun.x()), horizon, 40, {255, 245, 210}, 900);

    // near shore: dark bank on the left with reeds, a pine on the right
    QPainterPath bank;
    // Foreground outlines start and end 5 pixels outside the picture. Their anti-aliased edges
    // then fall out of sight instead of leaving a half-covered seam along the border.
    bank.moveTo(-5, 880);
    bank.cubicTo(200, 870, 380, 930, 560, 1000);
    bank.cubicTo(640, 1030, 700, 1060, 760, kHeight + 5);
    bank.lineTo(-5, kHeight + 5);
    bank.closeSubpath();
    ground(c, bank, {28, 18, 26}, {56, 34, 44}, 870, kHeight, 0.35f, 77);
    grassTufts(c, rng, QRectF(0, 880, 640, 200), 900, 90, {20, 14, 22}, {90, 55, 50});
    grassTufts(c, rng, QRectF(20, 850, 300, 60), 160, 150, {20, 14, 22}, {70, 45, 45});
    QPainterPath point;
    point.moveTo(kWidth + 5, 940);
    point.cubicTo(1800, 950, 1700, 1010, 1640, kHeight + 5);
    point.lineTo(kWidth + 5, kHeight + 5);
    point.closeSubpath();
    ground(c, point, {26, 16, 24}, {48, 30, 40}, 940, kHeight, 0.3f, 78);
    grassTufts(c, rng, QRectF(1700, 950, 220, 130), 260, 70, {20, 14, 22}, {80, 50, 48});
    ForestStyle big = trees;
    big.lit = {45, 30, 42};
    big.shade = {22, 16, 28};
    conifer(c, rng, {1835, 1010}, 820, big);
    conifer(c, rng, {1735, 1050}, 520, big);
    rock(c, rng, {600, 1030}, 150, 70, {95, 60, 60}, {30, 20, 28}, -1);

    defaults(s);
    // The lake was marked as area 1, which takes its motion from the first entry.
    s.waves[0] = lake(6, 80, 5, 4);
    s.sounds = {{QStringLiteral("Water.wav"), 0, 0, 0}, {QStringLiteral("Bird2.wav"), 1, 8, 20}};
    finish(s, c);
    return s;
}

// ---- snowy mountain lake -----------------------------------------------------------

// The far shore of a snowy lake as a low bank that ends at the water line: its top
// rises and falls along the shore, the snow on it lies in light and shade, and dark
// stones and patches of bare earth break it up, so that neither the bank nor its
// mirror image reads as a ruled line. Returns the top of the bank for every column.
std::vector<float> snowyBank(Canvas &c, std::mt19937 &rng, int waterLine, uint32_t seed)
{
    // Three separate seeds keep the bank's height, its light and its bare patches independent;
    // with one shared noise the earth would tend to follow the hummocks.
    Noise n(seed), tone(seed + 1), bare(seed + 2);
    std::vector<float> top(kWidth);
    for (int x = 0; x < kWidth; ++x) {
        // low hummocks with a few taller drifts; in places the bank sinks to nothing
        const float h = n.fbm(float(x) * 0.012f, 0.5f, 4);
        // The bank's height in pixels is subtracted from the water line. With both noises at 0.5
        // it is 14 * 0.2 = 2.8. For low h the term turns negative and the max makes it 0, so the
        // bank vanishes there. The greatest possible height is 9.8 + 1.5 = 11.3.
        top[size_t(x)] = float(waterLine) - std::max(0.0f, 14.0f * (h - 0.3f) + 3.0f * (n.at1(float(x) * 0.15f) - 0.5f));
    }
    const C3 snowLit = {236, 242, 252}, snowShade = {150, 170, 205}, earth = {70, 66, 66};
    // Fourteen rows hold the tallest possible bank of 11.3 pixels. If the height formula above is
    // made larger, this has to grow with it, or the highest drifts are cut off flat.
    const int y0 = waterLine - 14;
    for (int y = y0; y < waterLine; ++y) {
        // The rows are written directly as 32-bit pixels, which relies on the picture being RGB32.
        // The mask is left alone: all of this lies above the water line.
        auto *row = reinterpret_cast<QRgb *>(c.pic.scanLine(y));
        for (int x = 0; x < kWidth; ++x) {
            // The share of the pixel that lies below the bank's top. With the top at 634.4, row
            // 634 gets 0.6, row 633 gets 0 and row 635 onwards gets 1. Where the bank has sunk to
            // nothing the top equals waterLine, so even the last row gets 0 and the column keeps
            // its old pixels.
            const float cover = clamp01(float(y) + 1.0f - top[size_t(x)]); // anti-aliased top edge
            if (cover <= 0)
                continue;
            // the snow is lit on the tops of the hummocks and falls into shade towards the water
            const float depth = clamp01((float(y) - top[size_t(x)]) / 8.0f);
            const float t = tone.fbm(float(x) * 0.05f, float(y) * 0.2f, 3);
            // The shade grows from 0.15 at the top edge to 0.75 eight pixels further down, and the
            // tone noise shifts that by up to 0.45 either way. The clamp is needed because the sum
            // can leave 0..1 at both ends.
            C3 col = mix(snowLit, snowShade, clamp01(0.15f + 0.6f * depth + (t - 0.5f) * 0.9f));
            // bare earth and stones where the snow has slid off
            const float b = bare.fbm(float(x) * 0.03f, float(y) * 0.08f, 3);
            // The narrow range from 0.6 to 0.68 gives the patches a firm edge: below it there is
            // snow, above it bare earth, with little in between.
            col = mix(col, scale(earth, 0.8f + 0.5f * t), smoothstep(0.6f, 0.68f, b));
            // the wet edge right at the water
            if (y == waterLine - 1)
                col = scale(col, 0.8f);
            // Blending with the pixel already there lets the hills behind show through the soft
            // top edge.
            row[x] = toRgb(mix(fromRgb(row[x]), col, cover));
        }
    }
    // loose stones along the water line
    std::uniform_real_distribution<float> u(0, 1);
    // The gap to the next stone is drawn anew each time, between 30 and 120 pixels. The stones are
    // 8 to 22 pixels wide and their centres are raised by 0.18 of the width, so they sit about on
    // the water line. As they are painted before the water, they are mirrored with the bank.
    for (float x = 10; x < float(kWidth); x += 30 + 90 * u(rng)) {
        const float w = 8 + 14 * u(rng);
        rock(c, rng, {x, float(waterLine) - w * 0.18f}, w, w * 0.45f, {120, 118, 122}, {40, 44, 56}, 1,
             {235, 240, 250});
    }
    return top;
}

Sample snowyMountainLake()
{
    Sample s;
    s.name = QStringLiteral("snowymountainlake");
    s.title = QStringLiteral("Snowy Mountain Lake");
    s.description = QStringLiteral("Fresh snow on the peaks, a mirror-still lake below them.\r\n"
                                   "Snowflakes drift down while the wind sighs through the pines.");
    Canvas c;
    std::mt19937 rng(202);
    const int horizon = 640;
    sky(c, {{0.0f, 0x2f66b3}, {0.45f, 0x7fb0e0}, {0.8f, 0xc8def2}, {1.0f, 0xe6eef6}}, horizon);
    cumulus(c, rng, {380, 250}, 150, {255, 255, 255}, {200, 212, 230}, 220);
    cumulus(c, rng, {1500, 170}, 110, {255, 255, 255}, {195, 208, 228}, 200);

    MountainStyle peaks;
    peaks.lit = {150, 138, 132};
    peaks.shade = {70, 76, 96};
    peaks.haze = {196, 214, 236};
    peaks.hazeTop = 0.12f;
    peaks.hazeBottom = 0.55f;
    // Snow lies on the rows above this one. The nearer range further down uses 500, so its snow
    // reaches lower in the picture, with a less ragged edge.
    peaks.snowLine = 360;
    peaks.snowRagged = 70;
    peaks.snowShade = {150, 170, 210};
    peaks.texture = 0.3f;
    peaks.seed = 9;
    std::vector<float> peakRidge = ridgeLine(Noise(41), 330, 190, 430, 6, 0.65f);
    mountains(c, peakRidge, horizon, peaks);

    MountainStyle mid = peaks;
    mid.lit = {80, 98, 86};
    mid.shade = {32, 46, 58};
    mid.hazeTop = 0.15f;
    mid.hazeBottom = 0.42f;
    mid.snowLine = 500;
    mid.snowRagged = 25;
    mid.seed = 10;
    // Once this range is painted, its ridge is reused as the ground for the pines. Each value is
    // moved 20 pixels down and kept at row 600 or lower: 540 becomes 600, while 590 becomes 610.
    // Changing it before mountains() had used it would flatten the range itself.
    std::vector<float> midRidge = ridgeLine(Noise(42), 540, 70, 260, 5, 0.4f);
    mountains(c, midRidge, horizon, mid);

    ForestStyle pines;
    pines.lit = {58, 86, 72};
    pines.shade = {20, 38, 40};
    pines.minH = 14;
    pines.maxH = 44;
    pines.spacing = 6;
    pines.snow = 0.8f;
    for (float &v : midRidge)
        v = std::max(v + 20, 600.0f);
    conifers(c, rng, midRidge, 0, 1930, pines);
    // the far shore: a bank of snow, stones and earth of uneven height, behind the
    // pines that stand at the water's edge
    std::vector<float> shore = snowyBank(c, rng, horizon, 19);
    for (float &v : shore)
        v -= 4; // the trees stand on the bank, its face stays in view below them
    // These pines stand nearer than the band behind them, so they are larger. The bank tops were
    // raised by 4 pixels for their feet after snowyBank had painted the bank, so the painted snow
    // is not affected.
    pines.minH = 24;
    pines.maxH = 60;
    conifers(c, rng, shore, -10, 1930, pines);

    QPainterPath water;
    water.addRect(0, horizon, kWidth, kHeight - horizon);
    WaterStyle ws;
    ws.deep = {40, 70, 100};
    ws.reflectTop = 0.92f;
    ws.reflectBottom = 0.7f;
    ws.darken = 0.86f;
    ws.wobble = 2;
    ws.rippleLines = 0.35f;
    ws.rippleColor = {210, 228, 245};
    // Water is added after the bank and both rows of pines so that they appear in it, and before
    // the near snow and the big pines so that those do not.
    reflectWater(c, water, horizon, ws);
    c.markWater(water, 1);

    // snowy bank with rocks on the left, tall pines on the right
    QPainterPath bank;
    bank.moveTo(-5, 860);
    bank.cubicTo(260, 850, 520, 920, 700, 990);
    bank.cubicTo(780, 1020, 820, 1050, 850, kHeight + 5);
    bank.lineTo(-5, kHeight + 5);
    bank.closeSubpath();
    ground(c, bank, {236, 240, 250}, {205, 216, 236}, 850, kHeight, 0.08f, 12);
    rock(c, rng, {420, 935}, 220, 110, {120, 118, 120}, {50, 55, 68}, 1, {240, 244, 252});
    rock(c, rng, {640, 1010}, 160, 80, {115, 112, 115}, {45, 50, 62}, 1, {238, 242, 250});
    rock(c, rng, {150, 900}, 120, 60, {120, 118, 120}, {50, 55, 68}, 1, {240, 244, 252});
    QPainterPath right;
    right.moveTo(kWidth + 5, 900);
    right.cubicTo(1800, 905, 1650, 980, 1560, kHeight + 5);
    right.lineTo(kWidth + 5, kHeight + 5);
    right.closeSubpath();
    ground(c, right, {236, 240, 250}, {210, 220, 238}, 900, kHeight, 0.08f, 13);
    ForestStyle big = pines;
    big.minH = 300;
    big.lit = {50, 80, 66};
    conifer(c, rng, {1820, 990}, 760, big);
    conifer(c, rng, {1690, 1040}, 480, big);
    conifer(c, rng, {60, 900}, 380, big);

    defaults(s);
    // The last argument turns Reflection on for this lake.
    s.waves[0] = lake(4, 90, 4, 2, true);
    s.weather = snowfall(350, 6);
    s.sounds = {{QStringLiteral("Wind.wav"), 0, 0, 0}, {QStringLiteral("Bird1.wav"), 1, 12, 30}};
    finish(s, c);
    return s;
}

// ---- winter lake by night -----------------------------------------------------------

Sample winterLake()
{
    Sample s;
    s.name = QStringLiteral("winterlake");
    s.title = QStringLiteral("Winter Lake");
    s.description = QStringLiteral("A full moon over a quiet winter lake; a light still burns in the cabin.\r\n"
                                   "Soft snow falls and an owl calls from the dark pines.");
    Canvas c;
    std::mt19937 rng(303);
    const int horizon = 610;
    sky(c, {{0.0f, 0x070c22}, {0.5f, 0x16244c}, {0.85f, 0x2c4474}, {1.0f, 0x46608e}}, horizon);
    // The stars end 40 rows above the horizon and are painted before the moon and the hills, which
    // then cover the stars behind them.
    stars(c, rng, 900, horizon - 40);
    const QPointF moon(1380, 210);
    glow(c, moon, 520, {120, 150, 210}, 0.45f);
    glow(c, moon, 140, {220, 230, 255}, 0.6f);
    disc(c, moon, 52, {255, 252, 238}, {225, 228, 235});
    {
        // a few shadowy maria on the moon
        PicPainter p(c);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(190, 195, 210, 90));
        p.drawEllipse(moon + QPointF(-14, -10), 16, 12);
        p.drawEllipse(moon + QPointF(12, 8), 12, 15);
        p.drawEllipse(moon + QPointF(-5, 22), 9, 7);
    }
    streakCloud(c, rng, {700, 300}, 700, 16, {110, 125, 170}, {40, 55, 95}, 160);

    MountainStyle hills;
    hills.lit = {120, 130, 160};
    hills.shade = {45, 55, 85};
    hills.haze = {50, 68, 110};
    hills.hazeTop = 0.35f;
    hills.hazeBottom = 0.55f;
    hills.sunFromLeft = -1;
    hills.snowLine = 2000; // all snow
    hills.snowLit = {190, 202, 230};
    hills.snowShade = {80, 95, 140};
    hills.texture = 0.08f;
    hills.seed = 14;
    // The same style with less haze makes the second range look closer: 0.35 at the ridge here
    // against 0.12 for the nearer hills.
    mountains(c, ridgeLine(Noise(57), 450, 110, 240, 6, 0.5f), horizon, hills);
    MountainStyle nearHills = hills;
    nearHills.hazeTop = 0.12f;
    nearHills.hazeBottom = 0.25f;
    nearHills.seed = 15;
    std::vector<float> nearRidge = ridgeLine(Noise(52), 560, 40, 300, 4);
    mountains(c, nearRidge, horizon, nearHills);

    ForestStyle pines;
    pines.lit = {40, 58, 72};
    pines.shade = {14, 22, 34};
    pines.minH = 18;
    pines.maxH = 56;
    pines.spacing = 7;
    pines.snow = 0.55f;
    pines.snowShade = {95, 110, 155};
    pines.snowLit = {185, 198, 228};
    pines.sunFromLeft = -1;
    conifers(c, rng, nearRidge, 0, 700, pines);
    conifers(c, rng, nearRidge, 1500, 1930, pines);
    // A flat ground line one row above the water serves the trees on the open shore. They fill
    // columns 820 to 1300, between the two wooded slopes, and stay clear of the cabin at column
    // 560.
    std::vector<float> shore(kWidth, float(horizon) - 1);
    pines.minH = 10;
    pines.maxH = 30;
    conifers(c, rng, shore, 820, 1300, pines);

    // the cabin on the far shore
    {
        // All parts of the cabin are placed from this point, the middle of its foot, two rows
        // above the water. It is painted before reflectWater, so the house, its lit windows and
        // the smoke are mirrored in the lake.
        const float cx = 560, cy = horizon - 2;
        QPainterPath wall;
        wall.addRect(cx - 60, cy - 48, 120, 48);
        QPainterPath roof;
        roof.moveTo(cx - 75, cy - 46);
        roof.lineTo(cx, cy - 92);
        roof.lineTo(cx + 75, cy - 46);
        roof.closeSubpath();
        c.fillSolid(wall, QColor(52, 36, 34));
        c.fillSolid(roof, QColor(200, 210, 235));
        PicPainter p(c);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(30, 24, 26));
        p.drawRect(QRectF(cx + 28, cy - 110, 12, 40));
        p.setBrush(QColor(255, 196, 96));
        p.drawRect(QRectF(cx - 40, cy - 34, 22, 18));
        p.drawRect(QRectF(cx + 14, cy - 34, 22, 18));
        // The painter is closed by hand because glow and the second painter work on the same
        // picture next, while p itself stays in scope until the end of the block.
        p.end();
        glow(c, {cx - 12, cy - 24}, 120, {255, 170, 70}, 0.35f);
        // smoke from the chimney
        PicPainter q(c);
        q.setPen(Qt::NoPen);
        // Each puff is 14 pixels higher, drifts 9 pixels to the right and is larger and fainter
        // than the one before. The opacity falls from 70 to 15 over the twelve puffs; from the
        // sixteenth on, 70 - i * 5 would be negative and no longer a valid alpha.
        for (int i = 0; i < 12; ++i) {
            const QPointF at(cx + 34 + i * 9 + 6 * std::sin(float(i)), cy - 118 - i * 14);
            QRadialGradient g(at, 10 + i * 2.5);
            g.setColorAt(0, QColor(150, 160, 185, 70 - i * 5));
            g.setColorAt(1, QColor(150, 160, 185, 0));
            q.setBrush(g);
            q.drawEllipse(at, 10 + i * 2.5, 8 + i * 2.0);
        }
    }

    QPainterPath water;
    water.addRect(0, horizon, kWidth, kHeight - horizon);
    WaterStyle ws;
    ws.deep = {14, 22, 44};
    ws.reflectTop = 0.85f;
    ws.reflectBottom = 0.5f;
    ws.darken = 0.8f;
    ws.rippleColor = {120, 140, 185};
    ws.rippleLines = 0.6f;
    reflectWater(c, water, horizon, ws);
    c.markWater(water, 1);
    glitter(c, rng, water, float(moon.x()), horizon, 70, {225, 232, 250}, 1600);
    // the cabin's light on the water
    glitter(c, rng, water, 550, horizon, 14, {255, 190, 100}, 160);

    // snowy foreground with pines on the left and a bank on the right
    QPainterPath bank;
    bank.moveTo(-5, 830);
    bank.cubicTo(250, 840, 420, 940, 560, kHeight + 5);
    bank.lineTo(-5, kHeight + 5);
    bank.closeSubpath();
    // The foreground snow goes on after the glitter, covering whatever of it falls on the banks,
    // and takes the ground it covers out of water area 1.
    ground(c, bank, {170, 182, 215}, {120, 135, 175}, 830, kHeight, 0.1f, 22);
    QPainterPath right;
    right.moveTo(kWidth + 5, 960);
    right.cubicTo(1760, 965, 1560, 1020, 1460, kHeight + 5);
    right.lineTo(kWidth + 5, kHeight + 5);
    right.closeSubpath();
    ground(c, right, {160, 172, 208}, {120, 135, 175}, 960, kHeight, 0.1f, 23);
    rock(c, rng, {1700, 990}, 180, 70, {70, 80, 110}, {20, 26, 44}, -1, {175, 188, 220});
    ForestStyle big = pines;
    big.minH = 200;
    conifer(c, rng, {120, 880}, 700, big);
    conifer(c, rng, {290, 930}, 430, big);
    conifer(c, rng, {20, 1000}, 360, big);

    defaults(s);
    s.waves[0] = lake(5, 70, 4, 3);
    s.weather = snowfall(260, 4);
    s.sounds = {{QStringLiteral("Wind.wav"), 0, 0, 0}, {QStringLiteral("Owl.wav"), 1, 15, 35}};
    finish(s, c);
    return s;
}

// ---- white sandy beach -------------------------------------------------------------

void palm(Canvas &c, std::mt19937 &rng, QPointF base, QPointF crown, float size)
{
    std::uniform_real_distribution<float> u(0, 1);
    // trunk: a curved tapering band with rings
    QPainterPath trunk;
    // Control point of the trunk's curve: halfway up and a quarter of the size to the right. For
    // the palm from (1690, 1100) to (1390, 360) with size 720 that is (1720, 730), which puts the
    // middle of the trunk at column 1630, where a straight one would be at 1540.
    const QPointF ctrl = (base + crown) / 2 + QPointF(size * 0.25f, 0);
    const int steps = 30;
    std::vector<QPointF> left, right;
    for (int i = 0; i <= steps; ++i) {
        const float t = float(i) / float(steps);
        const QPointF pt = (1 - t) * (1 - t) * base + 2 * (1 - t) * t * ctrl + t * t * crown;
        // Half the trunk's width, shrinking from 0.065 to 0.035 of the size: about 47 pixels at
        // the foot and 25 at the crown for size 720. It is laid off sideways, not at right angles
        // to the curve.
        const float w = size * (0.065f - 0.03f * t);
        left.push_back(pt + QPointF(-w, 0));
        right.push_back(pt + QPointF(w, 0));
    }
    // The outline goes up the left side and comes back down the right one, hence the reverse loop.
    // Adding the right side from the foot again would make the outline cross itself.
    trunk.moveTo(left.front());
    for (const QPointF &pt : left)
        trunk.lineTo(pt);
    for (auto it = right.rbegin(); it != right.rend(); ++it)
        trunk.lineTo(*it);
    trunk.closeSubpath();
    // The gradient lies across the foot in picture coordinates and does not follow the bend. Parts
    // of the trunk further left or right take the colour of the nearer end.
    QLinearGradient tg(base + QPointF(-size * 0.07, 0), base + QPointF(size * 0.07, 0));
    tg.setColorAt(0, QColor(190, 160, 120));
    tg.setColorAt(0.6, QColor(130, 100, 70));
    tg.setColorAt(1, QColor(80, 60, 45));
    c.fillSolid(trunk, tg);
    {
        PicPainter p(c);
        p.setPen(QPen(QColor(90, 70, 50, 150), 2));
        for (int i = 1; i < steps; ++i)
            p.drawLine(left[size_t(i)], right[size_t(i)] + QPointF(0, 3));
    }
    // fronds
    QPainterPath leaves;
    // This painter stays open for all fronds. The leaflets are also collected in 'leaves', so the
    // mask can be cleared in one step once the painting is done.
    PicPainter p(c);
    const int fronds = 13;
    for (int f = 0; f < fronds; ++f) {
        // The fronds are about 0.48 radians apart and the random turn is below 0.3, so they vary
        // without changing places or leaving a wide gap.
        const float a = float(f) / float(fronds) * 6.2832f + u(rng) * 0.3f;
        const float len = size * (0.45f + 0.2f * u(rng));
        // The circle of directions is flattened and tilted upwards, as a crown seen from the side.
        // For a = 0 the frond passes a control point 0.26 of its length above the crown and ends
        // 0.2 of its length below it, so it rises first and then droops.
        const QPointF dir(std::cos(a), std::sin(a) * 0.45f - 0.25f);
        const QPointF tip = crown + dir * len + QPointF(0, len * 0.45f); // droop
        const QPointF mid = crown + dir * len * 0.55f + QPointF(0, -len * 0.12f);
        const int leaflets = 34;
        const C3 green = mix({40, 95, 40}, {110, 160, 60}, u(rng));
        for (int i = 0; i < leaflets; ++i) {
            const float t = float(i) / float(leaflets);
            const QPointF pt = (1 - t) * (1 - t) * crown + 2 * (1 - t) * t * mid + t * t * tip;
            const QPointF tangent = 2 * (1 - t) * (mid - crown) + 2 * t * (tip - mid);
            const float tl = float(std::hypot(tangent.x(), tangent.y()));
            // The tangent of the frond's curve, turned by a right angle and cut to length 1.
            // Leaflets laid along it stand off the rib on both sides however the frond bends.
            const QPointF nrm(-tangent.y() / tl, tangent.x() / tl);
            // Leaflets start at about 0.45 of full length beside the crown, are longest at t =
            // 0.41 and shrink to less than a tenth at the tip. Starting at 0.15 rather than 0
            // avoids a bare stretch at the crown.
            const float l = size * 0.13f * std::sin(3.1416f * (0.15f + 0.85f * t));
            for (int side = -1; side <= 1; side += 2) {
                QPainterPath leaf;
                const QPointF end = pt + nrm * l * float(side) + QPointF(0, l * 0.7f);
                leaf.moveTo(pt);
                // The leaflets near the tip are very short; the lower limit of 1 keeps the
                // division sound when start and end almost meet.
                const QPointF along = (end - pt) / std::max(1.0, std::hypot((end - pt).x(), (end - pt).y()));
                const QPointF across(-along.y(), along.x());
                const float wdt = std::max(2.0f, l * 0.12f);
                // Two curves with control points on opposite sides make a pointed lens. A
                // quadratic curve goes half as far as its control point, so the leaflet is about
                // wdt wide in all.
                leaf.quadTo((pt + end) / 2 + across * wdt, end);
                leaf.quadTo((pt + end) / 2 - across * wdt, pt);
                p.fillPath(leaf, qcol(scale(green, side > 0 ? 1.0f : 0.75f)));
                leaves.addPath(leaf);
            }
        }
        QPainterPath rib;
        rib.moveTo(crown);
        rib.quadTo(mid, tip);
        p.strokePath(rib, QPen(qcol({70, 100, 40}), 2.5));
    }
    // Painting ends before the mask is touched. Clearing it under the leaflets keeps them still
    // where the crown hangs over the sea.
    p.end();
    c.occlude(leaves);
}

Sample whiteSandyBeach()
{
    Sample s;
    s.name = QStringLiteral("whitesandybeach");
    s.title = QStringLiteral("White Sandy Beach");
    s.description = QStringLiteral("Turquoise water laps at a white beach under the palms.\r\n"
                                   "Listen to the surf and the gulls of a lazy tropical afternoon.");
    Canvas c;
    std::mt19937 rng(404);
    const int horizon = 500;
    sky(c, {{0.0f, 0x1f63bf}, {0.5f, 0x57a3e4}, {0.85f, 0xa9d6f3}, {1.0f, 0xdff1fa}}, horizon);
    glow(c, {1700, -40}, 700, {255, 250, 230}, 0.35f);
    cumulus(c, rng, {300, 400}, 130, {255, 255, 255}, {190, 205, 225});
    cumulus(c, rng, {820, 430}, 90, {255, 255, 255}, {195, 210, 228});
    cumulus(c, rng, {1350, 380}, 150, {255, 255, 255}, {185, 200, 222});
    cumulus(c, rng, {1050, 160}, 80, {255, 255, 255}, {205, 215, 232}, 180);
    // a far island
    MountainStyle isle;
    // Strong haze at both ridge and foot, with faint texture, pushes the island into the distance.
    isle.lit = {120, 160, 150};
    isle.shade = {70, 110, 120};
    isle.haze = {170, 205, 225};
    isle.hazeTop = 0.45f;
    isle.hazeBottom = 0.55f;
    isle.texture = 0.1f;
    isle.seed = 17;
    // Columns without island hold a row one below the horizon, which is also the bottom handed to
    // mountains(), so there is no land to fill there.
    std::vector<float> isleRidge(kWidth, float(horizon) + 1);
    for (int x = 250; x < 820; ++x) {
        const float t = (float(x) - 250) / 570;
        // The island is up to 70 pixels high in the middle plus at most 12 of noise. The loop
        // stops before column 820, so t stays below 1. At t = 1 the rounded 3.1416 would make the
        // sine slightly negative, and a negative number to the power 1.6 is not a number.
        isleRidge[size_t(x)] = float(horizon) - 70 * std::pow(std::sin(t * 3.1416f), 1.6f)
                               - 12 * Noise(3).fbm1(float(x) / 40, 3);
    }
    mountains(c, isleRidge, horizon, isle);

    // sea: deep blue at the horizon to turquoise in the shallows
    std::vector<float> shoreLine(kWidth);
    // The shore lies near row 790 on the left and climbs to about 620 on the right, with a swing
    // of 30. It thus stays well below the horizon at 500, which the shading of the sea relies on
    // when it divides by the distance between the two.
    for (int x = 0; x < kWidth; ++x)
        shoreLine[size_t(x)] = 790 - 170 * smoothstep(300, 1900, float(x)) + 30 * std::sin(float(x) / 260);
    QPainterPath sea;
    sea.moveTo(0, horizon);
    sea.lineTo(kWidth, horizon);
    // The outline returns along the shore in steps of 4. It starts at column 1920, one past the
    // last value, so the index is limited to 1919.
    for (int x = kWidth; x >= 0; x -= 4)
        sea.lineTo(x, shoreLine[size_t(std::min(x, kWidth - 1))]);
    sea.closeSubpath();
    Noise nz(88), nz2(89);
    c.shadePath(sea, [&](int x, int y, C3) {
        // The depth of the view at this column: 0 at the horizon, 1 at the shore. It is measured
        // for each column because the shore slants, so the colour bands follow the shore instead
        // of lying level.
        const float t = clamp01(float(y - horizon) / (shoreLine[size_t(x)] - float(horizon)));
        C3 col = t < 0.5f ? mix(rgb(0x1b5c9c), rgb(0x1596b4), t / 0.5f) : mix(rgb(0x1596b4), rgb(0x62d8cc), (t - 0.5f) / 0.5f);
        // sand shows through in the shallows
        col = mix(col, rgb(0xb9ecdc), smoothstep(0.85f, 1.0f, t) * 0.6f);
        // The wave pattern grows with nearness: the noise cells are about 2 pixels high and 100
        // wide at the horizon, and nearly 7 high and 250 wide at the shore.
        const float line = nz.fbm(float(x) * (0.01f - 0.006f * t), float(y) * (0.5f - 0.35f * t), 3);
        col = mix(col, {235, 250, 255}, smoothstep(0.6f, 0.8f, line) * 0.35f);
        // With its edges given from high to low, smoothstep falls as the noise rises: wave troughs
        // below 0.2 are darkened by the full 12 percent, those above 0.4 not at all.
        col = scale(col, 1 - smoothstep(0.4f, 0.2f, line) * 0.12f);
        // dark patches of reef and seagrass
        const float reef = nz2.fbm(float(x) * 0.004f, float(y) * 0.012f, 4);
        col = mix(col, {20, 90, 110}, smoothstep(0.58f, 0.75f, reef) * (0.3f + 0.4f * t) * (t > 0.3f ? 1.0f : 0.0f));
        return col;
    });
    // The sea is marked first, then the sand clears what it covers, then the surf is marked as
    // area 2 across both. Marking the surf before the sand is painted would lose the part of it
    // that lies on the beach.
    c.markWater(sea, 1);
    glitter(c, rng, sea, 1650, horizon, 200, {255, 255, 245}, 1200);

    // the beach with its surf line
    QPainterPath sand;
    sand.moveTo(-5, kHeight + 5);
    for (int x = 0; x < kWidth; x += 4)
        sand.lineTo(x, shoreLine[size_t(x)]);
    sand.lineTo(kWidth + 5, shoreLine.back());
    sand.lineTo(kWidth + 5, kHeight + 5);
    sand.closeSubpath();
    Noise sn(90);
    c.shadePath(sand, [&](int x, int y, C3) {
        // The distance in pixels below the shore line. The sand is at its darkest and wettest at
        // 0, dry from 40 on and brightens further up to 300.
        const float d = float(y) - shoreLine[size_t(x)];
        C3 col = mix(rgb(0xf2e9d6), rgb(0xfaf4e6), smoothstep(0, 300, d));
        col = mix(rgb(0xc9b99a), col, smoothstep(0, 40, d)); // wet sand
        const float dune = sn.fbm(float(x) * 0.006f, float(y) * 0.02f, 4) - 0.5f;
        const float grain = sn.at(float(x) * 0.9f, float(y) * 0.9f) - 0.5f;
        return scale(col, 1 + dune * 0.12f + grain * 0.07f);
    });
    c.occlude(sand);
    // the surf: a band of water that washes up and down the sand
    QPainterPath surf;
    // The band starts 18 pixels above the shore line and ends 16 to 26 below it. Its lower edge is
    // drawn backwards with noise, so the water's reach on the sand looks uneven.
    surf.moveTo(-5, shoreLine[0] - 18);
    for (int x = 0; x < kWidth; x += 4)
        surf.lineTo(x, shoreLine[size_t(x)] - 18);
    for (int x = kWidth; x >= 0; x -= 4) {
        const int xi = std::min(x, kWidth - 1);
        surf.lineTo(x, shoreLine[size_t(xi)] + 16 + 10 * Noise(5).fbm1(float(x) / 70, 3));
    }
    surf.closeSubpath();
    Noise fz(91);
    c.shadePath(surf, [&](int x, int y, C3 old) {
        // With the shore at row 700, row 682 gives 0 and row 716 gives 1. Where the ragged edge
        // reaches lower the value exceeds 1, hence the clamps below.
        const float d = (float(y) - (shoreLine[size_t(x)] - 18)) / 34; // 0 sea side, 1 sand side
        const float lace = fz.fbm(float(x) * 0.03f, float(y) * 0.12f, 4);
        // Towards the beach half of the old colour is kept, so the sand already painted shines
        // through the thin water.
        C3 water = mix(rgb(0x7fe0d2), mix(old, rgb(0xd8f4ec), 0.5f), clamp01(d));
        const float foamAmount = smoothstep(0.45f, 0.6f, lace) * (0.6f + 0.4f * std::sin(clamp01(d) * 3.1416f));
        return mix(water, {250, 253, 252}, foamAmount);
    });
    c.markWater(surf, 2);

    // palm shadows on the sand, then the palms
    {
        PicPainter p(c);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(120, 110, 90, 50));
        p.drawEllipse(QPointF(1500, 1010), 260, 40);
        p.drawEllipse(QPointF(1320, 1050), 200, 30);
    }
    // Both palms stand on row 1100, below the picture's last row, so the foot of the trunk is cut
    // off by the border.
    palm(c, rng, {1690, 1100}, {1390, 360}, 720);
    palm(c, rng, {1830, 1100}, {1700, 250}, 820);
    grassTufts(c, rng, QRectF(1560, 1000, 360, 80), 160, 60, {70, 110, 40}, {150, 170, 70});
    rock(c, rng, {250, 1040}, 190, 80, {190, 170, 150}, {90, 80, 75}, 1);

    defaults(s);
    s.waves[0] = lake(6, 60, 5, 4);
    // Entry 1 moves the surf, marked as area 2, in both directions; the open sea in entry 0 rolls
    // sideways.
    s.waves[1] = churn(7, 40, 6, 3);
    s.sounds = {{QStringLiteral("Waves.wav"), 0, 0, 0}, {QStringLiteral("Gull.wav"), 1, 10, 25}};
    finish(s, c);
    return s;
}

// ---- rock faces for the waterfalls ------------------------------------------------

// Stacked blocks of stone: the nearest two of a jittered grid of points give each
// pixel its block (shade) and the cracks between blocks (dark lines).
struct Blocks {
    float cell;   // block size in pixels
    float squash; // >1 makes the blocks wider than tall
    uint32_t seed;
    struct Hit {
        float f1, f2;  // distances to the nearest and second nearest point
        float shade;   // 0..1, one value per block
        float dx, dy;  // from the block's point to the pixel, in cells
    };
    Hit at(float x, float y) const
    {
        // From here on lengths are counted in cells, and so are f1, f2, dx and dy in the result.
        // The big blocks of rockFace have cells 218.5 pixels wide and 95 high.
        const float u = x / (cell * squash), v = y / cell;
        // floor rounds down for negative values as well, where a plain cast would round towards
        // zero and merge the cells on both sides of 0. Such values occur, since rockFace bends its
        // coordinates beyond the picture's edge.
        const int cx = int(std::floor(u)), cy = int(std::floor(v));
        Hit h{1e9f, 1e9f, 0, 0, 0};
        for (int j = -1; j <= 1; ++j) {
            for (int i = -1; i <= 1; ++i) {
                // The hash depends on the cell and the seed alone, so neighbouring pixels find the
                // same point for the same cell and the blocks fit together. Negative cell numbers
                // wrap round in unsigned arithmetic, which is well defined.
                uint32_t k = uint32_t(cx + i) * 0x8DA6B343u ^ uint32_t(cy + j) * 0xD8163841u ^ seed * 0xCB1AB31Fu;
                k ^= k >> 13;
                k *= 0x5BD1E995u;
                k ^= k >> 15;
                // One byte of the hash places the point across its cell, the next one down it and
                // a third sets the shade. Keeping to 0.1..0.9 of the cell stops two points from
                // falling together.
                const float px = float(cx + i) + float(k & 0xFF) / 255.0f * 0.8f + 0.1f;
                const float py = float(cy + j) + float((k >> 8) & 0xFF) / 255.0f * 0.8f + 0.1f;
                const float ddx = u - px, ddy = v - py;
                const float d = std::sqrt(ddx * ddx + ddy * ddy);
                // A new nearest point pushes the former one to second place. Distances 0.7, 0.4
                // and 0.5 in turn leave f1 = 0.4 and f2 = 0.5. Losing the push would leave f2 too
                // large and hide cracks.
                if (d < h.f1) {
                    h.f2 = h.f1;
                    h.f1 = d;
                    h.shade = float((k >> 16) & 0xFF) / 255.0f;
                    h.dx = ddx;
                    h.dy = ddy;
                } else if (d < h.f2) {
                    h.f2 = d;
                }
            }
        }
        return h;
    }
};

// A wall of blocky rock inside the path, lit from the upper left, with moss on the
// tops of the blocks.
void rockFace(Canvas &c, const QPainterPath &face, C3 lit, C3 shade, C3 moss, float mossAmount, uint32_t seed)
{
    Noise n(seed), n3(seed + 2);
    // Large blocks carry the shape and the cracks; the small ones add a finer grain to them. The
    // different seeds keep their joints from lining up.
    const Blocks big{95, 2.3f, seed}, small{26, 1.6f, seed + 7};
    c.shadePath(face, [&](int x, int y, C3) {
        // The position is bent by up to 20 pixels sideways and 15 up or down before the block is
        // looked up, so the joints run crooked. The shift of 9 in the second noise call makes the
        // two bends independent of each other.
        const float wx = float(x) + (n.fbm(float(x) * 0.01f, float(y) * 0.01f, 3) - 0.5f) * 40;
        const float wy = float(y) + (n.fbm(float(x) * 0.01f + 9, float(y) * 0.01f, 3) - 0.5f) * 30;
        const Blocks::Hit b = big.at(wx, wy);
        const Blocks::Hit s = small.at(wx, wy);
        // each block is lit on its upper-left side and shaded below
        float light = 0.35f + 0.45f * b.shade + 0.5f * (-b.dy * 0.8f - b.dx * 0.3f);
        // Rows grow downwards, so a pixel above its block's point has a negative dy and gains
        // light, as does one to the left of it. The small blocks and the fine noise then vary this
        // by up to 0.125 and 0.075.
        light += (s.shade - 0.5f) * 0.25f;
        light += (n.at(float(x) * 0.3f, float(y) * 0.3f) - 0.5f) * 0.15f;
        // not every joint is a visible crack: the rock reads as one mass with fissures
        const float fissure = smoothstep(0.35f, 0.6f, n3.fbm(float(x) * 0.008f + 40, float(y) * 0.008f, 3));
        // The two distances are equal on the joint between blocks, so a small difference means a
        // crack. Right on a joint the result is 0.7 where fissure is 0 and 0 where it is 1, and
        // the light is then multiplied by 0.775 or by 0.25.
        const float crack = 1 - (1 - smoothstep(0.01f, 0.09f, b.f2 - b.f1)) * (0.3f + 0.7f * fissure);
        const float fine = smoothstep(0.0f, 0.08f, s.f2 - s.f1);
        light = clamp01(light) * (0.25f + 0.75f * crack) * (0.8f + 0.2f * fine);
        C3 col = mix(shade, lit, clamp01(light));
        // moss grows on block tops and where it is damp
        const float m = n3.fbm(float(x) * 0.012f, float(y) * 0.02f, 4);
        // 1 in the upper part of a block, from dy = -0.35 upwards, and 0 below its middle. Moss
        // still gets 0.3 of its strength on the lower parts, so it also runs down the face.
        const float top = smoothstep(0.1f, -0.35f, b.dy);
        col = mix(col, scale(moss, 0.45f + 0.5f * clamp01(light + 0.2f)),
                  clamp01(smoothstep(0.5f, 0.7f, m) * (0.3f + 0.7f * top) * mossAmount * 0.9f));
        return col;
    });
    // Rock painted over marked water has to be cleared from the mask. The side banks of the
    // cascade rely on this to trim the falls and the basin.
    c.occlude(face);
}

// Water seen from above at the foot of falls: dark, with foam and a faint sheen.
void poolWater(Canvas &c, const QPainterPath &pool, C3 deep, C3 sheen, uint32_t seed)
{
    Noise n(seed);
    c.shadePath(pool, [&](int x, int y, C3 old) {
        const float line = n.fbm(float(x) * 0.012f, float(y) * 0.18f, 3);
        // About a third of the new colour comes from what was there before, darkened, so the
        // ground stays faintly visible. The mask is not changed here; the caller marks the water.
        C3 col = mix(deep, scale(old, 0.8f), 0.35f);
        col = mix(col, sheen, smoothstep(0.55f, 0.8f, line) * 0.45f);
        return col;
    });
}

// ---- cascading waterfall -----------------------------------------------------------

Sample cascadingWaterfall()
{
    Sample s;
    s.name = QStringLiteral("cascadingwaterfall");
    s.title = QStringLiteral("Cascading Waterfall");
    s.description = QStringLiteral("A mountain stream tumbles down three ledges of mossy rock\r\n"
                                   "deep in a misty forest.");
    Canvas c;
    std::mt19937 rng(505);
    sky(c, {{0.0f, 0x8fbfe0}, {0.6f, 0xcfe3ea}, {1.0f, 0xe8f0ea}}, 420);
    MountainStyle hills;
    hills.lit = {110, 140, 110};
    hills.shade = {70, 100, 90};
    hills.haze = {205, 222, 222};
    hills.hazeTop = 0.55f;
    hills.hazeBottom = 0.7f;
    hills.texture = 0.1f;
    hills.seed = 31;
    std::vector<float> far = ridgeLine(Noise(61), 250, 60, 300, 4);
    mountains(c, far, 420, hills);
    ForestStyle mist;
    mist.lit = {120, 150, 130};
    mist.shade = {95, 125, 115};
    mist.minH = 20;
    mist.maxH = 60;
    mist.spacing = 9;
    conifers(c, rng, far, 0, 1930, mist);
    std::vector<float> mid = ridgeLine(Noise(62), 330, 40, 200, 4);
    ForestStyle forest;
    forest.lit = {70, 110, 70};
    forest.shade = {30, 60, 45};
    forest.minH = 40;
    forest.maxH = 110;
    forest.spacing = 12;
    {
        // The forest floor reaches down to row 440, below the top of the rock face at 394, so no
        // sky shows between the two.
        QPainterPath band = belowLine(mid, 440);
        ground(c, band, {40, 70, 45}, {60, 95, 65}, 330, 440, 0.3f, 32);
    }
    conifers(c, rng, mid, 0, 1930, forest);

    // tiers: the top stream, two ledges and the basin
    const float lip1 = 400, pool1 = 585, lip2 = 600, basin = 790;
    QPainterPath face1;
    face1.addRect(0, lip1 - 6, kWidth, pool1 - lip1 + 12);
    rockFace(c, face1, {150, 140, 120}, {50, 48, 44}, {80, 120, 50}, 0.7f, 41);
    QPainterPath face2;
    face2.addRect(0, lip2 - 4, kWidth, basin - lip2 + 10);
    rockFace(c, face2, {140, 132, 115}, {44, 42, 40}, {70, 115, 45}, 0.8f, 42);

    // the stream on top
    QPainterPath top;
    // The stream ends 2 pixels below the lip, where the strands begin, so there is no seam. It is
    // marked before them, and the strands then take over the rows they share.
    top.moveTo(700, lip1 + 2);
    top.cubicTo(760, 380, 820, 360, 900, 350);
    top.lineTo(1040, 350);
    top.cubicTo(1120, 362, 1200, 385, 1260, lip1 + 2);
    top.closeSubpath();
    poolWater(c, top, {60, 85, 80}, {220, 235, 230}, 43);
    c.markWater(top, 2);

    // upper falls: strands of different width between stones on the lip
    const float upper[][2] = {{740, 880}, {905, 1085}, {1110, 1200}};
    // The seed counts on through the upper and the lower falls, so each strand gets its own
    // outline and streaks. It also varies the streak scale: seeds 44, 45 and 46 give 0.08, 0.09
    // and 0.10.
    uint32_t strandSeed = 44;
    for (const auto &st : upper) {
        // Each strand widens at the foot in proportion to its width. The one from 740 to 880 gains
        // 16.8 pixels on either side and lands between 723.2 and 896.8.
        const float spread = (st[1] - st[0]) * 0.12f;
        const QPainterPath f = fallShape(st[0], st[1], lip1, st[0] - spread, st[1] + spread, pool1 + 8, strandSeed, 10);
        fallingWater(c, f, {{240, 246, 250}, {86, 114, 126}, 0.08f + 0.01f * float(strandSeed % 4), strandSeed});
        c.markWater(f, 1);
        ++strandSeed;
    }
    // The first two rocks stand in the gaps between the strands, at columns 880 to 905 and 1085 to
    // 1110; the other two close the outer ends.
    rock(c, rng, {892, lip1 + 4}, 46, 34, {150, 145, 125}, {45, 45, 40}, 1, {80, 125, 50});
    rock(c, rng, {1098, lip1 + 6}, 40, 30, {150, 145, 125}, {45, 45, 40}, 1, {80, 125, 50});
    rock(c, rng, {728, lip1 + 20}, 60, 60, {150, 145, 125}, {45, 45, 40}, 1, {80, 125, 50});
    rock(c, rng, {1215, lip1 + 24}, 56, 70, {150, 145, 125}, {45, 45, 40}, 1, {80, 125, 50});
    // middle pool
    QPainterPath p1;
    // The pool is painted and marked after the upper falls, so it covers their feet, which reach 8
    // pixels past the pool's upper line. It ends 2 pixels below the second lip to meet the lower
    // falls.
    p1.moveTo(560, pool1 + 2);
    p1.cubicTo(700, 575, 1250, 575, 1380, pool1 + 2);
    p1.lineTo(1380, lip2 + 2);
    p1.lineTo(560, lip2 + 2);
    p1.closeSubpath();
    poolWater(c, p1, {70, 95, 92}, {230, 240, 238}, 45);
    c.markWater(p1, 2);
    // lower falls: two sheets split by a rock
    const float lower[][2] = {{600, 700}, {715, 905}, {1015, 1240}, {1260, 1340}};
    for (const auto &st : lower) {
        const float spread = (st[1] - st[0]) * 0.15f;
        const QPainterPath f = fallShape(st[0], st[1], lip2, st[0] - spread, st[1] + spread, basin + 10, strandSeed, 12);
        fallingWater(c, f, {{238, 244, 248}, {84, 110, 122}, 0.08f + 0.012f * float(strandSeed % 4), strandSeed});
        c.markWater(f, 1);
        ++strandSeed;
    }
    rock(c, rng, {708, lip2 + 10}, 34, 40, {150, 145, 125}, {45, 45, 40}, 1, {80, 125, 50});
    rock(c, rng, {1250, lip2 + 12}, 30, 44, {150, 145, 125}, {45, 45, 40}, 1, {80, 125, 50});
    // Foam has its own generator, so changing its amount does not alter the rocks, trees and grass
    // that go on drawing from rng.
    std::mt19937 rr(7);
    foam(c, rr, {980, pool1 + 6}, 760, 40, 140);

    // basin down to the bottom edge
    QPainterPath pond;
    pond.moveTo(300, basin + 4);
    pond.cubicTo(600, basin - 10, 1400, basin - 10, 1650, basin + 4);
    pond.cubicTo(1800, 900, 1750, 1000, 1820, kHeight + 5);
    pond.lineTo(160, kHeight + 5);
    pond.cubicTo(220, 980, 150, 880, 300, basin + 4);
    pond.closeSubpath();
    {
        WaterStyle ws;
        ws.deep = {40, 70, 66};
        ws.reflectTop = 0.6f;
        ws.reflectBottom = 0.3f;
        ws.darken = 0.8f;
        ws.rippleColor = {215, 232, 228};
        ws.rippleLines = 0.8f;
        // The mirror line is the foot of the lower falls. They are painted by now, so their pale
        // sheets show in the basin.
        reflectWater(c, pond, int(basin), ws);
    }
    c.markWater(pond, 3);
    foam(c, rr, {745, basin + 18}, 420, 50, 160);
    foam(c, rr, {1190, basin + 18}, 460, 50, 160);
    foam(c, rr, {960, basin + 60}, 1100, 80, 120);

    // mossy banks and boulders that frame the falls
    QPainterPath leftBank;
    // The banks come after all the water and overlap the outer strands, the ends of the middle
    // pool and the sides of the basin, so their straight ends disappear behind rock.
    leftBank.moveTo(-5, 380);
    leftBank.cubicTo(300, 420, 560, 470, 640, 600);
    leftBank.cubicTo(520, 640, 420, 760, 330, basin + 10);
    leftBank.cubicTo(200, 900, 260, 1000, 200, kHeight + 5);
    leftBank.lineTo(-5, kHeight + 5);
    leftBank.closeSubpath();
    rockFace(c, leftBank, {120, 125, 95}, {30, 36, 30}, {70, 120, 45}, 1.0f, 48);
    QPainterPath rightBank;
    rightBank.moveTo(kWidth + 5, 370);
    rightBank.cubicTo(1650, 420, 1400, 470, 1310, 600);
    rightBank.cubicTo(1420, 650, 1560, 760, 1620, basin + 10);
    rightBank.cubicTo(1760, 900, 1700, 1000, 1780, kHeight + 5);
    rightBank.lineTo(kWidth + 5, kHeight + 5);
    rightBank.closeSubpath();
    rockFace(c, rightBank, {120, 125, 95}, {30, 36, 30}, {70, 120, 45}, 1.0f, 49);
    rock(c, rng, {960, 690}, 120, 150, {120, 118, 100}, {35, 36, 32}, 1, {70, 120, 45});
    rock(c, rng, {520, 1010}, 260, 110, {120, 120, 105}, {30, 34, 30}, 1, {75, 125, 50});
    rock(c, rng, {1480, 1040}, 300, 120, {120, 120, 105}, {30, 34, 30}, 1, {75, 125, 50});
    rock(c, rng, {1180, 960}, 90, 40, {120, 120, 105}, {30, 34, 30}, 1, {75, 125, 50});
    grassTufts(c, rng, QRectF(0, 380, 560, 60), 500, 45, {30, 70, 30}, {120, 170, 70});
    grassTufts(c, rng, QRectF(1400, 375, 520, 60), 500, 45, {30, 70, 30}, {120, 170, 70});
    const std::vector<C3> crown = {{25, 60, 30}, {45, 95, 40}, {80, 135, 55}, {120, 170, 70}};
    leafTree(c, rng, {150, 470}, 520, crown, {80, 60, 45});
    leafTree(c, rng, {1800, 460}, 560, crown, {80, 60, 45}, 1);
    forest.minH = 200;
    forest.maxH = 300;
    conifer(c, rng, {360, 430}, 330, forest);
    conifer(c, rng, {1580, 420}, 300, forest);

    defaults(s);
    // Area 1 holds the strands of both falls, area 2 the stream and the middle pool, area 3 the
    // basin.
    s.waves[0] = fall(9, 100, 24, 16);
    s.waves[1] = stirred(2, 110, 10, 2); // the stream on top and the pool between the ledges
    s.waves[2] = churn(6, 60, 8, 5);
    s.sounds = {{QStringLiteral("Waterfall.wav"), 0, 0, 0}, {QStringLiteral("Bird1.wav"), 1, 6, 18}};
    finish(s, c);
    return s;
}

// ---- waterfall pond ------------------------------------------------------------------

Sample waterfallPond()
{
    Sample s;
    s.name = QStringLiteral("waterfallpond");
    s.title = QStringLiteral("Waterfall Pond");
    s.description = QStringLiteral("A slender waterfall drops from a sunlit cliff into a clear forest pond.\r\n"
                                   "Ferns and old trees keep the place cool and green.");
    Canvas c;
    std::mt19937 rng(606);
    sky(c, {{0.0f, 0x5c9ad8}, {0.7f, 0xb7d8ee}, {1.0f, 0xe6f2f2}}, 400);
    cumulus(c, rng, {960, 120}, 120, {255, 255, 255}, {200, 212, 228}, 230);
    const std::vector<C3> crownDark = {{20, 50, 25}, {35, 80, 35}, {70, 120, 50}, {110, 160, 70}};
    const std::vector<C3> crownLight = {{50, 90, 35}, {80, 130, 45}, {130, 175, 70}, {175, 205, 95}};
    // forest behind the clearing
    MountainStyle hills;
    hills.lit = {90, 130, 80};
    hills.shade = {50, 85, 60};
    hills.haze = {180, 210, 215};
    hills.hazeTop = 0.45f;
    hills.hazeBottom = 0.3f;
    hills.texture = 0.15f;
    hills.seed = 70;
    std::vector<float> backRidge = ridgeLine(Noise(63), 330, 50, 260, 4);
    mountains(c, backRidge, 700, hills);
    ForestStyle backTrees;
    backTrees.lit = {70, 110, 70};
    backTrees.shade = {30, 60, 45};
    backTrees.minH = 60;
    backTrees.maxH = 160;
    backTrees.spacing = 14;
    // The ridge is lowered by 60 and later by another 90 rows to set two rows of trees in front of
    // the hills, the second one darker and nearer. The hills were painted from the unchanged
    // values.
    for (float &v : backRidge)
        v += 60;
    conifers(c, rng, backRidge, 0, 1930, backTrees);
    for (float &v : backRidge)
        v += 90;
    backTrees.lit = {45, 80, 50};
    backTrees.shade = {18, 40, 30};
    conifers(c, rng, backRidge, 0, 1930, backTrees);
    // the clearing's floor, then the cliff standing on it
    QPainterPath bankBack;
    bankBack.addRect(0, 650, kWidth, kHeight - 650);
    ground(c, bankBack, {40, 75, 30}, {80, 120, 55}, 650, kHeight, 0.4f, 74);
    // the cliff: a ragged outline of rock
    Noise cn(64);
    std::vector<QPointF> outline;
    // The outline runs up the left side, across the top and down the right in one direction, so
    // that it closes without crossing itself. The top leaves out both ends of its range because
    // the flanks already contain the corners.
    for (int i = 0; i <= 24; ++i) { // left flank, up
        const float t = float(i) / 24;
        outline.push_back({470 + 190 * std::pow(t, 1.5f) + (cn.at1(t * 6) - 0.5f) * 70, 790 - 590 * t});
    }
    for (int i = 1; i < 12; ++i) { // the top
        const float t = float(i) / 12;
        // The three edges read the same noise at separate stretches, from 0, 20 and 40 on, so
        // their raggedness does not repeat. The top edge wavers by up to 12 pixels, the flanks by
        // up to 35.
        outline.push_back({660 + 600 * t, 200 - 14 * std::sin(t * 3.1416f) + (cn.at1(t * 9 + 20) - 0.5f) * 24});
    }
    for (int i = 0; i <= 24; ++i) { // right flank, down
        const float t = float(i) / 24;
        outline.push_back({1260 + 200 * std::pow(t, 1.5f) + (cn.at1(t * 6 + 40) - 0.5f) * 70, 200 + 590 * t});
    }
    QPainterPath cliff;
    cliff.moveTo(outline.front());
    for (const QPointF &pt : outline)
        cliff.lineTo(pt);
    cliff.closeSubpath();
    rockFace(c, cliff, {175, 160, 135}, {60, 55, 50}, {90, 130, 55}, 0.7f, 71);
    // cliff-top forest
    std::vector<float> top(kWidth, 215);
    ForestStyle pines;
    pines.lit = {60, 100, 60};
    pines.shade = {25, 55, 40};
    pines.minH = 40;
    pines.maxH = 120;
    pines.spacing = 16;
    // The trees stand on row 215, a little below the cliff's upper edge, so their feet are in the
    // rock and not in the air.
    conifers(c, rng, top, 640, 1280, pines);
    leafTree(c, rng, {700, 230}, 260, crownLight, {90, 70, 50});
    leafTree(c, rng, {1210, 240}, 240, crownLight, {90, 70, 50});
    // the falls
    const float lip = 212, foot = 716;
    {
        QPainterPath notch; // the dark channel the water has cut
        notch.addRoundedRect(QRectF(860, lip - 6, 210, foot - lip), 40, 40);
        // Darkens the rock already there to 55 percent instead of painting over it, so the blocks
        // stay visible in the channel beside the water.
        c.shadePath(notch, [](int, int, C3 old) { return scale(old, 0.55f); });
    }
    const QPainterPath f = fallShape(890, 1030, lip, 850, 1075, foot + 10, 72, 7);
    fallingWater(c, f, {{242, 248, 252}, {80, 112, 124}, 0.12f, 73});
    c.markWater(f, 1);

    // the pond
    QPainterPath pond;
    pond.moveTo(240, 800);
    pond.cubicTo(420, 730, 700, 712, 960, 712);
    pond.cubicTo(1250, 712, 1520, 730, 1720, 800);
    pond.cubicTo(1880, 860, 1800, 980, 1580, 1010);
    pond.cubicTo(1200, 1060, 700, 1060, 380, 1010);
    pond.cubicTo(150, 970, 100, 860, 240, 800);
    pond.closeSubpath();
    // These trees are painted before the water on purpose: the pond shows their mirror image and
    // covers the feet that reach into it.
    leafTree(c, rng, {180, 800}, 760, crownDark, {70, 55, 40});
    leafTree(c, rng, {1760, 800}, 740, crownDark, {70, 55, 40});
    leafTree(c, rng, {420, 720}, 420, crownLight, {90, 70, 50});
    leafTree(c, rng, {1530, 720}, 400, crownLight, {90, 70, 50});
    // the pond mirrors the cliff and the trees: seen close up, its ripples are broad
    // soft bands rather than the fine lines of a far lake
    {
        WaterStyle ws;
        ws.deep = {30, 70, 60};
        ws.reflectTop = 0.75f;
        ws.reflectBottom = 0.35f;
        ws.darken = 0.75f;
        ws.wobble = 3;
        ws.rippleColor = {200, 230, 215};
        ws.rippleLines = 0.45f;
        ws.bandHeight = 4;
        // Row 712 is the pond's highest point, so the reflection starts right at the far shore. A
        // different value would part the mirror image from the cliff.
        reflectWater(c, pond, 712, ws);
    }
    // The whole pond is marked as area 2, then the plunge pool as 3 on top of it. The pool may
    // reach up to row 695, above the pond's edge at 712, and the intersection keeps that part of
    // the land from moving.
    c.markWater(pond, 2);
    std::mt19937 rr(3);
    foam(c, rr, {962, 735}, 300, 50, 220);
    foam(c, rr, {962, 770}, 520, 70, 120);
    // the plunge pool under the fall churns on its own, the rest of the pond stays calm
    c.markWater(pond.intersected(plungePool({962, 748}, 200, 44, 78)), 3);
    // boulders along the far shore, leaving the fall's plunge pool open
    {
        std::uniform_real_distribution<float> u(0, 1);
        for (float x = 300; x < 1680; x += 60 + 50 * u(rng)) {
            if (x > 820 && x < 1100)
                continue;
            // 0 at column 240 and 1 at column 1720, the two ends of the pond's far shore.
            const float t = (x - 240) / 1480;
            // Approximates the far shore by formula: row 712 in the middle, 800 at both ends and
            // about 783 at column 300. It does not read the pond's path, so a change of the pond
            // has to be repeated here. fabs is needed since a negative base to the power 2.5 is
            // not a number.
            const float shore = 712 + 88 * std::pow(std::fabs(2 * t - 1), 2.5f);
            rock(c, rng, {x, shore + 4}, 90 + 70 * u(rng), 44 + 30 * u(rng), {160, 150, 130}, {50, 50, 45}, 1,
                 {80, 125, 50});
        }
    }
    // light shafts through the canopy
    {
        // The shafts are laid on the picture alone, so water under them stays in the mask and
        // keeps moving. They fade to nothing at the bottom, and the near banks painted next are
        // not touched by them.
        PicPainter p(c);
        p.setPen(Qt::NoPen);
        for (int i = 0; i < 5; ++i) {
            QPainterPath shaft;
            const float x = 500 + i * 170;
            shaft.moveTo(x, 0);
            shaft.lineTo(x + 60, 0);
            shaft.lineTo(x + 420, 1080);
            shaft.lineTo(x + 260, 1080);
            shaft.closeSubpath();
            QLinearGradient g(0, 0, 0, 1080);
            g.setColorAt(0, QColor(255, 250, 220, 26));
            g.setColorAt(1, QColor(255, 250, 220, 0));
            p.fillPath(shaft, g);
        }
    }
    // near bank with ferns and stones
    QPainterPath near;
    near.moveTo(-5, 990);
    near.cubicTo(300, 1000, 600, 1060, 760, kHeight + 5);
    near.lineTo(-5, kHeight + 5);
    near.closeSubpath();
    ground(c, near, {30, 60, 25}, {50, 85, 35}, 990, kHeight, 0.4f, 75);
    QPainterPath near2;
    near2.moveTo(kWidth + 5, 960);
    near2.cubicTo(1700, 990, 1450, 1050, 1300, kHeight + 5);
    near2.lineTo(kWidth + 5, kHeight + 5);
    near2.closeSubpath();
    ground(c, near2, {30, 60, 25}, {50, 85, 35}, 960, kHeight, 0.4f, 76);
    grassTufts(c, rng, QRectF(0, 980, 560, 100), 500, 80, {25, 60, 25}, {120, 170, 70});
    grassTufts(c, rng, QRectF(1450, 960, 470, 120), 500, 80, {25, 60, 25}, {120, 170, 70});
    rock(c, rng, {820, 1050}, 200, 70, {150, 145, 130}, {55, 55, 50}, 1, {90, 135, 55});

    defaults(s);
    s.waves[0] = fall(10, 100, 28, 18);
    s.waves[1] = lake(3, 60, 5, 2);
    // Area 3, the plunge pool, moves on all its rows at full strength, while the rest of the pond
    // in entry 1 has gentle lake waves.
    s.waves[2] = stirred(3, 120, 14, 3);
    s.sounds = {{QStringLiteral("Waterfall.wav"), 0, 0, 0}, {QStringLiteral("Bird2.wav"), 1, 8, 20}};
    finish(s, c);
    return s;
}

// ---- tranquil garden ----------------------------------------------------------------

void lantern(Canvas &c, QPointF base, float h)
{
    const C3 stone = {150, 148, 140}, dark = {80, 80, 76};
    // Each stone part is shaded from light on its left to dark on its right. Using fillSolid also
    // clears the mask, so the lantern stands still where it covers water.
    auto block = [&](QRectF r, C3 a, C3 b) {
        QLinearGradient g(r.topLeft(), r.topRight());
        g.setColorAt(0, qcol(a));
        g.setColorAt(1, qcol(b));
        QPainterPath p;
        p.addRoundedRect(r, 3, 3);
        c.fillSolid(p, g);
    };
    const float w = h * 0.35f;
    // The parts are stacked from the foot up as shares of the height. The shaft ends where the
    // foot begins, at 0.12, and the shelf overlaps the shaft and the roof the chamber by a
    // hundredth or two, so no gap opens at any size.
    block(QRectF(base.x() - w * 0.6, base.y() - h * 0.12, w * 1.2, h * 0.12), stone, dark);
    block(QRectF(base.x() - w * 0.18, base.y() - h * 0.55, w * 0.36, h * 0.43), stone, dark);
    block(QRectF(base.x() - w * 0.45, base.y() - h * 0.62, w * 0.9, h * 0.08), stone, dark);
    block(QRectF(base.x() - w * 0.32, base.y() - h * 0.8, w * 0.64, h * 0.18), stone, dark);
    QPainterPath roof;
    roof.moveTo(base.x() - w * 0.75, base.y() - h * 0.78);
    roof.quadTo(base.x() - w * 0.3, base.y() - h * 0.82, base.x(), base.y() - h * 0.98);
    roof.quadTo(base.x() + w * 0.3, base.y() - h * 0.82, base.x() + w * 0.75, base.y() - h * 0.78);
    roof.closeSubpath();
    c.fillSolid(roof, qcol(dark));
    // The painter is made after the last fillSolid because it stays open until the function
    // returns, and both draw on the same picture. The light lies inside the chamber, between 0.66
    // and 0.76 of the height.
    PicPainter p(c);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 210, 130, 200));
    p.drawRect(QRectF(base.x() - w * 0.14, base.y() - h * 0.76, w * 0.28, h * 0.1));
}

Sample tranquilGarden()
{
    Sample s;
    s.name = QStringLiteral("tranquilgarden");
    s.title = QStringLiteral("Tranquil Garden");
    s.description = QStringLiteral("Morning in a quiet garden: maples glow red above the pond,\r\n"
                                   "a brook trickles over the stones and the birds sing.");
    Canvas c;
    std::mt19937 rng(707);
    const int horizon = 520;
    sky(c, {{0.0f, 0x86b6e0}, {0.6f, 0xcfe0ec}, {1.0f, 0xf6ead8}}, horizon);
    glow(c, {1500, 300}, 700, {255, 235, 200}, 0.4f);
    MountainStyle hills;
    hills.lit = {140, 160, 170};
    hills.shade = {110, 130, 150};
    hills.haze = {215, 222, 228};
    hills.hazeTop = 0.5f;
    hills.hazeBottom = 0.7f;
    hills.texture = 0.08f;
    hills.seed = 81;
    // The hills go down to row 560 although the sky ends at 520. The lawn's rolling edge can sink
    // to about row 541, and the hills have to fill what it leaves open.
    mountains(c, ridgeLine(Noise(91), 400, 60, 340, 4, 0.3f), 560, hills);
    // lawn: its far edge rolls a little and low bushes dot it, so that the pond does
    // not mirror it as a ruled line
    {
        Noise ln(89);
        std::vector<float> edge(kWidth);
        for (int x = 0; x < kWidth; ++x)
            edge[size_t(x)] = float(horizon) + 40 * (ln.fbm(float(x) * 0.005f, 0.5f, 3) - 0.5f)
                              + 3 * (ln.at1(float(x) * 0.04f) - 0.5f);
        ground(c, belowLine(edge, kHeight + 5), {70, 120, 50}, {120, 150, 90}, horizon, kHeight, 0.35f, 82);
        std::uniform_real_distribution<float> u(0, 1);
        PicPainter p(c);
        p.setPen(Qt::NoPen);
        for (float x = 10; x < float(kWidth); x += 30 + 110 * u(rng)) {
            const float size = 6 + 12 * u(rng);
            const float base = edge[size_t(std::min(int(x), kWidth - 1))] + 3;
            for (int k = 0; k < 14; ++k) {
                const QPointF at(x + (u(rng) - 0.5f) * size * 3, base - u(rng) * size * 1.4f);
                const float r = size * (0.35f + 0.3f * u(rng));
                // 1 at the top of the bush and 0 at its foot, shifted at random by up to 0.25, so
                // the lit leaves and the dark ones mix at the border.
                const float light = clamp01(1 - (float(at.y()) - (base - size * 1.4f)) / (size * 1.4f) + (u(rng) - 0.5f) * 0.5f);
                p.setBrush(qcol(mix({60, 95, 60}, {125, 160, 100}, light)));
                p.drawEllipse(at, r * 1.2, r);
            }
        }
    }
    // back trees and hedges
    const std::vector<C3> green = {{30, 70, 35}, {50, 100, 45}, {90, 140, 60}, {140, 180, 90}};
    const std::vector<C3> maple = {{110, 20, 20}, {170, 40, 30}, {210, 80, 40}, {240, 140, 70}};
    const std::vector<C3> blossom = {{180, 110, 130}, {220, 150, 170}, {240, 190, 200}, {252, 225, 230}};
    leafTree(c, rng, {1250, 560}, 360, green, {80, 60, 45});
    leafTree(c, rng, {1040, 570}, 300, green, {80, 60, 45});
    leafTree(c, rng, {760, 570}, 330, blossom, {90, 65, 55});
    ForestStyle pines;
    pines.lit = {60, 100, 70};
    pines.shade = {25, 55, 40};
    conifer(c, rng, {1480, 560}, 300, pines);
    conifer(c, rng, {560, 570}, 250, pines);
    // hedge along the back: small leaf clumps, darker below. Its top rises and falls
    // and round shrubs stand out of it, so neither it nor its mirror image in the pond
    // ends in a straight line.
    {
        Noise hn(86);
        std::uniform_real_distribution<float> u(0, 1);
        std::vector<float> top(kWidth);
        for (int x = 0; x < kWidth; ++x)
            top[size_t(x)] = 552 + 28 * (hn.fbm(float(x) * 0.004f, 0.5f, 3) - 0.5f) + 4 * (hn.at1(float(x) * 0.05f) - 0.5f);
        // Each shrub raises the hedge's top over a range of columns as half an ellipse. With h =
        // 30 its middle reaches row 522 and a point at 0.6 of its half width row 528. The min
        // keeps whichever is higher, hedge or shrub. The max under the root is needed because the
        // first column may lie just outside the ellipse.
        for (float x = 40; x < float(kWidth); x += 150 + 260 * u(rng)) {
            const float w = 40 + 50 * u(rng), h = 14 + 30 * u(rng);
            for (int i = std::max(0, int(x - w)); i < std::min(kWidth, int(x + w)); ++i) {
                const float d = (float(i) - x) / w;
                top[size_t(i)] = std::min(top[size_t(i)], 552 - h * std::sqrt(std::max(0.0f, 1 - d * d)));
            }
        }
        const float bottom = 610;
        PicPainter p(c);
        p.setPen(Qt::NoPen);
        for (int i = 0; i < 6000; ++i) {
            const float x = u(rng) * kWidth;
            // A float drawn from 0 to 1 can be rounded up to 1 itself, which would give column
            // 1920; the clamp keeps the index inside the line.
            const float t0 = top[size_t(std::clamp(int(x), 0, kWidth - 1))];
            const float r = 5 + 9 * u(rng);
            // The centre lies at least 0.8 of the radius below the hedge's top, so a clump stands
            // out of it by no more than a fifth of its radius and the outline stays readable.
            const float y = t0 + r * 0.8f + u(rng) * (bottom - t0 - r * 0.8f);
            const float lightness = clamp01(1 - (y - t0) / (bottom - t0) + (u(rng) - 0.5f) * 0.6f);
            p.setBrush(qcol(mix({30, 66, 32}, {120, 170, 80}, lightness)));
            p.drawEllipse(QPointF(x, y), r * 1.2, r);
        }
    }
    // the brook comes down between stones below the cherry tree
    rock(c, rng, {775, 610}, 230, 80, {185, 180, 165}, {80, 80, 72}, 1, {95, 135, 60});
    // The brook is marked as area 2 before the two stones beside it are painted, which then hide
    // its ragged sides. Its foot reaches into the pond, whose water is painted over it later.
    const QPainterPath trickle = fallShape(745, 805, 598, 728, 822, 690, 84, 4);
    fallingWater(c, trickle, {{240, 246, 250}, {90, 120, 130}, 0.15f, 85});
    c.markWater(trickle, 2);
    rock(c, rng, {665, 655}, 150, 95, {185, 180, 165}, {75, 75, 68}, 1, {95, 135, 60});
    rock(c, rng, {895, 660}, 170, 90, {185, 180, 165}, {75, 75, 68}, 1, {95, 135, 60});

    // the red bridge over the narrow end of the pond: its parts from back to front;
    // its ends stand in the water on the line through bridgeEnds
    std::vector<std::pair<QPainterPath, QColor>> bridge;
    const QPointF bridgeEnds[2] = {{1180, 780}, {1580, 760}};
    {
        QPainterPath deck;
        deck.moveTo(1180, 760);
        deck.quadTo(1380, 640, 1580, 740);
        deck.lineTo(1580, 760);
        deck.quadTo(1380, 665, 1180, 780);
        deck.closeSubpath();
        bridge.push_back({deck, QColor(180, 40, 30)});
        QPainterPath rail;
        rail.moveTo(1190, 720);
        rail.quadTo(1380, 600, 1570, 700);
        rail.lineTo(1570, 706);
        rail.quadTo(1380, 608, 1190, 726);
        rail.closeSubpath();
        bridge.push_back({rail, QColor(200, 50, 35)});
        // A point on a quadratic curve, used to stand the posts between rail and deck. The control
        // points repeat those of the two shapes above and have to be changed with them. For t =
        // 0.5 the rail is at row 655 and the deck at 695, so the post is 44 pixels high with its
        // overlap of 4.
        auto quad = [](QPointF a, QPointF ctl, QPointF b, float t) {
            return (1 - t) * (1 - t) * a + 2 * (1 - t) * t * ctl + t * t * b;
        };
        for (int i = 0; i <= 8; ++i) {
            const float t = float(i) / 8;
            const QPointF top = quad({1190, 720}, {1380, 600}, {1570, 700}, t);
            const QPointF foot = quad({1180, 760}, {1380, 640}, {1580, 740}, t);
            QPainterPath post;
            post.addRect(QRectF(top.x() - 3, top.y(), 6, foot.y() - top.y() + 4));
            bridge.push_back({post, QColor(160, 35, 28)});
        }
        QPainterPath pillars;
        pillars.addRect(QRectF(1230, 745, 10, 40));
        pillars.addRect(QRectF(1520, 735, 10, 40));
        bridge.push_back({pillars, QColor(90, 25, 20)});
    }

    // the pond
    QPainterPath pond;
    pond.moveTo(260, 720);
    pond.cubicTo(500, 660, 900, 650, 1200, 660);
    pond.cubicTo(1500, 670, 1700, 720, 1660, 820);
    pond.cubicTo(1620, 920, 1300, 960, 1000, 980);
    pond.cubicTo(700, 1000, 380, 980, 260, 900);
    pond.cubicTo(160, 830, 170, 760, 260, 720);
    pond.closeSubpath();
    {
        WaterStyle ws;
        ws.deep = {40, 80, 80};
        ws.reflectTop = 0.8f;
        ws.reflectBottom = 0.45f;
        ws.darken = 0.85f;
        ws.wobble = 2.5f;
        ws.rippleColor = {220, 235, 240};
        ws.rippleLines = 0.55f;
        // Row 655 lies just above the pond's highest point. The bridge is not on the picture yet,
        // so the land's reflection does not contain it; mirrored about this far line it would
        // appear in the wrong place.
        reflectWater(c, pond, 655, ws);
        // the bridge mirrored about the line where its ends stand in the water
        QImage layer(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
        layer.fill(Qt::transparent);
        {
            // A new QImage holds undefined pixels, which is why the layer was filled first. The
            // inner block ends this painter before reflectObject reads the layer.
            QPainter p(&layer);
            p.setRenderHint(QPainter::Antialiasing, true);
            for (const auto &[path, color] : bridge)
                p.fillPath(path, color);
        }
        reflectObject(c, layer, pond, 655, bridgeEnds[0], bridgeEnds[1], ws);
    }
    c.markWater(pond, 1);
    // where the brook drops into the pond the water foams and keeps stirring
    {
        std::mt19937 fr(87);
        // Foam leaves the mask untouched, so the churned patch is marked separately as area 3, cut
        // to the pond's outline.
        foam(c, fr, {776, 672}, 120, 22, 180);
        c.markWater(pond.intersected(plungePool({776, 676}, 70, 16, 88)), 3);
    }
    // a stone rim around the pond
    {
        std::uniform_real_distribution<float> u(0, 1);
        // The curve is turned into a polygon and every third corner gets a stone. Corners are
        // closer together where the outline bends more, so the stones are too.
        const QPolygonF outline = pond.toFillPolygon();
        for (int i = 0; i < outline.size(); i += 3) {
            const QPointF pt = outline[i];
            if (pt.y() < 700)
                continue; // the far rim stays grassy
            rock(c, rng, pt + QPointF(0, 8), 40 + 30 * u(rng), 22 + 10 * u(rng), {175, 170, 160}, {80, 80, 75}, 1);
        }
    }
    // lily pads and blossoms
    {
        std::uniform_real_distribution<float> u(0, 1);
        const QPointF pads[] = {{520, 880}, {560, 905}, {610, 870}, {1300, 900}, {1360, 870}, {1250, 930}, {900, 940}};
        for (const QPointF &pt : pads) {
            const float r = 22 + 10 * u(rng);
            QPainterPath pad;
            pad.moveTo(pt);
            // The arc covers 320 degrees and the lines from the centre close it, which leaves the
            // 40-degree notch of a lily leaf. The random start turns the notch a little from leaf
            // to leaf.
            pad.arcTo(QRectF(pt.x() - r, pt.y() - r * 0.45, r * 2, r * 0.9), 20 + 20 * u(rng), 320);
            pad.closeSubpath();
            QRadialGradient g(pt, r);
            g.setColorAt(0, QColor(120, 170, 70));
            g.setColorAt(1, QColor(50, 100, 40));
            // fillSolid takes the leaf out of the moving area, so it lies still while the pond
            // ripples around it. The same goes for the bridge drawn further down.
            c.fillSolid(pad, g);
            if (u(rng) > 0.5f) {
                QPainterPath flower;
                flower.addEllipse(pt + QPointF(r * 0.2, -4), 8, 5);
                c.fillSolid(flower, QColor(250, 200, 215));
            }
        }
    }
    // the red bridge over the narrow end of the pond, and the stone lantern
    for (const auto &[path, color] : bridge)
        c.fillSolid(path, color);
    lantern(c, {1740, 880}, 230);
    // the maple that leans over the pond, and stepping stones on the lawn
    leafTree(c, rng, {110, 1000}, 680, maple, {70, 40, 30});
    rock(c, rng, {760, 1040}, 130, 40, {190, 185, 175}, {90, 90, 85});
    rock(c, rng, {960, 1060}, 120, 36, {190, 185, 175}, {90, 90, 85});
    rock(c, rng, {1170, 1045}, 130, 40, {190, 185, 175}, {90, 90, 85});
    grassTufts(c, rng, QRectF(1500, 960, 420, 120), 300, 40, {40, 90, 35}, {130, 180, 80});

    defaults(s);
    s.waves[0] = lake(3, 70, 4, 2);
    // Area 2 is the brook, much gentler than the big falls of the other scenes; area 3 is the
    // stirred patch below it.
    s.waves[1] = fall(5, 100, 20, 8);
    s.waves[2] = stirred(2, 120, 12, 2);
    s.sounds = {{QStringLiteral("Stream.wav"), 0, 0, 0}, {QStringLiteral("Bird1.wav"), 1, 6, 15}};
    finish(s, c);
    return s;
}

} // namespace

// Each name here has to match a branch of makeSample exactly, since makeSample throws on a name it
// does not know. A new scene needs an entry in both.
QStringList sampleNames()
{
    return {QStringLiteral("sunsetlake"),     QStringLiteral("cascadingwaterfall"), QStringLiteral("whitesandybeach"),
            QStringLiteral("snowymountainlake"), QStringLiteral("waterfallpond"), QStringLiteral("winterlake"),
            QStringLiteral("tranquilgarden")};
}

// The comparison is exact and respects case, so an empty or differently written name ends in the
// exception. Each call paints the scene anew at full size and nothing is kept between calls, so a
// caller that needs a sample again should hold on to it.
Sample makeSample(const QString &name)
{
    if (name == QLatin1String("sunsetlake"))
        return sunsetLake();
    if (name == QLatin1String("cascadingwaterfall"))
        return cascadingWaterfall();
    if (name == QLatin1String("whitesandybeach"))
        return whiteSandyBeach();
    if (name == QLatin1String("snowymountainlake"))
        return snowyMountainLake();
    if (name == QLatin1String("waterfallpond"))
        return waterfallPond();
    if (name == QLatin1String("winterlake"))
        return winterLake();
    if (name == QLatin1String("tranquilgarden"))
        return tranquilGarden();
    throw std::invalid_argument("unknown sample " + name.toStdString());
}

} // namespace samplegen
