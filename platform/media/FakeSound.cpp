/*
 * Imitates playback with plain state changes and logs, so time moves only when a test says so.
 * Sound players append events to the list of the factory that made them, marked with their
 * creation index. The music player keeps its own log and state: open() leaves it stopped, play()
 * starts it, and advance(), finishTrack() or failPlayback() stand for what real playback would do
 * by itself.
 */
#include "platform/media/FakeSound.h"

#include "platform/core/Error.h"
#include "platform/core/FilePaths.h"

#include <algorithm>

namespace kv {

// ---------------------------------------------------------------------------
// Sound players

FakeSoundDevice::FakeSoundDevice(FakeSoundFactory &factory, int index, bool initialised)
    : m_factory(factory), m_index(index), m_initialised(initialised)
{
}

FakeSoundDevice::~FakeSoundDevice()
{
    // The slot is nulled, not erased, so the other players keep their indices and createDevice()
    // never gives out a used one.
    m_factory.m_devices[size_t(m_index)] = nullptr;
}

void FakeSoundDevice::load(const QString &path)
{
    // The old sound is dropped and the attempt logged before the check, so a failed load leaves
    // the player empty and a following play() does nothing.
    m_playing = false;
    m_file.clear();
    m_factory.events.push_back({m_index, QStringLiteral("load"), path, 0, false});
    if (m_factory.unloadable.contains(path))
        throw Error(QStringLiteral("\"%1\" is not a playable WAV file.").arg(path));
    m_file = path;
}

void FakeSoundDevice::setVolume(int hundredthsDb)
{
    m_volume = std::clamp(hundredthsDb, kSoundVolumeMin, kSoundVolumeMax);
    m_factory.events.push_back({m_index, QStringLiteral("volume"), QString(), m_volume, false});
}

void FakeSoundDevice::play(bool loop)
{
    if (m_file.isEmpty())
        return;
    m_playing = true;
    m_loop = loop;
    m_factory.events.push_back({m_index, QStringLiteral("play"), m_file, m_volume, loop});
}

void FakeSoundDevice::stop()
{
    m_playing = false;
    m_factory.events.push_back({m_index, QStringLiteral("stop"), QString(), 0, false});
}

std::unique_ptr<SoundDevice> FakeSoundFactory::createDevice()
{
    const int index = int(m_devices.size());
    // With failFrom 2, players 0 and 1 count as initialised and those from 2 on do not, though
    // they are still created.
    const bool ok = failFrom < 0 || index < failFrom;
    auto device = std::make_unique<FakeSoundDevice>(*this, index, ok);
    m_devices.push_back(device.get());
    return device;
}

FakeSoundDevice *FakeSoundFactory::device(int index) const
{
    return index >= 0 && index < int(m_devices.size()) ? m_devices[size_t(index)] : nullptr;
}

QStringList FakeSoundFactory::plays() const
{
    QStringList out;
    for (const Event &e : events)
        if (e.action == QLatin1String("play"))
            out << QStringLiteral("%1:%2%3").arg(e.device).arg(extractFileName(e.file),
                                                              e.loop ? QStringLiteral(":loop") : QString());
    return out;
}

// ---------------------------------------------------------------------------
// Music player

void FakeMusicPlayer::open(const QString &path)
{
    // Closing first means a failed open leaves no track behind, only the error text.
    close();
    log << QStringLiteral("open ") + path;
    m_lastError.clear();
    if (unplayable.contains(path)) {
        m_lastError = QStringLiteral("the file format is not supported");
        throw Error(QStringLiteral("The music file \"%1\" cannot be played: %2").arg(path, m_lastError));
    }
    m_path = path;
    m_mode = MusicMode::Stopped;
    m_position = 0;
    m_length = lengths.value(path, defaultLength);
}

void FakeMusicPlayer::close()
{
    if (m_mode == MusicMode::NotOpen)
        return;
    log << QStringLiteral("close");
    m_mode = MusicMode::NotOpen;
    m_path.clear();
    m_position = m_length = 0;
}

void FakeMusicPlayer::play()
{
    log << QStringLiteral("play");
    if (m_mode == MusicMode::NotOpen)
        throw Error(QStringLiteral("No music file is open."));
    // A track that ran to its end starts over; a paused one goes on from its position.
    if (m_position >= m_length)
        m_position = 0;
    m_mode = MusicMode::Playing;
}

void FakeMusicPlayer::pause()
{
    log << QStringLiteral("pause");
    if (m_mode == MusicMode::Playing)
        m_mode = MusicMode::Paused;
}

void FakeMusicPlayer::resume()
{
    log << QStringLiteral("resume");
    if (m_mode == MusicMode::Paused)
        m_mode = MusicMode::Playing;
}

void FakeMusicPlayer::stop()
{
    log << QStringLiteral("stop");
    if (m_mode == MusicMode::NotOpen)
        return;
    m_mode = MusicMode::Stopped;
    m_position = 0;
}

void FakeMusicPlayer::advance(qint64 ms)
{
    if (m_mode != MusicMode::Playing)
        return;
    // At 900 of 1000 ms, advancing by 100 or more ends the track, and the surplus is dropped.
    if (m_position + ms >= m_length)
        finishTrack();
    else
        m_position += ms;
}

void FakeMusicPlayer::finishTrack()
{
    if (m_mode != MusicMode::Playing)
        return;
    // The state is final before the callback runs, so a callback that opens and plays the next
    // track does not get its changes overwritten.
    m_position = m_length;
    m_mode = MusicMode::Stopped;
    notifyEnd();
}

void FakeMusicPlayer::failPlayback(const QString &message)
{
    // A paused track can fail too; the position stays where the failure struck.
    if (m_mode != MusicMode::Playing && m_mode != MusicMode::Paused)
        return;
    m_mode = MusicMode::Stopped;
    m_lastError = message;
    notifyError(message);
}

} // namespace kv
