// The sound schedule and the music list of the player.
#include "engine/uConfig.h"
#include "engine/uKVProject.h"
#include "engine/uRandom.h"
#include "engine/uSoundEffect.h"
#include "platform/core/Clock.h"
#include "platform/media/FakeSound.h"
#include "player/uMusicList.h"
#include "engine/uSoundSchedule.h"
#include "support/Sandbox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

// The clock moves only when a test advances it, so minutes of schedule run without waiting, and
// the fixed seed makes every run draw the same intervals.
struct ScheduleFixture : ::testing::Test {
    kvtest::Sandbox box;
    kv::FakeClock clock;
    kv::FakeSoundFactory factory;
    TProject project;

    void SetUp() override
    {
        kv::setClock(&clock);
        SetRandSeed(12345);
    }
    // The clock is a member of the fixture, so the global pointer to it is withdrawn before it is
    // destroyed.
    void TearDown() override { kv::setClock(nullptr); }

    // A sound file in the shared sounds folder (the fake players read nothing).
    QString sound(const QString &name)
    {
        // The file has to exist all the same: a slot whose file is missing is disabled by
        // LoadSounds.
        return box.writeFile("Program Files/Quorvel/Common/Sounds/" + name, "RIFF");
    }
    // Mode 0 loops, mode 1 draws each interval between the two delays, mode 2 repeats every
    // minDelay seconds. The delays are seconds, while the clock counts milliseconds.
    void slot(int i, const QString &name, int mode, int minDelay = 0, int maxDelay = 0)
    {
        SetSoundFileName(project.Sounds[size_t(i)], name);
        project.Sounds[size_t(i)].Mode = mode;
        project.Sounds[size_t(i)].MinDelay = minDelay;
        project.Sounds[size_t(i)].MaxDelay = maxDelay;
    }
    // Runs the schedule every 'stepMs' for 'seconds' and returns the times (ms
    // since the load) at which each play happened.
    std::vector<int64_t> playTimes(TSoundEffect &fx, TSoundSchedule &sched, int seconds, int stepMs = 32)
    {
        // Counts from the load only if the caller has not moved the clock since LoadSounds.
        const int64_t start = clock.tickMs();
        std::vector<int64_t> times;
        // Plays already in the log are passed over, so only those of this run are timed.
        size_t seen = factory.plays().size();
        // Times lie on the grid of steps: with 32 ms a play due at 5000 ms is seen at 5024, the
        // first step not before it. The clock advances after the call, so the first call is at
        // time 0.
        for (int64_t t = 0; t <= seconds * 1000; t += stepMs) {
            sched.ScheduleSounds(fx, project);
            const size_t now = size_t(factory.plays().size());
            for (; seen < now; ++seen)
                times.push_back(clock.tickMs() - start);
            clock.advance(stepMs);
        }
        return times;
    }
};

} // namespace

// The result lies from the smaller bound up to, but not including, the larger one, whichever is
// given first. Equal bounds leave no span and give the bound itself.
TEST(RandomRange, FollowsTheOrderOfItsBounds)
{
    SetRandSeed(1);
    EXPECT_EQ(RandomRange(7, 7), 7);
    for (int i = 0; i < 500; ++i) {
        const int a = RandomRange(5, 15);
        EXPECT_GE(a, 5);
        EXPECT_LT(a, 15);
        const int b = RandomRange(15, 5);
        EXPECT_GE(b, 5);
        EXPECT_LT(b, 15);
    }
}

