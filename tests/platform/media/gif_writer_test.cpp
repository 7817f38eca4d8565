// The GIF layer: palettes, nearest-colour mapping, and files read back by giflib,
// Qt's GIF reader and ffprobe.
#include "platform/core/Error.h"
#include "platform/media/GifWriter.h"
#include "support/AviFiles.h"
#include "support/GifFiles.h"
#include "support/Sandbox.h"

#include <QDir>
#include <QImageReader>
#include <cmath>
#include <gtest/gtest.h>
#include <set>

namespace {

// A photo-like picture: smooth gradients of many colours with some texture.
QImage photo(int w, int h, int shift = 0)
{
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The shift slides the waves sideways while the vertical gradient stays put, so calls
            // with growing shifts give frames of a moving picture.
            const int xs = x + shift;
            img.setPixel(x, y,
                         qRgb(int(120 + 90 * std::sin(xs / 37.0) + 30 * std::cos(y / 11.0)) & 0xFF,
                              int(40 + 180.0 * y / h + 20 * std::sin((xs + y) / 7.0)) & 0xFF,
                              int(150 + 80 * std::cos((xs - 2 * y) / 29.0)) & 0xFF));
        }
    return img;
}

// Cycles through the given number of colours pixel by pixel. The red factor 37 is odd, so k from 0
// to 255 gives 256 different reds and no two colours coincide up to that count.
QImage withColors(int w, int h, int colors)
{
    QImage img(w, h, QImage::Format_RGB32);
    for (int i = 0; i < w * h; ++i) {
        const int k = i % colors;
        img.setPixel(i % w, i / w, qRgb((k * 37) & 0xFF, (k * 91 + 13) & 0xFF, (k * 7) & 0xFF));
    }
    return img;
}

// Sends a picture through the palette and back: map() gives one index per pixel, row after row,
// and each index is looked up again. The result is RGB32 like the source pictures, so the two can
// be compared directly.
QImage mapped(const QImage &img, kv::GifColorMap &map)
{
    std::vector<uint8_t> idx;
    map.map(img, idx);
    QImage out(img.size(), QImage::Format_RGB32);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            out.setPixel(x, y, map.palette()[idx[size_t(y * img.width() + x)]]);
    return out;
}

} // namespace

TEST(GifPalette, FewColoursMapWithoutLoss)
{
    for (int colors : {1, 2, 17, 256}) {
        SCOPED_TRACE(colors);
        const QImage img = withColors(40, 30, colors);
        const auto palette = kv::BuildGifPalette(img);
        // The picture has 1200 pixels, more than the largest count tried, so each colour really
        // occurs and the palette must hold exactly that many.
        EXPECT_EQ(palette.size(), size_t(std::min(colors, 40 * 30)));
        kv::GifColorMap map(palette);
        EXPECT_EQ(mapped(img, map), img);
    }
}

TEST(GifPalette, ManyColoursKeepThePictureAndTheLimit)
{
    const QImage img = photo(320, 240);
    const auto palette = kv::BuildGifPalette(img);
    EXPECT_EQ(palette.size(), 256u);
    EXPECT_EQ(std::set<QRgb>(palette.begin(), palette.end()).size(), palette.size()) << "no colour twice";
    kv::GifColorMap map(palette);
    // A hard case (colours spread through the whole cube); smooth pictures do far better.
    EXPECT_GE(kvtest::psnr(img, mapped(img, map)), 29.0);
    // Refinement brings the colours closer than the median cut alone.
    kv::GifColorMap cutOnly(kv::BuildGifPalette(img, 256, 0));
    // Both palettes come from the same picture, so the gain is due to refinement alone. The
    // comparison is strict: refinement that changes nothing fails here.
    EXPECT_GT(kvtest::psnr(img, mapped(img, map)), kvtest::psnr(img, mapped(img, cutOnly)));
    // A small palette still takes the widest spread.
    const auto four = kv::BuildGifPalette(img, 4);
    EXPECT_EQ(four.size(), 4u);
}

