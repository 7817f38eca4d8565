#include "engine/uProjectExtractor.h"

#include "platform/core/AtomicSave.h"
#include "platform/core/Error.h"

#include <QBuffer>
#include <QFile>
#include <QFileDevice>
#include <QFileInfo>
#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <elf.h>
#include <functional>
#include <limits>
#include <vector>

namespace {

// Read through a volatile so that the optimiser cannot fold the shifted marker
// into a constant: the shifted bytes must only ever exist at run time.
volatile unsigned char g_markerShift = 1;

constexpr qint64 kMaxEntrySize = std::numeric_limits<int32_t>::max();
// The marker search reads, and the extraction copies, in pieces of this size.
constexpr qint64 kScanBlock = 1024 * 1024;
constexpr qint64 kExtractBlock = 1024 * 1024;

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
        throw kv::writeError(target, out);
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

// The end of 'window' in 'file' (clamped to the file), or -1 when the window does
// not start inside the file.
qint64 windowEnd(const QFile &file, const FileWindow &window)
{
    const qint64 fileSize = file.size();
    if (window.offset < 0 || window.offset > fileSize)
        return -1;
    if (window.size < 0 || window.size > fileSize - window.offset)
        return fileSize;
    return window.offset + window.size;
}

// The first complete marker in [begin, end), or nullptr. A partial match that breaks
// off is tried again from its next byte, so a marker right behind a stray copy of
// its own first byte is still found.
const char *findMarkerIn(const char *begin, const char *end, const QByteArray &marker)
{
    const char *p = begin;
    while (end - p >= kContainerMarkerSize) {
        p = static_cast<const char *>(std::memchr(p, marker[0], size_t(end - p) - (kContainerMarkerSize - 1)));
        if (!p)
            return nullptr;
        if (std::memcmp(p, marker.constData(), kContainerMarkerSize) == 0)
            return p;
        ++p;
    }
    return nullptr;
}

// Position of the first byte after the first marker that lies wholly in [from, to)
// of the open file, or -1.
qint64 scanForMarker(QFile &file, qint64 from, qint64 to)
{
    const QByteArray marker = ContainerMarker();
    constexpr qsizetype carry = kContainerMarkerSize - 1;
    if (to - from < kContainerMarkerSize || !file.seek(from))
        return -1;
    const qint64 piece = std::min<qint64>(kScanBlock, to - from); // small files need no large buffer
    QByteArray buffer(piece + carry, Qt::Uninitialized);
    char *const data = buffer.data();
    qsizetype kept = 0; // bytes of the previous piece carried to the front of the buffer
    qint64 next = from; // file offset of the next byte to read
    while (next < to) {
        const qint64 got = file.read(data + kept, std::min<qint64>(piece, to - next));
        if (got <= 0)
            return -1;
        next += got;
        const char *end = data + kept + got;
        if (const char *hit = findMarkerIn(data, end, marker))
            return next - (end - hit) + kContainerMarkerSize;
        const qsizetype keep = std::min<qsizetype>(kept + got, carry);
        std::memmove(data, end - keep, size_t(keep));
        kept = keep;
    }
    return -1;
}

enum class Located { None, Found, Damaged };

struct Header {
    qint64 offset = 0; // just after the marker
    qint64 end = 0;    // the end of the window the container must lie in
    int32_t count = 0;
    QString problem;
    QString holder; // "the file", or its window, in messages
};

// The first container wholly inside 'window' of the open file.
Located locate(QFile &file, const FileWindow &window, Header &header)
{
    header.end = windowEnd(file, window);
    if (header.end < 0)
        return Located::None;
    header.holder = window.offset == 0 && header.end == file.size() ? QStringLiteral("the file")
                                                                    : QStringLiteral("its part of the file");
    const qint64 at = scanForMarker(file, window.offset, header.end);
    if (at < 0)
        return Located::None;
    header.offset = at;
    const qint64 rest = header.end - at;
    if (rest < 4 || !file.seek(at) || !readInt32(file, header.count)) {
        header.problem = QStringLiteral("it ends inside the entry count");
        return Located::Damaged;
    }
    // Every entry needs at least its 4-byte size.
    if (header.count < 0 || header.count > (rest - 4) / 4) {
        header.problem = QStringLiteral("its entry count %1 does not fit %2").arg(header.count).arg(header.holder);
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
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return false;
    Header header;
    if (locate(file, FileWindow{}, header) != Located::Found)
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

// Finds the container in 'window' of the open file and walks the sizes of its first
// 'maxEntries' entries before anything is read from them. nullopt when the window
// holds no container; kv::Error when the header or one of those sizes does not fit
// the window.
std::optional<QList<ContainerEntry>> locateEntries(QFile &file, qsizetype maxEntries, const FileWindow &window)
{
    const QString &path = file.fileName();
    Header header;
    const Located where = locate(file, window, header);
    if (where == Located::None)
        return std::nullopt;
    if (where == Located::Damaged)
        throw kv::Error(damagedMessage(path, header.problem));

    const qsizetype wanted = std::min<qsizetype>(header.count, std::max<qsizetype>(maxEntries, 0));
    QList<ContainerEntry> entries;
    entries.reserve(wanted);
    qint64 pos = header.offset + 4;
    for (qsizetype k = 0; k < wanted; ++k) {
        int32_t size = 0;
        if (header.end - pos < 4 || !file.seek(pos) || !readInt32(file, size))
            throw kv::Error(damagedMessage(path, QStringLiteral("it ends inside the size of entry %1").arg(k + 1)));
        if (size < 0 || size > header.end - pos - 4)
            throw kv::Error(damagedMessage(path, QStringLiteral("entry %1 claims %2 bytes, more than %3 holds")
                                                     .arg(k + 1)
                                                     .arg(size)
                                                     .arg(header.holder)));
        entries.append(ContainerEntry{pos + 4, size});
        pos += 4 + size;
    }
    return entries;
}

// Copies 'size' bytes from 'in' at its position to 'out' in large pieces; a read
// that ends early is a ReadFailure.
void copyEntry(QFile &in, qint64 size, QIODevice &out, const QString &target, QByteArray &buffer)
{
    // One buffer serves all entries; it grows to the largest piece needed.
    if (buffer.size() < std::min<qint64>(size, kExtractBlock))
        buffer.resize(std::min<qint64>(size, kExtractBlock));
    qint64 left = size;
    while (left > 0) {
        const qint64 want = std::min<qint64>(left, buffer.size());
        const qint64 got = in.read(buffer.data(), want);
        if (got != want)
            throw ReadFailure(cannotRead(in.fileName(), got < 0 ? in.errorString()
                                                               : QStringLiteral("the file ended early")));
        writeAll(out, buffer.constData(), got, target);
        left -= got;
    }
}

void extractOpen(QFile &file, const QList<ContainerEntry> &entries, const QStringList &targets, bool durable)
{
    QByteArray buffer;
    const qsizetype n = std::min(entries.size(), targets.size());
    for (qsizetype k = 0; k < n; ++k) {
        const ContainerEntry &entry = entries[k];
        const QString &target = targets[k];
        if (target.isEmpty())
            continue;
        if (!file.seek(entry.offset))
            throw ReadFailure(cannotRead(file.fileName(), file.errorString()));
        try {
            if (durable) {
                kv::saveFileAtomically(target,
                                       [&](QIODevice &out) { copyEntry(file, entry.size, out, target, buffer); });
            } else {
                QFile out(target);
                if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
                    continue;
                try {
                    copyEntry(file, entry.size, out, target, buffer);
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
}

} // namespace

std::optional<QList<ContainerEntry>> LocateContainerEntries(const QString &path, qsizetype maxEntries,
                                                            FileWindow window)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return std::nullopt;
    return locateEntries(file, maxEntries, window);
}

qint64 ExecutableImageEnd(const QString &path)
{
    if constexpr (Q_BYTE_ORDER != Q_LITTLE_ENDIAN)
        return -1;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return -1;
    const quint64 fileSize = quint64(file.size());
    quint64 end = 0;
    // Extends 'end' over [offset, offset + size); false when that runs past the file.
    const auto cover = [&](quint64 offset, quint64 size) {
        if (offset > fileSize || size > fileSize - offset)
            return false;
        end = std::max(end, offset + size);
        return true;
    };
    // Reads a table of 'count' records of type T at 'offset'.
    const auto table = [&]<typename T>(quint64 offset, quint64 count, quint16 recordSize, std::vector<T> &out) {
        if (count == 0)
            return true;
        if (recordSize != sizeof(T) || !cover(offset, count * sizeof(T)) || !file.seek(qint64(offset)))
            return false;
        out.resize(count);
        const qint64 bytes = qint64(count * sizeof(T));
        return file.read(reinterpret_cast<char *>(out.data()), bytes) == bytes;
    };

    Elf64_Ehdr header;
    if (file.read(reinterpret_cast<char *>(&header), sizeof header) != qint64(sizeof header)
        || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64
        || header.e_ident[EI_DATA] != ELFDATA2LSB)
        return -1;
    end = sizeof header;
    // More sections than the header can count are not expected of our programs.
    if (header.e_shnum == 0 && header.e_shoff != 0)
        return -1;
    std::vector<Elf64_Phdr> segments;
    std::vector<Elf64_Shdr> sections;
    if (!table(header.e_phoff, header.e_phnum, header.e_phentsize, segments)
        || !table(header.e_shoff, header.e_shnum, header.e_shentsize, sections))
        return -1;
    for (const Elf64_Phdr &segment : segments)
        if (!cover(segment.p_offset, segment.p_filesz))
            return -1;
    for (const Elf64_Shdr &section : sections)
        if (section.sh_type != SHT_NOBITS && !cover(section.sh_offset, section.sh_size))
            return -1;
    return qint64(end);
}

void ExtractEntries(const QString &path, const QList<ContainerEntry> &entries, const QStringList &targets,
                    bool durable)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        throw ReadFailure(cannotRead(path, file.errorString()));
    extractOpen(file, entries, targets, durable);
}

bool ExtractFiles(const QString &containerPath, const QStringList &targets, bool durable, FileWindow window)
{
    QFile file(containerPath);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return false;
    const std::optional<QList<ContainerEntry>> entries = locateEntries(file, targets.size(), window);
    if (!entries)
        return false;
    extractOpen(file, *entries, targets, durable);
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

std::optional<QList<QByteArray>> ReadContainerEntries(const QString &path, qsizetype maxEntries,
                                                      qint64 maxEntrySize)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return std::nullopt;
    const std::optional<QList<ContainerEntry>> located = locateEntries(file, maxEntries, FileWindow{});
    if (!located)
        return std::nullopt;
    for (qsizetype k = 0; k < located->size(); ++k)
        if (located->at(k).size > maxEntrySize)
            throw kv::Error(damagedMessage(path, QStringLiteral("entry %1 claims %2 bytes, more than the %3 it may hold")
                                                     .arg(k + 1)
                                                     .arg(located->at(k).size)
                                                     .arg(maxEntrySize)));
    QList<QByteArray> entries;
    entries.reserve(located->size());
    for (const ContainerEntry &e : *located) {
        if (!file.seek(e.offset))
            throw kv::Error(cannotRead(path, file.errorString()));
        QByteArray entry = file.read(e.size);
        if (entry.size() != e.size)
            throw kv::Error(cannotRead(path, entry.size() < e.size && file.error() == QFileDevice::NoError
                                                 ? QStringLiteral("the file ended early")
                                                 : file.errorString()));
        entries << entry;
    }
    return entries;
}
