// KVScr end to end on a private X server: the show animates only the water and
// ends on a key; the still preview draws into a foreign window and stays there;
// a second start ends at once.
#include "PlayerFixtures.h"
#include "ScreenFixtures.h"

#include "player/uAbout.h"
#include "platform/core/StillPreview.h"
#include "platform/core/Folders.h"
#include "support/Sandbox.h"
#include "support/XDriving.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <csignal>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

namespace {

using kvtest::waitFor;

using kvtest::grabScreen;

QString kvscr()
{
    return kvtest::kvscrProgram();
}

// Pixels that differ between two images inside the rows [y0, y1) of 'r'.
int differingPixels(const QImage &a, const QImage &b, const QRect &r, int y0, int y1)
{
    int n = 0;
    for (int y = r.top() + y0; y < r.top() + y1; ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += a.pixel(x, y) != b.pixel(x, y);
    return n;
}

class KVScrX11 : public ::testing::Test {
protected:
    void SetUp() override
    {
        kvtest::useLeakSuppressions(__FILE__);
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        ASSERT_TRUE(QFile::exists(kvscr())) << kvscr().toStdString();
    }
    void writeSettings(const QStringList &catalog, const QString &config)
    {
        QByteArray ini = "[CATALOG]\r\n";
        for (const QString &c : catalog)
            ini += c.toUtf8() + "=\r\n";
        ini += "[CONFIG]\r\n" + config.toUtf8();
        box.writeFile("Windows/Kelvara.ini", ini);
    }
    kvtest::Sandbox box;
};

} // namespace

TEST_F(KVScrX11, ShowRipplesTheWaterOnlyAndEndsOnAKey)
{
    kvtest::ProjectShape shape;
    shape.width = 640;
    shape.height = 480;
    shape.waterTop = 300;
    kv::ensureFolder(box.path("pics"));
    const QString a = kvtest::writeTestProject(box.path("pics/a.kvp"), shape);
    const QString b = kvtest::writeTestProject(box.path("pics/b.kvp"), shape);
    writeSettings({a, b}, "RANDOM=1\r\nSEQUENTIAL=1\r\nSTRETCH=0\r\nTRANSITION EFFECT=0\r\nDURATION=600\r\n"
                          "MUSIC=0\r\nSOUND=0\r\nDIRECTX=0\r\n");

    QProcess show;
    show.setProcessChannelMode(QProcess::ForwardedChannels);
    show.start(kvscr(), {QStringLiteral("/s")});
    ASSERT_TRUE(show.waitForStarted(5000));

    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    const QRect pic(QPoint((screen.width() - 640) / 2, (screen.height() - 480) / 2), QSize(640, 480));
    // The picture is up when its sky shows (bluish, not black) in the centre of its top part.
    ASSERT_TRUE(waitFor(
        [&] {
            const QImage s = grabScreen();
            const QRgb c = s.pixel(pic.left() + 100, pic.top() + 100);
            return qBlue(c) > 90 && s.pixel(5, 5) == qRgb(0, 0, 0);
        },
        10000));

    // A second start of any guarded mode ends at once while the show runs.
    QProcess second;
    second.start(kvscr(), {QStringLiteral("/s")});
    ASSERT_TRUE(second.waitForFinished(5000));
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(show.state(), QProcess::Running);

    const QImage first = grabScreen();
    QTest::qWait(250);
    const QImage later = grabScreen();
    EXPECT_EQ(differingPixels(first, later, pic, 0, 290), 0) << "rows above the water must stay";
    EXPECT_GT(differingPixels(first, later, pic, 300, 480), 1000) << "the water must move";
    // Outside the picture: black.
    EXPECT_EQ(later.pixel(pic.left() - 3, pic.top() + 10), qRgb(0, 0, 0));
    EXPECT_EQ(later.pixel(pic.right() + 3, pic.bottom() - 10), qRgb(0, 0, 0));

    // Shift raises no character: the show goes on; a letter ends it.
    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("shift")});
    QTest::qWait(200);
    EXPECT_EQ(show.state(), QProcess::Running);
    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("x")});
    ASSERT_TRUE(show.waitForFinished(5000));
    EXPECT_EQ(show.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(show.exitCode(), 0);
}

