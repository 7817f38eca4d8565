// The player of an exported copy, in process: where its frame goes, which input
// ends it, its own sound per slot, and its pacing when a frame fails.
#include "SoloFixtures.h"

#include "engine/uKVProject.h"
#include "engine/uSoundEffect.h"
#include "engine/uWaveGenerator.h"
#include "platform/core/Clock.h"
#include "platform/media/FakeSound.h"
#include "solo/uSoloScr.h"

#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Puts a fake clock and a fake sound factory under the real player. A test writes an exported copy
// and, where needed, Lake.ini into the sandbox, then makes a TfmSoloScr on that copy and calls
// FormShow or Start. Time moves only when a test advances the clock, and sounds end up as entries
// in factory.events.
struct SoloPlayerTest : ::testing::Test {
    kvtest::Sandbox box;
    kv::FakeClock clock;
    kv::FakeSoundFactory factory;

    void SetUp() override
    {
        // Both hooks are global and point into this fixture, the clock by address and the effects
        // through the captured this. TearDown has to put them back before the members die, or the
        // next player would use a dead clock or factory.
        kv::setClock(&clock);
        TfmSoloScr::MakeEffects = [this] { return std::make_unique<TSoundEffect>(factory); };
    }
    void TearDown() override
    {
        TfmSoloScr::MakeEffects = [] { return std::make_unique<TSoundEffect>(); };
        kv::setClock(nullptr);
    }

    // An exported copy named 'name' of a project of 'shape' with 'soundSlots'; only
    // the first 'packedSounds' sound files go into the container (-1: all).
    QString exportCopy(const QString &name, const kvtest::ProjectShape &shape = {},
                       const std::vector<kvtest::SoloSound> &soundSlots = {}, int packedSounds = -1)
    {
        // The project goes in as the first entry and the sounds follow in slot order. With three
        // slots and packedSounds 2, the project still describes three sounds while the container
        // holds only two of the files.
        QStringList sounds;
        const QString project = kvtest::writeSoloProject(box, QStringLiteral("p"), soundSlots, sounds, shape);
        QStringList entries{project};
        entries << (packedSounds < 0 ? sounds : sounds.mid(0, packedSounds));
        return kvtest::writeSoloCopy(box, box.path(name), entries);
    }
    // The files played, in order.
    QStringList playedFiles() const
    {
        // Takes only the "play" events and keeps the file as the player passed it, folder
        // included, so a test can tell which scratch folder a sound came from. factory.plays()
        // gives the short form with the bare file name and the loop mark.
        QStringList files;
        for (const auto &e : factory.events)
            if (e.action == QStringLiteral("play"))
                files << e.file;
        return files;
    }
    // The settings file takes its name from the copy, so this reaches only copies called Lake.scr
    // or Lake.exe. The tests call it before they make the window.
    void writeSettings(const QByteArray &config) { box.writeFile(QStringLiteral("Lake.ini"), "[Config]\r\n" + config); }
};

} // namespace

TEST_F(SoloPlayerTest, FrameOffsetCentresUnlessStretchedToTheWholeScreen)
{
    // The offset is half of what the screen has left over. 320 x 240 gives (800 - 320) / 2 = 240
    // and (800 - 240) / 2 = 280. Proportional stretching doubles 400 x 100 to 800 x 200, which
    // leaves 300 above. A picture of 1001 x 901 gives -201 / 2 = -100 and -101 / 2 = -50, cut
    // towards zero instead of rounded down to -101 and -51.
    struct Row {
        const char *what;
        int w, h;
        const char *config;
        QPoint offset;
    };
    // The offscreen screen is 800 x 800.
    const Row rows[] = {
        {"stretch off", 320, 240, "Stretch=0\r\n", {240, 280}},
        {"stretch, not proportional", 400, 100, "Stretch=1\r\nProportional=0\r\n", {0, 0}},
        {"stretch, proportional", 400, 100, "Stretch=1\r\nProportional=1\r\n", {0, 300}},
        {"larger than the screen", 1000, 900, "Stretch=0\r\n", {-100, -50}},
        {"larger, odd excess truncates", 1001, 901, "Stretch=0\r\n", {-100, -50}},
    };
    for (const Row &r : rows) {
        kvtest::ProjectShape shape;
        shape.width = r.w;
        shape.height = r.h;
        shape.waterTop = r.h / 2;
        const QString copy = exportCopy(QStringLiteral("Lake.scr"), shape);
        writeSettings(r.config);
        TfmSoloScr w(copy, false);
        // The expected offsets hold for this screen size only, so on any other the test stops here
        // instead of failing row by row.
        ASSERT_EQ(w.ScreenSize(), QSize(800, 800));
        QString why;
        ASSERT_TRUE(w.FormShow(why)) << r.what << ": " << why.toStdString();
        EXPECT_EQ(w.FrameOffset(), r.offset) << r.what;
        // Only the picture moves inside the window; the window itself covers the whole screen in
        // every row, also when the picture is smaller or larger.
        EXPECT_EQ(w.geometry(), QRect(0, 0, 800, 800)) << r.what;
    }
}

