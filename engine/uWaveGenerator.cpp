#include "engine/uWaveGenerator.h"

#include "engine/uKVProject.h"
#include "engine/uRandom.h"
#include "engine/uWaveMath.h"
#include "engine/uWaveUtil.h"
#include "platform/core/Bands.h"
#include "platform/core/Clock.h"
#include "platform/core/Error.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <immintrin.h>
#include <numbers>

double CosDeg(double degrees)
{
    return std::cos(degrees * std::numbers::pi / 180);
}

namespace {

constexpr int32_t kNoRow = 50000; // FirstRow of an area that does not occur
// Areas with column offsets up to this take the grouped fast path.
constexpr int32_t kMaxGroupedOffset = 64;
// Interior pieces of areas with few offsets shorter than this are left in their
// run, which goes pixel by pixel or pass by pass as a whole (calls for short
// pieces, and the short gaps they leave, cost more than they save).
constexpr int64_t kMinBlendPiece = 64;
// Interior pieces of areas with many offsets walk each offset's list of
// columns, a search per offset: pieces shorter than this many columns per
// offset go pixel by pixel.
constexpr int64_t kMinListPiecePerOffset = 4;
// Areas whose column offsets take at most this many values render a run one
// offset at a time, each pass over every column of the run (see renderBand).
constexpr int32_t kPassOffsets = 4;
// Shorter runs go column by column: the passes' set-up costs more there.
constexpr int64_t kMinPassRun = 16;
// Areas whose column offsets take fewer values than this render each row in
// one pass per offset over the stretch of all its runs (see renderBand).
constexpr int32_t kRowPassOffsets = 4;
// A pixel's column run as the wide renderer keeps it: the rows of the run above
// and below the pixel, each at most kRunReach (a row further off is looked up
// on the map), or kNotInRun for a pixel outside the area.
constexpr int32_t kRunReach = 254;
constexpr uint16_t kNotInRun = 0xFFFF;

// Areas whose column offsets take fewer values than this move the columns of
// large runs one offset at a time over the whole run (see takeOffsetColumns);
// the others walk the list of each offset's columns.
constexpr int32_t kBlendOffsets = 8;

// to[i] := from[i] for the columns i < n whose offset is o (and to2[i] as well
// when to2 is given); the other columns keep their pixels. The images do not
// overlap, so the loop runs on whole vectors (as wide as the processor has:
// with masked stores a pass costs little more than its loads).
__attribute__((target_clones("avx512f", "avx2", "default"))) void
takeOffsetColumns(uint32_t *__restrict to, const uint32_t *__restrict from, const int32_t *__restrict offs,
                  int64_t n, int32_t o)
{
    for (int64_t i = 0; i < n; ++i)
        if (offs[i] == o)
            to[i] = from[i];
}

__attribute__((target_clones("avx512f", "avx2", "default"))) void
takeOffsetColumns(uint32_t *__restrict to, uint32_t *__restrict to2, const uint32_t *__restrict from,
                  const int32_t *__restrict offs, int64_t n, int32_t o)
{
    for (int64_t i = 0; i < n; ++i)
        if (offs[i] == o) {
            to[i] = from[i];
            to2[i] = from[i];
        }
}

// One offset's pass over a stretch of a row of an area: to[i] := from[i] (and
// to2[i] as well when given) for the columns i < n whose offset is o, whose own
// pixel lies in the area (own[i]) and whose source column lies in it in the row
// written and the row read (inD[i], inS[i]); the other columns keep their
// pixels. from, inD and inS start at the first column's source column. The
// checks are made on whole vectors and the pixels taken with masked stores, so
// the gaps between short runs cost no more than the runs.
__attribute__((target_clones("avx512f", "avx2", "default"))) void
takeAreaColumns(uint32_t *__restrict to, const uint32_t *__restrict from, const int32_t *__restrict offs,
                const int16_t *__restrict own, const int16_t *__restrict inD, const int16_t *__restrict inS,
                int64_t n, int32_t o, int16_t area)
{
    for (int64_t i = 0; i < n; ++i)
        if ((offs[i] == o) & (own[i] == area) & (inD[i] == area) & (inS[i] == area))
            to[i] = from[i];
}

__attribute__((target_clones("avx512f", "avx2", "default"))) void
takeAreaColumns(uint32_t *__restrict to, uint32_t *__restrict to2, const uint32_t *__restrict from,
                const int32_t *__restrict offs, const int16_t *__restrict own, const int16_t *__restrict inD,
                const int16_t *__restrict inS, int64_t n, int32_t o, int16_t area)
{
    for (int64_t i = 0; i < n; ++i)
        if ((offs[i] == o) & (own[i] == area) & (inD[i] == area) & (inS[i] == area)) {
            to[i] = from[i];
            to2[i] = from[i];
        }
}

// The rows one offset of a row's pass writes and reads, each pointer at the
// stretch's first column (to, to2, offs, own) or at its source column (from,
// inD, inS): see takeOffsetRows.
struct OffsetRow {
    uint32_t *to;
    uint32_t *to2; // null: only to is written
    const uint32_t *from;
    const int16_t *inD;
    const int16_t *inS;
    // The same rows of the area map in bytes (see m_areaBytes), for the wide passes.
    const int8_t *inD8;
    const int8_t *inS8;
};

// 16 bytes from p, only the 'lanes' unless Full.
template <bool Full>
__attribute__((target("avx512f,avx512bw,avx512vl"), always_inline)) inline __m128i load16(const int8_t *p,
                                                                                        __mmask16 lanes)
{
    if constexpr (Full)
        return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
    else
        return _mm_maskz_loadu_epi8(lanes, p);
}

// The 16 columns from i of takeOffsetRows512 for offset j, 'lanes' of them
// inside the stretch; Full: all 16 are, and every value is loaded whole.
template <bool Full>
__attribute__((target("avx512f,avx512bw,avx512vl"), always_inline)) inline void
takeOffsetRow16(const OffsetRow &r, int j, const int32_t *offs, const int8_t *own, int64_t i, __mmask16 lanes,
                __m128i areas)
{
    __mmask16 take = _mm_mask_cmpeq_epi8_mask(lanes, load16<Full>(own + i, lanes), areas);
    if (!take)
        return;
    const __m512i o = Full ? _mm512_loadu_si512(offs + i) : _mm512_maskz_loadu_epi32(lanes, offs + i);
    take = _mm512_mask_cmpeq_epi32_mask(take, o, _mm512_set1_epi32(j));
    take = _mm_mask_cmpeq_epi8_mask(take, load16<Full>(r.inD8 + i, lanes), areas);
    if (r.inS8 != r.inD8)
        take = _mm_mask_cmpeq_epi8_mask(take, load16<Full>(r.inS8 + i, lanes), areas);
    const __m512i v = Full ? _mm512_loadu_si512(r.from + i) : _mm512_maskz_loadu_epi32(lanes, r.from + i);
    _mm512_mask_storeu_epi32(r.to + i, take, v);
    if (r.to2)
        _mm512_mask_storeu_epi32(r.to2 + i, take, v);
}

// Columns takeOffsetRows512 takes at a time: over them one pass per offset,
// each writing and reading rows of its own in order, while the columns'
// offsets and own areas stay in the nearest cache for the next pass.
constexpr int64_t kOffsetPassChunk = 128;

// takeAreaColumns for every offset o < count (rows[o] giving its rows), on 16
// columns at a time with AVX-512.
__attribute__((target("avx512f,avx512bw,avx512vl"))) void
takeOffsetRows512(const OffsetRow *rows, int count, const int32_t *offs, const int8_t *own, int64_t n,
                  int16_t area)
{
    const __m128i areas = _mm_set1_epi8(static_cast<char>(area));
    for (int64_t c0 = 0; c0 < n; c0 += kOffsetPassChunk) {
        const int64_t c1 = std::min(n, c0 + kOffsetPassChunk);
        for (int j = 0; j < count; ++j) {
            int64_t i = c0;
            for (; i + 16 <= c1; i += 16)
                takeOffsetRow16<true>(rows[j], j, offs, own, i, 0xFFFF, areas);
            if (i < c1)
                takeOffsetRow16<false>(rows[j], j, offs, own, i, __mmask16((1u << (c1 - i)) - 1), areas);
        }
    }
}

// The same without AVX-512, one pass per offset.
void takeOffsetRowsPlain(const OffsetRow *rows, int count, const int32_t *offs, const int16_t *own, int64_t n,
                         int16_t area)
{
    for (int j = 0; j < count; ++j) {
        const OffsetRow &r = rows[j];
        if (r.to2)
            takeAreaColumns(r.to, r.to2, r.from, offs, own, r.inD, r.inS, n, j, area);
        else
            takeAreaColumns(r.to, r.from, offs, own, r.inD, r.inS, n, j, area);
    }
}

bool hasWideVectors();

// The columns i < n of a row of an area whose offset is below count: the
// pixels of offset o go from rows[o].from to rows[o].to (and .to2) where their
// own pixel and their source column in the rows written and read lie in the
// area. With own8 (and the rows' byte rows), on wide vectors.
void takeOffsetRows(const OffsetRow *rows, int count, const int32_t *offs, const int16_t *own, const int8_t *own8,
                    int64_t n, int16_t area)
{
    if (own8)
        takeOffsetRows512(rows, count, offs, own8, n, area);
    else
        takeOffsetRowsPlain(rows, count, offs, own, n, area);
}

// A row of an area with many column offsets, for takeScattered512: its
// pixels go each to its own row, so they are read and written one by one.
struct ScatteredRow {
    const int32_t *offs; // the area's column offsets
    const int8_t *own;   // the area map's row y, in bytes (see m_areaBytes)
    const int8_t *map;   // the area map in bytes, with room for three more after it
    const uint32_t *src;
    uint32_t *out;
    uint32_t *out2; // null: only out is written
    int32_t mapStride, srcStride, outStride;
    int32_t y, vOff, hOff, w, h;
    int16_t area;
    // Optional (else null): for each pixel of the area's box (rows from boxRow,
    // columns boxColumn .. boxColumn + boxWidth - 1, boxWidth values a row) in
    // the area, the rows of its column's unbroken run through it above it and
    // below it, each at most kRunReach, in the low and high byte; kNotInRun for
    // the others.
    const uint16_t *runs;
    int32_t boxRow, boxColumn, boxWidth;
};

// max(lo, min(v, hi)) on 16 values.
__attribute__((target("avx512f"))) inline __m512i clamp16(__m512i v, __m512i lo, __m512i hi)
{
    return _mm512_mask_min_epi32(hi, 0xFFFF, _mm512_mask_max_epi32(lo, 0xFFFF, v, lo), hi);
}

// Columns x0 .. x1 - 1 of a row of an area as RenderRow renders them (each
// pixel written at most once, so in any order), 16 at a time: the area map's
// values and the pixels are gathered and the pixels scattered. Every index
// (row times stride plus column) must fit in 31 bits.
__attribute__((target("avx512f,avx512bw,avx512vl"))) void takeScattered512(const ScatteredRow &r, int64_t x0,
                                                                           int64_t x1)
{
    const __m128i areas = _mm_set1_epi8(static_cast<char>(r.area));
    const __m512i area = _mm512_set1_epi32(r.area);
    const __m512i lowByte = _mm512_set1_epi32(0xFF);
    const __m512i lane = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const __m512i zero = _mm512_setzero_si512();
    const __m512i lastRow = _mm512_set1_epi32(r.h - 1);
    const __m512i lastColumn = _mm512_set1_epi32(r.w - 1);
    const __m512i ys = _mm512_set1_epi32(r.y);
    const __m512i vOff = _mm512_set1_epi32(r.vOff);
    const __m512i hOff = _mm512_set1_epi32(r.hOff);
    const __m512i mapStride = _mm512_set1_epi32(r.mapStride);
    const __m512i srcStride = _mm512_set1_epi32(r.srcStride);
    const __m512i outStride = _mm512_set1_epi32(r.outStride);
    const __m512i notInRun = _mm512_set1_epi32(kNotInRun);
    for (int64_t x = x0; x < x1; x += 16) {
        const __mmask16 lanes = x1 - x >= 16 ? __mmask16(0xFFFF) : __mmask16((1u << (x1 - x)) - 1);
        const __mmask16 inArea = _mm_mask_cmpeq_epi8_mask(lanes, _mm_maskz_loadu_epi8(lanes, r.own + x), areas);
        if (!inArea)
            continue;
        const __m512i xs = _mm512_add_epi32(_mm512_set1_epi32(static_cast<int32_t>(x)), lane);
        const __m512i c = clamp16(_mm512_add_epi32(xs, hOff), zero, lastColumn);
        const __m512i yo = _mm512_sub_epi32(ys, _mm512_maskz_loadu_epi32(inArea, r.offs + x));
        const __m512i d = clamp16(yo, zero, lastRow);
        const __m512i s = clamp16(_mm512_add_epi32(yo, vOff), zero, lastRow);
        // Rows written and read inside the run of row y in the source column lie
        // in the area; the others are looked up on the map.
        __mmask16 take = 0;
        __mmask16 look = inArea;
        // Source columns of the vector's lanes one after the other inside the
        // box (none clamped at the picture's edges): their runs are loaded.
        const int64_t first = x + r.hOff - r.boxColumn;
        if (r.runs && first >= 0 && first + 16 <= r.boxWidth) {
            const uint16_t *runRow = r.runs + static_cast<size_t>(r.y - r.boxRow) * static_cast<size_t>(r.boxWidth);
            const __m512i ud = _mm512_maskz_cvtepu16_epi32(0xFFFF, _mm256_maskz_loadu_epi16(inArea, runRow + first));
            const __mmask16 inRun = _mm512_mask_cmpneq_epi32_mask(inArea, ud, notInRun);
            const __m512i top = _mm512_sub_epi32(ys, _mm512_and_si512(ud, lowByte));
            const __m512i bottom = _mm512_add_epi32(ys, _mm512_maskz_srli_epi32(0xFFFF, ud, 8));
            take = _mm512_mask_cmpge_epi32_mask(inRun, d, top);
            take = _mm512_mask_cmple_epi32_mask(take, d, bottom);
            take = _mm512_mask_cmpge_epi32_mask(take, s, top);
            take = _mm512_mask_cmple_epi32_mask(take, s, bottom);
            look = inArea & ~take;
        }
        if (look) {
            // Four map bytes from each place; the first is the one asked for.
            const __m512i mapD = _mm512_mask_i32gather_epi32(
                zero, look, _mm512_add_epi32(_mm512_mullo_epi32(d, mapStride), c), r.map, 1);
            look = _mm512_mask_cmpeq_epi32_mask(look, _mm512_and_si512(mapD, lowByte), area);
            const __m512i mapS = _mm512_mask_i32gather_epi32(
                zero, look, _mm512_add_epi32(_mm512_mullo_epi32(s, mapStride), c), r.map, 1);
            take |= _mm512_mask_cmpeq_epi32_mask(look, _mm512_and_si512(mapS, lowByte), area);
        }
        if (!take)
            continue;
        const __m512i from = _mm512_add_epi32(_mm512_mullo_epi32(s, srcStride), c);
        const __m512i to = _mm512_add_epi32(_mm512_mullo_epi32(d, outStride), xs);
        const __m512i v = _mm512_mask_i32gather_epi32(zero, take, from, r.src, 4);
        _mm512_mask_i32scatter_epi32(r.out, take, to, v, 4);
        if (r.out2)
            _mm512_mask_i32scatter_epi32(r.out2, take, to, v, 4);
    }
}

bool hasWideVectors()
{
    static const bool wide = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                             __builtin_cpu_supports("avx512vl");
    return wide;
}

// CosDeg of the whole degrees -359..360, the range of t mod 360 and of t mod
// Ripple for ripples up to 360; the values are those CosDeg returns.
const std::array<double, 720> &cosTable()
{
    static const std::array<double, 720> table = [] {
        std::array<double, 720> t{};
        for (int i = 0; i < 720; ++i)
            t[static_cast<size_t>(i)] = CosDeg(static_cast<double>(i - 359));
        return t;
    }();
    return table;
}

inline double cosOfDegrees(int64_t degrees)
{
    if (degrees >= -359 && degrees <= 360)
        return cosTable()[static_cast<size_t>(degrees + 359)];
    return CosDeg(static_cast<double>(degrees));
}

// A Format_RGB32 copy of a 32-bit image with its pixel values unchanged. A large
// picture is copied in row bands side by side: much of the time goes to the
// first touch of the new image's memory, which threads share out as well.
QImage copy32(const QImage &image)
{
    QImage out(image.width(), image.height(), QImage::Format_RGB32);
    if (out.isNull())
        return QImage();
    const size_t rowBytes = static_cast<size_t>(image.width()) * 4;
    uchar *to = out.bits();
    const qsizetype toStride = out.bytesPerLine();
    const int bands = int64_t{image.width()} * image.height() >= 250000 ? kv::bandThreads() : 1;
    kv::forBands(image.height(), bands, [&](int from, int end) {
        for (int y = from; y < end; ++y)
            std::memcpy(to + y * toStride, image.constScanLine(y), rowBytes);
    });
    return out;
}

} // namespace

