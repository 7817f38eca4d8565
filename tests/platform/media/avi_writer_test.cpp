// The AVI writer and its encoders, read back by our RIFF walker and by ffmpeg.
#include "platform/media/AviWriter.h"
#include "platform/media/VideoEncoder.h"
#include "support/AviFiles.h"
#include "support/Sandbox.h"

#include <QDir>
#include <QFile>
#include <cmath>
#include <gtest/gtest.h>

using kvtest::le16;
using kvtest::le32;
using kvtest::le64;
using kvtest::RiffChunk;

namespace {

// A smooth picture that moves with 'frame'.
QImage frameImage(int w, int h, int frame)
{
    QImage img(w, h, QImage::Format_RGB32);
    // std::max keeps the divisor at 1 when a side is one pixel long, as in the 1x1 case. Blue
    // stays between 28 and 228, so it fits a byte without wrapping, and the 6 * frame phase makes
    // successive frames differ, so a repeated or swapped frame would show.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y,
                         qRgb(x * 255 / std::max(1, w - 1), y * 255 / std::max(1, h - 1),
                              int(128 + 100 * std::sin((x + y + 6 * frame) / 23.0))));
    return img;
}

// compressed and compression keep their defaults here; a test for a compressed stream sets them
// itself before it opens the writer.
kv::AviStreamFormat rawFormat(int w, int h, int rate = 30)
{
    kv::AviStreamFormat f;
    f.width = w;
    f.height = h;
    f.rate = rate;
    f.handler = kv::kFourccDib;
    return f;
}

// Writes 'frames' through 'encoder' and returns the file's bytes.
QByteArray writeVideo(const QString &path, const kv::AviStreamFormat &format, kv::VideoEncoder &encoder,
                      const std::vector<QImage> &frames, int64_t partLimit = 0)
{
    // A partLimit of 0 leaves the writer's own limit in force. The checks are EXPECT_ and not
    // ASSERT_ because a fatal gtest assertion can only stand in a function returning void.
    kv::AviWriter w;
    if (partLimit)
        w.setPartLimit(partLimit);
    EXPECT_EQ(w.open(path, format), kv::AviWriter::Status::Ok);
    // One buffer serves all the frames, so each encode() has to replace what the frame before left
    // in it.
    QByteArray data;
    for (const QImage &f : frames) {
        encoder.encode(f, data);
        EXPECT_EQ(w.writeFrame(data), kv::AviWriter::Status::Ok);
    }
    // The file must be committed before it is read back: until then the path holds no new video,
    // only whatever was there earlier.
    EXPECT_EQ(w.commit(), kv::AviWriter::Status::Ok);
    return kvtest::Sandbox::readFile(path);
}

// A parsed view of one file. The chunk pointers refer into top, so they are valid only as long as
// this object's own vector; the tests build it in place and never copy it. bytes is declared
// before top because members are initialised in that order and walkRiff() reads the member, b
// having been moved from by then.
struct Avi {
    QByteArray bytes;
    std::vector<RiffChunk> top;
    const RiffChunk *riff, *hdrl, *avih, *strl, *strh, *strf, *movi;
    explicit Avi(QByteArray b) : bytes(std::move(b)), top(kvtest::walkRiff(bytes))
    {
        // Each lookup starts from the list found just before it, so the order follows the nesting:
        // stream headers inside hdrl, frames in movi beside it. at() throws if the walk found no
        // chunk.
        riff = &top.at(0);
        hdrl = riff->child("LIST", "hdrl");
        avih = hdrl->child("avih");
        strl = hdrl->child("LIST", "strl");
        strh = strl->child("strh");
        strf = strl->child("strf");
        movi = riff->child("LIST", "movi");
    }
    // Takes the index of a 32-bit field, not a byte offset: avihField(4) reads bytes 16 to 19. The
    // two accessors below take byte offsets, since strh and strf also hold 16-bit fields.
    quint32 avihField(int i) const { return le32(bytes, avih->dataOffset + 4 * i); }
    quint32 strhField(int byteOffset) const { return le32(bytes, strh->dataOffset + byteOffset); }
    quint32 strfField(int byteOffset) const { return le32(bytes, strf->dataOffset + byteOffset); }
};

