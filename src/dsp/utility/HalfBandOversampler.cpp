// Oversampling by 1, 2, 4, 8 or 16 through cascaded half-band stages.
#include "dsp/utility/HalfBandOversampler.h"

#include <xsimd/xsimd.hpp>

#include <algorithm>
#include <array>
#include <numeric>
#include <type_traits>
#include <utility>

namespace vezu
{
namespace
{

// Lanes: { channel a direct branch, channel a delayed branch, channel b direct, b delayed }.
using HalfBandOversamplerVec = xsimd::make_sized_batch_t<float, 4>;
static_assert (!std::is_void_v<HalfBandOversamplerVec>, "a four-lane float vector is needed");

// The allpass coefficients of one half-band filter as the framework's oversampler lists them:
// the direct branch first, then the delayed one without its leading pure delay.
juce::Array<float> designHalfBand (float transitionWidth, float stopbandDecibels)
{
    auto s = juce::dsp::FilterDesign<float>::designIIRLowpassHalfBandPolyphaseAllpassMethod (transitionWidth,
                                                                                             stopbandDecibels);
    juce::Array<float> c;

    for (int i = 0; i < s.directPath.size(); ++i)
        c.add (s.directPath.getObjectPointer (i)->coefficients[0]);

    for (int i = 1; i < s.delayedPath.size(); ++i)
        c.add (s.delayedPath.getObjectPointer (i)->coefficients[0]);

    return c;
}

// The framework's denormal guard on a filter state: anything within 1e-8 of zero (and NaN)
// becomes zero.
inline HalfBandOversamplerVec snapToZero (HalfBandOversamplerVec v) noexcept
{
    return xsimd::select (xsimd::abs (v) > HalfBandOversamplerVec (1.0e-8f), v, HalfBandOversamplerVec (0.0f));
}

#if defined(__SSE2__)
// { a, a, b, b }
inline HalfBandOversamplerVec duplicatePair (float a, float b) noexcept
{
    return _mm_set_ps (b, b, a, a);
}

// Lanes 0-1 to lo, 2-3 to hi.
inline void storeHalves (HalfBandOversamplerVec v, float* lo, float* hi) noexcept
{
    _mm_storel_pi (reinterpret_cast<__m64*> (lo), v);
    _mm_storeh_pi (reinterpret_cast<__m64*> (hi), v);
}

inline HalfBandOversamplerVec loadHalves (const float* lo, const float* hi) noexcept
{
    return _mm_loadh_pi (_mm_loadl_pi (_mm_setzero_ps(), reinterpret_cast<const __m64*> (lo)),
                         reinterpret_cast<const __m64*> (hi));
}

// { v0, v0, v2, v2 }: the direct branches' outputs (each channel's first sample) as the next
// stage's input.
inline HalfBandOversamplerVec directOntoBoth (HalfBandOversamplerVec v) noexcept
{
    return _mm_shuffle_ps (v, v, _MM_SHUFFLE (2, 2, 0, 0));
}

// { v1, v1, v3, v3 }: the delayed branches' outputs moved onto the direct ones.
inline HalfBandOversamplerVec delayedOntoDirect (HalfBandOversamplerVec v) noexcept
{
    return _mm_shuffle_ps (v, v, _MM_SHUFFLE (3, 3, 1, 1));
}

// { u0, v0, u2, v2 }: two outputs of a down-sampling stage (channels in lanes 0 and 2) as the
// next stage's pair of input samples.
inline HalfBandOversamplerVec pairOfOutputs (HalfBandOversamplerVec u, HalfBandOversamplerVec v) noexcept
{
    const __m128 t = _mm_shuffle_ps (u, v, _MM_SHUFFLE (2, 0, 2, 0));
    return _mm_shuffle_ps (t, t, _MM_SHUFFLE (3, 1, 2, 0));
}

// { v0, v2, v0, v2 } and { v1, v3, v1, v3 }: both channels' first, or second, sample.
inline HalfBandOversamplerVec firstSamples (HalfBandOversamplerVec v) noexcept
{
    return _mm_shuffle_ps (v, v, _MM_SHUFFLE (2, 0, 2, 0));
}

inline HalfBandOversamplerVec secondSamples (HalfBandOversamplerVec v) noexcept
{
    return _mm_shuffle_ps (v, v, _MM_SHUFFLE (3, 1, 3, 1));
}

// { u0, v0, u1, v1 }: back to one channel per half.
inline HalfBandOversamplerVec channelPerHalf (HalfBandOversamplerVec u, HalfBandOversamplerVec v) noexcept
{
    return _mm_unpacklo_ps (u, v);
}

inline float lane0 (HalfBandOversamplerVec v) noexcept
{
    return _mm_cvtss_f32 (v);
}

inline float lane2 (HalfBandOversamplerVec v) noexcept
{
    return _mm_cvtss_f32 (_mm_movehl_ps (v, v));
}
#else
inline std::array<float, 4> lanesOf (HalfBandOversamplerVec v) noexcept
{
    alignas (16) std::array<float, 4> l;
    v.store_aligned (l.data());
    return l;
}

inline HalfBandOversamplerVec duplicatePair (float a, float b) noexcept
{
    return HalfBandOversamplerVec{ a, a, b, b };
}

inline void storeHalves (HalfBandOversamplerVec v, float* lo, float* hi) noexcept
{
    const auto l = lanesOf (v);
    lo[0] = l[0];
    lo[1] = l[1];
    hi[0] = l[2];
    hi[1] = l[3];
}

inline HalfBandOversamplerVec loadHalves (const float* lo, const float* hi) noexcept
{
    return HalfBandOversamplerVec{ lo[0], lo[1], hi[0], hi[1] };
}

inline HalfBandOversamplerVec directOntoBoth (HalfBandOversamplerVec v) noexcept
{
    const auto l = lanesOf (v);
    return HalfBandOversamplerVec{ l[0], l[0], l[2], l[2] };
}

inline HalfBandOversamplerVec delayedOntoDirect (HalfBandOversamplerVec v) noexcept
{
    const auto l = lanesOf (v);
    return HalfBandOversamplerVec{ l[1], l[1], l[3], l[3] };
}

inline HalfBandOversamplerVec pairOfOutputs (HalfBandOversamplerVec u, HalfBandOversamplerVec v) noexcept
{
    const auto a = lanesOf (u), b = lanesOf (v);
    return HalfBandOversamplerVec{ a[0], b[0], a[2], b[2] };
}

inline HalfBandOversamplerVec firstSamples (HalfBandOversamplerVec v) noexcept
{
    const auto l = lanesOf (v);
    return HalfBandOversamplerVec{ l[0], l[2], l[0], l[2] };
}

inline HalfBandOversamplerVec secondSamples (HalfBandOversamplerVec v) noexcept
{
    const auto l = lanesOf (v);
    return HalfBandOversamplerVec{ l[1], l[3], l[1], l[3] };
}

inline HalfBandOversamplerVec channelPerHalf (HalfBandOversamplerVec u, HalfBandOversamplerVec v) noexcept
{
    const auto a = lanesOf (u), b = lanesOf (v);
    return HalfBandOversamplerVec{ a[0], b[0], a[1], b[1] };
}

inline float lane0 (HalfBandOversamplerVec v) noexcept
{
    return v.get (0);
}

inline float lane2 (HalfBandOversamplerVec v) noexcept
{
    return v.get (2);
}
#endif

inline xsimd::batch_bool<float, HalfBandOversamplerVec::arch_type> directLanes() noexcept
{
    return HalfBandOversamplerVec{ 1.0f, 0.0f, 1.0f, 0.0f } != HalfBandOversamplerVec (0.0f);
}

inline xsimd::batch_bool<float, HalfBandOversamplerVec::arch_type> firstChannelLanes() noexcept
{
    return HalfBandOversamplerVec{ 1.0f, 1.0f, 0.0f, 0.0f } != HalfBandOversamplerVec (0.0f);
}

// The framework's allpass, y = a x + s, s = x - a y, multiplied and added apart; with an odd
// count the delayed branch has one allpass less and passes the last one's input through.
// Direct > 0 fixes the count at compile time, so the states stay in registers; 0 reads it
// from `direct`.
template <int Direct, bool Odd>
forcedinline HalfBandOversamplerVec runAllpasses (HalfBandOversamplerVec x, HalfBandOversamplerVec* state,
                                                  const HalfBandOversamplerVec* alpha, int direct) noexcept
{
    const int n = Direct > 0 ? Direct : direct;
    const int full = n - (Odd ? 1 : 0);

    for (int k = 0; k < full; ++k)
    {
        const HalfBandOversamplerVec y = alpha[k] * x + state[k];
        state[k] = x - alpha[k] * y;
        x = y;
    }

    if (Odd)
    {
        const HalfBandOversamplerVec y = alpha[full] * x + state[full];
        state[full] = x - alpha[full] * y;
        x = xsimd::select (directLanes(), y, x);
    }

    return x;
}

// f (0), f (1), ... f (Count - 1), written out: a loop over a stage's samples that the compiler
// left rolled would keep the stage's states in memory.
template <int Count, typename Function, int... Index>
forcedinline void unrolledWith (Function&& f, std::integer_sequence<int, Index...>) noexcept
{
    (f (std::integral_constant<int, Index>{}), ...);
}

template <int Count, typename Function> forcedinline void unrolled (Function&& f) noexcept
{
    unrolledWith<Count> (f, std::make_integer_sequence<int, Count>{});
}

// The shape of one stage's filter: its number of direct allpasses and whether the delayed branch
// has one less. AnyShape reads both at run time.
template <int Direct, bool Odd> struct StageShape
{
    static constexpr int direct = Direct;
    static constexpr bool odd = Odd;
};

using AnyShape = StageShape<0, false>;

// Where one pair of channels keeps one stage's states (direct vectors) and, down-sampling, the
// delayed branches' last outputs.
struct PairStage
{
    HalfBandOversamplerVec* state = nullptr;
    const HalfBandOversamplerVec* alpha = nullptr;
    int direct = 0;
    bool odd = false;
    float* delayA = nullptr;
    float* delayB = nullptr;
};

// One stage of a pair's cascade, its states copied into locals for the walk (and back after it)
// where the shape is known.
template <typename Shape> struct StageRegisters
{
    explicit StageRegisters (const PairStage& p) : target (p.state), alpha (p.alpha)
    {
        std::copy (p.state, p.state + Shape::direct, state);
    }

    ~StageRegisters() { std::copy (state, state + Shape::direct, target); }

    forcedinline HalfBandOversamplerVec run (HalfBandOversamplerVec x) noexcept
    {
        return runAllpasses<Shape::direct, Shape::odd> (x, state, alpha, Shape::direct);
    }

    // The coefficients stay in memory: with the deeper cascades there are not registers enough
    // for them beside the states, and reading one is off the recursion's path.
    HalfBandOversamplerVec* const target;
    const HalfBandOversamplerVec* const alpha;
    HalfBandOversamplerVec state[Shape::direct];
};

template <> struct StageRegisters<AnyShape>
{
    explicit StageRegisters (const PairStage& p) : state (p.state), alpha (p.alpha), direct (p.direct), odd (p.odd) {}

    forcedinline HalfBandOversamplerVec run (HalfBandOversamplerVec x) noexcept
    {
        return odd ? runAllpasses<0, true> (x, state, alpha, direct) : runAllpasses<0, false> (x, state, alpha, direct);
    }

    HalfBandOversamplerVec* const state;
    const HalfBandOversamplerVec* const alpha;
    const int direct;
    const bool odd;
};

// The stages of a shallow cascade (one or two), first to last, walked depth first: each
// original-rate sample goes through all of them before the next. Each stage keeps its delayed
// branches' last outputs of the down-sampling ({ -, channel a, -, channel b }).
template <typename... Shapes> struct Cascade
{
    explicit Cascade (const PairStage*) {}
};

template <typename First, typename... Rest> struct Cascade<First, Rest...>
{
    explicit Cascade (const PairStage* p)
        : here (p[0]), previous{ 0.0f, *p[0].delayA, 0.0f, *p[0].delayB }, delays (p[0]), next (p + 1)
    {
    }

    ~Cascade()
    {
        alignas (16) float l[4];
        previous.store_aligned (l);
        *delays.delayA = l[1];
        *delays.delayB = l[3];
    }

    StageRegisters<First> here;
    HalfBandOversamplerVec previous;
    const PairStage& delays;
    Cascade<Rest...> next;
};

// The stages of a deeper cascade (three or four), first to last, each run as a step of a
// pipeline: in one step of the walk every stage takes the samples the stage before it gave in
// the step before, so that the stages' recursions run side by side instead of each waiting for
// the others within a sample. (One or two stages walk faster depth first: in the pipeline's
// walk the compiler kept their states in memory.)
// Count is the number of samples a stage gives (up) or takes in pairs (down) per original-rate
// sample: 1, 2, 4, 8. Each stage keeps its outputs of the last step and, down-sampling, its
// delayed branches' last outputs ({ -, channel a, -, channel b }).
template <int Count, typename... Shapes> struct StagePipe
{
    explicit StagePipe (const PairStage*) {}
};

template <int Count, typename First, typename... Rest> struct StagePipe<Count, First, Rest...>
{
    static constexpr int level = Count == 1 ? 0 : (Count == 2 ? 1 : (Count == 4 ? 2 : 3));
    static constexpr bool last = sizeof...(Rest) == 0;

    explicit StagePipe (const PairStage* p)
        : here (p[0]), previous{ 0.0f, *p[0].delayA, 0.0f, *p[0].delayB }, delays (p[0]), next (p + 1)
    {
        unrolled<2 * Count> ([&] (auto j) { given[j] = HalfBandOversamplerVec (0.0f); });
    }

    ~StagePipe()
    {
        alignas (16) float l[4];
        previous.store_aligned (l);
        *delays.delayA = l[1];
        *delays.delayB = l[3];
    }

    StageRegisters<First> here;
    HalfBandOversamplerVec previous;
    const PairStage& delays;
    HalfBandOversamplerVec given[2 * Count]; // this stage's samples of the last step
    StagePipe<2 * Count, Rest...> next;
};

// SimpleOnePoleSubType's recursion, y = a x - b y (multiplied and subtracted apart, as it runs):
// mode 0 gives y, 1 gives x - y, 2 (any other mode) passes x and holds the state; -1 is no filter.
template <int Mode>
inline HalfBandOversamplerVec poleStateInLanes (HalfBandOversamplerVec a, HalfBandOversamplerVec b,
                                                HalfBandOversamplerVec x, HalfBandOversamplerVec y) noexcept
{
    return Mode == 2 ? y : a * x - b * y;
}

template <int Mode>
inline HalfBandOversamplerVec poleOutputInLanes (HalfBandOversamplerVec x, HalfBandOversamplerVec y) noexcept
{
    return Mode == 0 ? y : (Mode == 1 ? x - y : x);
}

inline int onePoleModeIndex (int mode) noexcept
{
    return mode == 0 || mode == 1 ? mode : 2;
}

// The up-sampler's raised-rate output, and the one-pole over it (lanes { a, b, a, b }).
template <int Mode> struct UpOutput
{
    float* outA;
    float* outB;
    HalfBandOversamplerVec a, b, pole;

    forcedinline void store (HalfBandOversamplerVec y, int index) noexcept
    {
        if constexpr (Mode >= 0)
        {
            // y is { a0, a1, b0, b1 }: both channels' first output, then both channels' second.
            const HalfBandOversamplerVec x0 = firstSamples (y), x1 = secondSamples (y);
            pole = poleStateInLanes<Mode> (a, b, x0, pole);
            const HalfBandOversamplerVec o0 = poleOutputInLanes<Mode> (x0, pole);
            pole = poleStateInLanes<Mode> (a, b, x1, pole);
            const HalfBandOversamplerVec o1 = poleOutputInLanes<Mode> (x1, pole);
            y = channelPerHalf (o0, o1);
        }

        storeHalves (y, outA + 2 * index, outB + 2 * index);
    }
};

// One input sample { a, a, b, b } through the stages: each stage's two outputs go on to the
// next, so a stage's samples come in the order the framework's stage-by-stage walk gives them.
template <int Mode, typename First, typename... Rest>
forcedinline void pushUp (Cascade<First, Rest...>& c, HalfBandOversamplerVec x, int index, UpOutput<Mode>& out) noexcept
{
    const HalfBandOversamplerVec y = c.here.run (x);

    if constexpr (sizeof...(Rest) == 0)
    {
        out.store (y, index);
    }
    else
    {
        pushUp (c.next, directOntoBoth (y), 2 * index, out);
        pushUp (c.next, delayedOntoDirect (y), 2 * index + 1, out);
    }
}

// One output sample of the first stage (channels in lanes 0 and 2), pulling each stage's two
// input samples from the stage after it; the last stage reads the raised-rate block.
template <typename First, typename... Rest>
forcedinline HalfBandOversamplerVec pullDown (Cascade<First, Rest...>& c, int index, const float* a,
                                              const float* b) noexcept
{
    HalfBandOversamplerVec in;

    if constexpr (sizeof...(Rest) == 0)
    {
        in = loadHalves (a + 2 * index, b + 2 * index);
    }
    else
    {
        // In this order: the next stage's recursion runs through its samples one by one.
        const HalfBandOversamplerVec even = pullDown (c.next, 2 * index, a, b);
        const HalfBandOversamplerVec odd = pullDown (c.next, 2 * index + 1, a, b);
        in = pairOfOutputs (even, odd);
    }

    // (delayed branch of the previous sample + direct branch) / 2
    const HalfBandOversamplerVec y = c.here.run (in);
    const HalfBandOversamplerVec o = (delayedOntoDirect (c.previous) + y) * HalfBandOversamplerVec (0.5f);
    c.previous = y;
    return o;
}

// One step of the up-sampling pipeline: stage k raises original-rate sample t - k, from the
// samples the stage before it gave in the last step (the first stage from in). The last stage
// goes first, so that each stage reads what the one before gave before it gives anew.
template <bool Edge, int Mode, int Count, typename First, typename... Rest>
forcedinline void upStep (StagePipe<Count, First, Rest...>& p, const HalfBandOversamplerVec* in, int t, int numSamples,
                          UpOutput<Mode>& out) noexcept
{
    using Pipe = StagePipe<Count, First, Rest...>;

    if constexpr (!Pipe::last)
        upStep<Edge> (p.next, p.given, t, numSamples, out);

    const int i = t - Pipe::level;

    // Only where the pipeline fills and drains, a stage may have no sample.
    if (Edge && (i < 0 || i >= numSamples))
        return;

    unrolled<Count> (
        [&] (auto index)
        {
            constexpr int j = decltype (index)::value;
            const HalfBandOversamplerVec y = p.here.run (in[j]);

            if constexpr (Pipe::last)
            {
                out.store (y, i * Count + j);
            }
            else
            {
                // Each sample's direct output, then its delayed one.
                p.given[2 * j] = directOntoBoth (y);
                p.given[2 * j + 1] = delayedOntoDirect (y);
            }
        });
}

// The down-sampler's original-rate output, and the two one-poles over it.
template <int ModeF, int ModeG> struct DownOutput
{
    float* dstA;
    float* dstB;
    HalfBandOversamplerVec fa, fb, ga, gb, y, z;

    forcedinline void operator() (HalfBandOversamplerVec o, int i) noexcept
    {
        if constexpr (ModeF >= 0)
        {
            y = poleStateInLanes<ModeF> (fa, fb, o, y);
            const HalfBandOversamplerVec u = poleOutputInLanes<ModeF> (o, y);
            z = poleStateInLanes<ModeG> (ga, gb, u, z);
            o = poleOutputInLanes<ModeG> (u, z);
        }

        dstA[i] = lane0 (o);
        dstB[i] = lane2 (o);
    }
};

// One step of the down-sampling pipeline: with S stages, stage k lowers the samples of
// original-rate sample t - (S - 1 - k) that the stage after it gave in the last step (the last
// stage reads the raised-rate block); the first stage's output (channels in lanes 0 and 2) goes
// to emit. The first stage goes first, so that each stage reads what the one after gave before
// it gives anew.
template <bool Edge, int Stages, int ModeF, int ModeG, int Count, typename First, typename... Rest>
forcedinline void downStep (StagePipe<Count, First, Rest...>& p, const float* a, const float* b, int t, int numSamples,
                            DownOutput<ModeF, ModeG>& emit) noexcept
{
    using Pipe = StagePipe<Count, First, Rest...>;
    const int i = t - (Stages - 1 - Pipe::level);

    if (!Edge || (i >= 0 && i < numSamples))
    {
        unrolled<Count> (
            [&] (auto index)
            {
                constexpr int j = decltype (index)::value;
                HalfBandOversamplerVec in;

                if constexpr (Pipe::last)
                    in = loadHalves (a + 2 * (i * Count + j), b + 2 * (i * Count + j));
                else
                    in = pairOfOutputs (p.next.given[2 * j], p.next.given[2 * j + 1]);

                // (delayed branch of the previous sample + direct branch) / 2
                const HalfBandOversamplerVec y = p.here.run (in);
                const HalfBandOversamplerVec o = (delayedOntoDirect (p.previous) + y) * HalfBandOversamplerVec (0.5f);
                p.previous = y;

                if constexpr (Pipe::level == 0)
                    emit (o, i);
                else
                    p.given[j] = o;
            });
    }

    if constexpr (!Pipe::last)
        downStep<Edge, Stages> (p.next, a, b, t, numSamples, emit);
}

// The coefficients and the pair's two states of a one-pole the walk runs on its output.
struct PoleArgs
{
    float a = 1.0f, b = 0.0f;
    float* states = nullptr; // the pair's two
};

template <int Mode, typename... Shapes>
void upCascade (const PairStage* stages, const float* a, const float* b, float* outA, float* outB, int numSamples,
                const PoleArgs& pole) noexcept
{
    UpOutput<Mode> out{ outA, outB, HalfBandOversamplerVec (pole.a), HalfBandOversamplerVec (pole.b),
                        HalfBandOversamplerVec (0.0f) };

    if constexpr (Mode >= 0)
        out.pole = HalfBandOversamplerVec{ pole.states[0], pole.states[1], pole.states[0], pole.states[1] };

    if constexpr (sizeof...(Shapes) <= 2)
    {
        Cascade<Shapes...> c (stages);

        for (int i = 0; i < numSamples; ++i)
            pushUp (c, duplicatePair (a[i], b[i]), i, out);
    }
    else
    {
        StagePipe<1, Shapes...> pipe (stages);
        constexpr int fill = (int) sizeof...(Shapes) - 1;

        // Filling, full, draining.
        const int full = juce::jmin (fill, numSamples);
        int t = 0;

        for (; t < full; ++t)
        {
            const HalfBandOversamplerVec x = duplicatePair (a[t], b[t]);
            upStep<true> (pipe, &x, t, numSamples, out);
        }

        for (; t < numSamples; ++t)
        {
            const HalfBandOversamplerVec x = duplicatePair (a[t], b[t]);
            upStep<false> (pipe, &x, t, numSamples, out);
        }

        for (; t < numSamples + fill; ++t)
        {
            const HalfBandOversamplerVec x (0.0f);
            upStep<true> (pipe, &x, t, numSamples, out);
        }
    }

    if constexpr (Mode >= 0)
    {
        alignas (16) float l[4];
        out.pole.store_aligned (l);
        pole.states[0] = l[0];
        pole.states[1] = l[1];
    }
}

// As upCascade; the two one-poles (ModeF, then ModeG) filter the original-rate output. Lanes 0
// and 2 carry the channels; 1 and 3 run the same arithmetic on values no one reads.
template <int ModeF, int ModeG, typename... Shapes>
void downCascade (const PairStage* stages, const float* a, const float* b, float* dstA, float* dstB, int numSamples,
                  const PoleArgs& f, const PoleArgs& g) noexcept
{
    const HalfBandOversamplerVec fa (f.a), fb (f.b), ga (g.a), gb (g.b);
    HalfBandOversamplerVec y (0.0f), z (0.0f);

    if constexpr (ModeF >= 0)
    {
        y = HalfBandOversamplerVec{ f.states[0], 0.0f, f.states[1], 0.0f };
        z = HalfBandOversamplerVec{ g.states[0], 0.0f, g.states[1], 0.0f };
    }

    DownOutput<ModeF, ModeG> emit{ dstA, dstB, fa, fb, ga, gb, y, z };

    if constexpr (sizeof...(Shapes) <= 2)
    {
        Cascade<Shapes...> c (stages);

        for (int i = 0; i < numSamples; ++i)
            emit (pullDown (c, i, a, b), i);
    }
    else
    {
        StagePipe<1, Shapes...> pipe (stages);
        constexpr int stageCount = (int) sizeof...(Shapes);

        // Filling, full, draining.
        constexpr int fill = stageCount - 1;
        int t = 0;

        for (; t < juce::jmin (fill, numSamples); ++t)
            downStep<true, stageCount> (pipe, a, b, t, numSamples, emit);

        for (; t < numSamples; ++t)
            downStep<false, stageCount> (pipe, a, b, t, numSamples, emit);

        for (; t < numSamples + fill; ++t)
            downStep<true, stageCount> (pipe, a, b, t, numSamples, emit);
    }

    y = emit.y;
    z = emit.z;

    if constexpr (ModeF >= 0)
    {
        alignas (16) float l[4];
        y.store_aligned (l);
        f.states[0] = l[0];
        f.states[1] = l[2];
        z.store_aligned (l);
        g.states[0] = l[0];
        g.states[1] = l[2];
    }
}

using UpWalk = decltype (&upCascade<-1, AnyShape>);
using DownWalk = decltype (&downCascade<-1, -1, AnyShape>);

// Without a filter, then with one of each mode.
template <typename... Shapes>
constexpr UpWalk upWalks[4] = { upCascade<-1, Shapes...>, upCascade<0, Shapes...>, upCascade<1, Shapes...>,
                                upCascade<2, Shapes...> };

// Without filters, then each pair of modes (first * 3 + second).
template <typename... Shapes>
constexpr DownWalk downWalks[10] = { downCascade<-1, -1, Shapes...>, downCascade<0, 0, Shapes...>,
                                     downCascade<0, 1, Shapes...>,   downCascade<0, 2, Shapes...>,
                                     downCascade<1, 0, Shapes...>,   downCascade<1, 1, Shapes...>,
                                     downCascade<1, 2, Shapes...>,   downCascade<2, 0, Shapes...>,
                                     downCascade<2, 1, Shapes...>,   downCascade<2, 2, Shapes...> };

// The shapes the framework's normal-quality designs give, stage by stage.
using Up0 = StageShape<3, true>;
using Up1 = StageShape<2, false>;
using Up2 = StageShape<2, true>;
using Up3 = StageShape<2, true>;
using Down0 = StageShape<2, false>;
using Down1 = StageShape<2, true>;
using Down2 = StageShape<1, false>;
using Down3 = StageShape<1, false>;

constexpr int upShapes[4][2] = {
    { Up0::direct, Up0::odd }, { Up1::direct, Up1::odd }, { Up2::direct, Up2::odd }, { Up3::direct, Up3::odd }
};
constexpr int downShapes[4][2] = { { Down0::direct, Down0::odd },
                                   { Down1::direct, Down1::odd },
                                   { Down2::direct, Down2::odd },
                                   { Down3::direct, Down3::odd } };

// SimpleOnePoleSubType's recursion on one channel, where the walk did not run it.
void runOnePoleApart (float* d, int numSamples, const HalfBandOversampler::OnePole& f, float& state) noexcept
{
    // Neither low- nor high-pass: the samples pass and the state is held.
    if (f.mode != 0 && f.mode != 1)
        return;

    float y = state;

    for (int i = 0; i < numSamples; ++i)
    {
        const float x = d[i];
        y = f.a * x - f.b * y;
        d[i] = f.mode == 0 ? y : x - y;
    }

    state = y;
}

void runOnePolesApart (float* d, int numSamples, const HalfBandOversampler::OnePole& f,
                       const HalfBandOversampler::OnePole& g, int channel) noexcept
{
    runOnePoleApart (d, numSamples, f, f.states[channel]);
    runOnePoleApart (d, numSamples, g, g.states[channel]);
}

} // namespace

struct HalfBandOversampler::Iir
{
    // One half-band filter run as two cascades of first-order allpasses at the low rate.
    struct Filter
    {
        Filter (const juce::Array<float>& c, int numPairs)
        {
            const int n = c.size();
            delayed = n / 2;
            direct = n - delayed;

            for (int k = 0; k < direct; ++k)
            {
                const float e = k < delayed ? c[direct + k] : 0.0f;
                alpha.push_back (HalfBandOversamplerVec{ c[k], e, c[k], e });
            }

            state.resize ((size_t) (numPairs * direct));
        }

