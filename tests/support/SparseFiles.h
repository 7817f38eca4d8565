#pragma once
// Huge files that take no room: the given bytes at the start, then nothing (zeros
// that the file system does not store) up to the full size. For readers facing a
// length field that the file is large enough to hold. And the peak memory of the
// test process, to see that such a file was refused before it was read.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <sys/resource.h>
#include <sys/stat.h>

namespace kvtest {

// Writes 'head' to 'path' and extends the file to 'size' bytes without writing them.
// False when the file cannot be made so here (no sparse files on this file system):
// the caller skips its test.
inline bool writeSparseFile(const QString &path, const QByteArray &head, qint64 size)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(head) != head.size() || !f.resize(size))
        return false;
    f.close();
    struct stat st {};
    // Blocks of 512 bytes: the head and a little more, not the size.
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && st.st_size == size &&
           st.st_blocks * 512 < head.size() + (qint64(1) << 20);
}

// The most memory (resident) this process has held so far, in bytes.
inline qint64 peakMemory()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return qint64(usage.ru_maxrss) * 1024;
}

} // namespace kvtest