TEST_F(KVScrX11, ScaledDisplayFillsTheScreenFromTheImageQualitySize)
{
    kvtest::ProjectShape shape;
    shape.width = 400;
    shape.height = 300;
    shape.waterTop = 200;
    kv::ensureFolder(box.path("pics"));
    const QString a = kvtest::writeTestProject(box.path("pics/a.kvp"), shape);
    // 800 x 600 keeping the picture's 4:3 shape: 1440 x 1080 in the middle of the screen.
    writeSettings({a}, "RANDOM=0\r\nTRANSITION EFFECT=0\r\nDIRECTX=1\r\nIMAGEQUALITY=1\r\nPROPORTIONAL=1\r\n");
    QProcess show;
    show.setProcessChannelMode(QProcess::ForwardedChannels);
    show.start(kvscr(), {QStringLiteral("/s")});
    ASSERT_TRUE(show.waitForStarted(5000));
    QImage s;
    ASSERT_TRUE(waitFor(
        [&] {
            s = grabScreen();
            return qBlue(s.pixel(960, 100)) > 90;
        },
        10000));
    EXPECT_EQ(s.pixel(100, 540), qRgb(0, 0, 0));   // bar left of the picture
    EXPECT_EQ(s.pixel(1820, 540), qRgb(0, 0, 0));  // and right of it
    EXPECT_NE(s.pixel(250, 100), qRgb(0, 0, 0));   // the picture starts at x = 240
    EXPECT_NE(s.pixel(1670, 1070), qRgb(0, 0, 0)); // and ends at 1679, down to the bottom
    // The whole picture width is on the screen: its 57 sky stripes (7 pixels each on
    // 400) are all there, scaled smoothly.
    int changes = 0;
    for (int x = 241; x < 1679; ++x)
        changes += (qBlue(s.pixel(x, 50)) > 160) != (qBlue(s.pixel(x + 1, 50)) > 160);
    EXPECT_GE(changes, 50);
    EXPECT_LE(changes, 64);
    show.kill();
    show.waitForFinished(5000);
}

namespace {

struct XWindow {
    xcb_connection_t *c = nullptr;
    xcb_window_t id = 0;
    ~XWindow()
    {
        if (c) {
            if (id)
                xcb_destroy_window(c, id);
            xcb_disconnect(c);
        }
    }
};

QImage readWindow(xcb_connection_t *c, xcb_window_t w, int width, int height)
{
    auto *r = xcb_get_image_reply(
        c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, w, 0, 0, uint16_t(width), uint16_t(height), ~0u), nullptr);
    if (!r)
        return {};
    QImage img(width, height, QImage::Format_RGB32);
    const uint8_t *data = xcb_get_image_data(r);
    const int len = xcb_get_image_data_length(r);
    if (len >= width * height * 4)
        for (int y = 0; y < height; ++y)
            memcpy(img.scanLine(y), data + y * width * 4, size_t(width) * 4);
    free(r);
    return img;
}

} // namespace

TEST_F(KVScrX11, StillPreviewStaysOnAForeignWindow)
{
    XWindow win;
    win.c = xcb_connect(nullptr, nullptr);
    ASSERT_FALSE(xcb_connection_has_error(win.c));
    xcb_screen_t *scr = xcb_setup_roots_iterator(xcb_get_setup(win.c)).data;
    win.id = xcb_generate_id(win.c);
    const int w = 308, h = 232;
    const uint32_t values[] = {scr->white_pixel};
    xcb_create_window(win.c, XCB_COPY_FROM_PARENT, win.id, scr->root, 50, 60, w, h, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, scr->root_visual, XCB_CW_BACK_PIXEL, values);
    xcb_flush(win.c);

    // The preview waits for the window to be shown.
    QProcess preview;
    preview.setProcessChannelMode(QProcess::ForwardedChannels);
    preview.start(kvscr(), {QStringLiteral("/p"), QString::number(win.id)});
    ASSERT_TRUE(preview.waitForStarted(5000));
    EXPECT_FALSE(preview.waitForFinished(400));
    xcb_map_window(win.c, win.id);
    xcb_flush(win.c);
    ASSERT_TRUE(preview.waitForFinished(10000));
    EXPECT_EQ(preview.exitCode(), 0);

    const QImage got = readWindow(win.c, win.id, w, h);
    ASSERT_FALSE(got.isNull());
    const QImage want = StillPreviewPicture().scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                            .convertToFormat(QImage::Format_RGB32);
    long long diff = 0;
    int white = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const QRgb g = got.pixel(x, y), e = want.pixel(x, y);
            diff += qAbs(qRed(g) - qRed(e)) + qAbs(qGreen(g) - qGreen(e)) + qAbs(qBlue(g) - qBlue(e));
            white += (g & 0xFFFFFF) == 0xFFFFFF;
        }
    EXPECT_LT(double(diff) / (w * h * 3), 2.0);
    EXPECT_LT(white, w * h / 100);
}

