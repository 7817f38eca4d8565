#include "engine/uRandom.h"

#include "platform/core/Clock.h"

namespace {

uint32_t g_seed = 0;

// One step of a 32-bit linear congruential generator (full period 2^32).
uint32_t nextState()
{
    g_seed = g_seed * 0x08088405u + 1u;
    return g_seed;
}

} // namespace

void Randomize()
{
    kv::Clock &c = kv::clock();
    const uint64_t ms = static_cast<uint64_t>(c.now().toMSecsSinceEpoch());
    const uint64_t tick = static_cast<uint64_t>(c.tickMs());
    const uint64_t mixed = ms ^ (tick * 0x9E3779B97F4A7C15ull);
    g_seed = static_cast<uint32_t>(mixed ^ (mixed >> 32));
}

void SetRandSeed(uint32_t seed)
{
    g_seed = seed;
}

uint32_t GetRandSeed()
{
    return g_seed;
}

uint32_t RandomBelow(uint32_t range)
{
    const uint32_t r = nextState();
    // The high bits of the state are the well-mixed ones: scale them into the range.
    return static_cast<uint32_t>((static_cast<uint64_t>(r) * range) >> 32);
}

int Random(int range)
{
    return static_cast<int>(RandomBelow(range <= 0 ? 0u : static_cast<uint32_t>(range)));
}

double RandomFloat()
{
    return static_cast<double>(nextState()) / 4294967296.0;
}
