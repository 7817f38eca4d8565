#pragma once
// The appended-file container: a bundle of files written behind the bytes of a
// host file (an engine copy, or nothing for a freshly packed file).
//
// Layout, all integers little-endian signed 32-bit:
//   +0   13 bytes  marker: each character of kContainerMarkerText plus one
//   +13  4         entry count N
//   +17  4         size of entry 1, then its bytes; then size and bytes of each
//                  further entry up to N
// Entries carry no names; producer and reader agree on their order.
//
// The marker is kept in its plain form and shifted only at run time, so no program
// of the suite holds the shifted bytes and an engine searching its own file finds
// only the container appended to it.
#include "platform/core/BoundedRead.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

inline constexpr char kContainerMarkerText[] = "{KVRESROURCE}";
inline constexpr int kContainerMarkerSize = 13;
// The writers copy files in blocks of this many bytes (the readers in larger ones).
inline constexpr int kContainerBlockSize = 1001;

// The 13 marker bytes as they stand in a file.
QByteArray ContainerMarker();

// Appends one container holding 'files' (in list order) to 'target'. With a
// non-empty 'templatePath' the result is the template's bytes followed by the
// container (and takes the template's permissions); otherwise the container goes
// behind the target's existing bytes (a missing target starts empty).
// The target is replaced atomically: on any error (a template or listed file that
// cannot be read, a short read, a failed write) kv::Error is thrown and the
// previous target is untouched. Inputs are opened read-only.
void AppendFiles(const QString &templatePath, const QString &target, const QStringList &files);

// Writes 'target' afresh as the bytes of 'hostPath' (none when empty) followed by a
// container of 'files'. Atomic and raising as AppendFiles.
void WriteContainerFile(const QString &hostPath, const QString &target, const QStringList &files);

// A stretch of a file: 'size' bytes from 'offset'; a negative size runs to the end
// of the file, as does a size beyond it. The default is the whole file.
struct FileWindow {
    qint64 offset = 0;
    qint64 size = -1;
};

// Where the bytes of one container entry lie in its file.
struct ContainerEntry {
    qint64 offset = 0;
    int32_t size = 0;
};

// Finds the first container in the file. True when its marker and a plausible
// entry count (not negative, not more entries than the rest of the file can hold)
// are there; 'offset' is then the file offset just after the marker and 'count'
// the stored entry count. A file that cannot be opened holds no container.
bool FindMarker(const QString &path, qint64 &offset, int32_t &count);

// The first 'maxEntries' entries (fewer when the container holds fewer) of the first
// container that lies wholly inside 'window' of the file: its marker, count and the
// sizes of those entries must all fit the window, so a container nested as an entry
// of another is read in place by passing that entry as the window, and neither a
// marker ahead of the window nor bytes behind it are taken for its own.
// nullopt when the window holds no container or the file cannot be opened; throws
// kv::Error when the container is damaged (a count or size that is negative or runs
// past the window's end).
std::optional<QList<ContainerEntry>> LocateContainerEntries(const QString &path, qsizetype maxEntries,
                                                            FileWindow window = {});

// Where the executable image at the start of the file ends (the furthest byte its
// ELF headers, segments and sections cover): an engine's container is appended
// right there. -1 when the file is not a 64-bit little-endian ELF image whose tables
// all lie inside it.
qint64 ExecutableImageEnd(const QString &path);

// Writes the located 'entries' of the file at 'path' to 'targets' as ExtractFiles
// does, entry k to targets[k]. Throws kv::Error when the file cannot be read.
void ExtractEntries(const QString &path, const QList<ContainerEntry> &entries, const QStringList &targets,
                    bool durable = true);

// Writes entry 1 to targets[0], entry 2 to targets[1], ... as long as both an
// entry and a target remain; entries beyond the targets are not read, targets
// beyond the count are not touched. A target that is empty or cannot be created is
// passed over and the next entry goes to the next target.
// Returns false (writing nothing) when the file holds no container. Throws
// kv::Error, before writing anything, when the container is damaged: a count or
// size that is negative or runs past the end of the file.
// With 'durable' (the default) each target is replaced atomically and forced to
// disk; scratch files in a folder of their own may pass false: each is then written
// in place, and one that fails part-way is removed.
// With a 'window' the container is the first one wholly inside it, as
// LocateContainerEntries tells.
bool ExtractFiles(const QString &containerPath, const QStringList &targets, bool durable = true,
                  FileWindow window = {});

// The same two directions for entries held in memory, for formats that are built and
// parsed whole (the creator's projects). The bytes on disk are those of the file
// writer and reader above.
//
// Writes 'target' afresh as a container of 'entries' (marker at offset 0). Atomic
// and raising as WriteContainerFile.
void WriteContainerEntries(const QString &target, const QList<QByteArray> &entries);
// The bytes WriteContainerEntries writes. Throws kv::Error for an entry or a count
// the format cannot hold.
QByteArray ContainerBytes(const QList<QByteArray> &entries);
// The first 'maxEntries' entries (fewer when the container holds fewer) of the first
// container in the file; nullopt when the file holds no container or cannot be
// opened. Throws kv::Error when the container is damaged as ExtractFiles tells, or
// when one of those entries claims more than 'maxEntrySize' bytes (checked for all
// of them before any is read).
std::optional<QList<QByteArray>> ReadContainerEntries(const QString &path, qsizetype maxEntries,
                                                      qint64 maxEntrySize = kv::kMaxTextFileBytes);
