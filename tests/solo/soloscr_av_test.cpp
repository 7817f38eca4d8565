// Exported copies of the built SoloScr end to end, on a private X server with a
// null audio sink: the studio's export makes Lake.scr and Lake.exe; the screensaver
// fills the screen, ripples its water, sounds its loop and ends on a key; the
// program plays in a window of the picture's size; the dialog writes Lake.ini; the
// still preview draws into a foreign window.
#include "SoloFixtures.h"
#include "player/ScreenFixtures.h"
#include "support/XDriving.h"

#include "engine/uKVProject.h"
#include "engine/uProjectExport.h"
#include "engine/uResizer.h"
#include "platform/core/UiSeam.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>
#include <csignal>
#include <xcb/xcb.h>

namespace {

using kvtest::waitFor;
using kvtest::xdotool;

// KV_BINARY_DIR wins when it is set; otherwise the program is looked for two levels above the
// folder of the test program, in bin.
QString soloProgram()
{
    const QString binary = qEnvironmentVariable("KV_BINARY_DIR");
    if (!binary.isEmpty())
        return binary + QStringLiteral("/bin/SoloScr");
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../../bin/SoloScr");
}

// The first window whose name is exactly 'name', 0 when none shows within 10 s.
quint32 windowNamed(const QString &name)
{
    // xdotool prints one window id per line and nothing when there is no match; the empty text
    // converts to 0, which keeps the wait going. The name becomes part of a regular expression,
    // anchored at both ends, so it must not contain characters with a special meaning there.
    quint32 id = 0;
    waitFor(
        [&] {
            id = xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                          QStringLiteral("^%1$").arg(name)})
                     .section(u'\n', 0, 0)
                     .toUInt();
            return id != 0;
        },
        10000);
    return id;
}

// The test's own connection to the X server, apart from Qt's, for looking at windows of other
// processes. Replies come from malloc and are freed in the method that asked for them.
struct XConn {
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    ~XConn() { xcb_disconnect(c); }
    xcb_atom_t atom(const char *name)
    {
        auto *r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr);
        const xcb_atom_t a = r ? r->atom : 0;
        free(r);
        return a;
    }
    QSize size(xcb_window_t w)
    {
        // A window that is gone gives no reply and so an invalid size, which equals none of the
        // expected ones.
        auto *g = xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr);
        const QSize s = g ? QSize(g->width, g->height) : QSize();
        free(g);
        return s;
    }
    // What a window manager sends when the user clicks the close button.
    void askToClose(xcb_window_t w)
    {
        xcb_client_message_event_t ev{};
        ev.response_type = XCB_CLIENT_MESSAGE;
        ev.format = 32;
        ev.window = w;
        ev.type = atom("WM_PROTOCOLS");
        ev.data.data32[0] = atom("WM_DELETE_WINDOW");
        ev.data.data32[1] = XCB_CURRENT_TIME;
        // With an empty event mask the server delivers the event to the client that created the
        // window, so no window manager has to run.
        xcb_send_event(c, 0, w, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&ev));
        // xcb only queues requests, and nothing here waits for a reply that would push them out;
        // without the flush the message could stay in this process.
        xcb_flush(c);
    }
    QImage read(xcb_window_t w, int width, int height)
    {
        auto *r = xcb_get_image_reply(
            c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, w, 0, 0, uint16_t(width), uint16_t(height), ~0u), nullptr);
        if (!r)
            return {};
        QImage img(width, height, QImage::Format_RGB32);
        const uint8_t *data = xcb_get_image_data(r);
        // Takes the server's pixels as they come, 4 bytes each, which suits Format_RGB32 on a
        // screen of 24-bit depth. Rows are copied one by one because the image has its own row
        // addresses.
        if (xcb_get_image_data_length(r) >= width * height * 4)
            for (int y = 0; y < height; ++y)
                memcpy(img.scanLine(y), data + y * width * 4, size_t(width) * 4);
        free(r);
        return img;
    }
};

