// The music player's notifications run through kv::guarded(): a failing
// callback is reported, never thrown into the caller's event loop.
#include "platform/core/Error.h"
#include "platform/media/FakeSound.h"
#include "platform/core/Guard.h"

#include <gtest/gtest.h>

// Drives the fake music player by hand and checks what its end and error callbacks do. The first
// test collects reported failures in a list and expects nothing to escape; the second lets the end
// callback reopen the same track while time is being advanced.
TEST(MusicNotifications, CallbackFailuresAreReportedNotThrown)
{
    QStringList reported;
    kv::setFailureReporter([&](const QString &, const QString &m) { reported << m; });
    kv::FakeMusicPlayer player;
    player.setOnEnd([] { throw kv::Error(QStringLiteral("next track broke")); });
    player.setOnError([](const QString &) { throw std::runtime_error("error handler broke"); });
    player.open(QStringLiteral("a.mp3"));
    player.play();
    EXPECT_NO_THROW(player.finishTrack());
    player.play();
    EXPECT_NO_THROW(player.failPlayback(QStringLiteral("device lost")));
    // The reporter writes to the local list by reference, so it is removed before that list goes
    // away.
    kv::setFailureReporter({});
    EXPECT_EQ(reported, (QStringList{QStringLiteral("next track broke"), QStringLiteral("error handler broke")}));
    EXPECT_EQ(player.mode(), kv::MusicMode::Stopped);
}

TEST(MusicNotifications, FakeRepeatsAOneTrackListLikeTheRealPlayer)
{
    kv::FakeMusicPlayer player;
    player.lengths[QStringLiteral("a.mp3")] = 300;
    player.setOnEnd([&] {
        // The position seen here is 300, the track length, not the 400 that was asked for.
        EXPECT_EQ(player.position(), player.length());
        player.close();
        player.open(QStringLiteral("a.mp3"));
        player.play();
    });
    player.open(QStringLiteral("a.mp3"));
    player.play();
    player.advance(200);
    EXPECT_EQ(player.position(), 200);
    player.advance(200); // past the end
    EXPECT_EQ(player.mode(), kv::MusicMode::Playing);
    // The 100 left over is not carried into the restarted track.
    EXPECT_EQ(player.position(), 0);
    EXPECT_EQ(player.log, (QStringList{"open a.mp3", "play", "close", "open a.mp3", "play"}));
}
