#include "platform/media/JpegDecoder.h"

#include <csetjmp>
#include <cstdio>
#include <jpeglib.h>

namespace kv {

// libjpeg reports fatal errors through error_exit, which must not return: jump
// back to the decoder (no C++ exception may unwind through the C library).
// Warnings (damaged data that libjpeg would decode anyway) are counted.
struct JpegDecoder::State {
    jpeg_decompress_struct cinfo{};
    jpeg_error_mgr err{};
    std::jmp_buf jump{};
    bool headerRead = false;
    bool empty = false;

    static void errorExit(j_common_ptr c)
    {
        std::longjmp(static_cast<State *>(c->client_data)->jump, 1);
    }
    static void outputMessage(j_common_ptr) {}
};

JpegDecoder::JpegDecoder(const QByteArray &bytes) : d(std::make_unique<State>())
{
    d->cinfo.err = jpeg_std_error(&d->err);
    d->err.error_exit = State::errorExit;
    d->err.output_message = State::outputMessage;
    d->cinfo.client_data = d.get();
    jpeg_create_decompress(&d->cinfo);
    // libjpeg refuses empty data at once, outside any readHeader.
    d->empty = bytes.isEmpty();
    if (!d->empty)
        jpeg_mem_src(&d->cinfo, reinterpret_cast<const unsigned char *>(bytes.constData()),
                     static_cast<unsigned long>(bytes.size()));
}

JpegDecoder::~JpegDecoder()
{
    jpeg_destroy_decompress(&d->cinfo);
}

// Both steps are kept free of C++ objects with destructors: a longjmp may leave them.
bool JpegDecoder::readHeader(QSize &size)
{
    State &s = *d;
    if (s.empty)
        return false;
    if (setjmp(s.jump))
        return false;
    if (jpeg_read_header(&s.cinfo, TRUE) != JPEG_HEADER_OK || s.err.num_warnings != 0)
        return false;
    const bool grey = s.cinfo.num_components == 1 && s.cinfo.jpeg_color_space == JCS_GRAYSCALE;
    const bool colour = s.cinfo.num_components == 3 &&
                        (s.cinfo.jpeg_color_space == JCS_YCbCr || s.cinfo.jpeg_color_space == JCS_RGB);
    if (!grey && !colour)
        return false;
    s.headerRead = true;
    size = QSize(int(s.cinfo.image_width), int(s.cinfo.image_height));
    return !size.isEmpty();
}

bool JpegDecoder::readInto(QImage &image)
{
    State &s = *d;
    if (!s.headerRead || image.format() != QImage::Format_RGB32 ||
        image.size() != QSize(int(s.cinfo.image_width), int(s.cinfo.image_height)))
        return false;
    if (setjmp(s.jump))
        return false;
    // What Qt's reader asks of libjpeg at its default quality.
    s.cinfo.dct_method = JDCT_ISLOW;
    s.cinfo.do_fancy_upsampling = TRUE;
    // Blue, green, red and a full alpha byte: an RGB32 pixel in memory.
    s.cinfo.out_color_space = JCS_EXT_BGRA;
    if (!jpeg_start_decompress(&s.cinfo))
        return false;
    while (s.cinfo.output_scanline < s.cinfo.output_height) {
        JSAMPROW row = image.scanLine(int(s.cinfo.output_scanline));
        if (jpeg_read_scanlines(&s.cinfo, &row, 1) != 1)
            return false;
    }
    jpeg_finish_decompress(&s.cinfo);
    return s.err.num_warnings == 0;
}

} // namespace kv
