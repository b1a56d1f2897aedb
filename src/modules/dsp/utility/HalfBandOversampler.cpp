// Oversampling by 1, 2, 4, 8 or 16 through cascaded half-band stages.
#include "modules/dsp/utility/HalfBandOversampler.h"

#include <xsimd/xsimd.hpp>

#include <array>

namespace vezu
{

namespace
{

// Lanes: { channel a direct branch, channel a delayed branch, channel b direct, b delayed }.
using Vec = xsimd::make_sized_batch_t<float, 4>;
// xsimd yields void when the target has no batch of that size. The lane layout and the four-float
// stores below depend on exactly four lanes, so this must fail at build time.
static_assert (!std::is_void_v<Vec>, "a four-lane float vector is needed");

// The allpass coefficients of one half-band filter as the framework's oversampler lists them:
// the direct branch first, then the delayed one without its leading pure delay.
juce::Array<float> designHalfBand (float transitionWidth, float stopbandDecibels)
{
    auto s = juce::dsp::FilterDesign<float>::designIIRLowpassHalfBandPolyphaseAllpassMethod (transitionWidth,
                                                                                             stopbandDecibels);
    juce::Array<float> c;

    for (int i = 0; i < s.directPath.size(); ++i)
        c.add (s.directPath.getObjectPointer (i)->coefficients[0]);

    // Entry 0 is the pure delay. It is left out because the stage supplies it itself: by the odd
    // output position in processUp() and by delayDown in processDown().
    for (int i = 1; i < s.delayedPath.size(); ++i)
        c.add (s.delayedPath.getObjectPointer (i)->coefficients[0]);

    return c;
}

// The framework's denormal guard on a filter state: anything within 1e-8 of zero (and NaN)
// becomes zero.
inline Vec snapToZero (Vec v) noexcept
{
    return xsimd::select (xsimd::abs (v) > Vec (1.0e-8f), v, Vec (0.0f));
}

} // namespace

// Doubles the rate in processUp() and halves it in processDown(), handling two channels per
// vector. The buffer is the output of the first and the input of the second, so work at the raised
// rate happens in it between the two calls. Each direction has its own filter and state.
struct HalfBandOversampler::IirStage
{
    // One half-band filter run as two cascades of first-order allpasses at the low rate.
    struct Filter
    {
        explicit Filter (const juce::Array<float>& c)
        {
            const int n = c.size();
            // The direct branch takes the extra allpass of an odd count, so the branches differ by
            // at most one. Five coefficients give three direct (c[0] to c[2]) and two delayed
            // (c[3] and c[4]).
            delayed = n / 2;
            direct = n - delayed;

            for (int k = 0; k < direct; ++k)
            {
                // Pairs the k-th allpass of both branches in one vector. With five coefficients, k
                // = 1 gives { c[1], c[4], c[1], c[4] }, and k = 2 has no delayed partner, so its
                // lanes get 0.
                const float e = k < delayed ? c[direct + k] : 0.0f;
                alpha.push_back (Vec{ c[k], e, c[k], e });
            }
        }

        // y = a x + s, s = x - a y per allpass; with an odd count the delayed branch has one
        // allpass less and passes the last one's input through.
        Vec run (Vec x, Vec* state) const noexcept
        {
            for (int k = 0; k < delayed; ++k)
            {
                const Vec y = alpha[(size_t) k] * x + state[k];
                // The state needs this allpass's input, so it must be stored before x is replaced
                // by the output.
                state[k] = x - alpha[(size_t) k] * y;
                x = y;
            }

            if (direct > delayed)
            {
                const auto k = (size_t) delayed;
                const Vec y = alpha[k] * x + state[k];
                state[k] = x - alpha[k] * y;
                // A zero coefficient does not make an allpass transparent: y = s and s = x would
                // delay the delayed lanes by one sample. The select therefore hands them x
                // unchanged.
                x = xsimd::select (directLanes(), y, x);
            }

            return x;
        }

        static xsimd::batch_bool<float, Vec::arch_type> directLanes() noexcept
        {
            return Vec{ 1.0f, 0.0f, 1.0f, 0.0f } != Vec (0.0f);
        }

        static xsimd::batch_bool<float, Vec::arch_type> firstChannelLanes() noexcept
        {
            return Vec{ 1.0f, 1.0f, 0.0f, 0.0f } != Vec (0.0f);
        }

        int direct = 0, delayed = 0;
        std::vector<Vec> alpha;
    };

