// Reading wave files into players, and the volume scale, without an audio server.
#include "platform/core/Error.h"
#include "platform/media/SoundDevice.h"
#include "platform/media/WaveFile.h"
#include "support/Fifo.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <cstring>
#include <gtest/gtest.h>

namespace {

QByteArray le(quint32 v, int bytes)
{
    QByteArray b(bytes, '\0');
    for (int i = 0; i < bytes; ++i)
        b[i] = char((v >> (8 * i)) & 0xff);
    return b;
}

QByteArray chunk(const char *id, const QByteArray &body, qint64 declared = -1)
{
    QByteArray c = QByteArray(id, 4) + le(quint32(declared < 0 ? body.size() : declared), 4) + body;
    if (body.size() & 1)
        c += '\0';
    return c;
}

QByteArray fmt(int tag, int channels, int rate, int bits, int subTag = -1)
{
    const int align = channels * bits / 8;
    QByteArray f = le(quint32(subTag < 0 ? tag : 0xFFFE), 2) + le(quint32(channels), 2) + le(quint32(rate), 4)
                   + le(quint32(rate * align), 4) + le(quint32(align), 2) + le(quint32(bits), 2);
    if (subTag >= 0)
        f += le(22, 2) + le(quint32(bits), 2) + le(3, 4) + le(quint32(subTag), 2)
             + QByteArray::fromHex("000000001000800000aa00389b71");
    return chunk("fmt ", f);
}

QByteArray riff(const QByteArray &chunks)
{
    return "RIFF" + le(quint32(4 + chunks.size()), 4) + "WAVE" + chunks;
}

class WaveFiles : public ::testing::Test {
protected:
    QString write(const QString &name, const QByteArray &bytes)
    {
        const QString p = dir.filePath(name);
        QFile f(p);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            ADD_FAILURE() << "cannot write " << p.toStdString();
        return p;
    }
    QTemporaryDir dir;
};

} // namespace

