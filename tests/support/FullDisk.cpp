/*
 * Mounts a small tmpfs, fills it through one filler file and cuts that file back to leave a chosen
 * amount of room; the destructor detaches the mount only if it was made.
 */
#include "support/FullDisk.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace kvtest {

FullDisk::FullDisk(const QString &folder, qint64 bytes)
    : m_folder(folder)
{
    QDir().mkpath(folder);
    const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0755";
    if (::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                options.constData()) == 0) {
        m_mounted = true;
        return;
    }
    m_why = QStringLiteral("no small file system can be mounted here (%1); a full disk needs root")
                .arg(QString::fromLocal8Bit(std::strerror(errno)));
}

FullDisk::~FullDisk()
{
    // MNT_DETACH takes the folder out of the tree even while a file in it is still open.
    if (m_mounted)
        ::umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH);
}

void FullDisk::fill(qint64 left)
{
    const QByteArray filler = QFile::encodeName(m_folder + QStringLiteral("/.filler"));
    const int fd = ::open(filler.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    const QByteArray page(4096, 'f');
    // Starts from the length an earlier fill left behind, since O_APPEND adds to the same file.
    off_t size = ::lseek(fd, 0, SEEK_END);
    for (;;) {
        const ssize_t n = ::write(fd, page.constData(), size_t(page.size()));
        // A short write still counts towards size; the loop ends when nothing more fits.
        if (n <= 0)
            break;
        size += n;
    }
    // Whole pages back, so that exactly that much fits again.
    const off_t freed = std::min<off_t>(size, off_t((left + 4095) / 4096 * 4096));
    // With left = 5000, 9095 / 4096 gives 2 pages, so 8192 bytes are freed, capped at the filler's
    // size.
    if (freed > 0 && ::ftruncate(fd, size - freed) != 0) {
        // the disk just stays full
    }
    ::close(fd);
}

} // namespace kvtest
