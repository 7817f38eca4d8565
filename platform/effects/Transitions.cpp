#include "platform/effects/Transitions.h"

#include "platform/core/Bands.h"
#include "platform/core/Numeric.h"

#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QTransform>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <mutex>
#include <numeric>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kv {
namespace {

// ---------------------------------------------------------------- basics

struct Stage {
    QImage &display;
    const QImage &next;
    int W, H, X, Y, P;
    uint32_t seed;
    // The old picture when the caller has it apart from the display (the display
    // holds it too, in the part the effect has not drawn over yet).
    const QImage *old = nullptr;
    // The part of the display that still shows an earlier stage of the run, for
    // the effects that put the old picture back there themselves (with 'old';
    // for the others it is empty: the old picture is back before they draw).
    QRect stale = {};
    double p() const { return std::clamp(P / 100.0, 0.0, 1.0); }
};

// The rectangle of the display a stage has written so far, while a caller wants
// to know it: the primitives below note every write into the bitmap whose
// pixels 'bits' points to.
struct WriteNote {
    const uchar *bits = nullptr;
    QRect written;
};
thread_local WriteNote *t_note = nullptr;

inline void noteWrite(const QImage &dst, const QRect &r)
{
    if (t_note && dst.constBits() == t_note->bits)
        t_note->written |= r;
}

// The whole display may have changed (transformed drawings with QPainter).
inline void noteAll(const Stage &s)
{
    noteWrite(s.display, QRect(0, 0, s.W, s.H));
}

enum Side { L, R, T, B };
enum Corner { TL, TR, BL, BR };

// Small deterministic generator for the random patterns of one run.
class Rng {
public:
    explicit Rng(uint32_t seed) : m_s(seed * 2654435761u + 0x9E3779B9u) {}
    uint32_t next()
    {
        m_s += 0x6D2B79F5u;
        uint32_t z = m_s;
        z = (z ^ (z >> 15)) * (z | 1u);
        z ^= z + (z ^ (z >> 7)) * (z | 61u);
        return z ^ (z >> 14);
    }
    double unit() { return (next() >> 8) * (1.0 / 16777216.0); }

private:
    uint32_t m_s;
};

uint32_t hash3(uint32_t seed, uint32_t x, uint32_t y)
{
    uint32_t h = seed ^ (x * 0x8DA6B343u) ^ (y * 0xD8163841u);
    h ^= h >> 13;
    h *= 0x5BD1E995u;
    h ^= h >> 15;
    return h;
}

double clamp01(double v)
{
    return std::clamp(v, 0.0, 1.0);
}

// Progress of an item that starts at 'order' (0..1) when items are staggered by
// 'stagger': every item reaches 1 at p = 1.
double local(double p, double order, double stagger)
{
    return clamp01(p * (1.0 + stagger) - stagger * order);
}

std::vector<double> randomOrders(uint32_t seed, int n)
{
    std::vector<int> idx(n);
    std::iota(idx.begin(), idx.end(), 0);
    Rng rng(seed);
    for (int i = n - 1; i > 0; --i)
        std::swap(idx[i], idx[rng.next() % static_cast<uint32_t>(i + 1)]);
    std::vector<double> order(n);
    for (int i = 0; i < n; ++i)
        order[idx[i]] = n > 1 ? double(i) / (n - 1) : 0.0;
    return order;
}

// Whether the plain drawing is on (see useReferenceTransitionCopies).
std::atomic<bool> g_plain{false};

bool plain()
{
    return g_plain.load(std::memory_order_relaxed);
}

// Bands of rows side by side for work on every pixel of an area: areas of a
// megapixel or more share it out, smaller ones stay on the calling thread.
int rowBands(int64_t pixels)
{
    return pixels >= (int64_t(1) << 20) && !plain() ? std::min(4, bandThreads()) : 1;
}

// Whether copies into an area of a bitmap go in bands of rows side by side
// written with streaming stores: areas of half a megapixel or more, in bitmaps
// of 4 megapixels (16 MB) or more, which the cache would not keep anyway. Smaller
// bitmaps are copied on the calling thread, and what is written into them stays
// in the cache for the next stage and for the viewer.
bool streams(int64_t pixels, const QImage &bitmap)
{
    return pixels >= (int64_t(1) << 19) && int64_t(bitmap.width()) * bitmap.height() >= (int64_t(1) << 22) &&
           !plain();
}

// Bands of rows for copies into an area of a bitmap.
int copyBands(int64_t pixels, const QImage &bitmap)
{
    return streams(pixels, bitmap) ? std::min(4, bandThreads()) : 1;
}

// ---------------------------------------------------------------- pixel copies
// The effects move whole rows where they can; QPainter is kept for the few
// transformed drawings (rotations, mirrored strips). Large areas go in bands of
// rows side by side (rowBands), the largest written with streaming stores
// (streams): a normal store would first read every line it overwrites.

// Copies n pixels, the whole 64-byte lines of the target with streaming stores
// (a line the stores fill only in part would be read and written back). A band
// that streams ends with streamed().
inline void streamPixels(uint32_t *__restrict dst, const uint32_t *__restrict src, int n)
{
    int x = 0;
#if defined(__SSE2__)
    const int head = int(((64 - (reinterpret_cast<uintptr_t>(dst) & 63)) & 63) / 4);
    if ((reinterpret_cast<uintptr_t>(dst) & 3) == 0 && n >= head + 16) {
        std::memcpy(dst, src, size_t(head) * 4);
        for (x = head; x + 16 <= n; x += 16) {
            const auto *from = reinterpret_cast<const __m128i *>(src + x);
            auto *to = reinterpret_cast<__m128i *>(dst + x);
            const __m128i a = _mm_loadu_si128(from), b = _mm_loadu_si128(from + 1);
            const __m128i c = _mm_loadu_si128(from + 2), d = _mm_loadu_si128(from + 3);
            _mm_stream_si128(to, a);
            _mm_stream_si128(to + 1, b);
            _mm_stream_si128(to + 2, c);
            _mm_stream_si128(to + 3, d);
        }
    }
#endif
    std::memcpy(dst + x, src + x, size_t(n - x) * 4);
}

// The streamed pixels of a band are in memory before the band reports done.
inline void streamed()
{
#if defined(__SSE2__)
    _mm_sfence();
#endif
}

// The pixels of two bitmaps, taken on the calling thread: bands working side by
// side must not touch the bitmaps' sharing (scanLine() of a bitmap may detach it).
struct Pixels {
    uchar *bits;
    qsizetype stride;
    uint32_t *row(int y) const { return reinterpret_cast<uint32_t *>(bits + y * stride); }
};
struct ConstPixels {
    const uchar *bits;
    qsizetype stride;
    const uint32_t *row(int y) const { return reinterpret_cast<const uint32_t *>(bits + y * stride); }
};

// Copies a w x h block: row y of 'src' (from column sx) to row y of 'dst' (from
// column dx); 'dst' is in 'bitmap'.
void copyBlock(Pixels dst, int dx, ConstPixels src, int sx, int w, int h, const QImage &bitmap)
{
    if (w <= 0 || h <= 0)
        return;
    const int64_t pixels = int64_t(w) * h;
    const bool stream = streams(pixels, bitmap);
    forBands(h, copyBands(pixels, bitmap), [&](int from, int to) {
        for (int y = from; y < to; ++y) {
            if (stream)
                streamPixels(dst.row(y) + dx, src.row(y) + sx, w);
            else
                std::memcpy(dst.row(y) + dx, src.row(y) + sx, size_t(w) * 4);
        }
        if (stream)
            streamed();
    });
}

// Copies 'srcRect' of 'src' to 'dstPos' of 'dst', clipped to both bitmaps.
void copyRect(QImage &dst, QPoint dstPos, const QImage &src, QRect srcRect)
{
    const QRect inSrc = srcRect.intersected(src.rect());
    dstPos += inSrc.topLeft() - srcRect.topLeft(); // a clipped source moves its target too
    srcRect = inSrc;
    QRect d(dstPos, srcRect.size());
    // clip against the destination, moving the source with it
    const QRect clipped = d.intersected(dst.rect());
    if (clipped.isEmpty())
        return;
    noteWrite(dst, clipped);
    const QPoint shift = clipped.topLeft() - d.topLeft();
    const QPoint s0 = srcRect.topLeft() + shift;
    copyBlock(Pixels{dst.scanLine(clipped.top()), dst.bytesPerLine()}, clipped.left(),
              ConstPixels{src.constScanLine(s0.y()), src.bytesPerLine()}, s0.x(), clipped.width(),
              clipped.height(), dst);
}

// Copies the same rectangle of 'src' into 'dst'.
void copySame(QImage &dst, const QImage &src, const QRect &r)
{
    copyRect(dst, r.topLeft(), src, r);
}

// Copies the old picture back into 'stale' of the display (nothing without it):
// those pixels show the old picture again, which is no change to note.
void restoreOld(QImage &display, const QImage *old, const QRect &stale)
{
    if (stale.isEmpty() || !old)
        return;
    WriteNote *const note = std::exchange(t_note, nullptr);
    copySame(display, *old, stale);
    t_note = note;
}

// Nearest-pixel scaling of 'source' (in src) onto 'target' (in dst), clipped to dst.
void copyScaled(QImage &dst, const QRectF &target, const QImage &src, const QRectF &source)
{
    if (target.width() <= 0 || target.height() <= 0 || source.width() <= 0 || source.height() <= 0)
        return;
    const QRect t = target.toAlignedRect();
    const QRect c = t.intersected(dst.rect());
    if (c.isEmpty())
        return;
    noteWrite(dst, c);
    const double kx = source.width() / target.width(), ky = source.height() / target.height();
    std::vector<int> xs(size_t(c.width()));
    for (int x = 0; x < c.width(); ++x) {
        const int sx = int(std::floor(source.left() + (c.left() + x + 0.5 - target.left()) * kx));
        xs[size_t(x)] = std::clamp(sx, 0, src.width() - 1);
    }
    const Pixels to{dst.bits(), dst.bytesPerLine()};
    const ConstPixels from{src.constBits(), src.bytesPerLine()};
    const int w = c.width();
    const int *const columns = xs.data();
    const int64_t pixels = int64_t(w) * c.height();
    const bool stream = streams(pixels, dst);
    // Whether the source columns are those of the target, one after the other.
    const bool straight = !plain() && std::adjacent_find(xs.begin(), xs.end(), [](int a, int b) {
                                          return b != a + 1;
                                      }) == xs.end();
    forBands(c.height(), rowBands(pixels), [&](int top, int bottom) {
        int lastSy = -1;
        uint32_t *lastDst = nullptr;
        for (int y = top; y < bottom; ++y) {
            const int sy = std::clamp(int(std::floor(source.top() + (c.top() + y + 0.5 - target.top()) * ky)), 0,
                                      src.height() - 1);
            uint32_t *const d = to.row(c.top() + y) + c.left();
            const uint32_t *const row = from.row(sy);
            if (straight) {
                if (stream)
                    streamPixels(d, row + columns[0], w);
                else
                    std::memcpy(d, row + columns[0], size_t(w) * 4);
                continue;
            }
            if (!stream && sy == lastSy && lastDst) {
                std::memcpy(d, lastDst, size_t(w) * 4); // the same source row again
                continue;
            }
            int x = 0;
#if defined(__SSE2__)
            if (stream && (reinterpret_cast<uintptr_t>(d) & 3) == 0) {
                // whole 64-byte lines streamed, as streamPixels does
                for (; x < w && (reinterpret_cast<uintptr_t>(d + x) & 63) != 0; ++x)
                    d[x] = row[columns[x]];
                for (; x + 16 <= w; x += 16)
                    for (int i = x; i < x + 16; i += 4)
                        _mm_stream_si128(reinterpret_cast<__m128i *>(d + i),
                                         _mm_setr_epi32(int(row[columns[i]]), int(row[columns[i + 1]]),
                                                        int(row[columns[i + 2]]), int(row[columns[i + 3]])));
            }
#endif
            for (; x < w; ++x)
                d[x] = row[columns[x]];
            lastSy = sy;
            lastDst = d;
        }
        if (stream)
            streamed();
    });
}

// A set of rectangles (they may overlap) whose pixels show the new picture.
class Region {
public:
    Region() = default;
    Region(const QRect &r) { *this += r; }
    Region(int x, int y, int w, int h) { *this += QRect(x, y, w, h); }
    Region &operator+=(const QRect &r)
    {
        if (r.width() > 0 && r.height() > 0)
            m_rects.push_back(r);
        return *this;
    }
    Region &operator+=(const Region &o)
    {
        m_rects.insert(m_rects.end(), o.m_rects.begin(), o.m_rects.end());
        return *this;
    }
    Region operator+(const Region &o) const
    {
        Region r = *this;
        r += o;
        return r;
    }
    bool isEmpty() const { return m_rects.empty(); }
    const std::vector<QRect> &rects() const { return m_rects; }

private:
    std::vector<QRect> m_rects;
};

// The old picture; effects take it before they draw anything.
QImage oldPicture(const Stage &s)
{
    return s.old ? *s.old : s.display.copy();
}

// Spans of rows of the new picture copied into the display by one band of rows.
class SpanRows {
public:
    SpanRows(const Stage &s, Pixels to, ConstPixels from, int first, int last, bool stream)
        : first(first), last(last), m_W(s.W), m_to(to), m_from(from), m_stream(stream)
    {
    }

