#include "platform/media/GifWriter.h"

#include "platform/core/Error.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <limits>

namespace kv {

namespace {

// ---------------------------------------------------------------------------
// Palette

struct ColorCount {
    std::array<uint8_t, 3> c; // r, g, b
    uint32_t count;
};

// 'image' as 32-bit pixels (a shared copy when it has them).
QImage asRgb32(const QImage &image)
{
    return image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32
               ? image
               : image.convertToFormat(QImage::Format_RGB32);
}

// The distinct colours of an image with their pixel counts (radix-sorted).
std::vector<ColorCount> histogram(const QImage &image)
{
    const QImage img = asRgb32(image);
    const size_t w = size_t(img.width()), h = size_t(img.height());
    std::vector<uint32_t> values(w * h), tmp(w * h);
    for (size_t y = 0; y < h; ++y) {
        const auto *line = reinterpret_cast<const uint32_t *>(img.constScanLine(int(y)));
        for (size_t x = 0; x < w; ++x)
            values[y * w + x] = line[x] & 0xFFFFFFu;
    }
    for (int shift = 0; shift < 24; shift += 8) {
        std::array<size_t, 257> start{};
        for (uint32_t v : values)
            ++start[((v >> shift) & 0xFF) + 1];
        for (size_t i = 1; i < start.size(); ++i)
            start[i] += start[i - 1];
        for (uint32_t v : values)
            tmp[start[(v >> shift) & 0xFF]++] = v;
        values.swap(tmp);
    }
    std::vector<ColorCount> out;
    for (size_t i = 0; i < values.size();) {
        size_t j = i;
        while (j < values.size() && values[j] == values[i])
            ++j;
        const uint32_t v = values[i];
        out.push_back({{uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)}, uint32_t(j - i)});
        i = j;
    }
    return out;
}

struct Box {
    size_t begin, end;
    double error;  // summed squared distance of its pixels to their mean
    int axis;      // the channel with the largest error
    std::array<double, 3> mean;
};

Box measure(const std::vector<ColorCount> &colors, size_t begin, size_t end)
{
    std::array<double, 3> sum{}, sq{};
    double n = 0;
    for (size_t i = begin; i < end; ++i) {
        const double k = colors[i].count;
        n += k;
        for (int a = 0; a < 3; ++a) {
            const double v = colors[i].c[size_t(a)];
            sum[size_t(a)] += k * v;
            sq[size_t(a)] += k * v * v;
        }
    }
    Box b{begin, end, 0, 0, {}};
    double best = -1;
    for (int a = 0; a < 3; ++a) {
        const double e = sq[size_t(a)] - sum[size_t(a)] * sum[size_t(a)] / n;
        b.mean[size_t(a)] = sum[size_t(a)] / n;
        b.error += e;
        if (e > best) {
            best = e;
            b.axis = a;
        }
    }
    if (end - begin < 2)
        b.error = 0;
    return b;
}

int squaredDistance(uint32_t a, uint32_t b)
{
    const int dr = int((a >> 16) & 0xFF) - int((b >> 16) & 0xFF);
    const int dg = int((a >> 8) & 0xFF) - int((b >> 8) & 0xFF);
    const int db = int(a & 0xFF) - int(b & 0xFF);
    return dr * dr + dg * dg + db * db;
}

QRgb toRgb(const std::array<double, 3> &c)
{
    const auto ch = [](double v) { return int(std::clamp(v + 0.5, 0.0, 255.0)); };
    return qRgb(ch(c[0]), ch(c[1]), ch(c[2]));
}

constexpr qsizetype kFlushBytes = 1 << 16;

} // namespace

