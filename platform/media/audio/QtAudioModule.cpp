// The audio module (platform/media/AudioModule.h): sound-effect sinks and the
// music player on Qt Multimedia. Built as libkv_media_audio.so and loaded by the
// programs when the first player is made; it links Qt and nothing of the suite.
#include "platform/media/AudioModule.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioOutput>
#include <QAudioSink>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QIODevice>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <cstring>
#include <type_traits>

namespace kv::audio {
namespace {

// Unknown maps to Qt's own Unknown, which makes the resulting QAudioFormat invalid.
QAudioFormat toQt(const PcmFormat &format)
{
    QAudioFormat out;
    out.setChannelCount(format.channels);
    out.setSampleRate(format.sampleRate);
    switch (format.sample) {
    case SampleFormat::UInt8:
        out.setSampleFormat(QAudioFormat::UInt8);
        break;
    case SampleFormat::Int16:
        out.setSampleFormat(QAudioFormat::Int16);
        break;
    case SampleFormat::Int32:
        out.setSampleFormat(QAudioFormat::Int32);
        break;
    case SampleFormat::Float:
        out.setSampleFormat(QAudioFormat::Float);
        break;
    case SampleFormat::Unknown:
        out.setSampleFormat(QAudioFormat::Unknown);
        break;
    }
    return out;
}

// ---------------------------------------------------------------------------
// Sound effects

// Feeds the held samples to the audio sink, from the start, once or looped.
class PcmSource final : public QIODevice {
public:
    void start(const QByteArray &pcm, bool loop)
    {
        if (isOpen())
            close();
        // QByteArray shares its data, so this keeps the samples alive while the sink reads them,
        // without copying them.
        m_pcm = pcm;
        m_pos = 0;
        // Looping over no samples would keep readData spinning for ever, since a pass would copy
        // nothing. Empty data therefore ends at once, even when a loop is asked for.
        m_loop = loop && !pcm.isEmpty();
        open(QIODevice::ReadOnly);
    }
    bool isSequential() const override { return true; }
    bool atEnd() const override { return !m_loop && m_pos >= m_pcm.size(); }
    qint64 bytesAvailable() const override
    {
        // A loop never runs out, so it reports a large constant (1 << 30 bytes) rather than what
        // is left before the wrap. The base class adds what it has buffered.
        const qint64 left = m_loop ? qint64(1) << 30 : m_pcm.size() - m_pos;
        return left + QIODevice::bytesAvailable();
    }

protected:
    // Fills the whole request when it can. With 10 bytes held, m_pos at 8 and max 6, a looped
    // source copies 2 bytes, goes back to 0 and copies 4, leaving m_pos at 4. Without the loop the
    // same call returns 2, and the next one 0.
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

// Plays one sound at a time: play() replaces what is running. The output device is taken once, on
// construction, so a later change of the system's default does not reach an existing sink.
class QtSink final : public Sink {
public:
    QtSink() : m_output(QMediaDevices::defaultAudioOutput()) {}
    ~QtSink() override { stop(); }

    bool hasOutput() const noexcept override { return !m_output.isNull(); }

    bool supports(const PcmFormat &format) const noexcept override
    {
        return hasOutput() && m_output.isFormatSupported(toQt(format));
    }

    // A QAudioSink keeps the format it was made with, so the old one is dropped and the next
    // play() makes another. Call this before the first play(), as m_format starts out invalid.
    void setFormat(const PcmFormat &format) noexcept override
    {
        stop();
        m_sink.reset();
        m_format = toQt(format);
    }

    void play(const QByteArray &pcm, bool loop, double gain) noexcept override
    {
        if (!hasOutput())
            return;
        // The former sound ends before the source is restarted; otherwise the sink would go on
        // pulling from a device whose data and position change under it.
        stop();
        if (!m_sink)
            m_sink = std::make_unique<QAudioSink>(m_output, m_format);
        m_sink->setVolume(gain);
        m_source.start(pcm, loop);
        m_sink->start(&m_source);
    }

    void stop() noexcept override
    {
        // The sink stops first, so that it does not read from a closed source. An open source is
        // also one of the things isPlaying() asks for.
        if (m_sink && m_sink->state() != QAudio::StoppedState)
            m_sink->stop();
        if (m_source.isOpen())
            m_source.close();
    }

    bool isPlaying() const noexcept override
    {
        if (!m_sink || !m_source.isOpen())
            return false;
        switch (m_sink->state()) {
        case QAudio::ActiveState:
            return true;
        // Idle means that the sink has nothing to play right now, which also happens when it is
        // fed too slowly. It still counts as playing while the source has samples left, and a
        // looped source does not run out.
        case QAudio::IdleState:
            return !m_source.atEnd();
        default:
            return false;
        }
    }

private:
    QAudioDevice m_output;
    QAudioFormat m_format;
    PcmSource m_source; // outlives the sink that reads it
    std::unique_ptr<QAudioSink> m_sink;
};

// ---------------------------------------------------------------------------
// Music

// How long open() waits for the backend to read a file's header.
constexpr int kOpenTimeoutMs = 10000;

// Reports to m_events, which is held by reference and must outlive this object. While open() runs,
// m_opening holds both events back, so a failure to open is told by the returned text alone.
class QtMusic final : public Music {
public:
    explicit QtMusic(MusicEvents &events) : m_events(events)
    {
        m_player.setAudioOutput(&m_audio);
        QObject::connect(&m_player, &QMediaPlayer::mediaStatusChanged, &m_player,
                         [this](QMediaPlayer::MediaStatus status) {
                             if (status == QMediaPlayer::EndOfMedia && !m_opening)
                                 m_events.endOfMedia();
                         });
        QObject::connect(&m_player, &QMediaPlayer::errorOccurred, &m_player,
                         [this](QMediaPlayer::Error error, const QString &text) {
                             if (error != QMediaPlayer::NoError && !m_opening)
                                 m_events.failed(text);
                         });
    }

