// Qt Multimedia comes into a process with the audio module, and the module with
// the first player that can play: a program that never plays starts without it.
#include "platform/media/AudioModuleLoader.h"
#include "platform/media/LoadedLibraries.h"
#include "platform/media/MusicPlayer.h"
#include "platform/media/SoundDevice.h"

#include <QDir>
#include <gtest/gtest.h>

#include "support/NoAudioServer.h"

const bool g_noServer = kvtest::kNoAudioServer;

TEST(AudioModuleLoading, QtMultimediaComesWithTheFirstSoundPlayer)
{
    ASSERT_TRUE(g_noServer);
    ASSERT_FALSE(kvtest::libraryLoaded("libQt6Multimedia.so")) << "linked into the test itself";

    // A music player is made before it opens anything (the shows make theirs
    // at start); only its first open() needs the module.
    kv::MusicPlayer music;
    music.setVolume(0.5);
    music.stop();
    music.close();
    EXPECT_EQ(music.position(), 0);
    EXPECT_FALSE(kvtest::libraryLoaded("libkv_media_audio.so"));
    EXPECT_FALSE(kvtest::libraryLoaded("libQt6Multimedia.so"));

    const auto device = kv::systemSoundFactory().createDevice();
    EXPECT_TRUE(kvtest::libraryLoaded("libkv_media_audio.so"));
    EXPECT_TRUE(kvtest::libraryLoaded("libQt6Multimedia.so"));
    ASSERT_NE(kv::audioModule().module, nullptr) << kv::audioModule().error.toStdString();
    // Tests run from the build: the module is the one built with them.
    EXPECT_EQ(QDir::cleanPath(kv::audioModule().path),
              QDir::cleanPath(qEnvironmentVariable("KV_BINARY_DIR") + QStringLiteral("/bin/libkv_media_audio.so")));
}
