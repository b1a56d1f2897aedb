/*
 * Tests floats and doubles on their raw exponent bits, so zeros, subnormals, infinities and NaN
 * are found without float comparisons, whatever the processor's denormal mode is. The array form
 * runs that test in vectors and leaves the remainder to the scalar helper. The scope saves the
 * control word first, then sets the flush bits.
 */
#include "runtime/math/DenormalCleaner.h"

#include <xsimd/xsimd.hpp>

#include <cstring>

#if defined(__SSE__) || defined(_M_X64)
#include <xmmintrin.h>
#define VEZU_HAS_MXCSR 1
#else
#define VEZU_HAS_MXCSR 0
#endif

namespace vezu
{

namespace
{

inline float cleaned (float x) noexcept
{
    uint32_t bits;
    std::memcpy (&bits, &x, sizeof (bits));
    // The mask drops sign and mantissa, so -0 and 1e-40 both read as exponent 0 and come out as
    // +0.
    const uint32_t exponent = bits & 0x7F800000u;
    // All-zero exponent: zero or subnormal. All-one exponent: infinity or NaN.
    return (exponent == 0 || exponent == 0x7F800000u) ? 0.0f : x;
}

} // namespace

float DenormalCleaner::cleanFloat (float& x) noexcept
{
    x = cleaned (x);
    return x;
}

double DenormalCleaner::cleanDouble (double& x) noexcept
{
    uint64_t bits;
    std::memcpy (&bits, &x, sizeof (bits));
    const uint64_t exponent = bits & 0x7FF0000000000000ull;

    if (exponent == 0 || exponent == 0x7FF0000000000000ull)
        x = 0.0;

    return x;
}

void DenormalCleaner::cleanArray (float* data, int numValues) noexcept
{
    // The same test on the exponent bits, a vector at a time.
    using Floats = xsimd::batch<float>;
    using Bits = xsimd::batch<uint32_t>;
    constexpr int lanes = static_cast<int> (Floats::size);
    const Bits exponentBits (0x7F800000u), none (0u);
    int i = 0;

    for (; i + lanes <= numValues; i += lanes)
    {
        const auto bits = xsimd::bitwise_cast<Bits> (Floats::load_unaligned (data + i));
        const auto exponent = bits & exponentBits;
        // Rejected lanes take all-zero bits, which is +0.
        const auto kept = xsimd::select (exponent != none && exponent != exponentBits, bits, none);
        xsimd::bitwise_cast<Floats> (kept).store_unaligned (data + i);
    }

    for (; i < numValues; ++i)
        data[i] = cleaned (data[i]);
}

bool SilenceDetection::isSilent (float x) noexcept
{
    // NaN fails both comparisons and so counts as not silent.
    static const float bound = 0.001f;
    return x > -bound && x < bound;
}

uint32_t ScopedDenormalFlush::getControlWord() noexcept
{
#if VEZU_HAS_MXCSR
    return _mm_getcsr();
#else
    return 0;
#endif
}

ScopedDenormalFlush::ScopedDenormalFlush() noexcept : previous (getControlWord())
{
#if VEZU_HAS_MXCSR
    // OR keeps the rounding and exception bits as they were.
    _mm_setcsr (previous | flushBits);
#endif
}

ScopedDenormalFlush::~ScopedDenormalFlush() noexcept
{
#if VEZU_HAS_MXCSR
    // The register belongs to the thread, so the scope must end on the thread that opened it.
    _mm_setcsr (previous);
#endif
}

} // namespace vezu
