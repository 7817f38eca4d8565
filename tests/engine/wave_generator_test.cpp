// The ripple generator: phases and speeds, the row offsets, perspective,
// reflection, pixels that are not written, failure on a zero ripple, safety when
// the project changes under it, and the fast renderer against the plain one.
#include "engine/uKVProject.h"
#include "engine/uRandom.h"
#include "engine/uWaveGenerator.h"
#include "engine/uWaveUtil.h"
#include "platform/core/Clock.h"
#include "platform/core/Error.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <random>
#include <thread>

namespace {

constexpr uint32_t kNoAreaColor = 0x00000000u;

// A picture whose every pixel tells its own position: (row << 12) | column.
uint32_t code(int y, int x)
{
    return 0xFF000000u | (static_cast<uint32_t>(y) << 12) | static_cast<uint32_t>(x);
}

uint32_t px(const QImage &img, int y, int x)
{
    return reinterpret_cast<const uint32_t *>(img.constScanLine(y))[x] & 0xFFFFFFu;
}

void setPx(QImage &img, int y, int x, uint32_t v)
{
    reinterpret_cast<uint32_t *>(img.scanLine(y))[x] = v;
}

uint32_t pic(int y, int x)
{
    return code(y, x) & 0xFFFFFFu;
}

// A project of w x h with the position-coded picture; area(y, x) gives the area
// code 0..4 of each mask pixel.
void fillProject(TProject &p, int w, int h, const std::function<int(int, int)> &area)
{
    p.Picture = QImage(w, h, QImage::Format_RGB32);
    p.Mask = QImage(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            setPx(p.Picture, y, x, code(y, x));
            const int a = area(y, x);
            setPx(p.Mask, y, x, 0xFF000000u | (a >= 1 ? MaskColors[static_cast<size_t>(a - 1)] : kNoAreaColor));
        }
}

TWaveParam wave(int amplitude, int frequency, int ripple, bool vertical, bool horizontal)
{
    TWaveParam wp;
    wp.Amplitude = amplitude;
    wp.Frequency = frequency;
    wp.Ripple = ripple;
    wp.Vertical = vertical;
    wp.Horizontal = horizontal;
    wp.Direction = 1;
    wp.Speed = 0;
    return wp;
}

void giveAllRipple(TProject &p)
{
    for (TWaveParam &wp : p.WaveParams)
        if (wp.Ripple == 0)
            wp.Ripple = 360;
}

class WaveGeneratorTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override { kv::setClock(&m_clock); }
    void TearDown() override { kv::setClock(nullptr); }

    // Prepares a generator on the project, rendering with the plain renderer
    // when the test parameter says so.
    void start(TWaveGenerator &gen, TProject &p)
    {
        gen.UseReferenceRenderer = GetParam();
        gen.SetProject(&p);
        gen.Prepare();
    }

    kv::FakeClock m_clock;
};

INSTANTIATE_TEST_SUITE_P(Renderers, WaveGeneratorTest, ::testing::Values(false, true),
                         [](const auto &info) { return info.param ? "Reference" : "Fast"; });

TEST_P(WaveGeneratorTest, PhaseStepsFollowAreaSpeedTimesGeneratorSpeed)
{
    struct Case {
        int generatorSpeed;
        int areaSpeed;
        int direction;
        int step; // signed phase change per frame
    };
    const Case cases[] = {
        {50, 1, 1, 0},     // 0.5 rounds to 0
        {50, 3, 1, 2},     // 1.5 rounds to 2
        {50, 5, 1, 2},     // 2.5 rounds to 2
        {100, 10, 0, -10}, // direction 0 moves the phase down
        {240, 7, 1, 17},   // 16.8
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "speed " << c.generatorSpeed << " area speed " << c.areaSpeed);
        TProject p;
        fillProject(p, 8, 6, [](int, int) { return 0; }); // nothing painted
        giveAllRipple(p);
        for (TWaveParam &wp : p.WaveParams) {
            wp.Speed = c.areaSpeed;
            wp.Direction = c.direction;
        }
        p.Speed = c.generatorSpeed;
        TWaveGenerator gen;
        start(gen, p);
        for (int i = 0; i < kAreaCount; ++i)
            EXPECT_EQ(gen.Phase[static_cast<size_t>(i)], c.step);
        gen.NextFrame();
        for (int i = 0; i < kAreaCount; ++i)
            EXPECT_EQ(gen.Phase[static_cast<size_t>(i)], 2 * c.step);
        // Without a painted area every frame is the picture.
        EXPECT_EQ(gen.GetOutput(), p.Picture);
    }
}

TEST_P(WaveGeneratorTest, PhaseWrapsAroundAt32Bits)
{
    TProject p;
    fillProject(p, 4, 4, [](int, int) { return 1; });
    giveAllRipple(p);
    p.WaveParams[0].Speed = 100;
    p.WaveParams[0].Direction = 1;
    TWaveGenerator gen;
    start(gen, p);
    gen.Phase[0] = INT32_MAX - 50;
    gen.NextFrame();
    EXPECT_EQ(gen.Phase[0], INT32_MIN + 49);
}

