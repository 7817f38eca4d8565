// TSoundEffect on the private audio server: what reaches the null sink is
// recorded from its monitor; tones of different pitch tell the sounds apart.
#include "engine/uSoundEffect.h"
#include "platform/media/AudioProbe.h"
#include "platform/core/Error.h"
#include "support/Fifo.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <cmath>
#include <gtest/gtest.h>

using kvtest::Burst;
using kvtest::SinkRecorder;

namespace {

// Plays generated tones through real players and judges them by what a recorder hears. The fixture
// writes one wave file per Tone, requires working players and starts the recorder before a test
// plays anything. A test then adds files, plays, lets record run for some milliseconds, and stop
// returns a Burst with pitch, start, length and peak. Sounds are addressed by the order in which
// they were added.
struct Tone {
    const char *name;
    double hz;
    int ms;
};
// The pitches lie 330 Hz apart while the tests allow 15 Hz, so a wrong file cannot pass for the
// right one.
constexpr Tone kTones[] = {{"low.wav", 330, 200}, {"mid.wav", 660, 300}, {"high.wav", 990, 250}};
constexpr double kAmplitude = 0.5; // of the written tones

class SoundEffectAudio : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        for (const Tone &t : kTones) {
            files << dir.filePath(QLatin1String(t.name));
            kvtest::writeSineWave(files.last(), t.hz, t.ms);
        }
        // effects is built before SetUp runs, so its state is already decided here; 0 means that
        // the players were set up.
        ASSERT_EQ(effects.State, 0) << "the audio server offers no output";
        ASSERT_TRUE(recorder.start()) << "cannot record the null sink's monitor";
    }
    // Members are destroyed in reverse order, so the folder with the wave files outlives the
    // players and the recorder.
    QTemporaryDir dir;
    QStringList files;
    TSoundEffect effects;
    SinkRecorder recorder;
};

} // namespace

TEST_F(SoundEffectAudio, PlayOnceSoundsTheChosenFileForItsLength)
{
    for (const QString &f : files)
        effects.Add(f);
    effects.Play(1, false);
    // 700 ms leave room for the whole 300 ms tone. The default volume lowers its peak from 0.5 to
    // 0.5 * 10^-0.4, about 0.2.
    recorder.record(700);
    const Burst b = recorder.stop();
    EXPECT_NEAR(b.hz, kTones[1].hz, 15);
    EXPECT_NEAR(b.lengthMs, kTones[1].ms, 40);
    // Volume 80 is -8 dB.
    EXPECT_NEAR(b.peak, kAmplitude * std::pow(10.0, -0.4), 0.02);
    EXPECT_FALSE(effects.Device(1)->isPlaying());
}

TEST_F(SoundEffectAudio, VolumeSetsTheLevelOfTheNextPlay)
{
    effects.Add(files[0]);
    struct Row {
        int volume;
        double gain;
    };
    // 100: full; 50: -20 dB; 0: -40 dB, quiet but not silent.
    for (const Row r : {Row{100, 1.0}, Row{50, 0.1}, Row{0, 0.01}}) {
        SCOPED_TRACE(r.volume);
        // Each volume gets its own recorder, so its burst is measured apart from the earlier ones.
        SinkRecorder rec;
        ASSERT_TRUE(rec.start());
        effects.SetVolume(r.volume);
        effects.Play(0, false);
        rec.record(400);
        // At volume 0 the peak is only 0.5 * 0.01 = 0.005, so stop is given a level of 0.001, well
        // below it.
        const Burst b = rec.stop(0.001);
        EXPECT_NEAR(b.peak, kAmplitude * r.gain, kAmplitude * r.gain * 0.1 + 0.0005);
        EXPECT_NEAR(b.lengthMs, kTones[0].ms, 40);
    }
}

TEST_F(SoundEffectAudio, SeveralSoundsPlayAtOnce)
{
    for (const QString &f : files)
        effects.Add(f);
    effects.SetVolume(100);
    effects.Play(0, false);
    effects.Play(2, false);
    // Both players must be asked before recording, because these one-shot sounds are over when
    // record returns.
    EXPECT_TRUE(effects.Device(0)->isPlaying());
    EXPECT_TRUE(effects.Device(2)->isPlaying());
    recorder.record(600);
    const Burst b = recorder.stop();
    // Both tones overlap: the mix rises above either one alone, and the whole
    // lasts as long as the longer one, not the sum.
    EXPECT_GT(b.peak, kAmplitude * 1.3);
    EXPECT_NEAR(b.lengthMs, std::max(kTones[0].ms, kTones[2].ms), 50);
}