        bool odd() const noexcept { return direct > delayed; }

        bool hasShape (const int (&shape)[2]) const noexcept { return direct == shape[0] && (int) odd() == shape[1]; }

        int direct = 0, delayed = 0;
        std::vector<HalfBandOversamplerVec> alpha, state; // a; numPairs x direct states
    };

    struct Stage
    {
        Stage (int numPairs, int numChannels, int index)
            // The framework's normal (not maximum) quality, stage by stage.
            : up (designHalfBand (0.12f * (index == 0 ? 0.5f : 1.0f), -70.0f + 8.0f * (float) index), numPairs),
              down (designHalfBand (0.15f * (index == 0 ? 0.5f : 1.0f), -60.0f + 8.0f * (float) index), numPairs),
              delayDown ((size_t) numChannels)
        {
        }

        Filter up, down;
        std::vector<float> delayDown; // per channel
    };

    Iir (int channels, int numStages, int maxBlockSize)
        : numPairs ((channels + 1) / 2), numChannels (channels), factor (1 << numStages)
    {
        bool known = true;

        for (int s = 0; s < numStages; ++s)
        {
            stages.push_back (std::make_unique<Stage> (numPairs, numChannels, s));
            known = known && stages.back()->up.hasShape (upShapes[s]) && stages.back()->down.hasShape (downShapes[s]);
        }

        pickWalks (numStages, known);

        const auto raisedLength = maxBlockSize * factor;
        raised.setSize (numPairs * 2, raisedLength);
        silence.resize ((size_t) raisedLength);
        scratch.resize ((size_t) raisedLength);
        pairStages.resize ((size_t) numStages);
        keptLanes.resize (std::accumulate (stages.begin(), stages.end(), (size_t) 0,
                                           [] (size_t n, const std::unique_ptr<Stage>& s)
                                           { return n + (size_t) juce::jmax (s->up.direct, s->down.direct); }));

        for (int c = 0; c < numPairs * 2; ++c)
            outputs.push_back (raised.getWritePointer (c));

        reset();
    }