TEST_F(KVScrX11, PreviewEndsCleanlyOnBadOrVanishingWindows)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(kvscr(), {QStringLiteral("/p"), QStringLiteral("notanumber")});
    ASSERT_TRUE(p.waitForFinished(5000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_NE(p.exitCode(), 0);

    // A window that does not exist (any more): the preview ends.
    XWindow win;
    win.c = xcb_connect(nullptr, nullptr);
    xcb_screen_t *scr = xcb_setup_roots_iterator(xcb_get_setup(win.c)).data;
    const xcb_window_t id = xcb_generate_id(win.c);
    xcb_create_window(win.c, XCB_COPY_FROM_PARENT, id, scr->root, 0, 0, 50, 50, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      scr->root_visual, 0, nullptr);
    xcb_flush(win.c);
    QProcess waiting;
    waiting.setProcessChannelMode(QProcess::ForwardedChannels);
    waiting.start(kvscr(), {QStringLiteral("-P"), QString::number(id)});
    ASSERT_TRUE(waiting.waitForStarted(5000));
    EXPECT_FALSE(waiting.waitForFinished(300));
    xcb_destroy_window(win.c, id);
    xcb_flush(win.c);
    ASSERT_TRUE(waiting.waitForFinished(5000));
    EXPECT_EQ(waiting.exitCode(), 0);

    // Password change: nothing to do here, ends silently.
    QProcess a;
    a.start(kvscr(), {QStringLiteral("A"), QStringLiteral("1234")});
    ASSERT_TRUE(a.waitForFinished(5000));
    EXPECT_EQ(a.exitCode(), 0);
}

namespace {

// Starts the show with frame reports on its standard output; true once its first
// frame is on the screen.
bool startShowAndWaitForFirstFrame(QProcess &show)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KV_REPORT_FRAMES"), QStringLiteral("1"));
    show.setProcessEnvironment(env);
    show.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    show.start(kvscr(), {QStringLiteral("/s")});
    if (!show.waitForStarted(5000))
        return false;
    QByteArray out;
    QElapsedTimer t;
    t.start();
    while (!out.contains("first frame") && t.elapsed() < 10000 && show.state() == QProcess::Running) {
        show.waitForReadyRead(100);
        out += show.readAllStandardOutput();
    }
    return out.contains("first frame");
}

void pressKey(const char *key)
{
    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QString::fromLatin1(key)});
}

// Presses 'x' again and again until the show ends; true when it ended within 'ms'.
bool keysEndTheShowWithin(QProcess &show, int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        pressKey("x");
        if (show.waitForFinished(100))
            return show.exitStatus() == QProcess::NormalExit;
    }
    return false;
}

void stopShow(QProcess &show)
{
    if (show.state() != QProcess::NotRunning) {
        show.kill();
        show.waitForFinished(5000);
    }
}

} // namespace