TEST_F(SoloPlayerTest, WindowedClientAreaIsThePictureCentred)
{
    // Odd sizes show the rounding of the window's place: (800 - 301) / 2 gives 249 and (800 - 201)
    // / 2 gives 299. The settings ask for a full stretch, which would show as an 800 x 800 window
    // if the windowed mode obeyed it.
    kvtest::ProjectShape shape;
    shape.width = 301;
    shape.height = 201;
    const QString copy = exportCopy(QStringLiteral("Lake.exe"), shape);
    writeSettings("Stretch=1\r\nProportional=0\r\n");
    TfmSoloScr w(copy, true);
    QString why;
    ASSERT_TRUE(w.FormShow(why)) << why.toStdString();
    EXPECT_EQ(w.geometry(), QRect(249, 299, 301, 201));
    EXPECT_EQ(w.FrameOffset(), QPoint(0, 0));
    EXPECT_EQ(w.Generator->GetOutput().size(), QSize(301, 201)) << "the picture keeps its size";
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Lake at noon"));
}

TEST_F(SoloPlayerTest, InputEndsTheScreensaverOnlyAfterTheGate)
{
    enum Kind { Move, Key, Button };
    struct Step {
        Kind kind;
        int x = 0, y = 0;
    };
    struct Row {
        const char *what;
        bool windowed;
        std::vector<Step> steps;
        bool closes;
    };
    // The first five moves count for nothing, however far they jump. The sixth only sets the
    // position to compare with, which is why going from 0,0 to 100,100 keeps the show open. After
    // that each move is measured from the one before: 104,100 lies 4 pixels from 100,100 but only
    // 2 from 102,98, so it stays, while 3 pixels in one direction are enough to close.
    const Row rows[] = {
        {"five moves are ignored",
         false,
         {{Move, 0, 0}, {Move, 500, 500}, {Move, 10, 10}, {Move, 700, 0}, {Move, 0, 590}},
         false},
        {"a 2-pixel move stays",
         false,
         {{Move}, {Move}, {Move}, {Move}, {Move}, {Move, 100, 100}, {Move, 102, 98}, {Move, 104, 100}},
         false},
        {"a 3-pixel move closes",
         false,
         {{Move}, {Move}, {Move}, {Move}, {Move}, {Move, 100, 100}, {Move, 100, 103}},
         true},
        {"a key closes", false, {{Key}}, true},
        {"a button closes", false, {{Button}}, true},
        {"windowed: moves, keys and buttons are ignored",
         true,
         {{Move}, {Move}, {Move}, {Move}, {Move}, {Move, 100, 100}, {Move, 300, 300}, {Key}, {Button}},
         false},
    };
    for (const Row &r : rows) {
        const QString copy = exportCopy(r.windowed ? QStringLiteral("Lake.exe") : QStringLiteral("Lake.scr"));
        TfmSoloScr w(copy, r.windowed);
        // The spy has to listen before Start, so that no closing signal is missed from the count.
        QSignalSpy closed(&w, &TfmSoloScr::closed);
        QString why;
        ASSERT_TRUE(w.Start(why)) << why.toStdString();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        // The path is noted while the show runs, because it is checked again after the close.
        // Finding the extracted project there first keeps the later check for a missing folder
        // from passing on a folder that was never made.
        const QString scratch = w.ScratchFolder();
        ASSERT_TRUE(QFileInfo::exists(scratch + QStringLiteral("~KVTemp.KVP")));
        for (const Step &s : r.steps) {
            switch (s.kind) {
            case Move: {
                // sendEvent hands the event over directly and returns when it is handled, so the
                // window sees exactly the moves of the row. A real pointer could add moves of its
                // own and shift the count of five.
                QMouseEvent move(QEvent::MouseMove, QPointF(s.x, s.y), QPointF(s.x, s.y), Qt::NoButton, Qt::NoButton,
                                 Qt::NoModifier);
                QCoreApplication::sendEvent(&w, &move);
                break;
            }
            case Key:
                // Shift alone is enough, so a key needs no character to count.
                QTest::keyClick(&w, Qt::Key_Shift);
                break;
            case Button:
                QTest::mouseClick(&w, Qt::RightButton);
                break;
            }
        }
        // A click is a press and a release, and both may reach the window, yet the signal has to
        // come once only.
        EXPECT_EQ(closed.count(), r.closes ? 1 : 0) << r.what;
        EXPECT_EQ(w.isVisible(), !r.closes) << r.what;
        if (r.closes) {
            EXPECT_FALSE(QFileInfo::exists(scratch)) << r.what << ": the extracted files go at close";
            EXPECT_EQ(w.Tag, TfmSoloScr::kTagClosed) << r.what;
        }
        // Ends the rows that stayed open, so that their scratch goes as well. For a row that
        // closed by itself this is a second close, which must leave nothing behind either.
        w.close();
        EXPECT_TRUE(kvtest::allSoloScratch(box).isEmpty()) << r.what;
    }
}

