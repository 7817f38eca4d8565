/*
 * Turns wave files into PCM held in memory and plays them through sinks made by the audio module.
 * readWaveFile() finds the format and data chunks, checks them, and returns whole frames in a
 * sample format the players know. A device's load() passes that sound's format to its sink and
 * keeps the samples; play() then hands them over with a linear gain worked out from the stored
 * volume. Each device has its own sink and its own sound, so devices made by the one shared
 * factory share no playing state here.
 */
#include "platform/media/SoundDevice.h"

#include "platform/core/Error.h"
#include "platform/media/AudioModuleLoader.h"
#include "platform/media/WaveFile.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace kv {

// The lower bound needs its own branch because the power alone never reaches zero: -10000 would
// give 0.00001. Between the bounds, -2000 (20 dB down) gives 10^-1 = 0.1.
double gainFromHundredthsDb(int hundredthsDb)
{
    if (hundredthsDb <= kSoundVolumeMin)
        return 0.0;
    if (hundredthsDb >= kSoundVolumeMax)
        return 1.0;
    return std::pow(10.0, hundredthsDb / 2000.0);
}

// Counts whole frames, then scales in 64 bits so that long sounds don't overflow. For 16-bit
// stereo at 44100 Hz, 176400 bytes are 44100 frames, or 1000 ms. An unset format gives 0 instead
// of a division by zero.
qint64 WaveSound::durationMs() const
{
    const int frameBytes = format.bytesPerFrame();
    if (frameBytes <= 0 || format.sampleRate <= 0)
        return 0;
    return qint64(pcm.size() / frameBytes) * 1000 / format.sampleRate;
}

// ---------------------------------------------------------------------------
// Wave file reading

namespace {

constexpr quint16 kFormatPcm = 1;
constexpr quint16 kFormatFloat = 3;
constexpr quint16 kFormatExtensible = 0xFFFE;

quint16 le16(const char *p)
{
    return qFromLittleEndian<quint16>(p);
}

quint32 le32(const char *p)
{
    return qFromLittleEndian<quint32>(p);
}

// Being noreturn, it can end the branch for refused formats in readWaveFile() without a return
// value.
[[noreturn]] void notWave(const QString &path, const QString &why)
{
    throw Error(notWaveMessage(path, why));
}

// A wave file holds few chunks before its format and data; a file of endless
// tiny chunks is not walked to its end.
constexpr int kMaxChunksWalked = 4096;
// The part of a format chunk that is used: up to the sub-format of the extensible form.
constexpr qint64 kFormatBytesUsed = 40;

// 24-bit little-endian integers to 32-bit integers (value in the high bytes).
QByteArray widen24(const char *src, qsizetype samples)
{
    // Each sample moves up one byte, so its sign bit lands in the top bit of the 32-bit value:
    // bytes 56 34 12 become 00 56 34 12, which is 0x12345600.
    QByteArray out(samples * 4, Qt::Uninitialized);
    char *dst = out.data();
    for (qsizetype i = 0; i < samples; ++i) {
        dst[4 * i] = 0;
        dst[4 * i + 1] = src[3 * i];
        dst[4 * i + 2] = src[3 * i + 1];
        dst[4 * i + 3] = src[3 * i + 2];
    }
    return out;
}

// Clamps to -1..1 before narrowing and turns NaN and infinities into silence. The copies go
// through memcpy because the bytes need not be aligned for a double.
QByteArray narrowDoubles(const char *src, qsizetype samples)
{
    QByteArray out(samples * 4, Qt::Uninitialized);
    for (qsizetype i = 0; i < samples; ++i) {
        double d;
        std::memcpy(&d, src + 8 * i, 8);
        const float f = std::isfinite(d) ? float(std::clamp(d, -1.0, 1.0)) : 0.0f;
        std::memcpy(out.data() + 4 * i, &f, 4);
    }
    return out;
}

} // namespace