// Input is ignored while a transition runs. Whatever the settings say, a key ends
// the show within a second of the time a transition may take.
TEST_F(KVScrX11, NoSettingLocksTheUserOut)
{
    kvtest::ProjectShape shape;
    kv::ensureFolder(box.path("pics"));
    const QString a = kvtest::writeTestProject(box.path("pics/a.kvp"), shape);
    const QString b = kvtest::writeTestProject(box.path("pics/b.kvp"), shape);
    const QString playlist = QStringLiteral("RANDOM=1\r\nSEQUENTIAL=1\r\nMUSIC=0\r\nTRANSITION EFFECT=1\r\n"
                                            "TransitionEffects=1\r\n");
    struct Row {
        const char *name;
        const char *config;
        // Space first, so that the keys arrive while a transition runs.
        bool duringTransition;
        int boundMs;
    };
    const int longestTransition = 6000;
    const Row rows[] = {
        // A picture change on every frame would run transitions back to back.
        {"DURATION 0", "DURATION=0\r\nSOUND=0\r\n", false, 1000},
        {"DURATION -5", "DURATION=-5\r\nSOUND=0\r\n", false, 1000},
        {"TransitionTime 600000", "DURATION=600\r\nTransitionTime=600000\r\nSOUND=0\r\n", true,
         longestTransition + 1000},
        {"TransitionTime 2147483647", "DURATION=600\r\nTransitionTime=2147483647\r\nSOUND=0\r\n", true,
         longestTransition + 1000},
        {"SoundVolume 2147483647", "DURATION=600\r\nSOUND=1\r\nSoundVolume=2147483647\r\n", false, 1000},
        {"SoundVolume -2147483648", "DURATION=600\r\nSOUND=1\r\nSoundVolume=-2147483648\r\n", false, 1000},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        writeSettings({a, b}, playlist + QString::fromLatin1(r.config));
        QProcess show;
        ASSERT_TRUE(startShowAndWaitForFirstFrame(show));
        if (r.duringTransition) {
            pressKey("space");
            QTest::qWait(500);
            pressKey("x");
            // The transition runs: the key was dropped.
            EXPECT_FALSE(show.waitForFinished(300)) << "no transition ran";
        }
        EXPECT_TRUE(keysEndTheShowWithin(show, r.boundMs));
        stopShow(show);
    }
}

// The preview waits a bounded time for its window and does not hold the
// single-instance guard meanwhile; once its window is shown it takes the guard, or
// leaves the window alone when a show holds it.
TEST_F(KVScrX11, PreviewWaitsBoundedWithoutHoldingTheGuard)
{
    XWindow conn;
    conn.c = xcb_connect(nullptr, nullptr);
    ASSERT_FALSE(xcb_connection_has_error(conn.c));
    xcb_screen_t *scr = xcb_setup_roots_iterator(xcb_get_setup(conn.c)).data;
    const uint32_t values[] = {scr->white_pixel};
    auto makeWindow = [&] {
        const xcb_window_t id = xcb_generate_id(conn.c);
        xcb_create_window(conn.c, XCB_COPY_FROM_PARENT, id, scr->root, 20, 20, 120, 90, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, scr->root_visual, XCB_CW_BACK_PIXEL, values);
        return id;
    };
    const xcb_window_t never = makeWindow(); // never shown
    const xcb_window_t later = makeWindow(); // shown while the show runs
    xcb_flush(conn.c);

    QElapsedTimer sinceStart;
    sinceStart.start();
    QProcess waitsInVain, waitsForLater;
    waitsInVain.start(kvscr(), {QStringLiteral("/p"), QString::number(never)});
    // The id as xwininfo prints it.
    waitsForLater.start(kvscr(), {QStringLiteral("/p"), QStringLiteral("0x%1").arg(later, 0, 16)});
    ASSERT_TRUE(waitsInVain.waitForStarted(5000));
    ASSERT_TRUE(waitsForLater.waitForStarted(5000));
    EXPECT_FALSE(waitsForLater.waitForFinished(300));

    // The show starts although both previews run.
    kv::ensureFolder(box.path("pics"));
    writeSettings({kvtest::writeTestProject(box.path("pics/a.kvp"))},
                  "RANDOM=0\r\nTRANSITION EFFECT=0\r\nMUSIC=0\r\nSOUND=0\r\n");
    QProcess show;
    ASSERT_TRUE(startShowAndWaitForFirstFrame(show));

    // Its window shown, the second preview finds the show holding the guard and ends
    // without drawing.
    const uint32_t above[] = {XCB_STACK_MODE_ABOVE};
    xcb_configure_window(conn.c, later, XCB_CONFIG_WINDOW_STACK_MODE, above);
    xcb_map_window(conn.c, later);
    xcb_flush(conn.c);
    ASSERT_TRUE(waitsForLater.waitForFinished(5000));
    EXPECT_EQ(waitsForLater.exitCode(), 0);
    const QImage got = readWindow(conn.c, later, 120, 90);
    ASSERT_FALSE(got.isNull());
    EXPECT_EQ(got.pixel(60, 45), qRgb(255, 255, 255));

    // The first one gives up after its bound, saying so.
    ASSERT_TRUE(waitsInVain.waitForFinished(int(kPreviewWaitMs + 5000 - sinceStart.elapsed())));
    EXPECT_GE(sinceStart.elapsed(), kPreviewWaitMs - 1000);
    EXPECT_EQ(waitsInVain.exitCode(), 1);
    EXPECT_TRUE(waitsInVain.readAllStandardError().contains("not shown"));

    EXPECT_EQ(show.state(), QProcess::Running);
    EXPECT_TRUE(keysEndTheShowWithin(show, 2000));
    stopShow(show);
    xcb_destroy_window(conn.c, never);
    xcb_destroy_window(conn.c, later);
    xcb_flush(conn.c);
}

