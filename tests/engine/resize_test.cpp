// Bringing a project to its screen size: the wave parameters, the smooth picture
// resample and the mask that must never be blended.
#include "engine/uKVProject.h"
#include "engine/uResample.h"
#include "engine/uResizer.h"
#include "platform/core/Error.h"

#include <QImage>
#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <set>

namespace {

// Checks how a project is brought to a new size. makeProject builds a project with flat bitmaps,
// ResizeProject scales it, and the tests read back sizes, wave settings and pixels. Two resamplers
// are also tested by themselves: ResampleBitmap blends neighbouring pixels and fills a destination
// whose size and format the caller has chosen, while StretchNearest returns a new image made of
// copied pixels. The last test ties them together, since a resized project must hold what
// ResampleBitmap gives for the picture and StretchNearest for the mask.
void makeProject(TProject &p, int w, int h)
{
    p.Picture = QImage(w, h, QImage::Format_RGB32);
    p.Picture.fill(qRgb(10, 20, 30));
    p.Mask = QImage(w, h, QImage::Format_RGB32);
    p.Mask.fill(0xFF000000u);
    // The pixels of a new QImage are undefined. The thumbnail stays unfilled because the tests
    // read only its size, which a resize must leave alone.
    p.Thumbnail = QImage(80, 60, QImage::Format_RGB32);
}

TEST(ResizeProject, SizesAndParameters)
{
    // w x h is the starting size, W x H the requested box and size the expected result. With keep
    // set, the smaller of W/w and H/h scales both sides: 500 x 1000 into 1024 x 768 takes
    // min(2.048, 0.768) and gives 384 x 768.
    struct Row {
        const char *name;
        int w, h;
        bool keep;
        int W, H;
        QSize size;
        int amplitude, distortion, loadedSpeed; // before
        int amplitudeAfter, distortionAfter, loadedSpeedAfter;
    };
    // Amplitude follows the width ratio, Distortion the height ratio and LoadedSpeeds the product
    // of both. From 1000 x 500 to 300 x 400 the ratios are 0.3 and 0.8, so 10 becomes 3, 5 becomes
    // 4 and 100 becomes 24. Exact halves go to the even neighbour: 2.5 gives 2 and 7.5 gives 8. In
    // the last row a height of 0.1 is raised to 1, so the height ratio is 1 and Distortion stays
    // 10.
    const Row rows[] = {
        {"4:3 up to 4:3", 800, 600, true, 1024, 768, QSize(1024, 768), 10, 5, 1, 13, 6, 2},
        {"2:1 into 4:3 keeps proportions", 1000, 500, true, 1024, 768, QSize(1024, 512), 10, 10, 10, 10, 10, 10},
        {"1:2 into 4:3 keeps proportions", 500, 1000, true, 1024, 768, QSize(384, 768), 10, 10, 10, 8, 8, 6},
        {"stretched without keep-aspect", 1000, 500, false, 300, 400, QSize(300, 400), 10, 5, 100, 3, 4, 24},
        {"halved: halves round to even", 800, 600, true, 400, 300, QSize(400, 300), 5, 5, 2, 2, 2, 0},
        {"halved: 7.5 rounds to 8", 800, 600, false, 400, 300, QSize(400, 300), 15, 3, 6, 8, 2, 2},
        {"same size", 640, 480, true, 640, 480, QSize(640, 480), 17, 9, 40, 17, 9, 40},
        {"extreme strip never reaches zero height", 1000, 1, true, 100, 100, QSize(100, 1), 10, 10, 10, 1, 10, 1},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        TProject p;
        makeProject(p, r.w, r.h);
        for (int i = 0; i < 4; ++i) {
            // The values are positional, so this line depends on the field order of TWaveParam.
            // Frequency 7, Speed 33 and Ripple 300 are not scaled and are checked for that below.
            p.WaveParams[i] = TWaveParam{r.amplitude, 7, 33, 1, 1, 1, 0, 0, 300, r.distortion, 0, 0, {0, 0}};
            p.LoadedSpeeds[i] = r.loadedSpeed;
        }
        // Weather and generator speed get recognisable values to show that the resize does not
        // reach them.
        p.Weather.Count = 77;
        p.Speed = 120;
        ResizeProject(r.keep, p, r.W, r.H);
        EXPECT_EQ(p.Picture.size(), r.size);
        EXPECT_EQ(p.Mask.size(), r.size);
        EXPECT_EQ(p.Picture.format(), QImage::Format_RGB32);
        EXPECT_EQ(p.Mask.format(), QImage::Format_RGB32);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(p.WaveParams[i].Amplitude, r.amplitudeAfter);
            EXPECT_EQ(p.WaveParams[i].Distortion, r.distortionAfter);
            EXPECT_EQ(p.LoadedSpeeds[i], r.loadedSpeedAfter);
            EXPECT_EQ(p.WaveParams[i].Speed, 33);
            EXPECT_EQ(p.WaveParams[i].Frequency, 7);
            EXPECT_EQ(p.WaveParams[i].Ripple, 300);
        }
        EXPECT_EQ(p.Thumbnail.size(), QSize(80, 60));
        EXPECT_EQ(p.Weather.Count, 77);
        EXPECT_EQ(p.Speed, 120);
        // The last pixel of the last row shows that the new picture is filled to its far corner; a
        // flat colour must survive any blending unchanged.
        EXPECT_EQ(p.Picture.pixel(r.size.width() - 1, r.size.height() - 1), qRgb(10, 20, 30));
    }
}

