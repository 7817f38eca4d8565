/*
 * Makes a scratch directory that belongs to one run and clears those whose runs have ended. The
 * constructor first sweeps the parent, then creates its own directory and takes a lock on a file
 * inside it, keeping the open descriptor in m_lockFd. That descriptor holds the lock which other
 * runs' sweeps test, and it also tells remove() whether there is still something to delete.
 */
#include "platform/core/RunFolder.h"

#include "platform/core/Error.h"
#include "platform/core/FilePaths.h"
#include "platform/core/Folders.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace kv {
namespace {

// Does not wait: a lock held elsewhere gives a nonzero result at once, and only a call interrupted
// by a signal is tried again.
int lockExclusive(int fd)
{
    int rc;
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    return rc;
}

QString lockName()
{
    return QString::fromLatin1(RunFolder::LockName);
}

} // namespace

void RunFolder::removeDeadRuns(const QString &parent, const QString &prefix)
{
    const QDir dir(parent);
    const QStringList runs =
        dir.entryList({prefix + u'*'}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks | QDir::Hidden);
    for (const QString &run : runs) {
        const QString folder = dir.filePath(run);
        // A run's lock file appears only once it is locked (it is renamed into
        // place), so a folder without one is still being made and stays.
        const QByteArray lock = QFile::encodeName(folder + u'/' + lockName());
        const int fd = ::open(lock.constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0)
            continue;
        // flock locks belong to the open file, not to the process, so a folder held by another
        // RunFolder of this same process is refused here too.
        if (lockExclusive(fd) == 0)
            QDir(folder).removeRecursively();
        ::close(fd);
    }
}

RunFolder::RunFolder(const QString &parent, const QString &prefix)
{
    const QString root = includeTrailingSeparator(parent);
    ensureFolder(root);
    removeDeadRuns(root, prefix);

    // mkdtemp writes the chosen name over the X's in this buffer, which is why the path is read
    // back from it.
    QByteArray pattern = QFile::encodeName(root + prefix + QStringLiteral("XXXXXX"));
    if (!::mkdtemp(pattern.data()))
        throw Error(QStringLiteral("Cannot make a scratch folder in \"%1\"").arg(root));
    m_path = QFile::decodeName(pattern) + u'/';

    // Locked under a passing name, then renamed: whoever sees the lock file sees it held.
    const QByteArray passing = QFile::encodeName(m_path + u'.' + lockName() + QStringLiteral(".new"));
    const QByteArray lock = QFile::encodeName(m_path + lockName());
    const int fd = ::open(passing.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0 || lockExclusive(fd) != 0 || ::rename(passing.constData(), lock.constData()) != 0) {
        if (fd >= 0)
            ::close(fd);
        // A constructor that throws gets no destructor call, so the new folder is removed here.
        QDir(m_path).removeRecursively();
        throw Error(QStringLiteral("Cannot lock the scratch folder \"%1\"").arg(m_path));
    }
    m_lockFd = fd;
}

RunFolder::~RunFolder()
{
    remove();
}

void RunFolder::remove()
{
    if (m_lockFd < 0)
        return;
    // The lock is still held while the files go, and the descriptor is closed last.
    QDir(m_path).removeRecursively();
    ::close(m_lockFd);
    m_lockFd = -1;
}

} // namespace kv
