// The wallpaper file, the small bitmap routines, the colour blends and the resized
// JPEG of a build's preview.
#include "engine/uGraphicUtil.h"
#include "platform/core/Error.h"
#include "platform/core/Registry.h"
#include "support/Sandbox.h"
#include "support/WallpaperTools.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QImage>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <climits>

namespace {

// Every test gets a new fixture object, so the picture, the sandbox and the list of commands start
// afresh and no test sees what another one left.
class Wallpaper : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The three channels differ, so a file written with red and blue exchanged would fail the
        // pixel comparison after reading it back.
        picture = QImage(32, 24, QImage::Format_RGB32);
        picture.fill(qRgb(1, 2, 3));
    }
    static void desktop(const char *name) { kvtest::WallpaperTools::desktop(name); }

    kvtest::Sandbox sandbox;
    kvtest::WallpaperTools tools;
    // This refers into tools, so tools has to stay declared above it: members are initialised in
    // the order of their declaration.
    std::vector<kv::TWallpaperCommand> &commands = tools.commands;
    QImage picture;
};

TEST_F(Wallpaper, FileAndTileValueWithoutASupportedDesktop)
{
    desktop("");
    const QString file = sandbox.path("Windows/wall.bmp");
    QString note;
    // False does not mean that nothing happened. The bitmap and the registry value are both
    // written, no command is sent, and the note tells the caller how far it got.
    EXPECT_FALSE(SetWallpaper(picture, file, &note));
    EXPECT_TRUE(commands.empty());
    EXPECT_TRUE(note.contains(QLatin1String("only the file was written"))) << note.toStdString();
    QImage back(file, "BMP");
    ASSERT_EQ(back.size(), QSize(32, 24));
    EXPECT_EQ(back.pixel(5, 5), qRgb(1, 2, 3));
    // The value is stored as the text 0, not as a number. Comparing with an optional makes an
    // absent value fail instead of passing for an empty one.
    EXPECT_EQ(kv::registryRead(QString::fromLatin1(kv::kDesktopKey), QStringLiteral("TileWallpaper")),
              std::optional<QString>(QStringLiteral("0")));
    // an existing file is replaced
    picture.fill(qRgb(9, 9, 9));
    SetWallpaper(picture, file);
    EXPECT_EQ(QImage(file, "BMP").pixel(0, 0), qRgb(9, 9, 9));
}

TEST_F(Wallpaper, UnwritableTargetRaises)
{
    // With a desktop named, the empty command list at the end shows that both failures come before
    // anything is sent to the desktop.
    desktop("GNOME");
    EXPECT_THROW(SetWallpaper(picture, sandbox.path("missing/folder/w.bmp")), kv::Error);
    EXPECT_THROW(SetWallpaper(QImage(), sandbox.path("w.bmp")), kv::Error);
    EXPECT_TRUE(commands.empty());
}

TEST(BitmapRoutines, SetBitmapFormatAndColorDepth)
{
    QImage bmp(4, 4, QImage::Format_RGB32);
    bmp.fill(qRgb(255, 0, 0));
    // The old pixels keep their places at the top left and are not stretched. From 4 x 4 to 6 x 2,
    // pixel (3, 1) lies inside the old area and stays red, while (5, 0) lies past the old width of
    // 4 and becomes black.
    SetBitmapFormat(bmp, 6, 2, QImage::Format_RGB888);
    EXPECT_EQ(bmp.size(), QSize(6, 2));
    EXPECT_EQ(bmp.format(), QImage::Format_RGB888);
    EXPECT_EQ(bmp.pixel(3, 1), qRgb(255, 0, 0));
    EXPECT_EQ(bmp.pixel(5, 0), qRgb(0, 0, 0));

    // A null image is accepted too and becomes a black one of the asked size.
    QImage none;
    SetBitmapFormat(none, 3, 3, QImage::Format_RGB32);
    EXPECT_EQ(none.size(), QSize(3, 3));
    EXPECT_EQ(none.pixel(2, 2), qRgb(0, 0, 0));

    EXPECT_EQ(GetColorDepth(nullptr), 16);
    const QImage rgb32(2, 2, QImage::Format_RGB32);
    EXPECT_EQ(GetColorDepth(&rgb32), 32);
    const QImage rgb16(2, 2, QImage::Format_RGB16);
    EXPECT_EQ(GetColorDepth(&rgb16), 16);
    // Without an argument only a positive depth is asked for; no exact number is expected, unlike
    // in the calls above.
    EXPECT_GT(GetColorDepth(), 0);
}

using Vcl::TColor;

// Red goes into the lowest byte and blue into the third, the reverse of Qt's qRgb: rgb(12, 200,
// 99) is 0x63C80C. Nothing is masked, so each argument must lie in 0..255 or it spills into the
// next channel.
TColor rgb(int r, int g, int b)
{
    return TColor(qint32(r | (g << 8) | (b << 16)));
}