TEST(ResizeProject, RejectsWhatCannotBeComputed)
{
    TProject p;
    // A default project has no picture size from which the ratios could be formed.
    EXPECT_THROW(ResizeProject(true, p, 100, 100), kv::Error) << "no picture";
    makeProject(p, 10, 10);
    // A zero side is refused both with and without keep-aspect, and the picture keeps its size
    // afterwards.
    EXPECT_THROW(ResizeProject(true, p, 100, 0), kv::Error);
    EXPECT_THROW(ResizeProject(false, p, 0, 100), kv::Error);
    EXPECT_EQ(p.Picture.size(), QSize(10, 10));
}

TEST(ResizeProject, FailureLeavesTheProjectAsItWas)
{
    // A bitmap this wide cannot exist: its row would not fit Qt's limits.
    ASSERT_TRUE(QImage(70'000'000, 1, QImage::Format_RGB32).isNull());
    // The two rows fail for different reasons. In the first the mask fits but the new picture
    // cannot be allocated: 70,000,000 pixels of 32 bits are 2.24 billion bits a row, more than a
    // 32-bit int holds. In the second the target is ordinary, but the mask does not match the
    // picture.
    struct Row {
        const char *name;
        QSize mask;   // the mask's size; the picture is 40 x 30
        QSize target; // requested without keep-aspect
    } rows[] = {
        {"no memory for the new picture", {40, 30}, {70'000'000, 1}},
        {"a mask of another size than the picture", {20, 30}, {80, 60}},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        TProject p;
        makeProject(p, 40, 30);
        p.Mask = QImage(r.mask, QImage::Format_RGB32);
        p.Mask.fill(0xFF0000FFu);
        for (int i = 0; i < 4; ++i) {
            // Each of the four entries gets its own values, so a partly scaled array or exchanged
            // entries would show in the comparison.
            p.WaveParams[i] = TWaveParam{10 + i, 7, 33, 1, 1, 1, 0, 0, 300, 5 + i, 0, 0, {0, 0}};
            p.LoadedSpeeds[i] = 20 + i;
        }
        // A QImage's cache key changes when its pixels are written or the image is replaced, so
        // equal keys prove more than equal sizes. The keys must be taken after the fills above,
        // which are writes themselves.
        const qint64 pictureKey = p.Picture.cacheKey();
        const qint64 maskKey = p.Mask.cacheKey();
        const auto waves = p.WaveParams;
        const auto speeds = p.LoadedSpeeds;
        EXPECT_THROW(ResizeProject(false, p, r.target.width(), r.target.height()), kv::Error);
        EXPECT_EQ(p.Picture.cacheKey(), pictureKey);
        EXPECT_EQ(p.Mask.cacheKey(), maskKey);
        // The arrays are compared as raw bytes, which covers all fields of the four entries at
        // once.
        EXPECT_EQ(std::memcmp(p.WaveParams.data(), waves.data(), sizeof waves), 0);
        EXPECT_EQ(p.LoadedSpeeds, speeds);
    }
}

