// TSoundEffect when no audio server can be reached: the players cannot be set
// up, the object takes the fallback state and stays silent without errors.
#include "engine/uSoundEffect.h"

#include <QAudioDevice>
#include <QMediaDevices>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <cstdlib>

namespace {

// Before anything touches the audio system: point it at a server that does not
// exist, and keep it from starting one of its own.
const bool g_noServer = [] {
    setenv("PULSE_SERVER", "unix:/nonexistent/kelvara-no-audio-server", 1);
    setenv("PULSE_CLIENTCONFIG", "/nonexistent/kelvara-client.conf", 1);
    return true;
}();

} // namespace

TEST(SoundEffectWithoutServer, TakesTheFallbackStateAndStaysSilent)
{
    ASSERT_TRUE(g_noServer);
    ASSERT_TRUE(QMediaDevices::defaultAudioOutput().isNull());
    TSoundEffect effects;
    EXPECT_EQ(effects.State, 2);
    EXPECT_EQ(effects.Device(0), nullptr);

    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("missing.wav"));
    EXPECT_NO_THROW(effects.Add(missing)); // nothing is loaded in this state
    EXPECT_EQ(effects.Names.size(), 1);
    EXPECT_NO_THROW(effects.Play(0, true));
    EXPECT_NO_THROW(effects.PlayTest(missing));
    EXPECT_NO_THROW(effects.StopAll());
}
