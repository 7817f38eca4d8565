// The picture inside a project file: an unchanged picture goes back to the file
// with the JPEG bytes it came from and only a changed one is encoded again; large
// pictures save and load, pictures above the bound are refused by the writer and
// the reader alike; and a failed load tells why it failed.
#include "engine/uFileIO.h"
#include "engine/uKVProject.h"
#include "engine/uResizer.h"
#include "platform/core/Error.h"
#include "support/ProjectBytes.h"
#include "support/Sandbox.h"

#include <QBuffer>
#include <QDir>
#include <QImageReader>
#include <QFile>
#include <QPainter>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Fine detail everywhere, so that every JPEG encoding loses something.
QImage detailedPicture(int w, int h)
{
    // The image starts uninitialised, so the loops must write all its pixels. The alpha byte is
    // forced to 0xFF, as Format_RGB32 expects.
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        // The scan line is fetched once per row, since rows are addressed through the image's own
        // line stride and scanLine() checks for shared data on each call.
        auto *row = reinterpret_cast<uint32_t *>(img.scanLine(y));
        for (int x = 0; x < w; ++x)
            row[x] = 0xFF000000u | uint32_t(qRgb((x * 37 + y * 11) % 256, (x * y) % 256, ((x ^ y) * 5) % 256));
    }
    return img;
}

// Gives the project a picture and a mask of the same size: white above, blue from two thirds of
// the height down. At a height of 240, waterTop is 160 and the lowest 80 rows are blue.
void fillProject(TProject &p, const QImage &picture)
{
    p.Picture = picture;
    p.Mask = QImage(picture.size(), QImage::Format_RGB32);
    p.Mask.fill(0xFFFFFFFFu);
    const int waterTop = picture.height() * 2 / 3;
    // The temporary painter ends with this statement, so the mask has no active painter when it is
    // saved.
    QPainter(&p.Mask).fillRect(0, waterTop, picture.width(), picture.height() - waterTop, QColor(0, 0, 255));
    p.WaveParams[0] = TWaveParam{6, 12, 30, 0, 1, 1, 0, 0, 360, 0, 0, 0, {0, 0}};
    p.Title = QStringLiteral("Harbour");
}

// The project lives only inside this function, so whatever a test loads later can come from
// nothing but the file. A file already under that name in the sandbox is written over.
QString saveNew(const kvtest::Sandbox &box, const QString &name, const QImage &picture)
{
    TProject p;
    fillProject(p, picture);
    const QString path = box.path(name);
    p.SaveToFile(path);
    return path;
}

class ProjectPicture : public ::testing::Test {
protected:
    // GoogleTest builds the fixture anew for each test, so file names may repeat between tests.
    kvtest::Sandbox box;
};

// ------------------------------------------------------------ re-saving

TEST_F(ProjectPicture, FiveLoadSaveCyclesWriteTheSameFile)
{
    const QString path = saveNew(box, "cycle.kvp", detailedPicture(320, 240));
    // Every cycle is compared with this first save, not with the one before it, so small changes
    // cannot add up unnoticed.
    const QByteArray first = kvtest::Sandbox::readFile(path);
    for (int cycle = 1; cycle <= 5; ++cycle) {
        TProject p;
        ASSERT_TRUE(p.LoadFromFile(path));
        EXPECT_TRUE(p.PictureUnchangedSinceLoad());
        p.Save();
        // This has to be an ASSERT: once the file differs, later cycles would start from other
        // bytes and their results would mean nothing.
        ASSERT_EQ(kvtest::Sandbox::readFile(path), first) << "cycle " << cycle;
    }
}