    const int first, last; // the band's rows

    // Copies columns [x0, x1) of row y, rounded to whole pixels and clipped to the
    // display, when row y is one of the band's.
    void copy(int y, double x0, double x1)
    {
        const int a = int(std::lround(std::clamp(x0, 0.0, double(m_W))));
        const int b = int(std::lround(std::clamp(x1, 0.0, double(m_W))));
        if (y < first || y >= last || b <= a)
            return;
        m_written |= QRect(a, y, b - a, 1);
        if (m_stream)
            streamPixels(m_to.row(y) + a, m_from.row(y) + a, b - a);
        else
            std::memcpy(m_to.row(y) + a, m_from.row(y) + a, size_t(b - a) * 4);
    }

    const QRect &written() const { return m_written; }

private:
    int m_W;
    Pixels m_to;
    ConstPixels m_from;
    bool m_stream;
    QRect m_written;
};

// Runs 'draw' for bands of the display's rows [top, bottom) side by side (one band
// for a small area). 'draw' copies spans of the new picture and must give a
// band's rows what they get when one band holds every row: the spans of a row
// depend on nothing but the row.
void spansInBands(Stage &s, int top, int bottom, const std::function<void(SpanRows &)> &draw)
{
    top = std::max(top, 0);
    bottom = std::min(bottom, s.H);
    if (bottom <= top)
        return;
    const Pixels to{s.display.bits(), s.display.bytesPerLine()};
    const ConstPixels from{s.next.constBits(), s.next.bytesPerLine()};
    const int64_t pixels = int64_t(s.W) * (bottom - top);
    const bool stream = streams(pixels, s.display);
    std::mutex noteMutex;
    QRect written;
    forBands(bottom - top, copyBands(pixels, s.display), [&](int first, int last) {
        SpanRows rows(s, to, from, top + first, top + last, stream);
        draw(rows);
        if (stream)
            streamed();
        const std::lock_guard<std::mutex> lock(noteMutex);
        written |= rows.written();
    });
    noteWrite(s.display, written);
}

void drawWithClip(Stage &s, const QPainterPath &clip)
{
    // Scan-line fill of the shape's outline: for every row, the crossings of the
    // outline with the row's centre line, walked with the path's fill rule, give
    // the spans to copy. Curves are flattened to polygons by Qt.
    struct Edge {
        double x0, y0, x1, y1;
        int dir;
    };
    std::vector<Edge> edges;
    double top = s.H, bottom = 0;
    for (const QPolygonF &poly : clip.toSubpathPolygons()) {
        const int n = int(poly.size());
        for (int i = 0; i < n; ++i) {
            const QPointF a = poly[i], b = poly[(i + 1) % n];
            if (a.y() == b.y())
                continue;
            if (a.y() < b.y())
                edges.push_back({a.x(), a.y(), b.x(), b.y(), 1});
            else
                edges.push_back({b.x(), b.y(), a.x(), a.y(), -1});
            top = std::min({top, a.y(), b.y()});
            bottom = std::max({bottom, a.y(), b.y()});
        }
    }
    if (edges.empty())
        return;
    const bool evenOdd = clip.fillRule() == Qt::OddEvenFill;
    spansInBands(s, int(std::floor(top)), int(std::ceil(bottom)) + 1, [&](SpanRows &rows) {
        std::vector<std::pair<double, int>> cross;
        for (int y = rows.first; y < rows.last; ++y) {
            const double yc = y + 0.5;
            cross.clear();
            for (const Edge &e : edges)
                if (yc >= e.y0 && yc < e.y1)
                    cross.emplace_back(e.x0 + (yc - e.y0) * (e.x1 - e.x0) / (e.y1 - e.y0), e.dir);
            if (cross.size() < 2)
                continue;
            std::sort(cross.begin(), cross.end());
            int winding = 0;
            for (size_t i = 0; i + 1 < cross.size(); ++i) {
                winding += evenOdd ? 1 : cross[i].second;
                const bool inside = evenOdd ? (winding & 1) : winding != 0;
                if (inside) // pixel x is covered when its centre x + 0.5 lies in the span
                    rows.copy(y, std::ceil(cross[i].first - 0.5), std::ceil(cross[i + 1].first - 0.5));
            }
        }
    });
}

void drawWithRegion(Stage &s, const Region &clip)
{
    const auto &rects = clip.rects();
    if (rects.size() <= 4) {
        for (const QRect &r : rects)
            copySame(s.display, s.next, r);
        return;
    }
    // Many rectangles (bars, shreds, cells): rows between two consecutive
    // rectangle edges are covered alike, so each such band's spans are worked out
    // once; the band is then copied row by row, so memory is visited in order.
    const int W = s.W, H = s.H;
    std::vector<int> edges{0, H};
    for (const QRect &r : rects) {
        edges.push_back(std::clamp(r.top(), 0, H));
        edges.push_back(std::clamp(r.top() + r.height(), 0, H));
    }
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    struct Band {
        int y0, y1;
        size_t first, last; // its spans in 'spans'
    };
    std::vector<Band> bands;
    std::vector<std::pair<int, int>> spans;
    std::vector<uint8_t> cover(static_cast<size_t>(W));
    int64_t pixels = 0;
    for (size_t e = 0; e + 1 < edges.size(); ++e) {
        const int y0 = edges[e], y1 = edges[e + 1];
        bool any = false;
        for (const QRect &r : rects) {
            if (y0 < r.top() || y0 >= r.top() + r.height())
                continue;
            const int a = std::max(0, r.left()), b = std::min(W, r.left() + r.width());
            if (b > a) {
                if (!any)
                    std::fill(cover.begin(), cover.end(), uint8_t(0));
                any = true;
                std::memset(cover.data() + a, 1, size_t(b - a));
            }
        }
        if (!any)
            continue;
        const size_t first = spans.size();
        int x = 0;
        while (x < W) {
            while (x < W && !cover[size_t(x)])
                ++x;
            const int start = x;
            while (x < W && cover[size_t(x)])
                ++x;
            if (x > start) {
                spans.emplace_back(start, x);
                pixels += int64_t(x - start) * (y1 - y0);
            }
        }
        if (spans.size() == first)
            continue;
        noteWrite(s.display, QRect(spans[first].first, y0, spans.back().second - spans[first].first, y1 - y0));
        bands.push_back({y0, y1, first, spans.size()});
    }
    if (bands.empty())
        return;
    const Pixels to{s.display.bits(), s.display.bytesPerLine()};
    const ConstPixels from{s.next.constBits(), s.next.bytesPerLine()};
    const bool stream = streams(pixels, s.display);
    const int rowsFrom = bands.front().y0, rowsTo = bands.back().y1;
    forBands(rowsTo - rowsFrom, copyBands(pixels, s.display), [&](int top, int bottom) {
        top += rowsFrom;
        bottom += rowsFrom;
        for (const Band &band : bands) {
            for (int y = std::max(top, band.y0); y < std::min(bottom, band.y1); ++y) {
                uint32_t *const d = to.row(y);
                const uint32_t *const n = from.row(y);
                for (size_t i = band.first; i < band.last; ++i) {
                    const auto [a, b] = spans[i];
                    if (b - a >= 16) {
                        if (stream)
                            streamPixels(d + a, n + a, b - a);
                        else
                            std::memcpy(d + a, n + a, size_t(b - a) * 4);
                    } else {
                        for (int k = a; k < b; ++k) // short spans: cheaper than a call
                            d[k] = n[k];
                    }
                }
            }
        }
        if (stream)
            streamed();
    });
}

void drawNextScaled(Stage &s, const QRectF &target, const QRectF &source)
{
    copyScaled(s.display, target, s.next, source);
}

void drawNextAt(Stage &s, int dx, int dy)
{
    copyRect(s.display, QPoint(dx, dy), s.next, s.next.rect());
}

QRectF full(const Stage &s)
{
    return QRectF(0, 0, s.W, s.H);
}

// The part of a W x H display that a reveal from a side shows.
QRect sideRect(const Stage &s, Side side)
{
    switch (side) {
    case L: return QRect(0, 0, s.X, s.H);
    case R: return QRect(s.W - s.X, 0, s.X, s.H);
    case T: return QRect(0, 0, s.W, s.Y);
    default: return QRect(0, s.H - s.Y, s.W, s.Y);
    }
}

QRect cornerRect(const Stage &s, Corner c)
{
    const int x = (c == TR || c == BR) ? s.W - s.X : 0;
    const int y = (c == BL || c == BR) ? s.H - s.Y : 0;
    return QRect(x, y, s.X, s.Y);
}

// The fraction q of 'bar' adjacent to 'side'.
QRect partOf(const QRect &bar, Side side, double q)
{
    const int w = int(std::lround(bar.width() * q));
    const int h = int(std::lround(bar.height() * q));
    switch (side) {
    case L: return QRect(bar.left(), bar.top(), w, bar.height());
    case R: return QRect(bar.left() + bar.width() - w, bar.top(), w, bar.height());
    case T: return QRect(bar.left(), bar.top(), bar.width(), h);
    default: return QRect(bar.left(), bar.top() + bar.height() - h, bar.width(), h);
    }
}

// Bars across the display: horizontal bars (rows) or vertical bars (columns).
std::vector<QRect> bars(const Stage &s, bool horizontal, int n)
{
    std::vector<QRect> out;
    const int len = horizontal ? s.H : s.W;
    n = std::max(1, std::min(n, len));
    for (int i = 0; i < n; ++i) {
        const int a = int(int64_t(len) * i / n);
        const int b = int(int64_t(len) * (i + 1) / n);
        out.push_back(horizontal ? QRect(0, a, s.W, b - a) : QRect(a, 0, b - a, s.H));
    }
    return out;
}

// How one bar opens.
enum class Open { FromStart, FromEnd, FromMiddle, ToMiddle };

Region openBar(const QRect &bar, bool horizontal, Open how, double q)
{
    const Side start = horizontal ? L : T;
    const Side end = horizontal ? R : B;
    switch (how) {
    case Open::FromStart: return Region(partOf(bar, start, q));
    case Open::FromEnd: return Region(partOf(bar, end, q));
    case Open::ToMiddle:
        return Region(partOf(bar, start, q / 2)) + Region(partOf(bar, end, q / 2));
    default: {
        // a centred part of the bar
        if (horizontal) {
            const int w = int(std::lround(bar.width() * q));
            return Region(QRect(bar.left() + (bar.width() - w) / 2, bar.top(), w, bar.height()));
        }
        const int h = int(std::lround(bar.height() * q));
        return Region(QRect(bar.left(), bar.top() + (bar.height() - h) / 2, bar.width(), h));
    }
    }
}

// Bars that each open along their length; 'how' and 'order' per bar index.
Region barRegion(const Stage &s, bool horizontal, int n, const std::function<Open(int)> &how,
                  const std::function<double(int)> &order, double stagger)
{
    Region r;
    const auto list = bars(s, horizontal, n);
    for (int i = 0; i < int(list.size()); ++i) {
        const double q = local(s.p(), order(i), stagger);
        if (q > 0)
            r += openBar(list[i], horizontal, how(i), q);
    }
    return r;
}

// Random-ordered thin bars ("shreds").
Region shredRegion(const Stage &s, bool horizontal, Open how, uint32_t salt)
{
    const int n = std::max(1, (horizontal ? s.H : s.W) / 24);
    const auto order = randomOrders(s.seed ^ salt, n);
    return barRegion(s, horizontal, n, [how](int) { return how; }, [&](int i) { return order[i]; }, 1.0);
}

// A grid of cells over the display.
struct Cell {
    QRect rect;
    int col, row;
};

std::vector<Cell> grid(const Stage &s, int cols, int rows)
{
    cols = std::max(1, std::min(cols, s.W));
    rows = std::max(1, std::min(rows, s.H));
    std::vector<Cell> out;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            const int x0 = int(int64_t(s.W) * c / cols), x1 = int(int64_t(s.W) * (c + 1) / cols);
            const int y0 = int(int64_t(s.H) * r / rows), y1 = int(int64_t(s.H) * (r + 1) / rows);
            out.push_back({QRect(x0, y0, x1 - x0, y1 - y0), c, r});
        }
    return out;
}

