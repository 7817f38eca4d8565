// The program's one random generator: seeded draws repeat, ranges hold, and the
// ripple generator reseeds it from the clock in use.
#include "engine/uKVProject.h"
#include "engine/uRandom.h"
#include "engine/uWaveGenerator.h"
#include "platform/core/Clock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

namespace {

std::vector<int> draws(uint32_t seed, int range, int n)
{
    SetRandSeed(seed);
    std::vector<int> out;
    for (int i = 0; i < n; ++i)
        out.push_back(Random(range));
    return out;
}

TEST(RandomGenerator, SeededDrawsRepeatAndStayInRange)
{
    EXPECT_EQ(draws(42, 1000, 50), draws(42, 1000, 50));
    EXPECT_NE(draws(42, 1000, 50), draws(43, 1000, 50));
    for (int range : {1, 2, 3, 7, 1000, 2147483647}) {
        std::set<int> seen;
        for (int v : draws(9, range, 4000)) {
            ASSERT_GE(v, 0);
            ASSERT_LT(v, range);
            seen.insert(v);
        }
        if (range <= 7) {
            EXPECT_EQ(static_cast<int>(seen.size()), range); // every value turns up
        }
    }
    SetRandSeed(1);
    EXPECT_EQ(Random(0), 0);
    EXPECT_EQ(Random(-5), 0);
    const double r = RandomFloat();
    EXPECT_TRUE(r >= 0.0 && r < 1.0);
}

TEST(RandomGenerator, DrawsBelowAnyUnsignedRange)
{
    // Ranges that an int holds draw as Random does.
    for (uint32_t range : {1u, 7u, 1000u, 2147483647u}) {
        SetRandSeed(11);
        std::vector<int> below;
        for (int i = 0; i < 50; ++i)
            below.push_back(static_cast<int>(RandomBelow(range)));
        EXPECT_EQ(below, draws(11, static_cast<int>(range), 50));
    }
    // The widest range reaches above the int range.
    SetRandSeed(3);
    uint32_t most = 0;
    for (int i = 0; i < 1000; ++i)
        most = std::max(most, RandomBelow(UINT32_MAX));
    EXPECT_GT(most, 4000000000u);
    EXPECT_EQ(RandomBelow(0), 0u);
}

TEST(RandomGenerator, PrepareReseedsFromTheClockInUse)
{
    kv::FakeClock clock;
    kv::setClock(&clock);
    TProject p;
    p.Picture = QImage(200, 20, QImage::Format_RGB32);
    p.Picture.fill(0xFF000000u);
    p.Mask = p.Picture.copy();
    for (TWaveParam &wp : p.WaveParams) {
        wp.Ripple = 360;
        wp.Distortion = 30;
    }
    TWaveGenerator a, b, c;
    for (TWaveGenerator *g : {&a, &b, &c})
        g->SetProject(&p);
    SetRandSeed(1);
    a.Prepare();
    SetRandSeed(2); // whatever came before, Prepare starts from the clock
    b.Prepare();
    EXPECT_EQ(a.ColumnOffsets, b.ColumnOffsets);
    clock.advance(1);
    c.Prepare();
    EXPECT_NE(a.ColumnOffsets, c.ColumnOffsets);
    for (int v : c.ColumnOffsets[2]) {
        ASSERT_GE(v, 0);
        ASSERT_LT(v, 30);
    }
    kv::setClock(nullptr);
}

} // namespace
