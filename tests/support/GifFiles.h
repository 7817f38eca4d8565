#pragma once
// Reading GIF files back with giflib (DGifSlurp) for tests and benchmarks: the
// screen, the looping extension, every frame's control block and rectangle, and the
// picture shown after each frame (composited as a player does).
#include <QFile>
#include <QImage>
#include <QRect>
#include <QString>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <gif_lib.h>
#include <vector>

namespace kvtest {

struct GifFrameInfo {
    QRect rect;
    int delay = -1;       // hundredths; -1 without a control block
    int transparent = -1; // index, -1 for none
    int disposal = 0;
    std::vector<uint8_t> raster; // the frame's indices as stored, row by row
    QImage shown;                // the screen after this frame (RGB32)
};

struct GifRead {
    bool ok = false;
    QString error;
    QByteArray version; // "GIF87a" / "GIF89a"
    QSize screen;
    int loopCount = -1;          // -1: no NETSCAPE2.0 extension
    int loopExtensionBefore = -1; // index of the frame the looping extension comes before
    std::vector<QRgb> globalMap;
    std::vector<GifFrameInfo> frames;
};

inline GifRead readGif(const QString &path)
{
    GifRead out;
    QFile f(path);
    if (f.open(QIODevice::ReadOnly))
        out.version = f.read(6);
    int error = 0;
    GifFileType *gif = DGifOpenFileName(QFile::encodeName(path).constData(), &error);
    if (!gif) {
        out.error = QString::fromLatin1(GifErrorString(error));
        return out;
    }
    if (DGifSlurp(gif) != GIF_OK) {
        out.error = QString::fromLatin1(GifErrorString(gif->Error));
        DGifCloseFile(gif, &error);
        return out;
    }
    out.screen = QSize(gif->SWidth, gif->SHeight);
    if (gif->SColorMap)
        for (int i = 0; i < gif->SColorMap->ColorCount; ++i) {
            const GifColorType &c = gif->SColorMap->Colors[i];
            out.globalMap.push_back(qRgb(c.Red, c.Green, c.Blue));
        }
    QImage screen(out.screen, QImage::Format_RGB32);
    screen.fill(out.globalMap.empty() ? qRgb(0, 0, 0) : out.globalMap[size_t(gif->SBackGroundColor) % out.globalMap.size()]);
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage &img = gif->SavedImages[i];
        for (int e = 0; e + 1 < img.ExtensionBlockCount; ++e) {
            const ExtensionBlock &b = img.ExtensionBlocks[e];
            if (b.Function == APPLICATION_EXT_FUNC_CODE && b.ByteCount == 11 &&
                std::memcmp(b.Bytes, "NETSCAPE2.0", 11) == 0) {
                const ExtensionBlock &d = img.ExtensionBlocks[e + 1];
                if (d.ByteCount >= 3 && d.Bytes[0] == 1) {
                    out.loopCount = d.Bytes[1] | d.Bytes[2] << 8;
                    out.loopExtensionBefore = i;
                }
            }
        }
        GifFrameInfo fr;
        fr.rect = QRect(img.ImageDesc.Left, img.ImageDesc.Top, img.ImageDesc.Width, img.ImageDesc.Height);
        GraphicsControlBlock gcb{};
        if (DGifSavedExtensionToGCB(gif, i, &gcb) == GIF_OK) {
            fr.delay = gcb.DelayTime;
            fr.transparent = gcb.TransparentColor;
            fr.disposal = gcb.DisposalMode;
        }
        fr.raster.assign(img.RasterBits, img.RasterBits + size_t(fr.rect.width()) * size_t(fr.rect.height()));
        const ColorMapObject *map = img.ImageDesc.ColorMap ? img.ImageDesc.ColorMap : gif->SColorMap;
        for (int y = 0; y < fr.rect.height(); ++y)
            for (int x = 0; x < fr.rect.width(); ++x) {
                const int k = img.RasterBits[y * fr.rect.width() + x];
                if (k == fr.transparent || !map || k >= map->ColorCount)
                    continue;
                const QPoint p = fr.rect.topLeft() + QPoint(x, y);
                if (screen.rect().contains(p)) {
                    const GifColorType &c = map->Colors[k];
                    screen.setPixel(p, qRgb(c.Red, c.Green, c.Blue));
                }
            }
        fr.shown = screen.copy();
        out.frames.push_back(fr);
    }
    DGifCloseFile(gif, &error);
    out.ok = true;
    return out;
}

// Peak signal-to-noise ratio in dB of 'b' against 'a' over the RGB channels
// (infinity when equal).
inline double psnr(const QImage &a, const QImage &b)
{
    const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto *p = reinterpret_cast<const QRgb *>(x.constScanLine(row));
        const auto *q = reinterpret_cast<const QRgb *>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col) {
            const double dr = qRed(p[col]) - qRed(q[col]), dg = qGreen(p[col]) - qGreen(q[col]),
                         db = qBlue(p[col]) - qBlue(q[col]);
            sum += dr * dr + dg * dg + db * db;
        }
    }
    const double mse = sum / (3.0 * x.width() * x.height());
    return mse <= 0 ? INFINITY : 10.0 * std::log10(255.0 * 255.0 / mse);
}

} // namespace kvtest
