// A picture change of the running show, seen on a real X server: caught half-way,
// the screen shows parts of both pictures.
#include "PlayerFixtures.h"
#include "ScreenFixtures.h"

#include "platform/core/Folders.h"
#include "support/Sandbox.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using kvtest::grabScreen;

bool isRed(QRgb c)
{
    return qRed(c) > 180 && qGreen(c) < 80 && qBlue(c) < 80;
}

} // namespace

TEST(TransitionX11, HalfWayThroughARevealBothPicturesShow)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    kvtest::Sandbox box;
    kv::ensureFolder(box.path("pics"));
    kvtest::ProjectShape shape;
    shape.width = 480;
    shape.height = 270;
    shape.waterTop = 200;
    const QString a = kvtest::writeTestProject(box.path("pics/a.kvp"), shape);
    TProject red;
    kvtest::fillTestProject(red, shape);
    red.Picture.fill(qRgb(220, 30, 30));
    red.SaveToFile(box.path("pics/b.kvp"));
    box.writeFile("Windows/Kelvara.ini",
                  "[CATALOG]\r\n" + a.toUtf8() + "=\r\n" + box.path("pics/b.kvp").toUtf8() +
                      "=\r\n[CONFIG]\r\nRANDOM=1\r\nSEQUENTIAL=1\r\nSTRETCH=1\r\nPROPORTIONAL=0\r\n"
                      "DURATION=1\r\nTRANSITION EFFECT=1\r\nTransitionEffects=8\r\nTransitionTime=4000\r\n"
                      "MUSIC=0\r\nSOUND=0\r\nDIRECTX=0\r\n");

    QProcess show;
    show.setProcessChannelMode(QProcess::ForwardedChannels);
    show.start(kvtest::kvscrProgram(), {QStringLiteral("/s")});
    ASSERT_TRUE(show.waitForStarted(5000));

    // "Reveal from left": the red picture comes in from the left over the first one.
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    const int y = 40; // in the sky of the first picture
    bool halfWay = false;
    QElapsedTimer t;
    t.start();
    while (!halfWay && t.elapsed() < 15000) {
        const QImage s = grabScreen();
        const bool leftRed = isRed(s.pixel(10, y)) && isRed(s.pixel(screen.width() / 4, y));
        const QRgb right = s.pixel(screen.width() - 10, y);
        const bool rightFirst = !isRed(right) && qBlue(right) > 90;
        halfWay = leftRed && rightFirst;
        if (!halfWay)
            QTest::qWait(100);
    }
    EXPECT_TRUE(halfWay) << "no screen showed the new picture on the left and the old one on the right";

    // Keys are ignored while the transition runs; end the show from outside.
    show.terminate();
    if (!show.waitForFinished(5000))
        show.kill();
    show.waitForFinished(5000);
}
