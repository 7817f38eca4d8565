#include "engine/uProjectExtractor.h"

#include "platform/core/AtomicSave.h"
#include "platform/core/Error.h"

#include <QBuffer>
#include <QFile>
#include <QFileDevice>
#include <QFileInfo>
#include <QtEndian>

#include <algorithm>
#include <functional>
#include <limits>
#include <vector>

namespace {

// Read through a volatile so that the optimiser cannot fold the shifted marker
// into a constant: the shifted bytes must only ever exist at run time.
volatile unsigned char g_markerShift = 1;

constexpr qint64 kMaxEntrySize = std::numeric_limits<int32_t>::max();
constexpr qint64 kScanBlock = 64 * 1024;

QString cannotRead(const QString &path, const QString &why)
{
    return QStringLiteral("Cannot read \"%1\": %2").arg(path, why);
}

// A source that could not be read completely (as opposed to a target that could not
// be written).
class ReadFailure : public kv::Error {
public:
    using kv::Error::Error;
};

void writeAll(QIODevice &out, const char *data, qint64 size, const QString &target)
{
    if (out.write(data, size) != size)
        throw kv::Error(QStringLiteral("Cannot write \"%1\": %2").arg(target, out.errorString()));
}

void writeInt32(QIODevice &out, int32_t value, const QString &target)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    writeAll(out, bytes, 4, target);
}

// Copies exactly 'size' bytes from 'in' to 'out' in blocks of kContainerBlockSize.
// A read that ends early (the file shrank or failed) is an error, never a short entry.
void copyBytes(QFile &in, qint64 size, QIODevice &out, const QString &target)
{
    char block[kContainerBlockSize];
    qint64 left = size;
    while (left > 0) {
        const qint64 want = std::min<qint64>(left, kContainerBlockSize);
        const qint64 got = in.read(block, want);
        if (got != want)
            throw ReadFailure(cannotRead(in.fileName(), got < 0 ? in.errorString()
                                                               : QStringLiteral("the file ended early")));
        writeAll(out, block, got, target);
        left -= got;
    }
}

void openForReading(QFile &file)
{
    if (!file.open(QIODevice::ReadOnly))
        throw kv::Error(cannotRead(file.fileName(), file.errorString()));
}

bool readInt32(QFile &file, int32_t &value)
{
    char bytes[4];
    if (file.read(bytes, 4) != 4)
        return false;
    value = qFromLittleEndian<int32_t>(bytes);
    return true;
}

// Position of the first byte after the first marker in the open file, or -1.
// A partial match that breaks off is searched again from its next byte, so a marker
// right behind a stray copy of its own first byte is still found.
qint64 scanForMarker(QFile &file)
{
    const QByteArray marker = ContainerMarker();
    const auto searcher = std::boyer_moore_horspool_searcher(marker.cbegin(), marker.cend());
    QByteArray window; // the last marker-size - 1 bytes of the previous block, then the new block
    qint64 windowStart = 0; // file offset of window[0]
    if (!file.seek(0))
        return -1;
    for (;;) {
        const QByteArray block = file.read(kScanBlock);
        if (block.isEmpty())
            return -1;
        window += block;
        const auto hit = std::search(window.cbegin(), window.cend(), searcher);
        if (hit != window.cend())
            return windowStart + (hit - window.cbegin()) + kContainerMarkerSize;
        const qsizetype keep = std::min<qsizetype>(window.size(), kContainerMarkerSize - 1);
        windowStart += window.size() - keep;
        window = window.right(keep);
    }
}

enum class Located { None, Found, Damaged };

struct Header {
    qint64 offset = 0; // just after the marker
    int32_t count = 0;
    QString problem;
};

