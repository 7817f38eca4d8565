// The built screensaver's show: picture order and fitting, transitions, music and
// sounds from the data folder, input, and the settings file's part in it. Time is
// a fake clock; frames are stepped by hand; players record instead of sounding.
#include "saver/FKVScrSvr.h"

#include "SaverFixtures.h"
#include "creator/project/uCreatorProject.h"
#include "engine/uConfig.h"
#include "engine/uKVProject.h"
#include "engine/uProjectPreload.h"
#include "engine/uRandom.h"
#include "engine/uScrLayout.h"
#include "engine/uSoundEffect.h"
#include "engine/uWaveGenerator.h"
#include "platform/core/Clock.h"
#include "platform/core/UiSeam.h"
#include "platform/media/FakeSound.h"
#include "player/PlayerFixtures.h"
#include "player/uMusicList.h"
#include "saver/uSaverSettings.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <memory>
#include <gtest/gtest.h>

namespace {

// The show reaches its clock, messages, program name and players through globals. SetUp points
// them at members of this fixture and TearDown puts them back, as they would otherwise dangle
// after the test. A show holds a pointer to project, so it must not outlive the fixture.
class SaverShow : public ::testing::Test {
protected:
    void SetUp() override
    {
        kv::setClock(&clock);
        kv::setUi(&ui);
        // Sea.scr makes Windows/Sea.ini in the sandbox the settings file, and the .scr ending
        // allows it to be used.
        SetSaverProgram(box.path("Windows/Sea.scr"), QString());
        savedEffects = TKVfmScrSvr::MakeEffects;
        savedMusic = TKVfmScrSvr::MakeMusicPlayer;
        TKVfmScrSvr::MakeEffects = [this] { return std::make_unique<TSoundEffect>(sounds); };
        TKVfmScrSvr::MakeMusicPlayer = [this] {
            auto m = std::make_unique<kv::FakeMusicPlayer>();
            // The show owns the player. This pointer follows the latest one made and is valid only
            // as long as the player lives.
            music = m.get();
            // The set is copied when the player is made, so a test has to fill it before start().
            m->unplayable = unplayable;
            return m;
        };
        QDir().mkpath(data());
        project.Setting.Stretch = false;
        project.Setting.Proportional = true;
        project.Setting.Random = true;
        // One second, the time by which nextChange() moves the clock. A test with a longer
        // duration would need larger steps.
        project.Setting.Duration = 1;
        project.Setting.Transition = false;
        project.Setting.Sound = true;
        project.Setting.Music = false;
        project.Setting.DirectX = false;
        project.Setting.ShowImageMode = 1;
        // A fixed seed makes the random choices the same in each run.
        SetRandSeed(7);
    }
    void TearDown() override
    {
        TKVfmScrSvr::MakeEffects = savedEffects;
        TKVfmScrSvr::MakeMusicPlayer = savedMusic;
        SetSaverProgram(QString(), QString());
        kv::setUi(nullptr);
        kv::setClock(nullptr);
    }

    QString data() const { return box.path("data/"); }
    QString still(const QString &name, QSize size, QColor color = Qt::darkCyan)
    {
        return box.writeFile("data/" + name, kvtest::encoded(kvtest::solid(size, color), "JPEG"));
    }
    QString living(const QString &name, const kvtest::ProjectShape &shape = {})
    {
        return kvtest::writeTestProject(box.path("data/" + name), shape);
    }
    void pictures(const QStringList &files)
    {
        project.FileList.Files = files;
        // Emptied first because the loop appends; the list has to end up exactly as long as Files.
        project.FileList.Enabled = QStringList();
        for (int i = 0; i < files.size(); ++i)
            project.FileList.Enabled << "TRUE";
    }
    std::unique_ptr<TKVfmScrSvr> start(QSize screen = QSize(1024, 768))
    {
        auto w = std::make_unique<TKVfmScrSvr>();
        w->CreatorProject = &project;
        w->DataFolder = data();
        w->ScreenOverride = screen;
        // The project, the data folder and the screen size are set before this call, because the
        // show lays out its first picture while it starts.
        w->Start();
        // From here on a frame is drawn when a test calls AppIdle, so frames can be counted and
        // compared.
        w->PauseFrames();
        return w;
    }
    // Moves the clock past the duration and steps one frame.
    void nextChange(TKVfmScrSvr &w)
    {
        clock.advance(1000);
        w.AppIdle();
    }

