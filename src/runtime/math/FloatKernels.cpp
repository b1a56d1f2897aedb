/*
 * Runs four in-place array kernels: a scaled log2, exp2, a skewed mapping from 0 ... 1 to a range,
 * and tanh. A call without a variant asks getBestVariant(), which tests the processor once, and
 * passes the answer to the overload that takes one. That overload switches to the namespace built
 * for the instruction set, with the plain loops here as the scalar fallback. An explicit variant
 * is not tested on the way, so callers must ask isSupported() first or risk an illegal
 * instruction.
 */
#include "runtime/math/FloatKernels.h"
#include "runtime/math/ProcessorFeatures.h"

#include <cmath>

#include <xsimd/xsimd.hpp>

#include "runtime/math/FloatKernelsVariants.h"
#include "runtime/math/RoundedTanh.h"

#if defined(__x86_64__) || defined(_M_X64) || defined(__i386__)
// Settled at build time: with 0, only the scalar loops are called and no processor test is
// compiled in.
#define VEZU_FLOAT_KERNELS_X86 1
#else
#define VEZU_FLOAT_KERNELS_X86 0
#endif

namespace vezu
{

namespace floatkernels::scalar
{

// Maps 0.5 to 0, 1 to 0.5 and 2 to 1. An input of 0 gives minus infinity and a negative one NaN,
// as nothing is clamped.
void log2Normalised (float* values, int count) noexcept
{
    for (int i = 0; i < count; ++i)
        values[i] = std::log2 (values[i]) * 0.5f + 0.5f;
}

void exp2 (float* values, int count) noexcept
{
    for (int i = 0; i < count; ++i)
        values[i] = std::exp2 (values[i]);
}

void mapFrom0To1 (float* values, int count, FloatKernels::Range range, float skew) noexcept
{
    const float start = range.first;
    const float width = range.second - range.first;

    // A skew of exactly 1 needs no log or exp. This path does not clamp: over 0 ... 10 an input of
    // 1.5 gives 15, where the skewed path gives 10.
    if (skew == 1.0f)
    {
        for (int i = 0; i < count; ++i)
            values[i] = start + width * values[i];
        return;
    }

    for (int i = 0; i < count; ++i)
    {
        float x = values[i];
        // The logarithm below needs an input that is not negative; NaN counts as 0 and therefore
        // lands on the range's start.
        x = std::isnan (x) ? 0.0f : std::fmin (std::fmax (x, 0.0f), 1.0f);
        // exp (log (x) / skew) is x to the power 1 / skew: with skew 0.5 over 0 ... 100, an input
        // of 0.5 becomes 0.25 and gives 25. Zero is answered directly, so log (0) is never taken.
        values[i] = x == 0.0f ? start : start + width * std::exp (std::log (x) / skew);
    }
}

void tanh (float* values, int count) noexcept
{
    for (int i = 0; i < count; ++i)
        values[i] = roundedtanh::tanh (values[i]);
}

} // namespace floatkernels::scalar

#if VEZU_FLOAT_KERNELS_X86
namespace
{
// The compiler's own check, which asks the system too (AVX needs its registers saved): xsimd's
// misses AVX on processors that have it.
bool processorHasKernelSet (FloatKernels::Variant v) noexcept
{
    switch (v)
    {
    case FloatKernels::Variant::Avx512:
        // AVX2 with FMA is required as well, because every kernel of this variant except tanh runs
        // the avx2fma code.
        return processor::hasAvx2Fma() && processor::hasAvx512Dq();
    case FloatKernels::Variant::Avx2Fma:
        return processor::hasAvx2Fma();
    case FloatKernels::Variant::Avx:
        return processor::hasAvx();
    case FloatKernels::Variant::Sse41:
        return processor::hasSse41();
    default:
        // Sse2 and Scalar end up here: they count as present without a test.
        return true;
    }
}
} // namespace
#endif

FloatKernels::Variant FloatKernels::getBestVariant() noexcept
{
#if VEZU_FLOAT_KERNELS_X86
    // AVX-512 for its tanh in 16 lanes, then AVX2 with FMA: its fused tanh takes well under half
    // the time of the 128-bit one. Then SSE4.1 before AVX: the AVX variant (without AVX2) splits
    // its integer steps in halves and its division is no faster per lane on every processor; it
    // lost every kernel where it was timed (bench/runtime/FloatKernelsBench.cpp).
    static const Variant best = []
    {
        // The order of these tests is the ranking, and the first set found wins. The static local
        // runs them on the first call only, and its initialisation is thread-safe.
        if (processorHasKernelSet (Variant::Avx512))
            return Variant::Avx512;
        if (processorHasKernelSet (Variant::Avx2Fma))
            return Variant::Avx2Fma;
        if (processorHasKernelSet (Variant::Sse41))
            return Variant::Sse41;
        if (processorHasKernelSet (Variant::Avx))
            return Variant::Avx;
        // Scalar is never chosen on x86; it runs there only when a caller names it.
        return Variant::Sse2;
    }();

    return best;
#else
    return Variant::Scalar;
#endif
}

bool FloatKernels::isSupported (Variant v) noexcept
{
    // On other processors every variant but Scalar is refused, although calling a kernel with one
    // would still run the scalar loop.
    switch (v)
    {
    case Variant::Scalar:
        return true;
#if VEZU_FLOAT_KERNELS_X86
    case Variant::Sse2:
    case Variant::Sse41:
    case Variant::Avx:
    case Variant::Avx2Fma:
    case Variant::Avx512:
        return processorHasKernelSet (v);
#endif
    default:
        return false;
    }
}

int FloatKernels::getNumLanes (Variant v) noexcept
{
    // Answers from the variant alone, without asking the processor. The 16 lanes of Avx512 hold
    // for its tanh; its other kernels run the 8-lane AVX2 code.
    switch (v)
    {
    case Variant::Avx512:
        return 16;
    case Variant::Avx:
    case Variant::Avx2Fma:
        return 8;
    case Variant::Sse2:
    case Variant::Sse41:
        return 4;
    default:
        return 1;
    }
}

#if VEZU_FLOAT_KERNELS_X86
// Expands to a complete switch statement, which is why its uses stand as the body of an if without
// a semicolon. Avx512 shares the avx2fma case, so a kernel with its own 512-bit code must branch
// off before the macro. Scalar and unknown values take the default. A new kernel needs a function
// of the same name and arguments in each namespace listed.
#define VEZU_CALL_VARIANT(v, fn, ...)                                                                                  \
    switch (v)                                                                                                         \
    {                                                                                                                  \
    case Variant::Avx512:                                                                                              \
    case Variant::Avx2Fma:                                                                                             \
        floatkernels::avx2fma::fn (__VA_ARGS__);                                                                       \
        break;                                                                                                         \
    case Variant::Avx:                                                                                                 \
        floatkernels::avx::fn (__VA_ARGS__);                                                                           \
        break;                                                                                                         \
    case Variant::Sse41:                                                                                               \
        floatkernels::sse41::fn (__VA_ARGS__);                                                                         \
        break;                                                                                                         \
    case Variant::Sse2:                                                                                                \
        floatkernels::sse2::fn (__VA_ARGS__);                                                                          \
        break;                                                                                                         \
    default:                                                                                                           \
        floatkernels::scalar::fn (__VA_ARGS__);                                                                        \
        break;                                                                                                         \
    }
#else
// The variant is dropped here, so any value runs the scalar loop.
#define VEZU_CALL_VARIANT(v, fn, ...) floatkernels::scalar::fn (__VA_ARGS__);
#endif

void FloatKernels::log2Normalised (Variant v, float* values, int count) noexcept
{
    // A count of 0 or less returns before the pointer is used; the other kernels keep the same
    // rule.
    if (count > 0)
        VEZU_CALL_VARIANT (v, log2Normalised, values, count)
}

void FloatKernels::exp2 (Variant v, float* values, int count) noexcept
{
    if (count > 0)
        VEZU_CALL_VARIANT (v, exp2, values, count)
}

void FloatKernels::mapFrom0To1 (Variant v, float* values, int count, Range range, float skew) noexcept
{
    if (count > 0)
        VEZU_CALL_VARIANT (v, mapFrom0To1, values, count, range, skew)
}

void FloatKernels::tanh (Variant v, float* values, int count) noexcept
{
#if VEZU_FLOAT_KERNELS_X86
    // Has to come before the macro, which would send this variant to the 8-lane tanh. The return
    // also covers an empty array, so nothing falls through to the switch.
    if (v == Variant::Avx512)
    {
        if (count > 0)
            floatkernels::avx512::tanh (values, count);
        return;
    }
#endif
    if (count > 0)
        VEZU_CALL_VARIANT (v, tanh, values, count)
}

#undef VEZU_CALL_VARIANT

void FloatKernels::log2Normalised (float* values, int count) noexcept
{
    log2Normalised (getBestVariant(), values, count);
}

void FloatKernels::exp2 (float* values, int count) noexcept
{
    exp2 (getBestVariant(), values, count);
}

void FloatKernels::mapFrom0To1 (float* values, int count, Range range, float skew) noexcept
{
    mapFrom0To1 (getBestVariant(), values, count, range, skew);
}

void FloatKernels::tanh (float* values, int count) noexcept
{
    tanh (getBestVariant(), values, count);
}

// One value needs no dispatch: this is the function the scalar array loop calls, so both give the
// same result for the same input.
float FloatKernels::tanh (float x) noexcept
{
    return roundedtanh::tanh (x);
}

} // namespace vezu
