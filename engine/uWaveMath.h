#pragma once
// Small numeric helpers of the ripple generator and the weather overlays.
#include <cmath>
#include <cstdint>

// Real to integer, halves to the even neighbour, saturated to +-2^53 so that
// absurd values read from damaged files never overflow (NaN gives 0).
inline int64_t RoundSat(double value)
{
    constexpr double limit = 9007199254740992.0; // 2^53
    if (!(value == value))
        return 0;
    if (value > limit)
        return static_cast<int64_t>(limit);
    if (value < -limit)
        return -static_cast<int64_t>(limit);
    return static_cast<int64_t>(std::nearbyint(value)); // default rounding: ties to even
}

// The value clamped to lo..hi (lo <= hi).
inline int64_t ClampTo(int64_t v, int64_t lo, int64_t hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}
