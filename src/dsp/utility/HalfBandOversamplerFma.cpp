// The half-band stages' allpasses with fused multiply-add. Built with -mfma; only called where
// the processor has it.
#if defined(__FMA__)
#include <immintrin.h>

#include <type_traits>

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

// The states and coefficients of one pair of channels, held in registers for a whole loop.
template <int Direct> struct Registers
{
    Registers (float* s, const float* coefficients, const float* complements) noexcept : states (s)
    {
        for (int k = 0; k < Direct; ++k)
        {
            state[k] = _mm_load_ps (states + 4 * k);
            alpha[k] = _mm_load_ps (coefficients + 4 * k);
            beta[k] = _mm_load_ps (complements + 4 * k);
        }
    }

    ~Registers()
    {
        for (int k = 0; k < Direct; ++k)
            _mm_store_ps (states + 4 * k, state[k]);
    }

    float* const states;
    __m128 state[Direct], alpha[Direct], beta[Direct];
};

template <int Direct, bool Odd>
void upLoop (float* states, const float* coefficients, const float* complements, const float* a, const float* b,
             float* outA, float* outB, int numSamples) noexcept
{
    Registers<Direct> r (states, coefficients, complements);

    for (int i = 0; i < numSamples; ++i)
    {
        const __m128 y = runAllpasses<Direct, Odd> (_mm_set_ps (b[i], b[i], a[i], a[i]), r.state, r.alpha, r.beta);
        _mm_storel_pi (reinterpret_cast<__m64*> (outA + 2 * i), y);
        _mm_storeh_pi (reinterpret_cast<__m64*> (outB + 2 * i), y);
    }
}

template <int Direct, bool Odd>
void downLoop (float* states, const float* coefficients, const float* complements, const float* a, const float* b,
               float* dstA, float* dstB, float& delayA, float& delayB, int numSamples) noexcept
{
    Registers<Direct> r (states, coefficients, complements);
    __m128 previous = _mm_set_ps (delayB, 0.0f, delayA, 0.0f);
    const __m128 half = _mm_set1_ps (0.5f);

    for (int i = 0; i < numSamples; ++i)
    {
        const __m128 in = _mm_loadh_pi (_mm_loadl_pi (_mm_setzero_ps(), reinterpret_cast<const __m64*> (a + 2 * i)),
                                        reinterpret_cast<const __m64*> (b + 2 * i));
        const __m128 y = runAllpasses<Direct, Odd> (in, r.state, r.alpha, r.beta);
        const __m128 o =
            _mm_mul_ps (_mm_add_ps (_mm_shuffle_ps (previous, previous, _MM_SHUFFLE (3, 3, 1, 1)), y), half);
        dstA[i] = _mm_cvtss_f32 (o);
        dstB[i] = _mm_cvtss_f32 (_mm_movehl_ps (o, o));
        previous = y;
    }

    alignas (16) float l[4];
    _mm_store_ps (l, previous);
    delayA = l[1];
    delayB = l[3];
}

// Calls run (Direct, Odd) for the designs' one to four direct allpasses; false for others.
template <typename Run> bool dispatch (int direct, bool odd, Run&& run) noexcept
{
    switch (direct * 2 + (odd ? 1 : 0))
    {
    case 2:
        return run (std::integral_constant<int, 1>{}, std::false_type{});
    case 3:
        return run (std::integral_constant<int, 1>{}, std::true_type{});
    case 4:
        return run (std::integral_constant<int, 2>{}, std::false_type{});
    case 5:
        return run (std::integral_constant<int, 2>{}, std::true_type{});
    case 6:
        return run (std::integral_constant<int, 3>{}, std::false_type{});
    case 7:
        return run (std::integral_constant<int, 3>{}, std::true_type{});
    case 8:
        return run (std::integral_constant<int, 4>{}, std::false_type{});
    case 9:
        return run (std::integral_constant<int, 4>{}, std::true_type{});
    default:
        return false;
    }
}

} // namespace

bool up (int direct, bool odd, float* states, const float* coefficients, const float* complements, const float* a,
         const float* b, float* outA, float* outB, int numSamples) noexcept
{
    return dispatch (direct, odd,
                     [&] (auto d, auto o)
                     {
                         upLoop<decltype (d)::value, decltype (o)::value> (states, coefficients, complements, a, b,
                                                                           outA, outB, numSamples);
                         return true;
                     });
}

bool down (int direct, bool odd, float* states, const float* coefficients, const float* complements, const float* a,
           const float* b, float* dstA, float* dstB, float& delayA, float& delayB, int numSamples) noexcept
{
    return dispatch (direct, odd,
                     [&] (auto d, auto o)
                     {
                         downLoop<decltype (d)::value, decltype (o)::value> (states, coefficients, complements, a, b,
                                                                             dstA, dstB, delayA, delayB, numSamples);
                         return true;
                     });
}

} // namespace vezu::halfband::fused
#endif
