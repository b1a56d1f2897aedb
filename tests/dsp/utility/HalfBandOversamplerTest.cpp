/*
 * Compares a HalfBandOversampler with the framework's own and asks for identical samples, not
 * close ones. A helper runs both through up-sampling, a nonlinearity and down-sampling and keeps
 * the largest differences, so one zero stands for all blocks of a run. The up-sampler returns
 * pointers to the samples at the higher rate, the caller changes them in place, and the
 * down-sampler turns them into base-rate samples in the caller's channels. The other tests cover a
 * channel left out of some blocks, factor 1, and one-poles run inside the up and down loops
 * against the same filters run separately.
 */
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dsp/filters/SimpleOnePoleSubType.h"
#include "dsp/utility/HalfBandOversampler.h"

namespace vezu
{
namespace
{

using JuceOversampling = juce::dsp::Oversampling<float>;

// Owns one vector of samples per channel and the pointer array that the oversamplers take. The
// pointers aim into data, so its vectors must not be reallocated, and a copy of the struct would
// still point at the samples of its source.
struct Channels
{
    Channels (int numChannels, int numSamples)
        : data ((size_t) numChannels, std::vector<float> ((size_t) numSamples)), pointers ((size_t) numChannels)
    {
        for (size_t c = 0; c < data.size(); ++c)
            pointers[c] = data[c].data();
    }

    void fill (int blockIndex)
    {
        for (size_t c = 0; c < data.size(); ++c)
            for (size_t i = 0; i < data[c].size(); ++i)
            {
                // The phase advances by the full block size, so a shorter block leaves a jump
                // before the next one, the same for both sides of a comparison. Each channel has
                // its own low tone, and the weak tone at 2.9 radians per sample lies close to the
                // Nyquist limit of pi, which puts the filters' transition band to use.
                const double t = (double) (blockIndex * (int) data[c].size() + (int) i);
                data[c][i] = (float) (0.9 * std::sin (t * (0.013 + 0.21 * (double) c)) + 0.05 * std::sin (t * 2.9));
            }
    }