TWaveGenerator::TWaveGenerator()
    : Output(0, 0, QImage::Format_RGB32), Reflected(0, 0, QImage::Format_RGB32)
{
}

TWaveGenerator::~TWaveGenerator() = default;

void TWaveGenerator::SetProject(TProject *project)
{
    Project = project;
    if (!project) {
        Picture = nullptr;
        Mask = nullptr;
        WaveParams = {};
        return;
    }
    Picture = &project->Picture;
    Mask = &project->Mask;
    for (int i = 0; i < kAreaCount; ++i)
        WaveParams[static_cast<size_t>(i)] = &project->WaveParams[static_cast<size_t>(i)];
    Speed = project->Speed;
}

void TWaveGenerator::Prepare()
{
    if (!Project || !Picture)
        throw kv::Error(QStringLiteral("No project is attached to the animation"));
    if (!Picture->isNull() && Picture->depth() != 32)
        throw kv::Error(QStringLiteral("The picture is not a 32-bit bitmap"));
    m_weatherInStep = false;
    Width = Picture->width();
    Height = Picture->height();
    Randomize();
    Phase = {};
    Reflect = false;
    for (const TWaveParam *wp : WaveParams)
        Reflect = Reflect || wp->Reflection != 0;
    if (Reflect) {
        Reflected = copy32(*Picture);
        BuildReflection();
    } else {
        Reflected = QImage(0, 0, QImage::Format_RGB32);
    }
    BuildAreaMap();
    InitDistortion();
    if (WeatherOn) {
        // The trial frame also moves the snow or rain, and draws them.
        Output = copy32(*Picture);
        NextFrame();
    } else {
        // Without weather the trial frame's pixels are thrown away: only its step
        // of the phases is kept.
        checkRipples();
        PhaseAngle = 0;
        stepPhases();
    }
    Output = copy32(*Picture);
}