    // Only the first stage gets the halved transition width, as its band edge lies closest to the
    // audio. For the up filter, stage 0 is designed with 0.06 and -70 dB, stage 1 with 0.12 and
    // -62 dB.
    IirStage (int channels, int maxInputSamples, int index)
        // The framework's default (not maximum) quality, stage by stage.
        : up (designHalfBand (0.12f * (index == 0 ? 0.5f : 1.0f), -70.0f + 8.0f * (float) index)),
          down (designHalfBand (0.15f * (index == 0 ? 0.5f : 1.0f), -60.0f + 8.0f * (float) index)),
          numPairs ((channels + 1) / 2), numChannels (channels)
    {
        // Each pair owns one run of states as long as the direct branch, the longer one, so the
        // odd allpass in run() has a slot too.
        upState.resize ((size_t) (numPairs * up.direct));
        downState.resize ((size_t) (numPairs * down.direct));
        delayDown.resize ((size_t) channels);
        // One store serves both directions, sized for the longer filter so that processing does
        // not allocate.
        keptLanes.resize ((size_t) juce::jmax (up.direct, down.direct));
        // Rounded up to whole pairs: three channels give two pairs and four buffer channels.
        buffer.setSize (numPairs * 2, maxInputSamples * 2);
        // Must stay zero, since it is read as the input of a missing partner. processDown() reads
        // two samples per output sample, hence the double length.
        silence.resize ((size_t) maxInputSamples * 2);
        scratch.resize ((size_t) maxInputSamples * 2);

        // The pointers are cached here, so the buffer must not be resized afterwards.
        for (int c = 0; c < numPairs * 2; ++c)
            outputs.push_back (buffer.getWritePointer (c));

        reset();
    }

    void reset() noexcept
    {
        std::fill (upState.begin(), upState.end(), Vec (0.0f));
        std::fill (downState.begin(), downState.end(), Vec (0.0f));
        std::fill (delayDown.begin(), delayDown.end(), 0.0f);
        buffer.clear();
    }

    // A pair whose second channel does not take part this time keeps that channel's state.
    struct KeptLanes
    {
        // Saves the pair's state before the filter loop; the destructor puts channel b's lanes
        // back after it. Otherwise the silence fed into those lanes would overwrite the memory of
        // a channel that is merely absent from this call. Only the last pair can be incomplete, so
        // a single store is enough.
        KeptLanes (Vec* s, int count, std::vector<Vec>& store, bool keep)
            : state (s), n (count), saved (store), active (keep)
        {
            if (active)
                std::copy (state, state + n, saved.begin());
        }

        ~KeptLanes()
        {
            if (active)
                for (int k = 0; k < n; ++k)
                    state[k] = xsimd::select (Filter::firstChannelLanes(), state[k], saved[(size_t) k]);
        }

        Vec* const state;
        const int n;
        std::vector<Vec>& saved;
        const bool active;
    };

    void processUp (const float* const* in, int nc, int numSamples) noexcept
    {
        for (int p = 0; p * 2 < nc; ++p)
        {
            const bool pairComplete = p * 2 + 1 < nc;
            const float* a = in[p * 2];
            const float* b = pairComplete ? in[p * 2 + 1] : silence.data();
            float* outA = outputs[(size_t) (p * 2)];
            float* outB = pairComplete ? outputs[(size_t) (p * 2 + 1)] : scratch.data();
            Vec* state = upState.data() + p * up.direct;
            // Active only if the missing partner really exists in the stage. With three channels
            // passed, a four-channel stage keeps the fourth one's state; a three-channel stage has
            // nothing to keep.
            const KeptLanes kept (state, up.direct, keptLanes, !pairComplete && p * 2 + 1 < numChannels);

            for (int i = 0; i < numSamples; ++i)
            {
                alignas (16) std::array<float, 4> lanes;
                // Both branches get the same input sample; the direct result becomes the even
                // output and the delayed one the odd output. Each allpass has unity gain at DC, so
                // a settled constant input keeps its level without a factor of 2.
                up.run (Vec{ a[i], a[i], b[i], b[i] }, state).store_aligned (lanes.data());
                outA[2 * i] = lanes[0];
                outA[2 * i + 1] = lanes[1];
                outB[2 * i] = lanes[2];
                outB[2 * i + 1] = lanes[3];
            }
        }

        // Done once per call, after the loops, to keep the check out of the per-sample path.
        for (auto& s : upState)
            s = snapToZero (s);
    }