// gtest constructs a new fixture for each test, so every test starts with its own sandbox.
class AviWriterTest : public ::testing::Test {
protected:
    kvtest::Sandbox box;
    QString path(const QString &name) { return box.path(name); }
};

} // namespace

TEST_F(AviWriterTest, UncompressedFramesHaveRowsPaddedToFourBytes)
{
    // A row takes three bytes a pixel, rounded up to a multiple of four. Width 321 gives 963,
    // padded to 964, and 964 x 240 is 231360; width 2 gives 6, padded to 8, and three rows make
    // 24. Width 320 gives 960 and needs no padding.
    struct {
        int w, h;
        quint32 bytes;
    } const cases[] = {{320, 240, 230400}, {321, 240, 231360}, {1, 1, 4}, {2, 3, 24}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        auto enc = kv::makeVideoEncoder(kv::kFourccDib, 0);
        const Avi avi(writeVideo(path("size.avi"), rawFormat(c.w, c.h), *enc, {frameImage(c.w, c.h, 0)}));
        ASSERT_EQ(avi.movi->children.size(), 1u);
        EXPECT_EQ(avi.movi->children[0].id, QByteArray("00db"));
        EXPECT_EQ(avi.movi->children[0].size, c.bytes);
        EXPECT_EQ(avi.strfField(20), c.bytes); // biSizeImage
        EXPECT_EQ(kv::AviWriter::rawFrameBytes(c.w, c.h), c.bytes);
    }
}

// Rows of every width, from 1 pixel to past several vector steps, with and without
// padding, packed by the fastest path and by the plain loop into a buffer that held
// other bytes before: both give each pixel's B, G, R, bottom row first, with zero
// padding, whatever the pixels' fourth bytes.
TEST(BgrRows, EveryWidthPacksTheSameBytesAsThePixels)
{
    std::vector<int> widths;
    for (int w = 1; w <= 40; ++w)
        widths.push_back(w);
    for (int w : {63, 64, 65, 319, 320, 321, 803})
        widths.push_back(w);
    uint32_t seed = 12345;
    // A fixed seed makes the pixels the same on every run, so a failing width can be repeated. The
    // unsigned arithmetic wraps by definition.
    auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
    for (const QImage::Format format : {QImage::Format_ARGB32, QImage::Format_RGB32, QImage::Format_RGB888})
        for (int w : widths)
            for (int h : {1, 3}) {
                SCOPED_TRACE(testing::Message() << w << "x" << h << " format " << int(format));
                // The picture is filled as ARGB32 first so that the random top byte is stored as
                // well; a packer that let the fourth byte through would then give wrong output.
                QImage img(w, h, QImage::Format_ARGB32);
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x)
                        img.setPixel(x, y, next());
                img = img.convertToFormat(format);
                // Adding 3 and clearing the low two bits rounds up to a multiple of four: width 5
                // gives 15, then 18, then 16.
                const int stride = (w * 3 + 3) & ~3;
                // Starting from zeros means the padding needs no code of its own below: only pixel
                // bytes are written over it.
                QByteArray expected(qsizetype(stride) * h, '\0');
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x) {
                        // Read from the converted image, so the expected bytes are those of the
                        // picture the packer is really given.
                        const QRgb p = img.pixel(x, y);
                        // Row 0 of the picture goes last: with h = 3, y = 0 lands in output row 2
                        // and y = 2 in row 0.
                        char *d = expected.data() + qsizetype(h - 1 - y) * stride + 3 * x;
                        d[0] = char(qBlue(p));
                        d[1] = char(qGreen(p));
                        d[2] = char(qRed(p));
                    }
                for (const auto packing : {kv::RowPacking::Fastest, kv::RowPacking::Plain})
                    for (const qsizetype before : {qsizetype(0), expected.size() - 1, expected.size() + 100}) {
                        QByteArray out(before, '\xAB');
                        kv::bottomUpBgrRows(img, out, packing);
                        // Hex text makes a mismatch readable, and ASSERT_ stops at the first bad
                        // combination instead of reporting it for every later width.
                        ASSERT_EQ(out.toHex().toStdString(), expected.toHex().toStdString())
                            << (packing == kv::RowPacking::Plain ? "plain" : "fastest") << ", " << before
                            << " bytes before";
                    }
            }
}

