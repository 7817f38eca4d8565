#pragma once
// Number conversions with the rounding rules the file formats depend on.
#include <QString>
#include <cstdint>

namespace kv {

// Real to integer, halves to the even neighbour (2.5 -> 2, 3.5 -> 4, -2.5 -> -2).
int roundHalfEven(double value);
int64_t roundHalfEven64(double value);

// a * b / c computed in 64 bits, rounded with halves away from zero.
// Returns -1 when c is 0 or the result does not fit in 32 bits.
int mulDiv(int a, int b, int c);

// Integer text as the suite's settings files hold it: optional sign, then decimal
// digits or '$' / '0x' followed by hex digits; surrounding blanks allowed.
// Anything else (empty, junk, out of 32-bit range) gives 'ok' false.
int parseInt(const QString &text, bool *ok);
int strToIntDef(const QString &text, int defaultValue);

} // namespace kv