void TWaveGenerator::BuildAreaMap()
{
    resetBandChoice();
    m_windowsBuilt = false;
    FirstRow.fill(kNoRow);
    LastRow.fill(0);
    FirstColumn.fill(kNoRow);
    LastColumn.fill(0);
    const size_t w = static_cast<size_t>(std::max(Width, 0));
    const size_t h = static_cast<size_t>(std::max(Height, 0));
    m_areaPixels.fill(0);
    for (int k = 0; k < kAreaCount; ++k) {
        m_spans[static_cast<size_t>(k)].clear();
        m_rowStart[static_cast<size_t>(k)].assign(h + 1, 0);
    }
    if (!Mask || Mask->isNull()) {
        AreaMap.assign(w * h, int16_t(-1));
        return;
    }
    // Every entry is written below, once, by the bands of rows.
    AreaMap.resize(w * h);
    // A mask of another size than the picture contributes where the two overlap.
    const QImage mask = Mask->depth() == 32 ? *Mask : Mask->convertToFormat(QImage::Format_RGB32);
    const size_t mw = std::min<size_t>(w, static_cast<size_t>(mask.width()));
    const size_t mh = std::min<size_t>(h, static_cast<size_t>(mask.height()));

    // What a band of rows finds; the bands are joined in row order afterwards.
    struct Found {
        std::array<std::vector<Span>, kAreaCount> spans;
        std::array<std::vector<uint32_t>, kAreaCount> rowEnds; // spans up to the end of each row
        std::array<int32_t, kAreaCount> firstRow{kNoRow, kNoRow, kNoRow, kNoRow};
        std::array<int32_t, kAreaCount> lastRow{};
        std::array<int32_t, kAreaCount> firstColumn{kNoRow, kNoRow, kNoRow, kNoRow};
        std::array<int32_t, kAreaCount> lastColumn{};
        std::array<int64_t, kAreaCount> pixels{};
    };
    const int bands = h > 1 && w * h >= 250000 ? std::min(kv::bandThreads(), static_cast<int>(h)) : 1;
    std::vector<Found> found(static_cast<size_t>(bands));
    std::vector<int> bandFrom(static_cast<size_t>(bands) + 1, static_cast<int>(h));
    const auto scan = [&](int from, int to) {
        // forBands starts band b at floor(h * b / bands), and bands <= h: the
        // band's index is the ceiling of from * bands / h.
        const int64_t rows = static_cast<int64_t>(h);
        const size_t b = static_cast<size_t>((static_cast<int64_t>(from) * bands + rows - 1) / rows);
        Found &f = found[b];
        bandFrom[b] = from;
        for (size_t k = 0; k < kAreaCount; ++k)
            f.rowEnds[k].reserve(static_cast<size_t>(to - from));
        for (size_t y = static_cast<size_t>(from); y < static_cast<size_t>(to); ++y) {
            int16_t *row = AreaMap.data() + y * w;
            const auto *line =
                y < mh ? reinterpret_cast<const uint32_t *>(mask.constScanLine(static_cast<int>(y))) : nullptr;
            const size_t covered = line ? mw : 0;
            // The row in runs of one mask colour (the low 24 bits), each run's area
            // looked up once; neighbouring runs of the same area make one span.
            int16_t spanArea = -1;
            size_t spanStart = 0;
            const auto closeSpan = [&](size_t end) {
                if (spanArea < 0 || end == spanStart)
                    return;
                const size_t ki = static_cast<size_t>(spanArea);
                f.spans[ki].push_back(Span{static_cast<int32_t>(spanStart), static_cast<int32_t>(end)});
                f.pixels[ki] += static_cast<int64_t>(end - spanStart);
                f.firstColumn[ki] = std::min(f.firstColumn[ki], static_cast<int32_t>(spanStart));
                f.lastColumn[ki] = std::max(f.lastColumn[ki], static_cast<int32_t>(end - 1));
                f.firstRow[ki] = std::min(f.firstRow[ki], static_cast<int32_t>(y));
                f.lastRow[ki] = std::max(f.lastRow[ki], static_cast<int32_t>(y));
            };
            size_t x = 0;
            while (x < covered) {
                const uint32_t colour = line[x] & 0x00FFFFFFu;
                size_t e = x + 1;
                while (e < covered && (line[e] & 0x00FFFFFFu) == colour)
                    ++e;
                const int16_t area = static_cast<int16_t>(MaskColorToArea(colour) - 1);
                std::fill(row + x, row + e, area);
                if (area != spanArea) {
                    closeSpan(x);
                    spanArea = area;
                    spanStart = x;
                }
                x = e;
            }
            std::fill(row + covered, row + w, int16_t(-1));
            closeSpan(covered);
            for (size_t k = 0; k < kAreaCount; ++k)
                f.rowEnds[k].push_back(static_cast<uint32_t>(f.spans[k].size()));
        }
    };
    kv::forBands(static_cast<int>(h), bands, scan);

    for (size_t b = 0; b < found.size(); ++b) {
        const Found &f = found[b];
        for (size_t k = 0; k < kAreaCount; ++k) {
            const uint32_t before = static_cast<uint32_t>(m_spans[k].size());
            for (size_t r = 0; r < f.rowEnds[k].size(); ++r)
                m_rowStart[k][static_cast<size_t>(bandFrom[b]) + r + 1] = before + f.rowEnds[k][r];
            m_spans[k].insert(m_spans[k].end(), f.spans[k].begin(), f.spans[k].end());
            FirstRow[k] = std::min(FirstRow[k], f.firstRow[k]);
            LastRow[k] = std::max(LastRow[k], f.lastRow[k]);
            FirstColumn[k] = std::min(FirstColumn[k], f.firstColumn[k]);
            LastColumn[k] = std::max(LastColumn[k], f.lastColumn[k]);
            m_areaPixels[k] += f.pixels[k];
        }
    }
}

void TWaveGenerator::InitDistortion()
{
    resetBandChoice();
    m_windowsBuilt = false;
    const size_t w = static_cast<size_t>(std::max(Width, 0));
    for (size_t k = 0; k < kAreaCount; ++k) {
        const int32_t range = WaveParams[k] ? WaveParams[k]->Distortion : 0;
        std::vector<int32_t> &offsets = ColumnOffsets[k];
        offsets.assign(w, 0);
        int32_t largest = 0;
        for (size_t x = 0; x < w; ++x) {
            offsets[x] = Random(range);
            largest = std::max(largest, offsets[x]);
        }
        m_hasOffsets[k] = largest > 0;
        m_maxOffset[k] = largest;
        // The columns grouped by their offset, each group in column order.
        m_columnsByOffset[k].clear();
        m_offsetStart[k].clear();
        if (largest > 0 && largest <= kMaxGroupedOffset) {
            std::vector<uint32_t> &starts = m_offsetStart[k];
            starts.assign(static_cast<size_t>(largest) + 2, 0);
            for (size_t x = 0; x < w; ++x)
                ++starts[static_cast<size_t>(offsets[x]) + 1];
            for (size_t o = 1; o < starts.size(); ++o)
                starts[o] += starts[o - 1];
            std::vector<uint32_t> fill(starts.begin(), starts.end() - 1);
            m_columnsByOffset[k].resize(w);
            for (size_t x = 0; x < w; ++x)
                m_columnsByOffset[k][fill[static_cast<size_t>(offsets[x])]++] = static_cast<int32_t>(x);
        }
    }
}