// Compares nearest() with a plain search over the whole palette for 20000 colours, most of which
// the palette does not contain. The index itself must agree, not just the distance, so the rule
// for ties is tested too.
TEST(GifColorMap, NearestAgreesWithAnExhaustiveSearch)
{
    for (const int colors : {37, 256}) {
        SCOPED_TRACE(colors);
        const auto palette = kv::BuildGifPalette(photo(64, 48), colors);
        kv::GifColorMap map(palette);
        uint32_t seed = 12345;
        for (int i = 0; i < 20000; ++i) {
            // The fixed seed gives the same colours on each run, and unsigned overflow wraps by
            // definition. The low byte is left out below because the low bits of such a generator
            // repeat after few steps.
            seed = seed * 1103515245u + 12345u;
            const QRgb c = qRgb(int(seed >> 8) & 0xFF, int(seed >> 16) & 0xFF, int(seed >> 24) & 0xFF);
            // The start value lies above the largest possible distance, 3 * 255 * 255 = 195075, so
            // the first entry always replaces it.
            int best = 0, bestD = 1 << 30;
            for (size_t k = 0; k < palette.size(); ++k) {
                const int dr = qRed(c) - qRed(palette[k]), dg = qGreen(c) - qGreen(palette[k]),
                          db = qBlue(c) - qBlue(palette[k]);
                const int d = dr * dr + dg * dg + db * db;
                // Strictly less keeps the earlier entry when two are equally near.
                if (d < bestD) {
                    bestD = d;
                    best = int(k);
                }
            }
            ASSERT_EQ(map.nearest(c), best) << std::hex << c;
            // Asking twice checks that an answer does not depend on whether the colour was looked
            // up before.
            ASSERT_EQ(map.nearest(c), best) << "again: " << std::hex << c;
        }
    }
    // Ties go to the lower index.
    kv::GifColorMap ties({qRgb(9, 9, 9), qRgb(0, 0, 0), qRgb(2, 0, 0), qRgb(0, 0, 0)});
    // Entries 1, 2 and 3 are all at distance 1 from this colour, so the lowest of them wins.
    EXPECT_EQ(ties.nearest(qRgb(1, 0, 0)), 1);
    // Black stands in the palette twice, at 1 and 3; an exact match follows the same rule.
    EXPECT_EQ(ties.nearest(qRgb(0, 0, 0)), 1);
    EXPECT_EQ(ties.nearest(qRgb(255, 255, 255)), 0);
}

class GifFile : public ::testing::Test {
protected:
    kvtest::Sandbox box;
};

