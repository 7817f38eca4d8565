#pragma once
// The ripple generator: animates one project. Every NextFrame renders the next
// frame of the picture with its water areas rippling (each row of an area is
// displaced by a vertical and a horizontal cosine offset whose phase depends on
// the row and on a per-area phase that advances every frame) and, while weather
// is on, a copy of that frame with snow or rain drawn on it.
//
// Calling order: SetProject, Prepare, SetWeather(true) when the project's weather
// kind is above 0, then NextFrame and GetOutput once per frame. Wave parameters
// (amplitude, frequency, speed, direction, the three wave flags, ripple) are read
// every frame; Prepare must be repeated after the picture or an area's reflection
// changes. GUI thread only.
#include "engine/uCommonConst.h"
#include "engine/uRain.h"
#include "engine/uSnow.h"

#include <QImage>
#include <array>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

class TProject;

// An allocator whose containers leave new elements of plain types uninitialised,
// for buffers that are written whole before they are read: a resize then costs
// no pass over the memory.
template <typename T>
struct TUninitialisedAllocator : std::allocator<T> {
    template <typename U>
    struct rebind {
        using other = TUninitialisedAllocator<U>;
    };
    TUninitialisedAllocator() = default;
    template <typename U>
    TUninitialisedAllocator(const TUninitialisedAllocator<U> &) noexcept
    {
    }
    template <typename U>
    void construct(U *p) noexcept(std::is_nothrow_default_constructible_v<U>)
    {
        ::new (static_cast<void *>(p)) U;
    }
    template <typename U, typename... Args>
    void construct(U *p, Args &&...args)
    {
        ::new (static_cast<void *>(p)) U(std::forward<Args>(args)...);
    }
};

// Cosine of an angle in degrees: cos(degrees x pi / 180).
double CosDeg(double degrees);

// Makes a loaded project small enough to animate cheaply in a view of
// viewWidth x viewHeight pixels: a picture larger than twice the view in
// either direction is scaled down to at most twice the view (smoothly), the mask
// with it pixel by pixel (so every area keeps its exact colour), and the wave
// lengths given in pixels (amplitude, distortion) shrink by the same factor,
// staying at least 1 where they were not 0. Smaller pictures stay as they are.
// Returns whether the project changed. For a preview only: the project must
// not be saved afterwards.
bool ShrinkProjectForView(TProject &project, int viewWidth, int viewHeight);

class TWaveGenerator {
public:
    TWaveGenerator();
    ~TWaveGenerator();
    TWaveGenerator(const TWaveGenerator &) = delete;
    TWaveGenerator &operator=(const TWaveGenerator &) = delete;

    // Attaches the project (not owned; it must outlive the generator or be
    // detached with SetProject(nullptr)) and takes its speed.
    void SetProject(TProject *project);
    // Builds everything that depends on the picture and the mask, reseeds the
    // random generator from the clock, renders one trial frame (so the phases
    // have made one step) and resets Output to the picture.
    void Prepare();
    // Area of every pixel from the mask, and each area's first and last row.
    void BuildAreaMap();
    // A fresh random row offset 0..Distortion-1 for every column of every area.
    void InitDistortion();
    // Reflected := the picture with every reflecting area showing the rows above
    // its top row mirrored.
    void BuildReflection();
    // Renders the next frame. Throws kv::Error when a painted area has Ripple 0
    // (before anything is drawn or any phase moves) or when the project's picture
    // no longer has the size it had at Prepare.
    void NextFrame();
    // Renders row y with the offsets of the row being rendered (the plain
    // per-pixel form; NextFrame uses it when UseReferenceRenderer is set).
    void RenderRow(int y);
    // WeatherOutput while weather is on, else Output.
    const QImage &GetOutput() const { return WeatherOn ? WeatherOutput : Output; }
    // Output := the picture again (mirrored copy rebuilt when an area reflects).
    void Reset();
    void SetWeather(bool on);
    void SetSpeed(int percent);
    // The studio's particle-count change: the snow or rain overlay takes the
    // project's Count (at most 1000) and places all its particles anew. Nothing
    // without an overlay.
    void ApplyParticleCount();

    // The project's picture and mask (not owned; null before SetProject).
    const QImage *Picture = nullptr;
    const QImage *Mask = nullptr;
    TProject *Project = nullptr;
    std::array<TWaveParam *, kAreaCount> WaveParams{};

    int32_t Height = 0;
    int32_t Width = 0;
    std::array<int32_t, kAreaCount> Phase{}; // degrees; wraps at 32 bits
    QImage Output;        // the rippled frame (Format_RGB32)
    QImage Reflected;     // the picture with reflecting areas mirrored
    QImage WeatherOutput; // Output with snow or rain, while weather is on
    int32_t Speed = 100;  // animation speed in percent
    std::vector<int16_t, TUninitialisedAllocator<int16_t>> AreaMap; // Height rows of Width: area 0..3, -1 outside
    std::array<std::vector<int32_t>, kAreaCount> ColumnOffsets; // per area and column
    std::array<int32_t, kAreaCount> FirstRow{50000, 50000, 50000, 50000};
    std::array<int32_t, kAreaCount> LastRow{};
    // First and last column in which each area occurs (50000 and 0 for an area
    // that does not occur): a frame writes only inside these columns and the
    // area's rows.
    std::array<int32_t, kAreaCount> FirstColumn{50000, 50000, 50000, 50000};
    std::array<int32_t, kAreaCount> LastColumn{};
    std::unique_ptr<TSnow> Snow;
    std::unique_ptr<TRain> Rain;
    bool WeatherOn = false;
    int32_t PhaseAngle = 0; // |phase of the fourth area mod 360| before its last step
    bool Reflect = false;   // at least one area reflects

