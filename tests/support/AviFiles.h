#pragma once
// Reading back the videos we write: a RIFF walker that checks every chunk's size and
// padding, and ffprobe/ffmpeg as an independent player.
#include <QByteArray>
#include <QImage>
#include <QProcess>
#include <QString>
#include <QtEndian>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

namespace kvtest {

struct RiffChunk {
    QByteArray id;   // "RIFF", "LIST", "avih", ...
    QByteArray type; // the form or list type of RIFF and LIST chunks
    qint64 offset = 0;     // of the chunk header
    quint32 size = 0;      // the size field
    qint64 dataOffset = 0; // first byte after the size field (RIFF/LIST: the type)
    std::vector<RiffChunk> children;

    // The first child with this id (and list type, when given), or null.
    const RiffChunk *child(const char *childId, const char *listType = nullptr) const
    {
        for (const RiffChunk &c : children)
            if (c.id == childId && (!listType || c.type == listType))
                return &c;
        return nullptr;
    }
    std::vector<const RiffChunk *> all(const char *childId) const
    {
        std::vector<const RiffChunk *> out;
        for (const RiffChunk &c : children)
            if (c.id == childId)
                out.push_back(&c);
        return out;
    }
};

inline quint32 le32(const QByteArray &b, qint64 at)
{
    if (at < 0 || at + 4 > b.size())
        throw std::runtime_error("read past the end");
    return qFromLittleEndian<quint32>(b.constData() + at);
}
inline quint16 le16(const QByteArray &b, qint64 at)
{
    if (at < 0 || at + 2 > b.size())
        throw std::runtime_error("read past the end");
    return qFromLittleEndian<quint16>(b.constData() + at);
}
inline quint64 le64(const QByteArray &b, qint64 at)
{
    return quint64(le32(b, at)) | quint64(le32(b, at + 4)) << 32;
}

namespace detail {
inline void walk(const QByteArray &b, qint64 from, qint64 to, std::vector<RiffChunk> &out)
{
    qint64 at = from;
    while (at < to) {
        if (at + 8 > to)
            throw std::runtime_error("chunk header cut at " + std::to_string(at));
        RiffChunk c;
        c.offset = at;
        c.id = b.mid(at, 4);
        c.size = le32(b, at + 4);
        c.dataOffset = at + 8;
        const qint64 end = c.dataOffset + qint64(c.size);
        if (end > to)
            throw std::runtime_error("chunk " + c.id.toStdString() + " at " + std::to_string(at) + " overruns its parent");
        if (c.id == "RIFF" || c.id == "LIST") {
            c.type = b.mid(c.dataOffset, 4);
            walk(b, c.dataOffset + 4, end, c.children);
        }
        qint64 next = end;
        if (c.size % 2) {
            if (next >= to || b[next] != '\0')
                throw std::runtime_error("odd chunk " + c.id.toStdString() + " without its zero pad");
            ++next;
        }
        out.push_back(std::move(c));
        at = next;
    }
}
} // namespace detail

// The top-level chunks of a RIFF file; throws std::runtime_error when a chunk does
// not fit its parent or an odd chunk lacks its pad byte.
inline std::vector<RiffChunk> walkRiff(const QByteArray &file)
{
    std::vector<RiffChunk> out;
    detail::walk(file, 0, file.size(), out);
    return out;
}

// Runs a program and returns its standard output ("" when it failed).
inline QByteArray runTool(const QString &program, const QStringList &args, QString *errors = nullptr)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForStarted(30000) || !p.waitForFinished(300000) || p.exitStatus() != QProcess::NormalExit ||
        p.exitCode() != 0) {
        if (errors)
            *errors = QString::fromLocal8Bit(p.readAllStandardError());
        return {};
    }
    return p.readAllStandardOutput();
}

// Frames ffprobe decodes in the first video stream, -1 when it cannot read the file.
inline int ffprobeFrameCount(const QString &path)
{
    const QByteArray out = runTool(QStringLiteral("ffprobe"),
                                   {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-count_frames"),
                                    QStringLiteral("-select_streams"), QStringLiteral("v:0"),
                                    QStringLiteral("-show_entries"), QStringLiteral("stream=nb_read_frames"),
                                    QStringLiteral("-of"), QStringLiteral("csv=p=0"), path});
    bool ok = false;
    const int n = out.trimmed().toInt(&ok);
    return ok ? n : -1;
}

// Every decoded frame as top-down B, G, R bytes without padding.
inline QByteArray ffmpegDecodeBgr(const QString &path)
{
    return runTool(QStringLiteral("ffmpeg"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), path,
                                              QStringLiteral("-f"), QStringLiteral("rawvideo"), QStringLiteral("-pix_fmt"),
                                              QStringLiteral("bgr24"), QStringLiteral("-")});
}

// An image as top-down B, G, R bytes without padding.
inline QByteArray bgrBytes(const QImage &image)
{
    const QImage img = image.convertToFormat(QImage::Format_RGB32);
    QByteArray out;
    out.reserve(qsizetype(img.width()) * img.height() * 3);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QRgb p = img.pixel(x, y);
            out.append(char(qBlue(p))).append(char(qGreen(p))).append(char(qRed(p)));
        }
    return out;
}

// Peak signal to noise ratio of two equally long byte runs, in dB.
inline double psnr(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size() || a.isEmpty())
        return 0;
    double sum = 0;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const double d = double(uint8_t(a[i])) - double(uint8_t(b[i]));
        sum += d * d;
    }
    const double mse = sum / double(a.size());
    return mse == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

} // namespace kvtest
