// The studio's video export: the writer's options and codes, the size and speed
// rules, the "Build Video" dialog and the progress window, with scripted dialogs.
#include "ExportDialogFixture.h"
#include "StudioFixtures.h"

#include "engine/uWaveGenerator.h"
#include "platform/core/Clock.h"
#include "platform/core/Desktop.h"
#include "platform/core/UiSeam.h"
#include "platform/media/CompressorDialog.h"
#include "studio/AVICompression.h"
#include "studio/FAVIProgress.h"
#include "studio/FCreateAVI.h"
#include "studio/uVideoSize.h"
#include "support/AviFiles.h"
#include "support/FileSizeLimit.h"
#include "support/Sandbox.h"

#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QCheckBox>
#include <QSlider>
#include <QSpinBox>
#include <gtest/gtest.h>

using kvtest::le32;

namespace {

// A project whose lower half is water (area 1) with the usual wave settings.
void waterProject(TProject &p, int w, int h)
{
    kvtest::fillPlainProject(p, w, h);
    // Integer division puts the middle row of an odd height into the water. At a height of 48,
    // rows 24 to 47 are water.
    for (int y = h / 2; y < h; ++y)
        for (int x = 0; x < w; ++x)
            p.Mask.setPixel(x, y, 0xFF000000u | MaskColors[0]);
    for (TWaveParam &wp : p.WaveParams) {
        wp.Vertical = 1;
        wp.Perspective = 1;
        wp.Ripple = 360;
        wp.Speed = 15;
        wp.Frequency = 17;
        wp.Amplitude = 6;
        wp.Direction = 1;
    }
}

QStringList filesIn(const QString &folder)
{
    // Hidden and system entries are included so that a temporary file left beside the video would
    // show up in the comparison. Folders are not listed.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

using kvtest::FileSizeLimit;

// Stands in for the compressor dialog as long as it lives, counting the calls and noting which
// codec was preselected. An empty 'answer' means the user cancelled.
struct Chooser {
    int calls = 0;
    // Starts at a value no test expects, because 0 has a meaning of its own here: no codec was
    // preselected.
    uint32_t preselected = 0xFFFFFFFFu;
    std::optional<kv::CompressorChoice> answer;
    Chooser()
    {
        // The callback holds a pointer to this object, so the destructor has to take it out again
        // before the object goes.
        kv::setCompressorChooser([this](QWidget *, uint32_t pre, int) {
            ++calls;
            preselected = pre;
            return answer;
        });
    }
    ~Chooser() { kv::setCompressorChooser(nullptr); }
};

QImage solid(int w, int h, QRgb c)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(c);
    return img;
}

} // namespace

// ---------------------------------------------------------------------------
// Options, codes and texts

TEST(AviOptions, FourCCConversions)
{
    // The first character sits in the lowest byte: 'C' 43, 'V' 56, 'I' 49, 'D' 44 give 0x44495643.
    // Shorter texts leave the upper bytes zero, and these vanish on the way back, while the blank
    // in "DIB " is a real character and survives.
    struct {
        const char *text;
        uint32_t code;
    } const cases[] = {{"", 0}, {"CVID", 0x44495643u}, {"MJPG", 0x47504A4Du}, {"DIB ", 0x20424944u}, {"ab", 0x6261u}};
    for (const auto &c : cases) {
        EXPECT_EQ(FourCCToInt(QString::fromLatin1(c.text)), c.code) << c.text;
        EXPECT_EQ(IntToFourCC(c.code), QString::fromLatin1(c.text)) << c.text;
    }
    EXPECT_EQ(FourCCToInt(QStringLiteral("MJPGX")), 0x47504A4Du); // four characters at most
}

TEST(AviOptions, Defaults)
{
    TAVIOptions o;
    // Values other than the defaults go in first, to show that the call resets fields that were
    // already set.
    o.Width = 5;
    o.Name = QStringLiteral("x");
    o.Compress = false;
    SetDefaultAVIOptions(o);
    EXPECT_EQ(o.Width, 0);
    EXPECT_EQ(o.Height, 0);
    EXPECT_EQ(o.Codec, QStringLiteral("CVID"));
    EXPECT_EQ(o.Quality, 5000);
    EXPECT_EQ(o.Rate, 18);
    EXPECT_TRUE(o.Name.isEmpty());
    EXPECT_EQ(o.KeyFrameEvery, 18);
    EXPECT_EQ(o.BytesPerSecond, 153600);
    EXPECT_EQ(o.CompressFlags, 6);
    EXPECT_TRUE(o.Compress);
    EXPECT_TRUE(o.ShowCompressorDialog);
}

