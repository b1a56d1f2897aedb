// The biquad cascade in vector lanes. Built with -mavx2 -mfma and without contraction, so no
// multiply-add fuses: every product and sum rounds on its own, as in the base build. Only called
// where the processor has both.
#if defined(__AVX2__) && defined(__FMA__)
#include "dsp/filters/StaticBiquadKernels.h"

#include <immintrin.h>

namespace vezu::biquad::avx2
{

namespace
{

struct PairCoefficients
{
    __m128d b0, b1, b2, a1, a2;

    explicit PairCoefficients (const Coefficients& k) noexcept
        : b0 (_mm_set1_pd (k.b0)), b1 (_mm_set1_pd (k.b1)), b2 (_mm_set1_pd (k.b2)), a1 (_mm_set1_pd (k.a1)),
          a2 (_mm_set1_pd (k.a2))
    {
    }
};

// step() on both lanes: the same operations in the same order, so the same bits per channel.
inline __m128d pairStep (const PairCoefficients& k, __m128d& s1, __m128d& s2, __m128d x) noexcept
{
    const __m128d y = _mm_add_pd (_mm_mul_pd (k.b0, x), s1);
    s1 = _mm_add_pd (_mm_sub_pd (_mm_mul_pd (k.b1, x), _mm_mul_pd (k.a1, y)), s2);
    s2 = _mm_sub_pd (_mm_mul_pd (k.b2, x), _mm_mul_pd (k.a2, y));
    return y;
}

// Lane 0 is the left channel's state, lane 1 the right one's.
inline __m128d loadStates (const State& left, const State& right, double State::*member) noexcept
{
    return _mm_set_pd (right.*member, left.*member);
}

inline void storeStates (__m128d lanes, State& left, State& right, double State::*member) noexcept
{
    double values[2];
    _mm_storeu_pd (values, lanes);
    left.*member = values[0];
    right.*member = values[1];
}

} // namespace

// Left and right in the two lanes of one register: the four scalar recursions issued more
// instructions than the pipes could take, so the loop waited for throughput, not for latency.
void runPairCascade (const Coefficients& k1, State& left1, State& right1, const Coefficients& k2, State& left2,
                     State& right2, float* l, float* r, int numSamples) noexcept
{
    const PairCoefficients c1 (k1), c2 (k2);
    __m128d s11 = loadStates (left1, right1, &State::s1), s12 = loadStates (left1, right1, &State::s2);
    __m128d s21 = loadStates (left2, right2, &State::s1), s22 = loadStates (left2, right2, &State::s2);

    for (int i = 0; i < numSamples; ++i)
    {
        const __m128d x = _mm_cvtps_pd (_mm_unpacklo_ps (_mm_load_ss (l + i), _mm_load_ss (r + i)));
        const __m128d m = _mm_cvtps_pd (_mm_cvtpd_ps (pairStep (c1, s11, s12, x)));
        const __m128 y = _mm_cvtpd_ps (pairStep (c2, s21, s22, m));
        _mm_store_ss (l + i, y);
        _mm_store_ss (r + i, _mm_movehdup_ps (y));
    }

    storeStates (s11, left1, right1, &State::s1);
    storeStates (s12, left1, right1, &State::s2);
    storeStates (s21, left2, right2, &State::s1);
    storeStates (s22, left2, right2, &State::s2);
}

} // namespace vezu::biquad::avx2
#endif