    kvtest::Sandbox box;
    kv::FakeClock clock;
    kv::ScriptedUi ui;
    kv::FakeSoundFactory sounds;
    kv::FakeMusicPlayer *music = nullptr;
    QSet<QString> unplayable;
    TKVCProject project;
    std::function<std::unique_ptr<TSoundEffect>()> savedEffects;
    std::function<std::unique_ptr<kv::MusicDevice>()> savedMusic;
};

} // namespace

TEST(SaverShowLayout, StillPicturesFitTheScreen)
{
    const QSize screen(1024, 768);
    // Keeping the aspect, 1600 x 600 is scaled by 1024 / 1600 = 0.64 to 1024 x 384 and centred at
    // y = (768 - 384) / 2 = 192. At its own size a larger picture is centred too, with a negative
    // corner: (1024 - 2000) / 2 = -488. With directX the quality alone sets the size, whatever the
    // stretch flags say: 2 gives 640 x 480, 0 gives 1024 x 768, and a number off the list leaves
    // the picture's own size.
    struct Case {
        const char *name;
        QSize picture;
        bool directX;
        int quality;
        bool stretch, keepAspect;
        QSize shown;
        QPoint at; // window display only
    } cases[] = {
        {"wide, keep aspect", {1600, 600}, false, 1, true, true, {1024, 384}, {0, 192}},
        {"tall, keep aspect", {600, 800}, false, 1, true, true, {576, 768}, {224, 0}},
        {"wide, fill", {1600, 600}, false, 1, true, false, {1024, 768}, {0, 0}},
        {"tall, fill", {600, 800}, false, 1, true, false, {1024, 768}, {0, 0}},
        {"larger, own size", {2000, 1000}, false, 1, false, true, {2000, 1000}, {-488, -116}},
        {"larger, own size, no aspect", {2000, 1000}, false, 1, false, false, {2000, 1000}, {-488, -116}},
        {"display quality 2", {1600, 600}, true, 2, true, true, {640, 480}, {}},
        {"display quality 0", {600, 800}, true, 0, false, false, {1024, 768}, {}},
        {"display quality off the list", {600, 800}, true, 5, true, true, {600, 800}, {}},
    };
    for (const Case &c : cases) {
        const QSize shown = StillDisplaySize(c.picture, screen, c.directX, c.quality, c.stretch, c.keepAspect);
        EXPECT_EQ(shown, c.shown) << c.name;
        if (!c.directX) {
            EXPECT_EQ(FramePosition(c.stretch, c.keepAspect, screen, shown), c.at) << c.name;
        }
    }
}

TEST(SaverShowLayout, MusicNamesWithoutFolderComeFromTheDataFolder)
{
    // Empty parts at either end are dropped, and the slash between folder and name is added when
    // the folder comes without one.
    EXPECT_EQ(SaverMusicList(";a.mp3;b.mp3;", "/d/x"), QStringList({"/d/x/a.mp3", "/d/x/b.mp3"}));
    EXPECT_EQ(SaverMusicList("/m/a.mp3;b.ogg", "/d/"), QStringList({"/m/a.mp3", "/d/b.ogg"}));
    EXPECT_TRUE(SaverMusicList(";", "/d/").isEmpty());
    // A ";" inside a name is stored doubled: one file.
    EXPECT_EQ(SaverMusicList("/m/Track 1;; Live.mp3;KVMusic1.mp3;", "/d/"),
              QStringList({"/m/Track 1; Live.mp3", "/d/KVMusic1.mp3"}));
}

