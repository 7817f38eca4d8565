// SylvarnStudio end to end on a private X server: open a project from the command
// line, pick water area 3, drag a stroke with the real mouse, save, exit.
#include "StudioFixtures.h"

#include "platform/core/Folders.h"
#include "support/Sandbox.h"
#include "support/XDriving.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using kvtest::waitFor;
using kvtest::xdotool;

QString studioProgram()
{
    const QString binary = qEnvironmentVariable("KV_BINARY_DIR");
    if (!binary.isEmpty())
        return binary + QStringLiteral("/bin/SylvarnStudio");
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../../bin/SylvarnStudio");
}

QImage grabScreen()
{
    return QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
}

// The bounding box of the pixels of exactly 'rgb' on the screen right of 'fromX'
// (the left panel's navigator shows the picture too).
QRect areaOf(const QImage &screen, QRgb rgb, int fromX)
{
    QRect r;
    for (int y = 0; y < screen.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(screen.constScanLine(y));
        for (int x = fromX; x < screen.width(); ++x)
            if ((line[x] & 0xFFFFFF) == (rgb & 0xFFFFFF))
                r |= QRect(x, y, 1, 1);
    }
    return r;
}


// The wave settings the presets give, for every area; 'Perspective' and 'Horizontal'
// are left to the test.
void presetWaves(TProject &p)
{
    for (TWaveParam &w : p.WaveParams) {
        w.Vertical = 1;
        w.Ripple = 360;
        w.Speed = 15;
        w.Frequency = 17;
        w.Amplitude = 6;
        w.Direction = 1;
    }
}

// Saves 'p' at 'relative' in the sandbox (folders made as needed); the full path.
QString saveIn(const kvtest::Sandbox &box, TProject &p, const QString &relative)
{
    const QString file = box.path(relative);
    kv::ensureFolder(QFileInfo(file).absolutePath());
    p.SaveToFile(file);
    return file;
}

// Starts the studio on 'file' and waits for its window; with no window manager here
// the test sizes the window itself and gives it the keyboard. (It is not moved: Qt
// would not learn of a move made behind its back and would map the pointer wrongly.)
void startStudio(QProcess &studio, const QString &file, QString &window)
{
    studio.setProcessChannelMode(QProcess::ForwardedChannels);
    studio.start(studioProgram(), {file});
    ASSERT_TRUE(studio.waitForStarted(5000));
    ASSERT_TRUE(waitFor(
        [&] {
            window = kvtest::visibleWindows(QStringLiteral("Sylvarn Studio")).value(0);
            return !window.isEmpty();
        },
        10000));
    // Maximised without a window manager: the whole available screen.
    const QSize screen = QGuiApplication::primaryScreen()->availableGeometry().size();
    EXPECT_TRUE(waitFor([&] { return kvtest::windowGeometry(window).size() == screen; }, 5000))
        << "opened at " << kvtest::windowGeometry(window).width() << "x" << kvtest::windowGeometry(window).height();
    xdotool({QStringLiteral("windowsize"), window, QStringLiteral("1000"), QStringLiteral("760")});
    xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
}

// File > Exit, as keys; whether the studio ended (it is ended by force if not).
bool exitByTheFileMenu(QProcess &studio)
{
    xdotool({QStringLiteral("key"), QStringLiteral("alt+f")});
    QTest::qWait(300);
    xdotool({QStringLiteral("key"), QStringLiteral("x")});
    const bool exited = studio.waitForFinished(5000);
    if (!exited) {
        studio.terminate();
        studio.waitForFinished(3000);
    }
    return exited;
}

} // namespace