TEST(AviOptions, ErrorTexts)
{
    // A code outside the table comes out in hexadecimal, padded to eight digits, so 0xABCD reads
    // 0x0000ABCD.
    struct {
        uint32_t code;
        const char *text;
    } const cases[] = {
        {0x80040154u, "file type not recognised"},
        {0x8004406Bu, "AVIERR_BADSIZE"},
        {0x8004406Eu, "disk error while writing file"},
        {0x8004406Fu, "disk error while opening file"},
        {0x80044071u, "a suitable compressor could not be found"},
        {0x80044073u, "AVIERR_NODATA"},
        {0x800440C7u, "AVIERR_ERROR"},
        {0x80044080u, "error 0x80044080"}, // not in the table
        {0x0000ABCDu, "error 0x0000ABCD"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(AVIErrorText(int32_t(c.code)), QString::fromLatin1(c.text)) << std::hex << c.code;
    EXPECT_EQ(AVIErrorReport(AVIERR_FILEWRITE),
              QStringLiteral("Building video failed.\r\nError message: disk error while writing file\r\n"
                             "This error can be due to:\r\n"
                             "- The resolution that you set is beyond the min and max resolution allowed by codec.\r\n"
                             "- The codec that you choose is not compatible with the image format.\r\n"
                             "Please try changing the resolution first, if the error still occurs use different codec."));
}

// ---------------------------------------------------------------------------
// The writer

class AviCompressor : public ::testing::Test {
protected:
    // The default options at a given size. ShowCompressorDialog stays on as the defaults have it,
    // so an Open() with compression asks the chooser unless the test switches that off.
    TAVIOptions options(int w, int h, bool compress)
    {
        TAVIOptions o;
        SetDefaultAVIOptions(o);
        o.Width = w;
        o.Height = h;
        o.Rate = 10;
        o.Compress = compress;
        return o;
    }
    kvtest::Sandbox box;
    Chooser chooser;
};

TEST_F(AviCompressor, WithoutCompressionNoDialogRawFramesUnderTheCodecsName)
{
    // With compression off the codec's name changes only the stream header. The frames are raw and
    // no dialog comes, whether a codec is named or not.
    for (const char *codec : {"CVID", ""}) {
        SCOPED_TRACE(codec);
        const QString path = box.path(QStringLiteral("raw.avi"));
        TAVIOptions o = options(3, 2, false);
        o.Codec = QString::fromLatin1(codec);
        TAVICompressor c;
        ASSERT_EQ(c.Open(path, o), AVIERR_OK);
        ASSERT_EQ(c.WriteFrame(solid(3, 2, qRgb(10, 20, 30))), AVIERR_OK);
        ASSERT_EQ(c.Close(), AVIERR_OK);
        EXPECT_EQ(c.Close(), AVIERR_OK); // twice is harmless
        EXPECT_EQ(chooser.calls, 0);
        const QByteArray bytes = kvtest::Sandbox::readFile(path);
        const auto top = kvtest::walkRiff(bytes);
        const auto *strl = top[0].child("LIST", "hdrl")->child("LIST", "strl");
        // Offset 4 of the stream header is the handler code. Offset 16 of the format block, read
        // below, is the bitmap's compression, where 0 means plain RGB.
        EXPECT_EQ(le32(bytes, strl->child("strh")->dataOffset + 4), FourCCToInt(o.Codec));
        EXPECT_EQ(le32(bytes, strl->child("strf")->dataOffset + 16), 0u);
        const auto *frame = &top[0].child("LIST", "movi")->children.at(0);
        EXPECT_EQ(frame->id, QByteArray("00db"));
        // Pixels are stored as blue, green, red, so (10, 20, 30) becomes 1e140a. Three pixels take
        // 9 bytes and each row is padded to a multiple of four, giving 12 bytes a row and 24 for
        // the frame.
        EXPECT_EQ(bytes.mid(frame->dataOffset, frame->size).toHex(), QByteArray("1e140a1e140a1e140a000000").repeated(2));
    }
}

TEST_F(AviCompressor, TheDialogChoosesTheCodec)
{
    const QString path = box.path(QStringLiteral("c.avi"));
    chooser.answer = kv::CompressorChoice{kv::kFourccMjpg, 8000};
    TAVIOptions o = options(16, 16, true);
    o.Codec.clear();
    TAVICompressor c;
    ASSERT_EQ(c.Open(path, o), AVIERR_OK);
    EXPECT_EQ(chooser.calls, 1);
    EXPECT_EQ(chooser.preselected, 0u); // nothing chosen before
    // Open() writes the chosen codec back into the caller's options, which is how a caller can
    // remember it for the next export.
    EXPECT_EQ(o.Codec, QStringLiteral("MJPG"));
    ASSERT_EQ(c.WriteFrame(solid(16, 16, qRgb(200, 100, 50))), AVIERR_OK);
    ASSERT_EQ(c.Close(), AVIERR_OK);
    const QByteArray bytes = kvtest::Sandbox::readFile(path);
    const auto top = kvtest::walkRiff(bytes);
    // "00dc" marks a compressed frame, where the raw ones above are "00db".
    EXPECT_EQ(top[0].child("LIST", "movi")->children.at(0).id, QByteArray("00dc"));
}

TEST_F(AviCompressor, FailedOpensReturnTheirCodesAndLeaveNoFile)
{
    const QString folder = box.path(QStringLiteral("out/"));
    QDir().mkpath(folder);
    // A folder with the video's own name, so that opening the file must fail.
    QDir().mkpath(folder + QStringLiteral("dir.avi"));
    // The chooser has no answer set, so the first case counts as cancelled. The second skips the
    // dialog and names a codec the writer cannot produce. The rest leave compression out to reach
    // the checks of size and path.
    struct {
        const char *name;
        int w, h;
        bool compress, dialog;
        const char *codec;
        const char *file;
        int32_t expected;
    } const cases[] = {
        {"cancelled dialog", 8, 8, true, true, "MJPG", "a.avi", AVIERR_CANCELLED},
        {"codec we do not write", 8, 8, true, false, "CVID", "b.avi", AVIERR_NOCOMPRESSOR},
        {"zero width", 0, 8, false, false, "", "c.avi", AVIERR_BADSIZE},
        {"negative height", 8, -2, false, false, "", "d.avi", AVIERR_BADSIZE},
        {"folder at the path", 8, 8, false, false, "", "dir.avi", AVIERR_FILEOPEN},
        {"no such folder", 8, 8, false, false, "", "missing/e.avi", AVIERR_FILEOPEN},
    };
    for (const auto &c : cases) {
        TAVIOptions o = options(c.w, c.h, c.compress);
        o.ShowCompressorDialog = c.dialog;
        o.Codec = QString::fromLatin1(c.codec);
        TAVICompressor w;
        EXPECT_EQ(w.Open(folder + QString::fromLatin1(c.file), o), c.expected) << c.name;
        EXPECT_FALSE(w.IsOpen()) << c.name;
    }
    // No failed open may leave an empty or partial file. The folder dir.avi is still there but is
    // not listed.
    EXPECT_EQ(filesIn(folder), QStringList());
}

TEST_F(AviCompressor, AWriteFailingMidwayReturnsTheCodeAndKeepsTheOldFile)
{
    const QString path = box.writeFile(QStringLiteral("v/old.avi"), QByteArray("the old video"));
    TAVIOptions o = options(64, 48, false);
    int32_t code = AVIERR_OK;
    int written = 0;
    QString fileError;
    {
        // A raw frame of 64 by 48 takes 9216 bytes, so 64 KiB is used up during the eighth, well
        // before the 40 that are offered. The compressor is declared after the limit and therefore
        // destroyed before the limit is lifted.
        FileSizeLimit limit(64 * 1024);
        TAVICompressor c;
        ASSERT_EQ(c.Open(path, o), AVIERR_OK);
        for (int i = 0; i < 40 && code == AVIERR_OK; ++i) {
            code = c.WriteFrame(solid(64, 48, qRgb(i, i, i)));
            written += code == AVIERR_OK;
        }
        // If no frame reported the failure, closing the file is the last place where it can
        // appear.
        if (code == AVIERR_OK)
            code = c.Close();
        // Copied out here because the compressor ends with this block.
        fileError = c.FileError();
    }
    EXPECT_EQ(code, AVIERR_FILEWRITE);
    EXPECT_GT(written, 2); // it failed after some frames went out
    EXPECT_EQ(fileError, QStringLiteral("Cannot write \"%1\": File too large").arg(path));
    // The old video is intact although several frames had been written, so the new one must not go
    // into the existing file before it is complete.
    EXPECT_EQ(kvtest::Sandbox::readFile(path), QByteArray("the old video"));
    EXPECT_EQ(filesIn(box.path(QStringLiteral("v"))), QStringList{"old.avi"});
}

TEST_F(AviCompressor, FramesOfAnotherSizeAreRefused)
{
    TAVICompressor c;
    TAVIOptions o = options(8, 8, false);
    ASSERT_EQ(c.Open(box.path(QStringLiteral("s.avi")), o), AVIERR_OK);
    // One row short of the opened size. The refused frame also ends the video: no file stands at
    // the path, even with the compressor still in scope.
    EXPECT_EQ(c.WriteFrame(solid(8, 7, qRgb(1, 1, 1))), AVIERR_BADSIZE);
    EXPECT_FALSE(QFileInfo::exists(box.path(QStringLiteral("s.avi"))));
}

// ---------------------------------------------------------------------------
// Size and speed rules

TEST(VideoSize, FitToABox)
{
    // The picture is scaled to touch the box on one side, and small ones are enlarged: 100x75
    // fills 640x480. For 768x1024 in 320x240 the height decides, and 768 * 240 / 1024 gives a
    // width of 180. For 2x1000 the width would be 0.48, which rounds to 0 and is raised to 1.
    struct {
        QSize picture, box, expected;
    } const cases[] = {
        {{1024, 768}, {320, 240}, {320, 240}},
        {{768, 1024}, {320, 240}, {180, 240}},
        {{1024, 768}, {640, 480}, {640, 480}},
        {{1920, 1080}, {320, 240}, {320, 180}},
        {{100, 75}, {640, 480}, {640, 480}},
        {{3, 4}, {320, 240}, {180, 240}},
        {{2, 1000}, {320, 240}, {0 + 1, 240}}, // never below 1
        {{1000, 2}, {320, 240}, {320, 1}},     // 0.64 rounds to 1
        {{640, 1}, {320, 240}, {320, 1}},      // 0.5: half to even gives 0, kept at 1
        {{480, 3}, {320, 240}, {320, 2}},      // exactly 2
        {{640, 5}, {320, 240}, {320, 2}},      // 2.5: half to even
    };
    for (const auto &c : cases)
        EXPECT_EQ(FitVideoSize(c.picture, c.box), c.expected) << c.picture.width() << "x" << c.picture.height();
}

TEST(VideoSize, SpeedPercents)
{
    // The result is 3000 / fps times the factor of the slider position. At position 6 the factor
    // is 1, so 15 frames per second give 200 and 25 give 120. At 20 frames per second position 3
    // gives 150 * 0.7 = 105.
    struct {
        int fps, position, expected;
    } const cases[] = {{15, 6, 200}, {30, 0, 30}, {30, 6, 100}, {30, 12, 300}, {25, 6, 120}, {1, 6, 3000}, {20, 3, 105}};
    for (const auto &c : cases)
        EXPECT_EQ(TfmCreateAVI::SpeedPercent(c.fps, c.position), c.expected) << c.fps << " fps at " << c.position;
    // Thirteen factors put the neutral one in the middle, at index 6, which is also where the
    // dialog's slider starts.
    ASSERT_EQ(AVISpeedFactors.size(), 13u);
    EXPECT_EQ(AVISpeedFactors[6], 1.0);
}

// ---------------------------------------------------------------------------
// The dialog

class BuildVideoDialog : public kvtest::ExportDialogTest<TfmCreateAVI> {
protected:
    void SetUp() override
    {
        ExportDialogTest::SetUp();
        // Videos to be viewed are recorded instead of opened. 'programToOpen' is read at the time
        // of the call, so a test can change it after setup.
        kv::SetUrlOpener([this](const QUrl &u) {
            opened.push_back(u);
            return programToOpen;
        });
    }
    void TearDown() override
    {
        // The base class destroys the dialog, and that should happen while the recording opener is
        // still installed, so that no real program can be started.
        ExportDialogTest::TearDown();
        kv::SetUrlOpener(nullptr);
    }
    void open(int w, int h, bool weather = false)
    {
        // The order matters: the picture and mask must be filled before the generator prepares the
        // project, and the dialog is made on the prepared generator.
        waterProject(project, w, h);
        prepare(weather ? 1 : 0);
        showDialog();
    }
    // Runs 'steps' export steps.
    void steps(int n)
    {
        // One step is one written frame. The event loop is turned until the frame count changes,
        // and both loops stop as soon as the export ends. The inner limit keeps a stalled export
        // from hanging the test.
        for (int i = 0; i < n && dlg->Exporting(); ++i) {
            const int before = dlg->FramesWritten();
            for (int k = 0; k < 100000 && dlg->Exporting() && dlg->FramesWritten() == before; ++k)
                QCoreApplication::processEvents();
        }
    }

    Chooser chooser;
    std::vector<QUrl> opened;
    bool programToOpen = true; // whether the desktop has a program for the video
};

TEST_F(BuildVideoDialog, StartsFittedInto320x240)
{
    open(768, 1024);
    EXPECT_EQ(dlg->size(), QSize(473, 378));
    EXPECT_EQ(QSize(dlg->VideoWidth, dlg->VideoHeight), QSize(180, 240));
    EXPECT_EQ(dlg->lblImgSize->text(), QStringLiteral("Video Resolution : 180x240"));
    // The size fields and the proportions box can be used only with the custom size; here one of
    // the fixed sizes is selected.
    EXPECT_FALSE(dlg->Edit1->isEnabled());
    EXPECT_FALSE(dlg->cbProportional->isEnabled());
    EXPECT_EQ(dlg->spFPS->value(), 30);
    EXPECT_EQ(dlg->spLength->value(), 10);
    EXPECT_EQ(dlg->tbSpeed->value(), 6);
    EXPECT_EQ(dlg->imgPreview->size(), QSize(243, 181));
    // The second size fits the picture into 640x480: 768 * 480 / 1024 = 360.
    dlg->RadioButton2->click();
    EXPECT_EQ(QSize(dlg->VideoWidth, dlg->VideoHeight), QSize(360, 480));
}

TEST_F(BuildVideoDialog, SizeFieldsKeepTheirLimits)
{
    open(1024, 768);
    dlg->RadioButton4->click();
    EXPECT_TRUE(dlg->Edit1->isEnabled());
    // The cases build on one another, so their order matters: "free width" keeps the height of 300
    // from the case before, and the last keeps the width of 123. In the first, 700 is cut to 600
    // and the width follows as 600 * 1024 / 768 = 800.
    struct {
        const char *name;
        bool proportional;
        QLineEdit *field;
        const char *typed;
        const char *message;
        QSize expected;
        const char *width, *height;
    } const cases[] = {
        {"height 700", true, dlg->Edit2, "700", "Maximum height is 600 pixels.", {800, 600}, "800", "600"},
        {"width 900", true, dlg->Edit1, "900", "Maximum width is 800 pixels.", {800, 600}, "800", "600"},
        {"width 400 keeps the proportions", true, dlg->Edit1, "400", nullptr, {400, 300}, "400", "300"},
        {"free width", false, dlg->Edit1, "123", nullptr, {123, 300}, "123", "300"},
        {"free height 0 counts as 1", false, dlg->Edit2, "0", nullptr, {123, 1}, "123", "0"},
    };
    for (const auto &c : cases) {
        dlg->cbProportional->setChecked(c.proportional);
        // Setting the text runs the dialog's change handling at once, so the message, the video
        // size and both fields can be checked right after it. With a height of 0 the video gets 1
        // while the field still shows what was typed.
        c.field->setText(QString::fromLatin1(c.typed));
        EXPECT_EQ(messages(), c.message ? QStringList{QString::fromLatin1(c.message)} : QStringList()) << c.name;
        EXPECT_EQ(QSize(dlg->VideoWidth, dlg->VideoHeight), c.expected) << c.name;
        EXPECT_EQ(dlg->Edit1->text(), QString::fromLatin1(c.width)) << c.name;
        EXPECT_EQ(dlg->Edit2->text(), QString::fromLatin1(c.height)) << c.name;
    }
    // Only digits get in.
    EXPECT_TRUE(dlg->Edit1KeyPress(u'7'));
    // Character 8 is the backspace, which has to pass or a typed digit could not be removed.
    EXPECT_TRUE(dlg->Edit1KeyPress(QChar(8)));
    EXPECT_FALSE(dlg->Edit1KeyPress(u'-'));
    EXPECT_FALSE(dlg->Edit1KeyPress(u'a'));
}

TEST_F(BuildVideoDialog, ADerivedSideStaysWithinItsLimitToo)
{
    open(768, 1024); // taller than wide
    dlg->RadioButton4->click();
    dlg->cbProportional->setChecked(true);
    dlg->Edit1->setText(QStringLiteral("800")); // would derive a height of 1067
    // The derived height is over 600, so the height is set to 600 and the width is worked out
    // again from it: 600 * 768 / 1024 = 450. No message is needed for the typed 800 itself, as it
    // is within the limit for widths.
    EXPECT_EQ(QSize(dlg->VideoWidth, dlg->VideoHeight), QSize(450, 600));
    EXPECT_EQ(dlg->Edit1->text(), QStringLiteral("450"));
    EXPECT_EQ(dlg->Edit2->text(), QStringLiteral("600"));
}

TEST_F(BuildVideoDialog, TenSecondsAtThirtyFramesMakeThreeHundredFrames)
{
    open(64, 48);
    // A tiny frame keeps the 300 steps quick.
    custom(16, 12);
    dlg->CheckBox1->setChecked(false);
    const QString path = box.path(QStringLiteral("v/ten.avi"));
    QDir().mkpath(box.path(QStringLiteral("v")));
    ui.files.push_back({box.path(QStringLiteral("v/ten"))}); // the extension is added
    dlg->Button4Click();
    // Button4Click() only starts the export. The frames are written from the event loop, so the
    // dialog is still exporting when the call returns and its controls can be inspected.
    ASSERT_TRUE(dlg->Exporting());
    EXPECT_EQ(dlg->Progress->Bar->maximum(), 300);
    EXPECT_EQ(dlg->Progress->windowTitle(), QStringLiteral("Build AVI"));
    EXPECT_EQ(dlg->Progress->lblFile->text(), path);
    EXPECT_FALSE(dlg->spFPS->isEnabled()); // settings wait for the export
    dlg->spFPS->setValue(10);              // taken at Create: no effect now
    waitForExport();
    EXPECT_TRUE(dlg->spFPS->isEnabled());
    EXPECT_EQ(messages(), QStringList{QStringLiteral("File ten.avi has been successfully created.")});
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], QUrl::fromLocalFile(path));
    const QByteArray bytes = kvtest::Sandbox::readFile(path);
    const auto top = kvtest::walkRiff(bytes);
    // The full 300 frames are there, so the change to 10 frames per second made after the start
    // did not shorten the video.
    EXPECT_EQ(top[0].child("LIST", "movi")->all("00db").size(), 300u);
    const auto strh = top[0].child("LIST", "hdrl")->child("LIST", "strl")->child("strh")->dataOffset;
    // Offset 24 of the stream header is the rate and offset 40 the quality. The rate is the 30
    // taken at the start, not the 10 set later.
    EXPECT_EQ(le32(bytes, strh + 24), 30u);
    EXPECT_EQ(le32(bytes, strh + 40), 100000u); // the quality the export asks for, as it stands
    // Only the finished video remains, with no temporary file beside it.
    EXPECT_EQ(filesIn(box.path(QStringLiteral("v"))), QStringList{"ten.avi"});
    EXPECT_EQ(chooser.calls, 0);
}