// Looks at every second column of the rows from y0 up to, but not including, y1. Both images must
// cover that area. On a screen 1920 wide that makes 960 samples a row.
int differingPixels(const QImage &a, const QImage &b, int y0, int y1)
{
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = 0; x < a.width(); x += 2)
            n += a.pixel(x, y) != b.pixel(x, y);
    return n;
}

// Exports one project twice, as Lake.scr and Lake.exe, and leaves it to the tests to run the
// copies as processes of their own. Each test has its own sandbox, so settings and scratch folders
// of one cannot reach the next.
class SoloScrAV : public ::testing::Test {
protected:
    void SetUp() override
    {
        kvtest::useLeakSuppressions(__FILE__, "../player/lsan.supp");
        // The tests search for windows and read pixels through X, which no other Qt platform would
        // give them.
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        ASSERT_TRUE(QFile::exists(soloProgram())) << soloProgram().toStdString();
        kv::setUi(&ui);
        // Has to come before BuildExecutable, which makes the copies from this program.
        SetSoloEngineTemplatePath(soloProgram());
        kvtest::fillTestProject(project, shape());
        // The running show takes this as its window title, and the tests find its window by it.
        project.Title = QStringLiteral("Lake at noon");
        const QString wav = box.path(QStringLiteral("loop.wav"));
        // The pitch of 440 is what the listening test expects to measure at the sink.
        kvtest::writeSineWave(wav, 440, 500);
        SetSoundFileName(project.Sounds[0], wav);
        project.Sounds[0].Mode = 0;
        project.BuildExecutable(box.path(QStringLiteral("Lake.scr")), true);
        project.BuildExecutable(box.path(QStringLiteral("Lake.exe")), true);
        // The studio reports trouble through the UI seam, so any message recorded here means that
        // an export did not go smoothly.
        ASSERT_TRUE(ui.shown.empty());
    }
    void TearDown() override
    {
        // The template path and the UI are global, and the UI points to a member of this fixture,
        // so both are reset before it goes.
        SetSoloEngineTemplatePath(QString());
        kv::setUi(nullptr);
    }
    // The pixel checks below rest on these numbers: the water begins at 300 of 480 rows, and the
    // areas compared stop short of that line or start beyond it.
    static kvtest::ProjectShape shape()
    {
        kvtest::ProjectShape s;
        s.width = 640;
        s.height = 480;
        s.waterTop = 300;
        return s;
    }
    kvtest::Sandbox box;
    kv::ScriptedUi ui;
    TProject project;
};

} // namespace

TEST_F(SoloScrAV, ScreensaverFillsTheScreenRipplesSoundsAndEndsOnAKey)
{
    // Recording is set up before the show starts, so the sink is already there when the show opens
    // its sound.
    kvtest::SinkRecorder sink;
    ASSERT_TRUE(sink.start());
    QProcess show;
    show.setProcessChannelMode(QProcess::ForwardedChannels);
    show.start(box.path(QStringLiteral("Lake.scr")), {QStringLiteral("/s")});
    ASSERT_TRUE(show.waitForStarted(5000));

    // Stretched to 1920 x 1080: the sky reaches every corner of the top.
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    ASSERT_EQ(screen, QSize(1920, 1080));
    // The window may come up before its first frame, so the test waits for the picture itself:
    // blue sky in both upper corners and something other than black near the bottom left.
    ASSERT_TRUE(waitFor(
        [&] {
            const QImage s = kvtest::grabScreen();
            return qBlue(s.pixel(3, 3)) > 90 && qBlue(s.pixel(1916, 3)) > 90 && s.pixel(3, 1076) != qRgb(0, 0, 0);
        },
        10000));

    // A second start ends at once while the show runs.
    QProcess second;
    second.start(box.path(QStringLiteral("Lake.scr")), {QStringLiteral("/s")});
    ASSERT_TRUE(second.waitForFinished(5000));
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(show.state(), QProcess::Running);

    const QImage first = kvtest::grabScreen();
    // The recording also serves as the pause of 300 ms between the two screenshots.
    sink.record(300);
    const QImage later = kvtest::grabScreen();
    // The water starts at row 300 of 480, 675 of 1080.
    EXPECT_EQ(differingPixels(first, later, 0, 660), 0) << "the land stays";
    // The lower area has 390 rows of 960 samples, 374400 in all, so a little over one percent of
    // them has to change. The 15 rows on either side of the water line are left out of both
    // checks.
    EXPECT_GT(differingPixels(first, later, 690, 1080), 5000) << "the water moves";

    sink.record(1200);
    const kvtest::Burst heard = sink.stop();
    EXPECT_GT(heard.peak, 0.05) << "the looped sound reaches the sink";
    EXPECT_NEAR(heard.hz, 440, 30);

    // No window is named, so the key goes to whatever has the focus; the show must have taken it
    // for this to end it.
    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("x")});
    ASSERT_TRUE(show.waitForFinished(5000));
    EXPECT_EQ(show.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(show.exitCode(), 0);
    EXPECT_TRUE(kvtest::allSoloScratch(box).isEmpty()) << kvtest::allSoloScratch(box).join(u' ').toStdString();
}

