#pragma once
// The data an exported standalone screensaver carries behind its own bytes: a
// container whose entry 1 is the project and whose entries 2 and on are the sound
// files of the project's used sound slots, in slot order.
//
// The entries are extracted into a folder of their own inside the private per-user
// temporary folder, "solo-XXXXXX" (so that two copies never share a file), as
// "~KVTemp.KVP" and "~KVSnd2.wav" to "~KVSnd9.wav"; the folder goes when its owner
// ends, and the folder of a run that was killed goes at the next start
// (kv::RunFolder).
#include <QString>
#include <memory>

class TProject;
namespace kv {
class RunFolder;
}

// At most the project and one sound per slot are read; further entries are not.
inline constexpr int kSoloMaxEntries = 9;

class TSoloScratch {
public:
    // Removes the folders of runs that were killed, then makes the folder;
    // kv::Error when it cannot be made.
    TSoloScratch();
    ~TSoloScratch();
    TSoloScratch(const TSoloScratch &) = delete;
    TSoloScratch &operator=(const TSoloScratch &) = delete;

    // The folder, ending in '/'.
    QString Folder() const;
    // Where entry 1 goes: "~KVTemp.KVP".
    QString ProjectPath() const;
    // Where entry 'entry' (2..9) goes: "~KVSnd<entry>.wav".
    QString SoundPath(int entry) const;
    // Removes the folder with everything in it (also done by the destructor).
    void Remove();

private:
    std::unique_ptr<kv::RunFolder> m_dir;
};

enum class TSoloExtract {
    Done,        // the entries were written
    NoContainer, // the file carries no container
};

// Extracts entry 1 (and, with 'withSounds', entries 2 to 9 as far as the
// container holds them) into 'scratch'. 'entryCount' is the count the container
// states. Throws kv::Error, writing nothing, when the container is damaged.
TSoloExtract ExtractSoloData(const QString &ownFile, const TSoloScratch &scratch, bool withSounds,
                             int &entryCount);

// Points every used sound slot of 'project' at its extracted file: slot i takes
// entry i + 2 when the container holds it (a file that could not be written then
// leaves only that slot silent); the slots beyond the container's entries lose
// their file name.
void AssignSlotFiles(TProject &project, const TSoloScratch &scratch, int entryCount);