TEST_F(BuildVideoDialog, OverwriteThenCancelKeepsTheOldVideo)
{
    open(64, 48);
    custom(16, 12);
    const QByteArray old = QByteArray("RIFF old video bytes");
    const QString path = box.writeFile(QStringLiteral("v/lake.avi"), old);
    chooser.answer = kv::CompressorChoice{kv::kFourccMjpg, 9000};

    // "No" to the overwrite question: nothing happens.
    ui.files.push_back({path});
    ui.answers.push_back(kv::Answer::No);
    dlg->Button4Click();
    EXPECT_FALSE(dlg->Exporting());
    // The overwrite question comes before the compressor dialog, so a "No" spares the user the
    // second one.
    EXPECT_EQ(chooser.calls, 0);
    EXPECT_EQ(messages(), QStringList{QStringLiteral("File ") + path +
                                      QStringLiteral(" already exists.\r\nDo you want to overwrite it?")});
    // That question is the only one: the file chooser was told not to ask it too.
    EXPECT_EQ(ui.saveOverwrites, std::deque<kv::Overwrite>{kv::Overwrite::CallerAsks});

    // Two passes, one for each way to cancel. The second also relies on the first having stored
    // its codec in the dialog.
    for (int how = 0; how < 2; ++how) {
        ui.files.push_back({path});
        ui.answers.push_back(kv::Answer::Yes);
        dlg->Button4Click();
        ASSERT_TRUE(dlg->Exporting());
        // Some frames are written before the cancel, so there is a partly made video to throw
        // away.
        steps(5);
        if (how == 0)
            dlg->Progress->btnCancel->click();
        else
            dlg->Progress->close(); // closing the progress window is Cancel
        waitForExport();
        EXPECT_EQ(messages(), (QStringList{QStringLiteral("File ") + path +
                                               QStringLiteral(" already exists.\r\nDo you want to overwrite it?"),
                                           QStringLiteral("AVI creation process cancelled.")}));
        EXPECT_EQ(kvtest::Sandbox::readFile(path), old);
        EXPECT_EQ(filesIn(box.path(QStringLiteral("v"))), QStringList{"lake.avi"});
    }
    // A cancelled export must not open the viewer, neither for the old video nor for the new one.
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(dlg->Codec, QStringLiteral("MJPG")); // remembered for the next export
    // The chooser was last called in the second pass, where the codec picked in the first one was
    // offered as the preselection.
    EXPECT_EQ(chooser.preselected, kv::kFourccMjpg);
}

