#pragma once
// The 169 numbered picture-change effects. Each effect draws one stage of a
// transition: before the call 'display' holds the old picture; the effect paints the
// part of 'next' that stage P (0..100) shows. At P = 100 the display equals 'next'.
// The numbers are what settings store, so the table order never changes.
#include <QImage>
#include <QRect>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

namespace kv {

inline constexpr int kTransitionCount = 169;

// Display name of effect n (1..169); "" outside the range.
QString transitionName(int n);

// The highest effect number shown under 'name' (a few names stand for two effects);
// 0 when no effect has that name.
int lastTransitionNamed(const QString &name);

// Progress-scaled extents of a W x H display at progress P: the longer side
// follows P, the other keeps the aspect ratio (MulDiv rounding).
void transitionExtents(int W, int H, int P, int &X, int &Y);

// Draws stage P of effect n. 'display' and 'next' are W x H, 32 bits per pixel.
// 'seed' fixes the pattern of the random effects for one whole run; use the same
// seed for every stage of a run. Effects outside 1..169 draw nothing.
void drawTransition(int n, QImage &display, const QImage &next, int W, int H, int X, int Y, int P,
                    uint32_t seed);

// One stage of a run as the shows draw it, without copying the whole old picture
// into the display first. 'display' holds the previous stage of the same run (or
// the old picture), 'changed' the part of it that may differ from 'old' (empty
// before the first stage; a display of another size or format starts again from
// 'old'). Afterwards the display is what drawTransition draws over a fresh copy of
// 'old', and 'changed' covers everything the stage wrote. The stages of a run
// keep the effect, seed, pictures and sizes and never go back in progress.
void drawTransitionStage(int n, QImage &display, const QImage &old, const QImage &next, int W, int H, int X, int Y,
                         int P, uint32_t seed, QRect &changed);

// Makes 'to' a copy of 'from' (pixels, size, format, resolution) for a run's
// display: into to's own pixels when it has from's size and format and nobody else
// holds them, else into new ones. Large pictures are copied in bands of rows side
// by side.
void copyTransitionPicture(QImage &to, const QImage &from);

// Draws with the plain copies from now on (true) or with the fast ones (false,
// the default): the plain ones copy row after row on the calling thread, and
// each piece of an effect in turn where the fast ones write a pixel once. Both
// give the same pixels; the plain drawing is kept as the reference.
void useReferenceTransitionCopies(bool plain);

// Whether the stages of effect n can be drawn over the previous stage as they
// are (drawTransitionStage then copies nothing of the old picture back).
bool transitionStagesBuildUp(int n);

// The effect numbers of a stored selection ("3,7,12"): entries that are not whole
// numbers from 1 to 169 are skipped; when none is usable the list is {1}.
// "nil" means every effect.
std::vector<int> parseTransitionList(const QString &text);

// The names a settings page lists for a stored selection ("21,36,3"): the names of
// the usable numbers (entries that are not whole numbers from 1 to 169 are skipped)
// in stored order, each name once (two effects share a name: 21 and 36, 28 and 37;
// names compare without regard to letter case). Empty for an empty or unusable text.
QStringList effectNamesFromText(const QString &text);

// The stored selection for listed names: for each name in order, the numbers of
// every effect of exactly that name in ascending order, each number written once,
// comma-separated. Unknown names add nothing.
QString effectTextFromNames(const QStringList &names);

// Number of stages after the first one: the run lasts 'durationMs' when every
// stage costs what the first one did ('firstStageMs', measured); 0 when the first
// stage alone took longer, or the duration is 0.
int transitionStepCount(int durationMs, int64_t firstStageMs);

// Progress of stage k (1..steps) of a run: k * 100 / steps, halves to even.
int transitionStageProgress(int k, int steps);

} // namespace kv
