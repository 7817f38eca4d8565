#include "platform/media/VideoEncoder.h"

#include "platform/core/Error.h"
#include "platform/media/AviWriter.h"

#include <algorithm>
#include <bit>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <jpeglib.h>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace kv {

const uint32_t kFourccDib = fourCC('D', 'I', 'B', ' ');
const uint32_t kFourccMjpg = fourCC('M', 'J', 'P', 'G');

namespace {

using RowPacker = void (*)(const uint32_t *src, uint8_t *d, int w);

// One row of 0x??RRGGBB pixels as B, G, R triples: four pixels (little-endian
// B G R X) make three 32-bit words.
void bgrRowPlain(const uint32_t *src, uint8_t *d, int w)
{
    static_assert(std::endian::native == std::endian::little);
    int x = 0;
    for (; x + 4 <= w; x += 4) {
        const uint32_t p0 = src[x], p1 = src[x + 1], p2 = src[x + 2], p3 = src[x + 3];
        const uint32_t words[3] = {(p0 & 0xFFFFFFu) | (p1 << 24), ((p1 >> 8) & 0xFFFFu) | (p2 << 16),
                                   ((p2 >> 16) & 0xFFu) | (p3 << 8)};
        std::memcpy(d, words, sizeof words);
        d += 12;
    }
    for (; x < w; ++x) {
        const uint32_t p = src[x];
        d[0] = uint8_t(p);
        d[1] = uint8_t(p >> 8);
        d[2] = uint8_t(p >> 16);
        d += 3;
    }
}

#if defined(__x86_64__) || defined(__i386__)
// Eight pixels a step: each 128-bit lane drops its four pixels' fourth bytes,
// leaving 12 bytes, and the two lanes' 12 bytes are joined into 24. The 32-byte
// store reaches 8 bytes past those 24, so the steps stop while it still ends
// inside the row; the plain loop packs the rest, over the stores' spill.
__attribute__((target("avx2"))) void bgrRowAvx2(const uint32_t *src, uint8_t *d, int w)
{
    const __m256i dropFourth = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1, //
                                                0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    const __m256i join = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 3, 7);
    int x = 0;
    for (; x + 11 <= w; x += 8) {
        const __m256i px = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(src + x));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(d),
                            _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(px, dropFourth), join));
        d += 24;
    }
    bgrRowPlain(src + x, d, w - x);
}
#endif

RowPacker fastestRowPacker()
{
#if defined(__x86_64__) || defined(__i386__)
    static const RowPacker packer = __builtin_cpu_supports("avx2") ? bgrRowAvx2 : bgrRowPlain;
    return packer;
#else
    return bgrRowPlain;
#endif
}

} // namespace

void bottomUpBgrRows(const QImage &frame, QByteArray &out, RowPacking packing)
{
    const QImage img = frame.format() == QImage::Format_RGB32 || frame.format() == QImage::Format_ARGB32
                           ? frame
                           : frame.convertToFormat(QImage::Format_RGB32);
    const RowPacker packRow = packing == RowPacking::Plain ? bgrRowPlain : fastestRowPacker();
    const int w = img.width(), h = img.height();
    const int stride = (w * 3 + 3) & ~3;
    out.resize(qsizetype(stride) * h);
    auto *dst = reinterpret_cast<uint8_t *>(out.data());
    for (int y = h - 1; y >= 0; --y) {
        packRow(reinterpret_cast<const uint32_t *>(img.constScanLine(y)), dst, w);
        std::memset(dst + 3 * w, 0, size_t(stride - w * 3));
        dst += stride;
    }
}

namespace {

class RawEncoder final : public VideoEncoder {
public:
    explicit RawEncoder(uint32_t handler) : m_handler(handler) {}
    uint32_t handler() const override { return m_handler; }
    uint32_t compression() const override { return 0; }
    bool compressed() const override { return false; }
    void encode(const QImage &frame, QByteArray &out) override { bottomUpBgrRows(frame, out); }

private:
    uint32_t m_handler;
};

// libjpeg reports fatal errors through error_exit, which must not return: jump
// back to the encoder (no C++ exception may unwind through the C library).
struct JpegError {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
    char text[JMSG_LENGTH_MAX];
};

void jpegErrorExit(j_common_ptr cinfo)
{
    auto *err = reinterpret_cast<JpegError *>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->text);
    std::longjmp(err->jump, 1);
}

// A destination that grows a QByteArray.
struct JpegDest {
    jpeg_destination_mgr mgr;
    QByteArray *out;
};

void destInit(j_compress_ptr cinfo)
{
    auto *d = reinterpret_cast<JpegDest *>(cinfo->dest);
    d->out->resize(std::max<qsizetype>(d->out->capacity(), 65536));
    d->mgr.next_output_byte = reinterpret_cast<JOCTET *>(d->out->data());
    d->mgr.free_in_buffer = size_t(d->out->size());
}

boolean destEmpty(j_compress_ptr cinfo)
{
    auto *d = reinterpret_cast<JpegDest *>(cinfo->dest);
    const qsizetype used = d->out->size();
    d->out->resize(used * 2);
    d->mgr.next_output_byte = reinterpret_cast<JOCTET *>(d->out->data() + used);
    d->mgr.free_in_buffer = size_t(d->out->size() - used);
    return TRUE;
}