TEST_F(AviWriterTest, HeadersAndOldIndexDescribeTheFrames)
{
    // Three pixels take 9 bytes, padded to 12, and two rows make the 24-byte frame that the header
    // checks below expect. Width, height and rate all differ, so swapped fields would be noticed.
    kv::AviStreamFormat f = rawFormat(3, 2, 25);
    // The handler code is only a label in the stream header: the frames stay uncompressed, which
    // is why strf is still expected to say 0 for its compression.
    f.handler = kv::fourCC('c', 'v', 'i', 'd');
    f.quality = 7500;
    f.name = QStringLiteral("Lake");
    auto enc = kv::makeRawEncoder(f.handler);
    const Avi avi(writeVideo(path("h.avi"), f, *enc, {frameImage(3, 2, 0), frameImage(3, 2, 1), frameImage(3, 2, 2)}));
    EXPECT_EQ(avi.riff->type, QByteArray("AVI "));
    // A RIFF size leaves out its own eight-byte chunk header.
    EXPECT_EQ(avi.riff->offset + 8 + avi.riff->size, avi.bytes.size()); // one part, the whole file

    EXPECT_EQ(avi.avih->size, 56u);
    EXPECT_EQ(avi.avihField(0), 40000u); // microseconds per frame at 25 per second
    EXPECT_EQ(avi.avihField(1), 24u * 25u); // largest chunk x rate
    EXPECT_EQ(avi.avihField(3) & 0x10u, 0x10u); // has an index
    EXPECT_EQ(avi.avihField(4), 3u);          // frames
    EXPECT_EQ(avi.avihField(6), 1u);          // streams
    EXPECT_EQ(avi.avihField(7), 24u);         // suggested buffer: the largest chunk
    EXPECT_EQ(avi.avihField(8), 3u);
    EXPECT_EQ(avi.avihField(9), 2u);

    EXPECT_EQ(avi.strh->size, 56u);
    EXPECT_EQ(avi.bytes.mid(avi.strh->dataOffset, 8), QByteArray("vidscvid"));
    EXPECT_EQ(avi.strhField(20), 1u);    // scale
    EXPECT_EQ(avi.strhField(24), 25u);   // rate
    EXPECT_EQ(avi.strhField(28), 0u);    // start
    EXPECT_EQ(avi.strhField(32), 3u);    // length
    EXPECT_EQ(avi.strhField(36), 24u);   // suggested buffer
    EXPECT_EQ(avi.strhField(40), 7500u); // quality
    EXPECT_EQ(avi.strhField(44), 0u);    // sample size
    // The rectangle's right and bottom are the last pixel's coordinates, 3 - 1 and 2 - 1, not the
    // width and height.
    EXPECT_EQ(le16(avi.bytes, avi.strh->dataOffset + 52), 2u); // frame rectangle right
    EXPECT_EQ(le16(avi.bytes, avi.strh->dataOffset + 54), 1u); // and bottom

    EXPECT_EQ(avi.strf->size, 40u);
    EXPECT_EQ(avi.strfField(0), 40u);
    EXPECT_EQ(avi.strfField(4), 3u);
    EXPECT_EQ(avi.strfField(8), 2u); // positive: bottom-up
    // One plane, then 24 bits per pixel, each in a 16-bit field; hence le16 here.
    EXPECT_EQ(le16(avi.bytes, avi.strf->dataOffset + 12), 1u);
    EXPECT_EQ(le16(avi.bytes, avi.strf->dataOffset + 14), 24u);
    EXPECT_EQ(avi.strfField(16), 0u); // uncompressed
    EXPECT_EQ(avi.strfField(20), 24u);

    const RiffChunk *strn = avi.strl->child("strn");
    ASSERT_NE(strn, nullptr);
    // The name is stored with its terminating zero, and a second zero brings the size from 5 to an
    // even 6.
    EXPECT_EQ(avi.bytes.mid(strn->dataOffset, strn->size), QByteArray("Lake\0\0", 6));
    // The OpenDML headers are reserved, unused.
    EXPECT_NE(avi.strl->child("JUNK"), nullptr);
    // A video that fits in one part keeps that space as JUNK; the super index appears once there
    // are several parts.
    EXPECT_EQ(avi.strl->child("indx"), nullptr);

    const RiffChunk *idx1 = avi.riff->child("idx1");
    ASSERT_NE(idx1, nullptr);
    ASSERT_EQ(idx1->size, 3u * 16u);
    ASSERT_EQ(avi.movi->children.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        const qint64 e = idx1->dataOffset + 16 * i;
        const RiffChunk &chunk = avi.movi->children[size_t(i)];
        EXPECT_EQ(avi.bytes.mid(e, 4), QByteArray("00db"));
        EXPECT_EQ(le32(avi.bytes, e + 4), 0x10u); // key frame
        // Offsets count from the 'movi' list type.
        EXPECT_EQ(qint64(le32(avi.bytes, e + 8)), chunk.offset - avi.movi->dataOffset);
        EXPECT_EQ(le32(avi.bytes, e + 12), chunk.size);
    }
    // The first frame's chunk comes right after the four-byte list type. Each chunk here is 8
    // bytes of header and 24 of data, so the other two entries are 36 and 68.
    EXPECT_EQ(le32(avi.bytes, idx1->dataOffset + 8), 4u);
}

