// The studio's animated GIF export: the "Create GIF" dialog's sizes and delays, the
// frames of one turn of the water read back by giflib, Qt and ffprobe, cancels and
// failures that keep the old file, and the generator given back as it was.
#include "ExportDialogFixture.h"
#include "StudioFixtures.h"

#include "engine/uResample.h"
#include "engine/uWaveGenerator.h"
#include "platform/core/UiSeam.h"
#include "platform/media/GifWriter.h"
#include "studio/FAVIProgress.h"
#include "studio/FCreateGIF.h"
#include "studio/FStudio.h"
#include "support/AviFiles.h"
#include "support/FileSizeLimit.h"
#include "support/GifFiles.h"
#include "support/Sandbox.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSlider>
#include <QSpinBox>
#include <gtest/gtest.h>

namespace {

// A picture of 12 colours in diagonal bands; its lower half is water (area 1)
// without random distortion, so two generators make the same frames.
void waterProject(TProject &p, int w, int h)
{
    kvtest::fillPlainProject(p, w, h);
    // Red climbs in steps of 20 from 0 to 220 and green falls in steps of 10 from 200 to 90, along
    // two different diagonals, so a shift of the water in either direction changes pixels. At x =
    // 10, y = 5 the red step is 20 / 5 = 4 and the green step 15 / 7 = 2, giving red 80 and green
    // 180.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            p.Picture.setPixel(x, y, qRgb(20 * ((x + 2 * y) / 5 % 12), 200 - 10 * ((x + y) / 7 % 12), 90));
    // At a height of 48 the mask covers rows 24 to 47, so the bottom-left pixel that the closing
    // frame takes its key from lies in the water.
    for (int y = h / 2; y < h; ++y)
        for (int x = 0; x < w; ++x)
            p.Mask.setPixel(x, y, 0xFF000000u | MaskColors[0]);
    for (TWaveParam &wp : p.WaveParams) {
        wp.Vertical = 1;
        wp.Horizontal = 1;
        wp.Perspective = 1;
        // The failure test later sets this to 0 in area 1 to make the generator refuse the
        // project.
        wp.Ripple = 360;
        // The areas get 7, 8, 9 and 10, all different, so that speeds given back to the wrong area
        // would show.
        wp.Speed = 7 + int(&wp - p.WaveParams.data());
        wp.Frequency = 5;
        wp.Amplitude = 4;
        wp.Direction = 1;
        wp.Distortion = 0;
    }
}

QString buildDir()
{
    // The environment variable wins. Without it the search climbs from the test program's folder
    // to the first one holding CMakeCache.txt; if there is none, cdUp fails at the root, the loop
    // ends and the root is returned.
    QString dir = qEnvironmentVariable("KV_BINARY_DIR");
    if (!dir.isEmpty())
        return dir;
    QDir d(QCoreApplication::applicationDirPath());
    while (!d.exists(QStringLiteral("CMakeCache.txt")) && d.cdUp()) {
    }
    return d.absolutePath();
}

// The frames of one turn as the export makes them: every area one degree per frame
// at 100 %, the speed percent at water speed x 100, then frames until the phase
// wraps, and the closing frame.
std::vector<QImage> traceTurn(TProject &project, int waterSpeed, QSize size)
{
    // A copy takes the changed speeds, so the caller's project keeps its own and the trace can run
    // after an export without disturbing the dialog.
    TProject copy;
    copy.Picture = project.Picture;
    copy.Mask = project.Mask;
    copy.WaveParams = project.WaveParams;
    for (TWaveParam &wp : copy.WaveParams)
        wp.Speed = 1;
    TWaveGenerator g;
    g.SetProject(&copy);
    // With each area at 1, the percentage alone sets the step: water speed 20 becomes 2000 %, 20
    // degrees a frame.
    g.SetSpeed(waterSpeed * 100);
    g.Prepare();
    // One frame has to be drawn before the first grab, which only reads the generator's output.
    g.NextFrame();
    std::vector<QImage> frames;
    const auto grab = [&] {
        // Each grab fills a new image, so the frames already collected stay as they were when the
        // generator draws the next one.
        QImage f(size, QImage::Format_RGB32);
        ResampleBitmap(g.GetOutput(), f);
        frames.push_back(f);
    };
    for (;;) {
        grab();
        // The angle grows until the turn is full and then starts again low, so a smaller value
        // than before marks the wrap. The frame just drawn at that moment is the closing one,
        // which the grab after the loop takes. At water speed 20 that makes 360 / 20 = 18 frames
        // in all.
        const int before = g.PhaseAngle;
        g.NextFrame();
        if (g.PhaseAngle < before)
            break;
    }
    grab();
    // The generator lets go of the local copy before both go out of scope.
    g.SetProject(nullptr);
    return frames;
}

// 'image' with every pixel in the nearest colour of 'palette' (the lower index on a tie).
QImage throughPalette(const QImage &image, const std::vector<QRgb> &palette)
{
    kv::GifColorMap map(palette);
    QImage out(image.size(), QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            out.setPixel(x, y, palette[map.nearest(image.pixel(x, y))]);
    return out;
}

} // namespace

// Opens the dialog on the water project with a generator speed that the dialog itself would not
// choose, so the tests can tell a restored value from one the dialog left behind.
class CreateGifDialog : public kvtest::ExportDialogTest<TfmCreateGIF> {
protected:
    void open(int w, int h, bool weather = false)
    {
        waterProject(project, w, h);
        prepare(weather ? 2 : 0);
        // Set before the dialog is shown, because this is the value it has to remember and give
        // back on closing.
        gen.SetSpeed(130);
        showDialog();
    }
    QSize previewSize() const { return dlg->imgPreview->size(); }
    // Read from the project itself, which the dialog changes while it is open.
    std::array<int32_t, 4> areaSpeeds() const
    {
        std::array<int32_t, 4> out{};
        for (size_t k = 0; k < 4; ++k)
            out[k] = project.WaveParams[k].Speed;
        return out;
    }
};

TEST_F(CreateGifDialog, StartsAtMediumWithTheWaterSlowedToOneDegree)
{
    open(1024, 768);
    EXPECT_EQ(dlg->size(), QSize(467, 286));
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Create GIF"));
    EXPECT_TRUE(dlg->RadioButton3->isChecked());
    // 1024x768 has the same 4:3 shape as the Medium box, so it fills the box exactly.
    EXPECT_EQ(previewSize(), QSize(180, 135));
    EXPECT_FALSE(dlg->Edit1->isEnabled());
    EXPECT_EQ(dlg->tbSpeed->value(), 20);
    EXPECT_EQ(dlg->tbSpeed->minimum(), 1);
    EXPECT_EQ(dlg->tbSpeed->maximum(), 40);
    EXPECT_EQ(dlg->spFPS->value(), 10);
    EXPECT_EQ(dlg->spFPS->maximum(), 30);
    // The project's own 7, 8, 9 and 10 are replaced while the dialog is open; the overall
    // percentage makes up for the slower areas.
    EXPECT_EQ(areaSpeeds(), (std::array<int32_t, 4>{1, 1, 1, 1}));
    EXPECT_EQ(gen.Speed, 1000);
    // The preview starts by itself and runs at water speed x 100.
    waitFor([this] { return dlg->Previewing() && gen.Speed == 2000; });
    dlg->lbl2Click();
    EXPECT_EQ(messages(), QStringList{QStringLiteral(
                              "Weather effects (Snow/Rain) is disabled in GIF creation because snows/rain drops appear "
                              "and move randomly, so it's not feasible to create smooth animated GIF file.")});
}

TEST_F(CreateGifDialog, SizeChoicesAndFields)
{
    // The picture is fitted into the chosen box with its proportions kept. For 600x800 at Medium
    // the height of 135 decides: 600 * 135 / 800 = 101.25, so 101 wide. For 2000x500 at Large the
    // width of 240 decides: 500 * 240 / 2000 = 60 high.
    struct {
        const char *name;
        QSize picture;
        int choice; // 0 Small, 1 Medium, 2 Large
        QSize expected;
    } const fixed[] = {
        {"1024x768 Small", {1024, 768}, 0, {100, 75}},
        {"600x800 Medium", {600, 800}, 1, {101, 135}},
        {"600x800 Large", {600, 800}, 2, {135, 180}},
        {"2000x500 Large", {2000, 500}, 2, {240, 60}},
    };
    for (const auto &c : fixed) {
        SCOPED_TRACE(c.name);
        open(c.picture.width(), c.picture.height());
        QRadioButton *choices[] = {dlg->RadioButton2, dlg->RadioButton3, dlg->RadioButton5};
        choices[c.choice]->click();
        EXPECT_EQ(previewSize(), c.expected);
        // Centred in the preview box.
        EXPECT_EQ(dlg->imgPreview->pos(),
                  QPoint((259 - c.expected.width()) / 2, (202 - c.expected.height()) / 2));
        // The next case needs a new dialog, since the size choice and the fields belong to the old
        // one.
        dlg.reset();
    }

    open(600, 800);
    dlg->RadioButton4->click();
    EXPECT_TRUE(dlg->Edit1->isEnabled());
    EXPECT_TRUE(dlg->cbProportional->isChecked());
    // The rows build on each other: each starts from the size and the texts the row before left,
    // so their order matters. In the first, 2000 is cut to 1024, whose height of 1365 is over the
    // limit; the height becomes 768 and the width follows as 768 * 600 / 800 = 576.
    struct {
        const char *name;
        bool proportional;
        QLineEdit *field;
        const char *typed;
        const char *message;
        QSize expected;
        const char *width, *height;
    } const typed[] = {
        {"2000 wide: the width's limit, the derived height capped too", true, dlg->Edit1, "2000",
         "Maximum width is 1024 pixels.", {576, 768}, "576", "768"},
        {"300 wide keeps the proportions", true, dlg->Edit1, "300", nullptr, {300, 400}, "300", "400"},
        {"an emptied height changes nothing", true, dlg->Edit2, "", nullptr, {300, 400}, "300", ""},
        {"900 high: the height's limit", true, dlg->Edit2, "900", "Maximum height is 768 pixels.", {576, 768}, "576",
         "768"},
        {"free width", false, dlg->Edit1, "1000", nullptr, {1000, 768}, "1000", "768"},
        {"free height 0 counts as 1", false, dlg->Edit2, "0", nullptr, {1000, 1}, "1000", "0"},
    };
    for (const auto &c : typed) {
        SCOPED_TRACE(c.name);
        dlg->cbProportional->setChecked(c.proportional);
        // setText emits textChanged but not textEdited, so the sizes must follow from the former.
        c.field->setText(QString::fromLatin1(c.typed));
        // Each call hands over only what was shown since the last one, so a row without a message
        // also proves that none was added.
        EXPECT_EQ(messages(), c.message ? QStringList{QString::fromLatin1(c.message)} : QStringList());
        EXPECT_EQ(previewSize(), c.expected);
        EXPECT_EQ(dlg->Edit1->text(), QString::fromLatin1(c.width));
        EXPECT_EQ(dlg->Edit2->text(), QString::fromLatin1(c.height));
    }
    // A letter typed into a field is dropped; digits get in.
    dlg->Edit1->setFocus();
    // The cursor goes behind the last digit, so a letter that got through would give "1000a".
    dlg->Edit1->setCursorPosition(4);
    QKeyEvent letter(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QCoreApplication::sendEvent(dlg->Edit1, &letter);
    EXPECT_EQ(dlg->Edit1->text(), QStringLiteral("1000"));
    EXPECT_FALSE(dlg->Edit1KeyPress(u'a'));
    EXPECT_TRUE(dlg->Edit1KeyPress(u'5'));
    // Character 8 is the backspace, which must get through or the field could not be corrected.
    EXPECT_TRUE(dlg->Edit1KeyPress(QChar(8)));
    // A large preview scrolls from the box's corner.
    dlg->Edit1->setText(QStringLiteral("400"));
    EXPECT_EQ(previewSize(), QSize(400, 1));
    // Only the width is larger than the box of 259x202, so x stops at 0, while the height of 1 is
    // still centred: (202 - 1) / 2 = 100.
    EXPECT_EQ(dlg->imgPreview->pos(), QPoint(0, 100));
}

TEST(CreateGif, DelaysInHundredths)
{
    // GIF stores delays as whole hundredths of a second, so most rates are approximate: 7 fps
    // would need 14.28 and gets 14, and 30 fps gets 3, which plays at about 33 fps.
    const struct {
        int fps, delay;
    } cases[] = {{10, 10}, {30, 3}, {1, 100}, {7, 14}, {3, 33}};
    for (const auto &c : cases)
        EXPECT_EQ(TfmCreateGIF::DelayCs(c.fps), c.delay) << c.fps << " fps";
}

TEST_F(CreateGifDialog, OneTurnOfTheWaterLoopsForever)
{
    // The frame count is 360 / water speed (18, 9 and 40) and does not depend on the frame rate,
    // which only sets the delay.
    const struct {
        int waterSpeed, fps;
        size_t frames;
        int barMaximum;
    } cases[] = {{20, 10, 18, 18}, {40, 30, 9, 9}, {9, 20, 40, 40}};
    open(64, 48, true);
    // Frames of the picture's own size are the generator's pixels as they are: with
    // 12 colours nothing is lost to the palette.
    custom(64, 48);
    // The folder has to exist beforehand, as the export does not create one.
    QDir().mkpath(box.path(QStringLiteral("g")));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.waterSpeed);
        dlg->tbSpeed->setValue(c.waterSpeed);
        dlg->spFPS->setValue(c.fps);
        const QString path = box.path(QStringLiteral("g/turn%1.gif").arg(c.waterSpeed));
        ui.files.push_back({box.path(QStringLiteral("g/turn%1").arg(c.waterSpeed))}); // ".gif" is added
        // The call returns with the export still running, which lets the checks below look at the
        // locked controls and the progress window before the event loop carries it on.
        dlg->Button1Click();
        ASSERT_TRUE(dlg->Exporting());
        EXPECT_FALSE(gen.WeatherOn);
        EXPECT_FALSE(dlg->Button1->isEnabled());
        EXPECT_FALSE(dlg->tbSpeed->isEnabled());
        EXPECT_EQ(dlg->Progress->windowTitle(), QStringLiteral("Build GIF"));
        EXPECT_EQ(dlg->Progress->Bar->maximum(), c.barMaximum);
        EXPECT_EQ(dlg->Progress->lblFile->text(), path);
        // isVisibleTo asks whether the image would show along with its window, so the check does
        // not depend on the window being on the screen.
        EXPECT_TRUE(dlg->Progress->img2->isVisibleTo(dlg->Progress));
        waitForExport();
        EXPECT_TRUE(gen.WeatherOn); // back after the export
        EXPECT_TRUE(dlg->Button1->isEnabled());
        EXPECT_EQ(messages(), QStringList{QStringLiteral("File ") + path +
                                          QStringLiteral(" has been successfully created.")});

        const std::vector<QImage> source = traceTurn(project, c.waterSpeed, QSize(64, 48));
        ASSERT_EQ(source.size(), c.frames);
        // If two neighbours were equal, a frame skipped or written twice could pass the comparison
        // below.
        for (size_t i = 1; i < source.size(); ++i)
            ASSERT_NE(source[i], source[i - 1]) << "the fixture has no two equal frames in a row";
        const kvtest::GifRead gif = kvtest::readGif(path);
        ASSERT_TRUE(gif.ok) << gif.error.toStdString();
        EXPECT_EQ(gif.version, QByteArray("GIF89a"));
        EXPECT_EQ(gif.screen, QSize(64, 48));
        // In the file a loop count of 0 means repeat without end; Qt reports the same thing as -1
        // further down.
        EXPECT_EQ(gif.loopCount, 0);
        EXPECT_EQ(gif.loopExtensionBefore, 0);
        ASSERT_EQ(gif.frames.size(), c.frames);
        // The palette is the first frame's 12 colours: that frame comes through as it is.
        EXPECT_EQ(gif.frames[0].shown, source[0]);
        for (size_t i = 0; i < gif.frames.size(); ++i) {
            SCOPED_TRACE(i);
            const bool last = i + 1 == gif.frames.size();
            EXPECT_EQ(gif.frames[i].delay, TfmCreateGIF::DelayCs(c.fps));
            // Every frame stays on the canvas under the next one, so a transparent pixel shows
            // what was there before, and 'shown' is the built-up picture rather than the frame's
            // own pixels.
            EXPECT_EQ(gif.frames[i].disposal, DISPOSE_DO_NOT);
            if (!last) {
                // Pixels that keep the picture are transparent, with a padding entry of
                // the map (never one of the picture's 12 colours).
                if (i == 0)
                    EXPECT_EQ(gif.frames[i].transparent, -1);
                else
                    EXPECT_GE(gif.frames[i].transparent, 12);
                // Later frames may hold colours the shared map lacks, so the expected picture goes
                // through the same nearest-colour choice.
                EXPECT_EQ(gif.frames[i].shown, throughPalette(source[i], gif.globalMap));
                continue;
            }
            // The closing frame: transparent at the colour of its bottom-left pixel,
            // where the frame before stays.
            ASSERT_GE(gif.frames[i].transparent, 0);
            const QImage closing = throughPalette(source[i], gif.globalMap);
            const QImage before = throughPalette(source[i - 1], gif.globalMap);
            // Row 47 is the last of 48. Any pixel of the closing frame in this colour is
            // transparent too, not just this one, so all of them must show the frame before.
            const QRgb key = closing.pixel(0, 47);
            EXPECT_EQ(gif.globalMap[size_t(gif.frames[i].transparent)], key);
            for (int y = 0; y < 48; ++y)
                for (int x = 0; x < 64; ++x)
                    ASSERT_EQ(gif.frames[i].shown.pixel(x, y),
                              closing.pixel(x, y) == key ? before.pixel(x, y) : closing.pixel(x, y))
                        << x << "," << y;
        }
        QImageReader qt(path);
        EXPECT_EQ(qt.imageCount(), int(c.frames));
        EXPECT_EQ(qt.loopCount(), -1); // forever
        EXPECT_EQ(kvtest::ffprobeFrameCount(path), int(c.frames));
        // The next round starts from a dialog at rest, with its preview running again.
        waitFor([this] { return dlg->Previewing(); }); // the preview goes on
    }
}