TEST_F(GifFile, FramesAreCroppedMergedAndLoopForever)
{
    // Four colours; frames of 8x6.
    const std::vector<QRgb> palette = {qRgb(0, 0, 0), qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255)};
    const int w = 8, h = 6;
    // All 48 pixels start as index 1, red, and b starts as a copy, so the two writes below are its
    // only differences.
    std::vector<uint8_t> a(w * h, 1), b = a, c;
    b[2 * w + 3] = 2; // one pixel changes
    b[4 * w + 5] = 3; // and another: the rectangle (3,2)-(5,4)
    // Starting from b confines the third picture's changes to the top row and one corner.
    c = b;
    for (int x = 0; x < w; ++x)
        c[size_t(x)] = 2; // the top row turns green
    c[5 * w + 0] = 0;     // the bottom-left corner takes the transparent index

    const QString path = box.path(QStringLiteral("a.gif"));
    kv::GifWriter writer;
    writer.open(path, w, h, palette);
    writer.addFrame(a.data(), 10);
    writer.addFrame(a.data(), 7); // equal: the first frame stays up 17
    writer.addFrame(b.data(), 10);
    // The 0 names the transparent index for this frame. The corner holding 0 then counts as
    // unchanged, so the rectangle shrinks to the top row, 8x1, instead of reaching down to the
    // corner.
    writer.addFrame(c.data(), 5, 0);
    writer.commit();
    // Four pictures went in, but the repeated one only lengthened the delay of the first.
    EXPECT_EQ(writer.framesWritten(), 3);

    const kvtest::GifRead gif = kvtest::readGif(path);
    ASSERT_TRUE(gif.ok) << gif.error.toStdString();
    EXPECT_EQ(gif.version, QByteArray("GIF89a"));
    EXPECT_EQ(gif.screen, QSize(w, h));
    EXPECT_EQ(gif.loopCount, 0);
    EXPECT_EQ(gif.loopExtensionBefore, 0);
    EXPECT_EQ(gif.globalMap, palette);
    ASSERT_EQ(gif.frames.size(), 3u);
    // What each stored frame should be: its rectangle as x, y, width and height, its delay in
    // hundredths of a second, and its transparent index, with -1 for none. Columns 3 to 5 and rows
    // 2 to 4 make the second rectangle 3x3.
    const struct {
        QRect rect;
        int delay, transparent;
    } expected[] = {{{0, 0, w, h}, 17, -1}, {{3, 2, 3, 3}, 10, 0}, {{0, 0, w, 1}, 5, 0}};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(gif.frames[i].rect, expected[i].rect);
        EXPECT_EQ(gif.frames[i].delay, expected[i].delay);
        EXPECT_EQ(gif.frames[i].transparent, expected[i].transparent);
        // Cropped and transparent frames rely on the picture before staying on the screen; any
        // other disposal would leave holes or old pixels around them.
        EXPECT_EQ(gif.frames[i].disposal, DISPOSE_DO_NOT);
    }
    // In the rectangle the pixels that stay red are transparent (black, the index
    // no change takes).
    EXPECT_EQ(gif.frames[1].raster, (std::vector<uint8_t>{2, 0, 0, 0, 0, 0, 0, 0, 3}));
    // What a player shows: the corner keeps the frame before's red.
    const QImage &last = gif.frames[2].shown;
    EXPECT_EQ(last.pixel(7, 0), palette[2]);
    EXPECT_EQ(last.pixel(0, 5), palette[1]);
    // This green pixel came with the second frame and lies outside the third rectangle, so it
    // shows that frames build up.
    EXPECT_EQ(last.pixel(3, 2), palette[2]);

    QImageReader qt(path);
    EXPECT_EQ(qt.imageCount(), 3);
    EXPECT_EQ(qt.loopCount(), -1); // Qt's word for forever
    EXPECT_EQ(kvtest::ffprobeFrameCount(path), 3);
}

TEST_F(GifFile, IndicesComeBackThroughGiflib)
{
    // Random indices fill the code table many times over (clear codes); one index
    // makes ever longer strings; stripes something between. Palettes of 2 colours up
    // to 256 take the narrowest and the widest codes.
    struct Pattern {
        // The name only labels failures. The function may return any byte; the caller brings it
        // into the palette's range.
        const char *name;
        uint8_t (*at)(int x, int y, uint32_t random);
    };
    const Pattern patterns[] = {
        {"random", [](int, int, uint32_t r) { return uint8_t(r >> 13); }},
        {"constant", [](int, int, uint32_t) { return uint8_t(255); }},
        {"stripes", [](int x, int y, uint32_t r) { return uint8_t((x / 3 + y) + ((r >> 20) % 97 == 0 ? 7 : 0)); }},
    };
    for (const int colors : {2, 3, 16, 200, 256})
        for (const Pattern &pattern : patterns)
            for (const QSize size : {QSize(1, 1), QSize(37, 23), QSize(300, 200)}) {
                SCOPED_TRACE(QStringLiteral("%1 colours, %2, %3x%4")
                                 .arg(colors)
                                 .arg(QLatin1String(pattern.name))
                                 .arg(size.width())
                                 .arg(size.height())
                                 .toStdString());
                std::vector<QRgb> palette;
                for (int i = 0; i < colors; ++i)
                    palette.push_back(qRgb(i, 255 - i, (i * 7) & 0xFF));
                std::vector<uint8_t> px;
                uint32_t seed = 99;
                for (int y = 0; y < size.height(); ++y)
                    for (int x = 0; x < size.width(); ++x) {
                        seed = seed * 1103515245u + 12345u;
                        // The remainder keeps each index inside the palette: the constant 255
                        // becomes 1 with 2 colours, 55 with 200, and stays 255 with 256.
                        px.push_back(uint8_t(pattern.at(x, y, seed) % colors));
                    }
                const QString path = box.path(QStringLiteral("lzw.gif"));
                kv::GifWriter writer;
                writer.open(path, size.width(), size.height(), palette);
                writer.addFrame(px.data(), 4);
                writer.commit();
                const auto gif = kvtest::readGif(path);
                ASSERT_TRUE(gif.ok) << gif.error.toStdString();
                ASSERT_EQ(gif.frames.size(), 1u);
                // A single frame has nothing before it to be cropped against, so the raster must
                // equal the input byte for byte.
                EXPECT_EQ(gif.frames[0].raster, px);
                // Qt's reader gives a second opinion on the largest picture with the full palette
                // only, once for each pattern.
                if (colors == 256 && size.width() == 300) {
                    QImageReader qt(path);
                    const QImage image = qt.read();
                    ASSERT_FALSE(image.isNull()) << qt.errorString().toStdString();
                    EXPECT_EQ(image.convertToFormat(QImage::Format_RGB32), gif.frames[0].shown);
                }
            }
}

