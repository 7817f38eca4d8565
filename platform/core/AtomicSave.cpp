#include "platform/core/AtomicSave.h"

#include "platform/core/Error.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace kv {

Error cannotWrite(const QString &path, const QString &why)
{
    return Error(QStringLiteral("Cannot write \"%1\": %2").arg(path, why));
}

namespace {

// The system's reason for a failed write to 'dev'. When the disk took only part of
// a block, Qt keeps the rest buffered and names no reason; pushing the rest once
// more meets the failure again, and this time the system names it.
QString reasonOf(QIODevice &dev)
{
    if (auto *file = qobject_cast<QFileDevice *>(&dev))
        file->flush();
    return dev.errorString();
}

} // namespace

Error writeError(const QString &path, QIODevice &dev)
{
    return cannotWrite(path, reasonOf(dev));
}

qint64 SaveFile::writeData(const char *data, qint64 len)
{
    qint64 done = 0;
    while (done < len) {
        const qint64 n = QSaveFile::writeData(data + done, len - done);
        if (n <= 0)
            return -1; // the failure that stopped it is this file's error now
        done += n;
    }
    return done;
}

void commitSave(QSaveFile &file)
{
    const QString path = file.fileName();
    // QSaveFile::commit() renames even when its last flush failed, so every byte
    // goes to the disk and is checked before.
    if (!file.flush() || file.error() != QFileDevice::NoError) {
        const QString why = reasonOf(file);
        file.cancelWriting();
        throw cannotWrite(path, why);
    }
    const int fd = file.handle();
    int synced = 0;
    do
        synced = fd >= 0 ? ::fsync(fd) : 0;
    while (synced != 0 && errno == EINTR);
    if (synced != 0) {
        const QString why = QString::fromLocal8Bit(std::strerror(errno));
        file.cancelWriting();
        throw cannotWrite(path, why);
    }
    if (!file.commit())
        throw cannotWrite(path, file.errorString());
}

void saveFileAtomically(const QString &path, const std::function<void(QIODevice &)> &writer)
{
    SaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw cannotWrite(path, file.errorString());
    try {
        writer(file);
    } catch (...) {
        file.cancelWriting();
        throw;
    }
    commitSave(file);
}

void saveFileAtomically(const QString &path, const QByteArray &data)
{
    saveFileAtomically(path, [&](QIODevice &dev) {
        if (dev.write(data) != data.size())
            throw writeError(path, dev);
    });
}

} // namespace kv
