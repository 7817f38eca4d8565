#pragma once
// Writing animated GIF files.
//
//   BuildGifPalette  an adaptive palette of at most 256 colours for a picture: its own
//                    colours when it has that few, else median cut over its colours at
//                    full precision, refined by a few k-means passes
//   GifColorMap      nearest-colour mapping onto a palette (no diffusion): each cell
//                    of a grid over the colour cube lists the palette colours that
//                    can be nearest to its colours, so a look-up compares a few
//   GifWriter        the file: GIF89a, a global colour map, the NETSCAPE2.0 loop
//                    extension before the first frame, a graphic control extension per
//                    frame ("do not dispose"). Each frame is cropped to the rectangle
//                    that differs from the picture shown before it, the pixels in it
//                    that keep their picture are transparent, and a frame equal to
//                    that picture lengthens the delay of the frame before instead
//   GifAnimation     frames as pictures: the palette comes from the first frame (its
//                    unused colours dropped), every frame is mapped and written as it
//                    comes
//
// The file is written to a temporary file beside the target and replaces it only on
// commit(); discard() (or destroying an uncommitted writer) removes it, so a failure
// or a cancel never leaves a partial file and never touches an existing one. Every
// failure throws kv::Error whose message is the reason.
#include "platform/core/AtomicSave.h"

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace kv {

class GifLzw;

// At most 'maxColors' (1..256) colours for 'image' (its alpha is ignored). The exact
// colours when the picture has no more than that; otherwise the colours of a median
// cut (the box with the largest squared error split at the pixel median of its widest
// channel) moved to the centroids of their nearest pixels 'refinePasses' times.
std::vector<QRgb> BuildGifPalette(const QImage &image, int maxColors = 256, int refinePasses = 4);

// Nearest-colour mapping (squared RGB distance; ties go to the lower index).
class GifColorMap {
public:
    explicit GifColorMap(std::vector<QRgb> palette); // 1..256 colours
    const std::vector<QRgb> &palette() const { return m_palette; }
    // Index of the palette colour nearest to 'rgb' (alpha ignored).
    uint8_t nearest(QRgb rgb);
    // Every pixel of 'image' (any format) as palette indices, row by row.
    void map(const QImage &image, std::vector<uint8_t> &indices);
    // The same when 'indices' holds the mapping of 'before', a picture of the same
    // size: only the pixels that differ from it are looked up.
    void mapChanges(const QImage &image, const QImage &before, std::vector<uint8_t> &indices);

private:
    void fillCell(uint32_t cell);

    std::vector<QRgb> m_palette;
    // The colour cube in cells of 8x8x8 colours, each with the palette colours that
    // can be nearest to one of its colours (in index order), filled as colours of
    // the cell come: m_cellStart[cell] is where its list begins in m_candidates
    // (-1: not filled yet); the list ends with 0xFFFF.
    std::vector<int32_t> m_cellStart;
    std::vector<uint16_t> m_candidates;
};

class GifWriter {
public:
    GifWriter();
    ~GifWriter(); // discards an uncommitted file
    GifWriter(const GifWriter &) = delete;
    GifWriter &operator=(const GifWriter &) = delete;

    // Starts a file for 'path': a 'width' x 'height' screen (1..65535 each) with
    // 'palette' (1..256 colours, padded with black to a power of two) as its global
    // colour map, and the looping extension with 'loopCount' (0: forever).
    void open(const QString &path, int width, int height, const std::vector<QRgb> &palette, int loopCount = 0);
    // The next frame: width x height palette indices, its delay in hundredths of a
    // second and the index that shows the picture before (-1 for none). In the file
    // the pixels that keep the picture shown are transparent: with 'transparentIndex'
    // when one is given, else with an index none of the frame's changes takes (a
    // padding entry of the map first); only when the changes take every index is
    // the frame stored without transparency.
    void addFrame(const uint8_t *indices, int delayCs, int transparentIndex = -1);
    // Writes what is pending and the trailer, and replaces the target with the file.
    void commit();
    // Drops the unfinished file; the target stays as it was.
    void discard();

    bool isOpen() const { return m_file != nullptr; }
    // Frames stored in the file so far (a merged frame counts once).
    int framesWritten() const { return m_written; }

private:
    struct Pending {
        bool valid = false;
        QRect rect;
        std::vector<uint8_t> pixels;
        int delay = 0;
        int transparent = -1;
    };
    void writePending();
    int unusedIndex(const std::array<bool, 256> &used) const;
    bool flushBuffer();
    void flushIfFull();
    [[noreturn]] void fail();

    std::unique_ptr<SaveFile> m_file;
    QByteArray m_buffer; // written to the file in large blocks
    QString m_reason;    // why the file could not be written
    std::unique_ptr<GifLzw> m_lzw;
    QString m_path;
    int m_width = 0;
    int m_height = 0;
    int m_colors = 0; // of the palette given
    int m_bits = 0;   // the global map holds 2^m_bits colours
    std::vector<uint8_t> m_canvas; // the picture shown after every frame so far
    Pending m_pending;
    bool m_first = true;
    int m_written = 0;
};

class GifAnimation {
public:
    // Starts a looping animation of 'width' x 'height' frames in 'path'.
    GifAnimation(const QString &path, int width, int height);
    // Adds 'frame' (scaled by nobody: it must have the animation's size) with its
    // delay in hundredths of a second. A transparent frame shows the frame before
    // wherever it has the colour of its bottom-left pixel.
    void addFrame(const QImage &frame, int delayCs, bool transparent = false);
    void commit() { m_writer.commit(); }
    void discard() { m_writer.discard(); }
    int frames() const { return m_frames; }
    // The palette written (empty before the first frame).
    const std::vector<QRgb> &palette() const;

private:
    QString m_path;
    int m_width;
    int m_height;
    GifWriter m_writer;
    std::unique_ptr<GifColorMap> m_map;
    QImage m_before;                // the frame added last
    std::vector<uint8_t> m_indices; // its palette indices
    int m_frames = 0;
};

} // namespace kv