// Row 50 of a 100-row picture, amplitude 10, phase 0. The frequency is scaled by
// ripple / 360, so ripple 360 with frequency 1 gives t = 180 on that row, and
// ripple 180 needs frequency 2 for the same t.
TEST_P(WaveGeneratorTest, OffsetsOfTheWorkedRow)
{
    struct Case {
        int frequency;
        int ripple;
        bool vertical;
        bool horizontal;
        int v; // expected source row offset on row 50
        int h; // expected source column offset on row 50
    };
    const Case cases[] = {
        {1, 360, true, false, -10, 0},
        {1, 360, false, true, 0, -10},
        {1, 360, true, true, -10, -10},
        {2, 180, true, true, 10, -10}, // t = 180; 180 mod 180 = 0: the vertical cosine is 1
        {1, 180, true, true, 0, 0},    // t = 90: both cosines are 0
        {4, 180, true, true, 10, 10},  // t = 360: 0 mod 180 and 0 mod 360
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "ripple " << c.ripple << " v " << c.vertical << " h " << c.horizontal);
        TProject p;
        fillProject(p, 40, 100, [](int, int) { return 1; });
        p.WaveParams[0] = wave(10, c.frequency, c.ripple, c.vertical, c.horizontal);
        giveAllRipple(p);
        TWaveGenerator gen;
        start(gen, p);
        gen.NextFrame();
        for (int x = 0; x < 40; ++x)
            EXPECT_EQ(px(gen.Output, 50, x), pic(50 + c.v, std::clamp(x + c.h, 0, 39))) << "column " << x;
    }
}

// Ripple 360, frequency 1 on 360 rows: t = 360 - y, one cosine period upward.
TEST_P(WaveGeneratorTest, OneCosinePeriodOverThePictureHeight)
{
    TProject p;
    fillProject(p, 3, 360, [](int, int) { return 1; });
    p.WaveParams[0] = wave(100, 1, 360, true, false);
    giveAllRipple(p);
    TWaveGenerator gen;
    start(gen, p);
    gen.NextFrame();
    const std::pair<int, int> rows[] = {
        {0, 100},   // t = 360: cos 0 = 1, source row clamped... 0 + 100
        {90, 90},   // t = 270: cos = 0
        {180, 80},  // t = 180: -100
        {270, 270}, // t = 90: 0
        {300, 350}, // t = 60: +50
        {330, 359}, // t = 30: +87, clamped to the last row
    };
    for (auto [row, source] : rows)
        EXPECT_EQ(px(gen.Output, row, 1), pic(source, 1)) << "row " << row;
}

TEST_P(WaveGeneratorTest, PerspectiveAreaOfOneRowGetsTheFullAmplitude)
{
    TProject p;
    fillProject(p, 40, 100, [](int y, int) { return y == 50 ? 2 : 0; });
    p.WaveParams[1] = wave(10, 1, 360, false, true);
    p.WaveParams[1].Perspective = 1;
    giveAllRipple(p);
    TWaveGenerator gen;
    start(gen, p);
    gen.NextFrame();
    // f = 1 - 0.8 x 1 = 0.2, t = 36, H = Round(cos 36 x 10) = 8.
    for (int x = 0; x < 40; ++x)
        EXPECT_EQ(px(gen.Output, 50, x), pic(50, std::min(x + 8, 39))) << "column " << x;
    // Rows outside the area keep the picture.
    EXPECT_EQ(px(gen.Output, 49, 3), pic(49, 3));
}

TEST_P(WaveGeneratorTest, PerspectiveAmplitudeGrowsOneStepPerRowFromTheFirstRow)
{
    TProject p;
    fillProject(p, 60, 40, [](int y, int) { return y >= 20 && y <= 30 ? 1 : 0; });
    p.WaveParams[0] = wave(10, 0, 360, false, true); // frequency 0: t = 0, H = a
    p.WaveParams[0].Perspective = 1;
    giveAllRipple(p);
    TWaveGenerator gen;
    start(gen, p);
    gen.NextFrame();
    // n = 10: the amplitude grows by 1 a row from the area's first row on, so it
    // is 1 on row 20, 6 on row 25 and 11 on the last row, 30.
    EXPECT_EQ(px(gen.Output, 20, 5), pic(20, 6));
    EXPECT_EQ(px(gen.Output, 25, 5), pic(25, 11));
    EXPECT_EQ(px(gen.Output, 30, 5), pic(30, 16));
}

TEST_P(WaveGeneratorTest, ReflectingAreaMirrorsTheRowsAboveIt)
{
    TProject p;
    fillProject(p, 8, 30, [](int y, int x) { return y >= 10 && x >= 2 ? 3 : 0; });
    p.WaveParams[2] = wave(0, 1, 360, true, true);
    p.WaveParams[2].Reflection = 1;
    giveAllRipple(p);
    TWaveGenerator gen;
    start(gen, p);
    ASSERT_TRUE(gen.Reflect);
    for (int y = 10; y < 20; ++y)
        EXPECT_EQ(px(gen.Reflected, y, 4), pic(19 - y, 4)) << "row " << y; // 10 shows 9, 19 shows 0
    EXPECT_EQ(px(gen.Reflected, 20, 4), pic(20, 4));
    EXPECT_EQ(px(gen.Reflected, 12, 1), pic(12, 1)); // outside the area
    EXPECT_EQ(px(gen.Output, 10, 4), pic(10, 4));    // Prepare leaves the picture in Output
    gen.NextFrame();
    EXPECT_EQ(px(gen.Output, 10, 4), pic(9, 4));
    EXPECT_EQ(px(gen.Output, 19, 7), pic(0, 7));
    EXPECT_EQ(px(gen.Output, 25, 7), pic(25, 7));
    EXPECT_EQ(px(gen.Output, 12, 1), pic(12, 1));
    // Reset brings the picture back and keeps the mirror.
    gen.Reset();
    EXPECT_EQ(gen.Output, p.Picture);
    EXPECT_EQ(px(gen.Reflected, 11, 4), pic(8, 4));
}