std::vector<QRgb> BuildGifPalette(const QImage &image, int maxColors, int refinePasses)
{
    maxColors = std::clamp(maxColors, 1, 256);
    if (image.isNull() || image.width() < 1 || image.height() < 1)
        return {qRgb(0, 0, 0)};
    std::vector<ColorCount> colors = histogram(image);
    if (colors.size() <= size_t(maxColors)) {
        std::vector<QRgb> out;
        for (const ColorCount &c : colors)
            out.push_back(qRgb(c.c[0], c.c[1], c.c[2]));
        return out;
    }

    // Median cut.
    std::vector<Box> boxes{measure(colors, 0, colors.size())};
    while (boxes.size() < size_t(maxColors)) {
        auto it = std::max_element(boxes.begin(), boxes.end(),
                                   [](const Box &a, const Box &b) { return a.error < b.error; });
        if (it->error <= 0)
            break;
        const Box box = *it;
        const size_t axis = size_t(box.axis);
        std::sort(colors.begin() + ptrdiff_t(box.begin), colors.begin() + ptrdiff_t(box.end),
                  [axis](const ColorCount &a, const ColorCount &b) { return a.c[axis] < b.c[axis]; });
        uint64_t total = 0;
        for (size_t i = box.begin; i < box.end; ++i)
            total += colors[i].count;
        uint64_t run = 0;
        size_t cut = box.begin + 1;
        for (size_t i = box.begin; i < box.end - 1; ++i) {
            run += colors[i].count;
            cut = i + 1;
            if (2 * run >= total)
                break;
        }
        // Colours equal on the axis stay together when the box has others.
        while (cut < box.end && cut > box.begin + 1 && colors[cut].c[axis] == colors[cut - 1].c[axis])
            ++cut;
        if (cut >= box.end) {
            cut = box.end - 1;
            while (cut > box.begin + 1 && colors[cut].c[axis] == colors[cut - 1].c[axis])
                --cut;
        }
        *it = measure(colors, box.begin, cut);
        boxes.push_back(measure(colors, cut, box.end));
    }
    std::vector<QRgb> palette;
    for (const Box &b : boxes)
        palette.push_back(toRgb(b.mean));

    // K-means refinement over the distinct colours, weighted by their counts.
    for (int pass = 0; pass < refinePasses; ++pass) {
        GifColorMap map(palette);
        std::vector<std::array<double, 4>> acc(palette.size(), {0, 0, 0, 0});
        for (const ColorCount &c : colors) {
            const uint8_t k = map.nearest(qRgb(c.c[0], c.c[1], c.c[2]));
            auto &a = acc[k];
            for (size_t ch = 0; ch < 3; ++ch)
                a[ch] += double(c.count) * c.c[ch];
            a[3] += c.count;
        }
        bool moved = false;
        for (size_t k = 0; k < palette.size(); ++k) {
            if (acc[k][3] <= 0)
                continue; // an empty cluster keeps its colour
            const QRgb next = toRgb({acc[k][0] / acc[k][3], acc[k][1] / acc[k][3], acc[k][2] / acc[k][3]});
            moved = moved || next != palette[k];
            palette[k] = next;
        }
        if (!moved)
            break;
    }
    return palette;
}

// ---------------------------------------------------------------------------
// Mapping

namespace {

constexpr int kCellBits = 5;              // per channel
constexpr int kCellSide = 1 << (8 - kCellBits);
constexpr uint16_t kEndOfList = 0xFFFF;

} // namespace

GifColorMap::GifColorMap(std::vector<QRgb> palette) : m_palette(std::move(palette))
{
    if (m_palette.empty() || m_palette.size() > 256)
        throw Error(QStringLiteral("A GIF palette holds 1 to 256 colours"));
    for (QRgb &c : m_palette)
        c = 0xFF000000u | (c & 0xFFFFFFu);
    m_cellStart.assign(size_t(1) << (3 * kCellBits), -1);
}

void GifColorMap::fillCell(uint32_t cell)
{
    // A colour of the cell is no farther from its nearest palette colour than the
    // cell's farthest corner is from the palette colour whose farthest corner is
    // nearest; so a palette colour whose nearest point of the cell is farther than
    // that is never nearest to a colour of the cell (nor tied with it).
    const int lo[3] = {int((cell >> (2 * kCellBits)) & ((1u << kCellBits) - 1)) * kCellSide,
                       int((cell >> kCellBits) & ((1u << kCellBits) - 1)) * kCellSide,
                       int(cell & ((1u << kCellBits) - 1)) * kCellSide};
    const size_t n = m_palette.size();
    std::array<int, 256> nearestPoint{};
    int bound = std::numeric_limits<int>::max();
    for (size_t i = 0; i < n; ++i) {
        const int c[3] = {qRed(m_palette[i]), qGreen(m_palette[i]), qBlue(m_palette[i])};
        int near = 0, far = 0;
        for (int a = 0; a < 3; ++a) {
            const int below = lo[a] - c[a], above = c[a] - (lo[a] + kCellSide - 1);
            const int d = std::max({below, above, 0});
            const int f = std::max(std::abs(c[a] - lo[a]), std::abs(c[a] - (lo[a] + kCellSide - 1)));
            near += d * d;
            far += f * f;
        }
        nearestPoint[i] = near;
        bound = std::min(bound, far);
    }
    m_cellStart[cell] = int32_t(m_candidates.size());
    for (size_t i = 0; i < n; ++i)
        if (nearestPoint[i] <= bound)
            m_candidates.push_back(uint16_t(i));
    m_candidates.push_back(kEndOfList);
}