TEST_F(AviWriterTest, OddCompressedChunksArePaddedAndIndexedUnpadded)
{
    kv::AviStreamFormat f = rawFormat(4, 4);
    // This flag is what turns the chunk id from 00db into 00dc. The writer stores the bytes as
    // they come, so the made-up chunks below need not be real pictures.
    f.compressed = true;
    f.compression = kv::kFourccMjpg;
    kv::AviWriter w;
    ASSERT_EQ(w.open(path("odd.avi"), f), kv::AviWriter::Status::Ok);
    for (const QByteArray &chunk : {QByteArray("abcde"), QByteArray("abcdef"), QByteArray("z")})
        ASSERT_EQ(w.writeFrame(chunk), kv::AviWriter::Status::Ok);
    ASSERT_EQ(w.commit(), kv::AviWriter::Status::Ok);
    const Avi avi(kvtest::Sandbox::readFile(path("odd.avi"))); // the walker checks the pad bytes
    ASSERT_EQ(avi.movi->children.size(), 3u);
    // The true lengths: the 5-byte chunk takes 6 bytes in the file and the 1-byte chunk takes 2,
    // but neither the chunk header nor the index counts the pad byte.
    const quint32 sizes[] = {5, 6, 1};
    const RiffChunk *idx1 = avi.riff->child("idx1");
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(avi.movi->children[size_t(i)].id, QByteArray("00dc"));
        EXPECT_EQ(avi.movi->children[size_t(i)].size, sizes[i]);
        EXPECT_EQ(avi.bytes.mid(idx1->dataOffset + 16 * i, 4), QByteArray("00dc"));
        EXPECT_EQ(le32(avi.bytes, idx1->dataOffset + 16 * i + 12), sizes[i]);
    }
    EXPECT_EQ(avi.strfField(16), kv::kFourccMjpg);
    EXPECT_EQ(avi.avihField(7), 6u);
}

