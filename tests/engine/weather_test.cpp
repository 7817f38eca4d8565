// Snow and rain overlays: counts, speeds, wrapping, the exact streak and flake
// pixels, and how the ripple generator drives them.
#include "engine/uCommonConst.h"
#include "engine/uKVProject.h"
#include "engine/uRain.h"
#include "engine/uRandom.h"
#include "engine/uSnow.h"
#include "engine/uWaveGenerator.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

namespace {

// Draws snow and rain onto small black images and compares particle fields and pixels with values
// worked out by hand. A test sets Target first, then either calls SetCount and Initialize for
// random particles or fills Flakes or Drops itself when exact positions matter. Step then advances
// the overlay, and the helpers below read back what was painted. The last test goes through
// TWaveGenerator instead: SetWeather creates the overlay for the project's kind, and NextFrame
// passes it the project's current settings.
uint32_t px(const QImage &img, int y, int x)
{
    // Dropping the alpha byte makes opaque black read as 0, which drawnPixels relies on. The row
    // comes first here, while the keys of drawnPixels are {x, y}.
    return reinterpret_cast<const uint32_t *>(img.constScanLine(y))[x] & 0xFFFFFFu;
}

QImage blackImage(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    // A new QImage holds uninitialised memory, so without this fill stray pixels would count as
    // drawn.
    img.fill(0xFF000000u);
    return img;
}

// Every pixel that is not black, by position.
std::map<std::pair<int, int>, uint32_t> drawnPixels(const QImage &img)
{
    std::map<std::pair<int, int>, uint32_t> out;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (px(img, y, x) != 0)
                out[{x, y}] = px(img, y, x);
    return out;
}

TEST(Weather, CountIsCappedAndNeverNegative)
{
    QImage target = blackImage(50, 40);
    // Each pair is the count asked for and the count kept: 5000 is cut to 1000, and -7 becomes 0.
    const std::pair<int, int> cases[] = {{5000, 1000}, {1000, 1000}, {3, 3}, {0, 0}, {-7, 0}};
    for (auto [asked, kept] : cases) {
        TSnow snow;
        snow.Target = &target;
        snow.SetCount(asked);
        snow.Initialize();
        EXPECT_EQ(snow.Count, kept);
        EXPECT_EQ(static_cast<int>(snow.Flakes.size()), kept);
        TRain rain;
        rain.Target = &target;
        rain.SetCount(asked);
        rain.Initialize();
        EXPECT_EQ(static_cast<int>(rain.Drops.size()), kept);
    }
    // A negative count set directly (as a damaged file could give) sizes nothing.
    TSnow snow;
    snow.Target = &target;
    // Writing the field bypasses the limits in SetCount, so Initialize itself must cope with a
    // negative size.
    snow.Count = -5;
    snow.Initialize();
    EXPECT_TRUE(snow.Flakes.empty());
}

TEST(Weather, InitializeScattersParticlesWithinTheTarget)
{
    QImage target = blackImage(30, 20);
    // A fixed seed gives the same particles on every run, so a failure can be repeated.
    SetRandSeed(7);
    TSnow snow;
    snow.Target = &target;
    snow.SetCount(1000);
    snow.Initialize();
    for (const TFlake &f : snow.Flakes) {
        // The last allowed start is the last column and row, 29 and 19 for a 30 by 20 target,
        // although a moving flake may later stand at X = W.
        EXPECT_TRUE(f.X >= 0 && f.X <= 29 && f.Y >= 0 && f.Y <= 19);
        EXPECT_TRUE(f.Size >= 2 && f.Size <= 4);
        EXPECT_TRUE(f.Drift >= -1 && f.Drift <= 1);
    }
    TRain rain;
    rain.Target = &target;
    rain.SetCount(1000);
    rain.Initialize();
    for (const TDrop &d : rain.Drops) {
        EXPECT_TRUE(d.Size >= 2 && d.Size <= 4);
        EXPECT_TRUE(d.LengthFactor >= 1 && d.LengthFactor <= 4);
    }
}

TEST(Weather, SpeedFactorAndFallPerFrame)
{
    // The first argument picks a table entry and the second is the speed setting, where 100 gives
    // the entry itself: index 2 is 0.3.
    EXPECT_DOUBLE_EQ(WeatherSpeedFactor(2, 100), 0.3);
    EXPECT_DOUBLE_EQ(WeatherSpeedFactor(10, 50), 0.5);
    // Indexes outside the table take its nearest end.
    EXPECT_DOUBLE_EQ(WeatherSpeedFactor(25, 100), 5.0);
    EXPECT_DOUBLE_EQ(WeatherSpeedFactor(-3, 100), 0.1);

    QImage target = blackImage(200, 200);
    TSnow snow;
    snow.Target = &target;
    snow.Speed = 100;
    // The fields are X, Y, Size and Drift. A flake falls by Size times the speed factor, here 3 *
    // 0.3 = 0.9, and a drift of 0 leaves X alone. The speed index is not set, so this also checks
    // that its default gives 0.3.
    snow.Flakes = {TFlake{10, 10, 3, 0}};
    snow.Step();
    EXPECT_DOUBLE_EQ(snow.Flakes[0].Y, 10.9);
    EXPECT_DOUBLE_EQ(snow.Flakes[0].X, 10);

    TRain rain;
    rain.Target = &target;
    rain.Speed = 100;
    rain.Angle = 90;
    rain.Length = 10;
    // The fields are X, Y, Size and LengthFactor. Rain falls three times as fast as a flake of the
    // same size: 3 * 0.3 * 3 = 2.7, so Y goes from 10 to 12.7.
    rain.Drops = {TDrop{50.5, 10, 3, 1}};
    rain.Step();
    EXPECT_DOUBLE_EQ(rain.Drops[0].Y, 10 + 3 * 0.3 * 3);
    EXPECT_DOUBLE_EQ(rain.Drops[0].X, 50.5); // straight down
    rain.Angle = 110;                        // wind 70 leans left
    rain.Step();
    EXPECT_LT(rain.Drops[0].X, 50.5);
}

TEST(Weather, FlakesWrapAroundTheTarget)
{
    struct Case {
        TFlake flake;
        double x;
        double y;
    };
    // With k = 0.3 a flake of size 2 falls 0.6 a step, hence 5 to 5.6. The third case reaches 28.5
    // + 0.6 = 29.1, past the last row 29, and returns to row 0.
    const int w = 40, h = 30;
    const Case cases[] = {
        {{0.1, 5, 2, -1}, 40, 5.6},      // left past 0: reappears at X = W
        {{39.9, 5, 2, 1}, 0, 5.6},       // right past W: reappears at 0
        {{12, 28.5, 2, 0}, 12, 0},       // below row H - 1: row 0, X unchanged
        {{40, 7, 2, 0}, 40, 7.6},        // exactly W stays
    };
    for (const Case &c : cases) {
        QImage target = blackImage(w, h);
        TSnow snow;
        snow.Target = &target;
        snow.Speed = 100;
        snow.SpeedIndex = 2; // k = 0.3
        snow.Flakes = {c.flake};
        snow.Step();
        EXPECT_DOUBLE_EQ(snow.Flakes[0].X, c.x);
        EXPECT_DOUBLE_EQ(snow.Flakes[0].Y, c.y);
    }
}

TEST(Weather, SnowSizesStayWithinTwoToFour)
{
    QImage target = blackImage(64, 64);
    SetRandSeed(123);
    TSnow snow;
    snow.Target = &target;
    snow.Speed = 100;
    snow.SetCount(60);
    snow.Initialize();
    int changes = 0;
    // Holds the sizes from before each step; its length must match the count of 60 set above,
    // because both loops index up to it.
    std::vector<int> before(60);
    for (int step = 0; step < 2000; ++step) {
        for (size_t i = 0; i < 60; ++i)
            before[i] = snow.Flakes[i].Size;
        snow.Step();
        for (size_t i = 0; i < 60; ++i) {
            // A fatal check ends the test at the first bad size instead of repeating the message
            // for up to 120,000 flake steps.
            ASSERT_GE(snow.Flakes[i].Size, 2);
            ASSERT_LE(snow.Flakes[i].Size, 4);
            // The comparison adds 1 for a changed size and 0 otherwise.
            changes += snow.Flakes[i].Size != before[i];
        }
    }
    EXPECT_GT(changes, 100); // sizes do change now and then
}

TEST(Weather, DropsRestartAboveTheTargetAndWrapSideways)
{
    const int w = 40, h = 30;
    QImage target = blackImage(w, h);
    TRain rain;
    rain.Target = &target;
    rain.Speed = 100;
    rain.Length = 10;
    rain.Angle = 180; // falls to the left: cos 180 = -1
    // A size 2 drop moves 2 * 0.3 * 3 = 1.8 a step. The first goes from 49.5 to 51.3, past H + 20
    // = 50, and restarts at -20 while keeping its sideways move. The second goes from -19.9 to
    // -21.7, past -20, and reappears at 40. Y advances even at angle 180, so the fall does not
    // depend on the angle.
    rain.Drops = {TDrop{17.5, 49.5, 2, 1}, TDrop{-19.9, 5, 2, 1}};
    rain.Step();
    EXPECT_DOUBLE_EQ(rain.Drops[0].Y, -20); // below H + 20
    EXPECT_DOUBLE_EQ(rain.Drops[0].X, 17.5 - 1.8);
    EXPECT_DOUBLE_EQ(rain.Drops[1].X, w); // left past -20: reappears at W
    rain.Angle = 0;                       // to the right
    // 59.9 + 1.8 = 61.7 is past W + 20 = 60, so the drop comes back at -20, not at 0 as a flake
    // would.
    rain.Drops = {TDrop{59.9, 5, 2, 1}};
    rain.Step();
    EXPECT_DOUBLE_EQ(rain.Drops[0].X, -20); // right past W + 20
}

TEST(Weather, StreakOfTheWorkedExample)
{
    QImage target = blackImage(100, 120);
    TRain rain;
    rain.Target = &target;
    rain.Speed = 0; // no motion: the drop is drawn where it is
    rain.Angle = 90;
    rain.Length = 10;
    // The streak has Length * Size * LengthFactor / 10 = 10 * 3 * 2 / 10 = 6 rows, starting at row
    // 100. Size 3 has grey 227 (0xE3); the first two thirds, 4 rows, are 60 darker, 167 (0xA7).
    rain.Drops = {TDrop{50.5, 100.4, 3, 2}};
    rain.Step();
    const std::map<std::pair<int, int>, uint32_t> expected = {
        {{50, 100}, 0xA7A7A7}, {{50, 101}, 0xA7A7A7}, {{50, 102}, 0xA7A7A7}, {{50, 103}, 0xA7A7A7},
        {{50, 104}, 0xE3E3E3}, {{50, 105}, 0xE3E3E3},
    };
    EXPECT_EQ(drawnPixels(target), expected);
}

TEST(Weather, StreakGreysAndSlantedStreaks)
{
    // Grey by size: 218, 227, 255 (and 60 darker for the first two thirds).
    const std::pair<int, uint32_t> greys[] = {{2, 218}, {3, 227}, {4, 255}};
    for (auto [size, g] : greys) {
        QImage target = blackImage(20, 40);
        TRain rain;
        rain.Target = &target;
        rain.Angle = 90;
        rain.Length = 30;
        rain.Drops = {TDrop{5, 2, size, 1}};
        rain.Step();
        // Multiplying by 0x010101 copies the grey into red, green and blue: size 2 gives 218 - 60
        // = 158, so 0x9E9E9E.
        EXPECT_EQ(px(target, 2, 5), (g - 60) * 0x010101u);
        // With Length 30 and factor 1 the streak is 3 * size rows long, so this is its last row:
        // row 7 for size 2 and row 13 for size 4.
        EXPECT_EQ(px(target, 2 + 3 * size - 1, 5), g * 0x010101u);
    }
    // Angle 135: cos = -0.707; length 40 rows gives a streak leaning left.
    QImage target = blackImage(60, 60);
    TRain rain;
    rain.Target = &target;
    rain.Angle = 135;
    rain.Length = 100;
    rain.Drops = {TDrop{40, 10, 4, 1}}; // ye = 50, xe = Round(-28.28 + 40) = 12
    rain.Step();
    const auto pixels = drawnPixels(target);
    EXPECT_EQ(pixels.size(), 40u); // one pixel per row, end excluded
    EXPECT_EQ(pixels.count({40, 10}), 1u);
    for (const auto &[pos, value] : pixels) {
        EXPECT_GE(pos.second, 10);
        EXPECT_LT(pos.second, 50);
        EXPECT_LE(pos.first, 40);
        // The end point at column 12, row 50 is not drawn, so the columns stay strictly to its
        // right.
        EXPECT_GT(pos.first, 12);
    }
}

TEST(Weather, NothingDrawnWithoutLengthOrParticles)
{
    QImage target = blackImage(40, 40);
    TRain rain;
    rain.Target = &target;
    rain.Angle = 90;
    rain.Length = 0;
    // A large length factor must not bring back a streak when Length is 0.
    rain.Drops = {TDrop{10, 10, 3, 4}, TDrop{20, 20, 2, 1}};
    rain.Step();
    EXPECT_TRUE(drawnPixels(target).empty());

    TSnow snow;
    snow.Target = &target;
    snow.Speed = 100;
    snow.SetCount(0);
    snow.Initialize();
    snow.Step();
    // Initialize replaces the two drops set by hand with none. Length is then made non-zero, so an
    // empty picture can only come from having no drops.
    rain.SetCount(0);
    rain.Initialize();
    rain.Length = 10;
    rain.Step();
    EXPECT_TRUE(drawnPixels(target).empty());
}

TEST(Weather, FlakeShapes)
{
    const uint32_t o = TSnow::OutlineColor, f = TSnow::FillColor;
    {
        QImage target = blackImage(10, 10);
        // The arguments after the image are the left column, the top row and the size. Size 2 is a
        // 2 by 2 block of outline without any fill.
        TSnow::DrawFlake(target, 3, 4, 2);
        const std::map<std::pair<int, int>, uint32_t> expected = {
            {{3, 4}, o}, {{4, 4}, o}, {{3, 5}, o}, {{4, 5}, o}};
        EXPECT_EQ(drawnPixels(target), expected);
    }
    {
        QImage target = blackImage(10, 10);
        // Size 3 is a plus: one fill pixel in the middle, four outline pixels around it and
        // untouched corners.
        TSnow::DrawFlake(target, 3, 4, 3);
        const std::map<std::pair<int, int>, uint32_t> expected = {
            {{4, 4}, o}, {{3, 5}, o}, {{4, 5}, f}, {{5, 5}, o}, {{4, 6}, o}};
        EXPECT_EQ(drawnPixels(target), expected);
    }
    {
        QImage target = blackImage(10, 10);
        TSnow::DrawFlake(target, 3, 4, 4);
        const auto pixels = drawnPixels(target);
        // A 4 by 4 square without its four corners leaves 12 pixels, of which the inner 2 by 2 are
        // fill.
        EXPECT_EQ(pixels.size(), 12u);
        EXPECT_EQ(pixels.count({3, 4}), 0u); // corners stay
        EXPECT_EQ(pixels.at({4, 4}), o);
        EXPECT_EQ(pixels.at({4, 5}), f);
        EXPECT_EQ(pixels.at({5, 6}), f);
        EXPECT_EQ(pixels.at({6, 6}), o);
    }
    // Clipped at every edge, including a flake at X = W.
    QImage target = blackImage(5, 5);
    // Columns 5 to 8 all lie outside a 5 pixel wide image, so this flake must write nothing.
    TSnow::DrawFlake(target, 5, 2, 4);
    // The flake covers -2 to 1 both ways and its fill covers -1 to 0, so only one fill pixel
    // remains, at (0, 0).
    TSnow::DrawFlake(target, -2, -2, 4);
    TSnow::DrawFlake(target, 3, 3, 4);
    EXPECT_EQ(px(target, 0, 0), f);
    EXPECT_EQ(px(target, 4, 4), f);
    EXPECT_EQ(px(target, 3, 4), o);
}

TEST(Weather, GeneratorDrivesTheOverlayOfTheProjectsKind)
{
    TProject p;
    p.Picture = blackImage(80, 60);
    p.Mask = blackImage(80, 60);
    for (TWaveParam &wp : p.WaveParams)
        wp.Ripple = 360;
    // The values start with kind, count, speed index, wind and length. Kind 1 is snow and kind 2,
    // used further down, is rain.
    p.Weather = TWeatherParam{1, 5000, 99, 70, 20, 0}; // damaged speed index
    TWaveGenerator gen;
    gen.SetProject(&p);
    gen.Prepare();
    gen.SetWeather(true);
    ASSERT_TRUE(gen.Snow);
    EXPECT_FALSE(gen.Rain);
    EXPECT_EQ(gen.Snow->Count, 1000);
    gen.NextFrame();
    // The index is handed on unchanged; WeatherSpeedFactor is what limits it to the table.
    EXPECT_EQ(gen.Snow->SpeedIndex, 99);
    EXPECT_EQ(gen.Snow->Speed, 100);
    // Only flake colours differ from the frame.
    const QImage &out = gen.GetOutput();
    int flakes = 0;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 80; ++x)
            if (px(out, y, x) != px(gen.Output, y, x)) {
                ++flakes;
                ASSERT_TRUE(px(out, y, x) == TSnow::OutlineColor || px(out, y, x) == TSnow::FillColor);
            }
    EXPECT_GT(flakes, 100);
    gen.SetSpeed(50);
    // SetSpeed reaches the existing overlay at once, without waiting for the next frame.
    EXPECT_EQ(gen.Snow->Speed, 50);