TEST_F(WaveFiles, ReadsTheSampleFormatsOfPlainWaveFiles)
{
    struct Case {
        const char *name;
        QByteArray file;
        kv::SampleFormat format;
        int channels;
        int rate;
        QByteArray pcm;
    };
    float half = 0.5f;
    double halfD = 0.5;
    const QByteArray halfF(reinterpret_cast<const char *>(&half), 4);
    const QByteArray halfDbl(reinterpret_cast<const char *>(&halfD), 8);
    const Case cases[] = {
        {"u8", riff(fmt(1, 1, 8000, 8) + chunk("data", QByteArray("\x80\xff\x00", 3))), kv::SampleFormat::UInt8, 1, 8000,
         QByteArray("\x80\xff\x00", 3)},
        {"s16 stereo", riff(fmt(1, 2, 44100, 16) + chunk("data", QByteArray::fromHex("0100feff"))), kv::SampleFormat::Int16,
         2, 44100, QByteArray::fromHex("0100feff")},
        {"s24", riff(fmt(1, 1, 48000, 24) + chunk("data", QByteArray::fromHex("123456abcdef"))), kv::SampleFormat::Int32, 1,
         48000, QByteArray::fromHex("00123456" "00abcdef")},
        {"s32", riff(fmt(1, 1, 22050, 32) + chunk("data", QByteArray::fromHex("01020304"))), kv::SampleFormat::Int32, 1,
         22050, QByteArray::fromHex("01020304")},
        {"f32", riff(fmt(3, 1, 44100, 32) + chunk("data", halfF)), kv::SampleFormat::Float, 1, 44100, halfF},
        {"f64", riff(fmt(3, 1, 44100, 64) + chunk("data", halfDbl)), kv::SampleFormat::Float, 1, 44100, halfF},
        {"extensible s16", riff(fmt(0, 1, 16000, 16, 1) + chunk("data", QByteArray::fromHex("ff7f"))),
         kv::SampleFormat::Int16, 1, 16000, QByteArray::fromHex("ff7f")},
        // Other chunks (odd-sized with a pad byte) before the format and after
        // the data; data given as longer than the file holds, cut to whole frames.
        {"chunks and short data",
         riff(chunk("LIST", "abc") + fmt(1, 2, 8000, 16) + chunk("data", QByteArray::fromHex("0100020003"), 400)),
         kv::SampleFormat::Int16, 2, 8000, QByteArray::fromHex("01000200")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const kv::WaveSound s = kv::readWaveFile(write(QStringLiteral("t.wav"), c.file));
        EXPECT_EQ(s.format.sample, c.format);
        EXPECT_EQ(s.format.channels, c.channels);
        EXPECT_EQ(s.format.sampleRate, c.rate);
        EXPECT_EQ(s.pcm.toHex().toStdString(), c.pcm.toHex().toStdString());
    }
}

TEST_F(WaveFiles, DurationFollowsFramesAndRate)
{
    const QByteArray second(44100 * 4, '\0'); // stereo 16-bit
    const auto s = kv::readWaveFile(write(QStringLiteral("s.wav"), riff(fmt(1, 2, 44100, 16) + chunk("data", second))));
    EXPECT_EQ(s.durationMs(), 1000);
}

TEST_F(WaveFiles, FilesThatAreNotPlayableWavesRaiseNamingTheFile)
{
    struct Case {
        const char *name;
        QByteArray file;
        const char *says;
    };
    const Case cases[] = {
        {"empty.wav", QByteArray(), "not a playable WAV"},
        {"text.wav", "Just some words, long enough.", "not a playable WAV"},
        {"avi.wav", QByteArray("RIFF\x04\0\0\0AVI ", 12), "not a playable WAV"},
        {"nofmt.wav", riff(chunk("data", "abcd")), "format"},
        {"nodata.wav", riff(fmt(1, 1, 8000, 16)), "data"},
        {"adpcm.wav", riff(fmt(2, 1, 8000, 4) + chunk("data", "abcd")), "format tag 2"},
        {"pcm12.wav", riff(fmt(1, 1, 8000, 12) + chunk("data", "abcd")), "12 bits"},
        {"nochannels.wav", riff(fmt(1, 0, 8000, 16) + chunk("data", "abcd")), "channels"},
        {"norate.wav", riff(fmt(1, 1, 0, 16) + chunk("data", "abcd")), "sample rate"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        try {
            kv::readWaveFile(write(QLatin1String(c.name), c.file));
            ADD_FAILURE() << "read without error";
        } catch (const kv::Error &e) {
            EXPECT_TRUE(e.message().contains(QLatin1String(c.name))) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QLatin1String(c.says))) << e.message().toStdString();
        }
    }
    EXPECT_THROW(kv::readWaveFile(dir.filePath(QStringLiteral("missing.wav"))), kv::Error);
}