TEST_F(GifFile, PixelsThatKeepThePictureAreTransparent)
{
    // Frames of 64x40 where a few pixels change each time: unchanged pixels are
    // stored with the transparent index, changed pixels never take it, and a player
    // shows every frame exactly. With 256 colours all taken by the changes there is
    // no index left and the frame is stored without transparency.
    struct Case {
        const char *name;
        int colors;
        bool changesTakeEveryIndex;
        int expectedTransparent; // -2: any index no change takes
    };
    // 100 colours are padded to 128 entries, so 100 is the first index no pixel can use. 256
    // colours leave no padding, so a free index depends on what the changes take.
    const Case cases[] = {
        {"a padding entry is free", 100, false, 100},
        {"all 256 colours, a few taken", 256, false, -2},
        {"all 256 colours taken", 256, true, -1},
    };
    const int w = 64, h = 40;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<QRgb> palette;
        for (int i = 0; i < c.colors; ++i)
            palette.push_back(qRgb(i, (i * 5) & 0xFF, 255 - i));
        uint32_t seed = 7;
        const auto random = [&seed] {
            seed = seed * 1103515245u + 12345u;
            return seed >> 8;
        };
        std::vector<std::vector<uint8_t>> frames(1, std::vector<uint8_t>(size_t(w * h)));
        for (uint8_t &v : frames[0])
            v = uint8_t(random() % uint32_t(c.colors));
        for (int k = 1; k < 5; ++k) {
            const std::vector<uint8_t> &before = frames.back();
            // A copy is needed because the frame before must stay intact for comparison, both
            // while choosing pixels and in the checks after reading.
            std::vector<uint8_t> next = before;
            // Draws may hit a pixel twice or give it its old value, so at most 60 pixels change.
            // They take at most 60 indices, which leaves some of the 256 free in the second case.
            for (int n = 0; n < 60; ++n)
                next[random() % uint32_t(w * h)] = uint8_t(random() % uint32_t(c.colors));
            if (c.changesTakeEveryIndex) { // a pixel of every index that had another
                std::vector<bool> taken(size_t(w * h));
                for (int i = 0; i < 256; ++i) {
                    // Spreads the 256 pixels over the picture and moves them with each frame: i =
                    // 255 and k = 4 give 2819 % 2560 = 259.
                    size_t at = size_t(i * 9 + k * 131) % taken.size();
                    // Steps past pixels that already hold i, since writing it there would be no
                    // change, and past pixels used in this round, since overwriting one would lose
                    // its index.
                    while (before[at] == i || taken[at])
                        at = (at + 1) % taken.size();
                    next[at] = uint8_t(i);
                    taken[at] = true;
                }
            }
            frames.push_back(next);
        }
        const QString path = box.path(QStringLiteral("t.gif"));
        kv::GifWriter writer;
        writer.open(path, w, h, palette);
        for (const auto &f : frames)
            writer.addFrame(f.data(), 5);
        writer.commit();
        const auto gif = kvtest::readGif(path);
        ASSERT_TRUE(gif.ok) << gif.error.toStdString();
        ASSERT_EQ(gif.frames.size(), frames.size());
        for (size_t k = 0; k < frames.size(); ++k) {
            SCOPED_TRACE(k);
            const kvtest::GifFrameInfo &fr = gif.frames[k];
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    ASSERT_EQ(fr.shown.pixel(x, y), palette[frames[k][size_t(y * w + x)]]) << x << "," << y;
            if (k == 0) {
                // The first frame has no picture under it to keep, so it must be stored without
                // transparency.
                EXPECT_EQ(fr.transparent, -1);
                continue;
            }
            if (c.expectedTransparent == -2)
                EXPECT_GE(fr.transparent, 0);
            else
                EXPECT_EQ(fr.transparent, c.expectedTransparent);
            for (int y = 0; y < fr.rect.height(); ++y)
                for (int x = 0; x < fr.rect.width(); ++x) {
                    // Turns a place in the cropped rectangle into one in the full frame: with the
                    // rectangle at (10,4), its pixel (2,1) is 5 * 64 + 12 = 332.
                    const size_t i = size_t((fr.rect.y() + y) * w + fr.rect.x() + x);
                    const bool kept = frames[k][i] == frames[k - 1][i];
                    const int stored = fr.raster[size_t(y * fr.rect.width() + x)];
                    // Changed and kept pixels follow opposite rules. When no index is free,
                    // transparent is -1: no stored byte can equal it, and kept pixels are not held
                    // to anything here.
                    if (!kept) {
                        ASSERT_NE(stored, fr.transparent) << "a change takes the transparent index";
                    } else if (fr.transparent >= 0) {
                        ASSERT_EQ(stored, fr.transparent) << "an unchanged pixel is not transparent";
                    }
                }
        }
    }
}