TEST_P(WaveGeneratorTest, PixelWhoseSourceLeavesTheAreaIsNotWritten)
{
    TProject p;
    fillProject(p, 20, 100, [](int y, int) { return y >= 40 && y <= 59 ? 1 : 0; });
    p.WaveParams[0] = wave(10, 1, 360, true, false);
    giveAllRipple(p);
    TWaveGenerator gen;
    start(gen, p);
    const uint32_t sentinel = 0xFF123456u;
    setPx(gen.Output, 41, 7, sentinel);
    setPx(gen.Output, 50, 7, sentinel);
    gen.NextFrame();
    // Row 41: t = 212, V = -8, source row 33 lies outside the area: kept.
    EXPECT_EQ(px(gen.Output, 41, 7), sentinel & 0xFFFFFFu);
    // Row 50: V = -10, source row 40 is in the area.
    EXPECT_EQ(px(gen.Output, 50, 7), pic(40, 7));
}

TEST_P(WaveGeneratorTest, PhaseAngleFollowsTheFourthAreaUnpaintedOrNot)
{
    TProject p;
    fillProject(p, 5, 5, [](int, int) { return 1; });
    giveAllRipple(p);
    p.WaveParams[3].Speed = 200;
    p.WaveParams[3].Direction = 0;
    TWaveGenerator gen;
    start(gen, p); // phase -200
    EXPECT_EQ(gen.PhaseAngle, 0);
    gen.NextFrame(); // reads -200 (|-200 mod 360|), then steps to -400
    EXPECT_EQ(gen.PhaseAngle, 200);
    gen.NextFrame();
    EXPECT_EQ(gen.PhaseAngle, 40);
    EXPECT_EQ(gen.Phase[3], -600);
}

TEST_P(WaveGeneratorTest, GetOutputIsTheWeatherFrameOnlyWhileWeatherIsOn)
{
    TProject p;
    fillProject(p, 10, 10, [](int y, int) { return y > 4 ? 1 : 0; });
    p.WaveParams[0] = wave(3, 2, 360, true, true);
    giveAllRipple(p);
    TWaveGenerator gen;
    start(gen, p);
    EXPECT_EQ(&gen.GetOutput(), &gen.Output);
    p.Weather.Kind = 0;
    gen.SetWeather(true);
    EXPECT_EQ(&gen.GetOutput(), &gen.WeatherOutput);
    gen.NextFrame();
    EXPECT_EQ(gen.WeatherOutput, gen.Output); // kind 0 draws nothing
    gen.SetWeather(false);
    EXPECT_EQ(&gen.GetOutput(), &gen.Output);
    EXPECT_TRUE(gen.WeatherOutput.isNull());
}

TEST_P(WaveGeneratorTest, ZeroRippleInAPaintedAreaFailsBeforeAnythingMoves)
{
    TProject p;
    fillProject(p, 10, 10, [](int y, int) { return y > 4 ? 2 : 0; });
    p.WaveParams[1] = wave(3, 2, 360, true, true);
    giveAllRipple(p);
    for (TWaveParam &wp : p.WaveParams)
        wp.Speed = 5;
    TWaveGenerator gen;
    start(gen, p);
    gen.NextFrame();
    const QImage before = gen.Output.copy();
    const auto phases = gen.Phase;

    p.WaveParams[1].Ripple = 0;
    EXPECT_THROW(gen.NextFrame(), kv::Error);
    EXPECT_EQ(gen.Output, before);
    EXPECT_EQ(gen.Phase, phases);
    EXPECT_THROW(gen.Prepare(), kv::Error);

    // A zero ripple in an area that is painted nowhere is harmless.
    p.WaveParams[1].Ripple = 360;
    p.WaveParams[3].Ripple = 0;
    EXPECT_NO_THROW(gen.Prepare());
    EXPECT_NO_THROW(gen.NextFrame());
}

TEST_P(WaveGeneratorTest, ProjectChangedUnderTheGeneratorNeverTouchesFreedPixels)
{
    TProject p;
    fillProject(p, 30, 20, [](int y, int) { return y > 8 ? 1 : 0; });
    p.WaveParams[0] = wave(4, 3, 360, true, true);
    p.WaveParams[0].Reflection = 1;
    giveAllRipple(p);
    TWaveGenerator gen;
    start(gen, p);
    gen.SetWeather(true);
    gen.NextFrame();

    // Emptied (as a failed reload leaves it).
    p.CreateParts();
    EXPECT_THROW(gen.NextFrame(), kv::Error);
    gen.Reset();
    EXPECT_THROW(gen.NextFrame(), kv::Error);

    // Reloaded with a picture of another size: refused until prepared again.
    fillProject(p, 50, 40, [](int, int x) { return x > 20 ? 4 : 0; });
    p.WaveParams[3] = wave(6, 2, 360, true, true);
    giveAllRipple(p);
    EXPECT_THROW(gen.NextFrame(), kv::Error);
    gen.Prepare();
    gen.NextFrame();
    EXPECT_EQ(gen.GetOutput().size(), QSize(50, 40)); // the weather frame follows the new size

    // Detached from its project.
    gen.SetProject(nullptr);
    EXPECT_THROW(gen.NextFrame(), kv::Error);
}