namespace {

// The files (sockets included) the private temporary folder holds besides the
// single-instance guard's lock file, relative to it.
QString leftInTheTempFolder()
{
    const QString root = kv::tempDir();
    QStringList found;
    QDirIterator it(root, QDir::Files | QDir::System | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString relative = it.next().mid(root.size());
        // The lock files stay: they hold no data, and the kernel's locks on them end
        // with their holders.
        if (relative != QLatin1String("KVScreenSaverSemaphore.lock") && relative != QLatin1String("windows/.lock"))
            found << relative;
    }
    return found.join(u' ');
}

} // namespace

// A session that ends or a screen locker taking over sends SIGTERM, SIGHUP or
// SIGINT: the show and the settings window end as a close would end them, leaving
// nothing behind and the settings as they were.
TEST_F(KVScrX11, EndSignalsEndTheShowAndTheSettingsWindowAsAClose)
{
    kv::ensureFolder(box.path("pics"));
    // A transition every second, so a signal may well come in the middle of one.
    writeSettings({kvtest::writeTestProject(box.path("pics/a.kvp")), kvtest::writeTestProject(box.path("pics/b.kvp"))},
                  "RANDOM=0\r\nTRANSITION EFFECT=1\r\nDURATION=1\r\nMUSIC=0\r\nSOUND=0\r\n");
    const QByteArray ini = kvtest::Sandbox::readFile(box.path("Windows/Kelvara.ini"));

    for (const int sig : {SIGTERM, SIGINT}) {
        QProcess show;
        ASSERT_TRUE(startShowAndWaitForFirstFrame(show));
        QTest::qWait(700);
        ASSERT_EQ(::kill(pid_t(show.processId()), sig), 0);
        // A transition under way (at most 6 s) finishes first.
        ASSERT_TRUE(show.waitForFinished(8000)) << sig;
        EXPECT_EQ(show.exitStatus(), QProcess::NormalExit) << sig;
        EXPECT_EQ(show.exitCode(), 0) << sig;
        EXPECT_EQ(leftInTheTempFolder().toStdString(), "") << sig;
        stopShow(show);
    }

    QProcess settings;
    settings.setProcessChannelMode(QProcess::ForwardedChannels);
    settings.start(kvscr(), {QStringLiteral("/c")});
    ASSERT_TRUE(settings.waitForStarted(5000));
    ASSERT_TRUE(waitFor([&] { return !kvtest::visibleWindows(QStringLiteral("^Screensaver Settings$")).isEmpty(); },
                        10000));
    // It answers to the other programs meanwhile, through a socket there (made
    // once the window is painted).
    EXPECT_TRUE(waitFor([&] { return !leftInTheTempFolder().isEmpty(); }, 5000));
    ASSERT_EQ(::kill(pid_t(settings.processId()), SIGHUP), 0);
    ASSERT_TRUE(settings.waitForFinished(5000));
    EXPECT_EQ(settings.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(settings.exitCode(), 0);
    EXPECT_EQ(leftInTheTempFolder().toStdString(), "");
    EXPECT_EQ(kvtest::Sandbox::readFile(box.path("Windows/Kelvara.ini")), ini) << "a signal is no OK";
}
