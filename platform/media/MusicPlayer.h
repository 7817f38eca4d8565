#pragma once
// The music player: opens one music file (MP3, WAV, WMA and whatever else the
// media backend decodes; MIDI only when the backend can), plays, pauses, resumes
// and stops it, tells its position and length in milliseconds, and reports the
// end of the track through a callback.
//
// Failures of the calls themselves (a file that cannot be opened or played)
// raise kv::Error to the caller. Failures that happen later, while a track
// plays, and the end of a track are reported through callbacks that run from
// the event loop through kv::guarded(), so no exception crosses the loop.
//
// MusicDevice is the interface the players and settings pages use; MusicPlayer
// plays through the audio module (platform/media/AudioModule.h), which it loads
// at its first open(); FakeMusicPlayer (platform/media/FakeSound.h) records.
#include <QString>
#include <functional>
#include <memory>

namespace kv {

enum class MusicMode {
    NotOpen, // no file open
    Stopped, // open, not playing (also after the end of the track)
    Playing,
    Paused,
};

class MusicDevice {
public:
    virtual ~MusicDevice() = default;

    // Opens a music file, closing any open one first. Throws kv::Error naming
    // the file when it does not exist or cannot be played (no decoder for it,
    // no sound in it, no audio output to play it on); nothing is open then.
    virtual void open(const QString &path) = 0;
    // Stops and forgets the open file; nothing when none is open.
    virtual void close() = 0;
    // Plays from the current position (from the start after the end of the
    // track). Throws kv::Error when no file is open or no audio output exists.
    virtual void play() = 0;
    // Pauses a playing track; resume() goes on from where it paused (and
    // throws like play() when the audio output is gone).
    virtual void pause() = 0;
    virtual void resume() = 0;
    // Stops playing and goes back to the start of the track; it stays open.
    virtual void stop() = 0;

    virtual MusicMode mode() const = 0;
    // Position and length of the open track in milliseconds (0 when none is
    // open). After the end of the track the position equals the length.
    virtual qint64 position() const = 0;
    virtual qint64 length() const = 0;
    // The open file; empty when none is open.
    virtual QString fileName() const = 0;
    // The message of the last failure (empty when none happened since open).
    virtual QString lastError() const = 0;

    // Called once each time a playing track reaches its end, after the player
    // has switched to Stopped with position() == length(). The callback may
    // close, open and play.
    void setOnEnd(std::function<void()> callback) { m_onEnd = std::move(callback); }
    // Called when a track that was opened fails while it plays; no end
    // notification follows for it.
    void setOnError(std::function<void(const QString &message)> callback) { m_onError = std::move(callback); }

protected:
    // Run the callbacks through kv::guarded().
    void notifyEnd();
    void notifyError(const QString &message);

private:
    std::function<void()> m_onEnd;
    std::function<void(const QString &)> m_onError;
};

class MusicPlayer final : public MusicDevice {
public:
    MusicPlayer();
    ~MusicPlayer() override;
    MusicPlayer(const MusicPlayer &) = delete;
    MusicPlayer &operator=(const MusicPlayer &) = delete;

    void open(const QString &path) override;
    void close() override;
    void play() override;
    void pause() override;
    void resume() override;
    void stop() override;
    MusicMode mode() const override;
    qint64 position() const override;
    qint64 length() const override;
    QString fileName() const override;
    QString lastError() const override;

    // Volume of the music, 0..1 (linear); 1 after creation.
    void setVolume(double volume);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace kv