void gridSize(const Stage &s, int &cols, int &rows, int along = 16)
{
    if (s.W >= s.H) {
        cols = along;
        rows = std::max(1, int(std::lround(along * double(s.H) / std::max(1, s.W))));
    } else {
        rows = along;
        cols = std::max(1, int(std::lround(along * double(s.W) / std::max(1, s.H))));
    }
}

QRect grown(const QRect &r, double q)
{
    const int w = int(std::ceil(r.width() * q)), h = int(std::ceil(r.height() * q));
    return QRect(r.left() + (r.width() - w) / 2, r.top() + (r.height() - h) / 2, w, h);
}

// Cells appear in the given order: at once ('grow' false) or growing from their centre.
void cellsEffect(Stage &s, int cols, int rows, const std::function<double(const Cell &, int)> &order,
                 bool grow, double stagger = 0.5)
{
    Region r;
    const auto cells = grid(s, cols, rows);
    for (int i = 0; i < int(cells.size()); ++i) {
        const double o = order(cells[i], i);
        if (grow) {
            const double q = local(s.p(), o, stagger);
            if (q > 0)
                r += grown(cells[i].rect, q);
        } else if (s.p() * (1.0 + 1e-9) >= o && s.P > 0) {
            r += cells[i].rect;
        }
    }
    drawWithRegion(s, r);
}

QPainterPath polygonPath(std::initializer_list<QPointF> pts)
{
    QPainterPath path;
    path.addPolygon(QPolygonF(QList<QPointF>(pts)));
    path.closeSubpath();
    return path;
}

QPainterPath complementOf(const Stage &s, const QPainterPath &inner)
{
    QPainterPath outer;
    outer.addRect(full(s));
    return outer.subtracted(inner);
}

double diag(const Stage &s)
{
    return std::hypot(double(s.W), double(s.H));
}

// ---------------------------------------------------------------- families

// One row of the fade: dst = (was * ik + src * k) >> 8, byte by byte (each
// channel, alpha too). was * ik + src * k is at most 255 * 256, so it fits 16 bits.
void fadeRow(uint8_t *dst, const uint8_t *was, const uint8_t *src, int bytes, uint16_t k, uint16_t ik)
{
    int x = 0;
    const auto one = [&](int i) { dst[i] = uint8_t(uint16_t(uint16_t(was[i] * ik) + uint16_t(src[i] * k)) >> 8); };
#if defined(__SSE2__)
    // Whole 16-byte blocks of the display are written with streaming stores: the
    // display is never read into the cache only to be overwritten, which saves a
    // quarter of the memory traffic of a stage.
    for (; x < bytes && (reinterpret_cast<uintptr_t>(dst + x) & 15) != 0; ++x)
        one(x);
    const __m128i kk = _mm_set1_epi16(short(k)), ikk = _mm_set1_epi16(short(ik)), zero = _mm_setzero_si128();
    for (; x + 16 <= bytes; x += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(was + x));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + x));
        const __m128i lo = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(a, zero), ikk),
                                         _mm_mullo_epi16(_mm_unpacklo_epi8(b, zero), kk));
        const __m128i hi = _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(a, zero), ikk),
                                         _mm_mullo_epi16(_mm_unpackhi_epi8(b, zero), kk));
        _mm_stream_si128(reinterpret_cast<__m128i *>(dst + x),
                         _mm_packus_epi16(_mm_srli_epi16(lo, 8), _mm_srli_epi16(hi, 8)));
    }
#endif
    for (; x < bytes; ++x)
        one(x);
}

void fade(Stage &s)
{
    // display = (old * (256 - k) + new * k) / 256, every channel
    const uint32_t k = uint32_t(std::lround(s.p() * 256));
    const uint32_t ik = 256 - k;
    const int W = s.W, H = s.H;
    noteAll(s);
    uchar *const bits = s.display.bits();
    const qsizetype stride = s.display.bytesPerLine();
    const uchar *const oldBits = s.old ? s.old->constBits() : bits;
    const qsizetype oldStride = s.old ? s.old->bytesPerLine() : stride;
    const uchar *const nextBits = s.next.constBits();
    const qsizetype nextStride = s.next.bytesPerLine();
    forBands(H, rowBands(int64_t(W) * H), [&](int from, int to) {
        for (int y = from; y < to; ++y)
            fadeRow(bits + y * stride, oldBits + y * oldStride, nextBits + y * nextStride, W * 4, uint16_t(k),
                    uint16_t(ik));
#if defined(__SSE2__)
        _mm_sfence(); // the streamed rows are in memory before the band reports done
#endif
    });
}

void pixelate(Stage &s)
{
    const int maxBlock = std::max(1, std::max(s.W, s.H) / 24);
    const bool first = s.P < 50;
    const double t = first ? s.P / 50.0 : (100 - s.P) / 50.0;
    const int block = 1 + int(std::lround((maxBlock - 1) * t));
    if (block <= 1) {
        if (!first)
            copySame(s.display, s.next, QRect(0, 0, s.W, s.H));
        return;
    }
    const QImage src = first ? oldPicture(s) : s.next;
    const QImage small = src.scaled(std::max(1, s.W / block), std::max(1, s.H / block), Qt::IgnoreAspectRatio,
                                    Qt::FastTransformation);
    copyScaled(s.display, full(s), small, QRectF(small.rect()));
}

// Per-pixel random appearance; 'bias' maps a pixel to its extra delay (0..1).
// Per-pixel random appearance: a pixel shows the new picture once the progress
// passes its threshold, a mix of noise and (with 'weight') a position bias that
// grows along the rows ('horizontal') or the columns, from the given edge.
enum class Bias { None, FromLeft, FromRight, FromTop, FromBottom };

void speckle(Stage &s, Bias bias, double weight)
{
    // Thresholds in 1/65536: noise from a tile of random values fixed for the run.
    constexpr int kTile = 256;
    static thread_local std::vector<uint16_t> tile;
    static thread_local uint32_t tileSeed = 0;
    if (tile.empty() || tileSeed != s.seed) {
        tile.resize(size_t(kTile) * kTile);
        Rng rng(s.seed ^ 0x5EC1u);
        for (auto &v : tile)
            v = uint16_t(rng.next() >> 16);
        tileSeed = s.seed;
    }
    const uint32_t p = uint32_t(s.p() * 65536.0);
    const uint32_t noiseW = uint32_t((bias == Bias::None ? 1.0 : 1.0 - weight) * 65536.0);
    const uint32_t biasW = bias == Bias::None ? 0 : 65536 - noiseW;
    const bool horizontal = bias == Bias::FromLeft || bias == Bias::FromRight;
    std::vector<uint32_t> colBias(size_t(s.W), 0);
    if (horizontal)
        for (int x = 0; x < s.W; ++x) {
            const int pos = bias == Bias::FromLeft ? x : s.W - 1 - x;
            colBias[size_t(x)] = uint32_t(uint64_t(pos) * biasW / uint64_t(std::max(1, s.W)));
        }
    const int W = s.W;
    // Every pixel's threshold, worked out once for all the stages of a run (the
    // stages of a run share seed, size and bias). Before the last stage p stays
    // below 65535, so thresholds from 65535 up, never passed, are kept as 65535.
    struct Thresholds {
        uint32_t seed = 0, noiseW = 0, biasW = 0;
        Bias bias = Bias::None;
        int W = 0, H = 0;
        std::vector<uint16_t> at;
    };
    static thread_local Thresholds cache;
    const int64_t pixels = int64_t(s.W) * s.H;
    if (cache.at.size() != size_t(pixels) || cache.seed != s.seed || cache.noiseW != noiseW ||
        cache.biasW != biasW || cache.bias != bias || cache.W != s.W || cache.H != s.H) {
        cache.at.assign(size_t(pixels), 0);
        uint16_t *const at = cache.at.data();
        const uint16_t *const tiles = tile.data();
        forBands(s.H, rowBands(pixels), [&](int from, int to) {
            for (int y = from; y < to; ++y) {
                uint32_t rowBias = 0;
                if (bias == Bias::FromTop || bias == Bias::FromBottom) {
                    const int pos = bias == Bias::FromTop ? y : s.H - 1 - y;
                    rowBias = uint32_t(uint64_t(pos) * biasW / uint64_t(std::max(1, s.H)));
                }
                const uint16_t *noise = tiles + size_t((y * 7 + 13) % kTile) * kTile;
                const int shift = (y * 31) % kTile; // shift each row so the tile does not show
                uint16_t *row = at + size_t(y) * size_t(W);
                for (int x = 0; x < W; ++x) {
                    const uint32_t v = ((noise[(x + shift) & (kTile - 1)] * noiseW) >> 16) + rowBias + colBias[size_t(x)];
                    row[x] = uint16_t(std::min<uint32_t>(v, 65535));
                }
            }
        });
        cache.seed = s.seed;
        cache.noiseW = noiseW;
        cache.biasW = biasW;
        cache.bias = bias;
        cache.W = s.W;
        cache.H = s.H;
    }
    noteAll(s);
    uchar *const bits = s.display.bits();
    const qsizetype stride = s.display.bytesPerLine();
    const uint16_t *const thresholds = cache.at.data();
    forBands(s.H, rowBands(pixels), [&](int from, int to) {
        for (int y = from; y < to; ++y) {
            const uint16_t *__restrict at = thresholds + size_t(y) * size_t(W);
            uint32_t *__restrict d = reinterpret_cast<uint32_t *>(bits + y * stride);
            const uint32_t *__restrict sp = reinterpret_cast<const uint32_t *>(s.next.constScanLine(y));
            for (int x = 0; x < W; ++x) {
                const uint32_t take = 0u - uint32_t(at[x] < p);
                d[x] = (sp[x] & take) | (d[x] & ~take);
            }
        }
    });
}

void expandFrom(Stage &s, Side side)
{
    drawNextScaled(s, sideRect(s, side), full(s));
}

void slideFrom(Stage &s, Side side)
{
    switch (side) {
    case L: drawNextAt(s, s.X - s.W, 0); break;
    case R: drawNextAt(s, s.W - s.X, 0); break;
    case T: drawNextAt(s, 0, s.Y - s.H); break;
    case B: drawNextAt(s, 0, s.H - s.Y); break;
    }
}

void revealFrom(Stage &s, Side side)
{
    drawWithRegion(s, Region(sideRect(s, side)));
}

