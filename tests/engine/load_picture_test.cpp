// A new picture for a project from a picture file: the format it takes, the mask it
// gets or keeps, and the pictures it refuses without changing anything.
#include "engine/uKVProject.h"
#include "platform/core/Error.h"
#include "support/Sandbox.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

QImage gradient(int w, int h)
{
    // Up to 256 x 256 each pixel has a colour of its own, so a shifted or mirrored picture shows
    // at any sampled point.
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qRgb(x % 256, y % 256, 100));
    return img;
}

// A project as the studio holds one after opening a file.
void fillOpened(TProject &p, int w, int h)
{
    p.Picture = gradient(w, h);
    p.Mask = QImage(w, h, QImage::Format_RGB32);
    p.Mask.fill(0u);
    // One painted pixel is enough to tell a kept mask from a newly made black one. It requires a
    // picture of at least 4 x 3.
    p.Mask.setPixel(3, 2, MaskColors[1]);
    p.Title = QStringLiteral("Lake");
    p.Description = QStringLiteral("calm");
    p.FileName = QStringLiteral("/somewhere/Lake.kvp");
    // The flag starts as true so that the tests can see whether LoadPicture clears it. The wave,
    // weather and sound values below serve the same purpose for settings that must survive.
    p.HasFile = true;
    p.Loaded = true;
    p.WaveParams[2].Amplitude = 9;
    p.Weather.Kind = 1;
    SetSoundFileName(p.Sounds[0], QStringLiteral("Birds.wav"));
}

class LoadPicture : public ::testing::Test {
protected:
    kvtest::Sandbox box;
};

} // namespace

TEST_F(LoadPicture, EveryReadableFormatBecomesThe32BitPictureWithABlackMask)
{
    const QImage source = gradient(64, 48);
    QImage indexed = source.convertToFormat(QImage::Format_Indexed8);
    QImage withAlpha = source.convertToFormat(QImage::Format_ARGB32);
    // The hidden colour is white on purpose: simply dropping the alpha would leave a white pixel,
    // while black is expected. The point is therefore not among the exact samples below, which are
    // all opaque.
    withAlpha.setPixel(0, 0, qRgba(255, 255, 255, 0)); // fully transparent
    struct Row {
        const char *name;
        QImage image;
        const char *format;
        bool exact; // lossless: every pixel as written
    } const rows[] = {
        {"a 24-bit bitmap", source.convertToFormat(QImage::Format_RGB888), "BMP", true},
        {"an 8-bit paletted bitmap", indexed, "BMP", true},
        {"a JPEG", source, "JPG", false},
        {"a PNG with transparency", withAlpha, "PNG", true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const QString file = box.path(QStringLiteral("pics/") + row.name + u'.' + QLatin1String(row.format));
        QDir().mkpath(box.path(QStringLiteral("pics")));
        ASSERT_TRUE(row.image.save(file, row.format));
        TProject p;
        // The project starts at 8 x 6 with a painted mask, so both the new size and the blackness
        // of the mask must come from the load.
        fillOpened(p, 8, 6);
        p.LoadPicture(file, true);
        EXPECT_EQ(p.Picture.format(), QImage::Format_RGB32);
        EXPECT_EQ(p.Picture.size(), QSize(64, 48));
        EXPECT_EQ(p.Mask.size(), QSize(64, 48));
        EXPECT_EQ(p.Mask.format(), QImage::Format_RGB32);
        // The top byte of RGB32 carries no colour and is masked away. ASSERT ends at the first
        // wrong pixel instead of reporting up to 3072 of them.
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x)
                ASSERT_EQ(p.Mask.pixel(x, y) & 0xFFFFFFu, 0u) << x << "," << y;
        if (row.exact) {
            // The reference is the image as saved, not the gradient, because the conversion to a
            // palette may already have changed colours.
            const QImage expected = row.image.convertToFormat(QImage::Format_RGB32);
            for (const QPoint q : {QPoint(1, 1), QPoint(63, 47), QPoint(30, 20)})
                EXPECT_EQ(p.Picture.pixel(q) & 0xFFFFFFu, expected.pixel(q) & 0xFFFFFFu) << q.x() << "," << q.y();
        }
        if (QLatin1String(row.format) == QLatin1String("PNG")) {
            EXPECT_EQ(p.Picture.pixel(0, 0) & 0xFFFFFFu, 0u) << "a transparent pixel comes out black";
        }
        // HasFile is cleared while FileName keeps the old path, so a path alone does not tell that
        // the project still matches a file.
        EXPECT_FALSE(p.HasFile);
        EXPECT_TRUE(p.Loaded);
        // Everything but the picture and its mask stays.
        EXPECT_EQ(p.Title, QStringLiteral("Lake"));
        EXPECT_EQ(p.FileName, QStringLiteral("/somewhere/Lake.kvp"));
        EXPECT_EQ(p.WaveParams[2].Amplitude, 9);
        EXPECT_EQ(p.Weather.Kind, 1);
        EXPECT_EQ(SoundFileName(p.Sounds[0]), QStringLiteral("Birds.wav"));
    }
}