    // The designs the framework gives run with their shapes fixed; any other with shapes read at
    // run time, the one-poles apart.
    void pickWalks (int numStages, bool known)
    {
        const auto take = [this] (const UpWalk (&u)[4], const DownWalk (&d)[10], bool fixed)
        {
            std::copy (std::begin (u), std::end (u), std::begin (upWalk));
            std::copy (std::begin (d), std::end (d), std::begin (downWalk));
            shapesFixed = fixed;
        };

        switch (numStages * 2 + (known ? 1 : 0))
        {
        case 3:
            take (upWalks<Up0>, downWalks<Down0>, true);
            break;
        case 5:
            take (upWalks<Up0, Up1>, downWalks<Down0, Down1>, true);
            break;
        case 7:
            take (upWalks<Up0, Up1, Up2>, downWalks<Down0, Down1, Down2>, true);
            break;
        case 9:
            take (upWalks<Up0, Up1, Up2, Up3>, downWalks<Down0, Down1, Down2, Down3>, true);
            break;
        case 2:
            take (upWalks<AnyShape>, downWalks<AnyShape>, false);
            break;
        case 4:
            take (upWalks<AnyShape, AnyShape>, downWalks<AnyShape, AnyShape>, false);
            break;
        case 6:
            take (upWalks<AnyShape, AnyShape, AnyShape>, downWalks<AnyShape, AnyShape, AnyShape>, false);
            break;
        default:
            take (upWalks<AnyShape, AnyShape, AnyShape, AnyShape>, downWalks<AnyShape, AnyShape, AnyShape, AnyShape>,
                  false);
            break;
        }
    }

