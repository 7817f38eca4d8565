// The run-length mask code of project files.
#include "engine/uCommonConst.h"
#include "engine/uWaveUtil.h"
#include "platform/core/Error.h"

#include <QImage>
#include <gtest/gtest.h>

namespace {

constexpr uint32_t kBlue = 0x000000FF, kMagenta = 0x00FF00FF, kRed = 0x00FF0000, kYellow = 0x00FFFF00;
constexpr uint32_t kBlack = 0, kWhite = 0x00FFFFFF;

QImage maskOf(int w, int h, std::initializer_list<uint32_t> pixels)
{
    // Pixels are taken row by row, and the list must hold at least w * h values because the
    // iterator is not checked against its end.
    QImage img(w, h, QImage::Format_RGB32);
    auto it = pixels.begin();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, 0xFF000000u | *it++);
    return img;
}

uint32_t rgb(const QImage &img, int x, int y)
{
    return img.pixel(x, y) & 0x00FFFFFFu;
}

TEST(MaskCode, PackAndUnpack)
{
    // A token is ten times the run length plus the area code: 3 pixels of code 1 give 31.
    EXPECT_EQ(PackMaskRun(1, 3), 31);
    EXPECT_EQ(PackMaskRun(0, 1), 10);
    // The greatest length is 214748364. One more would make the token at least 2147483650, past
    // the largest 32-bit signed value.
    EXPECT_EQ(PackMaskRun(4, kMaxMaskRunLength), 2147483644);
    int code = -1;
    int32_t length = -1;
    UnpackMaskRun(2147483644, code, length);
    EXPECT_EQ(code, 4);
    EXPECT_EQ(length, kMaxMaskRunLength);
    // Unpacking only splits the number and accepts code 7 with length 0; whether a code is valid
    // is decided when a mask is checked or decoded.
    UnpackMaskRun(7, code, length);
    EXPECT_EQ(code, 7);
    EXPECT_EQ(length, 0);
}

TEST(MaskCode, ColourMapping)
{
    EXPECT_EQ(MaskColorToArea(kBlue), 1);
    EXPECT_EQ(MaskColorToArea(kMagenta), 2);
    EXPECT_EQ(MaskColorToArea(kRed), 3);
    EXPECT_EQ(MaskColorToArea(kYellow), 4);
    EXPECT_EQ(MaskColorToArea(0xFF0000FFu), 1) << "the top byte of RGB32 pixels is ignored";
    // Only the exact colour counts. One step away from blue is already no area, so a mask with
    // smoothed edges would lose those pixels.
    EXPECT_EQ(MaskColorToArea(0x000000FEu), 0);
    EXPECT_EQ(MaskColorToArea(kWhite), 0);
    for (int code = 1; code <= 4; ++code)
        EXPECT_EQ(MaskColorToArea(AreaToMaskColor(code)), code);
    // Codes outside 1 to 4 fall back to black instead of failing.
    EXPECT_EQ(AreaToMaskColor(0), 0u);
    EXPECT_EQ(AreaToMaskColor(5), 0u);
}

TEST(MaskCode, EncodeExamples)
{
    // One colour: a single token covering every pixel.
    QImage one(7, 5, QImage::Format_RGB32);
    one.fill(0xFF000000u | kYellow);
    EXPECT_EQ(EncodeMaskRuns(one), (std::vector<int32_t>{7, 5, 4 + 10 * 35}));

    // Rows blue blue / blue black: runs continue across the row end.
    EXPECT_EQ(EncodeMaskRuns(maskOf(2, 2, {kBlue, kBlue, kBlue, kBlack})), (std::vector<int32_t>{2, 2, 31, 10}));

    // White beside black: two different values, both code 0.
    EXPECT_EQ(EncodeMaskRuns(maskOf(2, 1, {kWhite, kBlack})), (std::vector<int32_t>{2, 1, 10, 10}));

    // Every code once, then a repeat.
    EXPECT_EQ(EncodeMaskRuns(maskOf(3, 2, {kBlue, kMagenta, kRed, kYellow, kYellow, kBlue})),
              (std::vector<int32_t>{3, 2, 11, 12, 13, 24, 11}));

    // A null image gives a size of zero and no tokens. Such entries cannot be read back, since
    // decoding refuses a zero width.
    EXPECT_EQ(EncodeMaskRuns(QImage()), (std::vector<int32_t>{0, 0}));
}

