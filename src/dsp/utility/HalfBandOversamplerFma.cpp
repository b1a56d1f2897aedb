// The half-band down-sampler's allpasses with fused multiply-add. Built with -mfma; only called
// where the processor has it.
#if defined(__FMA__)
#include <immintrin.h>

namespace vezu::halfband::fused
{
namespace
{

// s' = x - a y with y = a x + s is also (1 - a^2) x - a s: the state no longer waits on y, so
// each allpass's recursion is one fused multiply-add long.
template <int Direct, bool Odd>
inline __m128 runAllpasses (__m128 x, __m128* state, const __m128* alpha, const __m128* beta) noexcept
{
    constexpr int full = Odd ? Direct - 1 : Direct;

    for (int k = 0; k < full; ++k)
    {
        const __m128 y = _mm_fmadd_ps (alpha[k], x, state[k]);
        state[k] = _mm_fnmadd_ps (alpha[k], state[k], _mm_mul_ps (beta[k], x));
        x = y;
    }

    if (Odd)
    {
        const __m128 y = _mm_fmadd_ps (alpha[full], x, state[full]);
        state[full] = _mm_fnmadd_ps (alpha[full], state[full], _mm_mul_ps (beta[full], x));
        x = _mm_blend_ps (x, y, 0x5); // direct lanes 0 and 2
    }

    return x;
}

template <int Direct, bool Odd>
void downLoop (float* states, const float* coefficients, const float* complements, const float* a, const float* b,
               float* dstA, float* dstB, float& delayA, float& delayB, int numSamples) noexcept
{
    __m128 state[Direct], alpha[Direct], beta[Direct];

    for (int k = 0; k < Direct; ++k)
    {
        state[k] = _mm_load_ps (states + 4 * k);
        alpha[k] = _mm_load_ps (coefficients + 4 * k);
        beta[k] = _mm_load_ps (complements + 4 * k);
    }

    __m128 previous = _mm_set_ps (delayB, 0.0f, delayA, 0.0f);
    const __m128 half = _mm_set1_ps (0.5f);

    for (int i = 0; i < numSamples; ++i)
    {
        const __m128 in = _mm_loadh_pi (_mm_loadl_pi (_mm_setzero_ps(), reinterpret_cast<const __m64*> (a + 2 * i)),
                                        reinterpret_cast<const __m64*> (b + 2 * i));
        const __m128 y = runAllpasses<Direct, Odd> (in, state, alpha, beta);
        const __m128 o =
            _mm_mul_ps (_mm_add_ps (_mm_shuffle_ps (previous, previous, _MM_SHUFFLE (3, 3, 1, 1)), y), half);
        dstA[i] = _mm_cvtss_f32 (o);
        dstB[i] = _mm_cvtss_f32 (_mm_movehl_ps (o, o));
        previous = y;
    }

    for (int k = 0; k < Direct; ++k)
        _mm_store_ps (states + 4 * k, state[k]);

    alignas (16) float l[4];
    _mm_store_ps (l, previous);
    delayA = l[1];
    delayB = l[3];
}

} // namespace

bool down (int direct, bool odd, float* states, const float* coefficients, const float* complements, const float* a,
           const float* b, float* dstA, float* dstB, float& delayA, float& delayB, int numSamples) noexcept
{
    const auto run = [&] (auto loop)
    {
        loop (states, coefficients, complements, a, b, dstA, dstB, delayA, delayB, numSamples);
        return true;
    };

    switch (direct * 2 + (odd ? 1 : 0))
    {
    case 2:
        return run (downLoop<1, false>);
    case 3:
        return run (downLoop<1, true>);
    case 4:
        return run (downLoop<2, false>);
    case 5:
        return run (downLoop<2, true>);
    case 6:
        return run (downLoop<3, false>);
    case 7:
        return run (downLoop<3, true>);
    case 8:
        return run (downLoop<4, false>);
    case 9:
        return run (downLoop<4, true>);
    default:
        return false;
    }
}

} // namespace vezu::halfband::fused
#endif