TEST_F(SoundEffectAudio, ALoopRunsUntilStopAll)
{
    effects.Add(files[0]); // 200 ms
    effects.Play(0, true);
    recorder.record(700);
    EXPECT_TRUE(effects.Device(0)->isPlaying());
    // The stop comes at about 700 ms and recording goes on for another 400 ms. A loop that kept
    // running would end near 1100 ms and miss the 850 ms limit, while two rounds alone would give
    // only 400 ms and miss the 550 ms one.
    effects.StopAll();
    EXPECT_FALSE(effects.Device(0)->isPlaying());
    recorder.record(400);
    const Burst b = recorder.stop();
    EXPECT_NEAR(b.hz, kTones[0].hz, 15);
    // Sounded well past one round, and ended with the stop, not 400 ms later.
    EXPECT_GT(b.lengthMs, 550);
    EXPECT_LT(b.startMs + b.lengthMs, 850);
}

TEST_F(SoundEffectAudio, ClearThenPlayIsSilent)
{
    effects.Add(files[1]);
    effects.Clear();
    effects.Play(0, false);
    effects.Play(0, true);
    recorder.record(400);
    // A start of -1 means that the recording holds no sound.
    EXPECT_EQ(recorder.stop().startMs, -1);
}

TEST_F(SoundEffectAudio, PlayTestSoundsOnceThroughTheFirstPlayer)
{
    effects.Add(files[0]);
    // The added tone has 330 Hz and the tested one 990 Hz, so the pitch tells which of them the
    // first player sounded.
    effects.PlayTest(files[2]);
    recorder.record(600);
    const Burst b = recorder.stop();
    EXPECT_NEAR(b.hz, kTones[2].hz, 15);
    EXPECT_NEAR(b.lengthMs, kTones[2].ms, 40);
}

TEST_F(SoundEffectAudio, AFileThatIsNotAWaveRaisesFromAdd)
{
    const QString bogus = dir.filePath(QStringLiteral("notes.wav"));
    QFile f(bogus);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a sound at all");
    // Closing flushes the text to disk before Add reads the file.
    f.close();
    try {
        effects.Add(bogus);
        FAIL() << "no error";
    } catch (const kv::Error &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("notes.wav"))) << e.message().toStdString();
        // The comparison is case-sensitive, so "notes.wav" in the message does not satisfy it; the
        // text must name the format itself.
        EXPECT_TRUE(e.message().contains(QStringLiteral("WAV"))) << e.message().toStdString();
    }
    EXPECT_THROW(effects.Add(dir.filePath(QStringLiteral("missing.wav"))), kv::Error);
    // The two failed files still took indexes 0 and 1, so this one is played by index 2.
    effects.Add(files[0]);
    effects.Play(0, false); // the failed ones stay silent
    effects.Play(1, false);
    effects.Play(2, false);
    recorder.record(500);
    const Burst b = recorder.stop();
    EXPECT_NEAR(b.hz, kTones[0].hz, 15);
    EXPECT_NEAR(b.lengthMs, kTones[0].ms, 40);
}

TEST_F(SoundEffectAudio, OutsideFilesThatAreNoSoundsRaiseFromAddAndTheRestStillPlay)
{
    kvtest::Fifo fifo(dir.filePath(QStringLiteral("pipe.wav")));
    ASSERT_TRUE(fifo.ok());
    // A sparse file declaring 1 GB of 16-bit samples.
    const QString huge = dir.filePath(QStringLiteral("huge.wav"));
    {
        QFile f(huge);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        QFile good(files[0]);
        ASSERT_TRUE(good.open(QIODevice::ReadOnly));
        // The first 44 bytes come from a real wave file and only the data size at offset 40 is
        // changed, so the header is otherwise well formed.
        QByteArray head = good.read(44);
        qToLittleEndian<quint32>(quint32(1) << 30, head.data() + 40);
        f.write(head);
        ASSERT_TRUE(f.resize(44 + (qint64(1) << 30)));
    }
    const QStringList bad = {dir.path(), QStringLiteral("/dev/zero"), fifo.path(), huge};
    for (const QString &path : bad)
        EXPECT_THROW(effects.Add(path), kv::Error) << path.toStdString();
    effects.Add(files[1]);
    // The four refused paths hold indexes 0 to 3 and the good file holds 4, hence the inclusive
    // bound.
    for (int i = 0; i <= bad.size(); ++i)
        effects.Play(i, false);
    recorder.record(600);
    const Burst b = recorder.stop();
    EXPECT_NEAR(b.hz, kTones[1].hz, 15) << "only the wave file sounds";
    EXPECT_NEAR(b.lengthMs, kTones[1].ms, 40);
    EXPECT_FALSE(fifo.released()) << "the FIFO was opened and waited on";
}
