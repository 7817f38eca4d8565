#pragma once
// Picture files of one colour in the formats the skin controls read, and projects
// whose stored thumbnail differs from their picture.
#include "engine/uKVProject.h"
#include "support/ProjectBytes.h"
#include "support/Sandbox.h"

#include <QBuffer>
#include <QImage>
#include <QtEndian>

namespace kvtest {

inline QImage solid(QSize size, QColor color)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

inline QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, 95);
    return bytes;
}

// A GIF of one colour (Qt writes no GIF): a two-colour table and every pixel coded
// right after a clear code, so the codes stay three bits wide.
inline QByteArray solidGif(QSize size, QColor color)
{
    QByteArray g("GIF89a");
    auto le16 = [&g](int v) {
        g.append(char(v & 0xFF));
        g.append(char((v >> 8) & 0xFF));
    };
    le16(size.width());
    le16(size.height());
    g.append(char(0x80)); // global table of 2 entries
    g.append('\0');
    g.append('\0');
    g.append(char(color.red())).append(char(color.green())).append(char(color.blue()));
    g.append(QByteArray(3, '\0'));
    g.append(',');
    le16(0);
    le16(0);
    le16(size.width());
    le16(size.height());
    g.append('\0');
    g.append(char(2)); // minimum code size: clear = 4, end = 5
    QByteArray data;
    quint32 acc = 0;
    int bits = 0;
    auto put = [&](int code) {
        acc |= quint32(code) << bits;
        bits += 3;
        while (bits >= 8) {
            data.append(char(acc & 0xFF));
            acc >>= 8;
            bits -= 8;
        }
    };
    for (int i = 0; i < size.width() * size.height(); ++i) {
        put(4);
        put(0);
    }
    put(5);
    if (bits > 0)
        data.append(char(acc & 0xFF));
    for (qsizetype at = 0; at < data.size(); at += 255) {
        const QByteArray block = data.mid(at, 255);
        g.append(char(block.size()));
        g.append(block);
    }
    g.append('\0');
    g.append(';');
    return g;
}

// A project of one colour whose stored thumbnail has another colour.
inline QString writeProject(const Sandbox &box, const QString &name, QSize size, QColor picture, QColor thumbnail,
                            const QString &title)
{
    TProject p;
    p.Picture = solid(size, picture);
    p.Mask = QImage(size, QImage::Format_RGB32);
    p.Mask.fill(0xFFFFFFFFu);
    p.Title = title;
    const QString path = box.path(name);
    p.SaveToFile(path);
    QByteArray bytes = Sandbox::readFile(path);
    const JpegSpan span = projectJpegs(bytes).thumbnail;
    const QByteArray jpeg = encoded(solid(QSize(80, 60), thumbnail), "JPEG");
    QByteArray length(4, '\0');
    qToLittleEndian<qint32>(qint32(jpeg.size()), length.data());
    bytes = bytes.left(span.offset - 4) + length + jpeg + bytes.mid(span.offset + span.size);
    return box.writeFile(name, bytes);
}

// A picture's stored data ("ButtonUp.Data"): the graphic class name as a short
// string, then the file with its 32-bit size.
inline QByteArray pictureData(const QByteArray &graphicClass, const QByteArray &file)
{
    QByteArray size(4, '\0');
    qToLittleEndian<quint32>(quint32(file.size()), size.data());
    return char(graphicClass.size()) + graphicClass + size + file;
}

// Colours compare within a JPEG's error.
inline bool near(QRgb a, QRgb b, int tolerance = 12)
{
    return qAbs(qRed(a) - qRed(b)) <= tolerance && qAbs(qGreen(a) - qGreen(b)) <= tolerance
           && qAbs(qBlue(a) - qBlue(b)) <= tolerance;
}

} // namespace kvtest