    void reset() noexcept
    {
        for (auto& s : stages)
        {
            std::fill (s->up.state.begin(), s->up.state.end(), HalfBandOversamplerVec (0.0f));
            std::fill (s->down.state.begin(), s->down.state.end(), HalfBandOversamplerVec (0.0f));
            std::fill (s->delayDown.begin(), s->delayDown.end(), 0.0f);
        }

        raised.clear();
    }

    // A pair whose second channel does not take part this time keeps that channel's states.
    struct KeptLanes
    {
        KeptLanes (Iir& o, int pair, bool upwards, bool keep) : owner (o), p (pair), up (upwards), active (keep)
        {
            if (active)
                visit ([] (HalfBandOversamplerVec& state, HalfBandOversamplerVec& saved) { saved = state; });
        }

        ~KeptLanes()
        {
            if (active)
                visit ([] (HalfBandOversamplerVec& state, HalfBandOversamplerVec& saved)
                       { state = xsimd::select (firstChannelLanes(), state, saved); });
        }

        template <typename Function> void visit (Function&& f)
        {
            size_t k = 0;

            for (auto& s : owner.stages)
            {
                auto& filter = up ? s->up : s->down;

                for (int i = 0; i < filter.direct; ++i)
                    f (filter.state[(size_t) (p * filter.direct + i)], owner.keptLanes[k++]);
            }
        }

