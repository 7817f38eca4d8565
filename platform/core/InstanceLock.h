#pragma once
// The single-instance guard of the screensavers: an exclusive lock on a file in
// the private per-user temporary folder. The kernel drops the lock when the
// holding process ends, however it ends, so a crashed instance never blocks
// later starts.
#include <QString>

class TInstanceLock {
public:
    // The lock file of the screensaver ("KVScreenSaverSemaphore.lock" in kv::tempDir()).
    static QString DefaultPath();

    explicit TInstanceLock(QString path = DefaultPath());
    ~TInstanceLock();
    TInstanceLock(const TInstanceLock &) = delete;
    TInstanceLock &operator=(const TInstanceLock &) = delete;

    enum class Result {
        Acquired,     // this process now holds the guard
        HeldElsewhere, // another instance runs
        Unavailable,   // the lock file could not be made; the start goes on unguarded
    };
    Result TryAcquire();
    // Asks whether another instance holds the guard without taking it: a shared
    // look that two probing processes never refuse each other (a preview waiting
    // for its window must not end because another one looked at the same moment).
    // Acquired means free.
    Result Probe() const;
    bool Held() const { return m_fd >= 0; }
    void Release();

private:
    QString m_path;
    int m_fd = -1;
};