TEST(RandomRange, BoundsAsFarApartAsIntsGo)
{
    // Delays come from project files as they are: the span between the bounds can be
    // wider than an int holds.
    const struct {
        int a, b;
    } rows[] = {
        {INT32_MIN, INT32_MAX}, {INT32_MAX, INT32_MIN}, {INT32_MIN, 0},
        {-1, INT32_MAX},        {INT32_MIN, INT32_MIN + 1}, {INT32_MAX - 1, INT32_MAX},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(testing::Message() << r.a << ".." << r.b);
        // 64 bits are needed for the test's own sums: INT32_MAX - INT32_MIN is 4294967295, more
        // than an int holds.
        const int64_t lo = std::min(r.a, r.b), hi = std::max(r.a, r.b);
        SetRandSeed(77);
        // Each starts at the opposite end, so the first draw replaces both.
        int64_t least = hi, most = lo;
        for (int i = 0; i < 2000; ++i) {
            const int v = RandomRange(r.a, r.b);
            ASSERT_GE(v, lo);
            ASSERT_LT(v, hi);
            least = std::min<int64_t>(least, v);
            most = std::max<int64_t>(most, v);
        }
        // The draws cover the span, not a wrapped-around part of it.
        if (hi - lo > 1000) {
            // Of 2000 even draws, the chance that none falls in the lowest hundredth is 0.99^2000,
            // about 2 in a thousand million. The rows with a span of 1 are left out, as they have
            // a single possible value.
            EXPECT_LT(least - lo, (hi - lo) / 100);
            EXPECT_GT(most - lo, (hi - lo) / 100 * 99);
        }
    }
    // Where the span fits, the draws are those of the generator's Random.
    SetRandSeed(5);
    // From -3 to 997 the span is 1000, so each draw must be -3 + Random(1000). Equal lists also
    // show that a call takes no more from the generator than Random does, or the two would drift
    // apart.
    std::vector<int> ranged, plain;
    for (int i = 0; i < 50; ++i)
        ranged.push_back(RandomRange(-3, 997));
    SetRandSeed(5);
    for (int i = 0; i < 50; ++i)
        plain.push_back(-3 + Random(1000));
    EXPECT_EQ(ranged, plain);
}

TEST_F(ScheduleFixture, DelaysFromTheWholeIntRangeGiveIntervalsWithinThem)
{
    // The third row has reversed bounds one apart, which leaves a single value. In the fourth
    // neither delay is above zero, so both limits below meet at kMinIntervalSeconds.
    const struct {
        int mode, minDelay, maxDelay;
    } rows[] = {{1, INT32_MIN, INT32_MAX}, {1, INT32_MAX, INT32_MIN}, {1, INT32_MAX, INT32_MAX - 1}, {2, INT32_MIN, 0}};
    for (const auto &r : rows) {
        SCOPED_TRACE(testing::Message() << r.mode << " " << r.minDelay << " " << r.maxDelay);
        sound("far.wav");
        slot(0, "far.wav", r.mode, r.minDelay, r.maxDelay);
        TSoundEffect fx(factory);
        TSoundSchedule sched;
        // Each load sets the interval anew; a single one could miss a draw that falls outside.
        for (int i = 0; i < 20; ++i) {
            sched.LoadSounds(fx, project);
            const int64_t interval = sched.SoundStates[0].Interval;
            EXPECT_GE(interval, TSoundSchedule::kMinIntervalSeconds);
            EXPECT_LE(interval, std::max<int64_t>({r.minDelay, r.maxDelay, TSoundSchedule::kMinIntervalSeconds}));
        }
    }
}

TEST_F(ScheduleFixture, EachSlotPlaysItsOwnSoundWhenAnEarlierFileIsMissing)
{
    sound("water.wav");
    sound("birds.wav");
    slot(0, "missing.wav", 0);
    slot(1, "water.wav", 0);
    slot(2, "birds.wav", 2, 3);
    TSoundEffect fx(factory);
    TSoundSchedule sched;
    sched.LoadSounds(fx, project);
    EXPECT_FALSE(sched.SoundStates[0].Enabled);
    EXPECT_TRUE(sched.SoundStates[1].Enabled);
    EXPECT_TRUE(sched.SoundStates[2].Enabled);
    sched.ScheduleSounds(fx, project);
    // The number before the name is the player's. It stays 1 although slot 0 is disabled, so a
    // missing file does not move the later slots up.
    EXPECT_EQ(factory.plays(), QStringList{"1:water.wav:loop"});
    // Exactly the 3 s of slot 2. The loop is running already and must not be started again, so the
    // log gains one entry.
    clock.advance(3000);
    sched.ScheduleSounds(fx, project);
    EXPECT_EQ(factory.plays(), (QStringList{"1:water.wav:loop", "2:birds.wav"}));
}

