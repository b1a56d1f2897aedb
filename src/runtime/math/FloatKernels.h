// In-place float kernels for per-sample work: scaled logarithm, exponential, the skewed range
// mapping and the audio path's tanh. One variant per x86 instruction-set level, chosen at run time.
#pragma once

#include <utility>

namespace vezu
{

/** Every kernel runs on the audio thread: in place, no allocation, no lock.

    Elements that do not fill a whole vector go through the same vector code (padded in a
    stack buffer), so an element's result does not depend on its position in the block or on
    the block length.
*/
struct FloatKernels
{
    /** (start, end); end may lie below start. */
    using Range = std::pair<float, float>;

    enum class Variant
    {
        Scalar,  ///< standard library functions, one by one
        Sse2,    ///< 4 lanes; also used for SSE3 and SSSE3
        Sse41,   ///< 4 lanes with hardware rounding and blend; also used for SSE4.2
        Avx,     ///< 8 lanes
        Avx2Fma, ///< 8 lanes with fused multiply-add
        Avx512   ///< AVX-512 with DQ: a tanh of 16 lanes; the other kernels are Avx2Fma's
        // The last two go past the table of levels, which stops at AVX: faster forms of its
        // 256-bit row that give the same results up to rounding in the last bits.
    };

    /** x -> log2(x) * 0.5 + 0.5 */
    static void log2Normalised (float* values, int count) noexcept;

    /** x -> 2^x. The kernels' own description names it so; the modulators' summary calls it
        ModulationHelpers::exp2InPlace. */
    static void exp2 (float* values, int count) noexcept;

    /** With skew 1: x -> start + (end - start) * x, unclamped. Otherwise x is clamped to
        [0, 1] (NaN counts as 0) and mapped to start + (end - start) * x^(1 / skew). */
    static void mapFrom0To1 (float* values, int count, Range range, float skew) noexcept;

    /** x -> tanh(x) rounded once to float (RoundedTanh.h), NaN kept: the same bits in every
        variant, block and single value. */
    static void tanh (float* values, int count) noexcept;

    /** One value, with the bits the block form gives it. */
    static float tanh (float x) noexcept;

    /** The fastest variant this processor supports; detected once, thread-safely. */
    static Variant getBestVariant() noexcept;
    static bool isSupported (Variant v) noexcept;
    static int getNumLanes (Variant v) noexcept;

    /** The kernels of one given variant, for comparing variants. The variant must be supported. */
    static void log2Normalised (Variant v, float* values, int count) noexcept;
    static void exp2 (Variant v, float* values, int count) noexcept;
    static void mapFrom0To1 (Variant v, float* values, int count, Range range, float skew) noexcept;
    static void tanh (Variant v, float* values, int count) noexcept;
};

} // namespace vezu