    // Offsets of the row being rendered (per area): vertical and horizontal.
    std::array<int64_t, kAreaCount> RowV{};
    std::array<int64_t, kAreaCount> RowH{};

    // Renders with RenderRow, pixel by pixel, instead of the fast span renderer.
    // Both give the same pixels; the plain one is kept as the reference.
    bool UseReferenceRenderer = false;
    // Lets the fast renderer use AVX-512 where the processor has it; off, it
    // takes its portable passes. Both give the same pixels.
    bool WideVectors = true;
    // Column bands the fast renderer splits a frame into: 0 chooses (see
    // FrameBudgetMs), 1 renders on the calling thread only.
    int RenderThreads = 0;
    // Milliseconds a frame may take (a player's frame period), or 0 for none.
    // With a budget and RenderThreads 0, frames render on the calling thread as
    // long as that takes at most half the budget: waking helper threads for
    // every frame costs more than the frames they share. A picture whose frames
    // take longer there (two in a row, or one over the whole budget) is split
    // into enough bands to bring a frame to about a quarter of the budget, until
    // the next Prepare, BuildAreaMap or InitDistortion. Without a budget,
    // pictures with many pixels to move one by one are split over the processors.
    int FrameBudgetMs = 0;
    // Column bands the last frame was rendered in (0 before the first).
    int LastRenderBands() const { return m_lastBands; }

    // Area of pixel (x, y), -1 outside the areas; (x, y) must lie in the picture.
    int16_t AreaAt(int y, int x) const
    {
        return AreaMap[static_cast<size_t>(y) * static_cast<size_t>(Width) + static_cast<size_t>(x)];
    }

private:
    struct Span {
        int32_t x0; // first column
        int32_t x1; // one past the last column
    };

    const QImage &sourceImage() const;
    void checkPicture() const;
    // Throws when an area that occurs has a ripple of 0 (a frame would divide by it).
    void checkRipples() const;
    // Moves every area's phase on by its speed, as each frame does.
    void stepPhases();
    void computeRowOffsets(int y, std::array<double, kAreaCount> &a, std::array<double, kAreaCount> &f,
                           const std::array<double, kAreaCount> &da, const std::array<double, kAreaCount> &df);
    void renderFast(const std::vector<int64_t> &vRows, const std::vector<int64_t> &hRows, QImage *weatherTo,
                    bool writeBoth);
    template <bool WriteBoth>
    void renderBand(int bx0, int bx1, bool withOffsets, const std::vector<int64_t> &vRows,
                    const std::vector<int64_t> &hRows, const uint32_t *src, size_t srcStride, uint32_t *out,
                    uint32_t *out2, size_t outStride, uint32_t *follow) const;
    template <typename F>
    void forEachAreaRun(int k, int row, int64_t a, int64_t b, F &&fn) const;
    void buildWindows();
    void weatherStep(bool copied, bool restoreOverlay);
    bool weatherInStep() const;

    // Spans of each area per row: m_spans[k][m_rowStart[k][y] .. m_rowStart[k][y + 1]).
    std::array<std::vector<Span>, kAreaCount> m_spans;
    std::array<std::vector<uint32_t>, kAreaCount> m_rowStart;
    // Windows of each area with grouped offsets, per row r: the spans of the
    // columns that lie in the area in every row r .. r + its largest offset
    // (m_windowSpans[k][m_windowStart[k][r] .. m_windowStart[k][r + 1]), built
    // before the first frame after BuildAreaMap or InitDistortion).
    std::array<std::vector<Span>, kAreaCount> m_windowSpans;
    std::array<std::vector<uint32_t>, kAreaCount> m_windowStart;
    bool m_windowsBuilt = false;
    // Areas with many offsets rendered on wide vectors, chosen with the windows.
    std::array<bool, kAreaCount> m_scattered{};
    // For those, over the area's box of rows and columns: each pixel's run of
    // rows in the area in its column (see takeScattered512), or empty.
    std::array<std::vector<uint16_t>, kAreaCount> m_columnRuns;
    // AreaMap in bytes and three more -1 after it (the wide passes read four
    // at a time), built with the windows where the processor has wide vectors.
    std::vector<int8_t> m_areaBytes;
    std::array<bool, kAreaCount> m_hasOffsets{}; // any column offset of the area is not 0
    std::array<int32_t, kAreaCount> m_maxOffset{}; // largest column offset of the area
    std::array<int64_t, kAreaCount> m_areaPixels{}; // pixels of each area
    // Per area: the columns ordered by offset, then by column; the columns of
    // offset o are m_columnsByOffset[k][m_offsetStart[k][o] .. m_offsetStart[k][o + 1]).
    std::array<std::vector<int32_t>, kAreaCount> m_columnsByOffset;
    std::array<std::vector<uint32_t>, kAreaCount> m_offsetStart;
    // WeatherOutput equals Output except for the overlay pixels listed, as long
    // as neither image changed since (their cache keys): then a frame writes
    // its pixels into both and puts back the listed ones, instead of copying
    // the whole frame over.
    bool m_weatherInStep = false;
    qint64 m_outputKey = 0;
    qint64 m_weatherKey = 0;
    std::vector<size_t> m_overlayPixels;
    // The band choice under a frame budget: 0 while frames render on one thread
    // (m_slowSoloFrames of them in a row took over half the budget), else the
    // bands chosen for the picture.
    int m_budgetBands = 0;
    int m_slowSoloFrames = 0;
    int m_lastBands = 0;
    int chooseBands() const;
    void noteSoloFrame(int64_t ms);
    void resetBandChoice();
};
