/*
 * Walks the length-prefixed blocks at the head of a project file to find the bytes to change, then
 * saves the whole content again. Both writers load the file into memory and check it first, so
 * malformed content ends in an exception ahead of the save. The text writer splices in blocks of a
 * new length, while the speed writer overwrites four bytes per stored area in place.
 */
#include "player/uSpeedFile.h"

#include "engine/uFileIO.h"
#include "platform/core/AtomicSave.h"
#include "platform/core/Error.h"
#include "platform/core/TextCodec.h"

#include <QFile>
#include <QtEndian>
#include <cstddef>

namespace {

const QByteArray kMagic = QByteArrayLiteral("KV060697");
// The file holds its records in the memory layout of TWaveParam, so changing that struct's fields
// or padding would move the bytes written here.
constexpr qsizetype kSpeedInRecord = offsetof(TWaveParam, Speed);

[[noreturn]] void notAProject()
{
    throw kv::Error(QStringLiteral("Incorrect Project File!"));
}

int32_t readInt(const QByteArray &content, qsizetype pos)
{
    if (pos < 0 || pos + 4 > content.size())
        notAProject();
    return qFromLittleEndian<int32_t>(content.constData() + pos);
}

} // namespace

std::vector<qsizetype> AreaSpeedOffsets(const QByteArray &content)
{
    if (!content.startsWith(kMagic))
        notAProject();
    qsizetype pos = kMagic.size();
    for (int block = 0; block < 3; ++block) { // title, description, thumbnail
        const int32_t n = readInt(content, pos);
        // readInt has already proved that four bytes exist at pos, so the right side cannot be
        // negative. With the 8-byte magic, a first block of 5 bytes moves pos from 8 to 17.
        if (n < 0 || n > content.size() - pos - 4)
            notAProject();
        pos += 4 + n;
    }
    const int32_t areas = readInt(content, pos);
    pos += 4;
    if (areas < 0)
        notAProject();
    const int stored = qMin<int32_t>(areas, kAreaCount);
    if (pos + qsizetype(stored) * qsizetype(sizeof(TWaveParam)) > content.size())
        notAProject();
    std::vector<qsizetype> offsets;
    for (int i = 0; i < stored; ++i)
        offsets.push_back(pos + qsizetype(i) * qsizetype(sizeof(TWaveParam)) + kSpeedInRecord);
    return offsets;
}

namespace {

QByteArray readProjectFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw kv::Error(QStringLiteral("Cannot open \"%1\": %2").arg(path, f.errorString()));
    QByteArray content = f.readAll();
    if (f.error() != QFileDevice::NoError)
        throw kv::Error(QStringLiteral("Cannot read \"%1\": %2").arg(path, f.errorString()));
    return content;
}

void appendText(QByteArray &out, const QString &text)
{
    const QByteArray bytes = ProjectTextBytes(text);
    char count[4];
    qToLittleEndian<int32_t>(int32_t(bytes.size()), count);
    out.append(count, 4);
    out.append(bytes);
}

} // namespace

void WriteProjectTexts(const QString &path, const QString &title, const QString &description)
{
    const QByteArray content = readProjectFile(path);
    if (!content.startsWith(kMagic))
        notAProject();
    qsizetype pos = kMagic.size();
    for (int block = 0; block < 2; ++block) { // title, description
        const int32_t n = readInt(content, pos);
        if (n < 0 || n > content.size() - pos - 4)
            notAProject();
        pos += 4 + n;
    }
    QByteArray out = kMagic;
    appendText(out, title);
    appendText(out, description);
    out.append(content.constData() + pos, content.size() - pos);
    kv::saveFileAtomically(path, out);
}

void WriteAreaSpeeds(const QString &path, const std::array<int32_t, kAreaCount> &speeds)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw kv::Error(QStringLiteral("Cannot open \"%1\": %2").arg(path, f.errorString()));
    QByteArray content = f.readAll();
    if (f.error() != QFileDevice::NoError)
        throw kv::Error(QStringLiteral("Cannot read \"%1\": %2").arg(path, f.errorString()));
    // On Windows an open handle can block the replacement of a file, so it is closed before the
    // save.
    f.close();
    const std::vector<qsizetype> offsets = AreaSpeedOffsets(content);
    // offsets has at most kAreaCount entries, so speeds[i] stays in range; speeds of areas the
    // file lacks are ignored.
    for (size_t i = 0; i < offsets.size(); ++i)
        qToLittleEndian<int32_t>(speeds[i], content.data() + offsets[i]);
    kv::saveFileAtomically(path, content);
}
