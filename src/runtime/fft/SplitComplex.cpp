// Conversions between interleaved pairs and two separate arrays, vectorised where it pays.
#include "runtime/fft/SplitComplex.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vezu::splitcomplex
{

void deinterleave (const float* in, float* even, float* odd, int numPairs) noexcept
{
    int i = 0;
#if defined(__SSE2__)
    // Each pass reads the eight floats from in[2i] on, so the bound keeps the loads inside the
    // input. With numPairs = 10, passes at 0 and 4 leave pairs 8 and 9 to the scalar loop.
    for (; i + 4 <= numPairs; i += 4)
    {
        const __m128 a = _mm_loadu_ps (in + 2 * i);
        const __m128 b = _mm_loadu_ps (in + 2 * i + 4);
        // a holds e0 o0 e1 o1 and b holds e2 o2 e3 o3; lanes 0 and 2 of both give e0 e1 e2 e3.
        _mm_storeu_ps (even + i, _mm_shuffle_ps (a, b, _MM_SHUFFLE (2, 0, 2, 0)));
        _mm_storeu_ps (odd + i, _mm_shuffle_ps (a, b, _MM_SHUFFLE (3, 1, 3, 1)));
    }
#endif
    for (; i < numPairs; ++i)
    {
        even[i] = in[2 * i];
        odd[i] = in[2 * i + 1];
    }
}

void interleave (const float* even, const float* odd, float* out, int numPairs) noexcept
{
    int i = 0;
#if defined(__SSE2__)
    for (; i + 4 <= numPairs; i += 4)
    {
        const __m128 e = _mm_loadu_ps (even + i);
        const __m128 o = _mm_loadu_ps (odd + i);
        // The low unpack yields e0 o0 e1 o1, the high one e2 o2 e3 o3.
        _mm_storeu_ps (out + 2 * i, _mm_unpacklo_ps (e, o));
        _mm_storeu_ps (out + 2 * i + 4, _mm_unpackhi_ps (e, o));
    }
#endif
    for (; i < numPairs; ++i)
    {
        out[2 * i] = even[i];
        out[2 * i + 1] = odd[i];
    }
}

} // namespace vezu::splitcomplex
