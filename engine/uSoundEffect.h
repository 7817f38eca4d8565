#pragma once
// The sound effects of the current living picture: up to eight sounds, each with a
// player of its own so that several can sound at once, each looped or once; plus
// the test sound of the settings window.
//
// When the players cannot be set up (no audio output), the object falls back to a
// reduced mode in which only the first sound can play, at full volume, through the
// first player if that one could be set up, and otherwise nothing sounds.
#include "platform/media/SoundDevice.h"

#include <QString>
#include <QStringList>
#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>

class TSoundEffect {
public:
    static constexpr int kDeviceCount = 8;
    enum : uint8_t { StatePlayers = 0, StateFallback = 2 };

    // Players on the system's audio output.
    TSoundEffect();
    // Players made by 'factory' (not owned; it must outlive the object).
    explicit TSoundEffect(kv::SoundDeviceFactory &factory);
    ~TSoundEffect();
    TSoundEffect(const TSoundEffect &) = delete;
    TSoundEffect &operator=(const TSoundEffect &) = delete;

    // Appends a wave file as the next sound; with working players it is loaded
    // into the player of that index at once, and a file that is not a playable
    // wave file raises kv::Error. The name is appended also then, so the indexes
    // of later sounds do not shift, and that player stays silent. At most eight
    // sounds are held between two Clear calls: further Adds are ignored.
    void Add(const QString &fileName);
    // Plays sound 'index' (0-based) once or looped; nothing for an index that was
    // not added since the last Clear.
    void Play(int index, bool loop);
    // Loads a wave file into the first player (replacing the first sound) and
    // plays it once; nothing in the fallback mode. Raises like Add.
    void PlayTest(const QString &fileName);
    // Forgets the added names; the players keep their sounds until replaced.
    void Clear();
    // 0..100 (values outside are taken as the nearer end); applies from the next
    // Play or PlayTest.
    void SetVolume(int volume);
    void StopAll();

    // Player volume in hundredths of a decibel for a volume of 0..100:
    // 100 is full volume, 0 is -40 dB (quiet, not silent).
    static constexpr int BufferVolume(int volume) { return std::clamp(volume, 0, 100) * 40 - 4000; }

    // The player of a slot; null when it was never set up (fallback mode).
    kv::SoundDevice *Device(int index) const;

    QStringList Names;       // the sounds added since the last Clear; index = slot
    uint8_t State = StatePlayers; // decided at creation, never changes
    int32_t Volume = 80;

private:
    void createDevices(kv::SoundDeviceFactory &factory);

    std::array<std::unique_ptr<kv::SoundDevice>, kDeviceCount> Devices;
};
