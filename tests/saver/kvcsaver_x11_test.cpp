// A screensaver built from a creator project with the KVCSaver program as its
// engine, run as the desktop would run it.
#include "SaverFixtures.h"
#include "creator/publish/uBuildSaver.h"
#include "creator/project/uCreatorProject.h"
#include "engine/uCommonUtil.h"
#include "platform/core/IniFile.h"
#include "skins/uAction.h"
#include "skins/uKVForms.h"
#include "support/XDriving.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <csignal>
#include <gtest/gtest.h>
#include <functional>

namespace {

using kvtest::Sandbox;

// Builds a screensaver from a small two-picture project and a skin, with the KVCSaver binary as
// its engine, then runs it as a child process once per switch. The fixture makes a fresh built
// file for each test. The tests drive the child with xdotool and signals and judge it by window
// captures, exit codes and its ini file. Run folders in the work folder tie the tests together:
// one shows that a run has begun, none that it cleaned up. KV_BINARY_DIR must be set and Qt must
// run on X11.
QString engine()
{
    return qEnvironmentVariable("KV_BINARY_DIR") + QStringLiteral("/bin/KVCSaver");
}

using kvtest::waitFor;
using kvtest::xdotool;

class KVCSaverX11 : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The window ids handed to xdotool, grabWindow and the /p switch are X11 ids, so no other
        // Qt platform will do. A failed ASSERT here skips the test body, but TearDown still runs.
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        ASSERT_TRUE(QFile::exists(engine())) << engine().toStdString();
        const QString creator = box.path("creator/");
        QDir().mkpath(creator);
        ASSERT_TRUE(QFile::copy(engine(), creator + kEngineTemplateName));
        SetCreatorDir(creator);

        TKVCProject project;
        // Red and green lie far apart, so a tolerance of 40 absorbs JPEG losses and still tells
        // the two pictures apart.
        const QColor colours[] = {Qt::red, Qt::green};
        for (int i = 0; i < 2; ++i) {
            project.FileList.Files << box.writeFile(QStringLiteral("pics/p%1.jpg").arg(i),
                                                    kvtest::encoded(kvtest::solid(QSize(64, 48), colours[i]), "JPEG"));
            project.FileList.Enabled << "TRUE";
        }
        project.Setting.ProductName = "Blue Sea";
        // The preview file is the second picture, so green in the /p test cannot come from the
        // first picture of the list.
        project.Setting.PreviewFile = project.FileList.Files[1];
        project.Setting.Music = false;
        project.Setting.Sound = false;
        project.Setting.DirectX = false;
        project.Setting.Duration = 600;

        TKVForms skin;
        // The tests depend on this geometry. Clicks at (50, 50) and (250, 50) hit the middle of
        // the two 100 x 100 panels, and the captured area 0, 120, 80 x 60 is exactly KVPreview1.
        // The caption must come out as "Main of Blue Sea", by which the window is found.
        skin.AddForm(QStringLiteral("object MainWindow: TfmForm\r\n  Caption = 'Main of <ScreensaverName>'\r\n"
                                    "  ClientHeight = 200\r\n  ClientWidth = 300\r\n  ShowButtons = True\r\n"
                                    "  object btnNext: TPanel\r\n    Tag = 1\r\n    Left = 0\r\n    Top = 0\r\n"
                                    "    Width = 100\r\n    Height = 100\r\n  end\r\n"
                                    "  object btnClose: TPanel\r\n    Tag = 1\r\n    Left = 200\r\n    Top = 0\r\n"
                                    "    Width = 100\r\n    Height = 100\r\n  end\r\n"
                                    "  object KVPreview1: TKVPreview\r\n    Tag = 1\r\n    Left = 0\r\n    Top = 120\r\n"
                                    "    Width = 80\r\n    Height = 60\r\n  end\r\nend\r\n"),
                     QString());
        // Actions are tied to controls by name, so these names must match the objects in the form
        // text above.
        skin.GetForm(0).Actions.SetAction("btnNext", akNextPicture, "");
        skin.GetForm(0).Actions.SetAction("btnClose", akCloseWindow, "");
        const QString skinPath = box.path("creator/GUI/Blue.kui");
        QDir().mkpath(box.path("creator/GUI"));
        skin.SaveToFile(skinPath);

