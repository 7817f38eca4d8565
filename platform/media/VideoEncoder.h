#pragma once
// The video codecs we write, behind one interface: uncompressed 24-bit frames and
// Motion JPEG (every frame a complete baseline JPEG through libjpeg).
#include <QByteArray>
#include <QImage>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

namespace kv {

class VideoEncoder {
public:
    virtual ~VideoEncoder() = default;
    // The stream header's codec FourCC.
    virtual uint32_t handler() const = 0;
    // The bitmap header's biCompression: 0 for 24-bit bottom-up rows.
    virtual uint32_t compression() const = 0;
    // Whether the frames are compressed data ('00dc' chunks).
    virtual bool compressed() const = 0;
    // Encodes one frame (any pixel format) into 'out'. Throws kv::Error on failure.
    virtual void encode(const QImage &frame, QByteArray &out) = 0;
};

struct VideoCodec {
    uint32_t fourcc;
    QString name;
};

// FourCCs of the codecs we write.
extern const uint32_t kFourccDib;  // "DIB ": full frames, uncompressed
extern const uint32_t kFourccMjpg; // "MJPG": Motion JPEG

// The codecs offered, in the order a chooser lists them.
const std::vector<VideoCodec> &videoCodecs();
// An encoder for one of videoCodecs(), null for any other FourCC. 'quality' is
// 0..10000 (Motion JPEG uses quality / 100, at least 1).
std::unique_ptr<VideoEncoder> makeVideoEncoder(uint32_t fourcc, int quality);
// Uncompressed frames under any stream handler (the handler is only a label then).
std::unique_ptr<VideoEncoder> makeRawEncoder(uint32_t handler);

// How bottomUpBgrRows packs a row: with the widest vector instructions the
// processor has, or by the plain loop (the reference the vector paths are checked
// against). Both give the same bytes.
enum class RowPacking { Fastest, Plain };

// A frame as 24-bit rows, bottom row first, B, G, R, each row padded to 4 bytes.
// 'out' keeps its allocation from frame to frame when the size stays.
void bottomUpBgrRows(const QImage &frame, QByteArray &out, RowPacking packing = RowPacking::Fastest);

} // namespace kv