uint8_t GifColorMap::nearest(QRgb color)
{
    const uint32_t rgb = color & 0xFFFFFFu;
    // The top bits of red, green and blue.
    constexpr uint32_t mask = (1u << kCellBits) - 1;
    const uint32_t cell = ((rgb >> (24 - 3 * kCellBits)) & (mask << (2 * kCellBits))) |
                          ((rgb >> (16 - 2 * kCellBits)) & (mask << kCellBits)) | ((rgb >> (8 - kCellBits)) & mask);
    if (m_cellStart[cell] < 0)
        fillCell(cell);
    const uint16_t *candidate = m_candidates.data() + m_cellStart[cell];
    int best = std::numeric_limits<int>::max();
    int bestIndex = 0;
    for (; *candidate != kEndOfList; ++candidate) {
        const int d = squaredDistance(rgb, m_palette[*candidate]);
        if (d < best) { // in index order: a tie keeps the lower index
            best = d;
            bestIndex = *candidate;
        }
    }
    return uint8_t(bestIndex);
}

void GifColorMap::mapChanges(const QImage &image, const QImage &before, std::vector<uint8_t> &indices)
{
    const QImage img = asRgb32(image), old = asRgb32(before);
    const int w = img.width(), h = img.height();
    if (old.size() != img.size() || indices.size() != size_t(w) * size_t(h)) {
        map(img, indices);
        return;
    }
    uint8_t *out = indices.data();
    for (int y = 0; y < h; ++y, out += w) {
        const auto *line = reinterpret_cast<const uint32_t *>(img.constScanLine(y));
        const auto *was = reinterpret_cast<const uint32_t *>(old.constScanLine(y));
        for (int x = 0; x < w; ++x)
            if (((line[x] ^ was[x]) & 0xFFFFFFu) != 0)
                out[x] = nearest(line[x]);
    }
}

void GifColorMap::map(const QImage &image, std::vector<uint8_t> &indices)
{
    const QImage img = asRgb32(image);
    const int w = img.width(), h = img.height();
    indices.resize(size_t(w) * size_t(h));
    uint8_t *out = indices.data();
    for (int y = 0; y < h; ++y) {
        const auto *line = reinterpret_cast<const uint32_t *>(img.constScanLine(y));
        uint32_t last = 0xFFFFFFFFu;
        uint8_t lastIndex = 0;
        for (int x = 0; x < w; ++x) {
            const uint32_t v = line[x] & 0xFFFFFFu;
            if (v != last) {
                last = v;
                lastIndex = nearest(v);
            }
            *out++ = lastIndex;
        }
    }
}

// ---------------------------------------------------------------------------
// The file

namespace {

// Codes of at most 12 bits: 4096 of them, the clear and end codes included.
constexpr int kMaxCode = 4095;
// The disposal method "do not dispose": the next frame is drawn over this one.
constexpr int kDoNotDispose = 1;

void putLe16(QByteArray &out, int v)
{
    out.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF));
}

} // namespace

// LZW as GIF decoders expect it: a clear code first, the code width growing as the
// table fills, a clear code when it is full, the end code last, all packed LSB first
// into sub-blocks of at most 255 bytes. The string table is a direct child table
// (prefix code x symbol), so a look-up is one load; the entries set since the last
// clear are remembered and reset one by one.
class GifLzw {
public:
    void encode(const uint8_t *pixels, size_t count, int minCodeSize, QByteArray &out);

private:
    void put(int code);
    void flushBits();

    std::vector<uint16_t> m_child; // (code << minCodeSize) | symbol -> code, 0: none
    std::vector<uint32_t> m_set;   // the slots of m_child set since the last clear
    QByteArray *m_out = nullptr;
    char m_block[256];
    int m_blockLength = 0;
    uint32_t m_bits = 0;
    int m_bitCount = 0;
    int m_codeBits = 0;
    int m_nextCode = 0;
    int m_limit = 0; // 1 << m_codeBits
};