TEST_F(CreateGifDialog, DeclinesAndCancelsKeepTheOldFile)
{
    open(64, 48);
    custom(32, 24);
    const QByteArray old("GIF89a old bytes");
    const QString path = box.writeFile(QStringLiteral("g/lake.gif"), old);
    // Comparing the folder's listing as well as the bytes catches a temporary file left beside the
    // old one.
    const auto untouched = [&] {
        EXPECT_EQ(kvtest::Sandbox::readFile(path), old);
        EXPECT_EQ(QDir(box.path(QStringLiteral("g"))).entryList(QDir::Files), QStringList{"lake.gif"});
    };
    waitFor([this] { return dlg->Previewing(); });

    // The file choice cancelled.
    dlg->Button1Click();
    // No file was queued, which the scripted chooser answers as a cancel. The preview is stopped
    // for the question and has to start again by itself.
    EXPECT_FALSE(dlg->Exporting());
    EXPECT_FALSE(dlg->Previewing());
    waitFor([this] { return dlg->Previewing(); });

    // "No" to the overwrite question.
    ui.files.push_back({path});
    ui.answers.push_back(kv::Answer::No);
    dlg->Button1Click();
    EXPECT_FALSE(dlg->Exporting());
    EXPECT_EQ(messages(), QStringList{QStringLiteral("File ") + path +
                                      QStringLiteral(" already exists.\r\nDo you want to overwrite it?")});
    // That question is the only one: the file choosers were told not to ask it too.
    EXPECT_EQ(ui.saveOverwrites, std::deque<kv::Overwrite>(2, kv::Overwrite::CallerAsks));
    waitFor([this] { return dlg->Previewing(); });
    untouched();

    // Cancel (and closing the progress window) midway.
    for (int how = 0; how < 2; ++how) {
        ui.files.push_back({path});
        ui.answers.push_back(kv::Answer::Yes);
        dlg->Button1Click();
        ASSERT_TRUE(dlg->Exporting());
        // Waiting for three frames makes sure the cancel strikes an export that is already
        // producing output.
        waitFor([this] { return dlg->FramesAdded() >= 3; });
        if (how == 0)
            dlg->Progress->btnCancel->click();
        else
            dlg->Progress->close();
        waitForExport();
        // The water speed is still the initial 20, so a complete export would have 360 / 20 = 18
        // frames.
        EXPECT_LT(dlg->FramesAdded(), 18);
        EXPECT_EQ(messages().size(), 1); // the overwrite question only
        untouched();
        waitFor([this] { return dlg->Previewing(); });
    }

    // Closing the dialog during an export cancels it.
    ui.files.push_back({path});
    ui.answers.push_back(kv::Answer::Yes);
    dlg->Button1Click();
    waitFor([this] { return dlg->FramesAdded() >= 2; });
    dlg->close();
    // There is no wait here: closing must have ended the export by the time close returns.
    EXPECT_FALSE(dlg->Exporting());
    untouched();
}

