/*
 * Plays a list of music files on a device handed in by reference. Start resets the list and
 * playNext opens candidates until one plays; after that the device's callbacks drive it, the end
 * of a track through MediaPlayerNotify and an error straight into playNext. Exceptions thrown
 * while opening, closing or pausing are swallowed here.
 */
#include "player/uMusicList.h"

#include "engine/uRandom.h"

TMusicList::TMusicList(kv::MusicDevice &player, std::function<bool()> randomOrder)
    : m_player(player), m_random(std::move(randomOrder))
{
    m_player.setOnEnd([this] { MediaPlayerNotify(); });
    m_player.setOnError([this](const QString &) {
        // A track that fails while it plays is skipped, but a list whose every
        // file fails is not tried round and round.
        if (++m_failures < MusicList.size())
            playNext();
    });
}

TMusicList::~TMusicList()
{
    // Both callbacks capture this, and the device may outlive the list, so they are taken off
    // first.
    m_player.setOnEnd(nullptr);
    m_player.setOnError(nullptr);
}

void TMusicList::playNext()
{
    for (qsizetype tries = 0; tries < MusicList.size(); ++tries)
        if (PlayMusicFile(NextMusicFile()))
            return;
}

void TMusicList::Start(const QStringList &files)
{
    MusicIndex = -1;
    MusicList = files;
    m_failures = 0;
    playNext();
}

QString TMusicList::NextMusicFile()
{
    const int n = int(MusicList.size());
    if (n == 0)
        return QString();
    if (n == 1) {
        MusicIndex = 0;
        return MusicList.first();
    }
    if (m_random && m_random()) {
        // Draws again until the pick differs from the current track; with n below 2 this could not
        // end, hence the single-file case above.
        int pick = MusicIndex;
        while (pick == MusicIndex)
            pick = Random(n);
        MusicIndex = pick;
    } else {
        // From -1 this gives 0; at the last of three files (2 + 1) % 3 wraps to 0.
        MusicIndex = (MusicIndex + 1) % n;
        if (MusicIndex < 0)
            MusicIndex = 0;
    }
    return MusicList.at(MusicIndex);
}

bool TMusicList::PlayMusicFile(const QString &path)
{
    try {
        m_player.open(path);
        m_player.play();
        return true;
    } catch (...) {
        return false;
    }
}

void TMusicList::MediaPlayerNotify()
{
    try {
        if (m_player.position() >= m_player.length()) {
            // A track played to its end breaks the run of failures.
            m_failures = 0;
            m_player.close();
            playNext();
        }
    } catch (...) {
    }
}

void TMusicList::SkipTrack()
{
    if (MusicList.size() < 2)
        return;
    try {
        m_player.close();
    } catch (...) {
    }
    playNext();
}

void TMusicList::PauseOrResume()
{
    try {
        if (m_player.mode() == kv::MusicMode::Playing)
            m_player.pause();
        else if (m_player.mode() == kv::MusicMode::Paused)
            m_player.resume();
    } catch (...) {
    }
}

void TMusicList::Stop()
{
    m_player.setOnEnd(nullptr);
    m_player.setOnError(nullptr);
    try {
        m_player.close();
    } catch (...) {
    }
}