TEST_P(WaveGeneratorTest, MaskOfAnotherSizeCountsOnlyWhereItOverlaps)
{
    TProject p;
    fillProject(p, 20, 20, [](int, int) { return 1; });
    p.Mask = p.Mask.copy(0, 0, 10, 30); // narrower and taller than the picture
    p.WaveParams[0] = wave(2, 1, 360, true, true);
    giveAllRipple(p);
    TWaveGenerator gen;
    start(gen, p);
    EXPECT_EQ(gen.AreaAt(5, 5), 0);
    EXPECT_EQ(gen.AreaAt(5, 15), -1);
    EXPECT_EQ(gen.LastRow[0], 19);
    gen.NextFrame();
    EXPECT_EQ(px(gen.Output, 5, 15), pic(5, 15));
}

TEST(WaveGeneratorMath, CosDegAndRowOffsetsUseDegrees)
{
    EXPECT_DOUBLE_EQ(CosDeg(0), 1.0);
    EXPECT_DOUBLE_EQ(CosDeg(180), -1.0);
    EXPECT_NEAR(CosDeg(90), 0.0, 1e-15);
    EXPECT_NEAR(CosDeg(-60), 0.5, 1e-15);
}

// --- the fast renderer against the plain one --------------------------------

struct RandomCase {
    TProject project;
    int threads = 1;
};

// Blobs of the four areas (rectangles, discs), stray pixels and foreign colours.
void randomMask(std::mt19937 &rng, TProject &p, int w, int h)
{
    auto rnd = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    std::vector<int> areas(static_cast<size_t>(w * h), 0);
    const int blobs = rnd(0, 8);
    for (int b = 0; b < blobs; ++b) {
        const int a = rnd(1, 4);
        const int x0 = rnd(-w / 4, w - 1), y0 = rnd(-h / 4, h - 1);
        const int bw = rnd(1, w), bh = rnd(1, h);
        const bool disc = rnd(0, 1) == 1;
        for (int y = std::max(0, y0); y < std::min(h, y0 + bh); ++y)
            for (int x = std::max(0, x0); x < std::min(w, x0 + bw); ++x) {
                const double dx = (x - x0 - bw / 2.0) / (bw / 2.0), dy = (y - y0 - bh / 2.0) / (bh / 2.0);
                if (!disc || dx * dx + dy * dy <= 1.0)
                    areas[static_cast<size_t>(y * w + x)] = a;
            }
    }
    const int strays = rnd(0, w * h / 20);
    for (int i = 0; i < strays; ++i)
        areas[static_cast<size_t>(rnd(0, w * h - 1))] = rnd(0, 4);
    fillProject(p, w, h, [&](int y, int x) { return areas[static_cast<size_t>(y * w + x)]; });
    // Foreign colours count as no area.
    for (int i = 0; i < rnd(0, 3); ++i)
        setPx(p.Mask, rnd(0, h - 1), rnd(0, w - 1), 0xFF00FF01u);
    // Pictures need not be position-coded: mix in random pixels.
    for (int i = 0; i < w * h / 7; ++i)
        setPx(p.Picture, rnd(0, h - 1), rnd(0, w - 1), 0xFF000000u | static_cast<uint32_t>(rng() & 0xFFFFFF));
}

void randomWaves(std::mt19937 &rng, TProject &p)
{
    auto rnd = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    static const int ripples[] = {360, 360, 180, 270, 90, 1, 7, 500, 720, -180};
    static const int distortions[] = {0, 0, 0, 1, 2, 3, 4, 5, 10, 50, 200, -3};
    const int h = p.Picture.height(), w = p.Picture.width();
    for (TWaveParam &wp : p.WaveParams) {
        const int reach = rnd(0, 3) == 0 ? 2 * std::max(w, h) : 30; // sometimes far past the edges
        wp.Amplitude = rnd(-reach / 4, reach);
        wp.Frequency = rnd(-3, 100);
        wp.Speed = rnd(0, 100);
        wp.Direction = rnd(0, 2);
        wp.Vertical = static_cast<uint8_t>(rnd(0, 1));
        wp.Horizontal = static_cast<uint8_t>(rnd(0, 1));
        wp.Perspective = static_cast<uint8_t>(rnd(0, 2) == 0);
        wp.Ripple = ripples[rnd(0, 9)];
        wp.Distortion = distortions[rnd(0, 11)];
        wp.Reflection = static_cast<uint8_t>(rnd(0, 3) == 0);
    }
    static const int speeds[] = {100, 50, 240, 10, 500};
    p.Speed = speeds[rnd(0, 4)];
}

