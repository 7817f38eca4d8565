// The private X server that display tests run against really shows windows.
#include <QGuiApplication>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

TEST(DisplayServer, WindowIsMappedOnThePrivateXServer)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    ASSERT_FALSE(qEnvironmentVariable("DISPLAY").isEmpty());
    QWidget w;
    w.resize(200, 100);
    w.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&w, 5000));
    EXPECT_NE(w.winId(), WId(0));
}