// The new picture stretched in from a side while the old one is squeezed away.
void expandInFrom(Stage &s, Side side)
{
    const QImage old = oldPicture(s);
    const QRect in = sideRect(s, side);
    QRect rest;
    switch (side) {
    case L: rest = QRect(s.X, 0, s.W - s.X, s.H); break;
    case R: rest = QRect(0, 0, s.W - s.X, s.H); break;
    case T: rest = QRect(0, s.Y, s.W, s.H - s.Y); break;
    case B: rest = QRect(0, 0, s.W, s.H - s.Y); break;
    }
    copyScaled(s.display, rest, old, QRectF(old.rect()));
    copyScaled(s.display, in, s.next, QRectF(s.next.rect()));
}

// The two halves of the new picture come in from opposite sides.
void halvesIn(Stage &s, bool horizontal, bool scaled)
{
    if (horizontal) {
        const int half = s.W / 2, w = s.X / 2;
        if (w <= 0)
            return;
        if (scaled) {
            copyScaled(s.display, QRect(0, 0, w, s.H), s.next, QRect(0, 0, half, s.H));
            copyScaled(s.display, QRect(s.W - w, 0, w, s.H), s.next, QRect(half, 0, s.W - half, s.H));
        } else {
            copyRect(s.display, QPoint(w - half, 0), s.next, QRect(0, 0, half, s.H));
            copyRect(s.display, QPoint(s.W - w, 0), s.next, QRect(half, 0, s.W - half, s.H));
        }
    } else {
        const int half = s.H / 2, h = s.Y / 2;
        if (h <= 0)
            return;
        if (scaled) {
            copyScaled(s.display, QRect(0, 0, s.W, h), s.next, QRect(0, 0, s.W, half));
            copyScaled(s.display, QRect(0, s.H - h, s.W, h), s.next, QRect(0, half, s.W, s.H - half));
        } else {
            copyRect(s.display, QPoint(0, h - half), s.next, QRect(0, 0, s.W, half));
            copyRect(s.display, QPoint(0, s.H - h), s.next, QRect(0, half, s.W, s.H - half));
        }
    }
}

void expandOutFromMiddle(Stage &s, bool horizontalBand)
{
    if (horizontalBand)
        drawNextScaled(s, QRectF(0, (s.H - s.Y) / 2, s.W, s.Y), full(s));
    else
        drawNextScaled(s, QRectF((s.W - s.X) / 2, 0, s.X, s.H), full(s));
}

void revealMiddle(Stage &s, bool horizontalBand)
{
    if (horizontalBand)
        drawWithRegion(s, Region(0, (s.H - s.Y) / 2, s.W, s.Y));
    else
        drawWithRegion(s, Region((s.W - s.X) / 2, 0, s.X, s.H));
}

void revealSides(Stage &s, bool horizontal)
{
    if (horizontal) {
        const int w = s.X / 2 + s.X % 2;
        drawWithRegion(s, Region(0, 0, w, s.H) + Region(s.W - w, 0, w, s.H));
    } else {
        const int h = s.Y / 2 + s.Y % 2;
        drawWithRegion(s, Region(0, 0, s.W, h) + Region(0, s.H - h, s.W, h));
    }
}

// A reveal whose edge carries a mirrored strip, like a sheet unrolling.
void unroll(Stage &s, Side side)
{
    revealFrom(s, side);
    const bool horiz = side == L || side == R;
    const int extent = horiz ? s.X : s.Y;
    const int full = horiz ? s.W : s.H;
    const int band = std::min(std::max(1, full / 16), std::min(extent, full - extent));
    if (band <= 0)
        return;
    noteAll(s);
    QPainter g(&s.display);
    switch (side) {
    case L:
        g.drawImage(QRect(s.X, 0, band, s.H), s.next.copy(s.X - band, 0, band, s.H).mirrored(true, false));
        break;
    case R:
        g.drawImage(QRect(s.W - s.X - band, 0, band, s.H),
                    s.next.copy(s.W - s.X, 0, band, s.H).mirrored(true, false));
        break;
    case T:
        g.drawImage(QRect(0, s.Y, s.W, band), s.next.copy(0, s.Y - band, s.W, band).mirrored(false, true));
        break;
    case B:
        g.drawImage(QRect(0, s.H - s.Y - band, s.W, band),
                    s.next.copy(0, s.H - s.Y, s.W, band).mirrored(false, true));
        break;
    }
}

// Columns slide in from one side and pile up from the other. Every column is a
// whole column of the new picture, so all rows come from the same columns: a
// row's pixels are worked out once as pieces of the new picture and the old one,
// and each pixel is written once (the old picture only where the display shows
// an earlier stage).
void buildUp(Stage &s, Side from)
{
    const auto cols = bars(s, false, 8);
    const int n = int(cols.size()), W = s.W, H = s.H;
    std::vector<std::pair<int, QRect>> placed; // where each column is, in the order they are drawn
    for (int k = 0; k < n; ++k) {
        // the column farthest from the incoming side arrives first
        const int i = from == R ? k : n - 1 - k;
        const double q = clamp01(s.p() * n - k);
        if (q <= 0)
            continue;
        const QRect c = cols[i];
        const int startX = from == R ? s.W : -c.width();
        placed.emplace_back(int(std::lround(startX + (c.left() - startX) * q)), c);
    }
    if (plain() || s.display.size() != QSize(W, H) || (s.old && s.old->size() != QSize(W, H))) {
        // the old picture back, then the columns one over another
        restoreOld(s.display, s.old, s.stale);
        for (const auto &[x, c] : placed)
            copyRect(s.display, QPoint(x, 0), s.next, c);
        return;
    }
    constexpr int kOld = -1;
    std::vector<int> source(size_t(W), kOld); // the new picture's column a pixel shows, or kOld
    for (const auto &[x, c] : placed) {
        const int a = std::max(0, x), b = std::min(W, x + c.width());
        if (b <= a)
            continue;
        noteWrite(s.display, QRect(a, 0, b - a, H));
        for (int t = a; t < b; ++t)
            source[size_t(t)] = c.left() + t - x;
    }
    struct Piece {
        int from, to; // columns of the display
        int source;   // the new picture's column shown at 'from', or kOld
    };
    std::vector<Piece> pieces;
    const QRect stale = s.old ? s.stale.intersected(QRect(0, 0, W, H)) : QRect();
    for (int x = 0; x < W;) {
        int end = x + 1;
        if (source[size_t(x)] == kOld) {
            while (end < W && source[size_t(end)] == kOld)
                ++end;
            // the old picture, where the display may show something else
            const int a = std::max(x, stale.left()), b = std::min(end, stale.left() + stale.width());
            if (b > a)
                pieces.push_back({a, b, kOld});
        } else {
            while (end < W && source[size_t(end)] == source[size_t(end - 1)] + 1)
                ++end;
            pieces.push_back({x, end, source[size_t(x)]});
        }
        x = end;
    }
    if (pieces.empty())
        return;
    const Pixels to{s.display.bits(), s.display.bytesPerLine()};
    const ConstPixels next{s.next.constBits(), s.next.bytesPerLine()};
    const ConstPixels old = s.old ? ConstPixels{s.old->constBits(), s.old->bytesPerLine()} : ConstPixels{};
    const int64_t pixels = int64_t(W) * H;
    const bool stream = streams(pixels, s.display);
    forBands(H, copyBands(pixels, s.display), [&](int top, int bottom) {
        for (int y = top; y < bottom; ++y) {
            const bool inStale = y >= stale.top() && y < stale.top() + stale.height();
            for (const Piece &piece : pieces) {
                const uint32_t *row = nullptr;
                if (piece.source != kOld)
                    row = next.row(y) + piece.source;
                else if (inStale)
                    row = old.row(y) + piece.from;
                else
                    continue;
                if (stream)
                    streamPixels(to.row(y) + piece.from, row, piece.to - piece.from);
                else
                    std::memcpy(to.row(y) + piece.from, row, size_t(piece.to - piece.from) * 4);
            }
        }
        if (stream)
            streamed();
    });
}

void expandFromCorner(Stage &s, Corner c)
{
    drawNextScaled(s, cornerRect(s, c), full(s));
}

void slideFromCorner(Stage &s, Corner c)
{
    const int dx = (c == TL || c == BL) ? s.X - s.W : s.W - s.X;
    const int dy = (c == TL || c == TR) ? s.Y - s.H : s.H - s.Y;
    drawNextAt(s, dx, dy);
}

void revealFromCorner(Stage &s, Corner c)
{
    drawWithRegion(s, Region(cornerRect(s, c)));
}

// The new picture appears while the old one shrinks into a corner (or the middle).
void contractTo(Stage &s, int where /* Corner, or 4 for the middle */)
{
    const int w = s.W - s.X, h = s.H - s.Y;
    if (w <= 0 || h <= 0) {
        copySame(s.display, s.next, QRect(0, 0, s.W, s.H));
        return;
    }
    const QImage old = oldPicture(s);
    int x = 0, y = 0;
    if (where == 4) {
        x = (s.W - w) / 2;
        y = (s.H - h) / 2;
    } else {
        x = (where == TR || where == BR) ? s.W - w : 0;
        y = (where == BL || where == BR) ? s.H - h : 0;
    }
    const QRect small(x, y, w, h);
    // the new picture around the shrinking old one
    drawWithRegion(s, Region(0, 0, s.W, y) + Region(0, y + h, s.W, s.H - y - h) + Region(0, y, x, h) +
                          Region(x + w, y, s.W - x - w, h));
    copyScaled(s.display, small, old, QRectF(old.rect()));
}

void expandOutFromCentre(Stage &s)
{
    drawNextScaled(s, QRectF((s.W - s.X) / 2, (s.H - s.Y) / 2, s.X, s.Y), full(s));
}

void revealOutFromCentre(Stage &s)
{
    drawWithRegion(s, Region((s.W - s.X) / 2, (s.H - s.Y) / 2, s.X, s.Y));
}

void revealInToCentre(Stage &s)
{
    const int w = s.W - s.X, h = s.H - s.Y;
    // the frame around a centred hole of w x h
    const int x0 = (s.W - w) / 2, y0 = (s.H - h) / 2;
    Region r;
    r += QRect(0, 0, s.W, y0);
    r += QRect(0, y0 + h, s.W, s.H - y0 - h);
    r += QRect(0, y0, x0, h);
    r += QRect(x0 + w, y0, s.W - x0 - w, h);
    drawWithRegion(s, r);
}

void quarters(Stage &s, int mode /* 0 reveal, 1 expand, 2 slide */)
{
    const int hw = s.W / 2, hh = s.H / 2;
    const int qw = s.X / 2 + s.X % 2, qh = s.Y / 2 + s.Y % 2;
    if (qw <= 0 || qh <= 0)
        return;
    const QRect src[4] = {QRect(0, 0, hw, hh), QRect(hw, 0, s.W - hw, hh), QRect(0, hh, hw, s.H - hh),
                          QRect(hw, hh, s.W - hw, s.H - hh)};
    const QRect dst[4] = {QRect(0, 0, qw, qh), QRect(s.W - qw, 0, qw, qh), QRect(0, s.H - qh, qw, qh),
                          QRect(s.W - qw, s.H - qh, qw, qh)};
    for (int i = 0; i < 4; ++i) {
        if (mode == 0) {
            copySame(s.display, s.next, dst[i]);
        } else if (mode == 1) {
            copyScaled(s.display, dst[i], s.next, src[i]);
        } else {
            // the quarter's outer corner travels with the display corner
            const int x = (i == 0 || i == 2) ? qw - src[i].width() : s.W - qw;
            const int y = (i == 0 || i == 1) ? qh - src[i].height() : s.H - qh;
            copyRect(s.display, QPoint(x, y), s.next, src[i]);
        }
    }
}