void TWaveGenerator::BuildReflection()
{
    if (!Picture || Picture->width() != Width || Picture->height() != Height || Picture->depth() != 32)
        return;
    if (Reflected.width() != Width || Reflected.height() != Height)
        Reflected = copy32(*Picture);
    if (!Mask || Mask->isNull())
        return;
    const QImage mask = Mask->depth() == 32 ? *Mask : Mask->convertToFormat(QImage::Format_RGB32);
    const int mw = std::min(Width, mask.width());
    const int mh = std::min(Height, mask.height());
    std::array<int, kAreaCount> top{-1, -1, -1, -1};
    for (int y = 0; y < mh; ++y) {
        const auto *line = reinterpret_cast<const uint32_t *>(mask.constScanLine(y));
        auto *out = reinterpret_cast<uint32_t *>(Reflected.scanLine(y));
        for (int x = 0; x < mw; ++x) {
            const int code = MaskColorToArea(line[x]);
            if (code < 1 || !WaveParams[static_cast<size_t>(code - 1)] ||
                !WaveParams[static_cast<size_t>(code - 1)]->Reflection)
                continue;
            int &areaTop = top[static_cast<size_t>(code - 1)];
            if (areaTop < 0)
                areaTop = y;
            const int r = 2 * areaTop - y - 1;
            if (r >= 0)
                out[x] = reinterpret_cast<const uint32_t *>(Picture->constScanLine(r))[x];
        }
    }
}

void TWaveGenerator::Reset()
{
    if (!Picture)
        return;
    m_weatherInStep = false;
    Output = copy32(*Picture);
    if (Reflect) {
        Reflected = copy32(*Picture);
        BuildReflection();
    }
}

const QImage &TWaveGenerator::sourceImage() const
{
    return Reflect ? Reflected : *Picture;
}

void TWaveGenerator::checkPicture() const
{
    if (!Project || !Picture)
        throw kv::Error(QStringLiteral("No project is attached to the animation"));
    const auto sized = [this](const QImage &img) {
        return img.width() == Width && img.height() == Height && (img.depth() == 32 || img.isNull());
    };
    const size_t pixels = static_cast<size_t>(std::max(Width, 0)) * static_cast<size_t>(std::max(Height, 0));
    if (!sized(*Picture) || !sized(Output) || (Reflect && !sized(Reflected)) || AreaMap.size() != pixels ||
        m_rowStart[0].size() != static_cast<size_t>(std::max(Height, 0)) + 1 ||
        ColumnOffsets[0].size() != static_cast<size_t>(std::max(Width, 0)))
        throw kv::Error(QStringLiteral("The picture has changed since the animation was prepared"));
}

void TWaveGenerator::computeRowOffsets(int y, std::array<double, kAreaCount> &a, std::array<double, kAreaCount> &f,
                                       const std::array<double, kAreaCount> &da,
                                       const std::array<double, kAreaCount> &df)
{
    for (size_t i = 0; i < kAreaCount; ++i) {
        if (y < FirstRow[i] || y > LastRow[i])
            continue;
        const TWaveParam &wp = *WaveParams[i];
        if (wp.Perspective) {
            a[i] = a[i] + da[i];
            f[i] = f[i] - 0.8 * df[i];
        }
        const int64_t t = RoundSat((static_cast<double>(Height - y) * f[i]) * 360 / Height + Phase[i]);
        RowV[i] = RoundSat(cosOfDegrees(t % wp.Ripple) * a[i]);
        RowH[i] = RoundSat(cosOfDegrees(t % 360) * a[i]);
    }
}

void TWaveGenerator::checkRipples() const
{
    for (size_t i = 0; i < kAreaCount; ++i)
        if (FirstRow[i] <= LastRow[i] && WaveParams[i]->Ripple == 0)
            throw kv::Error(QStringLiteral("Division by zero: water area %1 has a ripple of 0").arg(i + 1));
}

void TWaveGenerator::stepPhases()
{
    for (size_t i = 0; i < kAreaCount; ++i) {
        const TWaveParam &wp = *WaveParams[i];
        const uint32_t step = static_cast<uint32_t>(RoundSat(wp.Speed * (Speed / 100.0)));
        const uint32_t phase = static_cast<uint32_t>(Phase[i]);
        Phase[i] = static_cast<int32_t>(wp.Direction == 0 ? phase - step : phase + step);
    }
}

void TWaveGenerator::NextFrame()
{
    checkPicture();
    checkRipples();

    std::array<double, kAreaCount> a{};
    std::array<double, kAreaCount> f{};
    std::array<double, kAreaCount> da{};
    std::array<double, kAreaCount> df{};
    for (size_t i = 0; i < kAreaCount; ++i) {
        const TWaveParam &wp = *WaveParams[i];
        a[i] = wp.Amplitude;
        f[i] = wp.Frequency / (360.0 / wp.Ripple);
        if (wp.Perspective) {
            a[i] = 0;
            const int32_t n = LastRow[i] - FirstRow[i];
            if (n != 0) {
                da[i] = static_cast<double>(wp.Amplitude) / n;
                df[i] = f[i] / n;
            } else {
                da[i] = wp.Amplitude;
                df[i] = f[i];
            }
        }
    }
    bool weatherCopied = false;
    bool restoreOverlay = false;
    PhaseAngle = 0;
    if (Height > 0)
        PhaseAngle = std::abs(Phase[3] % 360);

    if (UseReferenceRenderer) {
        for (int y = 0; y < Height; ++y) {
            computeRowOffsets(y, a, f, da, df);
            RenderRow(y);
        }
    } else {
        // Offsets of every row first (they build on each other from row to row),
        // with the wave flags applied, then the pixels.
        const size_t h = static_cast<size_t>(Height);
        std::vector<int64_t> vRows(kAreaCount * h, 0);
        std::vector<int64_t> hRows(kAreaCount * h, 0);
        for (int y = 0; y < Height; ++y) {
            computeRowOffsets(y, a, f, da, df);
            for (size_t i = 0; i < kAreaCount; ++i) {
                if (y < FirstRow[i] || y > LastRow[i])
                    continue;
                vRows[i * h + static_cast<size_t>(y)] = WaveParams[i]->Vertical ? RowV[i] : 0;
                hRows[i * h + static_cast<size_t>(y)] = WaveParams[i]->Horizontal ? RowH[i] : 0;
            }
        }
        // While weather is on, the renderer also brings WeatherOutput up to date.
        const bool copyHere = WeatherOn && WeatherOutput.size() == Output.size() && WeatherOutput.depth() == 32 &&
                              WeatherOutput.bytesPerLine() == Output.bytesPerLine();
        // In step with the last frame, the weather frame takes every pixel the
        // renderer writes as it writes it; otherwise it is copied over after.
        restoreOverlay = copyHere && weatherInStep();
        renderFast(vRows, hRows, copyHere ? &WeatherOutput : nullptr, restoreOverlay);
        weatherCopied = copyHere;
    }

    stepPhases();

    if (WeatherOn)
        weatherStep(weatherCopied, restoreOverlay);
}

void TWaveGenerator::RenderRow(int y)
{
    checkPicture();
    if (y < 0 || y >= Height)
        return;
    const QImage &source = sourceImage();
    uint32_t *out = reinterpret_cast<uint32_t *>(Output.bits());
    const size_t outStride = static_cast<size_t>(Output.bytesPerLine()) / 4;
    const auto *src = reinterpret_cast<const uint32_t *>(source.constBits());
    const size_t srcStride = static_cast<size_t>(source.bytesPerLine()) / 4;
    for (int x = 0; x < Width; ++x) {
        const int k = AreaAt(y, x);
        if (k < 0)
            continue;
        const TWaveParam &wp = *WaveParams[static_cast<size_t>(k)];
        const int64_t o = ColumnOffsets[static_cast<size_t>(k)][static_cast<size_t>(x)];
        int64_t s = y - o;
        if (wp.Vertical)
            s += RowV[static_cast<size_t>(k)];
        s = ClampTo(s, 0, Height - 1);
        const int64_t d = ClampTo(y - o, 0, Height - 1);
        int64_t c = x;
        if (wp.Horizontal)
            c = ClampTo(x + RowH[static_cast<size_t>(k)], 0, Width - 1);
        if (AreaAt(static_cast<int>(d), static_cast<int>(c)) == k && AreaAt(static_cast<int>(s), static_cast<int>(c)) == k)
            out[static_cast<size_t>(d) * outStride + static_cast<size_t>(x)] =
                src[static_cast<size_t>(s) * srcStride + static_cast<size_t>(c)];
    }
}