TEST(ResizeProject, MaskKeepsExactValues)
{
    // Neighbours in a row always differ in this pattern; row 0 starts blue, yellow, white, black.
    // Any blending across columns would therefore produce a colour outside these four, such as a
    // grey between blue and yellow.
    const uint32_t blue = 0xFF0000FFu, yellow = 0xFFFFFF00u, black = 0xFF000000u, white = 0xFFFFFFFFu;
    TProject p;
    makeProject(p, 13, 7);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 13; ++x)
            p.Mask.setPixel(x, y, (x + y) % 4 == 0 ? blue : (x + y) % 4 == 1 ? yellow : (x % 2 ? black : white));
    // The targets cover enlarging, shrinking, the unchanged size and a single pixel.
    for (const QSize target : {QSize(41, 19), QSize(5, 3), QSize(13, 7), QSize(1, 1)}) {
        TProject q;
        makeProject(q, 13, 7);
        // QImage shares its pixels until one side writes, so the mask in p stays the reference for
        // each target.
        q.Mask = p.Mask;
        ResizeProject(false, q, target.width(), target.height());
        std::set<uint32_t> seen;
        for (int y = 0; y < q.Mask.height(); ++y)
            for (int x = 0; x < q.Mask.width(); ++x)
                seen.insert(q.Mask.pixel(x, y));
        for (uint32_t v : seen)
            EXPECT_TRUE(v == blue || v == yellow || v == black || v == white) << std::hex << v;
        if (target == QSize(13, 7)) {
            EXPECT_EQ(q.Mask, p.Mask) << "the same size is an exact copy";
        }
    }
    // nearest pixel: a doubled mask repeats every pixel twice each way
    const QImage twice = StretchNearest(p.Mask, 26, 14);
    for (int y = 0; y < 14; ++y)
        for (int x = 0; x < 26; ++x)
            ASSERT_EQ(twice.pixel(x, y), p.Mask.pixel(x / 2, y / 2)) << x << "," << y;
}

TEST(ResampleBitmap, BilinearBetweenNeighbours)
{
    // Pixel centres are aligned: destination x reads source position (x + 0.5) * 2 / 4 - 0.5,
    // which is -0.25, 0.25, 0.75 and 1.25. The outer two are clamped to the end pixels. At 0.25
    // red is 255 * 0.25 = 63.75, rounded to 64, and at 0.75 it is 191.25, rounded to 191.
    QImage src(2, 1, QImage::Format_RGB32);
    src.setPixel(0, 0, qRgb(0, 0, 0));
    src.setPixel(1, 0, qRgb(255, 128, 20));
    QImage dst(4, 1, QImage::Format_RGB32);
    ResampleBitmap(src, dst);
    EXPECT_EQ(dst.pixel(0, 0), qRgb(0, 0, 0));
    EXPECT_EQ(dst.pixel(1, 0), qRgb(64, 32, 5));
    EXPECT_EQ(dst.pixel(2, 0), qRgb(191, 96, 15));
    EXPECT_EQ(dst.pixel(3, 0), qRgb(255, 128, 20));

    // a flat colour stays flat in any size
    QImage flat(7, 5, QImage::Format_RGB32);
    flat.fill(qRgb(12, 200, 99));
    // With equal neighbours the result depends only on the weights: if they did not add up to one,
    // the colour would drift.
    for (const QSize s : {QSize(3, 2), QSize(31, 17), QSize(1, 1), QSize(7, 40)}) {
        QImage out(s, QImage::Format_RGB32);
        ResampleBitmap(flat, out);
        for (int y = 0; y < s.height(); ++y)
            for (int x = 0; x < s.width(); ++x)
                ASSERT_EQ(out.pixel(x, y), qRgb(12, 200, 99)) << s.width() << "x" << s.height();
    }
}

