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

// A one-pole filter after the up-sampling, Mode as SimpleOnePoleSubType's (-1: none). Its
// recursion runs beside the allpasses' instead of in a walk of its own; multiply, multiply and
// subtract, never fused, so the samples are the plain filter's.
template <int Mode> inline __m128 onePoleOutput (__m128 x, __m128 y) noexcept
{
    return Mode == 0 ? y : (Mode == 1 ? _mm_sub_ps (x, y) : x);
}

// Mode 2 (neither low- nor high-pass) holds the state.
template <int Mode> inline __m128 onePoleState (__m128 a, __m128 b, __m128 x, __m128 y) noexcept
{
    return Mode == 2 ? y : _mm_sub_ps (_mm_mul_ps (a, x), _mm_mul_ps (b, y));
}

template <int Direct, bool Odd, int Mode>
void upLoop (float* states, const float* coefficients, const float* complements, const float* a, const float* b,
             float* outA, float* outB, int numSamples, float poleA, float poleB, float* poleStates) noexcept
{
    Registers<Direct> r (states, coefficients, complements);
    const __m128 pa = _mm_set1_ps (poleA), pb = _mm_set1_ps (poleB);
    // { channel a, channel b, a, b }
    __m128 pole = Mode >= 0 ? _mm_set_ps (poleStates[1], poleStates[0], poleStates[1], poleStates[0]) : __m128{};

    for (int i = 0; i < numSamples; ++i)
    {
        __m128 y = runAllpasses<Direct, Odd> (_mm_set_ps (b[i], b[i], a[i], a[i]), r.state, r.alpha, r.beta);

        if constexpr (Mode >= 0)
        {
            // y is { a0, a1, b0, b1 }: both channels' first output, then both channels' second.
            const __m128 x0 = _mm_shuffle_ps (y, y, _MM_SHUFFLE (2, 0, 2, 0));
            const __m128 x1 = _mm_shuffle_ps (y, y, _MM_SHUFFLE (3, 1, 3, 1));
            pole = onePoleState<Mode> (pa, pb, x0, pole);
            const __m128 o0 = onePoleOutput<Mode> (x0, pole);
            pole = onePoleState<Mode> (pa, pb, x1, pole);
            const __m128 o1 = onePoleOutput<Mode> (x1, pole);
            y = _mm_unpacklo_ps (o0, o1);
        }

        _mm_storel_pi (reinterpret_cast<__m64*> (outA + 2 * i), y);
        _mm_storeh_pi (reinterpret_cast<__m64*> (outB + 2 * i), y);
    }

    if constexpr (Mode >= 0)
    {
        alignas (16) float l[4];
        _mm_store_ps (l, pole);
        poleStates[0] = l[0];
        poleStates[1] = l[1];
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

// As downLoop, then two one-pole filters ({ a, b } each, modes as SimpleOnePoleSubType's) one
// after the other on the output, their recursions beside the allpasses'. Lanes 0 and 2 carry the
// channels; 1 and 3 run the same arithmetic on values no one reads.
template <int Direct, bool Odd, int ModeF, int ModeG>
void downLoopFiltered (float* states, const float* coefficients, const float* complements, const float* a,
                       const float* b, float* dstA, float* dstB, float& delayA, float& delayB, int numSamples,
                       const float* f, const float* g, float* fStates, float* gStates) noexcept
{
    Registers<Direct> r (states, coefficients, complements);
    __m128 previous = _mm_set_ps (delayB, 0.0f, delayA, 0.0f);
    const __m128 half = _mm_set1_ps (0.5f);
    const __m128 fa = _mm_set1_ps (f[0]), fb = _mm_set1_ps (f[1]), ga = _mm_set1_ps (g[0]), gb = _mm_set1_ps (g[1]);
    __m128 y = _mm_set_ps (0.0f, fStates[1], 0.0f, fStates[0]);
    __m128 z = _mm_set_ps (0.0f, gStates[1], 0.0f, gStates[0]);

    for (int i = 0; i < numSamples; ++i)
    {
        const __m128 in = _mm_loadh_pi (_mm_loadl_pi (_mm_setzero_ps(), reinterpret_cast<const __m64*> (a + 2 * i)),
                                        reinterpret_cast<const __m64*> (b + 2 * i));
        const __m128 v = runAllpasses<Direct, Odd> (in, r.state, r.alpha, r.beta);
        const __m128 o =
            _mm_mul_ps (_mm_add_ps (_mm_shuffle_ps (previous, previous, _MM_SHUFFLE (3, 3, 1, 1)), v), half);
        previous = v;

        y = onePoleState<ModeF> (fa, fb, o, y);
        const __m128 u = onePoleOutput<ModeF> (o, y);
        z = onePoleState<ModeG> (ga, gb, u, z);
        const __m128 w = onePoleOutput<ModeG> (u, z);

        dstA[i] = _mm_cvtss_f32 (w);
        dstB[i] = _mm_cvtss_f32 (_mm_movehl_ps (w, w));
    }

    alignas (16) float l[4];
    _mm_store_ps (l, previous);
    delayA = l[1];
    delayB = l[3];
    _mm_store_ps (l, y);
    fStates[0] = l[0];
    fStates[1] = l[2];
    _mm_store_ps (l, z);
    gStates[0] = l[0];
    gStates[1] = l[2];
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

// Without onePoleStates only the up-sampling runs.
bool up (int direct, bool odd, float* states, const float* coefficients, const float* complements, const float* a,
         const float* b, float* outA, float* outB, int numSamples, float onePoleA, float onePoleB, int onePoleMode,
         float* onePoleStates) noexcept
{
    const int mode = onePoleStates == nullptr ? -1 : (onePoleMode == 0 || onePoleMode == 1 ? onePoleMode : 2);

    return dispatch (direct, odd,
                     [&] (auto d, auto o)
                     {
                         constexpr int n = decltype (d)::value;
                         constexpr bool isOdd = decltype (o)::value;
                         const auto loop = mode < 0    ? upLoop<n, isOdd, -1>
                                           : mode == 0 ? upLoop<n, isOdd, 0>
                                           : mode == 1 ? upLoop<n, isOdd, 1>
                                                       : upLoop<n, isOdd, 2>;
                         loop (states, coefficients, complements, a, b, outA, outB, numSamples, onePoleA, onePoleB,
                               onePoleStates);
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

// A function of its own: sharing one with the plain loop cost the plain loop's speed.
bool downFiltered (int direct, bool odd, float* states, const float* coefficients, const float* complements,
                   const float* a, const float* b, float* dstA, float* dstB, float& delayA, float& delayB,
                   int numSamples, const float* firstPole, const float* secondPole, float* firstStates,
                   float* secondStates) noexcept
{
    // Modes 0 and 1 as they are, any other passes.
    const auto modeOf = [] (float m) { return m == 0.0f ? 0 : (m == 1.0f ? 1 : 2); };
    const int modes = modeOf (firstPole[2]) * 3 + modeOf (secondPole[2]);

    return dispatch (direct, odd,
                     [&] (auto d, auto o)
                     {
                         constexpr int n = decltype (d)::value;
                         constexpr bool isOdd = decltype (o)::value;
                         using Loop = decltype (&downLoopFiltered<n, isOdd, 0, 0>);
                         constexpr Loop loops[] = { downLoopFiltered<n, isOdd, 0, 0>, downLoopFiltered<n, isOdd, 0, 1>,
                                                    downLoopFiltered<n, isOdd, 0, 2>, downLoopFiltered<n, isOdd, 1, 0>,
                                                    downLoopFiltered<n, isOdd, 1, 1>, downLoopFiltered<n, isOdd, 1, 2>,
                                                    downLoopFiltered<n, isOdd, 2, 0>, downLoopFiltered<n, isOdd, 2, 1>,
                                                    downLoopFiltered<n, isOdd, 2, 2> };
                         loops[modes](states, coefficients, complements, a, b, dstA, dstB, delayA, delayB, numSamples,
                                      firstPole, secondPole, firstStates, secondStates);
                         return true;
                     });
}

} // namespace vezu::halfband::fused
#endif