        QDir().mkpath(box.path("Windows"));
        // The base name matters: the configuration test reads the saved index from x.ini in the
        // same folder.
        scr = box.path("Windows/x.scr");
        BuildSaver(nullptr, scr, QString(), project, skinPath);
        ASSERT_TRUE(QFile::exists(scr));
    }
    // The creator folder is set outside the fixture object and would otherwise carry over into the
    // next test.
    void TearDown() override { SetCreatorDir(QString()); }

    // The run folders the program left in its work folder.
    QStringList runFolders() const
    {
        // A work folder that does not exist also gives an empty list, so runs that unpack nothing
        // pass the same check.
        return QDir(WorkFolderFor(scr)).entryList({"run-*"}, QDir::Dirs | QDir::NoDotAndDotDot);
    }

    Sandbox box;
    QString scr;
};

TEST_F(KVCSaverX11, ConfigurationWindowSelectsAndClosesAndCleansUp)
{
    QProcess run;
    run.setProcessChannelMode(QProcess::ForwardedChannels);
    run.start(scr, {"/c"});
    ASSERT_TRUE(run.waitForStarted(5000));
    QString id;
    ASSERT_TRUE(waitFor(
        [&] {
            // xdotool prints one id per line when several windows match; the first is taken.
            id = xdotool({"search", "--onlyvisible", "--name", "Main of Blue Sea"}).section('\n', 0, 0);
            return !id.isEmpty();
        },
        15000));
    EXPECT_EQ(runFolders().size(), 1);
    // The preview image as the X server shows it: the first picture (red) at first,
    // the second (green) once "Next picture" was clicked.
    QRgb shown = 0;
    // Polls until the picture has the wanted colour, since painting follows a click with some
    // delay. The last centre pixel stays in shown for the failure message.
    const auto previewShows = [&](QColor colour) {
        return waitFor(
            [&] {
                const QImage shot =
                    QGuiApplication::primaryScreen()->grabWindow(WId(id.toULongLong()), 0, 120, 80, 60).toImage();
                // A failed or partial grab has another size, and the pixel reads below would fall
                // outside it.
                if (shot.size() != QSize(80, 60))
                    return false;
                shown = shot.pixel(40, 30);
                // Three points along the diagonal must match, so a half-painted preview does not
                // pass.
                return kvtest::near(shot.pixel(10, 10), colour.rgb(), 40) && kvtest::near(shown, colour.rgb(), 40)
                       && kvtest::near(shot.pixel(70, 50), colour.rgb(), 40);
            },
            10000);
    };
    EXPECT_TRUE(previewShows(Qt::red)) << "the preview shows " << std::hex << shown;
    xdotool({"mousemove", "--window", id, "50", "50", "click", "1"});
    EXPECT_TRUE(previewShows(Qt::green)) << "after \"Next picture\" the preview shows " << std::hex << shown;
    xdotool({"mousemove", "--window", id, "250", "50", "click", "1"});
    ASSERT_TRUE(run.waitForFinished(10000));
    EXPECT_EQ(run.exitCode(), 0);
    // The index counts from 0, so one "Next picture" leaves 1. The default of -1 would expose a
    // missing entry.
    EXPECT_EQ(kv::IniFile(box.path("Windows/x.ini")).readInteger("Setting", "Index", -1), 1);
    EXPECT_TRUE(runFolders().isEmpty());
}

TEST_F(KVCSaverX11, ShowRunsUntilAKeyAndCleansUp)
{
    QProcess run;
    run.setProcessChannelMode(QProcess::ForwardedChannels);
    run.start(scr, {"/s"});
    ASSERT_TRUE(run.waitForStarted(5000));
    ASSERT_TRUE(waitFor([&] { return runFolders().size() == 1; }, 10000));
    // The run folder can appear before the show is up. The wait also proves that the show does not
    // end by itself before the key arrives.
    QTest::qWait(1500);
    ASSERT_EQ(run.state(), QProcess::Running);
    xdotool({"key", "x"});
    ASSERT_TRUE(run.waitForFinished(10000));
    EXPECT_EQ(run.exitCode(), 0);
    EXPECT_TRUE(runFolders().isEmpty());
}