TEST_F(CreateGifDialog, WriteFailuresAreShownAndKeepTheOldFile)
{
    open(64, 48);
    custom(64, 48);
    // A folder that is not there.
    ui.files.push_back({box.path(QStringLiteral("gone/x.gif"))});
    dlg->Button1Click();
    waitForExport();
    QStringList shown = messages();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].startsWith(QStringLiteral("The GIF file could not be written: "))) << shown[0].toStdString();
    // The message has to go on after the fixed text with some reason for the failure.
    EXPECT_GT(shown[0].size(), QStringLiteral("The GIF file could not be written: ").size());
    EXPECT_FALSE(QFileInfo::exists(box.path(QStringLiteral("gone"))));
    waitFor([this] { return dlg->Previewing(); });

    // A disk that fills up midway.
    const QString path = box.writeFile(QStringLiteral("g/old.gif"), QByteArray("old"));
    ui.files.push_back({path});
    ui.answers.push_back(kv::Answer::Yes);
    {
        // The limit holds only inside this block, so it is lifted before the results are read and
        // checked.
        kvtest::FileSizeLimit limit(200);
        dlg->Button1Click();
        waitForExport();
    }
    shown = messages();
    // The first message is the overwrite question, the second the failure.
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[1], QStringLiteral("The GIF file could not be written: Cannot write \"%1\": File too large").arg(path));
    EXPECT_EQ(kvtest::Sandbox::readFile(path), QByteArray("old"));
    EXPECT_EQ(QDir(box.path(QStringLiteral("g"))).entryList(QDir::Files), QStringList{"old.gif"});
}