namespace {

// Calls fn(max(x0, a), min(x1, b)) for every span [x0, x1) of spans[starts[row]
// .. starts[row + 1]) that overlaps [a, b), in column order.
template <typename SpanT, typename F>
void forEachSpanIn(const std::vector<SpanT> &spans, const std::vector<uint32_t> &starts, int row, int64_t a,
                   int64_t b, F &&fn)
{
    const SpanT *first = spans.data() + starts[static_cast<size_t>(row)];
    const SpanT *last = spans.data() + starts[static_cast<size_t>(row) + 1];
    // First span that ends after a.
    const SpanT *it = std::upper_bound(first, last, a, [](int64_t v, const SpanT &s) { return v < s.x1; });
    for (; it != last && it->x0 < b; ++it)
        fn(std::max<int64_t>(it->x0, a), std::min<int64_t>(it->x1, b));
}

} // namespace

template <typename F>
void TWaveGenerator::forEachAreaRun(int k, int row, int64_t a, int64_t b, F &&fn) const
{
    forEachSpanIn(m_spans[static_cast<size_t>(k)], m_rowStart[static_cast<size_t>(k)], row, a, b, fn);
}

void TWaveGenerator::buildWindows()
{
    m_windowsBuilt = true;
    const size_t w = static_cast<size_t>(std::max(Width, 0));
    const size_t h = static_cast<size_t>(std::max(Height, 0));
    m_areaBytes.clear();
    if (hasWideVectors() && AreaMap.size() == w * h) {
        m_areaBytes.assign(AreaMap.size() + 3, int8_t(-1));
        std::copy(AreaMap.begin(), AreaMap.end(), m_areaBytes.begin()); // areas -1 .. 3
    }
    std::vector<int32_t> down;
    for (size_t k = 0; k < kAreaCount; ++k) {
        m_windowSpans[k].clear();
        m_windowStart[k].clear();
        // Areas with many offsets render on wide vectors (see takeScattered512)
        // when every index and every row moved by an offset fits in 31 bits.
        const size_t outStride = static_cast<size_t>(Output.bytesPerLine()) / 4;
        const size_t srcStride = static_cast<size_t>(sourceImage().bytesPerLine()) / 4;
        m_scattered[k] = m_hasOffsets[k] && m_maxOffset[k] >= kRowPassOffsets && hasWideVectors() &&
                         std::max({outStride, srcStride, w}) * h < (size_t(1) << 30) && h < (size_t(1) << 28) &&
                         static_cast<size_t>(m_maxOffset[k]) < (size_t(1) << 28);
        m_columnRuns[k].clear();
        if (m_scattered[k] && LastColumn[k] >= FirstColumn[k]) {
            // Each pixel's column run: tops top down, bottoms bottom up, then the
            // rows of the run above and below each pixel.
            const int32_t r0 = FirstRow[k], r1 = std::min<int32_t>(LastRow[k], static_cast<int32_t>(h) - 1);
            const int32_t c0 = FirstColumn[k], bw = LastColumn[k] - FirstColumn[k] + 1;
            const size_t cells = static_cast<size_t>(r1 - r0 + 1) * static_cast<size_t>(bw);
            std::vector<int32_t> top(cells), bottom(cells);
            const int16_t area = static_cast<int16_t>(k);
            const auto at = [&](int32_t r, int32_t c) {
                return static_cast<size_t>(r - r0) * static_cast<size_t>(bw) + static_cast<size_t>(c - c0);
            };
            const auto inArea = [&](int32_t r, int32_t c) {
                return AreaMap[static_cast<size_t>(r) * w + static_cast<size_t>(c)] == area;
            };
            for (int32_t r = r0; r <= r1; ++r)
                for (int32_t c = c0; c < c0 + bw; ++c)
                    if (inArea(r, c))
                        top[at(r, c)] = r > r0 && inArea(r - 1, c) ? top[at(r - 1, c)] : r;
            for (int32_t r = r1; r >= r0; --r)
                for (int32_t c = c0; c < c0 + bw; ++c)
                    if (inArea(r, c))
                        bottom[at(r, c)] = r < r1 && inArea(r + 1, c) ? bottom[at(r + 1, c)] : r;
            std::vector<uint16_t> &runs = m_columnRuns[k];
            runs.assign(cells, kNotInRun);
            for (int32_t r = r0; r <= r1; ++r)
                for (int32_t c = c0; c < c0 + bw; ++c)
                    if (inArea(r, c)) {
                        const size_t i = at(r, c);
                        runs[i] = static_cast<uint16_t>(std::min(r - top[i], kRunReach) |
                                                        std::min(bottom[i] - r, kRunReach) << 8);
                    }
        }
        if (m_scattered[k])
            continue;
        // Only the areas whose offsets are grouped use them.
        if (!m_hasOffsets[k] || m_maxOffset[k] > kMaxGroupedOffset || FirstRow[k] > LastRow[k] ||
            AreaMap.size() != w * h || ColumnOffsets[k].size() != w)
            continue;
        const int32_t need = m_maxOffset[k] + 1; // rows in a window
        const int16_t area = static_cast<int16_t>(k);
        // down[x]: rows of the area in column x from row r downwards, unbroken.
        down.assign(w, 0);
        std::vector<Span> &spans = m_windowSpans[k];
        std::vector<uint32_t> &starts = m_windowStart[k];
        starts.assign(h + 1, 0);
        // Rows from the bottom up; spans are stored top down afterwards.
        std::vector<std::vector<Span>> rows(h);
        const int last = std::min<int>(LastRow[k], static_cast<int>(h) - 1);
        for (int r = last; r >= FirstRow[k]; --r) {
            const int16_t *row = AreaMap.data() + static_cast<size_t>(r) * w;
            for (size_t x = 0; x < w; ++x)
                down[x] = row[x] == area ? down[x] + 1 : 0;
            std::vector<Span> &out = rows[static_cast<size_t>(r)];
            size_t x = 0;
            while (x < w) {
                if (down[x] < need) {
                    ++x;
                    continue;
                }
                size_t e = x + 1;
                while (e < w && down[e] >= need)
                    ++e;
                out.push_back(Span{static_cast<int32_t>(x), static_cast<int32_t>(e)});
                x = e;
            }
        }
        for (size_t r = 0; r < h; ++r) {
            spans.insert(spans.end(), rows[r].begin(), rows[r].end());
            starts[r + 1] = static_cast<uint32_t>(spans.size());
        }
    }
}

void TWaveGenerator::renderFast(const std::vector<int64_t> &vRows, const std::vector<int64_t> &hRows,
                                QImage *weatherTo, bool writeBoth)
{
    if (Width <= 0 || Height <= 0)
        return;
    // The weather frame has Output's rows (checked by the caller).
    uint32_t *copy = weatherTo ? reinterpret_cast<uint32_t *>(weatherTo->bits()) : nullptr;
    const QImage &source = sourceImage();
    const auto *src = reinterpret_cast<const uint32_t *>(source.constBits());
    const size_t srcStride = static_cast<size_t>(source.bytesPerLine()) / 4;
    uint32_t *out = reinterpret_cast<uint32_t *>(Output.bits());
    const size_t outStride = static_cast<size_t>(Output.bytesPerLine()) / 4;

    if (!m_windowsBuilt)
        buildWindows();
    int bands = std::clamp(chooseBands(), 1, std::max(1, Width / 16));
    m_lastBands = bands;
    // Under a frame budget, frames on one thread are timed to see whether they
    // still fit.
    const bool timeSolo = bands == 1 && RenderThreads <= 0 && FrameBudgetMs > 0 && m_budgetBands == 0;
    const int64_t started = timeSolo ? kv::clock().tickMs() : 0;
    // A band renders its columns and, unless it wrote them into the weather
    // frame as well, then copies them there.
    const auto band = [&](int bx0, int bx1) {
        // Areas whose rows move whole first, then those with column offsets. This
        // keeps the row order of every pixel's writes: a whole-row area writes
        // only its own pixels, in their own row d, while an offset pixel from
        // row y writes row d <= y, and d = y only on its own pixel.
        if (copy && writeBoth) {
            // Whole rows are written into both images; offset pixels into Output,
            // each row copied over once no later row writes it (a pixel written
            // into two images costs more than a copy of its row while the row is
            // still in the caches).
            renderBand<true>(bx0, bx1, false, vRows, hRows, src, srcStride, out, copy, outStride, nullptr);
            renderBand<false>(bx0, bx1, true, vRows, hRows, src, srcStride, out, nullptr, outStride, copy);
            return;
        }
        renderBand<false>(bx0, bx1, false, vRows, hRows, src, srcStride, out, nullptr, outStride, nullptr);
        renderBand<false>(bx0, bx1, true, vRows, hRows, src, srcStride, out, nullptr, outStride, nullptr);
        if (!copy)
            return;
        const size_t bytes = static_cast<size_t>(bx1 - bx0) * 4;
        for (size_t y = 0; y < static_cast<size_t>(Height); ++y)
            std::memcpy(copy + y * outStride + bx0, out + y * outStride + bx0, bytes);
    };
    if (bands == 1) {
        band(0, Width);
        if (timeSolo)
            noteSoloFrame(kv::clock().tickMs() - started);
        return;
    }
    // Each column's writes depend only on that column's pixels, so bands of
    // columns render independently and give the same frame in any order.
    kv::forBands(Width, bands, band);
}