TEST_F(SaverShow, StillAndLivingPicturesAreLaidOutByTheirSettings)
{
    pictures({still("wide.jpg", {1600, 600}), living("pond.kvp", {.width = 320, .height = 240})});
    project.Setting.Stretch = true;
    auto w = start();
    EXPECT_TRUE(w->StillPicture);
    EXPECT_EQ(w->StillBitmap.size(), QSize(1024, 384));
    EXPECT_EQ(QSize(w->FrameWidth, w->FrameHeight), QSize(1024, 384));
    nextChange(*w);
    ASSERT_FALSE(w->StillPicture);
    // 320 x 240 has the same 4:3 shape as the screen, so fitting it with its proportions kept
    // fills the screen.
    EXPECT_EQ(w->Project->Picture.size(), QSize(1024, 768));

    // The display stand-in: a living picture fitted into the quality size.
    project.Setting.DirectX = true;
    project.Setting.DirectXQuality = 2;
    pictures({living("tall.kvp", {.width = 240, .height = 320, .waterTop = 200})});
    auto dx = start();
    // The height limits the fit into 640 x 480: 480 / 320 = 1.5 gives 360 x 480. The frame size is
    // nevertheless that of the whole screen.
    EXPECT_EQ(dx->Project->Picture.size(), QSize(360, 480));
    EXPECT_EQ(QSize(dx->FrameWidth, dx->FrameHeight), QSize(1024, 768));
}

TEST_F(SaverShow, PictureOrder)
{
    const QStringList three = {still("a.jpg", {64, 48}), still("b.jpg", {64, 48}), still("c.jpg", {64, 48})};
    struct Case {
        // Mode 3 still walks through the list, because narrowing it to one picture is done by
        // ApplySaverSettings, which disables the others. Without Random the first picture stays
        // although its duration passes. The order wraps after the last entry: 0, 1, 2, 0.
        const char *name;
        int mode;
        bool random;
        QStringList files;
        QList<int> shown; // picture index at the start and after each change
    } cases[] = {
        {"in order", 1, true, three, {0, 1, 2, 0, 1}},
        {"single picture mode goes in order too", 3, true, three, {0, 1, 2, 0}},
        {"no change", 1, false, three, {0, 0, 0}},
        {"random, one picture", 0, true, {three[0]}, {0, 0, 0}},
    };
    for (const Case &c : cases) {
        project.Setting.ShowImageMode = c.mode;
        project.Setting.Random = c.random;
        pictures(c.files);
        auto w = start();
        for (int i = 0; i < c.shown.size(); ++i) {
            if (i > 0)
                nextChange(*w);
            EXPECT_EQ(w->CurrentFile, c.files[c.shown[i]]) << c.name << " change " << i;
        }
    }
}

TEST_F(SaverShow, RandomOrderNeverRepeatsAPicture)
{
    pictures({still("a.jpg", {64, 48}), still("b.jpg", {64, 48}), still("c.jpg", {64, 48})});
    project.Setting.ShowImageMode = 2;
    auto w = start();
    // Independent draws from three pictures would get through 20 changes without a repeat with a
    // chance of only (2/3)^20, about 0.0003, so a missing rule would almost surely show.
    for (int i = 0; i < 20; ++i) {
        const QString before = w->CurrentFile;
        nextChange(*w);
        EXPECT_NE(w->CurrentFile, before);
    }
}

TEST_F(SaverShow, OnePictureIsNeverReloaded)
{
    const QString a = still("a.jpg", {64, 48}, Qt::red);
    pictures({a});
    project.Setting.ShowImageMode = 0;
    auto w = start();
    ASSERT_TRUE(kvtest::near(w->StillBitmap.pixel(5, 5), qRgb(255, 0, 0)));
    // The file turns blue under the same name. The picture staying red over three changes shows
    // that the show did not read it again.
    still("a.jpg", {64, 48}, Qt::blue);
    for (int i = 0; i < 3; ++i)
        nextChange(*w);
    EXPECT_TRUE(kvtest::near(w->StillBitmap.pixel(5, 5), qRgb(255, 0, 0)));
}