TEST_F(ProjectPicture, OnlyAChangedPictureIsEncodedAgain)
{
    const QString source = saveNew(box, "source.kvp", detailedPicture(320, 240));
    // The spans hold the offset and size of each JPEG within the file, so they have to be applied
    // to the same bytes they were found in.
    const kvtest::ProjectJpegs stored = kvtest::projectJpegs(kvtest::Sandbox::readFile(source));
    const QByteArray storedPicture = stored.picture.of(kvtest::Sandbox::readFile(source));
    const QByteArray storedThumbnail = stored.thumbnail.of(kvtest::Sandbox::readFile(source));

    // Kept expects both stored JPEGs back, and PictureEncoded expects both made anew, as the
    // thumbnail follows the picture. ThumbnailRemade expects the picture's bytes kept and only the
    // thumbnail made anew.
    enum Expect { Kept, PictureEncoded, ThumbnailRemade };
    struct Row {
        const char *name;
        std::function<void(TProject &)> change;
        Expect expect;
    };
    const Row rows[] = {
        {"nothing", [](TProject &) {}, Kept},
        {"title, mask and waves",
         [](TProject &p) {
             p.Title = QStringLiteral("Other");
             p.Mask.setPixel(0, 0, 0xFFFF00FFu);
             p.WaveParams[0].Speed = 77;
         },
         Kept},
        {"a copy of the picture edited",
         [](TProject &p) {
             // QImage shares its pixels until one side is written to. setPixel therefore detaches
             // the copy, and the project's picture stays as it was loaded.
             QImage copy = p.Picture;
             copy.setPixel(3, 3, 0xFF123456u);
         },
         Kept},
        {"the picture only read", [](TProject &p) { (void)p.Picture.constScanLine(5)[0]; }, Kept},
        {"one pixel set", [](TProject &p) { p.Picture.setPixel(3, 3, 0xFFFF0000u); }, PictureEncoded},
        {"painted on", [](TProject &p) { QPainter(&p.Picture).fillRect(0, 0, 9, 9, Qt::red); }, PictureEncoded},
        {"written through a scan line",
         [](TProject &p) { reinterpret_cast<uint32_t *>(p.Picture.scanLine(7))[7] = 0xFF00FF00u; }, PictureEncoded},
        {"replaced by a new image of the same pixels", [](TProject &p) { p.Picture = p.Picture.copy(); },
         PictureEncoded},
        {"resized", [](TProject &p) { ResizeProject(false, p, 160, 120); }, PictureEncoded},
        {"thumbnail replaced",
         [](TProject &p) {
             // The white image is not what gets stored: the check below expects a thumbnail made
             // from the picture again.
             p.Thumbnail = QImage(80, 60, QImage::Format_RGB32);
             p.Thumbnail.fill(Qt::white);
         },
         ThumbnailRemade},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        TProject p;
        // Each row starts from the untouched source and saves to another path, so no row sees the
        // change of the row before.
        ASSERT_TRUE(p.LoadFromFile(source));
        r.change(p);
        const QString out = box.path("out.kvp");
        p.SaveToFile(out);
        const QByteArray written = kvtest::Sandbox::readFile(out);
        const kvtest::ProjectJpegs j = kvtest::projectJpegs(written);
        const QByteArray picture = j.picture.of(written);
        const QByteArray thumbnail = j.thumbnail.of(written);
        if (r.expect == PictureEncoded) {
            // This holds even for the row with the same pixels, because the detailed picture loses
            // something in each encoding. Decoding and encoding it again cannot give the old
            // bytes.
            EXPECT_NE(picture, storedPicture);
            EXPECT_EQ(picture, EncodeJpeg(p.Picture, 90));
        } else {
            EXPECT_EQ(picture, storedPicture);
        }
        if (r.expect == Kept) {
            EXPECT_EQ(thumbnail, storedThumbnail);
        } else {
            EXPECT_EQ(thumbnail, EncodeJpeg(MakeThumbnail(p.Picture), 50));
        }

        TProject back;
        ASSERT_TRUE(back.LoadFromFile(out));
        EXPECT_EQ(back.Picture.size(), p.Picture.size());
    }
}

TEST_F(ProjectPicture, KeptBytesBelongToTheFileTheyCameFrom)
{
    const QString a = saveNew(box, "a.kvp", detailedPicture(64, 48));
    const QString b = saveNew(box, "b.kvp", detailedPicture(48, 64).mirrored(true, false));
    const QByteArray bBytes = kvtest::Sandbox::readFile(b);

    TProject p;
    ASSERT_TRUE(p.LoadFromFile(a));
    // The second load goes into the same object without clearing it, so anything kept from the
    // first file would show in the copy. The two pictures also differ in shape, 64 x 48 against 48
    // x 64.
    ASSERT_TRUE(p.LoadFromFile(b));
    p.SaveToFile(box.path("copy.kvp"));
    EXPECT_EQ(kvtest::Sandbox::readFile(box.path("copy.kvp")), bBytes);

    // After a failed load nothing of the former file can come back.
    ASSERT_TRUE(p.LoadFromFile(a));
    EXPECT_FALSE(p.LoadFromFile(box.writeFile("bad.kvp", "KV060697 and nothing")));
    p.Picture = detailedPicture(64, 48);
    // The failed load has emptied the picture, so the project gets a new picture and a mask of
    // matching size before it can be saved.
    p.Mask = QImage(64, 48, QImage::Format_RGB32);
    p.Mask.fill(0xFF000000u);
    p.SaveToFile(box.path("fresh.kvp"));
    const QByteArray fresh = kvtest::Sandbox::readFile(box.path("fresh.kvp"));
    EXPECT_EQ(kvtest::projectJpegs(fresh).picture.of(fresh), EncodeJpeg(p.Picture, 90));
}