Located locate(QFile &file, Header &header)
{
    const qint64 at = scanForMarker(file);
    if (at < 0)
        return Located::None;
    header.offset = at;
    const qint64 rest = file.size() - at;
    if (!file.seek(at) || !readInt32(file, header.count)) {
        header.problem = QStringLiteral("it ends inside the entry count");
        return Located::Damaged;
    }
    // Every entry needs at least its 4-byte size.
    if (header.count < 0 || header.count > (rest - 4) / 4) {
        header.problem = QStringLiteral("its entry count %1 does not fit the file").arg(header.count);
        return Located::Damaged;
    }
    return Located::Found;
}

} // namespace

QByteArray ContainerMarker()
{
    const unsigned char shift = g_markerShift;
    QByteArray marker(kContainerMarkerSize, Qt::Uninitialized);
    for (int i = 0; i < kContainerMarkerSize; ++i)
        marker[i] = static_cast<char>(static_cast<unsigned char>(kContainerMarkerText[i]) + shift);
    return marker;
}

void WriteContainerFile(const QString &hostPath, const QString &target, const QStringList &files)
{
    if (files.size() > std::numeric_limits<int32_t>::max())
        throw kv::Error(QStringLiteral("Too many files for one container"));

    QFile host(hostPath);
    QFileDevice::Permissions permissions;
    if (!hostPath.isEmpty()) {
        openForReading(host);
        permissions = host.permissions() | QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    }

    kv::saveFileAtomically(target, [&](QIODevice &out) {
        if (host.isOpen()) {
            copyBytes(host, host.size(), out, target);
            if (auto *file = qobject_cast<QFileDevice *>(&out))
                file->setPermissions(permissions);
        }
        writeAll(out, ContainerMarker().constData(), kContainerMarkerSize, target);
        writeInt32(out, static_cast<int32_t>(files.size()), target);
        for (const QString &path : files) {
            QFile in(path);
            openForReading(in);
            const qint64 size = in.size();
            if (size > kMaxEntrySize)
                throw kv::Error(QStringLiteral("\"%1\" is too large to be packed (more than 2,147,483,647 bytes)")
                                    .arg(path));
            writeInt32(out, static_cast<int32_t>(size), target);
            copyBytes(in, size, out, target);
        }
    });
}

void AppendFiles(const QString &templatePath, const QString &target, const QStringList &files)
{
    QString host = templatePath;
    if (host.isEmpty() && QFileInfo::exists(target))
        host = target;
    WriteContainerFile(host, target, files);
}

bool FindMarker(const QString &path, qint64 &offset, int32_t &count)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    Header header;
    if (locate(file, header) != Located::Found)
        return false;
    offset = header.offset;
    count = header.count;
    return true;
}

namespace {

QString damagedMessage(const QString &containerPath, const QString &problem)
{
    return QStringLiteral("The data in \"%1\" is damaged: %2.").arg(containerPath, problem);
}

// Opens the container and walks the sizes of its first 'maxEntries' entries before
// anything is read from them. False when the file holds no container; kv::Error when
// the header or one of those sizes does not fit the file.
bool locateEntries(QFile &file, qsizetype maxEntries, qint64 &firstEntry, std::vector<int32_t> &sizes)
{
    const QString &path = file.fileName();
    if (!file.open(QIODevice::ReadOnly))
        return false;
    Header header;
    const Located where = locate(file, header);
    if (where == Located::None)
        return false;
    if (where == Located::Damaged)
        throw kv::Error(damagedMessage(path, header.problem));

    const qint64 fileSize = file.size();
    const qsizetype wanted = std::min<qsizetype>(header.count, std::max<qsizetype>(maxEntries, 0));
    sizes.clear();
    sizes.reserve(static_cast<size_t>(wanted));
    firstEntry = header.offset + 4;
    qint64 pos = firstEntry;
    for (qsizetype k = 0; k < wanted; ++k) {
        int32_t size = 0;
        if (!file.seek(pos) || !readInt32(file, size))
            throw kv::Error(damagedMessage(path, QStringLiteral("it ends inside the size of entry %1").arg(k + 1)));
        if (size < 0 || size > fileSize - pos - 4)
            throw kv::Error(damagedMessage(
                path, QStringLiteral("entry %1 claims %2 bytes, more than the file holds").arg(k + 1).arg(size)));
        sizes.push_back(size);
        pos += 4 + size;
    }
    return true;
}

} // namespace