TEST_F(LoadPicture, ASameSizePictureKeepsThePaintedMask)
{
    TProject p;
    fillOpened(p, 8, 6);
    // The copy holds its own pixels, so a change made to the project's mask cannot also reach the
    // reference.
    const QImage mask = p.Mask.copy();
    QImage white(8, 6, QImage::Format_RGB32);
    white.fill(Qt::white);
    const QString file = box.path(QStringLiteral("white.bmp"));
    ASSERT_TRUE(white.save(file, "BMP"));
    // With false no new mask is made, which is only accepted when the sizes agree; here both are 8
    // x 6.
    p.LoadPicture(file, false);
    EXPECT_EQ(p.Mask, mask);
    EXPECT_EQ(p.Picture.pixel(5, 5) & 0xFFFFFFu, 0xFFFFFFu);
    EXPECT_FALSE(p.HasFile);
}

TEST_F(LoadPicture, RefusedPicturesChangeNothing)
{
    // One column more than the project's 8 x 6 is enough for a refusal when the mask is to be
    // kept. With a new mask a different size is accepted, as the 64 x 48 pictures above show.
    const QString other = box.path(QStringLiteral("other.bmp"));
    ASSERT_TRUE(gradient(9, 6).save(other, "BMP"));
    // The bytes begin as a JPEG does but no picture follows, so the refusal has to come from
    // decoding and not from the name or the first bytes.
    const QString broken = box.writeFile(QStringLiteral("broken.jpg"), QByteArray("\xFF\xD8\xFF\xE0 not really", 15));
    struct Row {
        const char *name;
        QString file;
        bool createMask;
        const char *messageHolds;
    } const rows[] = {
        {"another size without a new mask", other, false, "does not have the size"},
        {"a file that does not decode", broken, true, "cannot be read"},
        {"a missing file", box.path(QStringLiteral("gone.bmp")), true, "cannot be read"},
        {"a folder", box.path(QString()), true, "cannot be read"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        TProject p;
        fillOpened(p, 8, 6);
        const QImage picture = p.Picture.copy();
        const QImage mask = p.Mask.copy();
        try {
            p.LoadPicture(row.file, row.createMask);
            // This does not end the test, so the checks for an unchanged project still run after a
            // wrongly accepted file.
            ADD_FAILURE() << "accepted";
        } catch (const kv::Error &e) {
            // The message must name the file as well as the reason, so the user can tell which
            // picture was refused.
            EXPECT_TRUE(e.message().contains(row.file)) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QLatin1String(row.messageHolds))) << e.message().toStdString();
        }
        EXPECT_EQ(p.Picture, picture);
        EXPECT_EQ(p.Mask, mask);
        // The flag may only be cleared once the new picture is in place; a refused load leaves the
        // project tied to its file.
        EXPECT_TRUE(p.HasFile);
    }
}

TEST_F(LoadPicture, ASaveAfterALoadedFileWritesTheNewPicture)
{
    // A project read from a file keeps its JPEG bytes for the next save; a new
    // picture of the same size must not be written back as those bytes.
    TProject first;
    fillOpened(first, 32, 24);
    // Blue and yellow are opposites in every channel, so old bytes written back would fail all
    // three colour checks at the end, even with JPEG loss.
    first.Picture.fill(qRgb(0, 0, 255));
    const QString path = box.path(QStringLiteral("blue.kvp"));
    first.SaveToFile(path);

    TProject p;
    // The project has to come from a file, since only then does it hold JPEG bytes that could be
    // reused.
    ASSERT_TRUE(p.LoadFromFile(path));
    QImage yellow(32, 24, QImage::Format_RGB32);
    yellow.fill(qRgb(255, 255, 0));
    const QString file = box.path(QStringLiteral("yellow.bmp"));
    ASSERT_TRUE(yellow.save(file, "BMP"));
    p.LoadPicture(file, false);
    p.SaveToFile(path);

    TProject back;
    ASSERT_TRUE(back.LoadFromFile(path));
    const QRgb c = back.Picture.pixel(16, 12);
    EXPECT_GT(qRed(c), 200);
    EXPECT_GT(qGreen(c), 200);
    EXPECT_LT(qBlue(c), 60);
    // The painted pixel went through two saves, two loads and the change of picture, so the mask
    // is kept independently of the JPEG data.
    EXPECT_EQ(back.Mask.pixel(3, 2) & 0xFFFFFFu, MaskColors[1]);
}
