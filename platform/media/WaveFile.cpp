/*
 * Accepts a path as a wave file by narrowing in steps: the path is examined with stat, opened
 * without blocking, examined again through the descriptor, and then its first bytes are compared.
 * openWaveFile does this work and reports a refusal by throwing, while isWaveFile runs the same
 * steps on a temporary file and turns the throw into false. A file that passes is left open for
 * the caller; one that fails a check after opening is closed before the throw.
 */
#include "platform/media/WaveFile.h"

#include "platform/core/Error.h"

#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kv {

namespace {

[[noreturn]] void cannotOpen(const QString &path, int error)
{
    throw Error(QStringLiteral("The sound file \"%1\" cannot be opened: %2").arg(path, qt_error_string(error)));
}

} // namespace

QString notWaveMessage(const QString &path, const QString &why)
{
    return QStringLiteral("\"%1\" is not a playable WAV file: %2.").arg(QFileInfo(path).fileName(), why);
}

void openWaveFile(QFile &file, const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    const QString notRegular = QStringLiteral("it is not a regular file");

    // Look before opening: opening a device can have effects of its own, and
    // opening a FIFO waits for a writer.
    struct stat st {};
    if (::stat(native.constData(), &st) != 0)
        cannotOpen(path, errno);
    if (!S_ISREG(st.st_mode))
        throw Error(notWaveMessage(path, notRegular));

    // Non-blocking, so that a FIFO put in the file's place meanwhile cannot hold
    // us; what was opened is checked again.
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        cannotOpen(path, errno);
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw Error(notWaveMessage(path, notRegular));
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);

    file.setFileName(path);
    // Until this open succeeds the descriptor is still ours, so the failure branch closes it by
    // hand.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        throw Error(QStringLiteral("The sound file \"%1\" cannot be opened: %2").arg(path, file.errorString()));
    }
    char header[kWaveHeaderSize];
    const qint64 got = file.read(header, kWaveHeaderSize);
    if (got < 0) {
        // Taken before close(), which clears the error text.
        const QString why = file.errorString();
        file.close();
        throw Error(QStringLiteral("The sound file \"%1\" cannot be read: %2").arg(path, why));
    }
    // A short file fails on the length first, so the comparisons look only at bytes that were
    // filled. Bytes 4 to 7, the size, are not examined.
    if (got != kWaveHeaderSize || std::memcmp(header, "RIFF", 4) != 0 || std::memcmp(header + 8, "WAVE", 4) != 0) {
        file.close();
        throw Error(notWaveMessage(path, QStringLiteral("no RIFF/WAVE header")));
    }
}

bool isWaveFile(const QString &path)
{
    try {
        QFile file;
        openWaveFile(file, path);
        return true;
    } catch (const Error &) {
        return false;
    }
}

} // namespace kv
