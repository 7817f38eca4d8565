/*
 * Rounds reals, scales integers through a 64-bit product and parses integer text. strToIntDef()
 * turns any failure of parseInt() into the caller's default.
 */
#include "platform/core/Numeric.h"

#include <cmath>
#include <limits>

namespace kv {

int64_t roundHalfEven64(double value)
{
    return static_cast<int64_t>(std::nearbyint(value)); // default FE_TONEAREST: ties to even
}

int roundHalfEven(double value)
{
    return static_cast<int>(roundHalfEven64(value));
}

int mulDiv(int a, int b, int c)
{
    // -1 can also be a true result, so a caller cannot tell failure from it by the value alone.
    if (c == 0)
        return -1;
    const int64_t num = static_cast<int64_t>(a) * b;
    int64_t q = num / c;
    // For 7 * 1 / 2, q is 3 and r is 1; 2 >= 2 moves q to 4. For -7 it goes from -3 to -4.
    const int64_t r = num % c;
    // halves away from zero: compare twice the remainder with the divisor
    if (2 * std::llabs(r) >= std::llabs(static_cast<int64_t>(c)))
        q += ((num < 0) != (c < 0)) ? -1 : 1;
    if (q > std::numeric_limits<int>::max() || q < std::numeric_limits<int>::min())
        return -1;
    return static_cast<int>(q);
}

int parseInt(const QString &text, bool *ok)
{
    *ok = false;
    const QString s = text.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == u'-' || s[i] == u'+')) {
        negative = s[i] == u'-';
        ++i;
    }
    int base = 10;
    if (i < s.size() && s[i] == u'$') {
        base = 16;
        ++i;
    } else if (i + 1 < s.size() && s[i] == u'0' && (s[i + 1] == u'x' || s[i + 1] == u'X')) {
        base = 16;
        i += 2;
    }
    // A sign or prefix with no digits after it, such as "-" or "0x", fails.
    if (i >= s.size())
        return 0;
    int64_t v = 0;
    for (; i < s.size(); ++i) {
        const int d = QChar(s[i]).isDigit() && s[i].unicode() < 128 ? s[i].unicode() - '0'
                      : (base == 16 && s[i].toLower() >= u'a' && s[i].toLower() <= u'f')
                          ? s[i].toLower().unicode() - 'a' + 10
                          : -1;
        if (d < 0 || d >= base)
            return 0;
        v = v * base + d;
        // Tested at each digit, so a long run of digits cannot overflow 'v'.
        if (v > 0xFFFFFFFFLL)
            return 0;
    }
    if (base == 16) {
        // hex text covers the full 32-bit pattern, as the platform reads it
        if (v > 0xFFFFFFFFLL)
            return 0;
        // "$FFFFFFFF" gives -1, while the same number in decimal, 4294967295, fails the range test
        // below.
        int32_t bits = static_cast<int32_t>(static_cast<uint32_t>(v));
        *ok = true;
        return negative ? -bits : bits;
    }
    if (negative)
        v = -v;
    // Tested after the sign is applied, so -2147483648 is accepted and 2147483648 is not.
    if (v > std::numeric_limits<int>::max() || v < std::numeric_limits<int>::min())
        return 0;
    *ok = true;
    return static_cast<int>(v);
}

int strToIntDef(const QString &text, int defaultValue)
{
    bool ok = false;
    const int v = parseInt(text, &ok);
    return ok ? v : defaultValue;
}

} // namespace kv