    ~QtMusic() override
    {
        // Nothing is told once the player goes.
        m_player.disconnect();
        m_player.stop();
    }

    bool useDefaultOutput() noexcept override
    {
        const QAudioDevice device = QMediaDevices::defaultAudioOutput();
        if (device.isNull())
            return false;
        // Only a real change is passed on, so a repeated call leaves the running output alone.
        if (m_audio.device() != device)
            m_audio.setDevice(device);
        return true;
    }

    // Returns an empty string on success, otherwise the reason. The wait runs a nested event loop,
    // so timers and other events of the program may be handled before this returns.
    QString open(const QString &absolutePath) noexcept override
    {
        m_opening = true;
        m_player.setSource(QUrl::fromLocalFile(absolutePath));
        // A backend that reads the header in the background is waited for,
        // without taking user input meanwhile. (The FFmpeg backend reads it at
        // once: its streams and length are known on return, only the status
        // follows later.)
        QElapsedTimer timer;
        timer.start();
        auto status = m_player.mediaStatus();
        // NoMedia is waited on like LoadingMedia, since the status may not have moved yet just
        // after setSource(). A known audio track, an error or the timeout ends the wait.
        while ((status == QMediaPlayer::LoadingMedia || status == QMediaPlayer::NoMedia) && !m_player.hasAudio()
               && m_player.error() == QMediaPlayer::NoError && timer.elapsed() < kOpenTimeoutMs) {
            QEventLoop loop;
            // A status change that came before the loop starts would not end it. The timer wakes
            // it after 20 ms anyway, so that the conditions, the timeout included, are checked
            // again.
            QTimer::singleShot(20, &loop, &QEventLoop::quit);
            QObject::connect(&m_player, &QMediaPlayer::mediaStatusChanged, &loop, &QEventLoop::quit);
            QObject::connect(&m_player, &QMediaPlayer::errorOccurred, &loop, &QEventLoop::quit);
            loop.exec(QEventLoop::ExcludeUserInputEvents);
            status = m_player.mediaStatus();
        }
        m_opening = false;

        QString why;
        // The order matters: a reported error goes before the timeout, and a file counts as silent
        // only once loading is over. A wait that ended because hasAudio() became true is a success
        // even if the status is still LoadingMedia.
        if (m_player.error() != QMediaPlayer::NoError || status == QMediaPlayer::InvalidMedia)
            why = m_player.errorString().isEmpty() ? QStringLiteral("the file format is not supported")
                                                   : m_player.errorString();
        else if ((status == QMediaPlayer::LoadingMedia || status == QMediaPlayer::NoMedia) && !m_player.hasAudio())
            why = QStringLiteral("the file could not be read in time");
        else if (!m_player.hasAudio())
            why = QStringLiteral("the file holds no sound");
        // The reason is already copied, so clearing the source, which lets go of the file, cannot
        // lose it.
        if (!why.isEmpty())
            m_player.setSource(QUrl());
        return why;
    }

    void close() noexcept override
    {
        m_player.stop();
        m_player.setSource(QUrl());
    }
    void play() noexcept override { m_player.play(); }
    void pause() noexcept override { m_player.pause(); }
    void stop() noexcept override { m_player.stop(); }
    void rewind() noexcept override { m_player.setPosition(0); }
    qint64 position() const noexcept override { return m_player.position(); }
    qint64 duration() const noexcept override { return m_player.duration(); }
    // QAudioOutput takes a linear volume from 0 to 1, so 1.7 becomes 1 and -0.2 becomes 0.
    void setVolume(double volume) noexcept override { m_audio.setVolume(float(std::clamp(volume, 0.0, 1.0))); }

private:
    MusicEvents &m_events;
    QAudioOutput m_audio; // outlives the player that plays through it
    QMediaPlayer m_player;
    bool m_opening = false;
};

// ---------------------------------------------------------------------------

class QtModule final : public Module {
public:
    // An exception leaving a noexcept function would end the program, so a failing constructor
    // becomes a null pointer here and in createMusic. The caller has to check for it.
    std::unique_ptr<Sink> createSink() noexcept override
    {
        try {
            return std::make_unique<QtSink>();
        } catch (...) {
            return nullptr;
        }
    }

    std::unique_ptr<Music> createMusic(MusicEvents &events) noexcept override
    {
        try {
            return std::make_unique<QtMusic>(events);
        } catch (...) {
            return nullptr;
        }
    }
};

} // namespace
} // namespace kv::audio

// C linkage and default visibility let the loader find this function by its plain name. A program
// with another interface version gets null before it can make a virtual call through a class
// layout that differs.
extern "C" __attribute__((visibility("default"))) kv::audio::Module *kvMediaAudioModule(int interfaceVersion) noexcept
{
    if (interfaceVersion != kv::audio::kInterfaceVersion)
        return nullptr;
    // Made on the first accepted call and shared by later ones. It belongs to the library, so
    // callers must neither delete it nor use it after unloading.
    static kv::audio::QtModule module;
    return &module;
}

// A symbol looked up at run time comes back as an untyped address, so a wrong signature would go
// unnoticed there; here it stops the build.
static_assert(std::is_same_v<decltype(&kvMediaAudioModule), kv::audio::EntryPoint>,
              "the entry point has the type the programs call it by");
