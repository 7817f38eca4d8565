// TSoundEffect with recording players: which player sounds, at which volume,
// looped or once; the set-up that decides between the players and the fallback.
#include "engine/uSoundEffect.h"
#include "platform/core/Error.h"
#include "platform/media/FakeSound.h"

#include <climits>
#include <gtest/gtest.h>

using kv::FakeSoundFactory;

namespace {

// Drives TSoundEffect with a factory of recording players, so no sound is needed. The factory can
// be told from which player on creation fails and which files cannot be loaded. After calls to
// Add, SetVolume, Play, PlayTest or StopAll the tests read its log, where a play appears as
// player:file, with :loop added for a loop. The factory is declared before the TSoundEffect in
// each test and so outlives it.
const QStringList kFiles = {QStringLiteral("/s/rain.wav"), QStringLiteral("/s/bird.wav"),
                            QStringLiteral("/s/bell.wav")};

} // namespace

TEST(SoundEffect, SetUpDecidesBetweenPlayersAndFallback)
{
    struct Case {
        int failFrom;
        int state;
        int created; // players asked for
        int kept;    // players held afterwards
    };
    // Set-up ends at the first failure: with failFrom 3 a fourth player is asked for and refused,
    // and the three made before it are kept. A single failure is enough for state 2.
    for (const Case c : {Case{-1, 0, 8, 8}, Case{0, 2, 1, 0}, Case{3, 2, 4, 3}, Case{7, 2, 8, 7}}) {
        SCOPED_TRACE(c.failFrom);
        FakeSoundFactory factory;
        factory.failFrom = c.failFrom;
        TSoundEffect effects(factory);
        EXPECT_EQ(effects.State, c.state);
        EXPECT_EQ(effects.Volume, 80);
        EXPECT_EQ(factory.created(), c.created);
        // Each comparison adds 0 or 1, which counts the slots that hold a player.
        int kept = 0;
        for (int i = 0; i < 8; ++i)
            kept += effects.Device(i) != nullptr;
        EXPECT_EQ(kept, c.kept);
    }
}

TEST(SoundEffect, PlayUsesThePlayerOfTheIndexAtTheMappedVolume)
{
    FakeSoundFactory factory;
    TSoundEffect effects(factory);
    for (const QString &f : kFiles)
        effects.Add(f);
    EXPECT_EQ(effects.Names, kFiles);
    effects.Play(1, false);
    EXPECT_EQ(factory.plays(), QStringList{QStringLiteral("1:bird.wav")});
    // The default volume 80 maps to (80 - 100) * 40 = -800.
    EXPECT_EQ(factory.device(1)->volume(), -800);
    EXPECT_FALSE(factory.device(0)->isPlaying());

    // Volume rows: 0..100 maps to -4000..0 hundredths of a decibel, applied
    // from the next play on.
    struct Row {
        int volume;
        int hundredths;
    };
    // Settings outside 0..100 count as the nearer end, whatever their size.
    for (const Row r : {Row{100, 0}, Row{80, -800}, Row{50, -2000}, Row{1, -3960}, Row{0, -4000}, Row{101, 0},
                        Row{-1, -4000}, Row{53687092, 0}, Row{-53687092, -4000}, Row{INT_MAX, 0},
                        Row{INT_MIN, -4000}}) {
        effects.SetVolume(r.volume);
        effects.Play(2, true);
        EXPECT_EQ(factory.device(2)->volume(), r.hundredths) << r.volume;
        EXPECT_TRUE(factory.device(2)->looping());
        // The stored Volume is limited too, not only the level passed to the player.
        EXPECT_GE(effects.Volume, 0);
        EXPECT_LE(effects.Volume, 100);
    }
}

TEST(SoundEffect, IndexesOutsideTheAddedSoundsDoNothing)
{
    FakeSoundFactory factory;
    TSoundEffect effects(factory);
    effects.Add(kFiles[0]);
    effects.Add(kFiles[1]);
    // Indexes 2 and 7 have a player but no added sound, 8 and 1000 lie past the players, and the
    // negative ones lie before them.
    for (int index : {-1, -8, 2, 7, 8, 1000})
        effects.Play(index, false);
    EXPECT_TRUE(factory.plays().isEmpty());

    // After Clear the players keep their sounds, but nothing plays.
    effects.Clear();
    EXPECT_TRUE(effects.Names.isEmpty());
    effects.Play(0, true);
    effects.Play(1, false);
    EXPECT_TRUE(factory.plays().isEmpty());
    EXPECT_EQ(factory.device(0)->loadedFile(), kFiles[0]);
    // After Clear the numbering starts again at 0, so this file replaces the one still loaded in
    // the first player.
    effects.Add(kFiles[2]);
    effects.Play(0, false);
    EXPECT_EQ(factory.plays(), QStringList{QStringLiteral("0:bell.wav")});
}

TEST(SoundEffect, ANinthSoundIsIgnored)
{
    FakeSoundFactory factory;
    TSoundEffect effects(factory);
    for (int i = 0; i < 9; ++i)
        effects.Add(QStringLiteral("/s/%1.wav").arg(i));
    // The ninth name is dropped without an error, so Names stays in step with the eight players.
    EXPECT_EQ(effects.Names.size(), 8);
    EXPECT_EQ(factory.created(), 8);
    effects.Play(8, false);
    effects.Play(7, false);
    EXPECT_EQ(factory.plays(), QStringList{QStringLiteral("7:7.wav")});
}