    // numSamples counts output samples, so twice as many are read from the stage's own buffer.
    void processDown (float* const* out, int nc, int numSamples) noexcept
    {
        for (int p = 0; p * 2 < nc; ++p)
        {
            const bool pairComplete = p * 2 + 1 < nc;
            const float* a = outputs[(size_t) (p * 2)];
            const float* b = pairComplete ? outputs[(size_t) (p * 2 + 1)] : silence.data();
            float* dstA = out[p * 2];
            float* dstB = pairComplete ? out[p * 2 + 1] : scratch.data();
            Vec* state = downState.data() + p * down.direct;
            const KeptLanes kept (state, down.direct, keptLanes, !pairComplete && p * 2 + 1 < numChannels);
            float delayA = delayDown[(size_t) (p * 2)];
            float delayB = pairComplete ? delayDown[(size_t) (p * 2 + 1)] : 0.0f;

            for (int i = 0; i < numSamples; ++i)
            {
                alignas (16) std::array<float, 4> lanes;
                down.run (Vec{ a[2 * i], a[2 * i + 1], b[2 * i], b[2 * i + 1] }, state).store_aligned (lanes.data());
                // Averages the direct branch of this even sample with the delayed branch of the
                // previous odd one; that one-step lag is the pure delay left out of the design.
                // For a settled constant 1 it gives (1 + 1) * 0.5 = 1.
                dstA[i] = (delayA + lanes[0]) * 0.5f;
                delayA = lanes[1];
                dstB[i] = (delayB + lanes[2]) * 0.5f;
                delayB = lanes[3];
            }

            delayDown[(size_t) (p * 2)] = delayA;
            // An absent partner keeps its delay value, matching the filter state that KeptLanes
            // restores.
            if (pairComplete)
                delayDown[(size_t) (p * 2 + 1)] = delayB;
        }

        for (auto& s : downState)
            s = snapToZero (s);
    }

    Filter up, down;
    const int numPairs, numChannels;
    std::vector<Vec> upState, downState; // numPairs x direct allpasses
    std::vector<Vec> keptLanes;
    std::vector<float> delayDown;    // per channel
    juce::AudioBuffer<float> buffer; // the raised-rate output, a whole number of pairs
    std::vector<float*> outputs;
    std::vector<float> silence, scratch; // the missing partner of an odd channel
};

HalfBandOversampler::HalfBandOversampler (int channels, int stagesToUse, FilterType filterType, int maxBlock)
    : numChannels (juce::jmax (1, channels)), numStages (juce::jlimit (0, 4, stagesToUse)),
      maxBlockSize (juce::jmax (1, maxBlock)), type (filterType)
{
    // The FIR type is handed to JUCE entirely and leaves stages empty; the other methods tell the
    // two cases apart by testing fir.
    if (type == FilterType::firEquiripple)
    {
        fir = std::make_unique<juce::dsp::Oversampling<float>> (
            (size_t) numChannels, (size_t) numStages, juce::dsp::Oversampling<float>::filterHalfBandFIREquiripple,
            false, false);
        fir->initProcessing ((size_t) maxBlockSize);
        firChannels.resize ((size_t) numChannels);
        return;
    }

    // n is the longest input of each stage. A block of 512 with three stages gives inputs of 512,
    // 1024 and 2048, and a last buffer of 4096 samples.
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

// Returns channel pointers to the raised-rate samples, which the caller may change in place before
// processSamplesDown(). They belong to this object and are overwritten by the next call; with no
// stages they are the caller's own channels.
float* const* HalfBandOversampler::processSamplesUp (float* const* channels, int nc, int numSamples) noexcept
{
    nc = juce::jlimit (0, numChannels, nc);
    numSamples = juce::jlimit (0, maxBlockSize, numSamples);

    if (fir != nullptr)
    {
        auto up = fir->processSamplesUp (juce::dsp::AudioBlock<float> (channels, (size_t) nc, (size_t) numSamples));

        // The block is a local view, so its pointers are copied into an array that outlives this
        // call. Entries from nc on are not updated.
        for (int c = 0; c < nc; ++c)
            firChannels[(size_t) c] = up.getChannelPointer ((size_t) c);

        return firChannels.data();
    }

    const float* const* in = channels;

    for (auto& s : stages)
    {
        s->processUp (in, nc, numSamples);
        in = s->outputs.data();
        numSamples *= 2;
    }

    return stages.empty() ? channels : stages.back()->outputs.data();
}

// Takes its input from the internal buffers that processSamplesUp() filled; channels is only the
// destination. numSamples is the count at the base rate, so pass the same counts as on the way up.
void HalfBandOversampler::processSamplesDown (float* const* channels, int nc, int numSamples) noexcept
{
    nc = juce::jlimit (0, numChannels, nc);
    numSamples = juce::jlimit (0, maxBlockSize, numSamples);

    if (fir != nullptr)
    {
        juce::dsp::AudioBlock<float> block (channels, (size_t) nc, (size_t) numSamples);
        fir->processSamplesDown (block);
        return;
    }

    for (auto s = (int) stages.size() - 1; s >= 0; --s)
    {
        // Each stage writes into the buffer of the one below, replacing what that stage produced
        // on the way up. With 64 samples and three stages, the stages write 256, 128 and finally
        // 64 samples into the caller's channels.
        float* const* out = s > 0 ? stages[(size_t) s - 1]->outputs.data() : channels;
        stages[(size_t) s]->processDown (out, nc, numSamples << s);
    }
}

} // namespace vezu