TEST_F(BuildVideoDialog, ClosingTheDialogCancelsTheExport)
{
    open(64, 48, true);
    custom(16, 12);
    dlg->CheckBox1->setChecked(false);
    dlg->CheckBox2->setChecked(true);
    // Kept for comparison, since the export runs the generator at a speed of its own.
    const int speed = gen.Speed;
    ui.files.push_back({box.path(QStringLiteral("v/gone.avi"))});
    QDir().mkpath(box.path(QStringLiteral("v")));
    dlg->Button4Click();
    steps(3);
    // The weather is off in the shared generator itself while the export runs, not just left out
    // of the frames. That is why each way of ending an export has to switch it back on.
    EXPECT_FALSE(gen.WeatherOn);
    dlg->close();
    // No events are processed between close() and these checks, so closing must end the export,
    // remove its partial file and restore the generator before it returns.
    EXPECT_FALSE(dlg->Exporting());
    EXPECT_EQ(filesIn(box.path(QStringLiteral("v"))), QStringList());
    EXPECT_TRUE(gen.WeatherOn);
    EXPECT_EQ(gen.Speed, speed);
}

TEST_F(BuildVideoDialog, WeatherAndSpeedComeBackAfterAnExportWithoutWeather)
{
    open(64, 48, true);
    // A speed unlike the export's 200, so that both the change and the return can be seen.
    gen.SetSpeed(100);
    custom(16, 12);
    dlg->CheckBox1->setChecked(false);
    dlg->CheckBox2->setChecked(true);
    dlg->spFPS->setValue(15);
    dlg->spLength->setValue(1);
    dlg->cbView->setChecked(false);
    QDir().mkpath(box.path(QStringLiteral("v")));
    ui.files.push_back({box.path(QStringLiteral("v/dry.avi"))});
    dlg->Button4Click();
    // One frame is enough for the export to have put its own weather and speed into the generator.
    steps(1);
    EXPECT_FALSE(gen.WeatherOn);
    EXPECT_EQ(gen.Speed, 200); // 15 frames per second at position 6
    waitForExport();
    EXPECT_TRUE(gen.WeatherOn);
    EXPECT_EQ(gen.Speed, 100);
    EXPECT_TRUE(opened.empty()); // "View video when finish" unticked
    // One second at 15 frames per second. The count comes from ffprobe, a reader independent of
    // the project's own code.
    EXPECT_EQ(kvtest::ffprobeFrameCount(box.path(QStringLiteral("v/dry.avi"))), 15);
}