TEST_F(ProjectPicture, GreyPictureOfAnotherWriterLoadsAndGoesBackAsItWas)
{
    // Another writer may store a one-channel JPEG; it loads as a 32-bit picture and
    // a save keeps its bytes.
    QByteArray file = kvtest::Sandbox::readFile(saveNew(box, "colour.kvp", detailedPicture(64, 48)));
    const QImage grey = detailedPicture(64, 48).convertToFormat(QImage::Format_Grayscale8);
    {
        QByteArray oneChannel;
        QBuffer buffer(&oneChannel);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(grey.save(&buffer, "JPEG", 75));
        // Closing and opening again puts the read position back to the start of the JPEG.
        buffer.close();
        buffer.open(QIODevice::ReadOnly);
        // Makes sure the encoder really wrote one channel; with a colour JPEG the rest of the test
        // would prove nothing.
        ASSERT_EQ(QImageReader(&buffer, "JPEG").imageFormat(), QImage::Format_Grayscale8);
        const kvtest::JpegSpan span = kvtest::projectJpegs(file).picture;
        // A four-byte length stands right before the JPEG data, so both are replaced together. For
        // data at offset 100, the length fills bytes 96 to 99. Zeros hold its place until the next
        // line writes the new size.
        file.replace(span.offset - 4, 4 + span.size, QByteArray(4, '\0') + oneChannel);
        // The offset found before the replacement is still right, as nothing in front of the
        // length has moved. The length is stored with its low byte first.
        qToLittleEndian<int32_t>(int32_t(oneChannel.size()), file.data() + span.offset - 4);
    }
    const QString path = box.writeFile("grey.kvp", file);
    TProject p;
    ASSERT_TRUE(p.LoadFromFile(path));
    EXPECT_EQ(p.Picture.format(), QImage::Format_RGB32);
    EXPECT_EQ(p.Picture.size(), QSize(64, 48));
    const QRgb c = p.Picture.pixel(10, 10);
    EXPECT_EQ(qRed(c), qGreen(c));
    EXPECT_EQ(qGreen(c), qBlue(c));
    p.Save();
    EXPECT_EQ(kvtest::Sandbox::readFile(path), file);
}

// ------------------------------------------------------------ large pictures

TEST_F(ProjectPicture, PictureOfFortyFiveMegapixelsSavesAndLoadsBack)
{
    // A plain colour compresses to little; the bitmaps still take 180 MB each.
    const int w = 8256, h = 5504;
    const QString path = box.path("big.kvp");
    {
        // The inner block frees this project and its bitmaps before the load needs memory for its
        // own.
        TProject p;
        QImage picture(w, h, QImage::Format_RGB32);
        ASSERT_FALSE(picture.isNull());
        picture.fill(qRgb(40, 90, 160));
        fillProject(p, picture);
        p.SaveToFile(path);
    }
    const QByteArray saved = kvtest::Sandbox::readFile(path);
    TProject p;
    const TLoadOutcome outcome = p.TryLoadFromFile(path);
    ASSERT_TRUE(outcome.ok()) << outcome.message.toStdString();
    EXPECT_EQ(p.Picture.size(), QSize(w, h));
    EXPECT_EQ(p.Mask.size(), QSize(w, h));
    // The last pixel of the last row shows that the picture was decoded to its end. JPEG is lossy,
    // hence the tolerance of 3 per channel.
    const QRgb c = p.Picture.pixel(w - 1, h - 1);
    EXPECT_NEAR(qRed(c), 40, 3);
    EXPECT_NEAR(qGreen(c), 90, 3);
    EXPECT_NEAR(qBlue(c), 160, 3);
    // The mask has to come back exactly. Its blue part starts at row 5504 * 2 / 3 = 3669, so the
    // bottom row lies inside it; the top byte is left out of the comparison.
    EXPECT_EQ(p.Mask.pixel(w / 2, h - 1) & 0xFFFFFFu, 0x0000FFu);
    p.Save();
    EXPECT_EQ(kvtest::Sandbox::readFile(path), saved);
}

// A 32-bit image over memory that is reserved but never touched: the writer must
// refuse it by its size alone.
struct UntouchedImage {
    // Must stay declared before the image: members are built in order and destroyed in reverse, so
    // the buffer exists for as long as the image uses it. QImage does not own this memory, and
    // copies of the image share it.
    std::unique_ptr<uchar[]> memory;
    QImage image;
    // new without an initialiser leaves the bytes unwritten. The size_t casts keep the product
    // from being computed in int.
    UntouchedImage(int w, int h)
        : memory(new uchar[size_t(w) * size_t(h) * 4]), image(memory.get(), w, h, QImage::Format_RGB32)
    {
    }
};