TEST(ColourBlends, ShadeColor)
{
    struct Row {
        const char *name;
        TColor c1, c2;
        int percent;
        TColor expected;
    };
    // The button colour is looked up at run time and rebuilt as a plain value, so the last row
    // holds whatever colour the system colour resolves to.
    const TColor btnFace = rgb(Vcl::toQColor(TColor::clBtnFace).red(), Vcl::toQColor(TColor::clBtnFace).green(),
                               Vcl::toQColor(TColor::clBtnFace).blue());
    // For each channel the distances from 255 are added, the first colour's scaled by the
    // percentage and the second's taken whole, and the sum is subtracted from 255. White has
    // distance 0, so its percentage has no effect. The huge percentage gives 255 * 2000000000,
    // which does not fit in 32 bits, so the product needs a wider type before the result is
    // limited.
    const Row rows[] = {
        {"white leaves the colour, 0 %", TColor::clWhite, rgb(12, 200, 99), 0, rgb(12, 200, 99)},
        {"white leaves the colour, 100 %", TColor::clWhite, rgb(12, 200, 99), 100, rgb(12, 200, 99)},
        {"white leaves the colour, 250 %", TColor::clWhite, rgb(12, 200, 99), 250, rgb(12, 200, 99)},
        {"black over white at 100 % is black", TColor::clBlack, TColor::clWhite, 100, TColor::clBlack},
        {"black over white at 50 % is 128", TColor::clBlack, TColor::clWhite, 50, rgb(128, 128, 128)},
        // r: 255 - (127*30 + 55*100) div 100 = 162; g: 255 - (191*30 + 155*100) div 100 = 43;
        // b: 255 - (223*30 + 205*100) div 100 = -16, limited to 0. Channels stay in their places.
        {"each channel on its own, limited below", rgb(128, 64, 32), rgb(200, 100, 50), 30, rgb(162, 43, 0)},
        {"above 100 % stays at 0", TColor::clBlack, TColor::clWhite, 300, TColor::clBlack},
        {"below 0 % stays at 255", TColor::clBlack, TColor::clWhite, -50, TColor::clWhite},
        {"huge percentages stay in range", TColor::clBlack, rgb(10, 20, 30), 2'000'000'000, TColor::clBlack},
        {"system colours are resolved", TColor::clWhite, TColor::clBtnFace, 40, btnFace},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        // Comparing the whole 32-bit values makes the top byte count as well as the three
        // channels.
        EXPECT_EQ(qint32(ShadeColor(r.c1, r.c2, r.percent)), qint32(r.expected));
    }
    // The division truncates towards zero: -255 div 100 is -2, not -3.
    EXPECT_EQ(ShadeChannel(0, 255, -1), 257);
    // ShadeChannel does not limit its result, as the 257 above shows. The limit to 0..255 appears
    // only in what ShadeColor returns, so other callers of ShadeChannel must expect values outside
    // a byte.
    EXPECT_EQ(ShadeChannel(0, 255, 50), 128);
}

TEST(ColourBlends, BlendColor)
{
    // The percentage is the share of the first colour: 80 % black and 20 % white give 255 * 20 /
    // 100 = 51. So 100 returns the first colour and 0 the second, and shares outside that range
    // end at black or white here instead of wrapping round.
    EXPECT_EQ(qint32(BlendColor(TColor::clBlack, TColor::clWhite, 80)), qint32(rgb(51, 51, 51)));
    EXPECT_EQ(qint32(BlendColor(rgb(10, 20, 30), rgb(200, 150, 100), 100)), qint32(rgb(10, 20, 30)));
    EXPECT_EQ(qint32(BlendColor(rgb(10, 20, 30), rgb(200, 150, 100), 0)), qint32(rgb(200, 150, 100)));
    EXPECT_EQ(qint32(BlendColor(TColor::clBlack, TColor::clWhite, 150)), qint32(TColor::clBlack));
    EXPECT_EQ(qint32(BlendColor(TColor::clBlack, TColor::clWhite, -150)), qint32(TColor::clWhite));
}

class ResizedJpeg : public ::testing::Test {
protected:
    kvtest::Sandbox sandbox;

    // 640 x 480: the left half red, the right half blue, in the given format.
    QString picture(const QString &name, const char *format)
    {
        QImage img(640, 480, QImage::Format_RGB32);
        img.fill(qRgb(220, 20, 20));
        for (int y = 0; y < 480; ++y)
            for (int x = 320; x < 640; ++x)
                img.setPixel(x, y, qRgb(20, 20, 220));
        // The picture is encoded in memory and then written under the given name, because the
        // tests need names whose suffix does not match the content.
        QByteArray bytes;
        QBuffer buf(&bytes);
        buf.open(QIODevice::WriteOnly);
        img.save(&buf, format);
        return sandbox.writeFile(name, bytes);
    }
};

TEST_F(ResizedJpeg, WritesExactlyTheAskedSizeAsJpeg)
{
    // The format is told by the content: a PNG under a .bmp name still reads.
    for (const auto &[name, format] : {std::pair{"in/pic.jpg", "JPEG"}, std::pair{"in/pic.bmp", "PNG"},
                                       std::pair{"in/pic.gif", "BMP"}}) {
        SCOPED_TRACE(name);
        const QString source = picture(QString::fromLatin1(name), format);
        // All rounds share one target, so the second and third also show that an existing preview
        // is replaced.
        const QString target = sandbox.path("out/preview.jpg");
        QDir().mkpath(sandbox.path("out"));
        // The source is 4 to 3, which at this width would be 152 x 114. A routine that kept the
        // proportions would therefore miss the asked height.
        SaveResizedJpeg(source, target, 152, 112);
        QImageReader reader(target);
        EXPECT_EQ(reader.format(), QByteArray("jpeg"));
        const QImage out = reader.read();
        ASSERT_EQ(out.size(), QSize(152, 112));
        // Stretched, not cut: each half stays on its side.
        EXPECT_GT(qRed(out.pixel(20, 56)), 180);
        // The colour edge lands at column 76, and columns 20 and 130 are well away from its blur.
        // A plain cut of the top left corner would be red at column 130 too. The bounds 180 and 80
        // leave room for JPEG loss around the written 220 and 20.
        EXPECT_LT(qBlue(out.pixel(20, 56)), 80);
        EXPECT_GT(qBlue(out.pixel(130, 56)), 180);
        EXPECT_LT(qRed(out.pixel(130, 56)), 80);
    }
}

TEST_F(ResizedJpeg, Failures)
{
    // One valid source serves the last two rows, so only the target or the size can be the reason
    // for their failure.
    const QString good = picture("pic.jpg", "JPEG");
    const QString notPicture = sandbox.writeFile("notes.jpg", "these are not the bytes of a picture");
    // A folder at the target's path cannot be replaced by a file, for root neither.
    QDir().mkpath(sandbox.path("taken.jpg"));
    struct Row {
        const char *name;
        QString source, target;
        int w, h;
    };
    const Row rows[] = {
        {"missing source", sandbox.path("missing.jpg"), sandbox.path("a.jpg"), 152, 112},
        {"not a picture", notPicture, sandbox.path("b.jpg"), 152, 112},
        {"target cannot be written", good, sandbox.path("taken.jpg"), 152, 112},
        {"no pixels asked", good, sandbox.path("c.jpg"), 0, 112},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_THROW(SaveResizedJpeg(r.source, r.target, r.w, r.h), kv::Error);
        // The folder is left out because QFile::exists is true for folders as well. For the other
        // rows the failure must leave no file behind.
        if (r.target != sandbox.path("taken.jpg")) {
            EXPECT_FALSE(QFile::exists(r.target));
        }
    }
    EXPECT_TRUE(QFileInfo(sandbox.path("taken.jpg")).isDir());
}

} // namespace

