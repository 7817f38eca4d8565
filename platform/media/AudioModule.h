#pragma once
// The audio module: the part of the sound-effect players and the music player
// that plays through Qt Multimedia. It is a library of its own
// (libkv_media_audio.so, see platform/media/AudioModuleLoader.h), loaded when
// the first player is made, so that a program starts without Qt Multimedia and
// the score of libraries it pulls in.
//
// This header is all that the programs and the module share. The module holds
// no state of the suite's own (it links Qt only): the rules (wave files, volume
// in decibels, the music player's modes, the messages) stay with the programs.
// Nothing thrown crosses between the two: every call is noexcept, failures come
// back as texts.
#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <memory>

namespace kv::audio {

// Changes whenever anything in this header changes; a module of another
// version is not used.
inline constexpr int kInterfaceVersion = 1;

// The name of the module's one exported function: Module *(int interfaceVersion),
// null when the version is not its own.
inline constexpr char kEntryPoint[] = "kvMediaAudioModule";

enum class SampleFormat { Unknown, UInt8, Int16, Int32, Float };

// How the samples of a sound are laid out: interleaved frames of 'channels'
// samples each.
struct PcmFormat {
    int channels = 0;
    int sampleRate = 0;
    SampleFormat sample = SampleFormat::Unknown;

    int bytesPerSample() const
    {
        switch (sample) {
        case SampleFormat::UInt8:
            return 1;
        case SampleFormat::Int16:
            return 2;
        case SampleFormat::Int32:
        case SampleFormat::Float:
            return 4;
        case SampleFormat::Unknown:
            break;
        }
        return 0;
    }
    int bytesPerFrame() const { return bytesPerSample() * channels; }
};

// One sound-effect output on the default audio device as it was when the sink
// was made.
class Sink {
public:
    virtual ~Sink() = default;
    // False when there was no audio output.
    virtual bool hasOutput() const noexcept = 0;
    virtual bool supports(const PcmFormat &format) const noexcept = 0;
    // Stops and sets the format of the sounds played from now on.
    virtual void setFormat(const PcmFormat &format) noexcept = 0;
    // Plays 'pcm' (whole frames of the format set) from its start, once or
    // looped until stop(), at 'gain' (linear, 0..1).
    virtual void play(const QByteArray &pcm, bool loop, double gain) noexcept = 0;
    virtual void stop() noexcept = 0;
    virtual bool isPlaying() const noexcept = 0;
};

// What the music backend tells while a track plays. Both are called from the
// event loop, inside the backend's own signal handling: they must only note
// what happened and leave anything more for a later turn of the loop.
class MusicEvents {
public:
    virtual void endOfMedia() noexcept = 0;
    // An error of the backend; 'text' is its message (may be empty).
    virtual void failed(const QString &text) noexcept = 0;

protected:
    ~MusicEvents() = default;
};

// One music file at a time through the media backend.
class Music {
public:
    virtual ~Music() = default;
    // Points the player at the current default output; false when there is
    // none. The backend must never be asked to play without an output.
    virtual bool useDefaultOutput() noexcept = 0;
    // Opens the file (an absolute path) and waits, without taking user input,
    // until its header is read. Empty on success, else why it cannot be played
    // (and nothing is open).
    virtual QString open(const QString &absolutePath) noexcept = 0;
    // Stops and forgets the file.
    virtual void close() noexcept = 0;
    virtual void play() noexcept = 0;
    virtual void pause() noexcept = 0;
    virtual void stop() noexcept = 0;
    virtual void rewind() noexcept = 0;
    // Milliseconds.
    virtual qint64 position() const noexcept = 0;
    virtual qint64 duration() const noexcept = 0;
    // Linear, 0..1.
    virtual void setVolume(double volume) noexcept = 0;
};

// The module's services; it lives as long as the process.
class Module {
public:
    // Null only when the objects cannot be made at all.
    virtual std::unique_ptr<Sink> createSink() noexcept = 0;
    // 'events' must outlive the player.
    virtual std::unique_ptr<Music> createMusic(MusicEvents &events) noexcept = 0;

protected:
    ~Module() = default;
};

using EntryPoint = Module *(*)(int interfaceVersion) noexcept;

} // namespace kv::audio
