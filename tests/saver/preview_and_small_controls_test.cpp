// The preview image, the memo's text, the shape and the bevel of skin windows, and
// which controls draw on their container.
#include "saver/MyBevel.h"
#include "saver/MyMemo.h"
#include "saver/MyShape.h"
#include "saver/uKVPreview.h"
#include "saver/uKVThumbnail2.h"
#include "saver/uMyButton.h"

#include "SaverFixtures.h"
#include "platform/core/Error.h"
#include "platform/vcl/VclGrid.h"

#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

using kvtest::near;

namespace {

// 800 x 600: red on the left half, blue on the right.
QImage halves()
{
    QImage image(800, 600, QImage::Format_RGB32);
    image.fill(Qt::blue);
    // The temporary painter ends with this statement, so painting is finished before the image is
    // returned. The rectangle covers x 0 to 399 and blue stays from 400 on.
    QPainter(&image).fillRect(0, 0, 400, 600, Qt::red);
    return image;
}

// The sample points given to at() suit the 152 x 112 set here; a test that changes the bounds must
// choose points inside the new picture.
class Preview : public ::testing::Test {
protected:
    kvtest::Sandbox box;
    TKVPreview preview;
    void SetUp() override { preview.setBounds(0, 0, 152, 112); }
    QRgb at(int x, int y) const { return preview.getPicture()->image().pixel(x, y); }
};

} // namespace

TEST_F(Preview, PictureFilesAreResampledToTheControl)
{
    struct Case {
        const char *name;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"halves.jpg", kvtest::encoded(halves(), "JPEG")},
        {"halves.bmp", kvtest::encoded(halves(), "BMP")},
        {"jpeg-data.bmp", kvtest::encoded(halves(), "JPEG")}, // decoded by content
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = box.writeFile(QString::fromLatin1(c.name), c.bytes);
        preview.ShowFile(path);
        EXPECT_EQ(preview.FileName, path);
        EXPECT_TRUE(preview.getStretch());
        // 800 x 600 is 4:3 and 152 x 112 is not, so a picture of exactly this size was stretched
        // on both axes without keeping its proportions.
        EXPECT_EQ(preview.getPicture()->image().size(), QSize(152, 112));
        // The colour edge at x = 400 of 800 lands at 76 of 152. The points 10 and 141 lie far from
        // it, where resampling mixes no colours; near() leaves room for JPEG loss.
        EXPECT_TRUE(near(at(10, 56), qRgb(255, 0, 0)));
        EXPECT_TRUE(near(at(141, 56), qRgb(0, 0, 255)));
    }
    // A GIF as well.
    preview.ShowFile(box.writeFile(QStringLiteral("green.gif"), kvtest::solidGif(QSize(8, 6), QColor(0, 255, 0))));
    // A single colour has nothing to mix when resampled and GIF stores it without loss, so the
    // comparison is exact.
    EXPECT_EQ(at(70, 50), qRgb(0, 255, 0));
}

TEST_F(Preview, ProjectShowsItsFullPictureAndAnUnreadableOneIsBlank)
{
    const QString lake = kvtest::writeProject(box, QStringLiteral("lake.kvp"), QSize(320, 240), QColor(0, 200, 200),
                                              QColor(200, 200, 0), QStringLiteral("Lake"));
    preview.ShowFile(lake);
    EXPECT_EQ(preview.getPicture()->image().size(), QSize(152, 112));
    EXPECT_TRUE(near(at(76, 56), qRgb(0, 200, 200))) << std::hex << at(76, 56); // not the thumbnail's colour
    // A damaged project and a name of another kind show a blank picture of the size.
    for (const QString &path : {box.writeFile(QStringLiteral("broken.kvp"), "KVP and nothing else"),
                                box.writeFile(QStringLiteral("halves.png"), kvtest::encoded(halves(), "PNG"))}) {
        SCOPED_TRACE(path.toStdString());
        // The lake comes back before each bad file. Otherwise the second pass would start from the
        // blank picture of the first and succeed even if ShowFile left the picture alone.
        preview.ShowFile(lake);
        preview.ShowFile(path);
        EXPECT_EQ(preview.FileName, path);
        EXPECT_EQ(preview.getPicture()->image().size(), QSize(152, 112));
        EXPECT_EQ(at(76, 56), qRgb(255, 255, 255));
    }
}

TEST_F(Preview, AnUnreadablePictureRaisesAndKeepsTheFormerOne)
{
    const QString good = box.writeFile(QStringLiteral("good.jpg"), kvtest::encoded(halves(), "JPEG"));
    preview.ShowFile(good);
    const QImage before = preview.getPicture()->image();
    // The first file exists but holds no JPEG; the second path is never written. Both must raise,
    // unlike a damaged project, which shows a blank picture.
    for (const QString &path : {box.writeFile(QStringLiteral("bad.jpg"), "not a JPEG"), box.path(QStringLiteral("gone.bmp"))}) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_THROW(preview.ShowFile(path), kv::Error);
        EXPECT_EQ(preview.getPicture()->image(), before);
    }
}