void GifLzw::put(int code)
{
    m_bits |= uint32_t(code) << m_bitCount;
    m_bitCount += m_codeBits;
    while (m_bitCount >= 8) {
        m_block[++m_blockLength] = char(m_bits & 0xFF);
        m_bits >>= 8;
        m_bitCount -= 8;
        if (m_blockLength == 255) {
            m_block[0] = char(255);
            m_out->append(m_block, 256);
            m_blockLength = 0;
        }
    }
    // The next code assigned no longer fits: the codes after this one are wider.
    if (m_nextCode >= m_limit && m_codeBits < 12) {
        ++m_codeBits;
        m_limit <<= 1;
    }
}

void GifLzw::flushBits()
{
    while (m_bitCount > 0) {
        m_block[++m_blockLength] = char(m_bits & 0xFF);
        m_bits >>= 8;
        m_bitCount = std::max(0, m_bitCount - 8);
        if (m_blockLength == 255) {
            m_block[0] = char(255);
            m_out->append(m_block, 256);
            m_blockLength = 0;
        }
    }
    if (m_blockLength > 0) {
        m_block[0] = char(m_blockLength);
        m_out->append(m_block, m_blockLength + 1);
        m_blockLength = 0;
    }
    m_out->append(char(0)); // the block terminator
}

void GifLzw::encode(const uint8_t *pixels, size_t count, int minCodeSize, QByteArray &out)
{
    const int clearCode = 1 << minCodeSize;
    const int endCode = clearCode + 1;
    const size_t table = size_t(kMaxCode + 1) << minCodeSize;
    if (m_child.size() < table)
        m_child.assign(table, 0);
    for (uint32_t slot : m_set)
        m_child[slot] = 0;
    m_set.clear();
    m_out = &out;
    m_blockLength = 0;
    m_bits = 0;
    m_bitCount = 0;
    const auto reset = [&] {
        m_codeBits = minCodeSize + 1;
        m_limit = 1 << m_codeBits;
        m_nextCode = endCode + 1;
    };
    reset();
    out.append(char(minCodeSize));
    put(clearCode);
    if (count > 0) {
        const int symbolMask = clearCode - 1;
        int current = pixels[0] & symbolMask;
        for (size_t i = 1; i < count; ++i) {
            const int symbol = pixels[i] & symbolMask;
            const uint32_t slot = (uint32_t(current) << minCodeSize) | uint32_t(symbol);
            const uint16_t child = m_child[slot];
            if (child != 0) {
                current = child;
                continue;
            }
            put(current);
            current = symbol;
            if (m_nextCode >= kMaxCode) {
                put(clearCode);
                reset();
                for (uint32_t s : m_set)
                    m_child[s] = 0;
                m_set.clear();
            } else {
                m_child[slot] = uint16_t(m_nextCode++);
                m_set.push_back(slot);
            }
        }
        put(current);
    }
    put(endCode);
    flushBits();
}

GifWriter::GifWriter() = default;

GifWriter::~GifWriter()
{
    discard();
}

bool GifWriter::flushBuffer()
{
    // The file is unbuffered: a write that stops short (a full disk) is seen here.
    if (m_buffer.isEmpty())
        return true;
    // A write that stops short is repeated, so the one that fails tells why.
    qint64 done = 0;
    while (done < m_buffer.size()) {
        const qint64 n = m_file->write(m_buffer.constData() + done, m_buffer.size() - done);
        if (n <= 0)
            break;
        done += n;
    }
    const bool ok = done == m_buffer.size();
    m_buffer.clear();
    if (!ok && m_reason.isEmpty())
        m_reason = writeError(m_path, *m_file).message();
    return ok;
}

void GifWriter::flushIfFull()
{
    if (m_buffer.size() >= kFlushBytes && !flushBuffer())
        fail();
}

void GifWriter::fail()
{
    const QString reason = m_reason;
    discard();
    throw Error(reason);
}

