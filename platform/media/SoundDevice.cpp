#include "platform/media/SoundDevice.h"

#include "platform/core/Error.h"

#include <QAudioDevice>
#include <QAudioSink>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QMediaDevices>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace kv {

double gainFromHundredthsDb(int hundredthsDb)
{
    if (hundredthsDb <= kSoundVolumeMin)
        return 0.0;
    if (hundredthsDb >= kSoundVolumeMax)
        return 1.0;
    return std::pow(10.0, hundredthsDb / 2000.0);
}

qint64 WaveSound::durationMs() const
{
    const int frameBytes = format.bytesPerFrame();
    if (frameBytes <= 0 || format.sampleRate() <= 0)
        return 0;
    return qint64(pcm.size() / frameBytes) * 1000 / format.sampleRate();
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

[[noreturn]] void notWave(const QString &path, const QString &why)
{
    throw Error(QStringLiteral("\"%1\" is not a playable WAV file: %2.")
                    .arg(QFileInfo(path).fileName(), why));
}

// 24-bit little-endian integers to 32-bit integers (value in the high bytes).
QByteArray widen24(const char *src, qsizetype samples)
{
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
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("The sound file \"%1\" cannot be opened: %2")
                        .arg(path, file.errorString()));
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw Error(QStringLiteral("The sound file \"%1\" cannot be read: %2")
                        .arg(path, file.errorString()));

    if (bytes.size() < 12 || std::memcmp(bytes.constData(), "RIFF", 4) != 0
        || std::memcmp(bytes.constData() + 8, "WAVE", 4) != 0)
        notWave(path, QStringLiteral("no RIFF/WAVE header"));

    // Walk the chunks; sizes that run past the end of the file are cut to it
    // (wave files written by streaming recorders often carry a wrong size).
    const char *fmt = nullptr;
    quint32 fmtSize = 0;
    const char *data = nullptr;
    qsizetype dataSize = 0;
    qsizetype pos = 12;
    while (pos + 8 <= bytes.size()) {
        const char *chunk = bytes.constData() + pos;
        const qsizetype avail = bytes.size() - pos - 8;
        const qsizetype size = std::min<qsizetype>(le32(chunk + 4), avail);
        if (std::memcmp(chunk, "fmt ", 4) == 0 && !fmt) {
            fmt = chunk + 8;
            fmtSize = quint32(size);
        } else if (std::memcmp(chunk, "data", 4) == 0 && !data) {
            data = chunk + 8;
            dataSize = size;
        }
        pos += 8 + size + (size & 1);
    }
    if (!fmt || fmtSize < 16)
        notWave(path, QStringLiteral("no format chunk"));
    if (!data)
        notWave(path, QStringLiteral("no data chunk"));

    quint16 tag = le16(fmt);
    const int channels = le16(fmt + 2);
    const int rate = int(std::min<quint32>(le32(fmt + 4), 0x7fffffff));
    const int bits = le16(fmt + 14);
    if (tag == kFormatExtensible && fmtSize >= 40)
        tag = le16(fmt + 24); // first two bytes of the sub-format GUID
    if (channels < 1 || rate < 1)
        notWave(path, QStringLiteral("no channels or no sample rate"));

    QAudioFormat format;
    format.setChannelCount(channels);
    format.setSampleRate(rate);
    const qsizetype frameIn = qsizetype(channels) * (bits / 8);
    const qsizetype frames = (bits % 8 == 0 && bits > 0) ? dataSize / frameIn : 0;
    const qsizetype samples = frames * channels;

    WaveSound sound;
    if (tag == kFormatPcm && bits == 8) {
        format.setSampleFormat(QAudioFormat::UInt8);
        sound.pcm = QByteArray(data, samples);
    } else if (tag == kFormatPcm && bits == 16) {
        format.setSampleFormat(QAudioFormat::Int16);
        sound.pcm = QByteArray(data, samples * 2);
    } else if (tag == kFormatPcm && bits == 24) {
        format.setSampleFormat(QAudioFormat::Int32);
        sound.pcm = widen24(data, samples);
    } else if (tag == kFormatPcm && bits == 32) {
        format.setSampleFormat(QAudioFormat::Int32);
        sound.pcm = QByteArray(data, samples * 4);
    } else if (tag == kFormatFloat && bits == 32) {
        format.setSampleFormat(QAudioFormat::Float);
        sound.pcm = QByteArray(data, samples * 4);
    } else if (tag == kFormatFloat && bits == 64) {
        format.setSampleFormat(QAudioFormat::Float);
        sound.pcm = narrowDoubles(data, samples);
    } else {
        notWave(path, QStringLiteral("compressed or unusual sample format (format tag %1, %2 bits)")
                          .arg(tag)
                          .arg(bits));
    }
    sound.format = format;
    return sound;
}

