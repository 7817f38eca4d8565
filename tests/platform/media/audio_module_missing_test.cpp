// The players when the audio module cannot be loaded: exactly as on a machine
// without an audio output (players not initialised, music refused on open with
// the reason), never a crash, and Qt Multimedia never comes into the process.
#include "platform/media/AudioProbe.h"
#include "platform/core/Error.h"
#include "platform/media/LoadedLibraries.h"
#include "platform/media/MusicPlayer.h"
#include "platform/media/SoundDevice.h"

#include <QTemporaryDir>
#include <cstdlib>
#include <gtest/gtest.h>

namespace {

const char kMissingModule[] = "/nonexistent/kelvara/libkv_media_audio.so";

// Before anything looks for the module.
const bool g_noModule = [] {
    setenv("KV_MEDIA_AUDIO_MODULE", kMissingModule, 1);
    return true;
}();

} // namespace

TEST(AudioModuleMissing, PlayersBehaveAsWithoutAnAudioOutput)
{
    ASSERT_TRUE(g_noModule);
    QTemporaryDir dir;
    const QString wav = dir.filePath(QStringLiteral("t.wav"));
    kvtest::writeSineWave(wav, 440, 300);

    const auto device = kv::systemSoundFactory().createDevice();
    ASSERT_TRUE(device);
    EXPECT_FALSE(device->initialised());
    EXPECT_THROW(device->load(wav), kv::Error);
    EXPECT_NO_THROW(device->play(true));
    EXPECT_FALSE(device->isPlaying());
    EXPECT_NO_THROW(device->stop());

    kv::MusicPlayer player;
    int ends = 0;
    int errors = 0;
    player.setOnEnd([&] { ++ends; });
    player.setOnError([&](const QString &) { ++errors; });
    player.setVolume(0.5);
    try {
        player.open(wav);
        FAIL() << "opened";
    } catch (const kv::Error &e) {
        const std::string message = e.message().toStdString();
        EXPECT_TRUE(e.message().contains(wav)) << message;
        EXPECT_TRUE(e.message().contains(QStringLiteral("no audio output"))) << message;
        EXPECT_TRUE(e.message().contains(QLatin1String(kMissingModule))) << message;
    }
    EXPECT_TRUE(player.lastError().contains(QStringLiteral("audio module"))) << player.lastError().toStdString();
    EXPECT_EQ(player.mode(), kv::MusicMode::NotOpen);
    EXPECT_THROW(player.play(), kv::Error);
    EXPECT_NO_THROW(player.pause());
    EXPECT_NO_THROW(player.resume());
    EXPECT_NO_THROW(player.stop());
    EXPECT_NO_THROW(player.close());
    EXPECT_EQ(player.position(), 0);
    EXPECT_EQ(player.length(), 0);
    kvtest::pump(200);
    EXPECT_EQ(ends, 0);
    EXPECT_EQ(errors, 0);

    EXPECT_FALSE(kvtest::libraryLoaded("libQt6Multimedia.so"));
}