TEST_F(KVCSaverX11, PreviewDrawsIntoTheGivenWindow)
{
    QWidget host;
    host.setAttribute(Qt::WA_NativeWindow);
    host.setAutoFillBackground(true);
    QPalette pal = host.palette();
    // White is far from green, so an untouched host window cannot pass for the picture.
    pal.setColor(QPalette::Window, Qt::white);
    host.setPalette(pal);
    host.resize(152, 112);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    QTest::qWait(200);
    QProcess run;
    run.setProcessChannelMode(QProcess::ForwardedChannels);
    run.start(scr, {"/p", QString::number(host.winId())});
    // Waiting this way runs no event loop in the test, so the host does not repaint its white
    // background over the picture before the grab.
    ASSERT_TRUE(run.waitForFinished(15000));
    EXPECT_EQ(run.exitCode(), 0);
    // The preview picture (the second, green picture) is on the window now.
    const QImage shot = host.screen()->grabWindow(host.winId()).toImage();
    ASSERT_FALSE(shot.isNull());
    EXPECT_TRUE(kvtest::near(shot.pixel(shot.width() / 2, shot.height() / 2), QColor(Qt::green).rgb(), 40))
        << std::hex << shot.pixel(shot.width() / 2, shot.height() / 2);
    EXPECT_TRUE(runFolders().isEmpty());
}

TEST_F(KVCSaverX11, SwitchesWithoutAWindow)
{
    // An unknown switch unpacks nothing.
    EXPECT_EQ(QProcess::execute(scr, {"/x"}), 0);
    // QProcess::execute returns a negative value when the program cannot start or crashes, so 0
    // means a regular end.
    EXPECT_EQ(QProcess::execute(scr, {"/a", "12"}), 0);
    // A bad window id.
    EXPECT_EQ(QProcess::execute(scr, {"/p", "nowindow"}), 2);
    // The preview of a window that does not exist ends; nothing stays behind.
    EXPECT_EQ(QProcess::execute(scr, {"/p", "123456789"}), 0);
    EXPECT_TRUE(runFolders().isEmpty());

    // The bare engine has no data.
    QProcess bare;
    // The channels are not forwarded here, because the test reads the error text itself.
    bare.start(engine(), {"/c"});
    ASSERT_TRUE(bare.waitForStarted(5000));
    // Its message box is answered by closing the process once the text is out.
    ASSERT_TRUE(waitFor([&] { return bare.readAllStandardError().contains("This screensaver's data is missing or damaged."); },
                        10000));
    bare.kill();
    bare.waitForFinished(5000);
    QProcess bareShow;
    bareShow.start(engine(), {"/s"});
    // Unlike /c, a show without data waits for no answer: it ends by itself with exit code 1.
    ASSERT_TRUE(bareShow.waitForFinished(10000));
    EXPECT_EQ(bareShow.exitCode(), 1);
    EXPECT_TRUE(bareShow.readAllStandardError().contains("This screensaver's data is missing or damaged."));
}

} // namespace

// The engine runs its windows in loops of their own (no main event loop): an end
// signal still ends each mode as a close would, and the run's folder goes. The
// preview, which waits for its window without any event loop, ends its wait.
TEST_F(KVCSaverX11, EndSignalsEndEveryModeAndCleanUp)
{
    // winId() creates the X window without showing it, so the /p run keeps waiting for it until
    // the signal comes.
    QWidget neverShown;
    neverShown.setAttribute(Qt::WA_NativeWindow);
    const QString hidden = QString::number(neverShown.winId());
    struct Case {
        QStringList args;
        const char *window; // shown once the mode runs; nullptr: wait for the run's folder
        int signal;
    };
    const Case cases[] = {
        {{"/s"}, nullptr, SIGTERM},
        {{"/c"}, "Main of Blue Sea", SIGHUP},
        {{"/p", hidden}, nullptr, SIGINT},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        QProcess run;
        run.setProcessChannelMode(QProcess::ForwardedChannels);
        run.start(scr, c.args);
        ASSERT_TRUE(run.waitForStarted(5000));
        ASSERT_TRUE(waitFor([&] { return runFolders().size() == 1; }, 10000));
        if (c.window) {
            ASSERT_TRUE(waitFor([&] { return !kvtest::visibleWindows(QString::fromLatin1(c.window)).isEmpty(); },
                                15000));
        }
        // For /s and /p only the folder has been seen so far; the pause lets the mode get into its
        // loop or wait before the signal.
        QTest::qWait(500);
        ASSERT_EQ(run.state(), QProcess::Running);
        ASSERT_EQ(::kill(pid_t(run.processId()), c.signal), 0);
        ASSERT_TRUE(run.waitForFinished(5000));
        // A process killed by the signal's default action would report CrashExit, so this shows
        // that the signal was handled.
        EXPECT_EQ(run.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(run.exitCode(), 0);
        EXPECT_TRUE(runFolders().isEmpty()) << runFolders().join(u' ').toStdString();
        if (c.window) {
            EXPECT_TRUE(waitFor([&] { return kvtest::visibleWindows(QString::fromLatin1(c.window)).isEmpty(); }, 5000));
        }
    }
}