TEST_F(CreateGifDialog, TheGeneratorComesBackAsItWasAlsoAfterAFailure)
{
    // The failure is reported. The preview, which goes on when the export ends, meets
    // the same damaged project and may say so too by the time this looks, with the
    // same text, never another.
    const auto expectReportedOnce = [this] {
        // This reads ui.shown without emptying it, so the loop has to clear it before the next
        // round.
        ASSERT_GE(ui.shown.size(), 1u) << "reported";
        for (size_t i = 1; i < ui.shown.size(); ++i)
            EXPECT_EQ(ui.shown[i].text, ui.shown[0].text);
    };
    for (int failure = 0; failure < 3; ++failure) {
        SCOPED_TRACE(failure);
        // Opening fills the project afresh, which also undoes the Ripple of 0 from the round
        // before.
        open(64, 48, true);
        const std::array<int32_t, 4> speeds{7, 8, 9, 10};
        custom(32, 24);
        ui.files.push_back({box.path(QStringLiteral("bad%1.gif").arg(failure))});
        if (failure == 1) { // the generator refuses before the export starts
            project.WaveParams[0].Ripple = 0;
            dlg->Button1->click();
            EXPECT_FALSE(dlg->Exporting());
            expectReportedOnce();
        } else if (failure == 2) { // ... or midway
            dlg->Button1Click();
            waitFor([this] { return dlg->FramesAdded() >= 2; });
            // The damage is done between two frames of a running export, so the generator's
            // refusal comes from a later frame and not from the start.
            project.WaveParams[0].Ripple = 0;
            waitForExport();
            expectReportedOnce();
        } else { // a whole export
            dlg->Button1Click();
            waitForExport();
        }
        // Only the whole export may leave a file; in that round the second half of the condition
        // is false and the check passes either way.
        EXPECT_FALSE(QFileInfo::exists(box.path(QStringLiteral("bad%1.gif").arg(failure))) && failure != 0);
        EXPECT_TRUE(dlg->Button1->isEnabled());
        // The speeds and the weather are compared after this call, because the dialog keeps its
        // own settings in place until it closes.
        dlg->Button2Click();
        EXPECT_EQ(areaSpeeds(), speeds);
        EXPECT_EQ(gen.Speed, 130);
        EXPECT_TRUE(gen.WeatherOn);
        dlg.reset();
        ui.shown.clear();
        // The generator drops the project before the next round fills it again.
        gen.SetProject(nullptr);
    }
}