// ---------------------------------------------------------------------------
// The real players

namespace {

// Feeds the held samples to the audio sink, from the start, once or looped.
class PcmSource final : public QIODevice {
public:
    void start(const QByteArray &pcm, bool loop)
    {
        if (isOpen())
            close();
        m_pcm = pcm;
        m_pos = 0;
        m_loop = loop && !pcm.isEmpty();
        open(QIODevice::ReadOnly);
    }
    bool isSequential() const override { return true; }
    bool atEnd() const override { return !m_loop && m_pos >= m_pcm.size(); }
    qint64 bytesAvailable() const override
    {
        const qint64 left = m_loop ? qint64(1) << 30 : m_pcm.size() - m_pos;
        return left + QIODevice::bytesAvailable();
    }

protected:
    qint64 readData(char *out, qint64 max) override
    {
        qint64 done = 0;
        while (done < max) {
            if (m_pos >= m_pcm.size()) {
                if (!m_loop)
                    break;
                m_pos = 0;
            }
            const qint64 n = std::min<qint64>(max - done, m_pcm.size() - m_pos);
            std::memcpy(out + done, m_pcm.constData() + m_pos, size_t(n));
            m_pos += n;
            done += n;
        }
        return done;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_pcm;
    qint64 m_pos = 0;
    bool m_loop = false;
};

class AudioSinkDevice final : public SoundDevice {
public:
    AudioSinkDevice() : m_output(QMediaDevices::defaultAudioOutput()) {}
    ~AudioSinkDevice() override { stop(); }

    bool initialised() const override { return !m_output.isNull(); }

    void load(const QString &path) override
    {
        stop();
        m_loaded = false;
        WaveSound sound = readWaveFile(path);
        if (!m_output.isFormatSupported(sound.format))
            throw Error(QStringLiteral("The sound \"%1\" (%2 Hz, %3 channels) cannot be played on this audio output.")
                            .arg(QFileInfo(path).fileName())
                            .arg(sound.format.sampleRate())
                            .arg(sound.format.channelCount()));
        stop();
        m_sink.reset();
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
        stop();
        if (!m_sink)
            m_sink = std::make_unique<QAudioSink>(m_output, m_sound.format);
        m_sink->setVolume(gainFromHundredthsDb(m_volume));
        m_source.start(m_sound.pcm, loop);
        m_sink->start(&m_source);
    }

    void stop() override
    {
        if (m_sink && m_sink->state() != QAudio::StoppedState)
            m_sink->stop();
        if (m_source.isOpen())
            m_source.close();
    }

    bool isPlaying() const override
    {
        if (!m_sink || !m_source.isOpen())
            return false;
        switch (m_sink->state()) {
        case QAudio::ActiveState:
            return true;
        case QAudio::IdleState:
            return !m_source.atEnd();
        default:
            return false;
        }
    }

private:
    QAudioDevice m_output;
    PcmSource m_source; // outlives the sink that reads it
    std::unique_ptr<QAudioSink> m_sink;
    WaveSound m_sound;
    bool m_loaded = false;
    int m_volume = 0;
};

class AudioSinkFactory final : public SoundDeviceFactory {
public:
    std::unique_ptr<SoundDevice> createDevice() override { return std::make_unique<AudioSinkDevice>(); }
};

} // namespace

SoundDeviceFactory &systemSoundFactory()
{
    static AudioSinkFactory factory;
    return factory;
}

} // namespace kv
