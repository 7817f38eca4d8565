#pragma once
// Sound-effect players: each player holds one wave sound, loaded whole into
// memory, and plays it once or looped, several players sounding at once. The
// volume is given in hundredths of a decibel (0 full volume, -10000 silence).
//
// The real players play through the audio module (platform/media/AudioModule.h,
// loaded when the first player is made); tests and schedule logic can use the
// recording fakes of platform/media/FakeSound.h instead.
#include "platform/media/AudioModule.h"

#include <QByteArray>
#include <QString>
#include <memory>

namespace kv {

using audio::PcmFormat;
using audio::SampleFormat;

// Volume range of a player, in hundredths of a decibel.
inline constexpr int kSoundVolumeMin = -10000; // silence
inline constexpr int kSoundVolumeMax = 0;      // full volume

// Linear gain (0..1) for a volume in hundredths of a decibel: 10^(v / 2000).
// Values above 0 count as 0; -10000 and below are silence (gain 0).
double gainFromHundredthsDb(int hundredthsDb);

// A wave file read whole: its sample format and the PCM frames.
struct WaveSound {
    PcmFormat format;
    QByteArray pcm;
    // Duration of the sound in milliseconds.
    qint64 durationMs() const;
};

// Reads a RIFF/WAVE file holding uncompressed PCM (8, 16, 24 or 32-bit integers)
// or IEEE float (32 or 64-bit) samples. 24-bit and 64-bit samples are converted to
// 32-bit integers and 32-bit floats. Only the header, the format chunk and the
// sound data are read. Throws kv::Error with a message naming the file when it
// cannot be read, is not a regular file, is not such a wave file, or holds more
// than kMaxWaveDataBytes of sound data (platform/media/WaveFile.h).
WaveSound readWaveFile(const QString &path);

// One player.
class SoundDevice {
public:
    virtual ~SoundDevice() = default;
    // False when the player has no audio output to play through (also when the
    // audio module cannot be loaded); such a player must not be used.
    virtual bool initialised() const = 0;
    // Replaces the held sound by the wave file (stops it first). Throws
    // kv::Error when the file is not a playable wave file; the player then
    // holds no sound, so a later play() is silent rather than stale.
    virtual void load(const QString &path) = 0;
    // Volume for the next play() (hundredths of a decibel, clamped to the range).
    virtual void setVolume(int hundredthsDb) = 0;
    // Plays the held sound from its start, once or looped until stop();
    // nothing when no sound is held.
    virtual void play(bool loop) = 0;
    virtual void stop() = 0;
    virtual bool isPlaying() const = 0;
};

// Makes players. The system factory plays through the default audio output; it
// loads the audio module when it makes its first player.
class SoundDeviceFactory {
public:
    virtual ~SoundDeviceFactory() = default;
    virtual std::unique_ptr<SoundDevice> createDevice() = 0;
};

SoundDeviceFactory &systemSoundFactory();

} // namespace kv
