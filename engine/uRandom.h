#pragma once
// The program's one random number generator. Everything in the suite that needs
// random numbers draws from it; the ripple generator reseeds it from the clock
// when it prepares an animation, and tests seed it to get repeatable draws.
// Used on the GUI thread only.
#include <cstdint>

// Reseeds the generator from the clock in use (kv::clock(), so a test's FakeClock
// gives a repeatable seed).
void Randomize();
// Sets and reads the generator's state.
void SetRandSeed(uint32_t seed);
uint32_t GetRandSeed();
// A uniform integer in 0..range-1; 0 when range is 0 or negative.
int Random(int range);
// The same draw over the whole unsigned range (the span between any two ints fits):
// a uniform integer in 0..range-1, 0 when range is 0. For a range that is also a
// positive int it gives what Random gives.
uint32_t RandomBelow(uint32_t range);
// A uniform real in [0, 1).
double RandomFloat();
