// The numbered picture-change effects.
#include "platform/effects/Transitions.h"
#include "support/NoisePictures.h"

#include <QPainter>
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

// Rectangles in failure messages.
void PrintTo(const QRect &r, std::ostream *os)
{
    *os << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
}

namespace {

QImage pattern(int w, int h, uint32_t base)
{
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        auto *row = reinterpret_cast<uint32_t *>(img.scanLine(y));
        for (int x = 0; x < w; ++x)
            row[x] = 0xFF000000u | (base + uint32_t(x * 7 + y * 131) % 97);
    }
    return img;
}

double changedFraction(const QImage &a, const QImage &b)
{
    int64_t changed = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto *ra = reinterpret_cast<const uint32_t *>(a.constScanLine(y));
        const auto *rb = reinterpret_cast<const uint32_t *>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x)
            changed += ra[x] != rb[x];
    }
    return double(changed) / (int64_t(a.width()) * a.height());
}

// Names effect n and the picture size in a failure.
std::string effectAt(int n, QSize size)
{
    return QStringLiteral("effect %1 %2 at %3x%4")
        .arg(n)
        .arg(kv::transitionName(n))
        .arg(size.width())
        .arg(size.height())
        .toStdString();
}

QImage stage(int n, const QImage &old, const QImage &next, int P, uint32_t seed = 7)
{
    QImage display = old.copy();
    int X = 0, Y = 0;
    kv::transitionExtents(display.width(), display.height(), P, X, Y);
    kv::drawTransition(n, display, next, display.width(), display.height(), X, Y, P, seed);
    return display;
}

} // namespace

TEST(Transitions, NamesFollowTheFixedNumbering)
{
    EXPECT_EQ(kv::transitionName(1), "Fade");
    EXPECT_EQ(kv::transitionName(3), "Dissolve");
    EXPECT_EQ(kv::transitionName(21), "Expand from bottom");
    EXPECT_EQ(kv::transitionName(36), "Expand from bottom");
    EXPECT_EQ(kv::transitionName(28), kv::transitionName(37));
    EXPECT_EQ(kv::transitionName(100), "Criss Cross from left right and top");
    EXPECT_EQ(kv::transitionName(136), "Push and sqeeze down");
    EXPECT_EQ(kv::transitionName(169), "Random Bars Vertical");
    EXPECT_EQ(kv::transitionName(0), "");
    EXPECT_EQ(kv::transitionName(170), "");
}

TEST(Transitions, AShownNameStandsForItsHighestNumber)
{
    const struct {
        const char *name;
        int effect;
    } rows[] = {{"Fade", 1}, {"Expand from bottom", 36}, {"Random Bars Vertical", 169}, {"fade", 0}, {"", 0}};
    for (const auto &r : rows)
        EXPECT_EQ(kv::lastTransitionNamed(QString::fromLatin1(r.name)), r.effect) << r.name;
    EXPECT_EQ(kv::lastTransitionNamed(kv::transitionName(28)), 37);
}

TEST(Transitions, ExtentsAndStageProgress)
{
    struct Row {
        int W, H, P, X, Y;
    } rows[] = {{800, 600, 50, 400, 300}, {600, 800, 50, 300, 400}, {800, 600, 0, 0, 0},
                {800, 600, 100, 800, 600}, {1, 1, 50, 1, 1},         {1920, 1080, 33, 634, 357}};
    for (const Row &r : rows) {
        int X = -1, Y = -1;
        kv::transitionExtents(r.W, r.H, r.P, X, Y);
        EXPECT_EQ(X, r.X) << r.W << "x" << r.H << " P" << r.P;
        EXPECT_EQ(Y, r.Y) << r.W << "x" << r.H << " P" << r.P;
    }
    std::vector<int> eight;
    for (int k = 1; k <= 8; ++k)
        eight.push_back(kv::transitionStageProgress(k, 8));
    EXPECT_EQ(eight, (std::vector<int>{12, 25, 38, 50, 62, 75, 88, 100}));
    EXPECT_EQ(kv::transitionStageProgress(1, 3), 33);
    EXPECT_EQ(kv::transitionStageProgress(2, 3), 67);
    EXPECT_EQ(kv::transitionStageProgress(3, 3), 100);

    struct Steps {
        int duration;
        int64_t firstStage;
        int expected;
    } steps[] = {{2000, 19, 100}, {2000, 0, 2000}, {0, 5, 0}, {100, 150, 0}, {100, 99, 1}, {1000, 32, 30}};
    for (const Steps &r : steps)
        EXPECT_EQ(kv::transitionStepCount(r.duration, r.firstStage), r.expected) << r.duration << " " << r.firstStage;
}