        Iir& owner;
        const int p;
        const bool up, active;
    };

    // Points the walk at pair p's states (and delays) of every stage.
    const PairStage* stagesOfPair (int p, bool up, float* delays) noexcept
    {
        for (size_t s = 0; s < stages.size(); ++s)
        {
            auto& stage = *stages[s];
            auto& filter = up ? stage.up : stage.down;
            auto& ps = pairStages[s];
            ps.state = filter.state.data() + p * filter.direct;
            ps.alpha = filter.alpha.data();
            ps.direct = filter.direct;
            ps.odd = filter.odd();
            ps.delayA = delays + 2 * s;
            ps.delayB = delays + 2 * s + 1;
        }

        return pairStages.data();
    }

    void processUp (const float* const* in, int nc, int numSamples, const OnePole* then) noexcept
    {
        float unusedDelays[8] = {};

        for (int p = 0; p * 2 < nc; ++p)
        {
            const bool pairComplete = p * 2 + 1 < nc;
            const float* a = in[p * 2];
            const float* b = pairComplete ? in[p * 2 + 1] : silence.data();
            float* outA = outputs[(size_t) (p * 2)];
            float* outB = pairComplete ? outputs[(size_t) (p * 2 + 1)] : scratch.data();
            const KeptLanes kept (*this, p, true, !pairComplete && p * 2 + 1 < numChannels);
            const bool filterHere = then != nullptr && pairComplete && shapesFixed;
            PoleArgs pole;

            if (filterHere)
            {
                pole.a = then->a;
                pole.b = then->b;
                pole.states = then->states + p * 2;
            }

            upWalk[filterHere ? 1 + onePoleModeIndex (then->mode) : 0](stagesOfPair (p, true, unusedDelays), a, b, outA,
                                                                       outB, numSamples, pole);

            if (then != nullptr && !filterHere)
            {
                const int n = numSamples * factor;
                runOnePoleApart (outA, n, *then, then->states[p * 2]);

                if (pairComplete)
                    runOnePoleApart (outB, n, *then, then->states[p * 2 + 1]);
            }
        }

        for (auto& s : stages)
            for (auto& v : s->up.state)
                v = snapToZero (v);
    }