TEST_F(AviWriterTest, TwoByTwoFileByteForByte)
{
    // Four different colours, the last with three different components, so that a swapped row,
    // column or colour channel changes the bytes.
    QImage img(2, 2, QImage::Format_RGB32);
    img.setPixel(0, 0, qRgb(255, 0, 0));
    img.setPixel(1, 0, qRgb(0, 255, 0));
    img.setPixel(0, 1, qRgb(0, 0, 255));
    img.setPixel(1, 1, qRgb(1, 2, 3));
    kv::AviStreamFormat f = rawFormat(2, 2, 1);
    // makeVideoEncoder() gives nothing for code 0, so the raw encoder is asked for directly; the
    // zero shows up as the handler in strh.
    f.handler = 0;
    auto enc = kv::makeRawEncoder(0);
    const QByteArray file = writeVideo(path("2x2.avi"), f, *enc, {img});

    // The expected file is put together by hand with literal sizes, so it shares no arithmetic
    // with the writer. Numbers go in low byte first.
    QByteArray e;
    auto fcc = [&](const char *s) { e.append(s, 4); };
    auto u32 = [&](quint32 v) {
        for (int i = 0; i < 4; ++i)
            e.append(char(v >> (8 * i)));
    };
    auto u16 = [&](quint16 v) { e.append(char(v)).append(char(v >> 8)); };
    auto zeros = [&](int n) { e.append(n, '\0'); };
    // The size adds up as 4 for the type, 4596 for the hdrl list, 36 for movi and 24 for idx1,
    // each with its header: 4660.
    fcc("RIFF"); u32(4660); fcc("AVI ");
    fcc("LIST"); u32(4588); fcc("hdrl");
    fcc("avih"); u32(56);
    u32(1000000); u32(16); u32(0); u32(0x10); u32(1); u32(0); u32(1); u32(16); u32(2); u32(2); zeros(16);
    fcc("LIST"); u32(4244); fcc("strl");
    fcc("strh"); u32(56);
    fcc("vids"); u32(0); u32(0); u16(0); u16(0); u32(0); u32(1); u32(1); u32(0); u32(1); u32(16); u32(0); u32(0);
    u16(0); u16(0); u16(1); u16(1);
    fcc("strf"); u32(40);
    u32(40); u32(2); u32(2); u16(1); u16(24); u32(0); u32(16); zeros(16);
    // This JUNK is the last chunk inside strl: 4 + 64 + 48 + 4128 makes its 4244. The next one
    // lies after strl but still inside hdrl, and brings that list to 4588.
    fcc("JUNK"); u32(4120); zeros(4120);
    fcc("JUNK"); u32(260); zeros(260);
    fcc("LIST"); u32(28); fcc("movi");
    fcc("00db"); u32(16);
    // Bottom row first: blue, (1,2,3); then red, green; each row B, G, R padded to 8.
    e.append(QByteArray::fromHex("ff0000030201" "0000" "0000ff00ff00" "0000"));
    fcc("idx1"); u32(16);
    fcc("00db"); u32(0x10); u32(4); u32(16);
    EXPECT_EQ(file.toHex().toStdString(), e.toHex().toStdString());
}