TEST_F(SaverShow, APictureThatFailsToLoadKeepsTheCurrentOne)
{
    const QString a = still("a.jpg", {64, 48});
    const QString broken = box.writeFile("data/broken.kvp", "not a picture");
    const QString badStill = box.writeFile("data/bad.jpg", "not a picture either");
    const QString b = living("b.kvp");
    pictures({a, broken, box.path("data/missing.kvp"), badStill, b});
    auto w = start();
    ASSERT_EQ(w->CurrentFile, a);
    // Changes 1 to 3 meet the damaged project, the missing file and the bad still. Each moves the
    // position in the list on, keeps a on the screen and still draws one frame, so the fourth
    // change reaches b and the show does not get stuck.
    for (int i = 1; i <= 3; ++i) {
        const qint64 frames = w->FramesShown();
        nextChange(*w);
        EXPECT_EQ(w->CurrentFile, a) << i;
        EXPECT_TRUE(w->StillPicture) << i;
        EXPECT_EQ(w->FramesShown(), frames + 1) << i;
    }
    nextChange(*w);
    EXPECT_EQ(w->CurrentFile, b);

    // A show whose first picture fails draws nothing until one loads.
    pictures({broken, a});
    auto first = start();
    // The clock has not moved, so no change is due yet, and without a picture AppIdle must not
    // count a frame.
    first->AppIdle();
    EXPECT_TRUE(first->CurrentFile.isEmpty());
    EXPECT_EQ(first->FramesShown(), 0);
    nextChange(*first);
    EXPECT_EQ(first->CurrentFile, a);
    EXPECT_EQ(first->FramesShown(), 1);
}

// KVCSaver begins reading its one living picture while its application is set
// up, and offers that read to the show.
TEST_F(SaverShow, AnOfferedReadIsTakenOnlyByAShowThatStartsWithItsFile)
{
    const QString a = living("a.kvp", {.width = 320, .height = 240});
    const QString b = living("b.kvp", {.width = 200, .height = 150});
    const auto readNow = [](const QString &path) {
        // The callback shares ownership of the flag, so the flag lives as long as the callback
        // does, even after this lambda has returned. It is atomic because the read may finish on
        // another thread.
        auto done = std::make_shared<std::atomic<bool>>(false);
        auto read = std::make_unique<TProjectPreload>(path, [done](const TProject &) {
            *done = true;
            return QImage();
        });
        // The callback is handed the project that was read, so after this wait overwriting the
        // file can no longer affect the read.
        while (!*done)
            QTest::qWait(1);
        return read;
    };
    // The first frame of a show that reads its picture itself.
    const auto firstFrame = [&] {
        // Seeding again gives each show the same random numbers; otherwise the frames could differ
        // for that reason alone.
        SetRandSeed(7);
        auto w = start();
        w->AppIdle();
        EXPECT_EQ(w->FramesShown(), 1);
        // A deep copy, since the generator and its buffer go away with the show at the end of this
        // lambda.
        return std::make_pair(w->CurrentFile, w->Generator->GetOutput().copy());
    };
    pictures({a});
    const auto plain = firstFrame();
    ASSERT_EQ(plain.first, a);
    // The size tells the two versions of a.kvp apart below: 320 x 240 is the first one, 200 x 150
    // the one written over it.
    ASSERT_EQ(plain.second.size(), QSize(320, 240));

    // Taken: the file changed after the read, and the show still has what was read,
    // frame for frame as if it had read the file itself.
    OfferFirstPicture(readNow(a));
    living("a.kvp", {.width = 200, .height = 150});
    const auto offered = firstFrame();
    EXPECT_EQ(offered.first, a);
    EXPECT_TRUE(offered.second == plain.second);
    // Withdraws whatever offer might be left, so that the next part starts without one.
    OfferFirstPicture(nullptr);

    // Not taken: a read of another file, and an offer is taken once only.
    OfferFirstPicture(readNow(b));
    const auto other = firstFrame();
    EXPECT_EQ(other.first, a);
    EXPECT_EQ(other.second.size(), QSize(200, 150)); // a as it is now
    living("a.kvp", {.width = 320, .height = 240});
    OfferFirstPicture(readNow(a));
    EXPECT_EQ(firstFrame().second.size(), QSize(320, 240));
    living("a.kvp", {.width = 200, .height = 150});
    // The file is now 200 x 150. A 320 x 240 frame here would mean that the offer already used was
    // handed out a second time.
    EXPECT_EQ(firstFrame().second.size(), QSize(200, 150));
}