TEST(SoundEffect, AnUnloadableSoundRaisesAndKeepsLaterIndexes)
{
    FakeSoundFactory factory;
    factory.unloadable.insert(kFiles[1]);
    TSoundEffect effects(factory);
    effects.Add(kFiles[0]);
    // The player exists already, but nothing has been added under index 1, so the call leaves no
    // entry in the log.
    effects.Play(1, false); // not added yet
    EXPECT_THROW(effects.Add(kFiles[1]), kv::Error);
    effects.Add(kFiles[2]);
    // The name is stored even though loading failed; otherwise the third file would move to index
    // 1.
    EXPECT_EQ(effects.Names, kFiles);
    effects.Play(1, false); // the failed one stays silent
    effects.Play(2, false);
    EXPECT_EQ(factory.plays(), QStringList{QStringLiteral("2:bell.wav")});
}

TEST(SoundEffect, PlayTestReplacesTheFirstSoundAndPlaysOnce)
{
    FakeSoundFactory factory;
    TSoundEffect effects(factory);
    effects.Add(kFiles[0]);
    effects.SetVolume(50);
    effects.PlayTest(kFiles[2]);
    EXPECT_EQ(factory.plays(), QStringList{QStringLiteral("0:bell.wav")});
    EXPECT_EQ(factory.device(0)->volume(), -2000);
    // Names still lists rain.wav at 0, but the first player now holds the test file, and Play
    // starts whatever the player holds.
    effects.Play(0, false);
    EXPECT_EQ(factory.plays().last(), QStringLiteral("0:bell.wav"));
    factory.unloadable.insert(kFiles[1]);
    EXPECT_THROW(effects.PlayTest(kFiles[1]), kv::Error);
}

TEST(SoundEffect, StopAllStopsEveryPlayer)
{
    FakeSoundFactory factory;
    TSoundEffect effects(factory);
    for (const QString &f : kFiles)
        effects.Add(f);
    effects.Play(0, true);
    effects.Play(2, false);
    effects.StopAll();
    // Players that never sounded are checked as well.
    for (int i = 0; i < 8; ++i)
        EXPECT_FALSE(factory.device(i)->isPlaying()) << i;
}

TEST(SoundEffect, FallbackPlaysOnlyTheFirstSoundThroughTheFirstPlayer)
{
    FakeSoundFactory factory;
    factory.failFrom = 2; // players 0 and 1 work, the third fails
    TSoundEffect effects(factory);
    ASSERT_EQ(effects.State, 2);
    factory.unloadable.insert(kFiles[2]);
    for (const QString &f : kFiles)
        effects.Add(f); // no loading, so no error for the unloadable one
    EXPECT_EQ(effects.Names.size(), 3);
    // In the fallback Add only stores names, so no player has been touched up to here.
    EXPECT_TRUE(factory.events.empty());

    effects.SetVolume(10);
    effects.Play(1, true);
    effects.Play(2, false);
    effects.PlayTest(kFiles[1]);
    EXPECT_TRUE(factory.plays().isEmpty());
    // Only now is the first file loaded, and the loop flag is honoured. Volume 10 would give (10 -
    // 100) * 40 = -3600, but the fallback leaves it aside.
    effects.Play(0, true);
    EXPECT_EQ(factory.plays(), QStringList{QStringLiteral("0:rain.wav:loop")});
    EXPECT_EQ(factory.device(0)->volume(), 0); // full volume, not the set one
    effects.StopAll();
    EXPECT_FALSE(factory.device(0)->isPlaying());

    // A first sound that cannot be loaded stays silent without an error.
    effects.Clear();
    // After Clear the unloadable file becomes the first sound, the only one the fallback tries to
    // load.
    effects.Add(kFiles[2]);
    EXPECT_NO_THROW(effects.Play(0, false));
    EXPECT_EQ(factory.plays().size(), 1);
}

TEST(SoundEffect, FallbackWithoutAnyPlayerIsSilent)
{
    FakeSoundFactory factory;
    // Creation fails at the very first player, so even index 0 has nothing to sound through.
    factory.failFrom = 0;
    TSoundEffect effects(factory);
    effects.Add(kFiles[0]);
    effects.Play(0, true);
    effects.PlayTest(kFiles[0]);
    effects.StopAll();
    EXPECT_TRUE(factory.events.empty());
}

TEST(SoundEffect, DestructionStopsThePlayers)
{
    FakeSoundFactory factory;
    {
        // The inner block ends the object's life while the factory and its log remain readable.
        TSoundEffect effects(factory);
        effects.Add(kFiles[0]);
        effects.Play(0, true);
    }
    // Calling back on an empty log would be undefined, so the test stops here if nothing was
    // recorded.
    ASSERT_FALSE(factory.events.empty());
    EXPECT_EQ(factory.events.back().action, QStringLiteral("stop"));
    EXPECT_EQ(factory.device(0), nullptr); // freed
}