TEST(MaskCode, DecodeTurnsNonAreaValuesBlackAndLeavesUncoveredPixelsWhite)
{
    QImage out;
    DecodeMaskRuns(EncodeMaskRuns(maskOf(2, 1, {kWhite, kBlack})), out);
    EXPECT_EQ(out.format(), QImage::Format_RGB32);
    EXPECT_EQ(rgb(out, 0, 0), kBlack);
    EXPECT_EQ(rgb(out, 1, 0), kBlack);

    // Token 21 is two blue pixels and 23 two red ones. The red run starts at (2, 0) and goes on at
    // (0, 1), which shows that runs cross the row end when decoding as well.
    DecodeMaskRuns({3, 2, 21, 23}, out); // four pixels of six
    ASSERT_EQ(out.size(), QSize(3, 2));
    EXPECT_EQ(rgb(out, 0, 0), kBlue);
    EXPECT_EQ(rgb(out, 1, 0), kBlue);
    EXPECT_EQ(rgb(out, 2, 0), kRed);
    EXPECT_EQ(rgb(out, 0, 1), kRed);
    EXPECT_EQ(rgb(out, 1, 1), kWhite);
    EXPECT_EQ(rgb(out, 2, 1), kWhite);

    // Tokens 0 and 4 have length 0 and are skipped whatever their code, so 14 still finds the
    // single pixel free and paints it yellow.
    DecodeMaskRuns({1, 1, 0, 4, 14}, out); // empty runs write nothing
    EXPECT_EQ(rgb(out, 0, 0), kYellow);
}

TEST(MaskCode, RoundTripKeepsAreaPixels)
{
    QImage mask(37, 23, QImage::Format_RGB32);
    // White is left out because it shares code 0 with black and would come back black.
    const uint32_t values[] = {kBlue, kMagenta, kRed, kYellow, kBlack};
    for (int y = 0; y < mask.height(); ++y)
        for (int x = 0; x < mask.width(); ++x)
            mask.setPixel(x, y, 0xFF000000u | values[((x / 5) + (y / 3)) % 5]);
    QImage out;
    DecodeMaskRuns(EncodeMaskRuns(mask), out);
    ASSERT_EQ(out.size(), mask.size());
    for (int y = 0; y < mask.height(); ++y)
        for (int x = 0; x < mask.width(); ++x)
            ASSERT_EQ(rgb(out, x, y), rgb(mask, x, y)) << x << "," << y;
}

TEST(MaskCode, InvalidEntriesFail)
{
    struct Case {
        const char *name;
        std::vector<int32_t> entries;
    };
    // The runs must not exceed width times height: 31 and 20 cover 3 + 2 = 5 pixels of 4. Token 15
    // is one pixel of code 5. Token 9 has length 0 but is still refused, so an empty run needs a
    // valid code too.
    const Case cases[] = {
        {"no entries", {}},
        {"width only", {4}},
        {"zero width", {0, 3}},
        {"zero height", {3, 0, 10}},
        {"negative height", {3, -1}},
        {"one pixel too many", {2, 2, 31, 20}},
        {"far past the end", {2, 2, 2147483640}},
        {"negative token", {2, 2, -11}},
        {"code 5", {2, 2, 15}},
        {"code 9", {2, 2, 9}},
    };
    for (const Case &c : cases) {
        QImage out;
        EXPECT_THROW(DecodeMaskRuns(c.entries, out), kv::Error) << c.name;
        // The check and the decoder must agree on every case: one returns a text that is empty for
        // valid entries, the other raises.
        EXPECT_FALSE(CheckMaskRuns(c.entries).isEmpty()) << c.name;
    }
    // Three pixels and one fill the 2 x 2 mask exactly, the upper limit that is still accepted.
    EXPECT_TRUE(CheckMaskRuns({2, 2, 31, 10}).isEmpty());
}

} // namespace