TEST(WaveGeneratorRenderers, FastEqualsPlainOnRandomProjects)
{
    kv::FakeClock clock;
    kv::setClock(&clock);
    std::mt19937 rng(20261217);
    auto rnd = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const QSize fixedSizes[] = {{1, 1}, {1, 40}, {40, 1}, {2, 2}, {700, 480}};
    for (int n = 0; n < 160; ++n) {
        const QSize size = n < 5 ? fixedSizes[n] : QSize(rnd(1, 97), rnd(1, 83));
        TProject p;
        randomMask(rng, p, size.width(), size.height());
        randomWaves(rng, p);
        const int threads = n % 3 == 0 ? 1 : (n % 3 == 1 ? rnd(2, 7) : 0);
        const bool wide = n % 2 == 0;
        SCOPED_TRACE(testing::Message() << "case " << n << " size " << size.width() << "x" << size.height()
                                        << " threads " << threads << (wide ? " wide" : " portable"));

        TWaveGenerator plain, fast;
        plain.UseReferenceRenderer = true;
        fast.RenderThreads = threads;
        fast.WideVectors = wide;
        plain.SetProject(&p);
        fast.SetProject(&p);
        clock.advance(17);
        plain.Prepare();
        fast.Prepare(); // the same clock gives the same seed, so the same column offsets
        ASSERT_EQ(plain.ColumnOffsets, fast.ColumnOffsets);
        ASSERT_EQ(plain.Output, fast.Output);
        for (int frame = 0; frame < 6; ++frame) {
            if (frame == 3) {
                // Parameters change between frames without Prepare.
                for (TWaveParam &wp : p.WaveParams) {
                    wp.Horizontal = !wp.Horizontal;
                    wp.Amplitude = wp.Amplitude * 2 + 1;
                    wp.Perspective = !wp.Perspective;
                }
            }
            plain.NextFrame();
            fast.NextFrame();
            ASSERT_EQ(plain.Phase, fast.Phase);
            for (int y = 0; y < size.height(); ++y)
                for (int x = 0; x < size.width(); ++x)
                    ASSERT_EQ(px(fast.Output, y, x), px(plain.Output, y, x))
                        << "frame " << frame << " at (" << x << ", " << y << ")";
        }
    }
    kv::setClock(nullptr);
}

// Prepare as it was done with a whole trial frame: the picture copied, a frame
// rendered over it, and the picture copied again.
void prepareWithTrialFrame(TWaveGenerator &g)
{
    const QImage &picture = *g.Picture;
    g.Width = picture.width();
    g.Height = picture.height();
    g.Output = picture.copy();
    Randomize();
    g.Phase = {};
    g.Reflect = false;
    for (const TWaveParam *wp : g.WaveParams)
        g.Reflect = g.Reflect || wp->Reflection != 0;
    g.Reflected = g.Reflect ? picture.copy() : QImage(0, 0, QImage::Format_RGB32);
    if (g.Reflect)
        g.BuildReflection();
    g.BuildAreaMap();
    g.InitDistortion();
    g.NextFrame();
    g.Output = picture.copy();
}

TEST(WaveGeneratorRenderers, PrepareGivesTheFramesATrialFrameGave)
{
    kv::FakeClock clock;
    kv::setClock(&clock);
    std::mt19937 rng(20261218);
    auto rnd = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    for (int n = 0; n < 60; ++n) {
        // The first two are large enough for the area map to be built in bands of rows.
        const QSize size = n == 0 ? QSize(641, 397) : n == 1 ? QSize(3, 90001) : QSize(rnd(1, 90), rnd(1, 70));
        TProject p;
        randomMask(rng, p, size.width(), size.height());
        randomWaves(rng, p);
        for (TWaveParam &wp : p.WaveParams)
            if (wp.Ripple == 0 && rnd(0, 1) == 0)
                wp.Ripple = 90; // mostly frames, sometimes the failure
        // A mask of another size now and then; snow or rain in some.
        if (n % 7 == 3)
            p.Mask = p.Mask.copy(0, 0, rnd(1, size.width() + 5), rnd(1, size.height() + 5));
        const bool weather = n % 4 == 1;
        p.Weather.Kind = weather ? rnd(1, 2) : 0;
        p.Weather.Count = 40;
        SCOPED_TRACE(testing::Message() << "case " << n << " weather " << weather);

        TWaveGenerator now, before;
        bool nowFailed = false, beforeFailed = false;
        for (TWaveGenerator *g : {&now, &before}) {
            g->SetProject(&p);
            g->FrameBudgetMs = 32;
            bool &failed = g == &now ? nowFailed : beforeFailed;
            try {
                // With weather on, the second preparation runs with it.
                for (int round = 0; round < (weather ? 2 : 1); ++round) {
                    if (g == &now)
                        g->Prepare();
                    else
                        prepareWithTrialFrame(*g);
                    if (weather && round == 0)
                        g->SetWeather(true);
                }
            } catch (const kv::Error &) {
                failed = true;
            }
        }
        ASSERT_EQ(nowFailed, beforeFailed);
        if (nowFailed)
            continue;
        ASSERT_EQ(now.Phase, before.Phase);
        ASSERT_EQ(now.PhaseAngle, before.PhaseAngle);
        ASSERT_EQ(now.GetOutput(), before.GetOutput());
        for (int frame = 0; frame < 3; ++frame) {
            // Snow and rain draw from the one generator: the same draws for both.
            const uint32_t seed = GetRandSeed();
            now.NextFrame();
            SetRandSeed(seed);
            before.NextFrame();
            ASSERT_EQ(now.GetOutput(), before.GetOutput()) << "frame " << frame;
        }

        // The area map, each area's rows and columns, against the mask pixel by pixel.
        std::array<int32_t, kAreaCount> firstRow{}, lastRow{}, firstColumn{}, lastColumn{};
        firstRow.fill(50000);
        firstColumn.fill(50000);
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x) {
                const bool inMask = x < p.Mask.width() && y < p.Mask.height();
                const int k = inMask ? MaskColorToArea(p.Mask.pixel(x, y)) - 1 : -1;
                ASSERT_EQ(now.AreaAt(y, x), k) << "at (" << x << ", " << y << ")";
                if (k < 0)
                    continue;
                const size_t ki = static_cast<size_t>(k);
                firstRow[ki] = std::min(firstRow[ki], y);
                lastRow[ki] = std::max(lastRow[ki], y);
                firstColumn[ki] = std::min(firstColumn[ki], x);
                lastColumn[ki] = std::max(lastColumn[ki], x);
            }
        EXPECT_EQ(now.FirstRow, firstRow);
        EXPECT_EQ(now.LastRow, lastRow);
        EXPECT_EQ(now.FirstColumn, firstColumn);
        EXPECT_EQ(now.LastColumn, lastColumn);
    }
    kv::setClock(nullptr);
}