TEST_F(SoloScrAV, ProgramPlaysInAWindowOfThePictureAndEndsOnlyWhenAskedToClose)
{
    QProcess run;
    run.setProcessChannelMode(QProcess::ForwardedChannels);
    run.start(box.path(QStringLiteral("Lake.exe")), {QStringLiteral("/s")});
    ASSERT_TRUE(run.waitForStarted(5000));
    const quint32 win = windowNamed(QStringLiteral("Lake at noon"));
    ASSERT_NE(win, 0u);
    XConn x;
    // There is no Lake.ini, so Stretch reads as true, and the window still keeps the size of the
    // picture.
    EXPECT_EQ(x.size(win), QSize(640, 480));
    // Drawn 1:1: the land above the water is the picture's own, up to the JPEG
    // coding of the project file (a stretched or shifted frame differs by far more).
    const QImage picture = kvtest::testPicture(640, 480, 300);
    // Starts far above the limit, so the check below cannot pass before a frame has been measured.
    // The loop reads again until the picture has been drawn or 5 s are over.
    double meanDiff = 1e9;
    waitFor(
        [&] {
            const QImage got = x.read(win, 640, 480);
            long long diff = 0;
            // Stops 10 rows above the water, where ripples would add differences of their own. The
            // mean is taken over 640 x 290 pixels of 3 channels, so 12 is the average distance
            // allowed per channel on a scale of 255.
            for (int yy = 0; yy < 290; ++yy)
                for (int xx = 0; xx < 640; ++xx) {
                    const QRgb g = got.pixel(xx, yy), e = picture.pixel(xx, yy);
                    diff += qAbs(qRed(g) - qRed(e)) + qAbs(qGreen(g) - qGreen(e)) + qAbs(qBlue(g) - qBlue(e));
                }
            meanDiff = double(diff) / (640.0 * 290 * 3);
            return meanDiff < 12;
        },
        5000);
    EXPECT_LT(meanDiff, 12.0);

    // The window needs the focus first; otherwise the key might go elsewhere and its being ignored
    // would prove nothing.
    xdotool({QStringLiteral("windowfocus"), QString::number(win)});
    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("x")});
    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("click"), QStringLiteral("1")});
    EXPECT_FALSE(run.waitForFinished(500)) << "keys and buttons are ignored";

    x.askToClose(win);
    ASSERT_TRUE(run.waitForFinished(5000));
    EXPECT_EQ(run.exitCode(), 0);
    EXPECT_TRUE(kvtest::allSoloScratch(box).isEmpty());
}