TEST(CreateGifFromTheStudio, ASampleBecomesAFaithfulLoopingGif)
{
    const QString sample = buildDir() + QStringLiteral("/samples/Files/waterfallpond.kvp");
    ASSERT_TRUE(QFileInfo(sample).isFile()) << "the build makes the samples: " << sample.toStdString();
    kvtest::Sandbox box;
    kv::ScriptedUi ui;
    kv::setUi(&ui);
    auto studio = std::make_unique<TfmStudio>();
    studio->show();
    ui.files.push_back({sample});
    studio->Open1Click();
    ASSERT_TRUE(studio->ProjectShown());
    // The state is noted before the dialog opens, to be compared once it has closed.
    const bool weather = studio->Generator.WeatherOn;
    const int speed = studio->Generator.Speed;
    std::array<int32_t, 4> speeds{};
    for (size_t k = 0; k < 4; ++k)
        speeds[k] = studio->Project.WaveParams[k].Speed;

    const QString path = box.path(QStringLiteral("pond.gif"));
    ui.files.push_back({path});
    bool created = false;
    // The studio's command blocks while the dialog is open, so the work is handed over beforehand
    // and runs once the dialog appears.
    kvtest::WhenModal<TfmCreateGIF> when([&](TfmCreateGIF &dlg) {
        dlg.RadioButton5->click(); // Large
        dlg.tbSpeed->setValue(40);
        dlg.Button1Click();
        // The bound turns an export that never ends into a failed test instead of a hang.
        for (int i = 0; i < 1000000 && dlg.Exporting(); ++i)
            QCoreApplication::processEvents();
        // Noted here because the dialog is gone once the command returns. At water speed 40 a turn
        // has 360 / 40 = 9 frames.
        created = !dlg.Exporting() && dlg.FramesAdded() == 9;
        // Closes the dialog, which lets the blocked studio command return.
        dlg.Button2Click();
    });
    studio->CreateAnimatedGIF1Click();
    ASSERT_TRUE(when.seen);
    EXPECT_TRUE(created);
    EXPECT_EQ(studio->Generator.WeatherOn, weather);
    EXPECT_EQ(studio->Generator.Speed, speed);
    for (size_t k = 0; k < 4; ++k)
        EXPECT_EQ(studio->Project.WaveParams[k].Speed, speeds[k]) << k;

    const kvtest::GifRead gif = kvtest::readGif(path);
    ASSERT_TRUE(gif.ok) << gif.error.toStdString();
    ASSERT_EQ(gif.frames.size(), 9u);
    // The trace is made at the GIF's own size, so the frames can be compared pixel by pixel.
    const std::vector<QImage> source = traceTurn(studio->Project, 40, gif.screen);
    ASSERT_EQ(source.size(), 9u);
    EXPECT_EQ(gif.screen, FitVideoSize(studio->Project.Picture.size(), QSize(240, 180)));
    // The closing frame is left out, since its transparent pixels show the frame before. The
    // others are held to a minimum likeness rather than equality, because a photo loses colours to
    // the palette.
    for (size_t i = 0; i + 1 < source.size(); ++i)
        EXPECT_GE(kvtest::psnr(source[i], gif.frames[i].shown), 32.0) << i;
    // The studio goes first, while the scripted answers are still in place for anything it asks on
    // the way out; then the global pointer to the local object is cleared.
    studio.reset();
    kv::setUi(nullptr);
}