void curvedFromSide(Stage &s, Side side)
{
    const double k = std::sqrt(2.0);
    QPainterPath path;
    switch (side) {
    case L: path.addEllipse(QPointF(0, s.H / 2.0), s.X * k, s.H * k / 2 * s.p() + 1e-9 + s.H * 0.0); break;
    case R: path.addEllipse(QPointF(s.W, s.H / 2.0), s.X * k, s.H * k / 2 * s.p()); break;
    case T: path.addEllipse(QPointF(s.W / 2.0, 0), s.W * k / 2 * s.p(), s.Y * k); break;
    case B: path.addEllipse(QPointF(s.W / 2.0, s.H), s.W * k / 2 * s.p(), s.Y * k); break;
    }
    drawWithClip(s, path);
}

void curvedFromCorner(Stage &s, Corner c)
{
    const double k = std::sqrt(2.0);
    const QPointF centre((c == TR || c == BR) ? s.W : 0, (c == BL || c == BR) ? s.H : 0);
    QPainterPath path;
    path.addEllipse(centre, s.X * k, s.Y * k);
    drawWithClip(s, path);
}

void elliptic(Stage &s, bool out)
{
    const double k = std::sqrt(2.0) / 2;
    const QPointF c(s.W / 2.0, s.H / 2.0);
    QPainterPath path;
    if (out) {
        path.addEllipse(c, s.X * k, s.Y * k);
        drawWithClip(s, path);
    } else {
        path.addEllipse(c, (s.W - s.X) * k, (s.H - s.Y) * k);
        drawWithClip(s, complementOf(s, path));
    }
}

// Horizontal bars opening along the width and vertical bars opening along the
// height, together.
void crissCross(Stage &s, const std::function<Open(int)> &hHow, const std::function<Open(int)> &vHow,
                double stagger = 0.5)
{
    auto alt = [](int i) { return (i % 2) ? 1.0 : 0.0; };
    const Region r = barRegion(s, true, 8, hHow, alt, stagger) + barRegion(s, false, 8, vHow, alt, stagger);
    drawWithRegion(s, r);
}

Open always(Open o, int)
{
    return o;
}

void shredPair(Stage &s, Open hHow, Open vHow)
{
    drawWithRegion(s, shredRegion(s, true, hHow, 0x1234u) + shredRegion(s, false, vHow, 0x5678u));
}

void diagonalFromCorner(Stage &s, Corner c)
{
    const double p2 = 2 * s.p();
    const double w = s.W * p2, h = s.H * p2;
    QPainterPath path;
    switch (c) {
    case TL: path = polygonPath({{0, 0}, {w, 0}, {0, h}}); break;
    case TR: path = polygonPath({{double(s.W), 0}, {s.W - w, 0}, {double(s.W), h}}); break;
    case BL: path = polygonPath({{0, double(s.H)}, {w, double(s.H)}, {0, s.H - h}}); break;
    case BR: path = polygonPath({{double(s.W), double(s.H)}, {s.W - w, double(s.H)}, {double(s.W), s.H - h}}); break;
    }
    drawWithClip(s, path);
}

QPainterPath wedge(const QPointF &c, double radius, double startDeg, double spanDeg)
{
    QPainterPath path;
    path.moveTo(c);
    path.arcTo(QRectF(c.x() - radius, c.y() - radius, 2 * radius, 2 * radius), startDeg, spanDeg);
    path.closeSubpath();
    return path;
}

void sweep(Stage &s, bool clockwise)
{
    if (s.P <= 0)
        return;
    const double span = 360.0 * s.p();
    const double start = std::atan2(double(s.H), double(s.W)) * 180.0 / M_PI; // along the diagonal
    drawWithClip(s, wedge(QPointF(s.W / 2.0, s.H / 2.0), diag(s), start, clockwise ? -span : span));
}

void starburst(Stage &s, bool clockwise)
{
    if (s.P <= 0)
        return;
    const int rays = 12;
    const double span = 360.0 / rays * s.p();
    QPainterPath path;
    for (int i = 0; i < rays; ++i)
        path.addPath(wedge(QPointF(s.W / 2.0, s.H / 2.0), diag(s), i * 360.0 / rays, clockwise ? -span : span));
    drawWithClip(s, path);
}

void triangularShred(Stage &s)
{
    // every cell is cut along its diagonal into two triangles that appear on their own
    int cols = 0, rows = 0;
    gridSize(s, cols, rows, 12);
    const auto cells = grid(s, cols, rows);
    const auto order = randomOrders(s.seed ^ 0x7A11u, int(cells.size()) * 2);
    const bool started = s.P > 0;
    spansInBands(s, 0, s.H, [&](SpanRows &rows) {
        for (int i = 0; i < int(cells.size()); ++i) {
            const bool upper = started && s.p() >= order[size_t(2 * i)];
            const bool lower = started && s.p() >= order[size_t(2 * i + 1)];
            const QRect r = cells[size_t(i)].rect;
            if ((!upper && !lower) || r.top() + r.height() <= rows.first || r.top() >= rows.last)
                continue;
            for (int v = std::max(0, rows.first - r.top()); v < std::min(r.height(), rows.last - r.top()); ++v) {
                // the diagonal runs from the top-right to the bottom-left corner
                const double cut = r.left() + r.width() * (1.0 - (v + 0.5) / r.height());
                if (upper)
                    rows.copy(r.top() + v, r.left(), cut);
                if (lower)
                    rows.copy(r.top() + v, cut, r.left() + r.width());
            }
        }
    });
}

void pivot(Stage &s, Corner c)
{
    const double angle = (1.0 - s.p()) * 90.0;
    const QPointF pivotPoint((c == TR || c == BR) ? s.W : 0, (c == BL || c == BR) ? s.H : 0);
    const double sign = (c == TL || c == BR) ? -1.0 : 1.0;
    noteAll(s);
    // Columns painted side by side, each band by its own painter on its own image
    // over the display's pixels, clipped to its columns: every painter draws the
    // whole turned picture with the same transform and walks the same rows, so
    // each pixel is what one painter on the whole display gives (a clip that cuts
    // rows would change the edges). The turned picture covers some columns far
    // more than others, so each band takes every 'bands'-th of many thin strips.
    uchar *const bits = s.display.bits();
    const qsizetype stride = s.display.bytesPerLine();
    const int W = s.display.width(), H = s.display.height();
    const QImage::Format format = s.display.format();
    const int bands = rowBands(int64_t(W) * H);
    const int strips = std::min(W, bands == 1 ? 1 : bands * 16);
    forBands(bands, bands, [&](int from, int to) {
        for (int band = from; band < to; ++band) {
            QImage image(bits, W, H, stride, format);
            QPainter g(&image);
            for (int strip = band; strip < strips; strip += bands) {
                const int left = int(int64_t(W) * strip / strips), right = int(int64_t(W) * (strip + 1) / strips);
                g.resetTransform();
                g.setClipRect(QRect(left, 0, right - left, H));
                g.translate(pivotPoint);
                g.rotate(sign * angle);
                g.translate(-pivotPoint);
                g.drawImage(0, 0, s.next);
            }
        }
    });
}

void push(Stage &s, Side towards, bool squeeze)
{
    const QImage old = oldPicture(s);
    const QRect all = old.rect();
    switch (towards) {
    case R:
        if (squeeze)
            copyScaled(s.display, QRect(s.X, 0, s.W - s.X, s.H), old, all);
        else
            copyRect(s.display, QPoint(s.X, 0), old, all);
        copyRect(s.display, QPoint(s.X - s.W, 0), s.next, all);
        break;
    case L:
        if (squeeze)
            copyScaled(s.display, QRect(0, 0, s.W - s.X, s.H), old, all);
        else
            copyRect(s.display, QPoint(-s.X, 0), old, all);
        copyRect(s.display, QPoint(s.W - s.X, 0), s.next, all);
        break;
    case B:
        if (squeeze)
            copyScaled(s.display, QRect(0, s.Y, s.W, s.H - s.Y), old, all);
        else
            copyRect(s.display, QPoint(0, s.Y), old, all);
        copyRect(s.display, QPoint(0, s.Y - s.H), s.next, all);
        break;
    case T:
        if (squeeze)
            copyScaled(s.display, QRect(0, 0, s.W, s.H - s.Y), old, all);
        else
            copyRect(s.display, QPoint(0, -s.Y), old, all);
        copyRect(s.display, QPoint(0, s.H - s.Y), s.next, all);
        break;
    }
}

void blinds(Stage &s, bool verticalSlats, bool uneven, Side from)
{
    const int len = verticalSlats ? s.W : s.H;
    std::vector<int> edges{0};
    if (uneven) {
        Rng rng(s.seed ^ 0xB11Du);
        std::vector<double> w;
        double total = 0;
        for (int i = 0; i < 12; ++i) {
            w.push_back(0.4 + rng.unit() * 1.6);
            total += w.back();
        }
        double acc = 0;
        for (double v : w) {
            acc += v;
            edges.push_back(int(std::lround(len * acc / total)));
        }
    } else {
        for (int i = 1; i <= 16; ++i)
            edges.push_back(int(int64_t(len) * i / 16));
    }
    Region r;
    for (size_t i = 0; i + 1 < edges.size(); ++i) {
        const QRect slat = verticalSlats ? QRect(edges[i], 0, edges[i + 1] - edges[i], s.H)
                                         : QRect(0, edges[i], s.W, edges[i + 1] - edges[i]);
        r += partOf(slat, from, s.p());
    }
    drawWithRegion(s, r);
}

void rectanglesSweep(Stage &s, Side from)
{
    int cols = 0, rows = 0;
    gridSize(s, cols, rows);
    cellsEffect(
        s, cols, rows,
        [&](const Cell &c, int) {
            const double jitter = (hash3(s.seed, uint32_t(c.col), uint32_t(c.row)) % 100) / 400.0;
            double o = 0;
            switch (from) {
            case L: o = (c.col + jitter) / cols; break;
            case R: o = (cols - 1 - c.col + jitter) / cols; break;
            case T: o = (c.row + jitter) / rows; break;
            case B: o = (rows - 1 - c.row + jitter) / rows; break;
            }
            return o;
        },
        true, 1.0);
}

void rotational(Stage &s, bool star)
{
    if (s.P <= 0)
        return;
    const QPointF c(s.W / 2.0, s.H / 2.0);
    QTransform t;
    t.translate(c.x(), c.y());
    t.rotate((1.0 - s.p()) * 180.0);
    QPainterPath path;
    if (star) {
        const double outer = diag(s) * s.p() * 1.2;
        const double inner = outer * 0.5;
        QPolygonF poly;
        for (int i = 0; i < 10; ++i) {
            const double a = (i * 36.0 - 90.0) * M_PI / 180.0;
            const double r = (i % 2) ? inner : outer;
            poly << QPointF(r * std::cos(a), r * std::sin(a));
        }
        path.addPolygon(poly);
        path.closeSubpath();
    } else {
        const double w = s.W * s.p(), h = s.H * s.p();
        path.addRect(QRectF(-w / 2, -h / 2, w, h));
    }
    drawWithClip(s, t.map(path));
}

void spiral(Stage &s)
{
    int cols = 0, rows = 0;
    gridSize(s, cols, rows);
    // order of the cells walking a spiral from the outer ring inwards
    std::vector<int> rank(size_t(cols * rows), 0);
    int top = 0, bottom = rows - 1, left = 0, right = cols - 1, k = 0;
    while (top <= bottom && left <= right) {
        for (int c = left; c <= right; ++c) rank[size_t(top * cols + c)] = k++;
        for (int r = top + 1; r <= bottom; ++r) rank[size_t(r * cols + right)] = k++;
        if (top < bottom)
            for (int c = right - 1; c >= left; --c) rank[size_t(bottom * cols + c)] = k++;
        if (left < right)
            for (int r = bottom - 1; r > top; --r) rank[size_t(r * cols + left)] = k++;
        ++top, --bottom, ++left, --right;
    }
    const int n = cols * rows;
    cellsEffect(s, cols, rows, [&](const Cell &, int i) { return n > 1 ? double(rank[size_t(i)]) / n : 0.0; },
                false);
}