TEST_F(AviWriterTest, LargeVideosGoOnAsOpenDmlParts)
{
    // A frame is 192 x 48 = 9216 bytes, so 300 frames take 2764800. With parts of at most 1048576
    // bytes that needs three or more, which gives at least one part between the first and the
    // last.
    const int w = 64, h = 48, count = 300;
    std::vector<QImage> frames;
    for (int i = 0; i < count; ++i)
        frames.push_back(frameImage(w, h, i));
    auto enc = kv::makeVideoEncoder(kv::kFourccDib, 0);
    const QString file = path("odml.avi");
    const int64_t limit = 1 << 20;
    const Avi avi(writeVideo(file, rawFormat(w, h), *enc, frames, limit));

    ASSERT_GE(avi.top.size(), 3u);
    EXPECT_EQ(avi.top[0].type, QByteArray("AVI "));
    quint32 perPart = 0;
    for (size_t i = 0; i < avi.top.size(); ++i) {
        EXPECT_EQ(avi.top[i].id, QByteArray("RIFF"));
        if (i > 0) {
            EXPECT_EQ(avi.top[i].type, QByteArray("AVIX"));
        }
        // The limit holds for the whole part, so the eight header bytes that the size leaves out
        // are added back.
        EXPECT_LE(int64_t(avi.top[i].size) + 8, limit) << "part " << i;
        const RiffChunk *movi = avi.top[i].child("LIST", "movi");
        ASSERT_NE(movi, nullptr);
        ASSERT_NE(movi->child("ix00"), nullptr) << "part " << i;
        perPart = std::max(perPart, quint32(movi->all("00db").size()));
    }
    // The super index lists each part's ix00 with its frames.
    const RiffChunk *indx = avi.strl->child("indx");
    ASSERT_NE(indx, nullptr);
    const quint32 entries = le32(avi.bytes, indx->dataOffset + 4);
    ASSERT_EQ(entries, quint32(avi.top.size()));
    EXPECT_EQ(avi.bytes.mid(indx->dataOffset + 8, 4), QByteArray("00db"));
    quint32 total = 0;
    for (quint32 i = 0; i < entries; ++i) {
        // Entries follow a 24-byte head and take 16 bytes each: a 64-bit file position, the size
        // of the index chunk and the number of frames it covers.
        const qint64 e = indx->dataOffset + 24 + 16 * i;
        const qint64 at = qint64(le64(avi.bytes, e));
        const RiffChunk *ix = avi.top[i].child("LIST", "movi")->child("ix00");
        EXPECT_EQ(at, ix->offset);
        // The super index counts the chunk header in this size, while the chunk's own size field
        // does not.
        EXPECT_EQ(le32(avi.bytes, e + 8), ix->size + 8);
        // This count hides the vector of pictures of the same name until the loop ends; the
        // decoding check further down uses the vector again.
        const quint32 frames = le32(avi.bytes, e + 12);
        EXPECT_EQ(frames, le32(avi.bytes, ix->dataOffset + 4));
        // Each standard-index entry points at its frame's data.
        const qint64 base = qint64(le64(avi.bytes, ix->dataOffset + 12));
        const auto chunks = avi.top[i].child("LIST", "movi")->all("00db");
        // Has to hold before the loop, which uses the count from the file to index chunks.
        ASSERT_EQ(chunks.size(), frames);
        for (quint32 k = 0; k < frames; ++k) {
            // Entries here are 8 bytes, a 32-bit offset and a size. The offset is added to the
            // 64-bit base, so frames beyond 4 GB can still be reached. It points at the data,
            // whereas idx1 points at the chunk header.
            EXPECT_EQ(base + le32(avi.bytes, ix->dataOffset + 24 + 8 * k), chunks[k]->dataOffset);
            EXPECT_EQ(le32(avi.bytes, ix->dataOffset + 28 + 8 * k), chunks[k]->size); // key frame: top bit clear
        }
        total += frames;
    }
    EXPECT_EQ(total, quint32(count));
    const RiffChunk *dmlh = avi.hdrl->child("LIST", "odml")->child("dmlh");
    ASSERT_NE(dmlh, nullptr);
    EXPECT_EQ(le32(avi.bytes, dmlh->dataOffset), quint32(count));
    EXPECT_EQ(avi.strhField(32), quint32(count));
    // The old headers speak for the first part alone: avih and idx1 count just its frames, while
    // dmlh and the stream length give all 300.
    const quint32 firstFrames = quint32(avi.movi->all("00db").size());
    EXPECT_EQ(avi.avihField(4), firstFrames);
    EXPECT_EQ(avi.riff->child("idx1")->size, 16 * firstFrames);

    // The walker and the writer could share a misunderstanding of the format, so a separate reader
    // has to find every frame too.
    EXPECT_EQ(kvtest::ffprobeFrameCount(file), count);
    QByteArray expected;
    for (const QImage &f : frames)
        expected += kvtest::bgrBytes(f);
    // Compared as a plain truth value, since EXPECT_EQ would print megabytes of pixels on a
    // mismatch.
    EXPECT_TRUE(kvtest::ffmpegDecodeBgr(file) == expected);
}