// Pictures of many pixels are resampled in bands of rows side by side: every row
// and column must still come out where a single thread puts it. A picture whose
// pixels change only down its columns (or only along its rows) resamples, in
// every column (row), as a picture one pixel wide (high) does.
TEST(ResampleBitmap, LargePicturesGiveWhatThinOnesGive)
{
    // 37 is odd, so red takes 256 different values before it repeats. A row or column taken from
    // slightly the wrong place therefore changes the colour.
    const auto colour = [](int i) { return qRgb((i * 37) & 0xFF, (i * 11 + 5) & 0xFF, (i * 3) & 0xFF); };
    const struct {
        QSize from, to;
    } cases[] = {{{1920, 1080}, {800, 450}}, {{700, 900}, {1300, 1000}}, {{2000, 300}, {999, 257}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.from.width() << "x" << c.from.height() << " to " << c.to.width()
                                        << "x" << c.to.height());
        for (const bool downColumns : {true, false}) {
            QImage big(c.from, QImage::Format_RGB32);
            for (int y = 0; y < c.from.height(); ++y)
                for (int x = 0; x < c.from.width(); ++x)
                    big.setPixel(x, y, colour(downColumns ? y : x));
            // One side of the thin picture is 1, so the larger of its two sides is the number of
            // pixels to fill.
            QImage thin(downColumns ? QSize(1, c.from.height()) : QSize(c.from.width(), 1), QImage::Format_RGB32);
            for (int i = 0; i < std::max(thin.width(), thin.height()); ++i)
                thin.setPixel(downColumns ? 0 : i, downColumns ? i : 0, colour(i));

            QImage out(c.to, QImage::Format_RGB32);
            ResampleBitmap(big, out);
            QImage thinOut(downColumns ? QSize(1, c.to.height()) : QSize(c.to.width(), 1), QImage::Format_RGB32);
            ResampleBitmap(thin, thinOut);
            const QImage nearest = StretchNearest(big, c.to.width(), c.to.height());
            const QImage thinNearest = StretchNearest(thin, thinOut.width(), thinOut.height());
            for (int y = 0; y < c.to.height(); ++y)
                for (int x = 0; x < c.to.width(); ++x) {
                    // Along the direction in which the big picture is constant, the thin result
                    // has a single index, 0.
                    const int tx = downColumns ? 0 : x, ty = downColumns ? y : 0;
                    ASSERT_EQ(out.pixel(x, y), thinOut.pixel(tx, ty)) << "bilinear at " << x << "," << y;
                    ASSERT_EQ(nearest.pixel(x, y), thinNearest.pixel(tx, ty)) << "nearest at " << x << "," << y;
                }
        }
    }
}

