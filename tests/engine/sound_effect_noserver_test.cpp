// TSoundEffect when no audio server can be reached: the players cannot be set
// up, the object takes the fallback state and stays silent without errors.
#include "engine/uSoundEffect.h"

#include <QAudioDevice>
#include <QMediaDevices>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "support/NoAudioServer.h"
#include <cstdlib>

const bool g_noServer = kvtest::kNoAudioServer;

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
