#pragma once
// Drawing kit of the sample generator: noise, colour arithmetic, and the scene
// canvas that keeps the picture and its water-area mask in step.
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPointF>
#include <cstdint>
#include <functional>
#include <random>
#include <vector>

namespace samplegen {

inline constexpr int kWidth = 1920;
inline constexpr int kHeight = 1080;

// ---- colour ---------------------------------------------------------------

struct C3 {
    float r = 0, g = 0, b = 0;
};
C3 rgb(uint32_t hex);
C3 mix(const C3 &a, const C3 &b, float t);
C3 scale(const C3 &a, float k);
C3 add(const C3 &a, const C3 &b);
QRgb toRgb(const C3 &c);
C3 fromRgb(QRgb p);
QColor qcol(const C3 &c, int alpha = 255);
QColor qcol(uint32_t hex, int alpha = 255);

float clamp01(float v);
float smoothstep(float e0, float e1, float x);

// ---- noise ----------------------------------------------------------------

// Smooth value noise in [0, 1], deterministic for a seed.
class Noise {
public:
    explicit Noise(uint32_t seed) : m_seed(seed) {}
    float at(float x, float y) const;
    float at1(float x) const { return at(x, 0.5f); }
    // Fractal sum of octaves, normalised to [0, 1].
    float fbm(float x, float y, int octaves, float lacunarity = 2.0f, float gain = 0.5f) const;
    float fbm1(float x, int octaves) const { return fbm(x, 17.25f, octaves); }

private:
    float lattice(int x, int y) const;
    uint32_t m_seed;
};

// A ridge line: for every column, the row where the land begins.
std::vector<float> ridgeLine(const Noise &n, float baseY, float amplitude, float featureWidth,
                             int octaves, float sharpness = 0.0f);

// ---- canvas -----------------------------------------------------------------

class Canvas {
public:
    Canvas();
    QImage pic;  // RGB32 picture
    QImage mask; // RGB32 area mask: MaskColors values, else black

    // Coverage of a path, 0..255 per pixel (anti-aliased).
    QImage coverage(const QPainterPath &path) const;
    // Calls f for every pixel the path covers; f returns the new colour, which is
    // blended with the old one by the coverage.
    void shadePath(const QPainterPath &path, const std::function<C3(int x, int y, C3 old)> &f);
    // Same over a whole rectangle of rows [y0, y1).
    void shadeRows(int y0, int y1, const std::function<C3(int x, int y, C3 old)> &f);

