// The tanh the shapers use: x P(x^2) / Q(x^2) on x clamped to +-9, a rational fitted for the
// smallest absolute error. In float it stays within 3.4e-7 of the true value over the whole line
// (the promise is 1e-6 of full scale), keeps the relative error of tiny inputs, gives +-1 for
// infinities and lets NaN through. One value and a vector of them take the same operations in
// the same order, so both round alike. The fused form rounds each multiply-add once: other bits,
// the same bound, fewer operations where the processor fuses them.
#pragma once

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace vezu::rationaltanh
{

constexpr float clampAt = 9.0f;

/** a * b + c, rounded once when fused. Fused floats outside a file built for FMA go through the
    C runtime's fma: the right bits, slowly (tests only). */
template <bool fused, class T> inline T multiplyAdd (T a, T b, T c) noexcept
{
    if constexpr (!fused)
        return a * b + c;
    else if constexpr (std::is_same_v<T, float>)
        return std::fma (a, b, c);
    else
        return fma (a, b, c); // the SIMD batch's own, found through its namespace
}

/** Evaluated on the clamped input; T is float or a SIMD batch of floats. */
template <bool fused = false, class T> inline T evaluate (T clamped) noexcept
{
    const T t = clamped * clamped;

    T p (-8.2935812550321921e-14f);
    p = multiplyAdd<fused> (p, t, T (5.1935895598634649e-11f));
    p = multiplyAdd<fused> (p, t, T (-2.0031456060326365e-08f));
    p = multiplyAdd<fused> (p, t, T (1.1102298939226846e-05f));
    p = multiplyAdd<fused> (p, t, T (0.0030987004487105163f));
    p = multiplyAdd<fused> (p, t, T (0.13079205199892122f));
    p = multiplyAdd<fused> (p, t, T (0.9999999689848938f));

    T q (0.00025386679303147152f);
    q = multiplyAdd<fused> (q, t, T (0.024473945968175244f));
    q = multiplyAdd<fused> (q, t, T (0.46412525470122099f));
    q = multiplyAdd<fused> (q, t, T (1.0f));

    return clamped * p / q;
}

/** One value; a NaN stays NaN (std::max and std::min hand their first argument back). */
template <bool fused = false> inline float tanh (float x) noexcept
{
    return evaluate<fused> (std::min (std::max (x, -clampAt), clampAt));
}

} // namespace vezu::rationaltanh
