#pragma once
// The player's background music: a list of music files played one after the
// other, in order or at random, moving on at the end of each track.
#include "platform/media/MusicPlayer.h"

#include <QString>
#include <QStringList>
#include <functional>

class TMusicList {
public:
    // 'player' is not owned. 'randomOrder' is asked at each change of track
    // (the setting may change while the music plays).
    TMusicList(kv::MusicDevice &player, std::function<bool()> randomOrder);
    ~TMusicList();
    TMusicList(const TMusicList &) = delete;
    TMusicList &operator=(const TMusicList &) = delete;

    QStringList MusicList;
    int MusicIndex = -1;

    // Takes the list and plays its first track. A file that cannot be played is
    // skipped; when no file of the list plays, the music stops after one cycle.
    void Start(const QStringList &files);
    // The next track's path; "" for an empty list.
    QString NextMusicFile();
    // Opens and plays a file; false when that failed.
    bool PlayMusicFile(const QString &path);
    // Called at the end of a track: plays the next one.
    void MediaPlayerNotify();
    // The N key: goes on with the next track at once (nothing for a single file).
    void SkipTrack();
    // The C key: pauses playing music, resumes paused music, else nothing.
    void PauseOrResume();
    // Ends the music (the window closes).
    void Stop();

private:
    // Plays the next playable track, trying each file of the list at most once.
    void playNext();

    kv::MusicDevice &m_player;
    int m_failures = 0; // tracks in a row that failed while playing
    std::function<bool()> m_random;
};
