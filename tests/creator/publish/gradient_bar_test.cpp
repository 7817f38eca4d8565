// The gradient bar of the installer dialog: where each colour lies for the
// directions and lengths, the flat bar when the gradient has no extent, and the
// grain.
#include "creator/publish/GradientBar.h"

#include <QImage>
#include <gtest/gtest.h>

namespace {

// Packs red into the lowest byte and blue into the third, so rgb(110, 110, 225) is 0xE16E6E.
// QColor and QRgb hold the channels the other way round.
constexpr Vcl::TColor rgb(int r, int g, int b)
{
    return Vcl::TColor(qint32(uint(b) << 16 | uint(g) << 8 | uint(r)));
}

const QColor kTop(110, 110, 225);
const QColor kBottom(0, 0, 0);

// Sets everything before Render() and seeds the grain with a fixed 7, so two calls with the same
// arguments can be compared as whole images.
QImage paint(int w, int h, int direction, int length, bool grain = false)
{
    TGradientBar bar;
    bar.resize(w, h);
    bar.SetDirection(direction);
    bar.SetLength(length);
    bar.SetColor1(rgb(110, 110, 225));
    bar.SetColor2(Vcl::TColor::clBlack);
    bar.SetGrainEnabled(grain);
    bar.SeedGrain(7);
    return bar.Render();
}

quint32 rgbOf(const QImage &img, int x, int y)
{
    // Drops the alpha byte, because GradientPixel returns its colour with a zero top byte.
    return img.pixel(x, y) & 0xFFFFFFu;
}

TEST(GradientBar, DefaultsAndStoredLength)
{
    TGradientBar bar;
    EXPECT_EQ(bar.size(), QSize(150, 150));
    EXPECT_EQ(bar.Length(), 75);
    EXPECT_EQ(bar.Direction(), 45);
    EXPECT_EQ(bar.Color1(), Vcl::TColor::clBtnShadow);
    EXPECT_EQ(bar.Color2(), Vcl::TColor::clBtnFace);
    // Lengths below 1 are held at 1, while 300 is stored as given: there is no cap at 100.
    for (const auto &[given, stored] : {std::pair{0, 1}, {-20, 1}, {1, 1}, {50, 50}, {300, 300}}) {
        bar.SetLength(given);
        EXPECT_EQ(bar.Length(), stored) << given;
    }
}

TEST(GradientBar, OppositeDirectionsPaintTheSame)
{
    // The scale changes sign with the distances, so 0 and 180 (top to bottom) and
    // 90 and 270 (left to right) agree.
    EXPECT_EQ(paint(40, 30, 0, 100), paint(40, 30, 180, 100));
    EXPECT_EQ(paint(40, 30, 90, 100), paint(40, 30, 270, 100));
    const QImage down = paint(40, 30, 180, 100);
    const QImage across = paint(40, 30, 90, 100);
    EXPECT_EQ(rgbOf(down, 5, 0), kTop.rgb() & 0xFFFFFFu);
    EXPECT_EQ(rgbOf(down, 5, 0), rgbOf(down, 39, 0));
    EXPECT_EQ(rgbOf(across, 0, 5), kTop.rgb() & 0xFFFFFFu);
    EXPECT_EQ(rgbOf(across, 0, 5), rgbOf(across, 0, 29));
    EXPECT_NE(rgbOf(down, 5, 29), rgbOf(down, 5, 0));
}

TEST(GradientBar, EachRowOfTheInstallersBarLiesAtItsShareOfTheHeight)
{
    const int w = 17, h = 64;
    const QImage img = paint(w, h, 180, 100);
    // Row y has the share y / h, so the last row lies at 63/64 and stops just short of the bottom
    // colour. The three columns show that x plays no part.
    for (int y = 0; y < h; ++y)
        for (int x : {0, w / 2, w - 1})
            ASSERT_EQ(rgbOf(img, x, y), GradientPixel(kTop, kBottom, double(y) / h, nullptr)) << x << ',' << y;
}

TEST(GradientBar, HalfLengthLeavesTheFarHalfFlat)
{
    const int w = 40, h = 40;
    const quint32 bottom = GradientPixel(kTop, kBottom, 1.0, nullptr);
    const QImage down = paint(w, h, 0, 50);
    const QImage across = paint(w, h, 90, 50);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // At length 50 the gradient is used up after h / 2 = 20 rows, so rows 20 to 39 are
            // plain bottom colour.
            if (y >= h / 2) {
                ASSERT_EQ(rgbOf(down, x, y), bottom) << x << ',' << y;
            }
            if (x >= w / 2) {
                ASSERT_EQ(rgbOf(across, x, y), bottom) << x << ',' << y;
            }
        }
    // Row 18 lies at 18/20 = 0.9 of the gradient, where about a tenth of the top colour is left.
    EXPECT_NE(rgbOf(down, 0, h / 2 - 2), bottom);
}