TEST(ResampleBitmap, SameSizeZeroSizeAndFormat)
{
    QImage src(9, 4, QImage::Format_RGB32);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 9; ++x)
            src.setPixel(x, y, qRgb(x * 25, y * 60, (x * y) % 256));
    QImage same(9, 4, QImage::Format_RGB32);
    ResampleBitmap(src, same);
    EXPECT_EQ(same, src);

    QImage empty;
    ResampleBitmap(src, empty);
    EXPECT_TRUE(empty.isNull());
    // A destination without width or height receives nothing; the source stays as it was.
    const QImage before = src.copy();
    for (const QSize size : {QSize(0, 5), QSize(5, 0)}) {
        // Qt makes a null image when either side is 0, which is why the size reads 0 x 0 and not 0
        // x 5.
        QImage zero(size, QImage::Format_RGB32);
        ResampleBitmap(src, zero);
        EXPECT_TRUE(zero.isNull()) << size.width() << "x" << size.height();
        EXPECT_EQ(zero.size(), QSize(0, 0));
        EXPECT_EQ(src, before);
    }
    // Nothing to take from: a sized destination keeps its pixels.
    QImage kept(3, 2, QImage::Format_RGB32);
    kept.fill(qRgb(7, 8, 9));
    ResampleBitmap(QImage(), kept);
    EXPECT_EQ(kept.size(), QSize(3, 2));
    EXPECT_EQ(kept.pixel(2, 1), qRgb(7, 8, 9));

    // The destination's format is kept although the source has another one. Its first pixel reads
    // position 0.5 * 9 / 18 - 0.5 = -0.25, clamped to 0 in both directions, and so equals the
    // source corner exactly.
    QImage rgb888(18, 8, QImage::Format_RGB888);
    ResampleBitmap(src, rgb888);
    EXPECT_EQ(rgb888.format(), QImage::Format_RGB888);
    EXPECT_EQ(rgb888.size(), QSize(18, 8));
    EXPECT_EQ(rgb888.pixel(0, 0), src.pixel(0, 0));

    // one pixel wide source
    QImage column(1, 3, QImage::Format_RGB32);
    column.fill(qRgb(1, 2, 3));
    QImage wide(5, 6, QImage::Format_RGB32);
    ResampleBitmap(column, wide);
    EXPECT_EQ(wide.pixel(4, 5), qRgb(1, 2, 3));
}

} // namespace

TEST(ResizeProject, SameSizeGivesWhatResamplingGives)
{
    // At its own size a project is not resampled; the result must still be the
    // one a resampling gives, whatever the formats of its bitmaps.
    const QImage::Format pictureFormats[] = {QImage::Format_RGB32, QImage::Format_ARGB32, QImage::Format_RGB888,
                                             QImage::Format_Grayscale8};
    const QImage::Format maskFormats[] = {QImage::Format_RGB32, QImage::Format_ARGB32, QImage::Format_RGB888};
    for (const QImage::Format pf : pictureFormats)
        for (const QImage::Format mf : maskFormats) {
            SCOPED_TRACE(testing::Message() << "picture format " << pf << ", mask format " << mf);
            QImage picture(9, 5, QImage::Format_ARGB32);
            QImage mask(9, 5, QImage::Format_ARGB32);
            for (int y = 0; y < 5; ++y)
                for (int x = 0; x < 9; ++x) {
                    // Alpha varies from 40 to 200, so a shortcut that merely kept the bitmap would
                    // differ in format or pixels from a resampled one.
                    picture.setPixel(x, y, qRgba(x * 28, y * 50, (x * y * 7) & 0xFF, 40 + x * 20));
                    mask.setPixel(x, y, (x + y) % 3 ? 0xFF0000FFu : 0x00FFFFFFu);
                }
            TProject p;
            makeProject(p, 9, 5);
            p.Picture = picture.convertToFormat(pf);
            p.Mask = mask.convertToFormat(mf);
            // Both expected images are made before ResizeProject, which replaces the bitmaps they
            // are computed from.
            QImage resampled(9, 5, QImage::Format_RGB32);
            ResampleBitmap(p.Picture, resampled);
            const QImage stretched = StretchNearest(p.Mask, 9, 5);
            ResizeProject(true, p, 9, 5);
            EXPECT_EQ(p.Picture, resampled);
            EXPECT_EQ(p.Picture.format(), resampled.format());
            EXPECT_EQ(p.Mask, stretched);
            EXPECT_EQ(p.Mask.format(), stretched.format());
        }
}
