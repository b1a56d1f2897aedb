// The tanh of the audio path: the exact tanh(x) rounded once to float, for every float, so its
// bits depend on no C library and no instruction set. |x| goes to double, where
// tanh(a) = E / (E + 2) with E = expm1(2a) = 2^k (1 + expm1(r)) - 1, r = 2a - k ln2 in
// [-ln2/2, ln2/2] and expm1(r) its series to r^13. That stays within 2^-51.3 of the exact value,
// fused or not, while no float's exact tanh comes nearer than 2^-50.28 (relative) to a midpoint
// between two floats, so rounding once to float is right on every input. The exhaustive check
// (bench/tanh-check) shows both and must be run again after any change here. Below 2^-13 the
// result is x itself (so -0 stays -0), from 9.5 on and at infinity it is +-1, and NaN passes.
// T is double or a SIMD batch of doubles; one value and a vector take the same operations in the
// same order.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace vezu::roundedtanh
{

/** tanh(x) rounds to x below this magnitude: x^3 / 3 is less than half an ulp of x. */
constexpr float tinyBelow = 0x1p-13f;
/** tanh(x) rounds to 1 from 13 ln2 / 2 (about 9.011) on; the evaluation stops a little further. */
constexpr float clampAt = 9.5f;

/** a * b + c, rounded once when fused. Fused doubles outside a file built for FMA go through the
    C runtime's fma: the right bits, more slowly. */
template <bool fused, class T> inline T multiplyAdd (T a, T b, T c) noexcept
{
    if constexpr (!fused)
        return a * b + c;
    else if constexpr (std::is_same_v<T, double>)
        return std::fma (a, b, c);
    else
        return fma (a, b, c); // the vector type's own, found through its namespace
}

/** The exponent step of k + 1023 + 1.5 * 2^52 (the bits of `shifted`): 2^k as a double. */
inline double powerOfTwoFrom (double shifted) noexcept
{
    uint64_t bits;
    std::memcpy (&bits, &shifted, sizeof bits);
    bits <<= 52;
    double result;
    std::memcpy (&result, &bits, sizeof result);
    return result;
}

/** tanh(a) for a in [0, clampAt]; powerOfTwo does powerOfTwoFrom's bit step for T. */
template <bool fused, class T, class PowerOfTwo> inline T evaluate (T a, PowerOfTwo&& powerOfTwo) noexcept
{
    constexpr double invLn2 = 1.4426950408889634;
    constexpr double ln2Hi = 6.93147180369123816490e-01; // trailing zeros: k * ln2Hi is exact
    constexpr double ln2Lo = 1.90821492927058770002e-10;
    constexpr double shifter = 0x1.8p52 + 1023.0;

    const T t = a + a;
    const T shifted = multiplyAdd<fused> (t, T (invLn2), T (shifter)); // rounds to k + shifter
    const T k = shifted - T (shifter);
    T r = multiplyAdd<fused> (k, T (-ln2Hi), t);
    r = multiplyAdd<fused> (k, T (-ln2Lo), r);
    const T r2 = r * r;

    // expm1(r) = r + r^2 (1/2! + r/3! + ... + r^11/13!), in pairs over r^2.
    T p = multiplyAdd<fused> (r, T (1.0 / 6227020800.0), T (1.0 / 479001600.0));
    p = multiplyAdd<fused> (p, r2, multiplyAdd<fused> (r, T (1.0 / 39916800.0), T (1.0 / 3628800.0)));
    p = multiplyAdd<fused> (p, r2, multiplyAdd<fused> (r, T (1.0 / 362880.0), T (1.0 / 40320.0)));
    p = multiplyAdd<fused> (p, r2, multiplyAdd<fused> (r, T (1.0 / 5040.0), T (1.0 / 720.0)));
    p = multiplyAdd<fused> (p, r2, multiplyAdd<fused> (r, T (1.0 / 120.0), T (1.0 / 24.0)));
    p = multiplyAdd<fused> (p, r2, multiplyAdd<fused> (r, T (1.0 / 6.0), T (0.5)));
    const T em = multiplyAdd<fused> (r2, p, r);

    // s * em is exact (s is a power of two), so fused or not, one rounding.
    const T s = powerOfTwo (shifted);
    const T e = s * em + (s - T (1.0));
    return e / (e + T (2.0));
}

/** One value, correctly rounded. */
template <bool fused = false> inline float tanh (float x) noexcept
{
    const float ax = std::fabs (x);

    if (!(ax >= tinyBelow)) // tiny, a signed zero or NaN
        return x;

    const double y = evaluate<fused> ((double) std::min (ax, clampAt), [] (double s) { return powerOfTwoFrom (s); });
    return std::copysign ((float) y, x);
}

} // namespace vezu::roundedtanh
