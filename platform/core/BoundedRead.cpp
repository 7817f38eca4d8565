#include "platform/core/BoundedRead.h"

#include "platform/core/Error.h"

#include <QFile>

#include <algorithm>

namespace kv {

namespace {

Error tooLarge(const QFile &file, qint64 maxBytes)
{
    return Error(QStringLiteral("Cannot read \"%1\": it holds more than the %2 bytes such a file may have")
                     .arg(file.fileName())
                     .arg(maxBytes));
}

} // namespace

QByteArray readAllBounded(QFile &file, qint64 maxBytes)
{
    if (!file.isSequential() && file.size() - file.pos() > maxBytes)
        throw tooLarge(file, maxBytes);
    // Read in pieces up to one byte past the bound: a file that grows meanwhile, or
    // a device that never ends, stops there.
    QByteArray bytes;
    if (!file.isSequential())
        bytes.reserve(file.size() - file.pos());
    char piece[64 * 1024];
    for (;;) {
        const qint64 got = file.read(piece, std::min<qint64>(qint64(sizeof piece), maxBytes + 1 - bytes.size()));
        if (got < 0)
            throw Error(QStringLiteral("Cannot read \"%1\": %2").arg(file.fileName(), file.errorString()));
        if (got == 0)
            return bytes;
        bytes.append(piece, got);
        if (bytes.size() > maxBytes)
            throw tooLarge(file, maxBytes);
    }
}

} // namespace kv