TEST(WaveGeneratorRenderers, StudioRebuildsTheAreaMapAndDistortionAlone)
{
    kv::FakeClock clock;
    kv::setClock(&clock);
    TProject p;
    fillProject(p, 64, 48, [](int y, int) { return y > 20 ? 1 : 0; });
    p.WaveParams[0] = wave(5, 3, 360, true, true);
    giveAllRipple(p);
    TWaveGenerator plain, fast;
    plain.UseReferenceRenderer = true;
    for (TWaveGenerator *g : {&plain, &fast}) {
        g->SetProject(&p);
        g->Prepare();
    }
    // The mask is edited and the distortion changed while the animation runs.
    for (int y = 0; y < 48; ++y)
        for (int x = 30; x < 64; ++x)
            setPx(p.Mask, y, x, 0xFF000000u | MaskColors[1]);
    p.WaveParams[0].Distortion = 6;
    SetRandSeed(99);
    for (TWaveGenerator *g : {&plain, &fast}) {
        g->Reset();
        g->BuildAreaMap();
    }
    plain.InitDistortion();
    SetRandSeed(99);
    fast.InitDistortion();
    EXPECT_EQ(fast.FirstRow[1], 0);
    for (int frame = 0; frame < 4; ++frame) {
        plain.NextFrame();
        fast.NextFrame();
        ASSERT_EQ(plain.Output, fast.Output) << "frame " << frame;
    }
    kv::setClock(nullptr);
}

// With weather on, the fast generator copies only the rows a frame may write and
// puts back the pixels under the last overlay; every weather frame must still be
// the plain generator's, also after outside writes, Reset and a change of kind.
TEST(WaveGeneratorRenderers, WeatherFramesEqualPlainOnes)
{
    kv::FakeClock clock;
    kv::setClock(&clock);
    std::mt19937 rng(77);
    for (int n = 0; n < 24; ++n) {
        TProject p;
        const int w = 40 + n * 7, h = 30 + n * 5;
        randomMask(rng, p, w, h);
        if (n % 3 == 0) // areas only in the lower half: the upper rows are not copied
            for (int y = 0; y < h / 2; ++y)
                for (int x = 0; x < w; ++x)
                    setPx(p.Mask, y, x, 0xFF000000u);
        randomWaves(rng, p);
        for (TWaveParam &wp : p.WaveParams)
            wp.Ripple = wp.Ripple == 0 ? 360 : wp.Ripple;
        const TWeatherParam weather{1 + n % 2, 50 + 40 * n, n % 21, 30 + n * 5, 5 + n, 0};
        SCOPED_TRACE(testing::Message() << "case " << n << " kind " << weather.Kind);
        clock.advance(5);
        std::vector<QImage> frames[2];
        for (int fast = 0; fast < 2; ++fast) {
            p.Weather = weather;
            TWaveGenerator gen;
            gen.UseReferenceRenderer = fast == 0;
            gen.WideVectors = n / 2 % 2 == 0;
            gen.RenderThreads = 1 + n % 4;
            gen.SetProject(&p);
            gen.Prepare(); // same clock, same seed: the same particles and offsets
            gen.SetWeather(true);
            for (int frame = 0; frame < 10; ++frame) {
                if (frame == 4) // written from outside, also in rows no area touches
                    for (int y = 0; y < h; ++y)
                        setPx(gen.Output, y, y % w, 0xFF0000FEu);
                if (frame == 5)
                    for (int y = 0; y < h; ++y)
                        setPx(gen.WeatherOutput, y, (y * 3) % w, 0xFF00FE00u);
                if (frame == 6)
                    gen.Reset();
                if (frame == 8)
                    p.Weather.Kind = 0; // the overlay stays but nothing is drawn
                gen.NextFrame();
                frames[fast].push_back(gen.GetOutput().copy());
            }
        }
        for (size_t f = 0; f < frames[0].size(); ++f)
            ASSERT_EQ(frames[1][f], frames[0][f]) << "frame " << f;
    }
    kv::setClock(nullptr);
}

