// Project pictures decode through libjpeg directly (kv::JpegDecoder) when they are
// plain grey or colour JPEGs: the pixels must be the ones Qt's JPEG reader gives,
// and everything else must still take Qt's reader.
#include "engine/uFileIO.h"
#include "engine/uLoadResult.h"
#include "platform/core/Error.h"
#include "platform/media/JpegDecoder.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

// A picture with gradients, edges and noise, so that every part of the decoder
// (transform, chroma upsampling, colour conversion) shows in the pixels.
QImage testPicture(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    // The seed is fixed, so the noise and with it the encoded bytes do not change from run to run.
    quint32 seed = 12345;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The unsigned product wraps modulo 2^32, which is defined behaviour; a signed seed
            // would overflow.
            seed = seed * 1103515245u + 12345u;
            // The top five bits give noise of 0..31. The low bits of such a generator repeat after
            // short periods and would draw patterns.
            const int n = int(seed >> 27);
            // Each channel has to stay within a byte. Red can reach 255 + 31 and is masked, green
            // ends at 231, and blue is combined by exclusive or with at most 93. The max calls
            // avoid a division by zero in pictures one pixel wide or high.
            img.setPixel(x, y, qRgb((x * 255 / std::max(1, w - 1) + n) & 0xFF, ((x / 7 + y / 5) % 2) * 200 + n,
                                    (y * 255 / std::max(1, h - 1)) ^ (n * 3)));
        }
    return img;
}

QByteArray qtEncoded(const QImage &img, int quality, bool progressive, bool optimized)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "JPEG");
    writer.setQuality(quality);
    writer.setProgressiveScanWrite(progressive);
    writer.setOptimizedWrite(optimized);
    // EXPECT is used because ASSERT returns without a value and so does not compile in a function
    // that returns bytes.
    EXPECT_TRUE(writer.write(img)) << writer.errorString().toStdString();
    return bytes;
}

QImage qtDecoded(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "JPEG");
    // Only the JPEG reader may answer. Otherwise the content could select another format's reader,
    // and the reference would no longer be that of a JPEG.
    reader.setDecideFormatFromContent(false);
    // QImage compares images of different formats as unequal, so grey results are brought to RGB32
    // as well. A failed read stays a null image, which callers test for.
    return reader.read().convertToFormat(QImage::Format_RGB32);
}

TEST(JpegDecode, PlainPicturesDecodeAsQtDecodesThem)
{
    struct Row {
        const char *what;
        int w, h;
        bool grey;
        int quality;
        bool progressive, optimized;
    };
    // The odd sizes end inside a JPEG block, and the one-pixel and one-column pictures hardly fill
    // any, so the padding at the edges is exercised.
    const Row rows[] = {
        {"colour", 320, 200, false, 92, false, false},
        {"colour, odd size", 333, 211, false, 75, false, false},
        {"colour, one pixel", 1, 1, false, 90, false, false},
        {"colour, a column", 1, 37, false, 90, false, false},
        {"colour, low quality", 160, 120, false, 10, false, false},
        {"colour, best quality", 160, 120, false, 100, false, false},
        {"colour, progressive", 257, 129, false, 85, true, false},
        {"colour, optimized", 200, 150, false, 85, false, true},
        {"grey", 203, 97, true, 90, false, false},
        {"grey, progressive", 64, 64, true, 60, true, false},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        QImage img = testPicture(r.w, r.h);
        if (r.grey)
            img = img.convertToFormat(QImage::Format_Grayscale8);
        const QByteArray bytes = qtEncoded(img, r.quality, r.progressive, r.optimized);
        const QImage expected = qtDecoded(bytes);
        ASSERT_FALSE(expected.isNull());

        kv::JpegDecoder decoder(bytes);
        QSize size;
        // The header has to be read first, since it supplies the size of the image that readInto
        // fills.
        ASSERT_TRUE(decoder.readHeader(size));
        EXPECT_EQ(size, QSize(r.w, r.h));
        QImage direct(size, QImage::Format_RGB32);
        ASSERT_TRUE(decoder.readInto(direct));
        // Both decoders get the same bytes, so JPEG loss is no excuse for a difference and
        // equality is exact.
        EXPECT_EQ(direct, expected);

        const QImage decoded = DecodeJpeg(bytes, "picture");
        EXPECT_EQ(decoded.format(), QImage::Format_RGB32);
        EXPECT_EQ(decoded, expected);
    }
}

TEST(JpegDecode, WhatTheDecoderDeclinesGoesToQtsReader)
{
    const QByteArray good = qtEncoded(testPicture(96, 64), 90, false, false);
    struct Row {
        const char *what;
        QByteArray bytes;
        bool header; // readHeader's answer
    };
    const Row rows[] = {
        {"nothing", QByteArray(), false},
        {"not a JPEG", QByteArray("GIF89a and then some more bytes"), false},
        {"only the start", good.left(20), false},
        {"cut in the middle", good.left(good.size() / 2), true},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        kv::JpegDecoder decoder(r.bytes);
        QSize size;
        // This stops the test on a wrong answer, because size is only used after a header was
        // accepted. The half file keeps its header and fails later, in readInto; the 20-byte one
        // ends before the size fields.
        ASSERT_EQ(decoder.readHeader(size), r.header);
        if (r.header) {
            QImage direct(size, QImage::Format_RGB32);
            EXPECT_FALSE(decoder.readInto(direct)) << "damaged data is left to Qt's reader";
        }
        // DecodeJpeg answers as Qt's reader does: its picture, or an error.
        const QImage expected = qtDecoded(r.bytes);
        // Whether damaged data still yields a picture is up to Qt's reader, so the expectation is
        // taken from it at run time.
        if (expected.isNull()) {
            EXPECT_THROW(DecodeJpeg(r.bytes, "picture"), kv::Error);
        } else {
            EXPECT_EQ(DecodeJpeg(r.bytes, "picture"), expected);
        }
    }
}

TEST(JpegDecode, TooLargeIsRefusedBeforeDecoding)
{
    // A header that states 20000 x 20000 pixels: the SOF0 size fields patched.
    QByteArray bytes = qtEncoded(testPicture(16, 16), 90, false, false);
    // FF C0 starts the frame header of a baseline JPEG, which is why the picture is encoded
    // without the progressive option. After the marker come two bytes of length and one of
    // precision, then height at offset 5 and width at offset 7, high byte first: 20000 is 4E 20.
    const qsizetype sof = bytes.indexOf(QByteArray("\xFF\xC0", 2));
    // indexOf returns -1 when the marker is absent, and the writes below would then damage
    // unrelated bytes.
    ASSERT_GT(sof, 0);
    bytes[sof + 5] = char(20000 >> 8);
    bytes[sof + 6] = char(20000 & 0xFF);
    bytes[sof + 7] = char(20000 >> 8);
    bytes[sof + 8] = char(20000 & 0xFF);
    // The exception is caught by hand because its result code is what matters; another exception
    // type would escape and fail the test.
    try {
        DecodeJpeg(bytes, "picture");
        FAIL() << "decoded";
    } catch (const TLoadError &e) {
        EXPECT_EQ(e.result(), TLoadResult::TooLarge);
    }
}

} // namespace