TEST(GradientBar, NoExtentPaintsTheFirstColour)
{
    // Direction 135 on a square bar: the far corner lies at distance 0.
    const QImage img = paint(30, 30, 135, 100);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x)
            ASSERT_EQ(rgbOf(img, x, y), kTop.rgb() & 0xFFFFFFu) << x << ',' << y;
}

TEST(GradientBar, PixelRoundsHalvesToEvenAndDrawsGrainRedGreenBlue)
{
    // The halfway values are 0.5, 1.5 and 2.5, which round to 0, 2 and 2. Rounding halves up would
    // give 1, 2 and 3.
    EXPECT_EQ(GradientPixel(QColor(0, 0, 0), QColor(1, 3, 5), 0.5, nullptr), 0x00000202u);
    TGradientGrain grain(123);
    // The copy starts in the same state, so drawing from it foretells the numbers that
    // GradientPixel takes from the original.
    TGradientGrain copy = grain;
    // Each draw modulo 10, less 5, gives -5 to +4. The order of the draws matters: red first, then
    // green, then blue.
    const int r = int(copy() % 10) - 5, g = int(copy() % 10) - 5, b = int(copy() % 10) - 5;
    const quint32 expected = quint32(100 + r) << 16 | quint32(100 + g) << 8 | quint32(100 + b);
    EXPECT_EQ(GradientPixel(QColor(100, 100, 100), QColor(100, 100, 100), 0.3, &grain), expected);
}

TEST(GradientBar, GrainOnEqualColoursStaysWithinItsRange)
{
    // The grain is not switched on here, so the ranges below also depend on it being on by
    // default.
    TGradientBar bar;
    bar.resize(50, 50);
    bar.SetColor1(rgb(2, 128, 253));
    bar.SetColor2(rgb(2, 128, 253));
    bar.SeedGrain(99);
    const QImage img = bar.Render();
    int lowest[3] = {255, 255, 255}, highest[3] = {0, 0, 0};
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QRgb p = img.pixel(x, y);
            const int c[3] = {qRed(p), qGreen(p), qBlue(p)};
            for (int i = 0; i < 3; ++i) {
                lowest[i] = std::min(lowest[i], c[i]);
                highest[i] = std::max(highest[i], c[i]);
            }
        }
    // 2 - 5 is held at 0 and 253 + 4 at 255; the middle one uses the whole -5..+4.
    EXPECT_EQ(lowest[0], 0);
    // 2 + 4 = 6 is the upper end for red and 253 - 5 = 248 the lower end for blue; both ends are
    // reached among the 2500 pixels.
    EXPECT_EQ(highest[0], 6);
    EXPECT_EQ(lowest[1], 123);
    EXPECT_EQ(highest[1], 132);
    EXPECT_EQ(lowest[2], 248);
    EXPECT_EQ(highest[2], 255);
    // Each paint draws new grain.
    EXPECT_NE(bar.Render(), img);
}

} // namespace