    std::vector<std::vector<float>> data;
    std::vector<float*> pointers;
};

// A nonlinearity between the two halves, so the down-sampler sees what it is there for.
void shape (float* const* channels, int numChannels, int numSamples)
{
    for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < numSamples; ++i)
            channels[c][i] = std::tanh (3.0f * channels[c][i]);
}

// Largest absolute differences over a whole run: in the up-sampled samples, in the samples after
// the way back, and in the latency. 0 means identical.
struct Differences
{
    float up = 0.0f, roundTrip = 0.0f, latency = 0.0f;
    bool sameFactor = true;
};

// Up, shape, down through both oversamplers, in blocks of varying length (one shorter than the
// oversampler's block, one of a single sample), with a reset on the way.
Differences largestDifferences (int numChannels, int numStages, HalfBandOversampler::FilterType type)
{
    constexpr int maxBlock = 64;
    HalfBandOversampler ours (numChannels, numStages, type, maxBlock);
    // The framework takes the exponent as well, so 3 stages are a factor of 8. The two false flags
    // ask for the normal-quality filters and for a latency that is not rounded to whole samples.
    JuceOversampling theirs ((size_t) numChannels, (size_t) numStages,
                             type == HalfBandOversampler::FilterType::polyphaseIir
                                 ? JuceOversampling::filterHalfBandPolyphaseIIR
                                 : JuceOversampling::filterHalfBandFIREquiripple,
                             false, false);
    theirs.initProcessing (maxBlock);

    Channels a (numChannels, maxBlock), b (numChannels, maxBlock);
    Differences worst;
    worst.latency = std::abs (ours.getLatencyInSamples() - theirs.getLatencyInSamples());
    worst.sameFactor = ours.getFactor() == (int) theirs.getOversamplingFactor();

    for (int block = 0; block < 60; ++block)
    {
        // 17 samples in blocks 3, 10, 17 and so on, 1 sample in block 11, otherwise the full 64.
        const int n = block % 7 == 3 ? 17 : (block == 11 ? 1 : maxBlock);
        const int nc = numChannels;
        a.fill (block);
        b.fill (block);

        auto* up = ours.processSamplesUp (a.pointers.data(), nc, n);
        // Refers to the memory of b without copying it, so the down-sampling below writes its
        // result there.
        juce::dsp::AudioBlock<float> audio (b.pointers.data(), (size_t) nc, (size_t) n);
        auto theirUp = theirs.processSamplesUp (audio);
        std::vector<float*> upChannels;
        for (int c = 0; c < nc; ++c)
            upChannels.push_back (theirUp.getChannelPointer ((size_t) c));

        // Has to come before shape(), which overwrites both sets of up-sampled samples.
        for (int c = 0; c < nc; ++c)
            for (int i = 0; i < n * ours.getFactor(); ++i)
                worst.up = juce::jmax (worst.up, std::abs (up[c][i] - upChannels[(size_t) c][i]));

        shape (up, nc, n * ours.getFactor());
        ours.processSamplesDown (a.pointers.data(), nc, n);
        shape (upChannels.data(), nc, (int) theirUp.getNumSamples());
        theirs.processSamplesDown (audio);

        for (int c = 0; c < numChannels; ++c)
            for (int i = 0; i < n; ++i)
                worst.roundTrip = juce::jmax (
                    worst.roundTrip, std::abs (a.data[(size_t) c][(size_t) i] - b.data[(size_t) c][(size_t) i]));

        // Blocks 41 to 59 then show whether both go on from the same cleared state.
        if (block == 40)
        {
            ours.reset();
            theirs.reset();
        }
    }

    return worst;
}

// The framework's normal-quality cascade without integer latency: the same samples, bit for bit,
// up and down, and the same latency, at every factor and channel count (odd ones end in an
// unpaired channel).
TEST (HalfBandOversampler, GivesTheFrameworkOversamplersSamplesAndLatencyForEveryFactorAndChannelCount)
{
    for (auto type : { HalfBandOversampler::FilterType::polyphaseIir, HalfBandOversampler::FilterType::firEquiripple })
        for (int channels : { 1, 2, 3, 4 })
            for (int stages : { 0, 1, 2, 3, 4 })
            {
                const auto d = largestDifferences (channels, stages, type);
                const auto where = "type " + std::to_string ((int) type) + ", " + std::to_string (channels) +
                                   " channels, factor " + std::to_string (1 << stages);
                EXPECT_TRUE (d.sameFactor) << where;
                EXPECT_EQ (d.up, 0.0f) << where;
                EXPECT_EQ (d.roundTrip, 0.0f) << where;
                EXPECT_EQ (d.latency, 0.0f) << where;
            }

    // Each factor's delay, as the framework's phase at DC gives it (none at factor 1).
    const float latencies[] = { 0.0f, 2.3396f, 3.4189f, 3.8248f, 4.0278f };

    // Fixed figures, unlike the comparison above, so they also catch a change that moves both
    // latencies together.
    for (int stages = 0; stages <= 4; ++stages)
    {
        HalfBandOversampler os (2, stages, HalfBandOversampler::FilterType::polyphaseIir, 16);
        EXPECT_NEAR (os.getLatencyInSamples(), latencies[stages], 1.0e-4f) << stages;
        // The walks are built for the shapes of the framework's designs: a slower walk
        // would give the same samples.
        EXPECT_TRUE (os.runsWithFixedShapes()) << stages;
    }
}

// The framework's later stages run every channel, on whatever their buffers held; here a channel
// left out of a block goes on as if that block had not been.
TEST (HalfBandOversampler, AChannelLeftOutOfABlockKeepsItsState)
{
    HalfBandOversampler stereo (2, 2, HalfBandOversampler::FilterType::polyphaseIir, 32);
    HalfBandOversampler mono (1, 2, HalfBandOversampler::FilterType::polyphaseIir, 32);
    Channels s (2, 32), m (1, 32);
    float worst = 0.0f;

    for (int block = 0; block < 12; ++block)
    {
        s.fill (block);
        // Blocks 1, 5 and 9 carry the left channel alone. The mono oversampler skips them
        // altogether, so it shows what the right channel gives when those blocks never came.
        const int nc = block % 4 == 1 ? 1 : 2;
        auto* up = stereo.processSamplesUp (s.pointers.data(), nc, 32);
        shape (up, nc, 32 * 4);
        stereo.processSamplesDown (s.pointers.data(), nc, 32);

        if (nc == 1)
            continue;

        Channels c (2, 32);
        c.fill (block);
        // The right channel's input, made afresh because s has been overwritten by now. The
        // lengths have to stay equal: m.pointers still aims at the storage of m.data[0], which
        // assigning a longer vector could replace.
        m.data[0] = c.data[1];
        auto* mu = mono.processSamplesUp (m.pointers.data(), 1, 32);
        shape (mu, 1, 32 * 4);
        mono.processSamplesDown (m.pointers.data(), 1, 32);

        for (size_t i = 0; i < 32; ++i)
            worst = juce::jmax (worst, std::abs (s.data[1][i] - m.data[0][i]));
    }

    EXPECT_EQ (worst, 0.0f);
}

TEST (HalfBandOversampler, AtFactorOneTheChannelsAreProcessedInPlace)
{
    HalfBandOversampler os (2, 0, HalfBandOversampler::FilterType::polyphaseIir, 32);
    Channels a (2, 32);
    a.fill (0);
    const auto original = a.data;

    EXPECT_EQ (os.getFactor(), 1);
    // With no stages the very pointer array passed in comes back, so a caller that shapes the
    // result changes its own samples. The way down then leaves them as they are.
    EXPECT_EQ (os.processSamplesUp (a.pointers.data(), 2, 32), a.pointers.data());
    os.processSamplesDown (a.pointers.data(), 2, 32);
    EXPECT_EQ (a.data, original);
}

// The one-pole run inside the up-sampler gives the samples and states of the filter run on its
// output afterwards, for each mode, factor and channel count (odd ones end in an unpaired channel).
TEST (HalfBandOversampler, AOnePoleInTheUpSamplerGivesTheSamplesOfTheFilterAfterIt)
{
    constexpr int maxBlock = 48;

    for (int mode : { 0, 1, 2 })
        for (int stages : { 1, 2, 3 })
            for (int nc : { 1, 2, 3, 4 })
            {
                HalfBandOversampler fused (nc, stages, HalfBandOversampler::FilterType::polyphaseIir, maxBlock);
                HalfBandOversampler plain (nc, stages, HalfBandOversampler::FilterType::polyphaseIir, maxBlock);
                SimpleOnePoleSubType filter;
                filter.setMode (mode);
                // The filter runs on up-sampled samples, so its rate is 48000 times the factor,
                // for example 384000 at 3 stages.
                filter.setCoefficients (48000.0 * (1 << stages), 40.0 + 2000.0 * mode, 1.0, 0.0);
                std::vector<float> states ((size_t) nc, 0.0f);
                Channels a (nc, maxBlock), b (nc, maxBlock);
                float worst = 0.0f;

                ASSERT_TRUE (fused.canFilterUp());

                for (int block = 0; block < 10; ++block)
                {
                    const int n = maxBlock - 7 * (block % 3);
                    a.fill (block);
                    b.fill (block);

                    // Rebuilt for each block, but states lies outside the loop, so the filter
                    // memory carries over from one block to the next.
                    HalfBandOversampler::OnePole pole;
                    pole.a = filter.getInputCoefficient();
                    pole.b = filter.getFeedbackCoefficient();
                    pole.mode = mode;
                    pole.states = states.data();
                    auto* fu = fused.processSamplesUp (a.pointers.data(), nc, n, pole);

                    auto* pu = plain.processSamplesUp (b.pointers.data(), nc, n);
                    // A view on the plain up-sampler's own samples: the filter works in place, and
                    // pu then holds the filtered result.
                    juce::AudioBuffer<float> view (pu, nc, n * plain.getFactor());
                    filter.processSamples (view, 0, view.getNumSamples());

                    for (int c = 0; c < nc; ++c)
                        for (int i = 0; i < n * plain.getFactor(); ++i)
                            worst = juce::jmax (worst, std::abs (fu[c][i] - pu[c][i]));
                }

                // A wrong state after the last block would show only in samples that are no longer
                // run, so the states are compared as well.
                for (int c = 0; c < nc; ++c)
                    worst = juce::jmax (worst, std::abs (states[(size_t) c] - filter.getStates()[c]));

                EXPECT_EQ (worst, 0.0f) << "mode " << mode << ", " << (1 << stages) << "x, " << nc << " channels";
            }
}

// Two one-poles run inside the down-sampler's output loop give the samples and states of the
// filters run one after the other on its output, for each pair of modes, factor and channel count
// (odd ones end in an unpaired channel).
TEST (HalfBandOversampler, TwoOnePolesInTheDownSamplerGiveTheSamplesOfTheFiltersAfterIt)
{
    constexpr int maxBlock = 48;

    for (int modes = 0; modes < 9; ++modes)
        for (int stages : { 1, 2 })
            for (int nc : { 1, 2, 3 })
            {
                HalfBandOversampler fused (nc, stages, HalfBandOversampler::FilterType::polyphaseIir, maxBlock);
                HalfBandOversampler plain (nc, stages, HalfBandOversampler::FilterType::polyphaseIir, maxBlock);
                SimpleOnePoleSubType filters[2];
                std::vector<float> states[2] = { std::vector<float> ((size_t) nc, 0.0f),
                                                 std::vector<float> ((size_t) nc, 0.0f) };
                HalfBandOversampler::OnePole poles[2];

                for (int k = 0; k < 2; ++k)
                {
                    // modes counts through the nine pairs in base 3: 5 is mode 1 for the first
                    // filter and mode 2 for the second.
                    const int mode = k == 0 ? modes / 3 : modes % 3;
                    filters[k].setMode (mode);
                    // These filters see the down-sampled output, so their rate is 48000 whatever
                    // the factor.
                    filters[k].setCoefficients (48000.0, 20.0 + 7000.0 * k, 1.0, 0.0);
                    poles[k].a = filters[k].getInputCoefficient();
                    poles[k].b = filters[k].getFeedbackCoefficient();
                    poles[k].mode = mode;
                    poles[k].states = states[k].data();
                }

                Channels a (nc, maxBlock), b (nc, maxBlock);
                float worst = 0.0f;

                for (int block = 0; block < 10; ++block)
                {
                    const int n = maxBlock - 7 * (block % 3);
                    a.fill (block);
                    b.fill (block);

                    fused.processSamplesUp (a.pointers.data(), nc, n);
                    // poles[0] has to run before poles[1], as filters[0] runs before filters[1]
                    // below. Swapping linear filters gives the same result on paper, but the
                    // rounding and the states would differ, and the test asks for exact equality.
                    fused.processSamplesDown (a.pointers.data(), nc, n, poles[0], poles[1]);

                    plain.processSamplesUp (b.pointers.data(), nc, n);
                    plain.processSamplesDown (b.pointers.data(), nc, n);
                    juce::AudioBuffer<float> view (b.pointers.data(), nc, n);
                    filters[0].processSamples (view, 0, n);
                    filters[1].processSamples (view, 0, n);

                    for (int c = 0; c < nc; ++c)
                        for (int i = 0; i < n; ++i)
                            worst = juce::jmax (
                                worst, std::abs (a.data[(size_t) c][(size_t) i] - b.data[(size_t) c][(size_t) i]));
                }

                for (int k = 0; k < 2; ++k)
                    for (int c = 0; c < nc; ++c)
                        worst = juce::jmax (worst, std::abs (states[k][(size_t) c] - filters[k].getStates()[c]));

                EXPECT_EQ (worst, 0.0f) << "modes " << modes / 3 << " and " << modes % 3 << ", " << (1 << stages)
                                        << "x, " << nc << " channels";
            }
}

} // namespace
} // namespace vezu
