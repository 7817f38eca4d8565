#include "player/uMusicList.h"

#include "engine/uRandom.h"

TMusicList::TMusicList(kv::MusicDevice &player, std::function<bool()> randomOrder)
    : m_player(player), m_random(std::move(randomOrder))
{
    m_player.setOnEnd([this] { MediaPlayerNotify(); });
}

void TMusicList::Start(const QStringList &files)
{
    MusicIndex = -1;
    MusicList = files;
    if (!MusicList.isEmpty())
        PlayMusicFile(NextMusicFile());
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
        int pick = MusicIndex;
        while (pick == MusicIndex)
            pick = Random(n);
        MusicIndex = pick;
    } else {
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
            m_player.close();
            PlayMusicFile(NextMusicFile());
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
    PlayMusicFile(NextMusicFile());
}