void GifWriter::open(const QString &path, int width, int height, const std::vector<QRgb> &palette, int loopCount)
{
    discard();
    if (width < 1 || height < 1 || width > 65535 || height > 65535)
        throw Error(QStringLiteral("The picture size %1x%2 cannot be stored in a GIF file").arg(width).arg(height));
    if (palette.empty() || palette.size() > 256)
        throw Error(QStringLiteral("A GIF palette holds 1 to 256 colours"));
    m_file = std::make_unique<SaveFile>(path);
    m_buffer.clear();
    m_reason.clear();
    if (!m_file->open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        const QString reason = m_file->errorString();
        m_file.reset();
        throw cannotWrite(path, reason);
    }
    m_path = path;
    m_width = width;
    m_height = height;
    m_canvas.assign(size_t(width) * size_t(height), 0);
    m_pending = Pending{};
    m_first = true;
    m_written = 0;
    m_colors = int(palette.size());
    m_bits = 1;
    while ((1 << m_bits) < m_colors)
        ++m_bits;

    // Header, logical screen (a global map of 2^bits colours, 8 bits of colour
    // resolution) and the map itself, padded with black.
    m_buffer.append("GIF89a", 6);
    putLe16(m_buffer, width);
    putLe16(m_buffer, height);
    m_buffer.append(char(0x80 | (7 << 4) | (m_bits - 1)));
    m_buffer.append(char(0));  // background colour index
    m_buffer.append(char(0));  // pixel aspect ratio: none given
    for (int i = 0; i < (1 << m_bits); ++i) {
        const QRgb c = i < m_colors ? palette[size_t(i)] : qRgb(0, 0, 0);
        m_buffer.append(char(qRed(c))).append(char(qGreen(c))).append(char(qBlue(c)));
    }
    // The looping extension.
    m_buffer.append("\x21\xFF\x0B" "NETSCAPE2.0" "\x03\x01", 16);
    putLe16(m_buffer, loopCount & 0xFFFF);
    m_buffer.append(char(0));
    flushIfFull();
}

int GifWriter::unusedIndex(const std::array<bool, 256> &used) const
{
    // A padding entry of the map first: it is never a colour of the picture.
    const int mapSize = 1 << m_bits;
    for (int i = m_colors; i < mapSize; ++i)
        if (!used[size_t(i)])
            return i;
    for (int i = 0; i < m_colors; ++i)
        if (!used[size_t(i)])
            return i;
    return -1;
}

void GifWriter::addFrame(const uint8_t *indices, int delayCs, int transparentIndex)
{
    if (!m_file)
        throw Error(QStringLiteral("The GIF file is not open"));
    delayCs = std::clamp(delayCs, 0, 65535);
    const int w = m_width, h = m_height;
    if (m_first) {
        m_first = false;
        for (size_t i = 0; i < m_canvas.size(); ++i) // a transparent pixel shows the background, index 0
            m_canvas[i] = int(indices[i]) == transparentIndex ? 0 : indices[i];
        m_pending = Pending{true, QRect(0, 0, w, h), std::vector<uint8_t>(indices, indices + m_canvas.size()), delayCs,
                            transparentIndex};
        return;
    }
    // The rectangle whose picture changes, and the indices its changes take.
    int x0 = w, y0 = h, x1 = -1, y1 = -1;
    std::array<bool, 256> used{};
    for (int y = 0; y < h; ++y) {
        const uint8_t *row = indices + size_t(y) * size_t(w);
        const uint8_t *shown = m_canvas.data() + size_t(y) * size_t(w);
        int first = -1, last = -1;
        for (int x = 0; x < w; ++x) {
            if (row[x] != shown[x] && int(row[x]) != transparentIndex) {
                if (first < 0)
                    first = x;
                last = x;
                used[row[x]] = true;
            }
        }
        if (first >= 0) {
            x0 = std::min(x0, first);
            x1 = std::max(x1, last);
            y0 = std::min(y0, y);
            y1 = y;
        }
    }
    if (x1 < 0) { // nothing changes: the frame before stays up longer
        m_pending.delay = std::min(65535, m_pending.delay + delayCs);
        return;
    }
    writePending();
    // Inside the rectangle every pixel that keeps its picture is transparent: long
    // runs of one index, which LZW stores in few codes.
    const int clear = transparentIndex >= 0 ? transparentIndex : unusedIndex(used);
    const QRect rect(x0, y0, x1 - x0 + 1, y1 - y0 + 1);
    Pending next{true, rect, {}, delayCs, clear};
    next.pixels.resize(size_t(rect.width()) * size_t(rect.height()));
    uint8_t *out = next.pixels.data();
    for (int y = y0; y <= y1; ++y) {
        const uint8_t *row = indices + size_t(y) * size_t(w) + size_t(x0);
        uint8_t *shown = m_canvas.data() + size_t(y) * size_t(w) + size_t(x0);
        for (int x = 0; x < rect.width(); ++x) {
            const uint8_t v = row[x];
            const bool keeps = v == shown[x] || int(v) == transparentIndex;
            if (!keeps)
                shown[x] = v;
            *out++ = keeps && clear >= 0 ? uint8_t(clear) : shown[x];
        }
    }
    m_pending = std::move(next);
}