void destTerm(j_compress_ptr cinfo)
{
    auto *d = reinterpret_cast<JpegDest *>(cinfo->dest);
    d->out->resize(d->out->size() - qsizetype(d->mgr.free_in_buffer));
}

class MjpegEncoder final : public VideoEncoder {
public:
    explicit MjpegEncoder(int quality) : m_quality(std::clamp(quality / 100, 1, 100))
    {
        m_cinfo.err = jpeg_std_error(&m_err.mgr);
        m_err.mgr.error_exit = jpegErrorExit;
        jpeg_create_compress(&m_cinfo);
        m_dest.mgr.init_destination = destInit;
        m_dest.mgr.empty_output_buffer = destEmpty;
        m_dest.mgr.term_destination = destTerm;
        m_cinfo.dest = &m_dest.mgr;
    }
    ~MjpegEncoder() override { jpeg_destroy_compress(&m_cinfo); }
    uint32_t handler() const override { return kFourccMjpg; }
    uint32_t compression() const override { return kFourccMjpg; }
    bool compressed() const override { return true; }

    void encode(const QImage &frame, QByteArray &out) override
    {
        m_img = frame.format() == QImage::Format_RGB32 || frame.format() == QImage::Format_ARGB32
                    ? frame
                    : frame.convertToFormat(QImage::Format_RGB32);
        m_dest.out = &out;
        if (!run()) {
            jpeg_abort_compress(&m_cinfo);
            throw Error(QStringLiteral("Motion JPEG frame failed: %1").arg(QString::fromLocal8Bit(m_err.text)));
        }
    }

private:
    // Kept free of C++ objects with destructors: a longjmp may leave it.
    bool run()
    {
        if (setjmp(m_err.jump))
            return false;
        m_cinfo.image_width = JDIMENSION(m_img.width());
        m_cinfo.image_height = JDIMENSION(m_img.height());
        m_cinfo.input_components = 4;
        m_cinfo.in_color_space = JCS_EXT_BGRX; // QImage's RGB32 in memory on little-endian
        jpeg_set_defaults(&m_cinfo);
        setQuantTables();
        // Huffman tables made for each frame: every frame carries its own tables,
        // which every Motion JPEG decoder reads, and the frames are smaller.
        m_cinfo.optimize_coding = TRUE;
        jpeg_start_compress(&m_cinfo, TRUE);
        while (m_cinfo.next_scanline < m_cinfo.image_height) {
            JSAMPROW row = const_cast<JSAMPROW>(m_img.constScanLine(int(m_cinfo.next_scanline)));
            jpeg_write_scanlines(&m_cinfo, &row, 1);
        }
        jpeg_finish_compress(&m_cinfo);
        return true;
    }

    // Quantisation for video frames: one smooth matrix for brightness and colour
    // alike (the still-picture tables of the JPEG standard quantise colour coarsely,
    // which costs a video more in colour error than it saves in bytes), colour a
    // little finer than brightness. At quality 90 a frame is about as large as with
    // the still-picture tables, about 1 dB closer to the picture.
    void setQuantTables()
    {
        static const unsigned int kVideoMatrix[DCTSIZE2] = {
            8,  16, 19, 22, 26, 27, 29, 34, //
            16, 16, 22, 24, 27, 29, 34, 37, //
            19, 22, 26, 27, 29, 34, 34, 38, //
            22, 22, 26, 27, 29, 34, 37, 40, //
            22, 26, 27, 29, 32, 35, 40, 48, //
            26, 27, 29, 32, 35, 40, 48, 58, //
            26, 27, 29, 34, 38, 46, 56, 69, //
            27, 29, 35, 38, 46, 56, 69, 83,
        };
        const int scale = jpeg_quality_scaling(m_quality);
        jpeg_add_quant_table(&m_cinfo, 0, kVideoMatrix, scale * 3 / 2, TRUE);
        jpeg_add_quant_table(&m_cinfo, 1, kVideoMatrix, scale, TRUE);
    }

    int m_quality;
    jpeg_compress_struct m_cinfo{};
    JpegError m_err{};
    JpegDest m_dest{};
    QImage m_img;
};

} // namespace

const std::vector<VideoCodec> &videoCodecs()
{
    static const std::vector<VideoCodec> codecs = {
        {kFourccDib, QStringLiteral("Full Frames (Uncompressed)")},
        {kFourccMjpg, QStringLiteral("Motion JPEG")},
    };
    return codecs;
}

std::unique_ptr<VideoEncoder> makeVideoEncoder(uint32_t fourcc, int quality)
{
    if (fourcc == kFourccDib)
        return std::make_unique<RawEncoder>(kFourccDib);
    if (fourcc == kFourccMjpg)
        return std::make_unique<MjpegEncoder>(quality);
    return nullptr;
}

std::unique_ptr<VideoEncoder> makeRawEncoder(uint32_t handler)
{
    return std::make_unique<RawEncoder>(handler);
}

} // namespace kv