// Wide areas with long runs and masks broken into many short runs, with few
// offsets (moved one offset at a time) and many (moved pixel by pixel), on wide
// vectors and without.
TEST(WaveGeneratorRenderers, FastEqualsPlainOnLongAndShortRuns)
{
    kv::FakeClock clock;
    kv::setClock(&clock);
    struct Row {
        int width;
        int distortion;
        int runLength; // 0: whole rows; else runs of this many columns with gaps of 3
        int holeEvery = 0; // > 0: single-pixel holes at every (x + y) multiple of this
    } rows[] = {
        {1200, 1, 0}, {1200, 2, 0}, {1200, 5, 0}, {1200, 10, 0}, {1700, 50, 0},
        {1200, 4, 40}, {1200, 4, 130}, {1200, 4, 200}, {900, 2, 7},
        // Holes break long runs into pieces that move whole, with the columns
        // around each hole pixel by pixel; few and many offsets.
        {1200, 3, 0, 97}, {1200, 9, 0, 151}, {1200, 16, 300, 211}, {900, 2, 160, 23},
        // Narrow runs with many offsets (as waterfalls are set).
        {600, 16, 90}, {600, 18, 120, 57},
        // Many short runs a row (as sunlit water is painted), with few and with
        // many offsets, and runs shorter than a vector.
        {1200, 4, 24, 0}, {1200, 3, 5, 0}, {1200, 2, 13, 29}, {900, 12, 6, 0}, {900, 18, 30, 17},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(testing::Message() << "width " << r.width << " distortion " << r.distortion << " runs "
                                        << r.runLength << " holes " << r.holeEvery);
        const int h = 90;
        TProject p;
        fillProject(p, r.width, h, [&](int y, int x) {
            if (y < 30)
                return 0;
            if (r.runLength > 0 && x % (r.runLength + 3) >= r.runLength)
                return 0;
            if (r.holeEvery > 0 && (x + y) % r.holeEvery == 0)
                return 0;
            return y < 70 ? 1 : 2;
        });
        p.WaveParams[0] = wave(4, 6, 360, true, true);
        p.WaveParams[0].Distortion = r.distortion;
        p.WaveParams[0].Speed = 25;
        p.WaveParams[1] = wave(3, 9, 300, true, false);
        p.WaveParams[1].Distortion = r.distortion;
        p.WaveParams[1].Perspective = 1;
        p.WaveParams[1].Speed = 40;
        giveAllRipple(p);
        // Without weather, and with snow (frames written into both images). Each
        // generator renders all its frames in turn: the snow draws random numbers.
        for (int snow = 0; snow < 2; ++snow) {
            SCOPED_TRACE(snow ? "snow" : "no weather");
            p.Weather = snow ? TWeatherParam{1, 300, 5, 70, 10, 0} : TWeatherParam{};
            clock.advance(3);
            // The plain renderer, the fast one, and the fast one without wide vectors.
            std::vector<QImage> frames[3];
            for (int kind = 0; kind < 3; ++kind) {
                TWaveGenerator gen;
                gen.UseReferenceRenderer = kind == 0;
                gen.WideVectors = kind == 1;
                gen.RenderThreads = 1;
                gen.SetProject(&p);
                gen.Prepare(); // the same clock: the same offsets and particles
                gen.SetWeather(snow != 0);
                for (int frame = 0; frame < 8; ++frame) {
                    gen.NextFrame();
                    frames[kind].push_back(gen.GetOutput().copy());
                }
            }
            for (int kind = 1; kind < 3; ++kind)
                for (size_t f = 0; f < frames[0].size(); ++f)
                    ASSERT_EQ(frames[kind][f], frames[0][f]) << (kind == 1 ? "wide" : "portable") << " frame " << f;
        }
    }
    kv::setClock(nullptr);
}

// A clock that moves on by a given step at every reading, the steps taken in
// turn: with steps {0, t} every frame the generator times takes t ms.
class SteppingClock final : public kv::Clock {
public:
    int64_t tickMs() override
    {
        m_tick += m_steps[m_reading++ % m_steps.size()];
        return m_tick;
    }
    QDateTime now() override { return QDateTime(QDate(2021, 3, 4), QTime(5, 6)).addMSecs(m_tick); }
    void sleepMs(int64_t ms) override { m_tick += ms; }
    void setSteps(std::vector<int64_t> steps)
    {
        m_steps = std::move(steps);
        m_reading = 0;
    }

private:
    std::vector<int64_t> m_steps{0};
    int64_t m_tick = 1000;
    size_t m_reading = 0;
};

TEST(WaveGeneratorRenderers, FrameBudgetKeepsFramesOnOneThreadWhileTheyFit)
{
    SteppingClock clock;
    kv::setClock(&clock);
    const int most = std::min(8, static_cast<int>(std::max(1u, std::thread::hardware_concurrency())));
    const auto upTo = [most](int bands) { return std::min(most, bands); };
    // 600 x 500 with distortion everywhere: enough pixels to move one by one that
    // without a budget the frame is split over the processors.
    TProject p;
    fillProject(p, 600, 500, [](int, int) { return 1; });
    p.WaveParams[0] = wave(5, 7, 360, true, true);
    p.WaveParams[0].Distortion = 3;
    p.WaveParams[0].Speed = 20;
    giveAllRipple(p);

    struct Row {
        int budget;
        std::vector<int64_t> steps; // clock steps, see SteppingClock
        std::vector<int> bands;     // bands of the frames after Prepare
    } rows[] = {
        {0, {0, 50}, {most, most, most}},                    // no budget: by picture size
        {32, {0, 0}, {1, 1, 1, 1}},                          // fits: one thread
        {32, {0, 16}, {1, 1, 1, 1}},                         // half the budget still fits
        {32, {0, 17}, {1, 1, upTo(3), upTo(3)}},             // two slow frames in a row: 17/8 -> 3 bands
        {32, {0, 40}, {1, upTo(5), upTo(5)}},                // one frame over the budget is enough
        {32, {0, 20, 0, 1}, {1, 1, 1, 1, 1, 1}},             // slow frames not in a row
        {32, {0, 400}, {1, upTo(64), upTo(64)}},             // never more than the processors
    };
    int n = 0;
    for (const Row &r : rows) {
        SCOPED_TRACE(testing::Message() << "row " << n++);
        TWaveGenerator gen;
        gen.FrameBudgetMs = r.budget;
        gen.SetProject(&p);
        clock.setSteps({0});
        gen.Prepare();
        clock.setSteps(r.steps);
        std::vector<int> seen;
        for (size_t f = 0; f < r.bands.size(); ++f) {
            gen.NextFrame();
            seen.push_back(gen.LastRenderBands());
        }
        EXPECT_EQ(seen, r.bands);
        // A new picture (or a new area map or distortion) is measured afresh.
        clock.setSteps({0});
        for (const std::function<void()> &redo : std::vector<std::function<void()>>{
                 [&] { gen.Prepare(); }, [&] { gen.BuildAreaMap(); }, [&] { gen.InitDistortion(); }}) {
            redo();
            gen.NextFrame();
            EXPECT_EQ(gen.LastRenderBands(), r.budget > 0 ? 1 : most);
        }
    }
    kv::setClock(nullptr);
}

} // namespace

