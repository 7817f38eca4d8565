// The settings window's previews on a private X server, with the window in the
// test: an effect preview captured from the screen half-way, the small animated
// preview changing on the screen, and the full-screen preview playing the
// window's unsaved settings through recording players.
#include "PlayerFixtures.h"
#include "ScreenFixtures.h"

#include "engine/uConfig.h"
#include "engine/uSoundEffect.h"
#include "platform/core/Folders.h"
#include "platform/core/UiSeam.h"
#include "platform/effects/TransitionDemo.h"
#include "platform/media/FakeSound.h"
#include "player/uScrConfig.h"
#include "player/uScrSvr.h"
#include "support/Sandbox.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// The preview image as it is on the screen.
QImage onScreen(TfmScrConfig &w)
{
    // Lets pending paint events run first, so the capture shows the current picture and not the
    // one before it.
    QCoreApplication::processEvents();
    const QPoint at = w.imgPreview->mapToGlobal(QPoint(0, 0));
    return kvtest::grabScreen().copy(QRect(at, QSize(kConfigPreviewWidth, kConfigPreviewHeight)));
}

// Uses a real X server instead of an offscreen window, because the checks compare pixels captured
// from the screen. The window is opened in SetUp with one project and music switched off.
class SettingsPreviewX11 : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes googletest skip the test body, so nothing is captured on
        // another platform.
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        kv::setUi(&ui);
        savedEffects = TfmScrSvr::MakeEffects;
        savedMusic = TfmScrSvr::MakeMusicPlayer;
        TfmScrSvr::MakeEffects = [this] { return std::make_unique<TSoundEffect>(sounds); };
        TfmScrSvr::MakeMusicPlayer = [this] {
            auto m = std::make_unique<kv::FakeMusicPlayer>();
            // Points into a player that its new owner will destroy, so the log has to be copied
            // while the player is alive.
            musicLog = &m->log;
            return m;
        };
        const QString files = GetCommonDir() + QStringLiteral("Files/");
        kv::ensureFolder(files);
        kvtest::ProjectShape s;
        s.width = 400;
        s.height = 300;
        s.waterTop = 100;
        a = kvtest::writeTestProject(files + QStringLiteral("a.kvp"), s);
        // Kept as a member to be compared with the file later, byte for byte. MUSIC=0 makes sure
        // that any music heard comes from a change in the window.
        settingsText = "[CATALOG]\r\n" + a.toUtf8() + "=1\r\n[CONFIG]\r\nMUSIC=0\r\nTransitionTime=2000\r\n";
        box.writeFile("Windows/Kelvara.ini", settingsText);
        w = std::make_unique<TfmScrConfig>();
        w->show();
        // Until the window is exposed, its place on the screen may still show something else.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    }
    void TearDown() override
    {
        // The window goes first, while the scripted dialogs and recording players it may use are
        // still installed.
        w.reset();
        kv::setUi(nullptr);
        TfmScrSvr::MakeEffects = savedEffects;
        TfmScrSvr::MakeMusicPlayer = savedMusic;
    }

    kvtest::Sandbox box;
    kv::ScriptedUi ui;
    kv::FakeSoundFactory sounds;
    QStringList *musicLog = nullptr;
    std::function<std::unique_ptr<TSoundEffect>()> savedEffects;
    std::function<std::unique_ptr<kv::MusicDevice>()> savedMusic;
    QString a;
    QByteArray settingsText;
    std::unique_ptr<TfmScrConfig> w;
};

TEST_F(SettingsPreviewX11, AnEffectHalfWayShowsBothSamplePictures)
{
    w->lbTransitionEffectClick(2); // "Dissolve": each pixel is the old or the new picture
    kv::TTransitionDemo &demo = w->TransitionDemo();
    // Waits for the second half of the run. With 40 steps the capture is taken from stage 21 on;
    // the lower limit on the steps rules out a run too short to have a middle.
    ASSERT_TRUE(QTest::qWaitFor([&] { return demo.Busy() && demo.Steps() > 4 && demo.StagesShown() > demo.Steps() / 2; }, 10000));
    const QImage shot = onScreen(*w);
    int first = 0, second = 0;
    for (int y = 0; y < kConfigPreviewHeight; ++y)
        for (int x = 0; x < kConfigPreviewWidth; ++x) {
            // Cuts off the alpha byte, which may differ between a screen capture and a rendered
            // image.
            const QRgb p = shot.pixel(x, y) & 0xFFFFFF;
            first += p == (w->imgSample1.pixel(x, y) & 0xFFFFFF);
            second += p == (w->imgSample2.pixel(x, y) & 0xFFFFFF);
        }
    const int all = kConfigPreviewWidth * kConfigPreviewHeight;
    // A tenth each is far below an even split, leaving room for the stage the capture happens to
    // hit, yet a screen showing just one picture would still fail.
    EXPECT_GT(first, all / 10) << first << " / " << second;
    EXPECT_GT(second, all / 10) << first << " / " << second;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !demo.Busy(); }, 10000));
    QTest::qWait(50);
    // Images of different formats can compare as unequal, hence the conversion before the
    // comparison.
    EXPECT_EQ(onScreen(*w), w->imgSample2.convertToFormat(QImage::Format_RGB32));
}

TEST_F(SettingsPreviewX11, TheSmallPreviewMovesAndTheFullScreenPreviewPlaysTheUnsavedSettings)
{
    w->cbAutoPreview->setChecked(true);
    const QImage before = onScreen(*w);
    // Any difference from the first capture will do, as the test asks for movement on the screen
    // and not for a certain frame.
    ASSERT_TRUE(QTest::qWaitFor([&] { return onScreen(*w) != before; }, 5000));

    // Unsaved: music on, one track added.
    w->cbMusic->setChecked(true);
    ui.files.push_back({QStringLiteral("/music/track.mp3")});
    w->btnMusicAddClick();

    bool sawPlayer = false;
    QStringList heard;
    // The click on SpeedButton3 below does not return until the full-screen preview is closed.
    // This check is queued beforehand and runs inside the preview's own event loop.
    QTimer::singleShot(0, [&] {
        const bool found = QTest::qWaitFor(
            [&] {
                for (QWidget *top : QApplication::topLevelWidgets())
                    if (auto *player = qobject_cast<TfmScrSvr *>(top); player && player->isVisible() &&
                                                                       player->FramesShown() > 2) {
                        // More than two frames shown proves that the player is really running. The
                        // log is copied, then a key press ends the preview and lets the click
                        // return.
                        sawPlayer = true;
                        if (musicLog)
                            heard = *musicLog;
                        QTest::keyClick(player, Qt::Key_A);
                        return true;
                    }
                return false;
            },
            10000);
        if (!found) // never leave the modal preview running
            for (QWidget *top : QApplication::topLevelWidgets())
                if (auto *player = qobject_cast<TfmScrSvr *>(top))
                    player->RequestClose();
    });
    w->SpeedButton3->click();
    EXPECT_TRUE(sawPlayer);
    // The track exists only in the window's list, so opening it shows that the preview took the
    // unsaved settings.
    EXPECT_TRUE(heard.contains(QStringLiteral("open /music/track.mp3"))) << heard.join(u';').toStdString();
    // Nothing reached the file; the small preview runs again.
    EXPECT_EQ(kvtest::Sandbox::readFile(TConfig::DefaultFileName()), settingsText);
    EXPECT_TRUE(w->cbAutoPreview->isChecked());
    EXPECT_TRUE(w->Animating());
    const QImage after = onScreen(*w);
    EXPECT_TRUE(QTest::qWaitFor([&] { return onScreen(*w) != after; }, 5000));
}

} // namespace
