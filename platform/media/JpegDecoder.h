#pragma once
// Decodes a JPEG straight into an RGB32 picture with libjpeg, as Qt's JPEG reader
// decodes it (accurate integer transform, smooth chroma upsampling) but without
// loading Qt's image format plugins, which costs a program's first picture more
// than the decoding itself.
//
// Only the plain cases are taken: one (grey) or three (colour) components, and
// data that decodes without a warning or an error. For anything else readHeader
// or readInto answers false and the caller reads the image with QImageReader,
// which then also says what is wrong.
#include <QByteArray>
#include <QImage>
#include <QSize>
#include <memory>

namespace kv {

class JpegDecoder {
public:
    // 'bytes' must outlive the decoder.
    explicit JpegDecoder(const QByteArray &bytes);
    ~JpegDecoder();
    JpegDecoder(const JpegDecoder &) = delete;
    JpegDecoder &operator=(const JpegDecoder &) = delete;

    // Reads the header; false when the image is not one this decoder takes.
    bool readHeader(QSize &size);
    // Decodes into 'image', an RGB32 picture of the header's size; false when the
    // data is damaged (the picture's contents are then undefined).
    bool readInto(QImage &image);

private:
    struct State;
    std::unique_ptr<State> d;
};

} // namespace kv