// A sound slot may name any path: whatever is not a wave file of a sane size is
// refused from its first bytes, before its contents are loaded, and anything but
// a regular file is never read at all.
TEST_F(WaveFiles, OutsideFilesThatAreNoSoundsAreRefusedWithoutBeingLoaded)
{
    const QByteArray pcm16 = fmt(1, 1, 8000, 16);
    QDir(dir.path()).mkdir(QStringLiteral("folder.wav"));
    kvtest::Fifo fifo(dir.filePath(QStringLiteral("fifo.wav")));
    ASSERT_TRUE(fifo.ok());
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), dir.filePath(QStringLiteral("zero-link.wav"))));

    // Sparse files: large as seen by a reader, small on disk. One holds no wave
    // at all; the others declare 1.5 GB of samples, which are there to be read
    // (zeros), or 0xFFFFFFFF as streaming recorders write it.
    const auto sparse = [&](const QString &name, const QByteArray &head, qint64 size) {
        const QString p = write(name, head);
        QFile f(p);
        if (!f.resize(size))
            ADD_FAILURE() << "cannot size " << p.toStdString();
        return p;
    };
    const qint64 big = qint64(1536) * 1024 * 1024;
    sparse(QStringLiteral("huge-text.wav"), "Not a sound, only a great many zeros", big);
    sparse(QStringLiteral("huge-data.wav"), riff(pcm16 + le(quint32(big), 4).prepend("data")), big + 64);
    sparse(QStringLiteral("endless-data.wav"), riff(pcm16 + le(0xFFFFFFFFu, 4).prepend("data")), big);
    // Declared beyond the bound, but the file holds only a little of it: read.
    write(QStringLiteral("short-data.wav"), riff(pcm16 + le(0xFFFFFFFFu, 4).prepend("data") + "abcd"));

    QByteArray junk;
    for (int i = 0; i < 5000; ++i)
        junk += chunk("JUNK", QByteArray());
    write(QStringLiteral("junk.wav"), riff(junk + pcm16 + chunk("data", "abcd")));
    write(QStringLiteral("riff-avi.wav"), QByteArray("RIFF\x10\0\0\0AVI LIST\0\0\0\0", 20));
    write(QStringLiteral("cut-header.wav"), QByteArray("RIFF\x10\0\0\0WAV", 11));
    write(QStringLiteral("text.wav"), "-----BEGIN PRIVATE KEY-----\nMIIEvQ\n");

    struct Case {
        QString path;
        const char *names; // the part of the path the message names
        const char *says;
        bool waveHeader = false; // what isWaveFile, which looks at the header alone, says
    };
    const Case cases[] = {
        {dir.filePath(QStringLiteral("folder.wav")), "folder.wav", "not a regular file"},
        {QStringLiteral("/dev/zero"), "zero", "not a regular file"},
        {dir.filePath(QStringLiteral("zero-link.wav")), "zero-link.wav", "not a regular file"},
        {fifo.path(), "fifo.wav", "not a regular file"},
        {dir.filePath(QStringLiteral("huge-text.wav")), "huge-text.wav", "no RIFF/WAVE header"},
        {dir.filePath(QStringLiteral("riff-avi.wav")), "riff-avi.wav", "no RIFF/WAVE header"},
        {dir.filePath(QStringLiteral("cut-header.wav")), "cut-header.wav", "no RIFF/WAVE header"},
        {dir.filePath(QStringLiteral("text.wav")), "text.wav", "no RIFF/WAVE header"},
        {dir.filePath(QStringLiteral("huge-data.wav")), "huge-data.wav", "more than the 512 MB", true},
        {dir.filePath(QStringLiteral("endless-data.wav")), "endless-data.wav", "more than the 512 MB", true},
        {dir.filePath(QStringLiteral("junk.wav")), "junk.wav", "more than 4096 chunks", true},
        {dir.filePath(QStringLiteral("missing.wav")), "missing.wav", "cannot be opened"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        EXPECT_EQ(kv::isWaveFile(c.path), c.waveHeader);
        try {
            kv::readWaveFile(c.path);
            ADD_FAILURE() << "read without error";
        } catch (const kv::Error &e) {
            EXPECT_TRUE(e.message().contains(QLatin1String(c.names))) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QLatin1String(c.says))) << e.message().toStdString();
        }
    }
    EXPECT_FALSE(fifo.released()) << "the FIFO was opened and waited on";

    // Wave files, also behind a link, are still accepted and read.
    const QString good = write(QStringLiteral("good.wav"), riff(pcm16 + chunk("data", QByteArray::fromHex("0100ff7f"))));
    ASSERT_TRUE(QFile::link(good, dir.filePath(QStringLiteral("good-link.wav"))));
    for (const QString &name : {QStringLiteral("good.wav"), QStringLiteral("good-link.wav")}) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_TRUE(kv::isWaveFile(dir.filePath(name)));
        EXPECT_EQ(kv::readWaveFile(dir.filePath(name)).pcm.toHex().toStdString(), "0100ff7f");
    }
    EXPECT_EQ(kv::readWaveFile(dir.filePath(QStringLiteral("short-data.wav"))).pcm, QByteArray("abcd"));
}

TEST(SoundVolume, HundredthsOfADecibelMapToLinearGain)
{
    struct Row {
        int hundredths;
        double gain;
    };
    for (const Row r : {Row{0, 1.0}, Row{-800, 0.398107}, Row{-2000, 0.1}, Row{-4000, 0.01}, Row{-6000, 0.001},
                        Row{-10000, 0.0}, Row{-20000, 0.0}, Row{500, 1.0}})
        EXPECT_NEAR(kv::gainFromHundredthsDb(r.hundredths), r.gain, 1e-6) << r.hundredths;
}