bool ExtractFiles(const QString &containerPath, const QStringList &targets, bool durable)
{
    QFile file(containerPath);
    qint64 pos = 0;
    std::vector<int32_t> sizes;
    if (!locateEntries(file, targets.size(), pos, sizes))
        return false;

    for (size_t k = 0; k < sizes.size(); ++k) {
        const qint64 data = pos + 4;
        const int32_t size = sizes[k];
        pos = data + size;
        const QString &target = targets[static_cast<qsizetype>(k)];
        if (target.isEmpty())
            continue;
        if (!file.seek(data))
            throw kv::Error(cannotRead(containerPath, file.errorString()));
        try {
            if (durable) {
                kv::saveFileAtomically(target, [&](QIODevice &out) { copyBytes(file, size, out, target); });
            } else {
                QFile out(target);
                if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
                    continue;
                try {
                    copyBytes(file, size, out, target);
                } catch (...) {
                    out.remove();
                    throw;
                }
            }
        } catch (const ReadFailure &) {
            throw; // the container changed or failed under us
        } catch (const kv::Error &) {
            // A target that cannot be created or written is passed over.
        }
    }
    return true;
}

namespace {

void checkEntries(const QList<QByteArray> &entries, const QString &target)
{
    if (entries.size() > std::numeric_limits<int32_t>::max())
        throw kv::Error(QStringLiteral("Too many entries for one container"));
    for (const QByteArray &entry : entries)
        if (entry.size() > kMaxEntrySize)
            throw kv::Error(target.isEmpty()
                                ? QStringLiteral("A container entry is too large (more than 2,147,483,647 bytes)")
                                : QStringLiteral("An entry of \"%1\" is too large (more than 2,147,483,647 bytes)")
                                      .arg(target));
}

void writeEntries(QIODevice &out, const QList<QByteArray> &entries, const QString &target)
{
    writeAll(out, ContainerMarker().constData(), kContainerMarkerSize, target);
    writeInt32(out, static_cast<int32_t>(entries.size()), target);
    for (const QByteArray &entry : entries) {
        writeInt32(out, static_cast<int32_t>(entry.size()), target);
        writeAll(out, entry.constData(), entry.size(), target);
    }
}

} // namespace

void WriteContainerEntries(const QString &target, const QList<QByteArray> &entries)
{
    checkEntries(entries, target);
    kv::saveFileAtomically(target, [&](QIODevice &out) { writeEntries(out, entries, target); });
}

QByteArray ContainerBytes(const QList<QByteArray> &entries)
{
    checkEntries(entries, QString());
    qint64 total = kContainerMarkerSize + 4;
    for (const QByteArray &entry : entries)
        total += 4 + entry.size();
    QByteArray bytes;
    bytes.reserve(total);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    writeEntries(buffer, entries, QStringLiteral("memory"));
    return bytes;
}

std::optional<QList<QByteArray>> ReadContainerEntries(const QString &path, qsizetype maxEntries)
{
    QFile file(path);
    qint64 pos = 0;
    std::vector<int32_t> sizes;
    if (!locateEntries(file, maxEntries, pos, sizes))
        return std::nullopt;
    QList<QByteArray> entries;
    entries.reserve(static_cast<qsizetype>(sizes.size()));
    for (const int32_t size : sizes) {
        if (!file.seek(pos + 4))
            throw kv::Error(cannotRead(path, file.errorString()));
        QByteArray entry = file.read(size);
        if (entry.size() != size)
            throw kv::Error(cannotRead(path, entry.size() < size && file.error() == QFileDevice::NoError
                                                 ? QStringLiteral("the file ended early")
                                                 : file.errorString()));
        entries << entry;
        pos += 4 + size;
    }
    return entries;
}
