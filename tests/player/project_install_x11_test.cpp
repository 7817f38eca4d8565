// KVScr with a .kvi package on a private X server: the installer comes up, Enter
// installs, the settings file lists the project and a settings window hears of it.
#include "PlayerFixtures.h"
#include "ScreenFixtures.h"

#include "engine/uConfig.h"
#include "platform/core/Folders.h"
#include "platform/core/WindowClass.h"
#include "player/uInstallSamples.h"
#include "support/Sandbox.h"
#include "support/XDriving.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The visible windows titled like the installer, as X window ids.
QStringList installerWindows()
{
    // xdotool prints one window id per line. The name pattern is anchored at both ends, so only
    // the exact title matches, but message boxes of the program carry that title too. If the tool
    // finds nothing or cannot start, the list is empty, which lets callers poll.
    QProcess p;
    p.start(QStringLiteral("xdotool"),
            {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
             QStringLiteral("^Kelvara Screen Saver$")});
    p.waitForFinished(5000);
    return QString::fromLatin1(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

// Gives the window the keyboard focus and presses Enter in it.
void pressEnterIn(const QString &window)
{
    // One xdotool call chains both commands: --sync waits until the focus has arrived, and only
    // then is the key sent to whichever window has it. Without the wait the key could go
    // elsewhere.
    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), QStringLiteral("--sync"), window,
                                                  QStringLiteral("key"), QStringLiteral("Return")});
}

class ProjectInstallX11 : public ::testing::Test {
protected:
    void SetUp() override
    {
        kvtest::useLeakSuppressions(__FILE__);
        // xdotool can only find and drive X11 windows. A failed assertion here skips the test
        // body, while TearDown still runs.
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        ASSERT_TRUE(QFile::exists(kvtest::kvscrProgram()));
    }
    void TearDown() override
    {
        // A test that stops at a failed assertion leaves the program running. It is killed and
        // waited for here, so that it no longer uses the sandbox when that is destroyed.
        if (kvscr.state() != QProcess::NotRunning) {
            kvscr.kill();
            kvscr.waitForFinished(5000);
        }
    }
    // Declared before the process, so it is destroyed after it.
    kvtest::Sandbox box;
    QProcess kvscr;
};

} // namespace

TEST_F(ProjectInstallX11, EnterInstallsThePackageAndTheSettingsWindowReloads)
{
    // A real project file as the body, behind a name line ended by CR LF.
    kv::ensureFolder(box.path(QStringLiteral("made")));
    const QByteArray body =
        kvtest::Sandbox::readFile(kvtest::writeTestProject(box.path(QStringLiteral("made/lake.kvp"))));
    ASSERT_GT(body.size(), 10240);
    // The file name and the name line differ on purpose: the project is installed as
    // "Sunset.Lake.kvp", which comes from the name line and not from "Sunset Lake.kvi".
    const QString pkg = box.writeFile(QStringLiteral("Downloads/Sunset Lake.kvi"), "Sunset.Lake.old\r\n" + body);
    kv::ensureFolder(SamplesFolder());
    // An entry already in the playlist, which has to survive with its value and stay ahead of the
    // new one.
    box.writeFile(QStringLiteral("Windows/Kelvara.ini"), "[CATALOG]\r\n/pics/a.kvp=1\r\n");

    // A window standing in for a running settings window.
    QStringList reloads;
    // The registration is held until the end of the test, and the message reaches it from another
    // process.
    auto settings = kv::registerWindowClass(nullptr, QStringLiteral("TfmScrConfig"));
    settings->setHandler([&](quint32 m, qint64 w, qint64 l) { reloads << QStringLiteral("%1/%2/%3").arg(m).arg(w).arg(l); });

    kvscr.setProcessChannelMode(QProcess::ForwardedChannels);
    kvscr.start(kvtest::kvscrProgram(), {pkg});
    ASSERT_TRUE(kvscr.waitForStarted(5000));
    QStringList windows;
    // The window appears some time after the process starts, so this polls. The assignment inside
    // the condition keeps the very list that satisfied it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return (windows = installerWindows()).size() == 1; }, 10000));
    // The id is kept because the success box has the same title and can be told apart only by its
    // id.
    const QString installer = windows.first();

    pressEnterIn(installer);
    const QString target = SamplesFolder() + QStringLiteral("Sunset.Lake.kvp");
    // Waiting runs the event loop, which the handler needs to be called. It also orders the
    // checks: the program works on its own time, and the message is taken as the sign that project
    // and settings are written.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !reloads.isEmpty(); }, 10000));
    EXPECT_EQ(reloads, QStringList{"1123/99/99"});
    EXPECT_EQ(kvtest::Sandbox::readFile(target), body);
    QStringList catalog;
    TConfig().GetCatalog(catalog);
    // The new line has an empty value, which counts as enabled in the playlist.
    EXPECT_EQ(catalog, (QStringList{"/pics/a.kvp=1", target + u'='}));

    // "Add picture successful." comes up over the installer; Enter there ends the program.
    QString box2;
    // Two windows may match now; the one whose id is not the installer's is the box.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (const QString &w : installerWindows())
                if (w != installer)
                    box2 = w;
            return !box2.isEmpty();
        },
        10000));
    pressEnterIn(box2);
    ASSERT_TRUE(kvscr.waitForFinished(10000));
    // An exit code means something only after a normal exit, so both are checked.
    EXPECT_EQ(kvscr.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(kvscr.exitCode(), 0);
}