TEST_F(Preview, RedrawShowsTheFileAgainAtTheNewSize)
{
    preview.Redraw(); // never showed a file: nothing
    EXPECT_TRUE(preview.getPicture()->isEmpty());
    EXPECT_TRUE(preview.FileName.isEmpty());
    const QString path = box.writeFile(QStringLiteral("p.jpg"), kvtest::encoded(halves(), "JPEG"));
    preview.ShowFile(path);
    preview.setBounds(0, 0, 60, 40);
    EXPECT_EQ(preview.getPicture()->image().size(), QSize(152, 112)); // stretched until shown again
    // The file changes under the same name, so green at the new size shows that Redraw reads it
    // again and does not just rescale the picture it holds.
    box.writeFile(QStringLiteral("p.jpg"), kvtest::encoded(kvtest::solid(QSize(64, 48), Qt::green), "JPEG"));
    preview.Redraw();
    EXPECT_EQ(preview.getPicture()->image().size(), QSize(60, 40));
    EXPECT_TRUE(near(at(30, 20), qRgb(0, 255, 0)));
}

TEST(MyMemo, TextIsTheLinesEachEndedByCrLf)
{
    struct Case {
        const char *name;
        QString set;
        QStringList lines;
    };
    // A line end closes a line and opens no further one, so "one\r\ntwo" and "one\r\ntwo\r\n" both
    // give two lines and read back as "one\r\ntwo\r\n". A lone line end is one empty line, while
    // an empty text has no lines at all.
    const Case cases[] = {
        {"CR LF", QStringLiteral("one\r\ntwo"), {QStringLiteral("one"), QStringLiteral("two")}},
        {"CR LF at the end", QStringLiteral("one\r\ntwo\r\n"), {QStringLiteral("one"), QStringLiteral("two")}},
        {"LF", QStringLiteral("one\ntwo\n"), {QStringLiteral("one"), QStringLiteral("two")}},
        {"CR", QStringLiteral("one\rtwo"), {QStringLiteral("one"), QStringLiteral("two")}},
        {"empty line inside", QStringLiteral("one\n\ntwo"), {QStringLiteral("one"), QString(), QStringLiteral("two")}},
        {"only a line end", QStringLiteral("\r\n"), {QString()}},
        {"nothing", QString(), {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TMyMemo memo;
        memo.setText(c.set);
        EXPECT_EQ(memo.getLines()->getStrings(), c.lines);
        // Built from the lines and not from the text that was set, because LF and CR come back as
        // CR LF and the last line is ended too.
        QString expected;
        for (const QString &line : c.lines)
            expected += line + QStringLiteral("\r\n");
        EXPECT_EQ(memo.getText(), expected);
    }
}

TEST(SmallSkinControls, ShapeAndBevelDrawAndCarryAClick)
{
    QWidget container;
    container.resize(80, 40);
    auto *shape = new TMyShape(&container);
    shape->setBounds(0, 0, 20, 20);
    shape->getBrush()->setColor(Vcl::TColor::clRed);
    auto *bevel = new TMyBevel(&container);
    bevel->setBounds(40, 0, 20, 20);
    bevel->setShape(Vcl::TBevelShape::bsBox);
    QImage img(container.size(), QImage::Format_RGB32);
    img.fill(Qt::black);
    // Only the children are drawn. The container's own background would cover the black fill,
    // which the check inside the bevel relies on.
    container.render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
    const QRgb shadow = Vcl::toQColor(Vcl::TColor::clBtnShadow).rgb();
    const QRgb light = Vcl::toQColor(Vcl::TColor::clBtnHighlight).rgb();
    EXPECT_EQ(img.pixel(10, 10), qRgb(255, 0, 0));     // brush
    EXPECT_EQ(img.pixel(0, 10), qRgb(0, 0, 0));        // pen
    EXPECT_EQ(img.pixel(40, 10), shadow);              // lowered box: dark left edge
    EXPECT_EQ(img.pixel(50, 0), shadow);               // and top edge
    // The bevel covers x 40 to 59, and the light line may lie in either of its last two columns.
    EXPECT_TRUE(img.pixel(58, 10) == light || img.pixel(59, 10) == light); // light right edge
    EXPECT_EQ(img.pixel(50, 10), qRgb(0, 0, 0));       // nothing inside
    int clicks = 0;
    shape->setEventHandler(QStringLiteral("OnClick"), [&](QObject *) { ++clicks; });
    bevel->setEventHandler(QStringLiteral("OnClick"), [&](QObject *) { ++clicks; });
    // The point is relative to each control. In the bevel it falls inside the box, where nothing
    // is painted, so a click counts there and not just on the lines.
    QTest::mouseClick(shape, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QTest::mouseClick(bevel, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(clicks, 2);
}

TEST(SmallSkinControls, GraphicControlsAreThoseWithoutAWindowOfTheirOwn)
{
    struct Case {
        std::unique_ptr<TControl> control;
        bool graphic;
    };
    Case cases[] = {
        {std::make_unique<TLabel>(), true},     {std::make_unique<TImage>(), true},
        {std::make_unique<TShape>(), true},     {std::make_unique<TBevel>(), true},
        {std::make_unique<TMyButton>(), true},  {std::make_unique<TKVPreview>(), true},
        {std::make_unique<TMyShape>(), true},   {std::make_unique<TMyBevel>(), true},
        {std::make_unique<TPanel>(), false},    {std::make_unique<TEdit>(), false},
        {std::make_unique<TButton>(), false},   {std::make_unique<TMemo>(), false},
        {std::make_unique<TMyMemo>(), false},   {std::make_unique<TStringGrid>(), false},
        {std::make_unique<TKVThumbnail2>(), false}, {std::make_unique<TForm>(), false},
    };
    // Taken by reference because a Case owns its control through a unique_ptr and cannot be
    // copied.
    for (const Case &c : cases)
        EXPECT_EQ(c.control->isGraphicControl(), c.graphic) << c.control->metaObject()->className();
}