// The disk is set to write finished pages while the next frames come, over part
// boundaries and the headers patched at the end: the file stays byte for byte.
TEST_F(AviWriterTest, WritingBehindLeavesTheSameFile)
{
    // A row is 195 bytes, padded to 196, and 47 rows make 9212, no multiple of 4096. All 120
    // frames take 1105440 bytes, more than two parts of 524288.
    const int w = 65, h = 47, count = 120; // odd rows: each frame ends off a page boundary
    std::vector<QImage> frames;
    for (int i = 0; i < count; ++i)
        frames.push_back(frameImage(w, h, i));
    for (const int64_t partLimit : {int64_t(0), int64_t(1) << 19}) {
        QByteArray reference;
        // Step 0 must come first: its file becomes the reference for the other steps. The
        // reference is taken anew for each part limit, as the limit changes the layout.
        for (const int64_t step : {int64_t(0), int64_t(4096), int64_t(3) << 16, kv::AviWriter::kWriteBehindStep}) {
            SCOPED_TRACE(testing::Message() << "step " << step << ", part limit " << partLimit);
            auto enc = kv::makeVideoEncoder(kv::kFourccDib, 0);
            kv::AviWriter wr;
            wr.setWriteBehindStep(step);
            if (partLimit)
                wr.setPartLimit(partLimit);
            const QString file = path(QStringLiteral("behind%1.avi").arg(step));
            ASSERT_EQ(wr.open(file, rawFormat(w, h)), kv::AviWriter::Status::Ok);
            QByteArray data;
            for (const QImage &f : frames) {
                enc->encode(f, data);
                ASSERT_EQ(wr.writeFrame(data), kv::AviWriter::Status::Ok);
            }
            ASSERT_EQ(wr.commit(), kv::AviWriter::Status::Ok);
            // Makes sure that the small limit really splits the file and the default one does not;
            // otherwise the part boundaries would go untested.
            EXPECT_EQ(wr.parts() > 1, partLimit != 0);
            const QByteArray bytes = kvtest::Sandbox::readFile(file);
            if (step == 0)
                reference = bytes;
            else
                EXPECT_TRUE(bytes == reference);
        }
    }
    // Given up half-way while the disk is writing behind, the file never appears.
    const QString file = box.writeFile(QStringLiteral("given-up/old.avi"), QByteArray("old video"));
    {
        auto enc = kv::makeVideoEncoder(kv::kFourccDib, 0);
        // The writer lives in this block so that its destructor runs, without a commit, before the
        // folder is looked at.
        kv::AviWriter wr;
        wr.setWriteBehindStep(4096);
        ASSERT_EQ(wr.open(file, rawFormat(w, h)), kv::AviWriter::Status::Ok);
        QByteArray data;
        for (int i = 0; i < count / 2; ++i) {
            enc->encode(frames[size_t(i)], data);
            ASSERT_EQ(wr.writeFrame(data), kv::AviWriter::Status::Ok);
        }
    }
    EXPECT_EQ(kvtest::Sandbox::readFile(file), QByteArray("old video"));
    // Hidden files are listed as well, so a temporary file left behind under a dotted name would
    // be found.
    EXPECT_EQ(QDir(box.path(QStringLiteral("given-up"))).entryList(QDir::Files | QDir::Hidden),
              QStringList{"old.avi"});
}

TEST_F(AviWriterTest, FfmpegDecodesUncompressedFramesExactly)
{
    // The second size has an odd width, whose 963-byte rows need one byte of padding, and an odd
    // height; a reader and writer that disagree on either would shear the picture.
    for (const QSize size : {QSize(320, 240), QSize(321, 241)}) {
        SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height());
        std::vector<QImage> frames;
        for (int i = 0; i < 3; ++i)
            frames.push_back(frameImage(size.width(), size.height(), i));
        auto enc = kv::makeVideoEncoder(kv::kFourccDib, 0);
        const QString file = path(QStringLiteral("raw%1.avi").arg(size.width()));
        writeVideo(file, rawFormat(size.width(), size.height()), *enc, frames);
        EXPECT_EQ(kvtest::ffprobeFrameCount(file), 3);
        QByteArray expected;
        for (const QImage &f : frames)
            expected += kvtest::bgrBytes(f);
        const QByteArray decoded = kvtest::ffmpegDecodeBgr(file);
        // Checked first, so that a lost frame is reported as a wrong size and not as wrong pixels.
        ASSERT_EQ(decoded.size(), expected.size());
        EXPECT_TRUE(decoded == expected);
    }
}