TEST(WaveGeneratorWeather, ApplyParticleCountRescattersTheOverlayWithTheProjectsCount)
{
    TProject p;
    fillProject(p, 40, 30, [](int y, int) { return y > 10 ? 1 : 0; });
    p.WaveParams[0] = wave(3, 2, 360, true, false);
    giveAllRipple(p);
    TWaveGenerator gen;
    gen.SetProject(&p);
    gen.Prepare();

    // Without an overlay nothing happens.
    p.Weather = {1, 50, 10, 0, 0, 0};
    gen.ApplyParticleCount();
    EXPECT_FALSE(gen.Snow);

    struct {
        int kind;
        int count;
        size_t expected;
    } const cases[] = {{1, 50, 50}, {1, 1000, 1000}, {1, 5000, 1000}, {2, 7, 7}, {2, 1200, 1000}};
    for (const auto &c : cases) {
        p.Weather = {c.kind, 300, 10, 70, 10, 0};
        gen.SetWeather(true);
        p.Weather.Count = c.count;
        gen.ApplyParticleCount();
        const size_t n = c.kind == 1 ? gen.Snow->Flakes.size() : gen.Rain->Drops.size();
        EXPECT_EQ(n, c.expected) << "kind " << c.kind << " count " << c.count;
        gen.NextFrame(); // the new particles draw within the frame
        gen.SetWeather(false);
    }
}

namespace {

// A project whose mask has four bands, one per area, and a stripe outside them.
void bandedProject(TProject &p, int w, int h)
{
    fillProject(p, w, h, [w](int, int x) { return x * 5 / w; });
    for (size_t k = 0; k < kAreaCount; ++k)
        p.WaveParams[k] = wave(static_cast<int>(k) * 5, 3, 360, true, true);
    p.WaveParams[1].Distortion = 40;
    p.WaveParams[2].Distortion = 3;
}

} // namespace

TEST(WaveGeneratorPreview, ShrinkKeepsMaskColoursExactAndScalesPixelLengths)
{
    TProject p;
    bandedProject(p, 2000, 1000);
    ASSERT_TRUE(ShrinkProjectForView(p, 100, 50));
    EXPECT_EQ(p.Picture.size(), QSize(200, 100));
    EXPECT_EQ(p.Mask.size(), QSize(200, 100));
    EXPECT_EQ(p.Picture.format(), QImage::Format_RGB32);
    // Every mask pixel is one of the original colours, and each band is still there.
    std::array<int, kAreaCount + 1> seen{};
    for (int y = 0; y < p.Mask.height(); ++y)
        for (int x = 0; x < p.Mask.width(); ++x) {
            const uint32_t c = px(p.Mask, y, x);
            const auto it = std::find(MaskColors.begin(), MaskColors.end(), c);
            ASSERT_TRUE(it != MaskColors.end() || c == kNoAreaColor) << x << "," << y;
            ++seen[it == MaskColors.end() ? kAreaCount : size_t(it - MaskColors.begin())];
        }
    for (int n : seen)
        EXPECT_GT(n, 0);
    // Lengths in pixels shrink tenfold; a small non-zero one stays at least 1; 0 stays 0.
    EXPECT_EQ(p.WaveParams[0].Amplitude, 0);
    EXPECT_EQ(p.WaveParams[1].Amplitude, 1);
    EXPECT_EQ(p.WaveParams[2].Amplitude, 1);
    EXPECT_EQ(p.WaveParams[1].Distortion, 4);
    EXPECT_EQ(p.WaveParams[2].Distortion, 1);
    EXPECT_EQ(p.WaveParams[3].Distortion, 0);
    EXPECT_EQ(p.WaveParams[3].Frequency, 3); // periods over the height: no length

    // The shrunk project animates.
    TWaveGenerator g;
    g.SetProject(&p);
    g.Prepare();
    g.NextFrame();
    EXPECT_EQ(g.GetOutput().size(), QSize(200, 100));
}

TEST(WaveGeneratorPreview, PictureWithinTwiceTheViewStaysAsItIs)
{
    for (const QSize size : {QSize(200, 100), QSize(150, 80), QSize(20, 10)}) {
        TProject p;
        bandedProject(p, size.width(), size.height());
        const qint64 key = p.Picture.cacheKey();
        EXPECT_FALSE(ShrinkProjectForView(p, 100, 50)) << size.width();
        EXPECT_EQ(p.Picture.cacheKey(), key);
        EXPECT_EQ(p.WaveParams[1].Amplitude, 5);
    }
    // Only the long side is over: the other one keeps its pixels.
    TProject wide;
    bandedProject(wide, 1000, 60);
    ASSERT_TRUE(ShrinkProjectForView(wide, 100, 50));
    EXPECT_EQ(wide.Picture.size(), QSize(200, 60));
}