// Start prepares the generator on a thread while the window is shown; its frames
// (ripples, snow, rain, each drawing random numbers) are those of the set-up done
// in one go.
TEST_F(SoloPlayerTest, AStartThatPreparesWhileShowingGivesTheFramesOfTheSetUpInOneGo)
{
    // Runs one show from the same copy, by Start or by FormShow, and returns its first four
    // frames. A failure is reported with EXPECT, since ASSERT cannot be used in a function that
    // returns a value; the loop then stops for want of a generator and the size check below
    // catches the short list.
    const auto frames = [](const QString &copy, bool start) {
        kv::FakeClock fresh; // the same seed for both
        kv::setClock(&fresh);
        TfmSoloScr w(copy, false);
        QString why;
        EXPECT_TRUE(start ? w.Start(why) : w.FormShow(why)) << why.toStdString();
        std::vector<QImage> shown;
        for (int i = 0; i < 4 && w.Generator; ++i) {
            w.AppIdle();
            // A deep copy, so that drawing the next frame cannot change the one already kept.
            shown.push_back(w.Generator->GetOutput().copy());
        }
        // The show is closed while its clock is still in place; the clock is local to this call
        // and must not stay installed after it.
        w.FormClose();
        kv::setClock(nullptr);
        return shown;
    };
    const struct {
        const char *what;
        kvtest::ProjectShape shape;
    } rows[] = {
        {"ripples", {}},
        {"snow", {.weatherKind = 1}},
        {"rain", {.width = 200, .height = 300, .waterTop = 120, .weatherKind = 2}},
    };
    for (const auto &r : rows) {
        const QString copy = exportCopy(QStringLiteral("Lake.scr"), r.shape);
        const std::vector<QImage> inOneGo = frames(copy, false);
        const std::vector<QImage> started = frames(copy, true);
        ASSERT_EQ(inOneGo.size(), 4u) << r.what;
        ASSERT_EQ(started.size(), inOneGo.size()) << r.what;
        for (size_t i = 0; i < inOneGo.size(); ++i)
            EXPECT_TRUE(started[i] == inOneGo[i]) << r.what << ", frame " << i;
        // Two shows that never move would also agree frame by frame, so the first two frames have
        // to differ.
        EXPECT_FALSE(inOneGo[0] == inOneGo[1]) << r.what << ": the water stands still";
    }
    // The runs above leave no clock installed, so the fixture's own is put back.
    kv::setClock(&clock);
}