// The show fits and prepares its first living picture on a thread while its
// window is shown, unless music starts first (it draws random numbers before the
// picture is prepared): the frames are the same either way.
TEST_F(SaverShow, AFirstPicturePreparedWhileTheWindowShowsGivesTheFramesOfOneMadeInTurn)
{
    const struct {
        const char *name;
        kvtest::ProjectShape shape;
        bool stretch;
    } cases[] = {
        {"stretched", {.width = 200, .height = 150, .waterTop = 90}, true},
        {"snow", {.weatherKind = 1}, false},
        {"rain, stretched", {.width = 160, .height = 200, .waterTop = 120, .weatherKind = 2}, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        pictures({living("sea.kvp", c.shape)});
        project.Setting.Stretch = c.stretch;
        // Music decides the path: with it the picture is prepared in turn, without it on the
        // thread. Everything else is equal for both runs.
        const auto frames = [&](bool music) {
            kv::FakeClock fresh; // the same seeds for both
            kv::setClock(&fresh);
            project.Setting.Music = music;
            project.Setting.MusicFile = music ? "a.mp3;" : "";
            auto w = start();
            std::vector<QImage> shown;
            for (int i = 0; i < 4; ++i) {
                w->AppIdle();
                // Copied because the generator goes on drawing into its output, and each frame has
                // to be kept as it was.
                shown.push_back(w->Generator->GetOutput().copy());
            }
            // The global must stop pointing at fresh before that clock goes out of scope.
            kv::setClock(&clock);
            return shown;
        };
        const std::vector<QImage> inTurn = frames(true);
        const std::vector<QImage> prepared = frames(false);
        ASSERT_EQ(prepared.size(), inTurn.size());
        for (size_t i = 0; i < inTurn.size(); ++i)
            EXPECT_TRUE(prepared[i] == inTurn[i]) << "frame " << i;
        // Guards the comparison: if the water or the weather stood still, equal frames would say
        // nothing about the random numbers.
        EXPECT_FALSE(inTurn[0] == inTurn[3]) << "nothing moves";
    }
}

TEST_F(SaverShow, ADurationBelowOneSecondCountsAsOne)
{
    pictures({still("a.jpg", {64, 48}), still("b.jpg", {64, 48})});
    project.Setting.Duration = 0;
    auto w = start();
    EXPECT_EQ(w->Duration, 1);
    // One millisecond short of the second. A duration taken as 0 would already have moved the show
    // to the second picture.
    clock.advance(999);
    w->AppIdle();
    EXPECT_EQ(w->PlaylistIndex, 0);
}

TEST_F(SaverShow, TransitionList)
{
    pictures({still("a.jpg", {64, 48})});
    // The numbers 1 to 169 are the range kept: 169 stays, while 0, 170 and "x" are dropped and the
    // blanks around a number are ignored. If nothing usable is left, the list becomes "1" and is
    // never empty.
    const std::pair<QString, QStringList> cases[] = {
        {"", {"1"}}, {"3, x,170,0,12", {"3", "12"}}, {"abc", {"1"}}, {"169", {"169"}}};
    for (const auto &[text, list] : cases) {
        project.Setting.TransitionEffects = text;
        project.Setting.TransitionTime = 750;
        auto w = start();
        EXPECT_EQ(w->TransitionList, list) << text.toStdString();
        EXPECT_EQ(w->TransitionTime, 750);
    }
}

TEST_F(SaverShow, ATransitionEndsOnTheNewPictureAndAKeyDuringItClosesAfterIt)
{
    const QString a = still("a.jpg", {1024, 768}, Qt::red);
    const QString b = still("b.jpg", {1024, 768}, Qt::blue);
    pictures({a, b});
    project.Setting.Transition = true;
    project.Setting.TransitionTime = 6; // the fake clock makes every stage 1 ms
    project.Setting.TransitionEffects = "1";
    auto w = start();
    // Puts the red picture on the screen, so that the transition has something to start from.
    w->AppIdle();

    QList<QImage> stages;
    QList<bool> open;
    w->OnPresent = [&](const QImage &image) {
        stages << image;
        open << !w->Closed();
    };
    // Posted and not sent: the key waits in the queue, which owns the event, until events are
    // processed during the change. A key sent directly would arrive before the transition begins.
    QCoreApplication::postEvent(w.get(), new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a"));
    nextChange(*w);
    // The first stage, six more, then the frame of the new picture.
    ASSERT_EQ(stages.size(), 8);
    // Index 0 is still the old picture and index 6, the last stage, already the new one; index 7
    // is the ordinary frame after it. The window was open at all eight, so the key closes it only
    // once the change is complete.
    EXPECT_TRUE(kvtest::near(stages[0].pixel(10, 10), qRgb(255, 0, 0)));
    EXPECT_TRUE(kvtest::near(stages[6].pixel(10, 10), qRgb(0, 0, 255)));
    EXPECT_FALSE(open.contains(false));
    EXPECT_EQ(w->CurrentFile, b);
    EXPECT_TRUE(w->Closed());
}

TEST_F(SaverShow, Input)
{
    pictures({living("pond.kvp")});
    auto w = start();
    // Five moves are ignored whatever their distance, then 2 pixels are tolerated.
    for (int i = 0; i < 5; ++i)
        w->FormMouseMove(100 * i, 300 - 50 * i);
    // This sixth move is 300 pixels from the fifth at (400, 100) and still does not close the
    // show; it only sets the point to measure from. Each later move is compared with the one
    // before it: (104, 100) is 4 pixels from here but only 2 from (102, 98). The step to 107 is 3
    // pixels and closes.
    w->FormMouseMove(100, 100);
    w->FormMouseMove(102, 98);
    w->FormMouseMove(104, 100);
    EXPECT_FALSE(w->Closed());
    for (int key : {Qt::Key_Left, Qt::Key_Down, Qt::Key_Shift, Qt::Key_F5, Qt::Key_F1})
        QTest::keyClick(w.get(), Qt::Key(key));
    EXPECT_FALSE(w->Closed());
    w->FormMouseMove(107, 100);
    EXPECT_TRUE(w->Closed());

    for (const auto &close : std::vector<std::function<void(TKVfmScrSvr &)>>{
             [](TKVfmScrSvr &s) { QTest::keyClick(&s, Qt::Key_Escape); },
             [](TKVfmScrSvr &s) { QTest::keyClick(&s, Qt::Key_Space); },
             [](TKVfmScrSvr &s) { QTest::mouseClick(&s, Qt::RightButton); }}) {
        auto other = start();
        other->AppIdle();
        close(*other);
        EXPECT_TRUE(other->Closed());
    }
}

TEST_F(SaverShow, EverySecondF1ResetsTheRipple)
{
    pictures({living("pond.kvp")});
    auto w = start();
    for (int i = 0; i < 5; ++i)
        w->AppIdle();
    // Brought to RGB32 because images of different formats can compare as unequal even when they
    // show the same colours.
    const QImage picture = w->Project->Picture.convertToFormat(QImage::Format_RGB32);
    ASSERT_NE(w->Generator->Output, picture);
    // 112 is the key code of F1. The first press leaves the rippled output alone and the second
    // puts the plain picture back at once, without a frame being drawn in between.
    w->FormKeyDown(112);
    EXPECT_NE(w->Generator->Output, picture);
    w->FormKeyDown(112);
    EXPECT_EQ(w->Generator->Output, picture);
    w->FormKeyDown(113);
    w->FormKeyDown(112);
    w->AppIdle();
    EXPECT_NE(w->Generator->Output, picture);
}

TEST_F(SaverShow, CloseRequestsRestartTheIgnoredMoves)
{
    pictures({living("pond.kvp")});
    auto w = start();
    // Uses up the five ignored moves, so the countdown reaches 0. The close request must then set
    // it back to 5, besides allowing the close.
    for (int i = 0; i < 5; ++i)
        w->FormMouseMove(0, 0);
    EXPECT_EQ(w->Mouse.MoveCountdown, 0);
    EXPECT_TRUE(w->FormCloseQuery());
    EXPECT_EQ(w->Mouse.MoveCountdown, 5);
}

TEST_F(SaverShow, MusicPlaysFromTheDataFolderSkippingWhatCannotPlay)
{
    pictures({still("a.jpg", {64, 48})});
    project.Setting.Music = true;
    project.Setting.MusicMode = 1;
    project.Setting.MusicFile = "a.mp3;b.mp3;";
    unplayable = {data() + "a.mp3"};
    auto w = start();
    ASSERT_TRUE(music);
    // The list keeps the file that cannot be played; it is passed over when playing starts, not
    // when the list is made.
    EXPECT_EQ(w->Music->MusicList, QStringList({data() + "a.mp3", data() + "b.mp3"}));
    EXPECT_EQ(music->fileName(), data() + "b.mp3");

    // Nothing plays: one round, then silence.
    unplayable = {data() + "a.mp3", data() + "b.mp3"};
    auto silent = start();
    // The pointer now follows the second show's player. Two entries mean that each file was tried
    // once, and that the search ends instead of going round for ever.
    EXPECT_EQ(music->log.filter("open").size(), 2);

    // Music off, or on without files: no player is started.
    project.Setting.MusicFile = "";
    auto none = start();
    EXPECT_FALSE(none->MusicOn);
    EXPECT_FALSE(none->Music);
}

TEST_F(SaverShow, SoundFilesAreLookedForInOrder)
{
    QTemporaryDir other; // a folder of its own for the stored path
    const QString common = GetCommonDir() + "Sounds/";
    QDir().mkpath(common);
    // Four bytes are enough, as the lookup needs the file to exist and the fake players do not
    // decode it.
    auto put = [](const QString &path) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write("RIFF");
        return path;
    };
    TKVfmScrSvr w;
    w.DataFolder = data();
    const QString stored = put(other.filePath("mine/bird.wav"));
    put(data() + "bird.wav");
    put(common + "bird.wav");
    put(data() + "frog.wav");
    put(common + "frog.wav");
    put(common + "wind.wav");
    // The path as stored comes first, then the bare name in the data folder, then in the common
    // Sounds folder, and last an empty string. bird.wav lies in all three places, frog.wav in the
    // last two and wind.wav in the common one, so each line settles one step.
    EXPECT_EQ(w.FindSoundFile(stored), stored);
    // The folder has to be cut at a backslash as well, on any platform, because projects can hold
    // Windows paths.
    EXPECT_EQ(w.FindSoundFile("C:\\Sounds\\frog.wav"), data() + "frog.wav");
    EXPECT_EQ(w.FindSoundFile("/gone/frog.wav"), data() + "frog.wav");
    EXPECT_EQ(w.FindSoundFile("wind.wav"), common + "wind.wav");
    EXPECT_EQ(w.FindSoundFile("C:\\x\\rain.wav"), QString());
    EXPECT_EQ(w.FindSoundFile(""), QString());

    // Slot 0 from the data folder; slot 1 is nowhere and stays silent.
    TProject p;
    kvtest::fillTestProject(p, {});
    SetSoundFileName(p.Sounds[0], "C:\\Sounds\\frog.wav");
    p.Sounds[0].Mode = 0;
    SetSoundFileName(p.Sounds[1], "rain.wav");
    p.Sounds[1].Mode = 0;
    SetSoundFileName(p.Sounds[2], "wind.wav");
    p.Sounds[2].Mode = 0;
    p.SaveToFile(data() + "pond.kvp");
    pictures({data() + "pond.kvp"});
    auto show = start();
    QStringList loads;
    for (const auto &e : sounds.events)
        if (e.action == "load")
            loads << QString::number(e.device) + ":" + e.file;
    // The slot found nowhere keeps its place without a file.
    EXPECT_EQ(loads, QStringList({"0:" + data() + "frog.wav", "1:", "2:" + common + "wind.wav"}));
    // Slot 1 takes part in loading with an empty name, which keeps the slot numbers in step, but
    // it is not played.
    EXPECT_EQ(sounds.plays(), QStringList({"0:frog.wav:loop", "2:wind.wav:loop"}));
}

TEST_F(SaverShow, NoPictureLeftShowsTheConfigureMessageAndABlackWindow)
{
    pictures({still("a.jpg", {64, 48}), still("b.jpg", {64, 48})});
    // The files exist but none is enabled, so the playlist is empty. The message appears once, no
    // frame is drawn, and the window stays until a key closes it.
    project.FileList.Enabled = {"FALSE", "FALSE"};
    auto w = start();
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].text, QStringLiteral("Unable to run screensaver.\r\nPlease configure!"));
    w->AppIdle();
    EXPECT_EQ(w->FramesShown(), 0);
    EXPECT_FALSE(w->Closed());
    QTest::keyClick(w.get(), Qt::Key_A);
    EXPECT_TRUE(w->Closed());
}