int TWaveGenerator::chooseBands() const
{
    if (RenderThreads > 0)
        return RenderThreads;
    const int most = kv::bandThreads();
    if (FrameBudgetMs > 0)
        return m_budgetBands > 0 ? std::min(m_budgetBands, most) : 1;
    // Rows that move whole are copied faster than threads wake up; only
    // pixel-by-pixel work on many pixels is worth spreading.
    int64_t perPixel = 0;
    for (size_t k = 0; k < kAreaCount; ++k)
        if (m_hasOffsets[k])
            perPixel += m_areaPixels[k];
    return perPixel < 250000 ? 1 : most;
}

void TWaveGenerator::noteSoloFrame(int64_t ms)
{
    const int64_t budget = FrameBudgetMs;
    if (2 * ms <= budget) {
        m_slowSoloFrames = 0;
        return;
    }
    if (++m_slowSoloFrames < 2 && ms <= budget)
        return;
    // Enough bands for about a quarter of the budget each, at least two.
    const int64_t quarter = std::max<int64_t>(1, budget / 4);
    m_budgetBands = static_cast<int>(std::clamp<int64_t>((ms + quarter - 1) / quarter, 2, 64));
    m_slowSoloFrames = 0;
}

void TWaveGenerator::resetBandChoice()
{
    m_budgetBands = 0;
    m_slowSoloFrames = 0;
}