TEST_F(GifFile, APaletteIsPaddedToAPowerOfTwo)
{
    // A GIF colour table has a power of two entries, at least 2. The counts cover both exact fits
    // and gaps: 1 becomes 2, 3 becomes 4, 5 becomes 8 and 129 becomes 256.
    for (int n : {1, 2, 3, 5, 129}) {
        SCOPED_TRACE(n);
        std::vector<QRgb> palette;
        for (int i = 0; i < n; ++i)
            palette.push_back(qRgb(i, 255 - i, 7));
        const QString path = box.path(QStringLiteral("p.gif"));
        kv::GifWriter writer;
        writer.open(path, 2, 2, palette);
        // Each pixel uses the last real colour, the one next to the padding, where a palette cut
        // short would show.
        const std::vector<uint8_t> px(4, uint8_t(n - 1));
        writer.addFrame(px.data(), 3);
        writer.commit();
        const auto gif = kvtest::readGif(path);
        ASSERT_TRUE(gif.ok);
        int size = 2;
        while (size < n)
            size *= 2;
        ASSERT_EQ(gif.globalMap.size(), size_t(size));
        // Only the first n entries are compared; which colours fill the rest is left open.
        EXPECT_EQ(std::vector<QRgb>(gif.globalMap.begin(), gif.globalMap.begin() + n), palette);
        EXPECT_EQ(gif.frames[0].shown.pixel(1, 1), palette.back());
    }
}