TEST_F(ScheduleFixture, RandomIntervalsStayWithinTheirBoundsAndStartOneIntervalAfterTheLoad)
{
    sound("wave.wav");
    slot(0, "wave.wav", 1, 5, 15);
    TSoundEffect fx(factory);
    TSoundSchedule sched;
    sched.LoadSounds(fx, project);
    // Read before the schedule runs, because a play may draw the next interval.
    const int64_t first = sched.SoundStates[0].Interval;
    const auto times = playTimes(fx, sched, 300);
    // Even if each interval were the longest, 14 s, about 21 plays would fit into 300 s.
    ASSERT_GT(times.size(), 15u);
    EXPECT_GE(times[0], first * 1000);
    EXPECT_LT(times[0], first * 1000 + 1000);
    for (size_t i = 1; i < times.size(); ++i) {
        // Whole seconds drop the lateness of the steps: 14016 ms counts as 14. The limit is 14 and
        // not 15 because the upper bound is never drawn.
        const int64_t gap = (times[i] - times[i - 1]) / 1000;
        EXPECT_GE(gap, 5);
        EXPECT_LE(gap, 14);
    }
}

TEST_F(ScheduleFixture, FixedAndDegenerateIntervals)
{
    struct Row {
        int mode, minDelay, maxDelay;
        int64_t expectedGapS;
    } rows[] = {
        {1, 10, 10, 10}, // equal bounds: every 10 s
        {2, 4, 0, 4},    // every MinDelay seconds
        {2, 0, 0, 1},    // a zero interval does not replay on every frame
        {1, 0, 0, 1},
    };
    for (const Row &r : rows) {
        factory.events.clear();
        sound("tick.wav");
        slot(0, "tick.wav", r.mode, r.minDelay, r.maxDelay);
        TSoundEffect fx(factory);
        TSoundSchedule sched;
        sched.LoadSounds(fx, project);
        const auto times = playTimes(fx, sched, 40);
        // Three plays give two gaps to check. More cannot be asked of the 10 s row: it plays at
        // about 10, 20 and 30 s, and the lateness of the steps can push the fourth past the end.
        ASSERT_GE(times.size(), 3u) << r.mode << " " << r.minDelay;
        // Adding 500 rounds to the nearest second, so 1024 ms and 992 ms both count as 1.
        for (size_t i = 1; i < times.size(); ++i)
            EXPECT_EQ((times[i] - times[i - 1] + 500) / 1000, r.expectedGapS) << r.mode << " " << r.minDelay;
    }
}

TEST_F(ScheduleFixture, StopSoundsSilencesAndForgets)
{
    sound("water.wav");
    slot(0, "water.wav", 0);
    TSoundEffect fx(factory);
    TSoundSchedule sched;
    sched.LoadSounds(fx, project);
    sched.ScheduleSounds(fx, project);
    // The loop has to be running first, or its silence below would prove nothing.
    ASSERT_TRUE(factory.device(0)->looping());
    sched.StopSounds(fx);
    EXPECT_FALSE(factory.device(0)->looping());
    EXPECT_TRUE(fx.Names.isEmpty());
}