void circularShred(Stage &s)
{
    // rings around the centre appear in random order; each row is cut into the
    // spans of the rings it crosses
    const int rings = 16;
    const double maxR = diag(s) / 2 + 1;
    const auto order = randomOrders(s.seed ^ 0xC1Cu, rings);
    std::vector<bool> shown(rings);
    bool any = false;
    for (int i = 0; i < rings; ++i) {
        shown[size_t(i)] = s.P > 0 && s.p() >= order[size_t(i)];
        any = any || shown[size_t(i)];
    }
    if (!any)
        return;
    const double cx = s.W / 2.0, cy = s.H / 2.0;
    spansInBands(s, 0, s.H, [&](SpanRows &rows) {
        for (int y = rows.first; y < rows.last; ++y) {
            const double dy = y + 0.5 - cy;
            double innerHalf = -1; // half-width of the previous ring's outer circle
            for (int i = 0; i < rings; ++i) {
                const double r = maxR * (i + 1) / rings;
                const double h2 = r * r - dy * dy;
                if (h2 <= 0)
                    continue;
                const double half = std::sqrt(h2);
                if (shown[size_t(i)]) {
                    if (innerHalf < 0) {
                        rows.copy(y, cx - half, cx + half);
                    } else {
                        rows.copy(y, cx - half, cx - innerHalf);
                        rows.copy(y, cx + innerHalf, cx + half);
                    }
                }
                innerHalf = half;
            }
        }
    });
}

void revealV(Stage &s, Side from)
{
    const double W = s.W, H = s.H;
    QPainterPath path;
    switch (from) {
    case L: {
        const double x = 2.0 * s.X;
        path = polygonPath({{0, 0}, {x - W, 0}, {x, H / 2}, {x - W, H}, {0, H}});
        break;
    }
    case R: {
        const double x = W - 2.0 * s.X;
        path = polygonPath({{W, 0}, {x + W, 0}, {x, H / 2}, {x + W, H}, {W, H}});
        break;
    }
    case T: {
        const double y = 2.0 * s.Y;
        path = polygonPath({{0, 0}, {0, y - H}, {W / 2, y}, {W, y - H}, {W, 0}});
        break;
    }
    case B: {
        const double y = H - 2.0 * s.Y;
        path = polygonPath({{0, H}, {0, y + H}, {W / 2, y}, {W, y + H}, {W, H}});
        break;
    }
    }
    drawWithClip(s, path);
}

void bowTie(Stage &s, bool horizontal)
{
    const double W = s.W, H = s.H, p = s.p();
    QPainterPath path;
    if (horizontal) {
        // two wedges from the left and right edges meeting in the middle
        const double reach = W / 2 * p * 2, open = H / 2 * p * 2;
        path.addPath(polygonPath({{0, H / 2 - open}, {reach, H / 2}, {0, H / 2 + open}}));
        path.addPath(polygonPath({{W, H / 2 - open}, {W - reach, H / 2}, {W, H / 2 + open}}));
    } else {
        const double reach = H / 2 * p * 2, open = W / 2 * p * 2;
        path.addPath(polygonPath({{W / 2 - open, 0}, {W / 2, reach}, {W / 2 + open, 0}}));
        path.addPath(polygonPath({{W / 2 - open, H}, {W / 2, H - reach}, {W / 2 + open, H}}));
    }
    drawWithClip(s, path);
}

void diagonalCross(Stage &s, bool in)
{
    const double W = s.W, H = s.H, p = s.p();
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    if (in) {
        // four triangles from the edges that meet in the centre
        const QPointF c(W / 2, H / 2);
        const QPointF tip[4] = {{W / 2, H / 2 * p}, {W - W / 2 * p, H / 2}, {W / 2, H - H / 2 * p}, {W / 2 * p, H / 2}};
        path.addPath(polygonPath({{0, 0}, {W, 0}, tip[0]}));
        path.addPath(polygonPath({{W, 0}, {W, H}, tip[1]}));
        path.addPath(polygonPath({{W, H}, {0, H}, tip[2]}));
        path.addPath(polygonPath({{0, H}, {0, 0}, tip[3]}));
        Q_UNUSED(c);
    } else {
        // an X from the centre whose arms thicken
        const double d = diag(s), t = d * p;
        QTransform a;
        a.translate(W / 2, H / 2);
        a.rotate(std::atan2(H, W) * 180.0 / M_PI);
        QPainterPath arm;
        arm.addRect(QRectF(-d, -t / 2, 2 * d, t));
        path.addPath(a.map(arm));
        QTransform b;
        b.translate(W / 2, H / 2);
        b.rotate(-std::atan2(H, W) * 180.0 / M_PI);
        path.addPath(b.map(arm));
    }
    drawWithClip(s, path);
}

void zigzag(Stage &s, bool horizontal)
{
    // a reveal from the left (or top) whose edge is a row of teeth
    const double W = s.W, H = s.H;
    const int teeth = 8;
    QPolygonF poly;
    if (horizontal) {
        const double edge = s.X * 1.25;
        poly << QPointF(0, 0);
        for (int i = 0; i <= 2 * teeth; ++i) {
            const double y = H * i / (2 * teeth);
            const double x = edge - ((i % 2) ? 0.25 * W : 0.0);
            poly << QPointF(x, y);
        }
        poly << QPointF(0, H);
    } else {
        const double edge = s.Y * 1.25;
        poly << QPointF(0, 0);
        for (int i = 0; i <= 2 * teeth; ++i) {
            const double x = W * i / (2 * teeth);
            const double y = edge - ((i % 2) ? 0.25 * H : 0.0);
            poly << QPointF(x, y);
        }
        poly << QPointF(W, 0);
    }
    QPainterPath path;
    path.addPolygon(poly);
    path.closeSubpath();
    drawWithClip(s, path);
}

void diamondShred(Stage &s)
{
    // a diamond grows in every cell, reaching the cell's corners at the end
    int cols = 0, rows = 0;
    gridSize(s, cols, rows, 12);
    const auto cells = grid(s, cols, rows);
    const auto order = randomOrders(s.seed ^ 0xD1Au, int(cells.size()));
    spansInBands(s, 0, s.H, [&](SpanRows &rows) {
        for (int i = 0; i < int(cells.size()); ++i) {
            const double q = local(s.p(), order[size_t(i)], 1.0);
            if (q <= 0)
                continue;
            const QRectF r = cells[size_t(i)].rect;
            const QPointF c = r.center();
            const double a = r.width() * q, b = r.height() * q;
            const int y0 = std::max(rows.first, int(std::floor(c.y() - b)));
            const int y1 = std::min(rows.last, int(std::ceil(c.y() + b)));
            for (int y = y0; y < y1; ++y) {
                const double half = a * (1.0 - std::abs(y + 0.5 - c.y()) / b);
                if (half > 0)
                    rows.copy(y, c.x() - half, c.x() + half);
            }
        }
    });
}

void diamond(Stage &s, bool out)
{
    const double cx = s.W / 2.0, cy = s.H / 2.0;
    if (out) {
        const double a = s.X, b = s.Y;
        drawWithClip(s, polygonPath({{cx, cy - b}, {cx + a, cy}, {cx, cy + b}, {cx - a, cy}}));
    } else {
        const double a = s.W - s.X, b = s.H - s.Y;
        drawWithClip(s, complementOf(s, polygonPath({{cx, cy - b}, {cx + a, cy}, {cx, cy + b}, {cx - a, cy}})));
    }
}

void diagonalBoxOut(Stage &s)
{
    int cols = 0, rows = 0;
    gridSize(s, cols, rows);
    const double cc = (cols - 1) / 2.0, cr = (rows - 1) / 2.0, maxD = cc + cr + 1e-9;
    cellsEffect(s, cols, rows,
                [&](const Cell &c, int) { return (std::abs(c.col - cc) + std::abs(c.row - cr)) / maxD; }, true, 1.0);
}

void randomBars(Stage &s, bool horizontal)
{
    const int n = std::max(1, (horizontal ? s.H : s.W) / 4);
    const auto order = randomOrders(s.seed ^ 0xBA25u, n);
    Region r;
    const auto list = bars(s, horizontal, n);
    for (int i = 0; i < int(list.size()); ++i)
        if (s.p() >= order[i] && s.P > 0)
            r += list[i];
    drawWithRegion(s, r);
}

// ---------------------------------------------------------------- the table

struct Entry {
    const char *name;
    std::function<void(Stage &)> draw;
};

Open alternate(int i, Open even, Open odd)
{
    return (i % 2) ? odd : even;
}