// The rule for TColor holds for QColor arguments as well, and the results are compared as QColor.
TEST(ShadeColor, DarkensTheSecondColourByTheFirstOnesDarkness)
{
    const QColor white(255, 255, 255);
    const QColor black(0, 0, 0);
    const QColor teal(10, 128, 200);
    // White has no darkness: the second colour comes back for every percentage.
    for (int p : {-300, 0, 37, 100, 250})
        EXPECT_EQ(ShadeColor(white, teal, p), teal) << p;
    struct Case {
        QColor first, second;
        int percent;
        QColor expected;
    };
    // Over white at 100 % the first colour comes back exactly: red 10 gives 255 - (245 * 100) div
    // 100 = 10. A negative percentage brightens: black over teal at -100 gives red 255 - (-25500 +
    // 24500) div 100 = 265, which is limited to 255.
    const Case cases[] = {
        {black, white, 100, black},
        {black, white, 50, QColor(128, 128, 128)}, // 255 - 12750 div 100
        {black, white, 10, QColor(230, 230, 230)},
        {QColor(10, 36, 106), white, 100, QColor(10, 36, 106)},
        // Truncation toward zero: 255 - (245 * 3 + 0) div 100 = 255 - 7.
        {QColor(10, 10, 10), white, 3, QColor(248, 248, 248)},
        // Out-of-range percentages stay within 0..255, also far beyond 32 bits.
        {black, white, 1000, black},
        {black, teal, -100, white},
        {black, white, INT_MAX, black},
        {black, white, INT_MIN, white},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.percent);
        EXPECT_EQ(ShadeColor(c.first, c.second, c.percent), c.expected);
    }
    EXPECT_EQ(ShadeChannel(0, 255, 50), 128);
}