template <bool WriteBoth>
void TWaveGenerator::renderBand(int bx0, int bx1, bool withOffsets, const std::vector<int64_t> &vRows,
                                const std::vector<int64_t> &hRows, const uint32_t *src, size_t srcStride,
                                uint32_t *out, uint32_t *out2, size_t outStride, uint32_t *follow) const
{
    const int64_t w = Width;
    const int64_t h = Height;
    const int16_t *map = AreaMap.data();
    const size_t mapStride = static_cast<size_t>(Width);
    // The map in bytes while the wide passes are on.
    const int8_t *bytes = WideVectors && m_areaBytes.size() == AreaMap.size() + 3 ? m_areaBytes.data() : nullptr;
    int rowFrom = Height;
    int rowTo = -1;
    for (size_t k = 0; k < kAreaCount; ++k) {
        if (FirstRow[k] > LastRow[k] || m_hasOffsets[k] != withOffsets)
            continue;
        rowFrom = std::min(rowFrom, FirstRow[k]);
        rowTo = std::max(rowTo, std::min(LastRow[k], Height - 1));
    }
    // With 'follow', the rows written are copied there as soon as they are final:
    // a pixel of row d is written from rows d .. d + the largest offset (row 0
    // also from above, clamped), so row y - maxOffset is final once row y is
    // done. Each row's copy spans the columns it may have been written in, the
    // stretches of the rows that write it.
    int32_t maxOffset = 0;
    for (size_t k = 0; k < kAreaCount; ++k)
        if (FirstRow[k] <= LastRow[k] && m_hasOffsets[k] == withOffsets)
            maxOffset = std::max(maxOffset, m_maxOffset[k]);
    std::vector<int32_t> writtenFrom, writtenTo;
    if (follow && rowFrom <= rowTo) {
        writtenFrom.assign(static_cast<size_t>(h), bx1);
        writtenTo.assign(static_cast<size_t>(h), bx0);
    }
    const auto copyFinalRow = [&](int64_t d) {
        const size_t r = static_cast<size_t>(d);
        if (writtenFrom[r] < writtenTo[r])
            std::memcpy(follow + r * outStride + writtenFrom[r], out + r * outStride + writtenFrom[r],
                        static_cast<size_t>(writtenTo[r] - writtenFrom[r]) * 4);
    };
    for (int y = rowFrom; y <= rowTo; ++y) {
        if (follow && y - maxOffset - 1 >= 0)
            copyFinalRow(y - maxOffset - 1);
        for (int k = 0; k < kAreaCount; ++k) {
            const size_t ki = static_cast<size_t>(k);
            if (y < FirstRow[ki] || y > LastRow[ki] || m_hasOffsets[ki] != withOffsets)
                continue;
            const int64_t vOff = vRows[ki * static_cast<size_t>(h) + static_cast<size_t>(y)];
            const int64_t hOff = hRows[ki * static_cast<size_t>(h) + static_cast<size_t>(y)];
            const int16_t area = static_cast<int16_t>(k);
            // The row's stretch in the band, from the area's first run to its last.
            int64_t x0 = 0, x1 = 0;
            if (m_hasOffsets[ki]) {
                const Span *first = m_spans[ki].data() + m_rowStart[ki][static_cast<size_t>(y)];
                const Span *last = m_spans[ki].data() + m_rowStart[ki][static_cast<size_t>(y) + 1];
                while (first != last && first->x1 <= bx0)
                    ++first;
                while (last != first && (last - 1)->x0 >= bx1)
                    --last;
                if (first == last)
                    continue;
                x0 = std::max<int64_t>(first->x0, bx0);
                x1 = std::min<int64_t>((last - 1)->x1, bx1);
                if (follow)
                    for (int64_t o = 0; o <= m_maxOffset[ki]; ++o) {
                        const size_t d = static_cast<size_t>(ClampTo(y - o, 0, h - 1));
                        writtenFrom[d] = std::min(writtenFrom[d], static_cast<int32_t>(x0));
                        writtenTo[d] = std::max(writtenTo[d], static_cast<int32_t>(x1));
                    }
            }
            if (m_hasOffsets[ki] && m_maxOffset[ki] < kRowPassOffsets) {
                // Few offsets: the row's stretch goes in one pass per offset, every
                // check made on whole vectors (see takeAreaColumns): each pass
                // writes one row d and reads one row s. Each column has one offset,
                // so each pixel is written at most once in a row, as column by
                // column.
                const int32_t *offsets = ColumnOffsets[ki].data();
                const int16_t *own = map + static_cast<size_t>(y) * mapStride;
                // Columns x with x + hOff below 0 read column 0, from w on column w - 1.
                const int64_t m0 = std::clamp<int64_t>(-hOff, x0, x1);
                const int64_t m1 = std::clamp<int64_t>(w - hOff, m0, x1);
                std::array<OffsetRow, kRowPassOffsets> rows{};
                const int count = m_maxOffset[ki] + 1;
                for (int32_t o = 0; o < count; ++o) {
                    const int64_t yo = y - static_cast<int64_t>(o);
                    const size_t d = static_cast<size_t>(ClampTo(yo, 0, h - 1));
                    const size_t s = static_cast<size_t>(ClampTo(yo + vOff, 0, h - 1));
                    const int16_t *mapD = map + d * mapStride;
                    const int16_t *mapS = map + s * mapStride;
                    const uint32_t *srcRow = src + s * srcStride;
                    uint32_t *outRow = out + d * outStride;
                    uint32_t *outRow2 = WriteBoth ? out2 + d * outStride : nullptr;
                    const auto edge = [&](int64_t a, int64_t b, size_t c) {
                        if (a >= b || mapD[c] != area || mapS[c] != area)
                            return;
                        for (int64_t x = a; x < b; ++x)
                            if (offsets[x] == o && own[x] == area) {
                                outRow[x] = srcRow[c];
                                if constexpr (WriteBoth)
                                    outRow2[x] = srcRow[c];
                            }
                    };
                    edge(x0, m0, 0);
                    edge(m1, x1, static_cast<size_t>(w - 1));
                    rows[static_cast<size_t>(o)] = OffsetRow{
                        outRow + m0,        WriteBoth ? outRow2 + m0 : nullptr,
                        srcRow + (m0 + hOff), mapD + (m0 + hOff), mapS + (m0 + hOff),
                        bytes ? bytes + d * mapStride + (m0 + hOff) : nullptr,
                        bytes ? bytes + s * mapStride + (m0 + hOff) : nullptr};
                }
                if (m0 < m1)
                    takeOffsetRows(rows.data(), count, offsets + m0, own + m0,
                                   bytes ? bytes + static_cast<size_t>(y) * mapStride + m0 : nullptr, m1 - m0, area);
                continue;
            }
            if (m_hasOffsets[ki] && m_scattered[ki] && bytes) {
                // Many offsets, with wide vectors: the row's stretch pixel by pixel
                // on whole vectors.
                // Offsets move rows beyond the picture's edges no further than
                // these, so the clamped offsets give the same rows and columns.
                const int64_t maxO = m_maxOffset[ki];
                const ScatteredRow row{ColumnOffsets[ki].data(), bytes + static_cast<size_t>(y) * mapStride, bytes, src,
                                       out, WriteBoth ? out2 : nullptr, static_cast<int32_t>(mapStride),
                                       static_cast<int32_t>(srcStride), static_cast<int32_t>(outStride), y,
                                       static_cast<int32_t>(ClampTo(vOff, -h - maxO, h + maxO)),
                                       static_cast<int32_t>(ClampTo(hOff, -w, w)), static_cast<int32_t>(w),
                                       static_cast<int32_t>(h), area,
                                       m_columnRuns[ki].empty() ? nullptr : m_columnRuns[ki].data(), FirstRow[ki],
                                       FirstColumn[ki], LastColumn[ki] - FirstColumn[ki] + 1};
                takeScattered512(row, x0, x1);
                continue;
            }
            if (m_hasOffsets[ki]) {
                // Random column offsets move every pixel to a row of its own.
                const int32_t *offsets = ColumnOffsets[ki].data();
                const int64_t maxO = m_maxOffset[ki];
                const bool withWindows = m_windowStart[ki].size() == static_cast<size_t>(h) + 1;
                // Few offsets: one pass per offset over all the run's columns, in
                // which every pixel goes to one row d and reads one row s, and
                // those of another offset keep what they have (the same pixels
                // as one pass column by column: each column has one offset, so
                // each pixel is written at most once either way). The passes need
                // no jumps from row to row and run on whole vectors.
                const auto byOffset = [&](int64_t x0, int64_t x1) {
                    for (int32_t o = 0; o <= static_cast<int32_t>(maxO); ++o) {
                        const int64_t yo = y - static_cast<int64_t>(o);
                        const size_t d = static_cast<size_t>(ClampTo(yo, 0, h - 1));
                        const size_t s = static_cast<size_t>(ClampTo(yo + vOff, 0, h - 1));
                        const int16_t *mapD = map + d * mapStride;
                        const int16_t *mapS = map + s * mapStride;
                        const uint32_t *srcRow = src + s * srcStride;
                        uint32_t *outRow = out + d * outStride;
                        uint32_t *outRow2 = WriteBoth ? out2 + d * outStride : nullptr;
                        // Columns x with x + hOff below 0 read column 0, from w on column w - 1.
                        const int64_t m0 = std::clamp<int64_t>(-hOff, x0, x1);
                        const int64_t m1 = std::clamp<int64_t>(w - hOff, m0, x1);
                        const auto edge = [&](int64_t a, int64_t b, size_t c) {
                            if (a >= b || mapD[c] != area || mapS[c] != area)
                                return;
                            for (int64_t x = a; x < b; ++x)
                                if (offsets[x] == o) {
                                    outRow[x] = srcRow[c];
                                    if constexpr (WriteBoth)
                                        outRow2[x] = srcRow[c];
                                }
                        };
                        edge(x0, m0, 0);
                        edge(m1, x1, static_cast<size_t>(w - 1));
                        const int32_t *offs = offsets + m0;
                        const int16_t *mD = mapD + (m0 + hOff);
                        const int16_t *mS = mapS + (m0 + hOff);
                        const uint32_t *from = srcRow + (m0 + hOff);
                        uint32_t *to = outRow + m0;
                        uint32_t *to2 = WriteBoth ? outRow2 + m0 : nullptr;
                        const int64_t n = m1 - m0;
                        for (int64_t i = 0; i < n; ++i) {
                            // Every value loaded, then chosen without a jump.
                            const uint32_t take = 0u - static_cast<uint32_t>((offs[i] == o) & (mD[i] == area) &
                                                                             (mS[i] == area));
                            const uint32_t v = from[i];
                            to[i] = (v & take) | (to[i] & ~take);
                            if constexpr (WriteBoth)
                                to2[i] = (v & take) | (to2[i] & ~take);
                        }
                    }
                };
                const auto pixelByPixel = [&](int64_t x0, int64_t x1) {
                    if (maxO < kPassOffsets && x1 - x0 >= kMinPassRun) {
                        byOffset(x0, x1);
                        return;
                    }
                    for (int64_t x = x0; x < x1; ++x) {
                        const int64_t yo = y - static_cast<int64_t>(offsets[x]);
                        const size_t d = static_cast<size_t>(ClampTo(yo, 0, h - 1));
                        const size_t s = static_cast<size_t>(ClampTo(yo + vOff, 0, h - 1));
                        const size_t c = static_cast<size_t>(ClampTo(x + hOff, 0, w - 1));
                        if (map[d * mapStride + c] == area && map[s * mapStride + c] == area) {
                            const uint32_t v = src[s * srcStride + c];
                            out[d * outStride + static_cast<size_t>(x)] = v;
                            if constexpr (WriteBoth)
                                out2[d * outStride + static_cast<size_t>(x)] = v;
                        }
                    }
                };
                // Interior pieces shorter than this go pixel by pixel: moving them
                // offset by offset costs a pass (or a search) per offset.
                const int64_t minPiece = maxO < kBlendOffsets ? kMinBlendPiece : kMinListPiecePerOffset * (maxO + 1);
                const auto interior = [&](int64_t fa, int64_t fb) {
                    if (maxO < kBlendOffsets) {
                        // Few offsets: one pass per offset over all the columns, each
                        // taking the pixels of its own columns into one row (the
                        // same writes as column by column, on whole vectors).
                        for (int64_t o = 0; o <= maxO; ++o) {
                            uint32_t *to = out + static_cast<size_t>(y - o) * outStride + fa;
                            const uint32_t *from = src + static_cast<size_t>(y - o + vOff) * srcStride + (fa + hOff);
                            if constexpr (WriteBoth)
                                takeOffsetColumns(to, out2 + static_cast<size_t>(y - o) * outStride + fa, from,
                                                  offsets + fa, fb - fa, static_cast<int32_t>(o));
                            else
                                takeOffsetColumns(to, from, offsets + fa, fb - fa, static_cast<int32_t>(o));
                        }
                        return;
                    }
                    // Column by column each pixel goes to its own row; taken offset
                    // by offset, the columns of one offset go to one row in order.
                    const std::vector<int32_t> &columns = m_columnsByOffset[ki];
                    const std::vector<uint32_t> &starts = m_offsetStart[ki];
                    for (int64_t o = 0; o <= maxO; ++o) {
                        const int32_t *first = columns.data() + starts[static_cast<size_t>(o)];
                        const int32_t *last = columns.data() + starts[static_cast<size_t>(o) + 1];
                        uint32_t *outRow = out + static_cast<size_t>(y - o) * outStride;
                        uint32_t *outRow2 = WriteBoth ? out2 + static_cast<size_t>(y - o) * outStride : nullptr;
                        const uint32_t *srcRow = src + static_cast<size_t>(y - o + vOff) * srcStride + hOff;
                        for (const int32_t *it = std::lower_bound(first, last, fa); it != last && *it < fb; ++it) {
                            outRow[*it] = srcRow[*it];
                            if constexpr (WriteBoth)
                                outRow2[*it] = srcRow[*it];
                        }
                    }
                };
                // Columns whose source column lies inside the area in every row a
                // pixel of this row can be written to (y - maxO .. y) or read from
                // (the same shifted by vOff), with no row clamped: there every
                // pixel passes the checks and needs no clamping. Those columns are
                // the windows of rows y - maxO and y - maxO + vOff, walked along
                // with the runs (all three in column order).
                const bool windows = withWindows && y - maxO >= 0 && y - maxO + vOff >= 0 && y + vOff <= h - 1;
                const Span *wa = nullptr, *waEnd = nullptr, *wb = nullptr, *wbEnd = nullptr;
                if (windows) {
                    const std::vector<Span> &spans = m_windowSpans[ki];
                    const std::vector<uint32_t> &starts = m_windowStart[ki];
                    const size_t ra = static_cast<size_t>(y - maxO);
                    const size_t rb = static_cast<size_t>(y - maxO + vOff);
                    wa = spans.data() + starts[ra];
                    waEnd = spans.data() + starts[ra + 1];
                    wb = spans.data() + starts[rb];
                    wbEnd = spans.data() + starts[rb + 1];
                }
                forEachAreaRun(k, y, bx0, bx1, [&](int64_t x0, int64_t x1) {
                    if (!windows) {
                        pixelByPixel(x0, x1);
                        return;
                    }
                    const int64_t c0 = x0 + hOff; // the run's source columns
                    const int64_t c1 = x1 + hOff;
                    while (wa != waEnd && wa->x1 <= c0)
                        ++wa;
                    while (wb != wbEnd && wb->x1 <= c0)
                        ++wb;
                    int64_t done = x0;
                    for (const Span *i = wa, *j = wb; i != waEnd && j != wbEnd;) {
                        const int64_t lo = std::max<int64_t>({c0, i->x0, j->x0});
                        if (lo >= c1)
                            break;
                        const int64_t hi = std::min<int64_t>({c1, i->x1, j->x1});
                        if (hi - lo >= minPiece) {
                            pixelByPixel(done, lo - hOff);
                            interior(lo - hOff, hi - hOff);
                            done = hi - hOff;
                        }
                        if (i->x1 < j->x1)
                            ++i;
                        else
                            ++j;
                    }
                    pixelByPixel(done, x1);
                });
                continue;
            }
            // Whole rows move: the target row is y, the source row s, and column x
            // reads column x + hOff (clamped at the picture's edges).
            const int64_t s = ClampTo(y + vOff, 0, h - 1);
            uint32_t *outRow = out + static_cast<size_t>(y) * outStride;
            uint32_t *outRow2 = WriteBoth ? out2 + static_cast<size_t>(y) * outStride : nullptr;
            const uint32_t *srcRow = src + static_cast<size_t>(s) * srcStride;
            const int16_t *mapY = map + static_cast<size_t>(y) * mapStride;
            const int16_t *mapS = map + static_cast<size_t>(s) * mapStride;
            const int64_t leftEnd = -hOff;    // x below this reads column 0
            const int64_t rightStart = w - hOff; // x from this on reads column w - 1
            forEachAreaRun(k, y, bx0, bx1, [&](int64_t x0, int64_t x1) {
                // Columns clamped to an edge read one pixel.
                const auto fillEdge = [&](int64_t from, int64_t to, int64_t c) {
                    if (from >= to || mapY[c] != area || mapS[c] != area)
                        return;
                    std::fill(outRow + from, outRow + to, srcRow[c]);
                    if constexpr (WriteBoth)
                        std::fill(outRow2 + from, outRow2 + to, srcRow[c]);
                };
                fillEdge(x0, std::min(x1, leftEnd), 0);
                fillEdge(std::max(x0, rightStart), x1, w - 1);
                const int64_t m0 = std::max(x0, leftEnd);
                const int64_t m1 = std::min(x1, rightStart);
                if (m0 >= m1)
                    return;
                // Source columns that lie in the area both in row y and in row s.
                forEachAreaRun(k, y, m0 + hOff, m1 + hOff, [&](int64_t c0, int64_t c1) {
                    forEachAreaRun(k, static_cast<int>(s), c0, c1, [&](int64_t q0, int64_t q1) {
                        std::memcpy(outRow + (q0 - hOff), srcRow + q0, static_cast<size_t>(q1 - q0) * 4);
                        if constexpr (WriteBoth)
                            std::memcpy(outRow2 + (q0 - hOff), srcRow + q0, static_cast<size_t>(q1 - q0) * 4);
                    });
                });
            });
        }
    }
    if (follow && rowFrom <= rowTo) {
        for (int64_t d = std::max<int64_t>(0, rowTo - maxOffset); d <= rowTo; ++d)
            copyFinalRow(d);
    }
}