TEST_F(AviWriterTest, MotionJpegDecodesCloseToTheFrames)
{
    std::vector<QImage> frames;
    for (int i = 0; i < 10; ++i)
        frames.push_back(frameImage(320, 240, i));
    auto enc = kv::makeVideoEncoder(kv::kFourccMjpg, 9000);
    ASSERT_TRUE(enc->compressed());
    // The codes come from the encoder itself, so the headers name the codec that made the chunks.
    kv::AviStreamFormat f = rawFormat(320, 240);
    f.handler = enc->handler();
    f.compression = enc->compression();
    f.compressed = true;
    const QString file = path("mjpg.avi");
    const Avi avi(writeVideo(file, f, *enc, frames));
    // Fatal, because the first child is used through a pointer just below.
    ASSERT_EQ(avi.movi->all("00dc").size(), 10u);
    // Each chunk is a complete JPEG.
    const RiffChunk *first = avi.movi->children.data();
    // A JPEG begins with the marker FFD8 and ends with FFD9. The chunk size leaves out any pad
    // byte, so the last two bytes are the end marker even when the length is odd.
    EXPECT_EQ(avi.bytes.mid(first->dataOffset, 2), QByteArray::fromHex("ffd8"));
    EXPECT_EQ(avi.bytes.mid(first->dataOffset + first->size - 2, 2), QByteArray::fromHex("ffd9"));
    EXPECT_EQ(kvtest::ffprobeFrameCount(file), 10);
    QByteArray expected;
    for (const QImage &fr : frames)
        expected += kvtest::bgrBytes(fr);
    const QByteArray decoded = kvtest::ffmpegDecodeBgr(file);
    ASSERT_EQ(decoded.size(), expected.size());
    // JPEG loses detail, so the pixels are compared by signal-to-noise ratio. For 8-bit samples 35
    // dB means a root-mean-square error of about 4.5 levels out of 255.
    EXPECT_GT(kvtest::psnr(decoded, expected), 35.0);
}

TEST_F(AviWriterTest, OnlyOurCodecsHaveEncoders)
{
    // Fatal, as the next two lines index the list. The order of the codecs is checked along with
    // their names.
    ASSERT_EQ(kv::videoCodecs().size(), 2u);
    EXPECT_EQ(kv::videoCodecs()[0].name, QStringLiteral("Full Frames (Uncompressed)"));
    EXPECT_EQ(kv::videoCodecs()[1].name, QStringLiteral("Motion JPEG"));
    // An unknown code gives a null pointer and not a fallback encoder, so callers must test the
    // result.
    EXPECT_EQ(kv::makeVideoEncoder(kv::fourCC('C', 'V', 'I', 'D'), 5000), nullptr);
    EXPECT_EQ(kv::makeVideoEncoder(0, 5000), nullptr);
    EXPECT_FALSE(kv::makeVideoEncoder(kv::kFourccDib, 0)->compressed());
}

TEST_F(AviWriterTest, DiscardLeavesTheEarlierFileAndNothingElse)
{
    const QString file = box.writeFile(QStringLiteral("v/old.avi"), QByteArray("old video"));
    {
        kv::AviWriter w;
        ASSERT_EQ(w.open(file, rawFormat(8, 8)), kv::AviWriter::Status::Ok);
        // One full frame of 8 x 8 pixels at three bytes each, so there is written data to throw
        // away.
        ASSERT_EQ(w.writeFrame(QByteArray(192, 'x')), kv::AviWriter::Status::Ok);
        // destroyed without commit
    }
    EXPECT_EQ(kvtest::Sandbox::readFile(file), QByteArray("old video"));
    EXPECT_EQ(QDir(box.path(QStringLiteral("v"))).entryList(QDir::Files | QDir::Hidden), QStringList{"old.avi"});
    // A folder at the path cannot become the video.
    QDir().mkpath(box.path(QStringLiteral("v/folder.avi")));
    kv::AviWriter w;
    // The refusal comes from open() itself, before any frame is written, and the same writer can
    // be given another path afterwards.
    EXPECT_EQ(w.open(box.path(QStringLiteral("v/folder.avi")), rawFormat(8, 8)), kv::AviWriter::Status::CannotCreate);
    // A width of zero is refused as a bad format even though the path itself could be written.
    EXPECT_EQ(w.open(file, rawFormat(0, 8)), kv::AviWriter::Status::BadFormat);
}
