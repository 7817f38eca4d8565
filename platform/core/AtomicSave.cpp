#include "platform/core/AtomicSave.h"

#include "platform/core/Error.h"

#include <QSaveFile>

namespace kv {

Error writeError(const QString &path, QIODevice &dev)
{
    // A buffered file reports the system's reason only once it tries to write its buffer.
    if (auto *file = qobject_cast<QFileDevice *>(&dev))
        file->flush();
    return Error(QStringLiteral("Cannot write \"%1\": %2").arg(path, dev.errorString()));
}

void saveFileAtomically(const QString &path, const std::function<void(QIODevice &)> &writer)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw Error(QStringLiteral("Cannot write \"%1\": %2").arg(path, file.errorString()));
    try {
        writer(file);
    } catch (...) {
        file.cancelWriting();
        throw;
    }
    if (!file.commit())
        throw Error(QStringLiteral("Cannot write \"%1\": %2").arg(path, file.errorString()));
}

void saveFileAtomically(const QString &path, const QByteArray &data)
{
    saveFileAtomically(path, [&](QIODevice &dev) {
        if (dev.write(data) != data.size())
            throw writeError(path, dev);
    });
}

} // namespace kv