TEST(StudioX11, PaintAStrokeInAreaThreeAndSave)
{
    kvtest::useLeakSuppressions(__FILE__);
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    ASSERT_TRUE(QFile::exists(studioProgram())) << studioProgram().toStdString();
    kvtest::Sandbox box;

    // A plain green picture with no water yet.
    const QRgb green = qRgb(0, 200, 0);
    TProject p;
    kvtest::fillPlainProject(p, 320, 240);
    p.Picture.fill(green);
    p.Title = QStringLiteral("Meadow");
    const QString file = saveIn(box, p, QStringLiteral("pics/meadow.kvp"));

    QProcess studio;
    QString window;
    ASSERT_NO_FATAL_FAILURE(startStudio(studio, file, window));

    // The picture where it stays once the window has taken its new size.
    QRect pic, previous;
    ASSERT_TRUE(waitFor(
        [&] {
            previous = pic;
            pic = areaOf(grabScreen(), green, 170);
            return pic.width() >= 300 && pic.height() >= 200 && pic == previous;
        },
        10000, 300))
        << "picture on screen: " << pic.width() << "x" << pic.height();
    ASSERT_EQ(pic.size(), QSize(320, 240)) << "shown at 100 %";

    xdotool({QStringLiteral("key"), QStringLiteral("ctrl+3")});
    QTest::qWait(200);
    // The stroke: picture (40, 60) to (260, 60), in steps as a hand would drag it.
    const QPoint from = pic.topLeft() + QPoint(40, 60);
    xdotool({QStringLiteral("mousemove"), QString::number(from.x()), QString::number(from.y())});
    QTest::qWait(100);
    xdotool({QStringLiteral("mousedown"), QStringLiteral("1")});
    for (int x = 40; x <= 260; x += 20) {
        xdotool({QStringLiteral("mousemove"), QString::number(pic.left() + x), QString::number(from.y())});
        QTest::qWait(30);
    }
    ASSERT_EQ(areaOf(grabScreen(), green, 170), pic) << "the picture moved while the stroke was drawn";
    xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
    QTest::qWait(200);

    const QDateTime before = QFileInfo(file).lastModified();
    xdotool({QStringLiteral("key"), QStringLiteral("ctrl+s")});
    ASSERT_TRUE(waitFor([&] { return QFileInfo(file).lastModified() != before; }, 5000)) << "Ctrl+S saved nothing";

    // File > Exit; nothing is unsaved, so no question.
    EXPECT_TRUE(exitByTheFileMenu(studio)) << "File > Exit did not end the studio";

    TProject saved;
    ASSERT_TRUE(saved.LoadFromFile(file));
    const uint32_t red = MaskColors[2];
    for (int x = 40; x <= 260; x += 10)
        EXPECT_EQ(kvtest::rgbAt(saved.Mask, x, 60), red) << "along the stroke at x " << x;
    // Far from the stroke the mask is as it was (the pen is 48 pixels wide at start).
    for (const QPoint q : {QPoint(10, 10), QPoint(300, 60), QPoint(150, 120), QPoint(150, 230), QPoint(5, 60)})
        EXPECT_EQ(kvtest::rgbAt(saved.Mask, q.x(), q.y()), 0u) << q.x() << "," << q.y();
    EXPECT_EQ(kvtest::valuesOf(saved.Mask), (std::set<uint32_t>{0u, red}));
}

TEST(StudioX11, F4PreviewsFullScreenUntilTheMouseMoves)
{
    kvtest::useLeakSuppressions(__FILE__);
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    kvtest::Sandbox box;

    // A sample in the sandbox's shared Files folder: one colour, a strip of water
    // along the bottom, waves as the presets make them.
    TProject p;
    kvtest::fillPlainProject(p, 320, 240);
    p.Picture.fill(qRgb(150, 40, 190));
    for (int y = 220; y < 240; ++y)
        for (int x = 0; x < 320; ++x)
            p.Mask.setPixel(x, y, 0xFF000000u | MaskColors[0]);
    presetWaves(p);
    for (TWaveParam &w : p.WaveParams)
        w.Perspective = 1;
    p.Title = QStringLiteral("Violet");
    const QString file = saveIn(box, p, QStringLiteral("Program Files/Quorvel/Common/Files/violet.kvp"));
    const QByteArray saved = kvtest::Sandbox::readFile(file);
    // The colour as the file's JPEG gives it back.
    TProject back;
    ASSERT_TRUE(back.LoadFromFile(file));
    const QRgb violet = back.Picture.pixel(10, 10);

    QProcess studio;
    QString window;
    ASSERT_NO_FATAL_FAILURE(startStudio(studio, file, window));
    // The studio shows the picture at its own size first.
    ASSERT_TRUE(waitFor([&] { return areaOf(grabScreen(), violet, 170).width() == 320; }, 10000, 200));

    // The pointer rests where the preview will not see it move.
    xdotool({QStringLiteral("mousemove"), QStringLiteral("960"), QStringLiteral("540")});
    QTest::qWait(200);
    xdotool({QStringLiteral("key"), QStringLiteral("F4")});

    // Full screen: the picture stretched over the whole screen (the water strip
    // takes the bottom twelfth).
    auto nearViolet = [&](QRgb c) {
        return std::abs(qRed(c) - qRed(violet)) < 6 && std::abs(qGreen(c) - qGreen(violet)) < 6 &&
               std::abs(qBlue(c) - qBlue(violet)) < 6;
    };
    QImage screen;
    ASSERT_TRUE(waitFor(
        [&] {
            screen = grabScreen();
            for (const QPoint q : {QPoint(2, 2), QPoint(1917, 2), QPoint(960, 500), QPoint(2, 900), QPoint(1917, 900)})
                if (!nearViolet(screen.pixel(q)))
                    return false;
            return true;
        },
        10000, 200))
        << "no full-screen picture";
    const QString tempFolder = kv::tempDir();
    const auto previewFolders = [&] {
        return QDir(tempFolder).entryList({QStringLiteral("preview-*")}, QDir::AllEntries | QDir::Hidden);
    };
    EXPECT_EQ(previewFolders().size(), 1) << "the scratch project during the preview";

    // Moving the mouse ends it (the player lets the first few moves pass) and the
    // studio is back.
    int moves = 0;
    EXPECT_TRUE(waitFor(
        [&] {
            ++moves;
            xdotool({QStringLiteral("mousemove"), QString::number(300 + 40 * (moves % 2)), QStringLiteral("300")});
            return moves > 30 || !nearViolet(grabScreen().pixel(1917, 2));
        },
        15000, 100))
        << "the preview did not close";
    EXPECT_LE(moves, 30) << "the preview did not close";
    EXPECT_TRUE(waitFor([&] { return areaOf(grabScreen(), violet, 170).width() == 320; }, 10000, 200))
        << "the studio's picture is not shown again";
    EXPECT_TRUE(waitFor([&] { return previewFolders().isEmpty(); }, 5000)) << previewFolders().join(u' ').toStdString();

    // Nothing to save: the studio exits without a question and the file is as it was.
    // (No window manager hands the keyboard back once the preview has gone.)
    xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
    EXPECT_TRUE(exitByTheFileMenu(studio)) << "File > Exit did not end the studio";
    EXPECT_EQ(kvtest::Sandbox::readFile(file), saved);
}

