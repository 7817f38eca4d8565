// Feeds arbitrary bytes to the container reader: the marker search and the
// extraction must never crash, hang or allocate what the file cannot back, and
// what they extract (to files or into memory) must fit in the file.
//
// Input: byte 0 chooses where the real marker is spliced in (so the fuzzer reaches
// the count and size checks without first guessing 13 bytes), byte 1 the number of
// targets; the rest is the file.
#include "engine/uProjectExtractor.h"
#include "fuzz/QuietQt.h"
#include "platform/core/Error.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    kvfuzz::quietQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir dir;
    if (!dir.isValid() || size < 2)
        return 0;
    const uint8_t where = data[0];
    const int targetCount = data[1] % 6;
    QByteArray body(reinterpret_cast<const char *>(data + 2), static_cast<qsizetype>(size - 2));
    if (where & 0x80) {
        const qsizetype at = std::min<qsizetype>(where & 0x7F, body.size());
        body.insert(at, ContainerMarker());
    }

    const QString file = dir.filePath(QStringLiteral("input.bin"));
    {
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(body) != body.size())
            std::abort();
    }
    QStringList targets;
    for (int i = 0; i < targetCount; ++i) {
        targets << dir.filePath(QStringLiteral("out%1.bin").arg(i));
        QFile::remove(targets.back());
    }

    qint64 offset = 0;
    int32_t count = 0;
    const bool found = FindMarker(file, offset, count);
    if (found && (offset < 13 || offset + 4 > body.size() || count < 0 || count > (body.size() - offset - 4) / 4))
        std::abort();

    // The reader for entries held in memory finds the same container and never
    // returns more bytes than the file holds.
    bool damaged = false;
    try {
        const auto entries = ReadContainerEntries(file, targetCount);
        if (entries.has_value() != found)
            std::abort();
        qint64 total = 0;
        for (const QByteArray &e : entries.value_or(QList<QByteArray>()))
            total += e.size();
        if (total > body.size())
            std::abort();
    } catch (const kv::Error &) {
        damaged = true;
    }

    // Inside a window (from byte 1, ending byte 0's low bits short of the file's
    // end) every located entry lies within the window.
    const qint64 windowStart = std::min<qint64>(data[1] / 6, body.size());
    const qint64 windowSize = std::max<qint64>(0, body.size() - windowStart - (where & 0x0F));
    try {
        const auto located = LocateContainerEntries(file, targetCount, FileWindow{windowStart, windowSize});
        for (const ContainerEntry &e : located.value_or(QList<ContainerEntry>()))
            if (e.offset < windowStart + 21 || e.size < 0 || e.offset + e.size > windowStart + windowSize)
                std::abort();
    } catch (const kv::Error &) {
    }

    try {
        if (ExtractFiles(file, targets) != found || damaged)
            std::abort();
        qint64 written = 0;
        for (const QString &t : targets)
            written += QFileInfo(t).size();
        if (written > body.size())
            std::abort();
    } catch (const kv::Error &) {
        // a damaged container: reported, and nothing was written
        for (const QString &t : targets)
            if (QFileInfo::exists(t))
                std::abort();
    }
    return 0;
}