TEST_F(BuildVideoDialog, ViewingWithoutAProgramToPlayTheVideoSaysSo)
{
    open(64, 48);
    custom(16, 12);
    dlg->CheckBox1->setChecked(false);
    dlg->spLength->setValue(1);
    ASSERT_TRUE(dlg->cbView->isChecked());
    // From here on the opener reports that no program took the file.
    programToOpen = false;
    const QString path = box.path(QStringLiteral("v/lake.avi"));
    QDir().mkpath(box.path(QStringLiteral("v")));
    ui.files.push_back({path});
    dlg->Button4Click();
    waitForExport();
    EXPECT_EQ(opened, std::vector<QUrl>{QUrl::fromLocalFile(path)});
    // Success is reported first and the missing program after it. The video itself is kept, as the
    // last check shows.
    EXPECT_EQ(messages(), (QStringList{QStringLiteral("File lake.avi has been successfully created."),
                                       QStringLiteral("There is no program to open \"%1\".").arg(path)}));
    EXPECT_TRUE(QFileInfo::exists(path));
}

TEST_F(BuildVideoDialog, FailuresAreReportedAndLeaveTheOldFile)
{
    open(64, 48);
    // Raw frames at this size take 9216 bytes each, which makes the file limit further down take
    // effect early in the export.
    custom(64, 48);
    dlg->CheckBox1->setChecked(false);
    // A folder where the video should go: the open fails.
    QDir().mkpath(box.path(QStringLiteral("v/dir.avi")));
    ui.files.push_back({box.path(QStringLiteral("v/dir.avi"))});
    // A folder at the path counts as something that exists, so the overwrite question comes first
    // and needs a "Yes" before the open can fail. The question is therefore shown[0] and the
    // report shown[1].
    ui.answers.push_back(kv::Answer::Yes);
    dlg->Button4Click();
    EXPECT_FALSE(dlg->Exporting());
    QStringList shown = messages();
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[1], AVIErrorReport(AVIERR_FILEOPEN, QStringLiteral("Cannot write \"%1\": Is a directory")
                                                            .arg(box.path(QStringLiteral("v/dir.avi")))));

    // The compressor dialog cancelled: silent.
    dlg->CheckBox1->setChecked(true);
    ui.files.push_back({box.path(QStringLiteral("v/new.avi"))});
    dlg->Button4Click();
    EXPECT_FALSE(dlg->Exporting());
    EXPECT_EQ(messages(), QStringList());
    EXPECT_FALSE(QFileInfo::exists(box.path(QStringLiteral("v/new.avi"))));

    // A write failing during the export stops it with the code's report.
    dlg->CheckBox1->setChecked(false);
    const QString path = box.writeFile(QStringLiteral("v/old.avi"), QByteArray("old"));
    ui.files.push_back({path});
    ui.answers.push_back(kv::Answer::Yes);
    {
        // 96 KiB hold ten raw frames of 9216 bytes but not eleven, so the export stops long before
        // its 300. The limit has to cover the wait too, since the frames are written there and not
        // in the click.
        FileSizeLimit limit(96 * 1024);
        dlg->Button4Click();
        waitForExport();
    }
    shown = messages();
    ASSERT_EQ(shown.size(), 2);
    // The report names the file and the system's reason, not the codec or the size.
    EXPECT_EQ(shown[1], AVIErrorReport(AVIERR_FILEWRITE,
                                       QStringLiteral("Cannot write \"%1\": File too large").arg(path)));
    EXPECT_FALSE(shown[1].contains(QStringLiteral("codec")));
    // The count of written frames can still be read after the export has ended.
    EXPECT_LT(dlg->FramesWritten(), 300);
    EXPECT_EQ(kvtest::Sandbox::readFile(path), QByteArray("old"));
    // The folder dir.avi from the first part is still present but is not listed, so only the old
    // video counts here.
    EXPECT_EQ(filesIn(box.path(QStringLiteral("v"))), QStringList{"old.avi"});
    EXPECT_TRUE(opened.empty());
}

