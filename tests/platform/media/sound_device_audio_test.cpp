// A sound player against the private audio server: what it sends to the null
// sink is recorded from its monitor and checked for length, tone and level.
#include "platform/media/AudioProbe.h"
#include "platform/media/SoundDevice.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(SoundDeviceAudio, PlaysOnceForTheLengthOfTheSoundAndReplays)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString wave = dir.filePath(QStringLiteral("a.wav"));
    kvtest::writeSineWave(wave, 440, 300);

    auto device = kv::systemSoundFactory().createDevice();
    ASSERT_TRUE(device->initialised());
    device->load(wave);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        kvtest::SinkRecorder recorder;
        ASSERT_TRUE(recorder.start()) << "cannot record the null sink's monitor";
        device->play(false);
        EXPECT_TRUE(device->isPlaying());
        recorder.record(700);
        EXPECT_FALSE(device->isPlaying());
        const kvtest::Burst b = recorder.stop();
        EXPECT_NEAR(b.lengthMs, 300, 40);
        EXPECT_NEAR(b.hz, 440, 15);
        EXPECT_NEAR(b.peak, 0.5, 0.03); // full volume after creation
    }
}
