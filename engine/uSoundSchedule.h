#pragma once
// The schedule of a living picture's sound effects in the player: which slot is
// enabled, when each sound plays next.
//   mode 0: looped, started once when the picture comes up;
//   mode 1: once at random intervals between MinDelay and MaxDelay seconds;
//   mode 2: once every MinDelay seconds.
#include <array>
#include <cstdint>
#include <functional>
#include <QString>

class TProject;
class TSoundEffect;

struct TSoundState {
    bool Enabled = false;  // the slot's file exists and was loaded
    bool Started = false;  // a looped sound was started
    int64_t StartTick = 0; // ms tick at which the slot's interval began
    int64_t Interval = 0;  // seconds until the next play (modes 1 and 2)
};

// A random whole number from a up to but not including b (a itself when a = b;
// from b up to but not including a when a > b), from the program's generator.
int RandomRange(int a, int b);

class TSoundSchedule {
public:
    // Shortest interval between two plays of one slot, in seconds: a stored
    // interval of 0 would otherwise replay the sound on every frame.
    static constexpr int64_t kMinIntervalSeconds = 1;

    std::array<TSoundState, 8> SoundStates{};
    // Where a slot's stored file name is looked for; unset, the shared sounds
    // folder's rule (TProject::GetSoundPath). A file that is not there leaves the
    // slot silent.
    std::function<QString(const QString &storedName)> ResolveSoundPath;

    // Forgets the players' files, then loads every used slot of the project into
    // the player of the same index; a missing or unplayable file leaves that slot
    // (and only that slot) silent.
    void LoadSounds(TSoundEffect &effects, const TProject &project);
    // Plays what is due; called every frame while sound is on and once after
    // each picture load. Errors end the pass silently.
    void ScheduleSounds(TSoundEffect &effects, const TProject &project);
    // Stops every player and forgets their files.
    void StopSounds(TSoundEffect &effects);
};