TEST_F(SaverShow, RunScreensaverAppliesTheSettingsFile)
{
    // An empty list: a message and no show.
    RunScreensaver(project, data());
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].text, QStringLiteral("No image found in Images List."));
    // Cleared so that the next size check counts only the messages of the next run.
    ui.shown.clear();

    // Favourites with every picture unchecked: the show cannot run.
    pictures({still("a.jpg", {64, 48}), still("b.jpg", {64, 48})});
    box.writeFile("Windows/Sea.ini", "[Setting]\r\nImageMode=2\r\n[Files]\r\n0=\r\n1=\r\n");
    QString seen;
    // RunScreensaver returns only after the show has closed, so the check is scheduled beforehand
    // and runs inside it. It finds the visible show among the top-level windows, notes its state
    // and presses the key that ends it; without that key the call would not return.
    QTimer::singleShot(50, [&] {
        for (QWidget *top : QApplication::topLevelWidgets())
            if (auto *s = qobject_cast<TKVfmScrSvr *>(top); s && s->isVisible()) {
                seen = s->CurrentFile + "|" + QString::number(s->Playlist.size());
                QTest::keyClick(s, Qt::Key_A);
            }
    });
    RunScreensaver(project, data());
    // Nothing stands before the bar because no picture was loaded, and 0 is the length of the
    // playlist.
    EXPECT_EQ(seen, "|0");
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].text, QStringLiteral("Unable to run screensaver.\r\nPlease configure!"));
    ui.shown.clear();

    // The preview of the first picture plays it all the same.
    seen.clear();
    QTimer::singleShot(50, [&] {
        for (QWidget *top : QApplication::topLevelWidgets())
            if (auto *s = qobject_cast<TKVfmScrSvr *>(top); s && s->isVisible()) {
                seen = s->CurrentFile + "|" + QString::number(s->FramesShown() > 0);
                QTest::keyClick(s, Qt::Key_A);
            }
    });
    // The settings file still marks both pictures as unchecked. The preview names its file itself,
    // so it must draw frames and show no message.
    PreviewPictureFile(project, project.FileList.Files[0], data());
    EXPECT_EQ(seen, project.FileList.Files[0] + "|1");
    EXPECT_TRUE(ui.shown.empty());
}