TEST_F(ScheduleFixture, WithoutWorkingPlayersOnlyTheFirstSlotSounds)
{
    // Set before TSoundEffect is made, whose state is checked right after its construction. Both
    // files exist, so only the fallback can keep slot 1 silent.
    factory.failFrom = 1;
    sound("a.wav");
    sound("b.wav");
    slot(0, "a.wav", 0);
    slot(1, "b.wav", 0);
    TSoundEffect fx(factory);
    ASSERT_EQ(fx.State, TSoundEffect::StateFallback);
    TSoundSchedule sched;
    sched.LoadSounds(fx, project);
    sched.ScheduleSounds(fx, project);
    EXPECT_EQ(factory.plays(), QStringList{"0:a.wav:loop"});
}

TEST(MusicList, OneFileRepeatsAndSkippingDoesNothing)
{
    kv::FakeMusicPlayer player;
    TMusicList music(player, [] { return true; });
    // Start opens the file once and each finished track opens it again, three in all; SkipTrack
    // adds no fourth.
    music.Start({"/m/only.mp3"});
    player.finishTrack();
    player.finishTrack();
    music.SkipTrack();
    EXPECT_EQ(player.log.filter("open"), (QStringList{"open /m/only.mp3", "open /m/only.mp3", "open /m/only.mp3"}));
    EXPECT_EQ(music.MusicIndex, 0);
}

TEST(MusicList, RandomOrderWithTwoFilesAlternatesAndInOrderWraps)
{
    SetRandSeed(99);
    kv::FakeMusicPlayer player;
    bool random = true;
    // The list asks the function for the order, and 'random' is captured by reference, so changing
    // the variable later switches this same list.
    TMusicList music(player, [&] { return random; });
    music.Start({"/m/a.mp3", "/m/b.mp3"});
    QString last = player.fileName();
    for (int i = 0; i < 6; ++i) {
        player.finishTrack();
        // With two files, never repeating the last one means that they alternate.
        EXPECT_NE(player.fileName(), last);
        last = player.fileName();
    }
    random = false;
    music.Start({"/m/1.mp3", "/m/2.mp3", "/m/3.mp3"});
    QStringList order{player.fileName()};
    for (int i = 0; i < 3; ++i) {
        music.SkipTrack();
        order << player.fileName();
    }
    EXPECT_EQ(order, (QStringList{"/m/1.mp3", "/m/2.mp3", "/m/3.mp3", "/m/1.mp3"}));
}

TEST(MusicList, UnplayableFilesAreSkippedAndAHopelessListStopsAfterOneCycle)
{
    kv::FakeMusicPlayer player;
    player.unplayable.insert("/m/bad.mid");
    TMusicList music(player, [] { return false; });
    EXPECT_FALSE(music.PlayMusicFile("/m/bad.mid"));

    music.Start({"/m/bad.mid", "/m/good.mp3"});
    EXPECT_EQ(player.fileName(), "/m/good.mp3");
    // After good.mp3 the order wraps to bad.mid, which cannot be opened, and so comes back to
    // good.mp3.
    player.finishTrack(); // bad.mid is skipped again on the way round
    EXPECT_EQ(player.fileName(), "/m/good.mp3");

    player.unplayable.insert("/m/worse.wma");
    player.log.clear();
    music.Start({"/m/bad.mid", "/m/worse.wma"});
    EXPECT_EQ(player.log.filter("open").size(), 2); // each tried once, then silence
    EXPECT_NE(player.mode(), kv::MusicMode::Playing);

    // Tracks that fail while they play move on, but not round and round.
    player.log.clear();
    // Start opens 1, its failure opens 2, and the failure of 2 would lead back to 1; the run ends
    // there with two opens.
    music.Start({"/m/1.mp3", "/m/2.mp3"});
    player.failPlayback("broken stream");
    EXPECT_EQ(player.fileName(), "/m/2.mp3");
    player.failPlayback("broken stream");
    EXPECT_EQ(player.log.filter("open").size(), 2);

    // An empty list replaces the old one: there is no current index and the next file is an empty
    // string.
    music.Start({});
    EXPECT_EQ(music.MusicIndex, -1);
    EXPECT_EQ(music.NextMusicFile(), QString());
}