void GifWriter::writePending()
{
    if (!m_pending.valid)
        return;
    // Graphic control: "do not dispose", the delay and the transparent index.
    const bool transparent = m_pending.transparent >= 0;
    m_buffer.append("\x21\xF9\x04", 3);
    m_buffer.append(char((kDoNotDispose << 2) | (transparent ? 1 : 0)));
    putLe16(m_buffer, m_pending.delay);
    m_buffer.append(char(transparent ? m_pending.transparent : 0));
    m_buffer.append(char(0));
    // The image: its rectangle, no local map, not interlaced, then the LZW data.
    const QRect &r = m_pending.rect;
    m_buffer.append(char(0x2C));
    putLe16(m_buffer, r.x());
    putLe16(m_buffer, r.y());
    putLe16(m_buffer, r.width());
    putLe16(m_buffer, r.height());
    m_buffer.append(char(0));
    if (!m_lzw)
        m_lzw = std::make_unique<GifLzw>();
    m_lzw->encode(m_pending.pixels.data(), m_pending.pixels.size(), std::max(2, m_bits), m_buffer);
    m_pending.valid = false;
    m_pending.pixels.clear();
    ++m_written;
    flushIfFull();
}

void GifWriter::commit()
{
    if (!m_file)
        throw Error(QStringLiteral("The GIF file is not open"));
    writePending();
    m_buffer.append(char(0x3B)); // the trailer
    if (!flushBuffer())
        fail();
    const std::unique_ptr<SaveFile> file = std::move(m_file);
    commitSave(*file); // flushed, checked and synced before it replaces the target
}

void GifWriter::discard()
{
    if (m_file) {
        m_file->cancelWriting(); // the temporary file goes, the target stays
        m_file.reset();
    }
    m_buffer.clear();
    m_pending = Pending{};
}

// ---------------------------------------------------------------------------
// Pictures

GifAnimation::GifAnimation(const QString &path, int width, int height) : m_path(path), m_width(width), m_height(height)
{
}

const std::vector<QRgb> &GifAnimation::palette() const
{
    static const std::vector<QRgb> none;
    return m_map ? m_map->palette() : none;
}

void GifAnimation::addFrame(const QImage &frame, int delayCs, bool transparent)
{
    if (frame.width() != m_width || frame.height() != m_height)
        throw Error(QStringLiteral("A frame of %1x%2 does not fit a %3x%4 animation")
                        .arg(frame.width())
                        .arg(frame.height())
                        .arg(m_width)
                        .arg(m_height));
    if (!m_map) {
        // The palette of the first frame, without the colours none of its pixels takes.
        GifColorMap full(BuildGifPalette(frame));
        full.map(frame, m_indices);
        std::array<bool, 256> used{};
        for (uint8_t i : m_indices)
            used[i] = true;
        std::vector<QRgb> kept;
        std::array<uint8_t, 256> renumber{};
        for (size_t i = 0; i < full.palette().size(); ++i) {
            if (used[i]) {
                renumber[i] = uint8_t(kept.size());
                kept.push_back(full.palette()[i]);
            }
        }
        for (uint8_t &i : m_indices)
            i = renumber[i];
        m_map = std::make_unique<GifColorMap>(std::move(kept));
        m_writer.open(m_path, m_width, m_height, m_map->palette(), 0);
    } else {
        m_map->mapChanges(frame, m_before, m_indices);
    }
    m_before = frame;
    const int transparentIndex = transparent ? int(m_indices[size_t(m_height - 1) * size_t(m_width)]) : -1;
    m_writer.addFrame(m_indices.data(), delayCs, transparentIndex);
    ++m_frames;
}

} // namespace kv
