#pragma once
// Recording stand-ins for the sound-effect players and the music player, for
// tests of the code that schedules sounds and music. They make no sound; every
// call is logged so a test can check what would have sounded, and when.
#include "platform/media/MusicPlayer.h"
#include "platform/media/SoundDevice.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <vector>

namespace kv {

class FakeSoundFactory;

// One fake sound player; it logs into its factory.
class FakeSoundDevice final : public SoundDevice {
public:
    FakeSoundDevice(FakeSoundFactory &factory, int index, bool initialised);
    ~FakeSoundDevice() override;
    bool initialised() const override { return m_initialised; }
    // Fails (kv::Error) for the factory's unloadable files.
    void load(const QString &path) override;
    void setVolume(int hundredthsDb) override;
    void play(bool loop) override;
    void stop() override;
    // A sound played once counts as playing until the test calls finish().
    bool isPlaying() const override { return m_playing; }

    void finish() { m_playing = false; }
    int index() const { return m_index; }
    const QString &loadedFile() const { return m_file; } // empty when none is held
    int volume() const { return m_volume; }              // hundredths of a decibel
    bool looping() const { return m_playing && m_loop; }

private:
    FakeSoundFactory &m_factory;
    int m_index;
    bool m_initialised;
    QString m_file;
    int m_volume = 0;
    bool m_playing = false;
    bool m_loop = false;
};

// Makes fake players; it must outlive them.
class FakeSoundFactory final : public SoundDeviceFactory {
public:
    // One logged call: "load", "volume", "play", "stop".
    struct Event {
        int device = -1;  // creation index of the player
        QString action;
        QString file;     // load: the file; play: the file played
        int volume = 0;   // volume: the value; play: the volume it plays at
        bool loop = false;
    };

    // Players from this creation index on report themselves not initialised
    // (-1: all initialised, 0: no audio output at all).
    int failFrom = -1;
    // Files whose load fails.
    QSet<QString> unloadable;

    std::unique_ptr<SoundDevice> createDevice() override;

    // Players made so far, in creation order (owned by whoever took them; null
    // once destroyed).
    FakeSoundDevice *device(int index) const;
    int created() const { return int(m_devices.size()); }

    std::vector<Event> events;
    // The play events only, as "device:file[:loop]" texts, for compact checks.
    QStringList plays() const;

private:
    friend class FakeSoundDevice;
    std::vector<FakeSoundDevice *> m_devices;
};

// A music player that plays nothing: open() fails for missing names in
// 'unplayable', tracks last 'lengths[path]' ms (default 'defaultLength'), and the
// test moves time on with advance() or ends the track with finishTrack().
class FakeMusicPlayer final : public MusicDevice {
public:
    QSet<QString> unplayable;
    QHash<QString, qint64> lengths;
    qint64 defaultLength = 1000;
    // Every call, e.g. "open a.mp3", "play", "pause", "resume", "stop", "close".
    QStringList log;

    void open(const QString &path) override;
    void close() override;
    void play() override;
    void pause() override;
    void resume() override;
    void stop() override;
    MusicMode mode() const override { return m_mode; }
    qint64 position() const override { return m_position; }
    qint64 length() const override { return m_length; }
    QString fileName() const override { return m_path; }
    QString lastError() const override { return m_lastError; }

    // Moves a playing track on; reaching its length ends it (see finishTrack).
    void advance(qint64 ms);
    // Ends a playing track: Stopped, position = length, end callback called.
    void finishTrack();
    // A failure while playing: Stopped, error callback called.
    void failPlayback(const QString &message);

private:
    MusicMode m_mode = MusicMode::NotOpen;
    QString m_path;
    QString m_lastError;
    qint64 m_position = 0;
    qint64 m_length = 0;
};

} // namespace kv
