#include "platform/core/AtomicSave.h"

#include "platform/core/Error.h"

#include <QSaveFile>

namespace kv {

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
            throw Error(QStringLiteral("Cannot write \"%1\": %2").arg(path, dev.errorString()));
    });
}

} // namespace kv
