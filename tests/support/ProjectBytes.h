#pragma once
// Reaching into the bytes of a project file: where its two JPEG images lie, and
// rewriting the size a JPEG image declares in its header (to make a picture that
// claims to be huge without costing the memory of one).
#include <QByteArray>
#include <QtEndian>
#include <stdexcept>

namespace kvtest {

struct JpegSpan {
    qsizetype offset = 0; // first byte of the JPEG data
    qsizetype size = 0;
    QByteArray of(const QByteArray &file) const { return file.mid(offset, size); }
};

struct ProjectJpegs {
    JpegSpan thumbnail;
    JpegSpan picture;
};

// Walks the layout of a project file up to its picture.
inline ProjectJpegs projectJpegs(const QByteArray &file)
{
    auto get32 = [&](qsizetype at) {
        if (at < 0 || at + 4 > file.size())
            throw std::runtime_error("project file cut short");
        return qFromLittleEndian<int32_t>(file.constData() + at);
    };
    ProjectJpegs j;
    qsizetype at = 8;              // magic
    at += 4 + get32(at);           // title
    at += 4 + get32(at);           // description
    j.thumbnail = {at + 4, get32(at)};
    at += 4 + j.thumbnail.size;
    at += 4 + 32 * qsizetype(get32(at)); // area records
    at += 4 + 4 * qsizetype(get32(at));  // mask entries
    j.picture = {at + 4, get32(at)};
    return j;
}

// Rewrites the width and height in the frame header of JPEG data in place.
inline void setJpegSize(QByteArray &jpeg, int width, int height)
{
    auto byte = [&](qsizetype i) { return uchar(jpeg.at(i)); };
    qsizetype at = 2; // after the start-of-image marker
    while (at + 4 <= jpeg.size() && byte(at) == 0xFF) {
        const uchar marker = byte(at + 1);
        const int length = (byte(at + 2) << 8) | byte(at + 3);
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
            qToBigEndian<quint16>(quint16(height), jpeg.data() + at + 5);
            qToBigEndian<quint16>(quint16(width), jpeg.data() + at + 7);
            return;
        }
        at += 2 + length;
    }
    throw std::runtime_error("no frame header in the JPEG data");
}

// A project file whose picture declares width x height (its data stays as it was).
inline QByteArray withPictureSize(QByteArray file, int width, int height)
{
    const JpegSpan span = projectJpegs(file).picture;
    QByteArray jpeg = span.of(file);
    setJpegSize(jpeg, width, height);
    file.replace(span.offset, span.size, jpeg);
    return file;
}

} // namespace kvtest