WaveSound readWaveFile(const QString &path)
{
    QFile file;
    openWaveFile(file, path);
    // Built only when thrown, so it carries the file's error text as it stands at that moment.
    const auto readFailed = [&]() {
        return Error(QStringLiteral("The sound file \"%1\" cannot be read: %2").arg(path, file.errorString()));
    };
    const qint64 fileSize = file.size();

    // Walk the chunk headers up to the first format and data chunks, reading only
    // the format's bytes; sizes that run past the end of the file are cut to it
    // (wave files written by streaming recorders often carry a wrong size).
    QByteArray fmtBytes;
    // -1 means "not found yet", which keeps a missing chunk apart from an empty one: an empty data
    // chunk gives a sound without frames, not an error.
    qint64 fmtSize = -1;
    qint64 dataPos = -1;
    qint64 dataSize = 0;
    qint64 pos = kWaveHeaderSize;
    for (int walked = 0; pos + 8 <= fileSize && (fmtSize < 0 || dataPos < 0); ++walked) {
        if (walked == kMaxChunksWalked)
            notWave(path, QStringLiteral("more than %1 chunks before its format and data").arg(kMaxChunksWalked));
        char chunk[8];
        if (!file.seek(pos) || file.read(chunk, 8) != 8)
            throw readFailed();
        // The loop condition leaves room for the 8 header bytes, so the remainder is never
        // negative. With a data header at 36 in a file of 1044 bytes, a claimed size of 0xFFFFFFFF
        // becomes 1000.
        const qint64 size = std::min<qint64>(le32(chunk + 4), fileSize - pos - 8);
        if (std::memcmp(chunk, "fmt ", 4) == 0 && fmtSize < 0) {
            // The file stands just past the chunk header here, so the read needs no seek of its
            // own.
            const qint64 want = std::min(size, kFormatBytesUsed);
            fmtBytes = file.read(want);
            if (fmtBytes.size() != want)
                throw readFailed();
            fmtSize = size;
        } else if (std::memcmp(chunk, "data", 4) == 0 && dataPos < 0) {
            dataPos = pos + 8;
            dataSize = size;
        }
        // Chunks start on even offsets: a body of 5 bytes is followed by a pad byte, so the step
        // is 8 + 5 + 1 = 14.
        pos += 8 + size + (size & 1);
    }
    // The fields read below end at byte 16. The test also catches the -1 of a format chunk that
    // was never found.
    if (fmtSize < 16)
        notWave(path, QStringLiteral("no format chunk"));
    if (dataPos < 0)
        notWave(path, QStringLiteral("no data chunk"));
    const char *fmt = fmtBytes.constData();

    quint16 tag = le16(fmt);
    const int channels = le16(fmt + 2);
    // Capped before the cast, as a larger value would turn negative in an int.
    const int rate = int(std::min<quint32>(le32(fmt + 4), 0x7fffffff));
    const int bits = le16(fmt + 14);
    // The size test ensures that bytes 24 and 25 were read. A shorter extensible chunk keeps its
    // own tag and is refused further down.
    if (tag == kFormatExtensible && fmtSize >= 40)
        tag = le16(fmt + 24); // first two bytes of the sub-format GUID
    if (channels < 1 || rate < 1)
        notWave(path, QStringLiteral("no channels or no sample rate"));

    enum class Convert { None, Widen24, NarrowDoubles };
    SampleFormat sampleFormat = SampleFormat::Unknown;
    Convert convert = Convert::None;
    if (tag == kFormatPcm && bits == 8) {
        sampleFormat = SampleFormat::UInt8;
    } else if (tag == kFormatPcm && bits == 16) {
        sampleFormat = SampleFormat::Int16;
    } else if (tag == kFormatPcm && bits == 24) {
        sampleFormat = SampleFormat::Int32;
        convert = Convert::Widen24;
    } else if (tag == kFormatPcm && bits == 32) {
        sampleFormat = SampleFormat::Int32;
    } else if (tag == kFormatFloat && bits == 32) {
        sampleFormat = SampleFormat::Float;
    } else if (tag == kFormatFloat && bits == 64) {
        sampleFormat = SampleFormat::Float;
        convert = Convert::NarrowDoubles;
    } else {
        notWave(path, QStringLiteral("compressed or unusual sample format (format tag %1, %2 bits)")
                          .arg(tag)
                          .arg(bits));
    }
    // Tested before the samples are read, so an oversized file costs no large allocation. The size
    // was already cut to the file's length, so a wrong header alone doesn't trip it.
    if (dataSize > kMaxWaveDataBytes)
        throw Error(QStringLiteral("The sound file \"%1\" is too large to play: its sound data takes %2 MB, "
                                   "more than the %3 MB a sound may take.")
                        .arg(path)
                        .arg(dataSize / (1024 * 1024))
                        .arg(kMaxWaveDataBytes / (1024 * 1024)));

    // Whole frames only.
    const qsizetype frameIn = qsizetype(channels) * (bits / 8);
    // The frame size is that of the file, before any widening, and cannot be zero after the checks
    // above. For 16-bit stereo, 1003 bytes give 250 frames, or 1000 bytes.
    const qint64 wanted = dataSize / frameIn * frameIn;
    if (!file.seek(dataPos))
        throw readFailed();
    QByteArray raw = file.read(wanted);
    if (raw.size() != wanted && file.error() != QFileDevice::NoError)
        throw readFailed();
    // A file that shrank meanwhile gives the frames that were still there.
    const qsizetype samples = raw.size() / frameIn * channels;

    WaveSound sound;
    sound.format.channels = channels;
    sound.format.sampleRate = rate;
    sound.format.sample = sampleFormat;
    switch (convert) {
    case Convert::None:
        // Drops a partial frame left by a short read; the converters get the same effect from the
        // sample count.
        raw.truncate(samples * (bits / 8));
        sound.pcm = std::move(raw);
        break;
    case Convert::Widen24:
        sound.pcm = widen24(raw.constData(), samples);
        break;
    case Convert::NarrowDoubles:
        sound.pcm = narrowDoubles(raw.constData(), samples);
        break;
    }
    return sound;
}