TEST_F(ProjectInstallX11, CancelEndsWithoutInstallingAndFails)
{
    // The body starts with the project magic, so the package is accepted and the installer really
    // opens before Escape cancels it.
    const QString pkg = box.writeFile(QStringLiteral("Downloads/p.kvi"), "lake\nKV060697 body");
    kv::ensureFolder(SamplesFolder());
    kvscr.setProcessChannelMode(QProcess::ForwardedChannels);
    kvscr.start(kvtest::kvscrProgram(), {pkg});
    ASSERT_TRUE(kvscr.waitForStarted(5000));
    QStringList windows;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (windows = installerWindows()).size() == 1; }, 10000));
    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), QStringLiteral("--sync"),
                                                  windows.first(), QStringLiteral("key"), QStringLiteral("Escape")});
    ASSERT_TRUE(kvscr.waitForFinished(10000));
    // Cancelling exits with 1, where a completed install exits with 0.
    EXPECT_EQ(kvscr.exitCode(), 1);
    EXPECT_TRUE(QDir(SamplesFolder()).isEmpty());
    // The settings file did not exist before, so this also shows that cancelling does not create
    // one with defaults.
    EXPECT_FALSE(QFileInfo::exists(TConfig::DefaultFileName()));
}

TEST_F(ProjectInstallX11, RefusedPackageIsReportedAndNothingIsWritten)
{
    // The text after the name line lacks the project magic, so the package is refused.
    const QString pkg = box.writeFile(QStringLiteral("Downloads/p.kvi"), "lake\nnot a project");
    kv::ensureFolder(SamplesFolder());
    kvscr.setProcessChannelMode(QProcess::ForwardedChannels);
    kvscr.start(kvtest::kvscrProgram(), {pkg});
    ASSERT_TRUE(kvscr.waitForStarted(5000));
    // Only the error box shows, no installer behind it.
    QStringList windows;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (windows = installerWindows()).size() == 1; }, 10000));
    // The wait above ends at the first window, so a second one that opens a little later would go
    // unseen without this pause.
    QTest::qWait(200);
    EXPECT_EQ(installerWindows().size(), 1);
    pressEnterIn(windows.first());
    ASSERT_TRUE(kvscr.waitForFinished(10000));
    EXPECT_EQ(kvscr.exitCode(), 1);
    EXPECT_TRUE(QDir(SamplesFolder()).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(TConfig::DefaultFileName()));
}