TEST_F(ProjectPicture, WriterRefusesPicturesTheReaderWouldNotTake)
{
    const QByteArray former = kvtest::Sandbox::readFile(saveNew(box, "former.kvp", detailedPicture(40, 30)));
    // The first row has 100,010,000 pixels, just above 100 million. The other two have only
    // 131,002 and must be refused for the length of one side, once as width and once as height.
    struct Row {
        int w, h;
    } rows[] = {{10001, 10000}, {65501, 2}, {2, 65501}};
    for (const Row &r : rows) {
        SCOPED_TRACE(std::to_string(r.w) + " x " + std::to_string(r.h));
        UntouchedImage picture(r.w, r.h);
        UntouchedImage mask(r.w, r.h);
        ASSERT_FALSE(picture.image.isNull());
        // Declared after the two images so that it is destroyed before them, since its picture and
        // mask point into their buffers.
        TProject p;
        p.Picture = picture.image;
        p.Mask = mask.image;
        // Caught by hand instead of with EXPECT_THROW, because the message must name the size and
        // the reason.
        try {
            p.SaveToFile(box.path("former.kvp"));
            ADD_FAILURE() << "saved";
        } catch (const kv::Error &e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("%1 x %2").arg(r.w).arg(r.h))) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QStringLiteral("too large"))) << e.message().toStdString();
        }
        // A refused save must leave the file already at that path as it was, and below, must not
        // leave a new one behind.
        EXPECT_EQ(kvtest::Sandbox::readFile(box.path("former.kvp")), former);
        EXPECT_THROW(p.SaveToFile(box.path("new.kvp")), kv::Error);
        EXPECT_FALSE(QFile::exists(box.path("new.kvp")));
        // The saver refuses the picture by itself, without a project around it.
        TFileSaver saver;
        EXPECT_THROW(saver.SetPicture(picture.image), kv::Error);
    }
}

// ------------------------------------------------------------ why a load failed

TEST_F(ProjectPicture, FailedLoadsTellWhy)
{
    const QString good = saveNew(box, "good.kvp", detailedPicture(40, 30));
    const QByteArray goodBytes = kvtest::Sandbox::readFile(good);
    QDir().mkpath(box.path("folder.kvp"));
    QByteArray thumbnailTooLarge = goodBytes;
    {
        const kvtest::JpegSpan span = kvtest::projectJpegs(goodBytes).thumbnail;
        QByteArray jpeg = span.of(goodBytes);
        // Only the size the JPEG claims is changed. The length in front of it is not rewritten, so
        // the edited data must keep its number of bytes.
        kvtest::setJpegSize(jpeg, 20000, 20000);
        thumbnailTooLarge.replace(span.offset, span.size, jpeg);
    }
    struct Row {
        const char *name;
        QString path;
        TLoadResult result;
        const char *message; // part of the reason
    };
    const Row rows[] = {
        {"a good file", good, TLoadResult::Ok, ""},
        {"no file", box.path("gone.kvp"), TLoadResult::Missing, "gone.kvp"},
        {"a folder in its place", box.path("folder.kvp"), TLoadResult::Missing, "folder.kvp"},
        {"wrong magic", box.writeFile("magic.kvp", "KV060698" + goodBytes.mid(8)), TLoadResult::Damaged,
         "Incorrect Project File!"},
        {"cut short", box.writeFile("cut.kvp", goodBytes.left(goodBytes.size() / 2)), TLoadResult::Damaged, ""},
        {"picture above 100 megapixels",
         box.writeFile("huge.kvp", kvtest::withPictureSize(goodBytes, 10001, 10000)), TLoadResult::TooLarge,
         "10001 x 10000"},
        {"thumbnail above the bound", box.writeFile("thumb.kvp", thumbnailTooLarge), TLoadResult::TooLarge,
         "thumbnail"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        TProject p;
        const TLoadOutcome outcome = p.TryLoadFromFile(r.path);
        // The names are compared, with one side as std::string, so that the texts are matched and
        // a failure prints readable words.
        EXPECT_EQ(LoadResultName(outcome.result), std::string(LoadResultName(r.result)));
        EXPECT_TRUE(outcome.message.contains(QLatin1String(r.message))) << outcome.message.toStdString();
        EXPECT_EQ(p.Loaded, r.result == TLoadResult::Ok);
        // A failed load leaves no picture and no file name behind, and LoadFromFile reports the
        // same failure as a plain false.
        if (r.result != TLoadResult::Ok) {
            EXPECT_TRUE(p.Picture.isNull());
            EXPECT_TRUE(p.FileName.isEmpty());
            EXPECT_FALSE(p.LoadFromFile(r.path));
        }
    }
}

} // namespace