// ---------------------------------------------------------------------------
// The real players

namespace {

// Without the audio module the sink stays null: load() then throws, while play(), stop() and the
// queries remain harmless.
class ModuleSoundDevice final : public SoundDevice {
public:
    ModuleSoundDevice()
    {
        if (audio::Module *module = audioModule().module)
            m_sink = module->createSink();
    }
    // Stops first because m_sound, declared after m_sink, is destroyed before it.
    ~ModuleSoundDevice() override { stop(); }

    bool initialised() const override { return m_sink && m_sink->hasOutput(); }

    void load(const QString &path) override
    {
        stop();
        // Cleared before anything can throw, so a failed load leaves play() silent even though
        // m_sound still has the old samples.
        m_loaded = false;
        WaveSound sound = readWaveFile(path);
        if (!m_sink || !m_sink->supports(sound.format))
            throw Error(QStringLiteral("The sound \"%1\" (%2 Hz, %3 channels) cannot be played on this audio output.")
                            .arg(QFileInfo(path).fileName())
                            .arg(sound.format.sampleRate)
                            .arg(sound.format.channels));
        m_sink->setFormat(sound.format);
        m_sound = std::move(sound);
        m_loaded = true;
    }

    void setVolume(int hundredthsDb) override
    {
        m_volume = std::clamp(hundredthsDb, kSoundVolumeMin, kSoundVolumeMax);
    }

    void play(bool loop) override
    {
        if (!m_loaded || !initialised())
            return;
        m_sink->play(m_sound.pcm, loop, gainFromHundredthsDb(m_volume));
    }

    void stop() override
    {
        if (m_sink)
            m_sink->stop();
    }

    bool isPlaying() const override { return m_sink && m_sink->isPlaying(); }

private:
    std::unique_ptr<audio::Sink> m_sink; // null without the audio module
    WaveSound m_sound;
    bool m_loaded = false;
    int m_volume = 0;
};

class ModuleSoundFactory final : public SoundDeviceFactory {
public:
    std::unique_ptr<SoundDevice> createDevice() override { return std::make_unique<ModuleSoundDevice>(); }
};

} // namespace

SoundDeviceFactory &systemSoundFactory()
{
    // Built at the first call and shared by all callers; it holds no state of its own.
    static ModuleSoundFactory factory;
    return factory;
}

} // namespace kv
