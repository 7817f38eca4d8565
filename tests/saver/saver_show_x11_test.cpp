// The built screensaver's show on a private X server: still pictures and a living
// picture in turn, only the water moving, and a key that ends the show.
#include "saver/FKVScrSvr.h"

#include "SaverFixtures.h"
#include "creator/project/uCreatorProject.h"
#include "platform/core/UiSeam.h"
#include "player/PlayerFixtures.h"
#include "saver/uSaverSettings.h"
#include "support/XDriving.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Window 0 is the root window, so the grab holds what the X server really displays, not what a
// widget would paint by itself. One fixed format without alpha keeps the pixel comparisons fair.
QImage grabScreen()
{
    return QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
}

// Both edges are counted, since QRect's right() is left + width - 1. The rectangle must lie inside
// both images, which must therefore be at least as large as its far corner.
int differingPixels(const QImage &a, const QImage &b, const QRect &r)
{
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += a.pixel(x, y) != b.pixel(x, y);
    return n;
}

bool waitFor(const std::function<bool()> &cond, int ms)
{
    return kvtest::waitFor(cond, ms, 30);
}

} // namespace

TEST(SaverShowX11, PicturesInTurnWaterMovingAndAKeyEndsTheShow)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    kvtest::Sandbox box;
    kv::ScriptedUi ui;
    kv::setUi(&ui);
    SetSaverProgram(box.path("Windows/Sea.scr"), QString());

    kvtest::ProjectShape shape;
    shape.width = 640;
    shape.height = 480;
    shape.waterTop = 300;
    QDir().mkpath(box.path("data"));
    TKVCProject project;
    project.FileList.Files = {
        kvtest::writeTestProject(box.path("data/pond.kvp"), shape),
        box.writeFile("data/red.jpg", kvtest::encoded(kvtest::solid({640, 480}, Qt::red), "JPEG")),
        box.writeFile("data/green.jpg", kvtest::encoded(kvtest::solid({640, 480}, Qt::green), "JPEG")),
    };
    project.Setting.Stretch = false;
    project.Setting.Random = true;
    project.Setting.ShowImageMode = 1;
    project.Setting.Duration = 2;
    project.Setting.Transition = false;
    project.Setting.Sound = false;
    project.Setting.Music = false;
    project.Setting.DirectX = false;

    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    // Stretch is off, so the picture is expected unscaled in the middle of the screen: on a
    // 1024x768 screen its corner is at (192, 144). All probes below are relative to this
    // rectangle.
    const QRect pic(QPoint((screen.width() - 640) / 2, (screen.height() - 480) / 2), QSize(640, 480));
    bool pondShown = false, stillShown = false, stillBeforeKey = false;
    int skyChanged = -1, waterChanged = -1;
    // Queued before RunScreensaver blocks, so the checks run from the event loop while the show is
    // on. The results go into locals and are judged only after the show has ended.
    QTimer::singleShot(0, [&] {
        // The point lies in the sky, above the waterline at 300. The solid red and green stills
        // have almost no blue there, so a blue above 90 can only be the pond.
        pondShown = waitFor([&] { return qBlue(grabScreen().pixel(pic.left() + 100, pic.top() + 100)) > 90; }, 5000);
        const QImage first = grabScreen();
        // qWait goes on handling events, so the animation can advance between the two grabs; a
        // plain sleep would freeze it.
        QTest::qWait(200);
        const QImage later = grabScreen();
        // The sky sample covers rows 0 to 289 and stops ten rows short of the waterline, so a
        // ripple at the very edge does not count as sky.
        skyChanged = differingPixels(first, later, QRect(pic.left(), pic.top(), 640, 290));
        waterChanged = differingPixels(first, later, QRect(pic.left(), pic.top() + 300, 640, 180));
        stillShown = waitFor(
            [&] {
                // High red with low green accepts the red still and rejects the green one.
                const QRgb c = grabScreen().pixel(pic.center());
                return qRed(c) > 200 && qGreen(c) < 60;
            },
            5000);
        QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("x")});
        stillBeforeKey = true;
    });
    // A watchdog: the show must not outlive the test.
    QTimer::singleShot(20000, [] {
        // The show window is created inside RunScreensaver and no pointer to it comes out, so it
        // is looked up among the top-level windows.
        for (QWidget *top : QApplication::topLevelWidgets())
            if (auto *s = qobject_cast<TKVfmScrSvr *>(top))
                s->close();
    });
    QElapsedTimer ran;
    ran.start();
    RunScreensaver(project, box.path("data/"));
    // The limit is below the watchdog's 20000 ms, so a show that only the watchdog closed fails
    // here.
    EXPECT_LT(ran.elapsed(), 19000) << "the key did not end the show";
    EXPECT_TRUE(stillBeforeKey);
    EXPECT_TRUE(pondShown);
    EXPECT_EQ(skyChanged, 0);
    EXPECT_GT(waterChanged, 1000);
    EXPECT_TRUE(stillShown);
    EXPECT_TRUE(ui.shown.empty());
    // Both settings are global. The scripted UI is a local of this test, so it has to be unhooked
    // before it goes out of scope.
    SetSaverProgram(QString(), QString());
    kv::setUi(nullptr);
}
