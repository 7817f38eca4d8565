#pragma once
// A private scratch folder of one run of a program, "<prefix>XXXXXX" inside a
// parent folder, removed with everything in it when the run ends. Two runs never
// share one, and the folder of a run that was killed goes at the next start:
//
// Each folder holds a lock file ("run.lock") that its run keeps locked
// (flock, exclusive) until it ends; the kernel drops the lock however the process
// ends. The lock file is locked under a passing name and only then renamed into
// place, so a folder whose "run.lock" nobody holds belongs to a run that died,
// and a folder without one is still being made (and is left alone).
#include <QString>

namespace kv {

class RunFolder {
public:
    // The lock file inside every run's folder.
    static constexpr char LockName[] = "run.lock";

    // Removes the folders of dead runs with this prefix, then makes and locks a
    // fresh folder inside 'parent' (made when missing). Throws kv::Error when it
    // cannot.
    RunFolder(const QString &parent, const QString &prefix);
    // Removes the folder with everything in it.
    ~RunFolder();
    RunFolder(const RunFolder &) = delete;
    RunFolder &operator=(const RunFolder &) = delete;

    // The folder, ending in '/'.
    const QString &path() const { return m_path; }
    // Removes the folder now (once).
    void remove();

    // Removes every "<prefix>*" folder in 'parent' whose lock file nobody holds.
    static void removeDeadRuns(const QString &parent, const QString &prefix);

private:
    QString m_path;
    int m_lockFd = -1;
};

} // namespace kv