bool TWaveGenerator::weatherInStep() const
{
    return m_weatherInStep && Output.cacheKey() == m_outputKey && WeatherOutput.cacheKey() == m_weatherKey;
}

void TWaveGenerator::weatherStep(bool copied, bool restoreOverlay)
{
    m_weatherInStep = false;
    if (copied) {
        // The renderer has copied the frame (or the rows it wrote); put back the
        // pixels under the last frame's overlay.
        if (restoreOverlay) {
            // Both images have the same rows (checked before rendering), so a
            // pixel's place is the same in both.
            const auto *out = reinterpret_cast<const uint32_t *>(Output.constBits());
            auto *weather = reinterpret_cast<uint32_t *>(WeatherOutput.bits());
            const size_t n = m_overlayPixels.size();
            for (size_t i = 0; i < n; ++i) {
                if (i + 16 < n) {
                    __builtin_prefetch(out + m_overlayPixels[i + 16]);
                    __builtin_prefetch(weather + m_overlayPixels[i + 16], 1);
                }
                weather[m_overlayPixels[i]] = out[m_overlayPixels[i]];
            }
        }
    } else if (WeatherOutput.size() != Output.size() || WeatherOutput.depth() != 32) {
        WeatherOutput = copy32(Output);
    } else {
        const size_t rowBytes = static_cast<size_t>(Width) * 4;
        for (int y = 0; y < Output.height(); ++y)
            std::memcpy(WeatherOutput.scanLine(y), Output.constScanLine(y), rowBytes);
    }
    m_overlayPixels.clear();
    if (Project) {
        const TWeatherParam &weather = Project->Weather;
        if (weather.Kind == 1 && Snow) {
            Snow->Target = &WeatherOutput;
            Snow->Speed = Speed;
            Snow->SpeedIndex = weather.Speed;
            Snow->DrawnPixels = &m_overlayPixels;
            Snow->Step();
            Snow->DrawnPixels = nullptr;
        } else if (weather.Kind == 2 && Rain) {
            Rain->Target = &WeatherOutput;
            Rain->Speed = Speed;
            Rain->SpeedIndex = weather.Speed;
            Rain->Length = weather.Length;
            Rain->Angle = TRain::AngleForWind(weather.Wind);
            Rain->DrawnPixels = &m_overlayPixels;
            Rain->Step();
            Rain->DrawnPixels = nullptr;
        }
    }
    // Overlays that cover much of the frame are cheaper to copy over whole.
    const size_t pixels = static_cast<size_t>(std::max(Width, 0)) * static_cast<size_t>(std::max(Height, 0));
    m_weatherInStep = !UseReferenceRenderer && m_overlayPixels.size() <= pixels / 4;
    m_outputKey = Output.cacheKey();
    m_weatherKey = WeatherOutput.cacheKey();
}

void TWaveGenerator::SetWeather(bool on)
{
    WeatherOn = on;
    m_weatherInStep = false;
    WeatherOutput = QImage();
    Snow.reset();
    Rain.reset();
    if (!on)
        return;
    // Until the first frame the overlay shows the current frame without weather.
    WeatherOutput = copy32(Output);
    if (!Project)
        return;
    const TWeatherParam &weather = Project->Weather;
    if (weather.Kind == 1) {
        Snow = std::make_unique<TSnow>();
        Snow->Target = &WeatherOutput;
        Snow->SetCount(weather.Count);
        Snow->Initialize();
    } else if (weather.Kind == 2) {
        Rain = std::make_unique<TRain>();
        Rain->Length = 10;
        Rain->Target = &WeatherOutput;
        Rain->SetCount(weather.Count);
        Rain->Initialize();
    }
}

void TWaveGenerator::SetSpeed(int percent)
{
    Speed = percent;
    if (!WeatherOn || !Project)
        return;
    if (Project->Weather.Kind == 1 && Snow)
        Snow->Speed = percent;
    else if (Project->Weather.Kind == 2 && Rain)
        Rain->Speed = percent;
}

void TWaveGenerator::ApplyParticleCount()
{
    if (!Project)
        return;
    const int count = std::min<int32_t>(Project->Weather.Count, kMaxParticles);
    if (Snow) {
        Snow->SetCount(count);
        Snow->Initialize();
    }
    if (Rain) {
        Rain->SetCount(count);
        Rain->Initialize();
    }
}

bool ShrinkProjectForView(TProject &project, int viewWidth, int viewHeight)
{
    const int w = project.Picture.width();
    const int h = project.Picture.height();
    const int maxW = 2 * std::max(viewWidth, 1);
    const int maxH = 2 * std::max(viewHeight, 1);
    if (project.Picture.isNull() || (w <= maxW && h <= maxH))
        return false;
    const int newW = std::min(w, maxW);
    const int newH = std::min(h, maxH);
    project.Picture = project.Picture.scaled(newW, newH, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                          .convertToFormat(QImage::Format_RGB32);
    if (!project.Mask.isNull())
        project.Mask = project.Mask.scaled(newW, newH, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    // One factor for both directions: an amplitude moves rows up and down as
    // well as sideways.
    const double factor = std::sqrt(double(newW) / w * double(newH) / h);
    const auto shrink = [factor](int32_t pixels) {
        if (pixels == 0)
            return pixels;
        const int32_t scaled = static_cast<int32_t>(std::lround(pixels * factor));
        return scaled != 0 ? scaled : (pixels > 0 ? 1 : -1);
    };
    for (TWaveParam &wp : project.WaveParams) {
        wp.Amplitude = shrink(wp.Amplitude);
        wp.Distortion = shrink(wp.Distortion);
    }
    return true;
}