TEST_F(SoloPlayerTest, EachSlotPlaysItsOwnSoundAndMissingOnesStaySilent)
{
    // Three looped slots, the container holding the sounds of the first two only.
    const QString copy =
        exportCopy(QStringLiteral("Lake.scr"), {}, {{0, 0, 0, 300}, {0, 0, 0, 500}, {0, 0, 0, 700}}, 2);
    TfmSoloScr w(copy, false);
    QString why;
    ASSERT_TRUE(w.FormShow(why)) << why.toStdString();
    const QString scratch = w.ScratchFolder();
    EXPECT_EQ(playedFiles(),
              QStringList({scratch + QStringLiteral("~KVSnd2.wav"), scratch + QStringLiteral("~KVSnd3.wav")}));
    EXPECT_EQ(factory.plays(),
              QStringList({QStringLiteral("0:~KVSnd2.wav:loop"), QStringLiteral("1:~KVSnd3.wav:loop")}));
    // Slots and files are matched by number: the project comes first in the container, so the
    // first slot's sound is ~KVSnd2.wav and the second's ~KVSnd3.wav. The third slot finds no file
    // and drops out of the count.
    EXPECT_EQ(w.Project->GetSoundCount(), 2) << "the slot without a sound lost its name";

    // A slot whose extracted file is gone is silent; the others keep their own.
    const QString copy3 = exportCopy(QStringLiteral("Lake.scr"), {}, {{0, 0, 0, 300}, {0, 0, 0, 500}, {0, 0, 0, 700}});
    TfmSoloScr w3(copy3, false);
    ASSERT_TRUE(w3.FormShow(why)) << why.toStdString();
    const QString s3 = w3.ScratchFolder();
    // Removing the middle file shows whether slots keep their own numbers. If the later ones moved
    // up to fill the gap, the third sound would not be played as ~KVSnd4.wav from its own slot.
    ASSERT_TRUE(QFile::remove(s3 + QStringLiteral("~KVSnd3.wav")));
    // FormShow has already played all three sounds; without clearing, those plays would be counted
    // with the ones of the restart below.
    factory.events.clear();
    w3.StartSounds();
    w3.ScheduleSounds();
    EXPECT_EQ(playedFiles(), QStringList({s3 + QStringLiteral("~KVSnd2.wav"), s3 + QStringLiteral("~KVSnd4.wav")}));
}

TEST_F(SoloPlayerTest, SoundOffExtractsButPlaysNothing)
{
    const QString copy = exportCopy(QStringLiteral("Lake.scr"), {}, {{0, 0, 0, 300}});
    writeSettings("Sound=0\r\n");
    TfmSoloScr w(copy, false);
    QString why;
    ASSERT_TRUE(w.FormShow(why)) << why.toStdString();
    EXPECT_TRUE(QFileInfo::exists(w.ScratchFolder() + QStringLiteral("~KVSnd2.wav")));
    // Five seconds and an idle pass give a sound that was merely delayed its chance to start.
    clock.advance(5000);
    w.AppIdle();
    EXPECT_TRUE(factory.plays().isEmpty());
}

TEST_F(SoloPlayerTest, SoundPlayersAreMadeOnlyForSoundsToPlay)
{
    // A show that plays nothing starts without the audio output and the media
    // libraries behind it.
    struct Row {
        const char *what;
        std::vector<kvtest::SoloSound> sounds;
        QByteArray config;
        bool players;
    };
    const Row rows[] = {
        {"a project without sounds", {}, "Sound=1\r\n", false},
        {"sounds switched off", {{0, 0, 0, 300}}, "Sound=0\r\n", false},
        {"a project with a sound", {{0, 0, 0, 300}}, "Sound=1\r\n", true},
    };
    for (const Row &r : rows) {
        const QString copy = exportCopy(QStringLiteral("Lake.scr"), {}, r.sounds);
        writeSettings(r.config);
        TfmSoloScr w(copy, false);
        QString why;
        ASSERT_TRUE(w.FormShow(why)) << r.what << ": " << why.toStdString();
        // Effects stays null until there is something to play, so code that uses it has to allow
        // for null. A sound in the project is not enough: with Sound=0 no player is made either.
        EXPECT_EQ(w.Effects != nullptr, r.players) << r.what;
    }
}