TEST(StudioX11, F9AnimatesTheWaterAreaOnlyAndStopsAgain)
{
    kvtest::useLeakSuppressions(__FILE__);
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    kvtest::Sandbox box;

    // Plain green above, a striped lake below that is water area 1.
    const QRgb green = qRgb(0, 200, 0);
    constexpr int kW = 320, kH = 240, kLakeTop = 128;
    TProject p;
    kvtest::fillPlainProject(p, kW, kH);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            p.Picture.setPixel(x, y, y < kLakeTop ? green : qRgb((y * 13 + x * 3) % 256, (y * 7) % 200, 60));
            if (y >= kLakeTop)
                p.Mask.setPixel(x, y, 0xFF000000u | MaskColors[0]);
        }
    presetWaves(p);
    for (TWaveParam &w : p.WaveParams)
        w.Horizontal = 1;
    p.Title = QStringLiteral("Lake");
    const QString file = saveIn(box, p, QStringLiteral("pics/lake.kvp"));

    QProcess studio;
    QString window;
    ASSERT_NO_FATAL_FAILURE(startStudio(studio, file, window));
    QRect sky, previous;
    ASSERT_TRUE(waitFor(
        [&] {
            previous = sky;
            sky = areaOf(grabScreen(), green, 170);
            // (The picture is stored as JPEG: the rows next to the lake may not stay
            // exactly green.)
            return sky.width() == kW && sky.height() >= kLakeTop - 16 && sky == previous;
        },
        10000, 300))
        << "sky on screen: " << sky.width() << "x" << sky.height();
    const QRect lake(sky.left(), sky.top() + kLakeTop, kW, kH - kLakeTop);

    // The rows of the screen where two captures differ, and whether every
    // difference lies within 'inside'.
    auto compare = [](const QImage &a, const QImage &b, const QRect &inside, bool &allInside) {
        int differing = 0;
        allInside = true;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x)
                if (a.pixel(x, y) != b.pixel(x, y)) {
                    ++differing;
                    allInside = allInside && inside.contains(x, y);
                }
        return differing;
    };

    xdotool({QStringLiteral("key"), QStringLiteral("F9")});
    QTest::qWait(500);
    const QImage first = grabScreen();
    QTest::qWait(500);
    const QImage second = grabScreen();
    bool inside = false;
    EXPECT_GT(compare(first, second, lake, inside), 100) << "the water does not move";
    EXPECT_TRUE(inside) << "something outside the water area changed";
    EXPECT_EQ(areaOf(second, green, 170), sky) << "the sky stays as it is";

    xdotool({QStringLiteral("key"), QStringLiteral("F9")});
    QTest::qWait(500);
    const QImage third = grabScreen();
    QTest::qWait(500);
    const QImage fourth = grabScreen();
    EXPECT_EQ(compare(third, fourth, lake, inside), 0) << "the animation did not stop";
    // Picture and mask are back: the lake shows area 1's blue over the picture.
    EXPECT_EQ(qBlue(fourth.pixel(lake.center())), 255);

    EXPECT_TRUE(exitByTheFileMenu(studio)) << "File > Exit did not end the studio";
}
