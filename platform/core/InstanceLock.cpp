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

TInstanceLock::Result TInstanceLock::TryAcquire()
{
    if (m_fd >= 0)
        return Result::Acquired;
    const QByteArray name = QFile::encodeName(m_path);
    const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return Result::Unavailable;
    int rc;
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        const int err = errno;
        ::close(fd);
        return err == EWOULDBLOCK ? Result::HeldElsewhere : Result::Unavailable;
    }
    m_fd = fd;
    return Result::Acquired;
}

void TInstanceLock::Release()
{
    if (m_fd >= 0) {
        ::close(m_fd); // closing the only descriptor drops the lock
        m_fd = -1;
    }
}
