/*
 * Holds a flock() lock for as long as its descriptor stays open; m_fd is the whole state, and -1
 * means not held. TryAcquire() keeps the descriptor of an exclusive lock, Probe() closes its
 * shared one at once, and the lock file itself is never removed.
 */
#include "platform/core/InstanceLock.h"

#include "platform/core/Folders.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

QString TInstanceLock::DefaultPath()
{
    return kv::tempDir() + QStringLiteral("KVScreenSaverSemaphore.lock");
}

TInstanceLock::TInstanceLock(QString path) : m_path(std::move(path)) {}

TInstanceLock::~TInstanceLock()
{
    Release();
}

namespace {

// Opens the lock file and takes 'mode' without waiting; the descriptor (or -1) goes
// to 'fd'.
TInstanceLock::Result lockFile(const QString &path, int mode, int &fd)
{
    fd = -1;
    const QByteArray name = QFile::encodeName(path);
    const int f = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (f < 0)
        return TInstanceLock::Result::Unavailable;
    int rc;
    do {
        rc = ::flock(f, mode | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        // Saved first, because close() may overwrite errno.
        const int err = errno;
        ::close(f);
        return err == EWOULDBLOCK ? TInstanceLock::Result::HeldElsewhere : TInstanceLock::Result::Unavailable;
    }
    fd = f;
    return TInstanceLock::Result::Acquired;
}

} // namespace

TInstanceLock::Result TInstanceLock::TryAcquire()
{
    if (m_fd >= 0)
        return Result::Acquired;
    return lockFile(m_path, LOCK_EX, m_fd);
}

TInstanceLock::Result TInstanceLock::Probe() const
{
    // A flock() lock belongs to the opened file, not the process: a second open here would collide
    // with our own exclusive lock and report HeldElsewhere.
    if (m_fd >= 0)
        return Result::Acquired;
    int fd = -1;
    const Result r = lockFile(m_path, LOCK_SH, fd);
    if (fd >= 0)
        ::close(fd);
    return r;
}

void TInstanceLock::Release()
{
    if (m_fd >= 0) {
        ::close(m_fd); // closing the only descriptor drops the lock
        m_fd = -1;
    }
}