    // Marks the path as water area 1..4 in the mask (exact, not anti-aliased).
    void markWater(const QPainterPath &path, int area);
    // Something solid drawn over water: clears the mask under it.
    void occlude(const QPainterPath &path);
    // Paints on the picture and clears the mask under the painted shape.
    void fillSolid(const QPainterPath &path, const QBrush &brush);
};

// A painter on the picture with anti-aliasing on.
class PicPainter : public QPainter {
public:
    explicit PicPainter(Canvas &c);
};

// ---- scene elements --------------------------------------------------------

struct SkyStop {
    float at;
    uint32_t color;
};
void sky(Canvas &c, const std::vector<SkyStop> &stops, int bottom);
void glow(Canvas &c, QPointF centre, float radius, C3 color, float strength);
void disc(Canvas &c, QPointF centre, float radius, C3 inner, C3 outer);
void stars(Canvas &c, std::mt19937 &rng, int count, int bottom);
// A heap of cumulus puffs around 'at', lit from above.
void cumulus(Canvas &c, std::mt19937 &rng, QPointF at, float size, C3 lit, C3 shade, int alpha = 255);
// Long thin evening clouds.
void streakCloud(Canvas &c, std::mt19937 &rng, QPointF at, float length, float thickness, C3 top, C3 bottom,
                 int alpha);

struct MountainStyle {
    C3 lit, shade;       // rock in light and in shadow
    C3 haze;             // colour of the air in front of the layer
    float hazeTop = 0;   // haze amount at the ridge
    float hazeBottom = 0; // and at the bottom of the layer
    float sunFromLeft = 1; // +1 light from the left, -1 from the right
    float snowLine = -1; // rows above which snow lies (negative: none)
    float snowRagged = 60;
    C3 snowLit = {250, 250, 255}, snowShade = {170, 185, 215};
    float texture = 0.25f; // strength of the rocky texture
    uint32_t seed = 1;
};
// Fills from the ridge line down to 'bottom' with a shaded, textured mountain range.
void mountains(Canvas &c, const std::vector<float> &ridge, int bottom, const MountainStyle &style);

struct ForestStyle {
    C3 lit, shade;
    float minH = 20, maxH = 60; // tree heights
    float spacing = 8;
    float snow = 0; // 0..1 snow on the branches
    C3 snowShade = {175, 190, 215}, snowLit = {250, 250, 255};
    float sunFromLeft = 1;
    int alpha = 255;
};
// A band of conifers standing on the given ground line (one value per column).
void conifers(Canvas &c, std::mt19937 &rng, const std::vector<float> &ground, float x0, float x1,
              const ForestStyle &style);
void conifer(Canvas &c, std::mt19937 &rng, QPointF base, float height, const ForestStyle &style);
// A broad-leaved tree; crown colours from dark to light.
void leafTree(Canvas &c, std::mt19937 &rng, QPointF base, float height, const std::vector<C3> &crown,
              C3 trunk, float sunFromLeft = 1);
void rock(Canvas &c, std::mt19937 &rng, QPointF centre, float w, float h, C3 lit, C3 shade, float sunFromLeft = 1,
          C3 cap = {-1, 0, 0});
void grassTufts(Canvas &c, std::mt19937 &rng, QRectF area, int count, float height, C3 dark, C3 light);

// The land above 'horizon' mirrored into the rows below it, as still water shows
// it: darkened, tinted towards 'water', a little blurred and broken by ripples.
struct WaterStyle {
    C3 deep;                 // colour of the water itself
    float reflectTop = 0.85f; // share of the reflection at the far shore
    float reflectBottom = 0.45f;
    float darken = 0.82f;
    float wobble = 3.0f;     // sideways break-up of the reflection in pixels
    float rippleLines = 0.5f; // strength of the lighter ripple lines
    C3 rippleColor = {200, 215, 230};
    // Height of the ripple bands and of the wobble's steps: 1 gives fine lines a
    // pixel or two high, as on a wide lake seen from afar; larger values give the
    // broader, softer bands of a small pond seen close up.
    float bandHeight = 1.0f;
    uint32_t seed = 7;
};
void reflectWater(Canvas &c, const QPainterPath &water, int horizon, const WaterStyle &style);
// Something standing in the water (a bridge, a jetty) mirrored about its own water
// line, the line through 'a' and 'b', into the water below it. 'layer' holds the
// thing alone on a transparent ground (picture-sized, premultiplied ARGB). It is
// mixed in as reflectWater mixes the land, with the same style and horizon, so the
// two reflections match.
void reflectObject(Canvas &c, const QImage &layer, const QPainterPath &water, int horizon, QPointF a, QPointF b,
                   const WaterStyle &style);
// A bright glitter path on the water below a light at column x.
void glitter(Canvas &c, std::mt19937 &rng, const QPainterPath &water, float x, int horizon, float width, C3 color,
             int count);

// Falling water inside the path: vertical streaks, foam and dark edges.
struct FallStyle {
    C3 light = {240, 246, 250}, dark = {92, 120, 132};
    float streakScale = 0.10f;
    uint32_t seed = 11;
};
void fallingWater(Canvas &c, const QPainterPath &fall, const FallStyle &style);
// A sheet of falling water from the lip (x0..x1 at y0) to the foot (bottom edge
// from xb0..xb1 at y1), with ragged sides.
QPainterPath fallShape(float x0, float x1, float y0, float xb0, float xb1, float y1, uint32_t seed, float ragged = 6);
// White foam and mist spread around a point (drawn over water, mask untouched).
void foam(Canvas &c, std::mt19937 &rng, QPointF centre, float w, float h, int count);

// A closed path through the points, rounded with quadratic curves.
QPainterPath smoothClosed(const std::vector<QPointF> &pts);
// A band from the line y = f(x) down to 'bottom' over all columns.
QPainterPath belowLine(const std::vector<float> &line, float bottom);

} // namespace samplegen