TEST_F(SoloScrAV, DialogOpensWithoutASwitchAndEnterWritesTheSettings)
{
    QProcess run;
    run.setProcessChannelMode(QProcess::ForwardedChannels);
    // A .scr without arguments means the settings dialog, as the command line rules have it.
    run.start(box.path(QStringLiteral("Lake.scr")), {});
    ASSERT_TRUE(run.waitForStarted(5000));
    const quint32 win = windowNamed(QStringLiteral("Configuration"));
    ASSERT_NE(win, 0u);
    // Waits until the window really has the focus, so that Return is not sent too early and lost.
    xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(win)});
    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Return")});
    ASSERT_TRUE(run.waitForFinished(5000));
    EXPECT_EQ(run.exitCode(), 0);
    // Nothing was changed in the dialog and no file existed, so this is the full set of defaults,
    // written out with all four keys.
    EXPECT_EQ(kvtest::Sandbox::readFile(box.path(QStringLiteral("Lake.ini"))),
              QByteArray("[Config]\r\nSpeed=100\r\nStretch=1\r\nProportional=0\r\nSound=1\r\n\r\n"));
    EXPECT_TRUE(kvtest::allSoloScratch(box).isEmpty());
}

TEST_F(SoloScrAV, StillPreviewDrawsThePictureIntoTheGivenWindow)
{
    XConn x;
    ASSERT_FALSE(xcb_connection_has_error(x.c));
    xcb_screen_t *scr = xcb_setup_roots_iterator(xcb_get_setup(x.c)).data;
    const xcb_window_t win = xcb_generate_id(x.c);
    const int w = 160, h = 120;
    // The white background stands for "nothing drawn": if the preview left the window alone, the
    // comparison below would see plain white instead of the picture.
    const uint32_t values[] = {scr->white_pixel};
    xcb_create_window(x.c, XCB_COPY_FROM_PARENT, win, scr->root, 40, 40, w, h, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      scr->root_visual, XCB_CW_BACK_PIXEL, values);
    xcb_map_window(x.c, win);
    // The window has to exist at the server before the other process is given its id.
    xcb_flush(x.c);

    QProcess preview;
    preview.setProcessChannelMode(QProcess::ForwardedChannels);
    preview.start(box.path(QStringLiteral("Lake.scr")), {QStringLiteral("/p"), QString::number(win)});
    // The preview draws once and ends by itself. The window belongs to the test, so it outlives
    // that process and the picture can be read afterwards.
    ASSERT_TRUE(preview.waitForFinished(10000));
    EXPECT_EQ(preview.exitCode(), 0);
    const QImage got = x.read(win, w, h);
    // 640 x 480 and 160 x 120 have the same proportions, a factor of 4 each way, so filling the
    // window distorts nothing. The format is the one read() delivers.
    const QImage want = kvtest::testPicture(640, 480, 300)
                            .scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                            .convertToFormat(QImage::Format_RGB32);
    long long diff = 0;
    for (int yy = 0; yy < h; ++yy)
        for (int xx = 0; xx < w; ++xx) {
            const QRgb g = got.pixel(xx, yy), e = want.pixel(xx, yy);
            diff += qAbs(qRed(g) - qRed(e)) + qAbs(qGreen(g) - qGreen(e)) + qAbs(qBlue(g) - qBlue(e));
        }
    EXPECT_LT(double(diff) / (w * h * 3), 12.0) << "the picture (a JPEG of it) fills the window";
    EXPECT_TRUE(kvtest::allSoloScratch(box).isEmpty());
    xcb_destroy_window(x.c, win);
    xcb_flush(x.c);
}

TEST_F(SoloScrAV, TheEngineItselfCarriesNoDataAndEndsAtOnce)
{
    QProcess run;
    // The output is not forwarded here, unlike in the other tests, because the message is read
    // back from standard error.
    run.start(soloProgram(), {QStringLiteral("/s")});
    ASSERT_TRUE(run.waitForFinished(5000));
    EXPECT_EQ(run.exitCode(), 1);
    EXPECT_TRUE(run.readAllStandardError().contains("data file corrupted"));
    EXPECT_TRUE(kvtest::allSoloScratch(box).isEmpty());
}