TEST_F(GifFile, AnimationsTakeThePaletteOfTheFirstFrameWithoutUnusedColours)
{
    const QString path = box.path(QStringLiteral("anim.gif"));
    std::vector<QImage> frames;
    for (int i = 0; i < 4; ++i)
        frames.push_back(photo(64, 48, 3 * i));
    kv::GifAnimation anim(path, 64, 48);
    // The last argument marks the final frame, which is written with its bottom-left colour as the
    // transparent one and is therefore checked apart from the others.
    for (size_t i = 0; i < frames.size(); ++i)
        anim.addFrame(frames[i], 4, i + 1 == frames.size());
    anim.commit();
    const auto gif = kvtest::readGif(path);
    ASSERT_TRUE(gif.ok);
    ASSERT_EQ(gif.frames.size(), 4u);
    // Every colour of the map is taken by the first frame.
    kv::GifColorMap map(anim.palette());
    std::vector<uint8_t> first;
    map.map(frames[0], first);
    // As many different indices as palette entries means that no entry goes unused.
    EXPECT_EQ(std::set<uint8_t>(first.begin(), first.end()).size(), anim.palette().size());
    // Stops before the last frame, whose transparent pixels may show older colours instead of its
    // own.
    for (size_t i = 0; i + 1 < frames.size(); ++i)
        EXPECT_EQ(gif.frames[i].shown, mapped(frames[i], map)) << i;
    EXPECT_GE(kvtest::psnr(frames[1], gif.frames[1].shown), 30.0);
    // The last shows the frame before wherever it has its bottom-left colour.
    const QImage want = mapped(frames[3], map);
    // The bottom-left pixel of a 64x48 picture is (0,47). It is taken after mapping, so its colour
    // is certain to be a palette entry and can be found there.
    const QRgb key = want.pixel(0, 47);
    EXPECT_EQ(gif.frames[3].transparent, int(std::find(anim.palette().begin(), anim.palette().end(), key) -
                                             anim.palette().begin()));
    // Pixels of the key colour must show what the third frame left on the screen, and the others
    // their own mapped colour.
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            ASSERT_EQ(gif.frames[3].shown.pixel(x, y),
                      want.pixel(x, y) == key ? gif.frames[2].shown.pixel(x, y) : want.pixel(x, y))
                << x << "," << y;
    EXPECT_THROW(anim.addFrame(photo(10, 10), 1), kv::Error);
}

TEST_F(GifFile, FailuresAndDiscardsLeaveTheOldFile)
{
    const QString path = box.writeFile(QStringLiteral("old.gif"), QByteArray("old bytes"));
    const std::vector<QRgb> palette = {qRgb(1, 2, 3), qRgb(4, 5, 6)};
    const std::vector<uint8_t> px(16, 1);
    {
        kv::GifWriter writer;
        writer.open(path, 4, 4, palette);
        writer.addFrame(px.data(), 1);
        // Giving up after a frame was added must leave the bytes already at this path as they
        // were.
        writer.discard();
    }
    {
        kv::GifWriter writer; // never committed
        writer.open(path, 4, 4, palette);
        writer.addFrame(px.data(), 1);
    }
    EXPECT_EQ(kvtest::Sandbox::readFile(path), QByteArray("old bytes"));
    // Checks the folder as well as the contents: neither writer may leave a second file beside the
    // old one.
    EXPECT_EQ(QDir(box.path(QString())).entryList(QDir::Files), QStringList{"old.gif"});

    // A folder that is not there, and a folder in the file's place.
    QDir().mkpath(box.path(QStringLiteral("dir.gif")));
    for (const QString &bad : {box.path(QStringLiteral("gone/x.gif")), box.path(QStringLiteral("dir.gif"))}) {
        kv::GifWriter writer;
        // All three calls stand inside the try because the test does not fix which of them reports
        // the bad path, only that one does before commit() returns.
        try {
            writer.open(bad, 4, 4, palette);
            writer.addFrame(px.data(), 1);
            writer.commit();
            ADD_FAILURE() << "written: " << bad.toStdString();
        } catch (const kv::Error &e) {
            EXPECT_FALSE(e.message().isEmpty());
        }
        // A failed writer must not stay open, whichever step failed.
        EXPECT_FALSE(writer.isOpen());
    }
    // The folder must survive the attempt to put a file in its place.
    EXPECT_TRUE(QFileInfo(box.path(QStringLiteral("dir.gif"))).isDir());
}
