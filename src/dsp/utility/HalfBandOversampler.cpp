// Oversampling by 1, 2, 4, 8 or 16 through cascaded half-band stages.
#include "dsp/utility/HalfBandOversampler.h"
#include "runtime/math/ProcessorFeatures.h"

#include <xsimd/xsimd.hpp>

#include <array>

namespace vezu
{

#if defined(__x86_64__) || defined(_M_X64)
namespace halfband::fused
{
bool up (int direct, bool odd, float* states, const float* coefficients, const float* complements, const float* a,
         const float* b, float* outA, float* outB, int numSamples, float onePoleA, float onePoleB, int onePoleMode,
         float* onePoleStates) noexcept;
bool down (int direct, bool odd, float* states, const float* coefficients, const float* complements, const float* a,
           const float* b, float* dstA, float* dstB, float& delayA, float& delayB, int numSamples) noexcept;
bool downFiltered (int direct, bool odd, float* states, const float* coefficients, const float* complements,
                   const float* a, const float* b, float* dstA, float* dstB, float& delayA, float& delayB,
                   int numSamples, const float* firstPole, const float* secondPole, float* firstStates,
                   float* secondStates) noexcept;
} // namespace halfband::fused
#endif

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

// { v1, v1, v3, v3 }: the delayed branches' outputs moved onto the direct ones.
inline HalfBandOversamplerVec delayedOntoDirect (HalfBandOversamplerVec v) noexcept
{
    return _mm_shuffle_ps (v, v, _MM_SHUFFLE (3, 3, 1, 1));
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
inline HalfBandOversamplerVec duplicatePair (float a, float b) noexcept
{
    return HalfBandOversamplerVec{ a, a, b, b };
}

inline void storeHalves (HalfBandOversamplerVec v, float* lo, float* hi) noexcept
{
    alignas (16) std::array<float, 4> l;
    v.store_aligned (l.data());
    lo[0] = l[0];
    lo[1] = l[1];
    hi[0] = l[2];
    hi[1] = l[3];
}

inline HalfBandOversamplerVec loadHalves (const float* lo, const float* hi) noexcept
{
    return HalfBandOversamplerVec{ lo[0], lo[1], hi[0], hi[1] };
}

inline HalfBandOversamplerVec delayedOntoDirect (HalfBandOversamplerVec v) noexcept
{
    alignas (16) std::array<float, 4> l;
    v.store_aligned (l.data());
    return HalfBandOversamplerVec{ l[1], l[1], l[3], l[3] };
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

// y = a x + s, s = x - a y per allpass; with an odd count the delayed branch has one allpass
// less and passes the last one's input through. Direct > 0 fixes the count at compile time,
// so the states stay in registers; 0 reads it from `direct`.
template <int Direct, bool Odd>
inline HalfBandOversamplerVec runAllpasses (HalfBandOversamplerVec x, HalfBandOversamplerVec* state,
                                            const HalfBandOversamplerVec* alpha, int direct) noexcept
{
    const int n = Direct > 0 ? Direct : direct;
    const int full = Direct > 0 ? (Odd ? Direct - 1 : Direct) : n - (Odd ? 1 : 0);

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

template <int Direct> struct LocalStates
{
    LocalStates (HalfBandOversamplerVec* source, const HalfBandOversamplerVec* coefficients, int) : target (source)
    {
        std::copy (source, source + Direct, state);
        std::copy (coefficients, coefficients + Direct, alpha);
    }

    ~LocalStates() { std::copy (state, state + Direct, target); }

    HalfBandOversamplerVec* const target;
    HalfBandOversamplerVec state[Direct], alpha[Direct];
};

// Any count: the states stay where they are.
template <> struct LocalStates<0>
{
    LocalStates (HalfBandOversamplerVec* source, const HalfBandOversamplerVec* coefficients, int)
        : state (source), alpha (coefficients)
    {
    }

    HalfBandOversamplerVec* const state;
    const HalfBandOversamplerVec* const alpha;
};

template <int Direct, bool Odd>
void upLoop (HalfBandOversamplerVec* states, const HalfBandOversamplerVec* coefficients, int direct, const float* a,
             const float* b, float* outA, float* outB, int numSamples) noexcept
{
    LocalStates<Direct> s (states, coefficients, direct);

    for (int i = 0; i < numSamples; ++i)
        storeHalves (runAllpasses<Direct, Odd> (duplicatePair (a[i], b[i]), s.state, s.alpha, direct), outA + 2 * i,
                     outB + 2 * i);
}

// The down-sampler's output is (delayed branch of the previous sample + direct branch) / 2.
template <int Direct, bool Odd>
void downLoop (HalfBandOversamplerVec* states, const HalfBandOversamplerVec* coefficients, int direct, const float* a,
               const float* b, float* dstA, float* dstB, float& delayA, float& delayB, int numSamples) noexcept
{
    LocalStates<Direct> s (states, coefficients, direct);
    HalfBandOversamplerVec previous{ 0.0f, delayA, 0.0f, delayB };

    for (int i = 0; i < numSamples; ++i)
    {
        const HalfBandOversamplerVec y =
            runAllpasses<Direct, Odd> (loadHalves (a + 2 * i, b + 2 * i), s.state, s.alpha, direct);
        const HalfBandOversamplerVec o = (delayedOntoDirect (previous) + y) * HalfBandOversamplerVec (0.5f);
        dstA[i] = lane0 (o);
        dstB[i] = lane2 (o);
        previous = y;
    }

    alignas (16) std::array<float, 4> l;
    previous.store_aligned (l.data());
    delayA = l[1];
    delayB = l[3];
}

using UpLoop = decltype (&upLoop<0, false>);
using DownLoop = decltype (&downLoop<0, false>);

template <int Direct> void pickLoops (bool odd, UpLoop& u, DownLoop& d) noexcept
{
    u = odd ? upLoop<Direct, true> : upLoop<Direct, false>;
    d = odd ? downLoop<Direct, true> : downLoop<Direct, false>;
}

// SimpleOnePoleSubType's recursion on one channel, for the outputs the fused loop did not filter.
void runOnePoleAfterUp (float* d, int numSamples, const HalfBandOversampler::OnePole& f, float& state) noexcept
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

// The two one-poles after the down-sampling, one after the other on one channel.
void runOnePolesAfterDown (float* d, int numSamples, const HalfBandOversampler::OnePole& f,
                           const HalfBandOversampler::OnePole& g, int channel) noexcept
{
    runOnePoleAfterUp (d, numSamples, f, f.states[channel]);
    runOnePoleAfterUp (d, numSamples, g, g.states[channel]);
}

} // namespace

struct HalfBandOversampler::IirStage
{
    // One half-band filter run as two cascades of first-order allpasses at the low rate.
    struct Filter
    {
        explicit Filter (const juce::Array<float>& c)
        {
            const int n = c.size();
            delayed = n / 2;
            direct = n - delayed;

            for (int k = 0; k < direct; ++k)
            {
                const float e = k < delayed ? c[direct + k] : 0.0f;
                alpha.push_back (HalfBandOversamplerVec{ c[k], e, c[k], e });
                const auto d = (float) (1.0 - (double) c[k] * c[k]), f = (float) (1.0 - (double) e * e);
                complement.push_back (HalfBandOversamplerVec{ d, f, d, f });
            }

            // The designs the stages use have up to three allpasses per branch.
            const bool odd = direct > delayed;
            switch (direct)
            {
            case 1:
                pickLoops<1> (odd, up, down);
                break;
            case 2:
                pickLoops<2> (odd, up, down);
                break;
            case 3:
                pickLoops<3> (odd, up, down);
                break;
            case 4:
                pickLoops<4> (odd, up, down);
                break;
            default:
                pickLoops<0> (odd, up, down);
                break;
            }
        }

        int direct = 0, delayed = 0;
        std::vector<HalfBandOversamplerVec> alpha, complement; // a, 1 - a^2
        UpLoop up = nullptr;
        DownLoop down = nullptr;
    };

    IirStage (int channels, int maxInputSamples, int index)
        // The framework's default (not maximum) quality, stage by stage.
        : up (designHalfBand (0.12f * (index == 0 ? 0.5f : 1.0f), -70.0f + 8.0f * (float) index)),
          down (designHalfBand (0.15f * (index == 0 ? 0.5f : 1.0f), -60.0f + 8.0f * (float) index)),
          numPairs ((channels + 1) / 2), numChannels (channels)
    {
        upState.resize ((size_t) (numPairs * up.direct));
        downState.resize ((size_t) (numPairs * down.direct));
        delayDown.resize ((size_t) channels);
        keptLanes.resize ((size_t) juce::jmax (up.direct, down.direct));
        buffer.setSize (numPairs * 2, maxInputSamples * 2);
        silence.resize ((size_t) maxInputSamples * 2);
        scratch.resize ((size_t) maxInputSamples * 2);

        for (int c = 0; c < numPairs * 2; ++c)
            outputs.push_back (buffer.getWritePointer (c));

        reset();
    }

    void reset() noexcept
    {
        std::fill (upState.begin(), upState.end(), HalfBandOversamplerVec (0.0f));
        std::fill (downState.begin(), downState.end(), HalfBandOversamplerVec (0.0f));
        std::fill (delayDown.begin(), delayDown.end(), 0.0f);
        buffer.clear();
    }

    // A pair whose second channel does not take part this time keeps that channel's state.
    struct KeptLanes
    {
        KeptLanes (HalfBandOversamplerVec* s, int count, std::vector<HalfBandOversamplerVec>& store, bool keep)
            : state (s), n (count), saved (store), active (keep)
        {
            if (active)
                std::copy (state, state + n, saved.begin());
        }

        ~KeptLanes()
        {
            if (active)
                for (int k = 0; k < n; ++k)
                    state[k] = xsimd::select (firstChannelLanes(), state[k], saved[(size_t) k]);
        }

        HalfBandOversamplerVec* const state;
        const int n;
        std::vector<HalfBandOversamplerVec>& saved;
        const bool active;
    };

    void processUp (const float* const* in, int nc, int numSamples, const OnePole* then) noexcept
    {
        for (int p = 0; p * 2 < nc; ++p)
        {
            const bool pairComplete = p * 2 + 1 < nc;
            const float* a = in[p * 2];
            const float* b = pairComplete ? in[p * 2 + 1] : silence.data();
            float* outA = outputs[(size_t) (p * 2)];
            float* outB = pairComplete ? outputs[(size_t) (p * 2 + 1)] : scratch.data();
            HalfBandOversamplerVec* state = upState.data() + p * up.direct;
            const KeptLanes kept (state, up.direct, keptLanes, !pairComplete && p * 2 + 1 < numChannels);
            bool filtered = false;

#if defined(__x86_64__) || defined(_M_X64)
            if (processor::hasAvx2Fma() &&
                halfband::fused::up (up.direct, up.direct > up.delayed, reinterpret_cast<float*> (state),
                                     reinterpret_cast<const float*> (up.alpha.data()),
                                     reinterpret_cast<const float*> (up.complement.data()), a, b, outA, outB,
                                     numSamples, then != nullptr ? then->a : 1.0f, then != nullptr ? then->b : 0.0f,
                                     then != nullptr ? then->mode : 0,
                                     then != nullptr && pairComplete ? then->states + p * 2 : nullptr))
                filtered = pairComplete;
            else
#endif
                up.up (state, up.alpha.data(), up.direct, a, b, outA, outB, numSamples);

            if (then != nullptr && !filtered)
            {
                const int n = numSamples * 2;
                runOnePoleAfterUp (outA, n, *then, then->states[p * 2]);

                if (pairComplete)
                    runOnePoleAfterUp (outB, n, *then, then->states[p * 2 + 1]);
            }
        }

        for (auto& s : upState)
            s = snapToZero (s);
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
            HalfBandOversamplerVec* state = downState.data() + p * down.direct;
            const KeptLanes kept (state, down.direct, keptLanes, !pairComplete && p * 2 + 1 < numChannels);
            float delayA = delayDown[(size_t) (p * 2)];
            float delayB = pairComplete ? delayDown[(size_t) (p * 2 + 1)] : 0.0f;
            const bool filterHere = first != nullptr && pairComplete;
            bool filtered = false, ran = false;

#if defined(__x86_64__) || defined(_M_X64)
            if (processor::hasAvx2Fma())
            {
                const auto* alpha = reinterpret_cast<const float*> (down.alpha.data());
                const auto* complement = reinterpret_cast<const float*> (down.complement.data());
                auto* s = reinterpret_cast<float*> (state);
                const bool odd = down.direct > down.delayed;

                if (filterHere)
                {
                    // { a, b, mode } of each filter
                    const float f[3] = { first->a, first->b, (float) first->mode };
                    const float g[3] = { second->a, second->b, (float) second->mode };
                    filtered = halfband::fused::downFiltered (down.direct, odd, s, alpha, complement, a, b, dstA, dstB,
                                                              delayA, delayB, numSamples, f, g, first->states + p * 2,
                                                              second->states + p * 2);
                    ran = filtered;
                }
                else
                {
                    ran = halfband::fused::down (down.direct, odd, s, alpha, complement, a, b, dstA, dstB, delayA,
                                                 delayB, numSamples);
                }
            }
#endif
            if (!ran)
                down.down (state, down.alpha.data(), down.direct, a, b, dstA, dstB, delayA, delayB, numSamples);

            if (first != nullptr && !filtered)
            {
                runOnePolesAfterDown (dstA, numSamples, *first, *second, p * 2);

                if (pairComplete)
                    runOnePolesAfterDown (dstB, numSamples, *first, *second, p * 2 + 1);
            }

            delayDown[(size_t) (p * 2)] = delayA;
            if (pairComplete)
                delayDown[(size_t) (p * 2 + 1)] = delayB;
        }

        for (auto& s : downState)
            s = snapToZero (s);
    }

    Filter up, down;
    const int numPairs, numChannels;
    std::vector<HalfBandOversamplerVec> upState, downState; // numPairs x direct allpasses
    std::vector<HalfBandOversamplerVec> keptLanes;
    std::vector<float> delayDown;    // per channel
    juce::AudioBuffer<float> buffer; // the raised-rate output, a whole number of pairs
    std::vector<float*> outputs;
    std::vector<float> silence, scratch; // the missing partner of an odd channel
};

HalfBandOversampler::HalfBandOversampler (int channels, int stagesToUse, FilterType filterType, int maxBlock)
    : numChannels (juce::jmax (1, channels)), numStages (juce::jlimit (0, 4, stagesToUse)),
      maxBlockSize (juce::jmax (1, maxBlock)), type (filterType)
{
    if (type == FilterType::firEquiripple)
    {
        fir = std::make_unique<juce::dsp::Oversampling<float>> (
            (size_t) numChannels, (size_t) numStages, juce::dsp::Oversampling<float>::filterHalfBandFIREquiripple,
            false, false);
        fir->initProcessing ((size_t) maxBlockSize);
        firChannels.resize ((size_t) numChannels);
        return;
    }

    for (int s = 0, n = maxBlockSize; s < numStages; ++s, n *= 2)
        stages.push_back (std::make_unique<IirStage> (numChannels, n, s));
}

HalfBandOversampler::~HalfBandOversampler() = default;

void HalfBandOversampler::reset() noexcept
{
    if (fir != nullptr)
        fir->reset();

    for (auto& s : stages)
        s->reset();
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

    const float* const* in = channels;

    for (auto& s : stages)
    {
        s->processUp (in, nc, numSamples, s == stages.back() ? then : nullptr);
        in = s->outputs.data();
        numSamples *= 2;
    }

    return stages.empty() ? channels : stages.back()->outputs.data();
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

    if (first != nullptr && stages.empty())
        for (int c = 0; c < nc; ++c)
            runOnePolesAfterDown (channels[c], numSamples, *first, *second, c);

    for (auto s = (int) stages.size() - 1; s >= 0; --s)
    {
        float* const* out = s > 0 ? stages[(size_t) s - 1]->outputs.data() : channels;
        stages[(size_t) s]->processDown (out, nc, numSamples << s, s == 0 ? first : nullptr, s == 0 ? second : nullptr);
    }
}

} // namespace vezu