    // first and second (or neither) filter the output after it is complete.
    void processDown (float* const* out, int nc, int numSamples, const OnePole* first, const OnePole* second) noexcept
    {
        for (int p = 0; p * 2 < nc; ++p)
        {
            const bool pairComplete = p * 2 + 1 < nc;
            const float* a = outputs[(size_t) (p * 2)];
            const float* b = pairComplete ? outputs[(size_t) (p * 2 + 1)] : silence.data();
            float* dstA = out[p * 2];
            float* dstB = pairComplete ? out[p * 2 + 1] : scratch.data();
            const KeptLanes kept (*this, p, false, !pairComplete && p * 2 + 1 < numChannels);
            const bool filterHere = first != nullptr && pairComplete && shapesFixed;
            float delays[8];

            for (size_t s = 0; s < stages.size(); ++s)
            {
                delays[2 * s] = stages[s]->delayDown[(size_t) (p * 2)];
                delays[2 * s + 1] = pairComplete ? stages[s]->delayDown[(size_t) (p * 2 + 1)] : 0.0f;
            }

            PoleArgs f, g;
            int walk = 0;

            if (filterHere)
            {
                f = { first->a, first->b, first->states + p * 2 };
                g = { second->a, second->b, second->states + p * 2 };
                walk = 1 + onePoleModeIndex (first->mode) * 3 + onePoleModeIndex (second->mode);
            }

            downWalk[walk](stagesOfPair (p, false, delays), a, b, dstA, dstB, numSamples, f, g);

            if (first != nullptr && !filterHere)
            {
                runOnePolesApart (dstA, numSamples, *first, *second, p * 2);

                if (pairComplete)
                    runOnePolesApart (dstB, numSamples, *first, *second, p * 2 + 1);
            }

            for (size_t s = 0; s < stages.size(); ++s)
            {
                stages[s]->delayDown[(size_t) (p * 2)] = delays[2 * s];

                if (pairComplete)
                    stages[s]->delayDown[(size_t) (p * 2 + 1)] = delays[2 * s + 1];
            }
        }

        for (auto& s : stages)
            for (auto& v : s->down.state)
                v = snapToZero (v);
    }