// ---------------------------------------------------------------------------
// The progress window

TEST(AviProgress, TimesAndPictures)
{
    // The fake clock makes the times exact. The block below ends the window's life before the
    // clock is taken away.
    kv::FakeClock clock;
    kv::setClock(&clock);
    {
        QWidget owner;
        TfmAVIProgress p(&owner);
        p.setWindowTitle(QStringLiteral("Build AVI"));
        p.FileName = QStringLiteral("/v/lake.avi");
        p.SetMaximum(100);
        p.Start();
        EXPECT_TRUE(p.img1->isVisibleTo(&p));
        EXPECT_FALSE(p.img2->isVisibleTo(&p));
        EXPECT_EQ(p.lblFile->text(), QStringLiteral("/v/lake.avi"));
        EXPECT_EQ(p.size(), QSize(390, 145));
        clock.advance(10000);
        // The timer's handler is called by hand, so the test neither waits nor depends on when a
        // real timer fires.
        p.tmr1Timer();
        EXPECT_EQ(p.lblElapsed->text(), QStringLiteral("00:00:10"));
        EXPECT_EQ(p.lblEstTime->text(), QStringLiteral("00:00")); // no step yet: no estimate
        p.SetPosition(25);
        p.tmr1Timer();
        // The estimate is for the whole export, not for what is left: 10 seconds for 25 of 100
        // steps make 40 seconds in all.
        EXPECT_EQ(p.lblEstTime->text(), QStringLiteral("00:00:40"));
        EXPECT_FALSE(p.Cancelled);
        // Closing only raises the flag. The window stays up until its owner has noticed the
        // cancel, ended the work and called Finish().
        p.close();
        EXPECT_TRUE(p.Cancelled);
        EXPECT_TRUE(p.isVisible()); // the owner ends the work and hides it
        p.Finish();
        EXPECT_FALSE(p.isVisible());

        // The window's title decides which of the two pictures Start() shows, so it must be set
        // before the call.
        p.setWindowTitle(QStringLiteral("Build GIF"));
        p.Start();
        // Start() clears the flag left by the earlier cancel; otherwise a reused window would
        // begin its next export as cancelled.
        EXPECT_FALSE(p.Cancelled);
        EXPECT_FALSE(p.img1->isVisibleTo(&p));
        EXPECT_TRUE(p.img2->isVisibleTo(&p));
        p.Finish();
    }
    kv::setClock(nullptr);
    // Hours do not wrap into days and may grow beyond two digits: 90061 seconds are 25 hours, 1
    // minute and 1 second, and 123 hours are written in full.
    struct {
        int64_t seconds;
        const char *text;
    } const cases[] = {{0, "00:00:00"}, {59, "00:00:59"}, {3599, "00:59:59"}, {3600 * 25 + 61, "25:01:01"},
                       {3600 * 123, "123:00:00"}};
    for (const auto &c : cases)
        EXPECT_EQ(TfmAVIProgress::FormatDuration(c.seconds), QString::fromLatin1(c.text));
}