TEST(Transitions, ListParsingSkipsInvalidEntries)
{
    EXPECT_EQ(kv::parseTransitionList("3,7, 12"), (std::vector<int>{3, 7, 12}));
    EXPECT_EQ(kv::parseTransitionList("0,170,-1,x,2.5,,5"), (std::vector<int>{5}));
    EXPECT_EQ(kv::parseTransitionList(""), (std::vector<int>{1}));
    EXPECT_EQ(kv::parseTransitionList("junk"), (std::vector<int>{1}));
    EXPECT_EQ(kv::parseTransitionList("nil").size(), 169u);
}

// Every effect at every size: ends on the new picture, starts (almost) on the old
// one, shows something in between, and never writes outside the bitmap (the
// sanitizer build checks the last point). The effects are split into blocks so
// the blocks run side by side.
class EveryEffect : public ::testing::TestWithParam<int> {};

TEST_P(EveryEffect, RunsFromOldToNewAtAnySize)
{
    const QSize sizes[] = {{1, 1}, {2, 3}, {7, 5}, {191, 143}, {320, 480}, {1920, 1080}};
    for (const QSize &sz : sizes) {
        const QImage old = pattern(sz.width(), sz.height(), 0x102030);
        const QImage next = pattern(sz.width(), sz.height(), 0xA0C0E0);
        const bool large = sz.width() > 1000;
        for (int n = GetParam(); n < GetParam() + 13; ++n) {
            SCOPED_TRACE(effectAt(n, sz));
            for (int P : large ? std::vector<int>{50} : std::vector<int>{1, 13, 50, 87, 99})
                ASSERT_EQ(stage(n, old, next, P).size(), sz);
            EXPECT_TRUE(stage(n, old, next, 100) == next);
            if (sz.width() >= 100 && !large) {
                EXPECT_LE(changedFraction(stage(n, old, next, 0), old), 0.02);
                EXPECT_GT(changedFraction(stage(n, old, next, 50), old), 0.05);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Transitions, EveryEffect, ::testing::Range(1, 170, 13));

TEST(Transitions, RandomPatternsHoldForOneRunAndDifferBetweenRuns)
{
    const QImage old = pattern(64, 36, 0x102030);
    const QImage next = pattern(64, 36, 0xA0C0E0);
    for (int n : {3, 68, 120, 129, 144, 152, 164, 168}) {
        EXPECT_EQ(stage(n, old, next, 40, 11), stage(n, old, next, 40, 11)) << n;
        // what appeared at 40 % is still there at 60 % within the same run
        const QImage a = stage(n, old, next, 40, 11), b = stage(n, old, next, 60, 11);
        int lost = 0;
        for (int y = 0; y < 36; ++y)
            for (int x = 0; x < 64; ++x)
                lost += a.pixel(x, y) == next.pixel(x, y) && b.pixel(x, y) != next.pixel(x, y);
        EXPECT_EQ(lost, 0) << n;
    }
    EXPECT_NE(stage(3, old, next, 50, 1), stage(3, old, next, 50, 2));
}

TEST(Transitions, OutOfRangeEffectsDrawNothing)
{
    const QImage old = pattern(16, 16, 0x102030);
    const QImage next = pattern(16, 16, 0xA0C0E0);
    EXPECT_EQ(stage(0, old, next, 50), old);
    EXPECT_EQ(stage(170, old, next, 100), old);
}

namespace {

QImage noise(int w, int h, uint32_t seed)
{
    return kvtest::noisePicture(w, h, seed);
}

// The progress of every stage of a run of 'steps' stages after the first.
std::vector<int> runProgress(int steps)
{
    std::vector<int> out{0};
    for (int k = 1; k <= steps; ++k)
        out.push_back(kv::transitionStageProgress(k, steps));
    return out;
}

} // namespace

// A run drawn stage after stage into one display, copying back only what the
// previous stage changed (or nothing, for the effects whose stages build up),
// shows at every stage exactly what the stage shows over a fresh copy of the old
// picture. Runs also where the shown stage is kept by its viewer, which shares the
// display's pixels.
class EveryEffectRun : public ::testing::TestWithParam<int> {};

TEST_P(EveryEffectRun, StagesOverThePreviousStageEqualStagesOverTheOldPicture)
{
    struct Case {
        QSize size;
        std::vector<int> steps;
    };
    const Case cases[] = {{{37, 23}, {1, 3, 8, 25}},
                          {{64, 48}, {1, 3, 8, 25}},
                          {{23, 41}, {1, 3, 8, 25}},
                          {{191, 143}, {1, 3, 8, 25}},
                          {{720, 1280}, {4}},
                          {{1920, 1080}, {5}}};
    for (const Case &c : cases) {
        const QSize sz = c.size;
        const QImage old = noise(sz.width(), sz.height(), 1);
        const QImage next = noise(sz.width(), sz.height(), 2);
        for (int n = GetParam(); n < std::min(GetParam() + 13, kv::kTransitionCount + 1); ++n)
            for (const int steps : c.steps)
                for (const uint32_t seed : {7u, 123456u}) {
                    if (sz.width() > 500 && seed != 7u)
                        continue; // the large sizes once
                    SCOPED_TRACE(QStringLiteral("effect %1 %2 at %3x%4, %5 steps, seed %6")
                                     .arg(n)
                                     .arg(kv::transitionName(n))
                                     .arg(sz.width())
                                     .arg(sz.height())
                                     .arg(steps)
                                     .arg(seed)
                                     .toStdString());
                    const bool keepShown = seed == 7u;
                    QImage display = old.copy();
                    QImage shown;
                    QRect changed;
                    for (const int P : runProgress(steps)) {
                        int X = 0, Y = 0;
                        kv::transitionExtents(sz.width(), sz.height(), P, X, Y);
                        kv::drawTransitionStage(n, display, old, next, sz.width(), sz.height(), X, Y, P, seed,
                                                changed);
                        ASSERT_TRUE(display == stage(n, old, next, P, seed)) << "at " << P;
                        if (keepShown)
                            shown = display;
                    }
                }
    }
}

INSTANTIATE_TEST_SUITE_P(Transitions, EveryEffectRun, ::testing::Range(1, 170, 13));

// Large pictures are copied in bands of rows side by side with streaming stores,
// and the build-ups write each pixel of a stage once; the plain drawing copies
// row after row and piece after piece. Both give the same pixels and report the
// same changed part, over a fresh copy of the old picture and stage after stage
// into two displays in turn (a viewer keeps the stage it was shown), at a size
// whose copies stream (4 megapixels) and one whose scaling goes in bands, both
// with rows that start anywhere in a 64-byte line.
class EveryEffectFastCopies : public ::testing::TestWithParam<int> {};

namespace {

// Turns the plain drawing on while it lives.
struct PlainDrawing {
    PlainDrawing() { kv::useReferenceTransitionCopies(true); }
    ~PlainDrawing() { kv::useReferenceTransitionCopies(false); }
    PlainDrawing(const PlainDrawing &) = delete;
    PlainDrawing &operator=(const PlainDrawing &) = delete;
};

struct RunStage {
    QImage shown;
    QRect changed;
};

std::vector<RunStage> runInTwoDisplays(int n, const QImage &old, const QImage &next, int steps, uint32_t seed)
{
    std::vector<RunStage> out;
    QImage displays[2] = {old.copy(), old.copy()};
    QRect changed[2];
    int k = 0;
    for (const int P : runProgress(steps)) {
        int X = 0, Y = 0;
        kv::transitionExtents(old.width(), old.height(), P, X, Y);
        QImage &display = displays[k % 2];
        kv::drawTransitionStage(n, display, old, next, old.width(), old.height(), X, Y, P, seed, changed[k % 2]);
        out.push_back({display.copy(), changed[k % 2]});
        ++k;
    }
    return out;
}

} // namespace

TEST_P(EveryEffectFastCopies, EqualThePlainCopies)
{
    for (const QSize sz : {QSize(2563, 1700), QSize(719, 1601)}) {
        const QImage old = noise(sz.width(), sz.height(), 8);
        const QImage next = noise(sz.width(), sz.height(), 9);
        for (int n = GetParam(); n < std::min(GetParam() + 13, kv::kTransitionCount + 1); ++n) {
            SCOPED_TRACE(effectAt(n, sz));
            for (const int P : {1, 37, 71, 98}) {
                const QImage fast = stage(n, old, next, P, 5);
                const PlainDrawing plainOn;
                ASSERT_TRUE(fast == stage(n, old, next, P, 5)) << "at " << P;
            }
            const auto fast = runInTwoDisplays(n, old, next, 6, 5);
            const auto plain = [&] {
                const PlainDrawing plainOn;
                return runInTwoDisplays(n, old, next, 6, 5);
            }();
            ASSERT_EQ(fast.size(), plain.size());
            for (size_t k = 0; k < fast.size(); ++k) {
                ASSERT_TRUE(fast[k].shown == plain[k].shown) << "stage " << k;
                ASSERT_EQ(fast[k].changed, plain[k].changed) << "stage " << k;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Transitions, EveryEffectFastCopies, ::testing::Range(1, 170, 13));

TEST(Transitions, StageOfAnotherSizeStartsFromTheOldPicture)
{
    const QImage old = noise(40, 30, 1), next = noise(40, 30, 2);
    for (const QImage &start : {QImage(), noise(10, 10, 3), noise(40, 30, 4).convertToFormat(QImage::Format_ARGB32)}) {
        QImage display = start;
        QRect changed(0, 0, 5, 5);
        int X = 0, Y = 0;
        kv::transitionExtents(40, 30, 40, X, Y);
        kv::drawTransitionStage(8, display, old, next, 40, 30, X, Y, 40, 7, changed);
        EXPECT_TRUE(display == stage(8, old, next, 40));
        EXPECT_FALSE(changed.isEmpty());
    }
}

// Lists the effects whose stages build up (run by hand with
// --gtest_also_run_disabled_tests when effects change).
TEST(Transitions, DISABLED_ListEffectsWhoseStagesBuildUp)
{
    std::string list;
    for (int n = 1; n <= kv::kTransitionCount; ++n) {
        bool same = true;
        for (const QSize sz : {QSize(37, 23), QSize(64, 48), QSize(23, 41), QSize(191, 143), QSize(400, 300)})
            for (const int steps : {1, 3, 8, 25, 60})
                for (const uint32_t seed : {7u, 123456u, 99u}) {
                    const QImage old = noise(sz.width(), sz.height(), 1);
                    const QImage next = noise(sz.width(), sz.height(), 2);
                    QImage display = old.copy();
                    for (const int P : runProgress(steps)) {
                        QRect changed; // nothing copied back
                        int X = 0, Y = 0;
                        kv::transitionExtents(sz.width(), sz.height(), P, X, Y);
                        kv::drawTransitionStage(n, display, old, next, sz.width(), sz.height(), X, Y, P, seed,
                                                changed);
                        same = same && display == stage(n, old, next, P, seed);
                    }
                }
        if (same)
            list += std::to_string(n) + ", ";
    }
    std::printf("%s\n", list.c_str());
}

// Fade mixes every byte of the two pictures as (old * (256 - k) + new * k) >> 8
// with k = P * 256 / 100 rounded: at every P, at widths whose rows start at any
// offset from a 16-byte boundary and end with a part of a block, drawn over a
// copy of the old picture and over the previous stage of a run.
TEST(Transitions, FadeMixesEveryByteAtEveryProgress)
{
    for (const QSize sz : {QSize(1, 1), QSize(5, 3), QSize(37, 23), QSize(1283, 997)}) {
        const QImage old = noise(sz.width(), sz.height(), 3);
        const QImage next = noise(sz.width(), sz.height(), 4);
        QImage display = old.copy();
        QRect changed;
        for (int P = 0; P <= 100; ++P) {
            SCOPED_TRACE(QStringLiteral("%1x%2 at %3").arg(sz.width()).arg(sz.height()).arg(P).toStdString());
            const int k = int(std::lround(P * 256 / 100.0));
            QImage want(sz, QImage::Format_RGB32);
            for (int y = 0; y < sz.height(); ++y)
                for (int x = 0; x < sz.width() * 4; ++x)
                    want.scanLine(y)[x] =
                        uint8_t((old.constScanLine(y)[x] * (256 - k) + next.constScanLine(y)[x] * k) >> 8);
            ASSERT_TRUE(stage(1, old, next, P) == want);
            int X = 0, Y = 0;
            kv::transitionExtents(sz.width(), sz.height(), P, X, Y);
            kv::drawTransitionStage(1, display, old, next, sz.width(), sz.height(), X, Y, P, 7, changed);
            ASSERT_TRUE(display == want);
        }
    }
}

// The pivots turn the new picture about a corner of the display; they are drawn
// in strips of columns side by side. Every pixel equals what one painter turning
// the picture over the whole display gives, at every progress, at sizes drawn in
// one strip and in many (the two largest at every ninth progress, to keep the
// test short).
TEST(Transitions, PivotsEqualOnePainterOverTheWholeDisplay)
{
    struct Pivot {
        int corner; // 0 top left, 1 bottom left, 2 top right, 3 bottom right
        const char *name;
    };
    const Pivot pivots[] = {{0, "Pivot from top left"},
                            {1, "Pivot from bottom left"},
                            {2, "Pivot from top right"},
                            {3, "Pivot from bottom right"}};
    for (const QSize sz : {QSize(37, 23), QSize(191, 143), QSize(1283, 997), QSize(1920, 1080), QSize(3840, 2160)}) {
        const int every = sz.width() > 1500 ? 9 : 1;
        const QImage old = noise(sz.width(), sz.height(), 5);
        const QImage next = noise(sz.width(), sz.height(), 6);
        for (const Pivot &pv : pivots) {
            const int n = kv::lastTransitionNamed(QString::fromLatin1(pv.name));
            ASSERT_GT(n, 0) << pv.name;
            for (int P = 0; P <= 100; P = P == 100 ? 101 : std::min(100, P + every)) {
                SCOPED_TRACE(QStringLiteral("%1 at %2x%3, P %4")
                                 .arg(QString::fromLatin1(pv.name))
                                 .arg(sz.width())
                                 .arg(sz.height())
                                 .arg(P)
                                 .toStdString());
                QImage want = old.copy();
                {
                    const QPointF at((pv.corner >= 2) ? sz.width() : 0, (pv.corner % 2) ? sz.height() : 0);
                    const double sign = (pv.corner == 0 || pv.corner == 3) ? -1.0 : 1.0;
                    QPainter g(&want);
                    g.translate(at);
                    g.rotate(sign * (1.0 - P / 100.0) * 90.0);
                    g.translate(-at);
                    g.drawImage(0, 0, next);
                }
                ASSERT_TRUE(stage(n, old, next, P) == want);
            }
        }
    }
}