const std::vector<Entry> &table()
{
    using O = Open;
    static const std::vector<Entry> t = {
        {"Fade", fade},
        {"Pixelate", pixelate},
        {"Dissolve", [](Stage &s) { speckle(s, Bias::None, 0); }},
        {"Expand from right", [](Stage &s) { expandFrom(s, R); }},
        {"Expand from left", [](Stage &s) { expandFrom(s, L); }},
        {"Slide in from right", [](Stage &s) { slideFrom(s, R); }},
        {"Slide in from left", [](Stage &s) { slideFrom(s, L); }},
        {"Reveal from left", [](Stage &s) { revealFrom(s, L); }},
        {"Reveal from right", [](Stage &s) { revealFrom(s, R); }},
        {"Expand in from right", [](Stage &s) { expandInFrom(s, R); }},
        {"Expand in from left", [](Stage &s) { expandInFrom(s, L); }},
        {"Expand in to middle", [](Stage &s) { halvesIn(s, true, false); }},
        {"Expand out from middle", [](Stage &s) { expandOutFromMiddle(s, false); }},
        {"Reveal out from middle", [](Stage &s) { revealMiddle(s, false); }},
        {"Reveal in from sides", [](Stage &s) { revealSides(s, true); }},
        {"Expand in from sides", [](Stage &s) { halvesIn(s, true, true); }},
        {"Unroll from left", [](Stage &s) { unroll(s, L); }},
        {"Unroll from right", [](Stage &s) { unroll(s, R); }},
        {"Build up from right", [](Stage &s) { buildUp(s, R); }},
        {"Build up from left", [](Stage &s) { buildUp(s, L); }},
        {"Expand from bottom", [](Stage &s) { expandFrom(s, B); }},
        {"Expand from top", [](Stage &s) { expandFrom(s, T); }},
        {"Slide in from bottom", [](Stage &s) { slideFrom(s, B); }},
        {"Slide in from top", [](Stage &s) { slideFrom(s, T); }},
        {"Reveal from top", [](Stage &s) { revealFrom(s, T); }},
        {"Reveal from bottom", [](Stage &s) { revealFrom(s, B); }},
        {"Expand in from bottom", [](Stage &s) { expandInFrom(s, B); }},
        {"Expand in from top", [](Stage &s) { expandInFrom(s, T); }},
        {"Expand in to middle (horiz)", [](Stage &s) { halvesIn(s, false, false); }},
        {"Expand out from middle (horiz)", [](Stage &s) { expandOutFromMiddle(s, true); }},
        {"Reveal from middle (horiz)", [](Stage &s) { revealMiddle(s, true); }},
        {"Slide in from top / bottom", [](Stage &s) { halvesIn(s, false, false); }},
        {"Expand in from top / bottom", [](Stage &s) { halvesIn(s, false, true); }},
        {"Unroll from top", [](Stage &s) { unroll(s, T); }},
        {"Unroll from bottom", [](Stage &s) { unroll(s, B); }},
        // the second "Expand from bottom" grows from the bottom centre in both directions
        {"Expand from bottom",
         [](Stage &s) { drawNextScaled(s, QRectF((s.W - s.X) / 2.0, s.H - s.Y, s.X, s.Y), full(s)); }},
        // the second "Expand in from top" grows from the top centre in both directions
        {"Expand in from top", [](Stage &s) { drawNextScaled(s, QRectF((s.W - s.X) / 2.0, 0, s.X, s.Y), full(s)); }},
        {"Expand from bottom right", [](Stage &s) { expandFromCorner(s, BR); }},
        {"Expand from top right", [](Stage &s) { expandFromCorner(s, TR); }},
        {"Expand from top left", [](Stage &s) { expandFromCorner(s, TL); }},
        {"Expand from bottom left", [](Stage &s) { expandFromCorner(s, BL); }},
        {"Slide in from bottom right", [](Stage &s) { slideFromCorner(s, BR); }},
        {"Slide in from top right", [](Stage &s) { slideFromCorner(s, TR); }},
        {"Slide in from top left", [](Stage &s) { slideFromCorner(s, TL); }},
        {"Slide in from bottom left", [](Stage &s) { slideFromCorner(s, BL); }},
        {"Reveal from top left", [](Stage &s) { revealFromCorner(s, TL); }},
        {"Reveal from bottom left", [](Stage &s) { revealFromCorner(s, BL); }},
        {"Reveal from bottom right", [](Stage &s) { revealFromCorner(s, BR); }},
        {"Reveal from top right", [](Stage &s) { revealFromCorner(s, TR); }},
        {"Appear and Contract to top left", [](Stage &s) { contractTo(s, TL); }},
        {"Appear and Contract to bottom left", [](Stage &s) { contractTo(s, BL); }},
        {"Appear and Contract to bottom right", [](Stage &s) { contractTo(s, BR); }},
        {"Appear and Contract to top right", [](Stage &s) { contractTo(s, TR); }},
        {"Appear and Contract to middle", [](Stage &s) { contractTo(s, 4); }},
        {"Expand out from centre", expandOutFromCentre},
        {"Reveal out from centre", revealOutFromCentre},
        {"Reveal in to centre", revealInToCentre},
        {"Quarters Reveal in to middle", [](Stage &s) { quarters(s, 0); }},
        {"Quarters Expand to middle", [](Stage &s) { quarters(s, 1); }},
        {"Quarters Slide in to middle", [](Stage &s) { quarters(s, 2); }},
        {"Curved Reveal from left", [](Stage &s) { curvedFromSide(s, L); }},
        {"Curved Reveal from right", [](Stage &s) { curvedFromSide(s, R); }},
        {"Bars in from right",
         [](Stage &s) {
             drawWithRegion(s, barRegion(s, true, 8, [](int) { return O::FromEnd; },
                                         [](int i) { return (i % 2) ? 1.0 : 0.0; }, 0.5));
         }},
        {"Bars in from left",
         [](Stage &s) {
             drawWithRegion(s, barRegion(s, true, 8, [](int) { return O::FromStart; },
                                         [](int i) { return (i % 2) ? 1.0 : 0.0; }, 0.5));
         }},
        {"Bars left then right",
         [](Stage &s) {
             drawWithRegion(s, barRegion(s, true, 8, [](int i) { return alternate(i, O::FromStart, O::FromEnd); },
                                         [](int i) { return (i % 2) ? 1.0 : 0.0; }, 1.0));
         }},
        {"Bars right then left",
         [](Stage &s) {
             drawWithRegion(s, barRegion(s, true, 8, [](int i) { return alternate(i, O::FromEnd, O::FromStart); },
                                         [](int i) { return (i % 2) ? 1.0 : 0.0; }, 1.0));
         }},
        {"Bars from both sides",
         [](Stage &s) {
             drawWithRegion(s, barRegion(s, true, 8, [](int i) { return alternate(i, O::FromStart, O::FromEnd); },
                                         [](int) { return 0.0; }, 0.0));
         }},
        {"Uneven shred from right", [](Stage &s) { drawWithRegion(s, shredRegion(s, true, O::FromEnd, 1)); }},
        {"Uneven shred from left", [](Stage &s) { drawWithRegion(s, shredRegion(s, true, O::FromStart, 2)); }},
        {"Uneven shred out from middle (horiz)",
         [](Stage &s) { drawWithRegion(s, shredRegion(s, true, O::FromMiddle, 3)); }},
        {"Uneven shred in to middle (horiz)", [](Stage &s) { drawWithRegion(s, shredRegion(s, true, O::ToMiddle, 4)); }},
        {"Curved Reveal from top", [](Stage &s) { curvedFromSide(s, T); }},
        {"Curved Reveal from bottom", [](Stage &s) { curvedFromSide(s, B); }},
        {"Bars from bottom",
         [](Stage &s) {
             drawWithRegion(s, barRegion(s, false, 8, [](int) { return O::FromEnd; },
                                         [](int i) { return (i % 2) ? 1.0 : 0.0; }, 0.5));
         }},
        {"Bars from top",
         [](Stage &s) {
             drawWithRegion(s, barRegion(s, false, 8, [](int) { return O::FromStart; },
                                         [](int i) { return (i % 2) ? 1.0 : 0.0; }, 0.5));
         }},
        {"Bars top then bottom",
         [](Stage &s) {
             drawWithRegion(s, barRegion(s, false, 8, [](int i) { return alternate(i, O::FromStart, O::FromEnd); },
                                         [](int i) { return (i % 2) ? 1.0 : 0.0; }, 1.0));
         }},
        {"Bars bottom then top",
         [](Stage &s) {
             drawWithRegion(s, barRegion(s, false, 8, [](int i) { return alternate(i, O::FromEnd, O::FromStart); },
                                         [](int i) { return (i % 2) ? 1.0 : 0.0; }, 1.0));
         }},
        {"Bars from top and bottom",
         [](Stage &s) {
             drawWithRegion(s, barRegion(s, false, 8, [](int i) { return alternate(i, O::FromStart, O::FromEnd); },
                                         [](int) { return 0.0; }, 0.0));
         }},
        {"Uneven shred from bottom", [](Stage &s) { drawWithRegion(s, shredRegion(s, false, O::FromEnd, 5)); }},
        {"Uneven shred from top", [](Stage &s) { drawWithRegion(s, shredRegion(s, false, O::FromStart, 6)); }},
        {"Uneven shred from horizon", [](Stage &s) { drawWithRegion(s, shredRegion(s, false, O::FromMiddle, 7)); }},
        {"Uneven shred in to horizon", [](Stage &s) { drawWithRegion(s, shredRegion(s, false, O::ToMiddle, 8)); }},
        {"Curved reveal from top left", [](Stage &s) { curvedFromCorner(s, TL); }},
        {"Curved reveal from top right", [](Stage &s) { curvedFromCorner(s, TR); }},
        {"Curved reveal from bottom left", [](Stage &s) { curvedFromCorner(s, BL); }},
        {"Curved reveal from bottom right", [](Stage &s) { curvedFromCorner(s, BR); }},
        {"Elliptic reveal out from centre", [](Stage &s) { elliptic(s, true); }},
        {"Elliptic reveal in to centre", [](Stage &s) { elliptic(s, false); }},
        {"Criss Cross from bottom right",
         [](Stage &s) { crissCross(s, [](int i) { return always(O::FromEnd, i); }, [](int i) { return always(O::FromEnd, i); }); }},
        {"Criss Cross from top right",
         [](Stage &s) { crissCross(s, [](int i) { return always(O::FromEnd, i); }, [](int i) { return always(O::FromStart, i); }); }},
        {"Criss Cross from bottom left",
         [](Stage &s) { crissCross(s, [](int i) { return always(O::FromStart, i); }, [](int i) { return always(O::FromEnd, i); }); }},
        {"Criss Cross from top left",
         [](Stage &s) { crissCross(s, [](int i) { return always(O::FromStart, i); }, [](int i) { return always(O::FromStart, i); }); }},
        {"Criss Cross bounce from top left",
         [](Stage &s) {
             crissCross(s, [](int i) { return alternate(i, O::FromStart, O::FromEnd); },
                        [](int i) { return alternate(i, O::FromStart, O::FromEnd); }, 1.0);
         }},
        {"Criss Cross bounce from bottom left",
         [](Stage &s) {
             crissCross(s, [](int i) { return alternate(i, O::FromStart, O::FromEnd); },
                        [](int i) { return alternate(i, O::FromEnd, O::FromStart); }, 1.0);
         }},
        {"Criss Cross bounce from top right",
         [](Stage &s) {
             crissCross(s, [](int i) { return alternate(i, O::FromEnd, O::FromStart); },
                        [](int i) { return alternate(i, O::FromStart, O::FromEnd); }, 1.0);
         }},
        {"Criss Cross bounce from bottom right",
         [](Stage &s) {
             crissCross(s, [](int i) { return alternate(i, O::FromEnd, O::FromStart); },
                        [](int i) { return alternate(i, O::FromEnd, O::FromStart); }, 1.0);
         }},
        {"Criss Cross from right top and bottom",
         [](Stage &s) {
             crissCross(s, [](int i) { return always(O::FromEnd, i); },
                        [](int i) { return alternate(i, O::FromStart, O::FromEnd); });
         }},
        {"Criss Cross from left top and bottom",
         [](Stage &s) {
             crissCross(s, [](int i) { return always(O::FromStart, i); },
                        [](int i) { return alternate(i, O::FromStart, O::FromEnd); });
         }},
        {"Criss Cross from left right and bottom",
         [](Stage &s) {
             crissCross(s, [](int i) { return alternate(i, O::FromStart, O::FromEnd); },
                        [](int i) { return always(O::FromEnd, i); });
         }},
        {"Criss Cross from left right and top",
         [](Stage &s) {
             crissCross(s, [](int i) { return alternate(i, O::FromStart, O::FromEnd); },
                        [](int i) { return always(O::FromStart, i); });
         }},
        {"Criss Cross from top left and bottom",
         [](Stage &s) {
             crissCross(s, [](int i) { return always(O::FromStart, i); },
                        [](int i) { return alternate(i, O::FromStart, O::FromEnd); }, 1.0);
         }},
        {"Criss Cross from bottom left top right",
         [](Stage &s) {
             crissCross(s, [](int i) { return alternate(i, O::FromStart, O::FromEnd); },
                        [](int i) { return alternate(i, O::FromEnd, O::FromStart); });
         }},
        {"Uneven shred from bottom and right", [](Stage &s) { shredPair(s, O::FromEnd, O::FromEnd); }},
        {"Uneven shred from top and right", [](Stage &s) { shredPair(s, O::FromEnd, O::FromStart); }},
        {"Uneven shred from bottom and left", [](Stage &s) { shredPair(s, O::FromStart, O::FromEnd); }},
        {"Uneven shred from top and left", [](Stage &s) { shredPair(s, O::FromStart, O::FromStart); }},
        {"Uneven shred from horiz and right", [](Stage &s) { shredPair(s, O::FromEnd, O::FromMiddle); }},
        {"Uneven shred from horiz and left", [](Stage &s) { shredPair(s, O::FromStart, O::FromMiddle); }},
        {"Uneven shred from bottom and vert middle", [](Stage &s) { shredPair(s, O::FromMiddle, O::FromEnd); }},
        {"Uneven shred from top and vert middle", [](Stage &s) { shredPair(s, O::FromMiddle, O::FromStart); }},
        {"Uneven shred from centre", [](Stage &s) { shredPair(s, O::FromMiddle, O::FromMiddle); }},
        {"Uneven shred to centre", [](Stage &s) { shredPair(s, O::ToMiddle, O::ToMiddle); }},
        {"Reveal diagonal from top left", [](Stage &s) { diagonalFromCorner(s, TL); }},
        {"Reveal diagonal from top right", [](Stage &s) { diagonalFromCorner(s, TR); }},
        {"Reveal diagonal from bottom left", [](Stage &s) { diagonalFromCorner(s, BL); }},
        {"Reveal diagonal from bottom right", [](Stage &s) { diagonalFromCorner(s, BR); }},
        {"Diagonal sweep anticlockwise", [](Stage &s) { sweep(s, false); }},
        {"Diagonal sweep clockwise", [](Stage &s) { sweep(s, true); }},
        {"Starburst clockwise from center", [](Stage &s) { starburst(s, true); }},
        {"Triangular shred", triangularShred},
        {"Pivot from top left", [](Stage &s) { pivot(s, TL); }},
        {"Pivot from bottom left", [](Stage &s) { pivot(s, BL); }},
        {"Pivot from top right", [](Stage &s) { pivot(s, TR); }},
        {"Pivot from bottom right", [](Stage &s) { pivot(s, BR); }},
        {"Speckle appear from right", [](Stage &s) { speckle(s, Bias::FromRight, 0.6); }},
        {"Speckle appear from left", [](Stage &s) { speckle(s, Bias::FromLeft, 0.6); }},
        {"Speckle appear from bottom", [](Stage &s) { speckle(s, Bias::FromBottom, 0.6); }},
        {"Speckle appear from top", [](Stage &s) { speckle(s, Bias::FromTop, 0.6); }},
        {"Random squares appear",
         [](Stage &s) {
             int cols = 0, rows = 0;
             gridSize(s, cols, rows, 24);
             const auto order = randomOrders(s.seed ^ 0x5Au, cols * rows);
             cellsEffect(s, cols, rows, [&](const Cell &, int i) { return order[size_t(i)]; }, false);
         }},
        {"Push right", [](Stage &s) { push(s, R, false); }},
        {"Push left", [](Stage &s) { push(s, L, false); }},
        {"Push and squeeze right", [](Stage &s) { push(s, R, true); }},
        {"Push and squeeze left", [](Stage &s) { push(s, L, true); }},
        {"Push down", [](Stage &s) { push(s, B, false); }},
        {"Push up", [](Stage &s) { push(s, T, false); }},
        {"Push and sqeeze down", [](Stage &s) { push(s, B, true); }},
        {"Push and sqeeze up", [](Stage &s) { push(s, T, true); }},
        {"Blind vertically", [](Stage &s) { blinds(s, true, false, L); }},
        {"Blind horizontally", [](Stage &s) { blinds(s, false, false, T); }},
        {"Uneven blind from left", [](Stage &s) { blinds(s, true, true, L); }},
        {"Uneven blind from right", [](Stage &s) { blinds(s, true, true, R); }},
        {"Uneven blind from top", [](Stage &s) { blinds(s, false, true, T); }},
        {"Uneven blind from bottom", [](Stage &s) { blinds(s, false, true, B); }},
        {"Rectangular shred",
         [](Stage &s) {
             int cols = 0, rows = 0;
             gridSize(s, cols, rows, 12);
             const auto order = randomOrders(s.seed ^ 0x9E7u, cols * rows);
             cellsEffect(s, cols, rows, [&](const Cell &, int i) { return order[size_t(i)]; }, true, 1.0);
         }},
        {"Rectangles from left to right", [](Stage &s) { rectanglesSweep(s, L); }},
        {"Rectangles from right to left", [](Stage &s) { rectanglesSweep(s, R); }},
        {"Rectangles from up to bottom", [](Stage &s) { rectanglesSweep(s, T); }},
        {"Rectangles from bottom to up", [](Stage &s) { rectanglesSweep(s, B); }},
        {"Rotational rectangle in center", [](Stage &s) { rotational(s, false); }},
        {"Rotational star in center", [](Stage &s) { rotational(s, true); }},
        {"Spiral rectangle", spiral},
        {"Circular shred", circularShred},
        {"Reveal V from left", [](Stage &s) { revealV(s, L); }},
        {"Reveal V from right", [](Stage &s) { revealV(s, R); }},
        {"Reveal V from top", [](Stage &s) { revealV(s, T); }},
        {"Reveal V from bottom", [](Stage &s) { revealV(s, B); }},
        {"Bow Tie Horizontal", [](Stage &s) { bowTie(s, true); }},
        {"Bow Tie Vertical", [](Stage &s) { bowTie(s, false); }},
        {"Diagonal Cross In", [](Stage &s) { diagonalCross(s, true); }},
        {"Diagonal Cross Out", [](Stage &s) { diagonalCross(s, false); }},
        {"Starburst anticlockwise from center", [](Stage &s) { starburst(s, false); }},
        {"Zigzag Horizontal", [](Stage &s) { zigzag(s, true); }},
        {"Zigzag Vertical", [](Stage &s) { zigzag(s, false); }},
        {"Diamond shred", diamondShred},
        {"Reveal diamond out from centre", [](Stage &s) { diamond(s, true); }},
        {"Reveal diamond in to centre", [](Stage &s) { diamond(s, false); }},
        {"Diagonal Box Out", diagonalBoxOut},
        {"Random Bars Horizontal", [](Stage &s) { randomBars(s, true); }},
        {"Random Bars Vertical", [](Stage &s) { randomBars(s, false); }},
    };
    return t;
}

} // namespace

