// The music player when no audio server can be reached: a file counts as
// unplayable, reported on open, and nothing reaches the media backend (which
// would fail hard when asked to play without an output).
#include "platform/media/AudioProbe.h"
#include "platform/core/Error.h"
#include "platform/media/MusicPlayer.h"

#include <QTemporaryDir>
#include <cstdlib>
#include <gtest/gtest.h>

#include "support/NoAudioServer.h"

const bool g_noServer = kvtest::kNoAudioServer;

TEST(MusicPlayerWithoutServer, OpenReportsThatThereIsNoOutput)
{
    ASSERT_TRUE(g_noServer);
    QTemporaryDir dir;
    const QString wav = dir.filePath(QStringLiteral("t.wav"));
    kvtest::writeSineWave(wav, 440, 300);
    kv::MusicPlayer player;
    int ends = 0;
    player.setOnEnd([&] { ++ends; });
    try {
        player.open(wav);
        FAIL() << "opened";
    } catch (const kv::Error &e) {
        EXPECT_TRUE(e.message().contains(wav)) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QStringLiteral("no audio output"))) << e.message().toStdString();
    }
    EXPECT_EQ(player.mode(), kv::MusicMode::NotOpen);
    EXPECT_THROW(player.play(), kv::Error);
    kvtest::pump(300);
    EXPECT_EQ(ends, 0);
}
