// The music player against the private audio server: tracks made by the test
// (a sine tone as WAV, and converted to MP3 and WMA with the command-line
// encoders when they are installed) play to their end and report it.
#include "platform/media/AudioProbe.h"
#include "platform/core/Error.h"
#include "platform/media/MusicPlayer.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using kv::MusicMode;
using kvtest::Burst;
using kvtest::SinkRecorder;

namespace {

constexpr int kTrackMs = 400;
constexpr double kTone = 550;

// Converts a WAV file with ffmpeg (or lame for MP3); empty when no tool can.
QString convert(const QString &wav, const QString &target, const QString &codec)
{
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    QProcess p;
    if (!ffmpeg.isEmpty()) {
        p.start(ffmpeg, {QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-y"),
                         QStringLiteral("-i"), wav, QStringLiteral("-c:a"), codec, target});
    } else if (codec == QLatin1String("libmp3lame")
               && !QStandardPaths::findExecutable(QStringLiteral("lame")).isEmpty()) {
        p.start(QStandardPaths::findExecutable(QStringLiteral("lame")), {QStringLiteral("--quiet"), wav, target});
    } else {
        return {};
    }
    if (!p.waitForFinished(20000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return {};
    return QFile::exists(target) ? target : QString();
}

class MusicPlayerAudio : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        wav = dir.filePath(QStringLiteral("track.wav"));
        kvtest::writeSineWave(wav, kTone, kTrackMs, 44100, 2);
        player.setOnEnd([this] { ++ends; });
        player.setOnError([this](const QString &m) { errors << m; });
    }
    // Plays the open track and waits for the end notification.
    void playToEnd(int timeoutMs = 4000)
    {
        player.play();
        EXPECT_EQ(player.mode(), MusicMode::Playing);
        kvtest::pump(timeoutMs, [&] { return ends > 0; });
    }
    QTemporaryDir dir;
    QString wav;
    kv::MusicPlayer player;
    int ends = 0;
    QStringList errors;
};

} // namespace

TEST_F(MusicPlayerAudio, PlaysEachFormatToTheEndAndReportsIt)
{
    struct Case {
        const char *ext;
        const char *codec;
    };
    for (const Case &c : {Case{"wav", ""}, Case{"mp3", "libmp3lame"}, Case{"wma", "wmav2"}}) {
        SCOPED_TRACE(c.ext);
        QString file = wav;
        if (*c.codec) {
            file = convert(wav, dir.filePath(QStringLiteral("track.") + QLatin1String(c.ext)), QLatin1String(c.codec));
            if (file.isEmpty()) {
                ADD_FAILURE() << "no encoder made the ." << c.ext << " file";
                continue;
            }
        }
        ends = 0;
        SinkRecorder recorder;
        ASSERT_TRUE(recorder.start());
        player.open(file);
        EXPECT_EQ(player.mode(), MusicMode::Stopped);
        EXPECT_EQ(player.fileName(), file);
        EXPECT_NEAR(player.length(), kTrackMs, 60);
        playToEnd();
        EXPECT_EQ(ends, 1);
        EXPECT_EQ(player.mode(), MusicMode::Stopped);
        EXPECT_EQ(player.position(), player.length());
        recorder.record(200);
        const Burst b = recorder.stop();
        EXPECT_NEAR(b.lengthMs, kTrackMs, 80);
        EXPECT_NEAR(b.hz, kTone, 20);
        EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    }
}

TEST_F(MusicPlayerAudio, EndCallbackMayReopenAndPlayAgain)
{
    // The way the players repeat a one-track list: on the end, close, open, play.
    int rounds = 0;
    player.setOnEnd([&] {
        if (++rounds < 2) {
            player.close();
            player.open(wav);
            player.play();
        }
    });
    player.open(wav);
    player.play();
    kvtest::pump(5000, [&] { return rounds >= 2; });
    EXPECT_EQ(rounds, 2);
    EXPECT_EQ(player.mode(), MusicMode::Stopped);
}

TEST_F(MusicPlayerAudio, PauseHoldsThePositionAndResumeGoesOn)
{
    const QString longer = dir.filePath(QStringLiteral("long.wav"));
    kvtest::writeSineWave(longer, kTone, 1200);
    player.open(longer);
    player.play();
    kvtest::pump(3000, [&] { return player.position() > 200; });
    player.pause();
    EXPECT_EQ(player.mode(), MusicMode::Paused);
    kvtest::pump(50);
    const qint64 at = player.position();
    EXPECT_GT(at, 200);
    EXPECT_LT(at, 1000);
    kvtest::pump(300);
    EXPECT_EQ(player.position(), at);
    EXPECT_EQ(ends, 0);
    player.resume();
    EXPECT_EQ(player.mode(), MusicMode::Playing);
    kvtest::pump(4000, [&] { return ends > 0; });
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(player.position(), player.length());
}

TEST_F(MusicPlayerAudio, StopGoesBackToTheStartWithoutAnEndReport)
{
    const QString longer = dir.filePath(QStringLiteral("long.wav"));
    kvtest::writeSineWave(longer, kTone, 1200);
    player.open(longer);
    player.play();
    kvtest::pump(300);
    player.stop();
    EXPECT_EQ(player.mode(), MusicMode::Stopped);
    EXPECT_EQ(player.position(), 0);
    kvtest::pump(1200);
    EXPECT_EQ(ends, 0);
    player.close();
    EXPECT_EQ(player.mode(), MusicMode::NotOpen);
    EXPECT_EQ(player.length(), 0);
    EXPECT_THROW(player.play(), kv::Error);
}

TEST_F(MusicPlayerAudio, UnplayableFilesAreReportedOnOpen)
{
    QFile text(dir.filePath(QStringLiteral("notes.mp3")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("These are not music, only words.\n");
    text.close();
    // A standard MIDI file (one empty track): the decoders read no MIDI.
    QFile midi(dir.filePath(QStringLiteral("tune.mid")));
    ASSERT_TRUE(midi.open(QIODevice::WriteOnly));
    midi.write(QByteArray::fromHex("4d546864000000060000000100604d54726b0000000400ff2f00"));
    midi.close();
    const QString missing = dir.filePath(QStringLiteral("missing.mp3"));

    // A track that was open before stays closed after a failed open.
    player.open(wav);
    for (const QString &path : {text.fileName(), midi.fileName(), missing}) {
        SCOPED_TRACE(path.toStdString());
        try {
            player.open(path);
            ADD_FAILURE() << "opened";
        } catch (const kv::Error &e) {
            EXPECT_TRUE(e.message().contains(path)) << e.message().toStdString();
        }
        EXPECT_EQ(player.mode(), MusicMode::NotOpen);
        EXPECT_TRUE(player.fileName().isEmpty());
        EXPECT_THROW(player.play(), kv::Error);
    }
    kvtest::pump(200);
    EXPECT_EQ(ends, 0);
}