TEST_F(SoloScrAV, EndSignalsEndEveryModeAsAClose)
{
    // One case for each way the program can stay open, each with a different signal. The window
    // title tells when the case is ready to be signalled.
    struct Case {
        const char *file;
        QStringList args;
        const char *window;
        int signal;
    };
    const Case cases[] = {
        {"Lake.scr", {QStringLiteral("/s")}, "Lake at noon", SIGTERM},  // the screensaver
        {"Lake.exe", {QStringLiteral("/s")}, "Lake at noon", SIGHUP},   // the windowed program
        {"Lake.scr", {}, "Configuration", SIGINT},                       // the settings dialog
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.args.join(u' ').toStdString() + " " + std::to_string(c.signal));
        QProcess run;
        run.setProcessChannelMode(QProcess::ForwardedChannels);
        run.start(box.path(QString::fromLatin1(c.file)), c.args);
        ASSERT_TRUE(run.waitForStarted(5000));
        // A signal that arrives before the program is prepared for it would end it by the default
        // action, so the test waits for the window first.
        ASSERT_NE(windowNamed(QString::fromLatin1(c.window)), 0u);
        // One folder must be there now, in the dialog too, or finding none after the end would say
        // nothing about cleaning up.
        ASSERT_EQ(kvtest::allSoloScratch(box).size(), 1);
        ASSERT_EQ(::kill(pid_t(run.processId()), c.signal), 0);
        ASSERT_TRUE(run.waitForFinished(5000));
        // A process ended by the signal itself would count as a crash exit; a normal exit with
        // code 0 shows that the signal was turned into an orderly close.
        EXPECT_EQ(run.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(run.exitCode(), 0);
        EXPECT_TRUE(kvtest::allSoloScratch(box).isEmpty()) << kvtest::allSoloScratch(box).join(u' ').toStdString();
        // Gone from the screen before the next case looks for its window.
        EXPECT_TRUE(waitFor([&] { return kvtest::visibleWindows(QString::fromLatin1(c.window)).isEmpty(); }, 5000));
    }
    // The dialog writes this file when it is confirmed, so it must be missing after a dialog that
    // was ended by a signal.
    EXPECT_FALSE(QFileInfo::exists(box.path(QStringLiteral("Lake.ini")))) << "a signal is no OK";
}

TEST_F(SoloScrAV, TheScratchOfAKilledRunGoesAtTheNextStart)
{
    QProcess killed;
    killed.start(box.path(QStringLiteral("Lake.scr")), {QStringLiteral("/s")});
    ASSERT_TRUE(killed.waitForStarted(5000));
    ASSERT_NE(windowNamed(QStringLiteral("Lake at noon")), 0u);
    const QStringList left = kvtest::allSoloScratch(box);
    ASSERT_EQ(left.size(), 1);
    // SIGKILL cannot be caught, so the run has no chance to tidy up, unlike with the signals of
    // the test above.
    killed.kill();
    ASSERT_TRUE(killed.waitForFinished(5000));
    ASSERT_TRUE(QFileInfo::exists(left.first())) << "SIGKILL leaves the folder behind";
    // The title is the same for both runs, so a leftover window of the first could be taken for
    // that of the second.
    ASSERT_TRUE(waitFor([] { return kvtest::visibleWindows(QStringLiteral("Lake at noon")).isEmpty(); }, 5000));

    QProcess next;
    next.setProcessChannelMode(QProcess::ForwardedChannels);
    next.start(box.path(QStringLiteral("Lake.scr")), {QStringLiteral("/s")});
    ASSERT_TRUE(next.waitForStarted(5000));
    // The old folder is looked for only once the new show is up. That it comes up at all shows
    // that the killed run does not count as a show still running, which would make this start end
    // at once.
    ASSERT_NE(windowNamed(QStringLiteral("Lake at noon")), 0u);
    const QStringList now = kvtest::allSoloScratch(box);
    EXPECT_FALSE(QFileInfo::exists(left.first()));
    ASSERT_EQ(now.size(), 1);
    // The new run has a folder of its own under another name and has not taken over the old one.
    EXPECT_NE(now.first(), left.first());
    // Sends SIGTERM, which ends the show as a close would, so this run cleans up after itself.
    next.terminate();
    ASSERT_TRUE(next.waitForFinished(5000));
    EXPECT_EQ(next.exitCode(), 0);
    EXPECT_TRUE(kvtest::allSoloScratch(box).isEmpty());
}