    p.Weather = TWeatherParam{2, -4, 3, 70, 20, 0}; // negative count from a damaged file
    gen.SetWeather(true);
    ASSERT_TRUE(gen.Rain);
    EXPECT_FALSE(gen.Snow);
    // The overlay still has its own starting length here; the project's 20 arrives only with
    // NextFrame below.
    EXPECT_EQ(gen.Rain->Length, 10);
    EXPECT_TRUE(gen.Rain->Drops.empty());
    // The project's count left no drops, so some are added directly to give the next frame rain to
    // move.
    gen.Rain->SetCount(20);
    gen.Rain->Initialize();
    gen.NextFrame();
    EXPECT_EQ(gen.Rain->Angle, 110);
    EXPECT_EQ(gen.Rain->Length, 20);
    EXPECT_EQ(gen.Rain->SpeedIndex, 3);
    EXPECT_EQ(gen.Rain->Speed, 50);
    gen.SetSpeed(140);
    EXPECT_EQ(gen.Rain->Speed, 140);

    // The wind comes from the file as it is: every wind gives a direction whose
    // cosine is that of 180 - wind.
    for (int32_t wind : {INT32_MIN, INT32_MIN + 179, INT32_MIN + 180, -70, INT32_MAX}) {
        SCOPED_TRACE(wind);
        p.Weather.Wind = wind;
        gen.NextFrame();
        // Worked out in 64 bits because 180 - wind does not fit in 32 for the lowest winds:
        // INT32_MIN + 180 gives 2147483648, one too many. The angle may differ from this value by
        // one full turn at most.
        const int64_t exact = 180 - static_cast<int64_t>(wind);
        EXPECT_EQ((exact - gen.Rain->Angle) % 360, 0);
        EXPECT_LE(std::abs(exact - gen.Rain->Angle), 360);
    }

    // The kind is read every frame: a kind without its overlay draws nothing.
    p.Weather.Kind = 1;
    gen.NextFrame();
    EXPECT_EQ(gen.WeatherOutput, gen.Output);
}

} // namespace