QString transitionName(int n)
{
    if (n < 1 || n > kTransitionCount)
        return QString();
    return QString::fromLatin1(table()[size_t(n - 1)].name);
}

std::vector<int> parseTransitionList(const QString &text)
{
    std::vector<int> out;
    if (text.trimmed() == QLatin1String("nil")) {
        for (int i = 1; i <= kTransitionCount; ++i)
            out.push_back(i);
        return out;
    }
    for (const QString &part : text.split(u',')) {
        bool ok = false;
        const int n = part.trimmed().toInt(&ok);
        if (ok && n >= 1 && n <= kTransitionCount)
            out.push_back(n);
    }
    if (out.empty())
        out.push_back(1);
    return out;
}

QStringList effectNamesFromText(const QString &text)
{
    QStringList names;
    for (const QString &part : text.split(u',')) {
        bool ok = false;
        const int n = part.trimmed().toInt(&ok);
        if (!ok || n < 1 || n > kTransitionCount)
            continue;
        const QString name = transitionName(n);
        if (!names.contains(name, Qt::CaseInsensitive))
            names << name;
    }
    return names;
}

int lastTransitionNamed(const QString &name)
{
    for (int n = kTransitionCount; n >= 1; --n)
        if (transitionName(n) == name)
            return n;
    return 0;
}

QString effectTextFromNames(const QStringList &names)
{
    std::array<bool, kTransitionCount + 1> written{};
    QStringList numbers;
    for (const QString &name : names)
        for (int n = 1; n <= kTransitionCount; ++n)
            if (!written[size_t(n)] && transitionName(n) == name) {
                written[size_t(n)] = true;
                numbers << QString::number(n);
            }
    return numbers.join(u',');
}

int transitionStepCount(int durationMs, int64_t firstStageMs)
{
    const int64_t stepTime = std::max<int64_t>(firstStageMs, 0) + 1;
    return durationMs <= 0 ? 0 : int(durationMs / stepTime);
}

int transitionStageProgress(int k, int steps)
{
    if (steps <= 0)
        return 100;
    return roundHalfEven(k * 100.0 / steps);
}

void transitionExtents(int W, int H, int P, int &X, int &Y)
{
    if (W < H) {
        Y = mulDiv(H, P, 100);
        X = mulDiv(Y, W, H);
    } else {
        X = mulDiv(W, P, 100);
        Y = W > 0 ? mulDiv(X, H, W) : 0;
    }
    X = std::max(0, X);
    Y = std::max(0, Y);
}

namespace {

// The effects that put the old picture back themselves where the display shows
// an earlier stage (Stage::stale): the build-ups write each pixel once that way.
constexpr int kRestoreOldThemselves[] = {19, 20};

// Draws stage P of effect n over 'display' (see drawTransition); 'old', when
// given, is the picture the display showed before the run, and 'stale' the part
// of the display that shows an earlier stage where this one may show the old
// picture: it shows the old picture again before the effect draws, unless the
// effect puts it back itself.
void drawStage(int n, QImage &display, const QImage *old, const QImage &next, int W, int H, int X, int Y, int P,
               uint32_t seed, const QRect &stale = QRect())
{
    const auto restore = [&] { restoreOld(display, old, stale); };
    if (n < 1 || n > kTransitionCount || display.isNull() || next.isNull())
        return restore();
    W = std::min({W, display.width(), next.width()});
    H = std::min({H, display.height(), next.height()});
    if (W <= 0 || H <= 0)
        return restore();
    const QImage *src = &next;
    QImage converted;
    if (next.format() != display.format() || next.depth() != 32) {
        converted = next.convertToFormat(display.format());
        src = &converted;
    }
    if (display.depth() != 32)
        return restore();
    Stage s{display, *src, W, H, std::clamp(X, 0, W), std::clamp(Y, 0, H), std::clamp(P, 0, 100), seed, old};
    if (s.P >= 100) {
        // the last stage shows exactly the new picture, whatever the effect
        if (!QRect(0, 0, W, H).contains(stale))
            restore();
        noteAll(s);
        copyBlock(Pixels{display.bits(), display.bytesPerLine()}, 0,
                  ConstPixels{src->constBits(), src->bytesPerLine()}, 0, W, H, display);
        return;
    }
    if (std::find(std::begin(kRestoreOldThemselves), std::end(kRestoreOldThemselves), n) !=
        std::end(kRestoreOldThemselves))
        s.stale = stale;
    else
        restore();
    table()[size_t(n - 1)].draw(s);
}

// Most effects draw over an earlier stage of the same run what they draw over the
// old picture: every stage shows the new picture at least wherever an earlier one
// did, and draws every other pixel it changes from the pictures alone (the fade
// reads the old picture, not the display). Their stages need no copy of the old
// picture first. These are the exceptions: their stages move the new picture's
// pieces (build up) or turn a shape, so an earlier stage shows pixels that a
// later one leaves to the old picture. The tests run every effect both ways.
constexpr int kStagesTakeBack[] = {19, 20, 149, 150, 157, 158};
constexpr std::array<bool, kTransitionCount + 1> kStagesBuildUp = [] {
    std::array<bool, kTransitionCount + 1> on{};
    for (size_t n = 1; n < on.size(); ++n)
        on[n] = true;
    for (const int n : kStagesTakeBack)
        on[size_t(n)] = false;
    return on;
}();

} // namespace

void drawTransition(int n, QImage &display, const QImage &next, int W, int H, int X, int Y, int P, uint32_t seed)
{
    drawStage(n, display, nullptr, next, W, H, X, Y, P, seed);
}

void useReferenceTransitionCopies(bool on)
{
    g_plain.store(on, std::memory_order_relaxed);
}

void copyTransitionPicture(QImage &to, const QImage &from)
{
    if (from.isNull() || from.depth() != 32 || plain()) {
        to = from.copy();
        return;
    }
    if (to.size() != from.size() || to.format() != from.format() || !to.isDetached()) {
        to = QImage(from.size(), from.format());
        if (to.isNull()) { // out of memory: as a plain copy does
            to = from.copy();
            return;
        }
    }
    copyBlock(Pixels{to.bits(), to.bytesPerLine()}, 0, ConstPixels{from.constBits(), from.bytesPerLine()}, 0,
              from.width(), from.height(), to);
    to.setDevicePixelRatio(from.devicePixelRatio());
    to.setDotsPerMeterX(from.dotsPerMeterX());
    to.setDotsPerMeterY(from.dotsPerMeterY());
    to.setOffset(from.offset());
}

bool transitionStagesBuildUp(int n)
{
    return n >= 1 && n <= kTransitionCount && kStagesBuildUp[size_t(n)];
}

void drawTransitionStage(int n, QImage &display, const QImage &old, const QImage &next, int W, int H, int X, int Y,
                         int P, uint32_t seed, QRect &changed)
{
    if (display.size() != old.size() || display.format() != old.format() || display.isNull() ||
        display.depth() != 32) {
        copyTransitionPicture(display, old); // not a display of this run: start it afresh
        changed = QRect();
    } else if (!display.isDetached()) {
        display.detach(); // its pixels are written below: they must be the display's own
    }
    if (transitionStagesBuildUp(n)) {
        // Nothing is copied back before these stages: what they write need not be noted.
        drawStage(n, display, &old, next, W, H, X, Y, P, seed);
        changed = display.rect();
        return;
    }
    // The old picture goes back where the display shows an earlier stage (the
    // rest of it still shows the old picture).
    const QRect stale = std::exchange(changed, QRect());
    WriteNote note{display.constBits(), changed};
    t_note = &note;
    try {
        drawStage(n, display, &old, next, W, H, X, Y, P, seed, stale);
    } catch (...) {
        t_note = nullptr;
        changed = display.rect();
        throw;
    }
    t_note = nullptr;
    changed = note.written;
}

} // namespace kv
