// Sound players against the private audio server: what they send to the null
// sink is recorded from its monitor and checked for length, tone and level.
#include "platform/AudioProbe.h"
#include "platform/SoundDevice.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using kvtest::Burst;
using kvtest::SinkRecorder;

namespace {

class SoundDeviceAudio : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        QElapsedTimer t; t.start();
        bool ok = recorder.start();
        fprintf(stderr, "recorder start %lld\n", (long long)t.elapsed());
        ASSERT_TRUE(ok) << "cannot record the null sink's monitor";
    }
    QString wave(const QString &name, double hz, int ms)
    {
        const QString p = dir.filePath(name);
        kvtest::writeSineWave(p, hz, ms);
        return p;
    }
    QTemporaryDir dir;
    SinkRecorder recorder;
};

} // namespace

TEST_F(SoundDeviceAudio, PlaysOnceForTheLengthOfTheSound)
{
    QElapsedTimer t; t.start();
    auto device = kv::systemSoundFactory().createDevice();
    fprintf(stderr, "create %lld\n", (long long)t.elapsed());
    ASSERT_TRUE(device->initialised());
    device->load(wave("a.wav", 440, 300));
    device->play(false);
    EXPECT_TRUE(device->isPlaying());
    recorder.record(900);
    EXPECT_FALSE(device->isPlaying());
    const Burst b = recorder.stop();
    fprintf(stderr, "burst start %d len %d hz %f peak %f\n", b.startMs, b.lengthMs, b.hz, b.peak);
    EXPECT_NEAR(b.lengthMs, 300, 40);
    EXPECT_NEAR(b.hz, 440, 15);
    EXPECT_NEAR(b.peak, 0.5, 0.05);
}