    const int numPairs, numChannels, factor;
    std::vector<std::unique_ptr<Stage>> stages;
    UpWalk upWalk[4] = {};
    DownWalk downWalk[10] = {};
    bool shapesFixed = false;
    std::vector<PairStage> pairStages;
    std::vector<HalfBandOversamplerVec> keptLanes;
    juce::AudioBuffer<float> raised; // the raised-rate output, a whole number of pairs
    std::vector<float*> outputs;
    std::vector<float> silence, scratch; // the missing partner of an odd channel
};

HalfBandOversampler::HalfBandOversampler (int channels, int stagesToUse, FilterType filterType, int maxBlock)
    : numChannels (juce::jmax (1, channels)), numStages (juce::jlimit (0, 4, stagesToUse)),
      maxBlockSize (juce::jmax (1, maxBlock)), type (filterType)
{
    using Framework = juce::dsp::Oversampling<float>;

    if (type == FilterType::firEquiripple)
    {
        fir = std::make_unique<Framework> ((size_t) numChannels, (size_t) numStages,
                                           Framework::filterHalfBandFIREquiripple, false, false);
        fir->initProcessing ((size_t) maxBlockSize);
        firChannels.resize ((size_t) numChannels);
        latency = fir->getLatencyInSamples();
        return;
    }

    // The framework measures its stages' delay from their phase near DC: asked, not worked out
    // again, so that it is the same number.
    latency =
        Framework (1, (size_t) numStages, Framework::filterHalfBandPolyphaseIIR, false, false).getLatencyInSamples();

    if (numStages > 0)
        iir = std::make_unique<Iir> (numChannels, numStages, maxBlockSize);
}

HalfBandOversampler::~HalfBandOversampler() = default;

bool HalfBandOversampler::runsWithFixedShapes() const noexcept
{
    return iir == nullptr || iir->shapesFixed;
}

void HalfBandOversampler::reset() noexcept
{
    if (fir != nullptr)
        fir->reset();

    if (iir != nullptr)
        iir->reset();
}

float* const* HalfBandOversampler::processSamplesUp (float* const* channels, int nc, int numSamples) noexcept
{
    return runUp (channels, nc, numSamples, nullptr);
}

float* const* HalfBandOversampler::processSamplesUp (float* const* channels, int nc, int numSamples,
                                                     const OnePole& then) noexcept
{
    jassert (canFilterUp());
    return runUp (channels, nc, numSamples, &then);
}

float* const* HalfBandOversampler::runUp (float* const* channels, int nc, int numSamples, const OnePole* then) noexcept
{
    nc = juce::jlimit (0, numChannels, nc);
    numSamples = juce::jlimit (0, maxBlockSize, numSamples);

    if (fir != nullptr)
    {
        auto up = fir->processSamplesUp (juce::dsp::AudioBlock<float> (channels, (size_t) nc, (size_t) numSamples));

        for (int c = 0; c < nc; ++c)
            firChannels[(size_t) c] = up.getChannelPointer ((size_t) c);

        return firChannels.data();
    }

    if (iir == nullptr)
        return channels;

    iir->processUp (channels, nc, numSamples, then);
    return iir->outputs.data();
}

void HalfBandOversampler::processSamplesDown (float* const* channels, int nc, int numSamples) noexcept
{
    runDown (channels, nc, numSamples, nullptr, nullptr);
}

void HalfBandOversampler::processSamplesDown (float* const* channels, int nc, int numSamples, const OnePole& first,
                                              const OnePole& second) noexcept
{
    jassert (canFilterUp());
    runDown (channels, nc, numSamples, &first, &second);
}

void HalfBandOversampler::runDown (float* const* channels, int nc, int numSamples, const OnePole* first,
                                   const OnePole* second) noexcept
{
    nc = juce::jlimit (0, numChannels, nc);
    numSamples = juce::jlimit (0, maxBlockSize, numSamples);

    if (fir != nullptr)
    {
        juce::dsp::AudioBlock<float> block (channels, (size_t) nc, (size_t) numSamples);
        fir->processSamplesDown (block);
    }

    if (iir != nullptr)
    {
        iir->processDown (channels, nc, numSamples, first, second);
    }
    else if (first != nullptr)
    {
        for (int c = 0; c < nc; ++c)
            runOnePolesApart (channels[c], numSamples, *first, *second, c);
    }
}

} // namespace vezu