TEST_F(SoloPlayerTest, ZeroIntervalPlaysOnceASecond)
{
    const QString copy = exportCopy(QStringLiteral("Lake.scr"), {}, {{2, 0, 0, 300}});
    TfmSoloScr w(copy, false);
    QString why;
    ASSERT_TRUE(w.FormShow(why)) << why.toStdString();
    // Every 32 ms for 3.1 s: due after 1024, 2048 and 3072 ms.
    for (int frame = 0; frame < 97; ++frame) {
        // The 97 steps make 3104 ms, just past the third due time and well short of a fourth. An
        // interval of zero taken literally would play on every step, 97 times in all.
        clock.advance(32);
        w.ScheduleSounds();
    }
    EXPECT_EQ(playedFiles().size(), 3);
}

TEST_F(SoloPlayerTest, AFailingFrameStillWaitsItsTime)
{
    const QString copy = exportCopy(QStringLiteral("Lake.scr"));
    TfmSoloScr w(copy, false);
    QString why;
    ASSERT_TRUE(w.FormShow(why)) << why.toStdString();
    // FrameStep gives the wait before the next frame. The first call returns 0, and the second, at
    // the same instant, already asks for a full step.
    EXPECT_EQ(w.FrameStep(), 0) << "the first frame comes at once";
    EXPECT_EQ(w.FrameStep(), TfmSoloScr::kFrameMs);
    // A painted area without ripple makes every frame fail.
    w.Project->WaveParams[0].Ripple = 0;
    // Proves that frames really fail from here on. The pacing must not depend on a frame being
    // drawn, or a show whose frames fail would run without any pause.
    EXPECT_THROW(w.Generator->NextFrame(), kv::Error);
    clock.advance(32);
    EXPECT_EQ(w.FrameStep(), TfmSoloScr::kFrameMs);
    clock.advance(TfmSoloScr::kFrameMs + 10); // a step 10 ms late
    // The 10 ms lost are taken off the next wait, so that lateness does not add up over the
    // frames.
    EXPECT_EQ(w.FrameStep(), TfmSoloScr::kFrameMs - 10);
    // A slow frame is followed by no wait.
    clock.advance(100);
    // 100 ms is more than the shortened wait and the whole step after it, so nothing is left to
    // wait; the result stops at 0 and does not go negative.
    EXPECT_EQ(w.FrameStep(), 0);
}

TEST_F(SoloPlayerTest, UnusableDataFailsTheStartAndLeavesNoFiles)
{
    // A readable container whose only entry is no project: the start gets past the container and
    // fails on its content, a later point than in the row without a container.
    const QString notAProject = box.writeFile(QStringLiteral("src/junk.kvp"), QByteArray(300, 'j'));
    const struct {
        const char *what;
        QString file;
    } rows[] = {
        {"no container", box.writeFile(QStringLiteral("Plain.scr"), QByteArray(900, 'x'))},
        {"no project", kvtest::writeSoloCopy(box, box.path(QStringLiteral("Junk.scr")), {notAProject})},
        {"empty container", kvtest::writeSoloCopy(box, box.path(QStringLiteral("Empty.scr")), {})},
    };
    for (const auto &r : rows) {
        // Start has to fail the same way in both modes: a reason in 'why', no window on the screen
        // and no scratch folder left.
        for (bool windowed : {false, true}) {
            TfmSoloScr w(r.file, windowed);
            QString why;
            EXPECT_FALSE(w.Start(why)) << r.what;
            EXPECT_FALSE(why.isEmpty()) << r.what;
            EXPECT_FALSE(w.isVisible()) << r.what;
            EXPECT_TRUE(kvtest::allSoloScratch(box).isEmpty()) << r.what;
        }
    }
}
