#pragma once
// The player's background music: a list of music files played one after the
// other, in order or at random, moving on at the end of each track.
#include "platform/MusicPlayer.h"

#include <QString>
#include <QStringList>
#include <functional>

class TMusicList {
public:
    // 'player' is not owned. 'randomOrder' is asked at each change of track
    // (the setting may change while the music plays).
    TMusicList(kv::MusicDevice &player, std::function<bool()> randomOrder);

    QStringList MusicList;
    int MusicIndex = -1;

    // Takes the list and plays its first track (errors ignored).
    void Start(const QStringList &files);
    // The next track's path; "" for an empty list.
    QString NextMusicFile();
    // Opens and plays a file; false when that failed.
    bool PlayMusicFile(const QString &path);
    // Called at the end of a track: plays the next one.
    void MediaPlayerNotify();
    // The N key: goes on with the next track at once (nothing for a single file).
    void SkipTrack();

private:
    kv::MusicDevice &m_player;
    std::function<bool()> m_random;
};
