// The filter frame: limits, glides, channel changes, modulation and the one-pole type.
#include "dsp/filters/MultiChannelFilter.h"
#include "dsp/filters/SimpleOnePoleSubType.h"
#include "dsp/filters/StaticBiquadSubType.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>

namespace vezu
{
namespace
{

using Biquad = MultiChannelFilter<StaticBiquadSubType>;
using OnePole = MultiChannelFilter<SimpleOnePoleSubType>;

// Runs one block of zeros through the filter. The tests use it to move the control side along: the
// first block marks the filter as processing, and each later one advances a running glide by one
// step. The signal itself stays silent, so only the parameter getters are of interest afterwards.
void processSilence (Biquad& filter, int numChannels = 2, int numSamples = 64)
{
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    buffer.clear();
    FilterBlock block (buffer, 0, numSamples);
    filter.process (block);
}

TEST (MultiChannelFilter, SettersLimitTheirValues)
{
    // Pairs a setter with the getter of the same target as member pointers, so that one loop
    // covers all three parameters. Each row goes just past one end of a range, and the expected
    // value is the limit itself, which is why the comparison can be exact.
    struct Case
    {
        void (Biquad::*setter) (double);
        double (Biquad::*getter)() const noexcept;
        double value, expected;
    };
    const Case cases[] = {
        { &Biquad::setFrequency, &Biquad::getTargetFrequency, 5.0, 20.0 },
        { &Biquad::setFrequency, &Biquad::getTargetFrequency, 30000.0, 20000.0 },
        { &Biquad::setQ, &Biquad::getTargetQ, 0.1, 0.3 },
        { &Biquad::setQ, &Biquad::getTargetQ, 12.0, 9.999 },
        { &Biquad::setGain, &Biquad::getTargetGain, 25.0, 18.0 },
        { &Biquad::setGain, &Biquad::getTargetGain, -30.0, -18.0 },
    };

    for (const auto& c : cases)
    {
        // A fresh filter for each row keeps a limited value from one row from hiding a setter that
        // did nothing in the next.
        Biquad filter;
        (filter.*c.setter) (c.value);
        EXPECT_EQ ((filter.*c.getter)(), c.expected) << c.value;
    }

    Biquad filter;
    // The channel count is limited at both ends: 20 becomes 16 and -3 becomes 0, so a negative
    // count is taken as no channels.
    filter.setNumChannels (20);
    EXPECT_EQ (filter.getNumChannels(), 16);
    filter.setNumChannels (-3);
    EXPECT_EQ (filter.getNumChannels(), 0);
}

// The ramp is counted in steps of 64 samples and rounded down. At 44100 Hz, 0.03 s is 1323
// samples, or 20.67 steps, giving 20; at 48000 Hz it is 22.5, giving 22. A smoothing time of 0
// gives no steps at all.
TEST (MultiChannelFilter, RampLengthFollowsSampleRateAndSmoothingTime)
{
    const struct
    {
        double sampleRate, smoothing;
        int steps;
    } cases[] = { { 44100.0, 0.03, 20 }, { 48000.0, 0.03, 22 }, { 44100.0, 0.28, 192 }, { 44100.0, 0.0, 0 } };

    for (const auto& c : cases)
    {
        Biquad filter;
        // The smoothing time goes in before the sample rate, so the later rate change has to work
        // out the length again from the stored time.
        filter.setSmoothingTime (c.smoothing);
        filter.setSampleRate (c.sampleRate);
        EXPECT_EQ (filter.getRampLength(), c.steps) << c.sampleRate << " " << c.smoothing;
    }
}

TEST (MultiChannelFilter, ChangesJumpBeforeProcessingAndGlideOneStepPerBlockAfterwards)
{
    Biquad filter;
    filter.setSampleRate (44100.0);
    filter.setMode (StaticBiquadSubType::peak);
    // Nothing has been processed yet, so this target is taken over whole by the first block
    // instead of being approached in steps.
    filter.setFrequency (2000.0);
    processSilence (filter);
    EXPECT_DOUBLE_EQ (filter.getFrequency(), 2000.0);

    filter.setFrequency (3000.0);
    processSilence (filter);
    // The ramp has 20 steps at this rate, so going from 2000 to 3000 Hz moves by 1000 / 20 = 50 Hz
    // per block.
    EXPECT_NEAR (filter.getFrequency(), 2050.0, 1e-9);
    processSilence (filter, 2, 7); // any block length advances one step
    EXPECT_NEAR (filter.getFrequency(), 2100.0, 1e-9);

    // Two of the 20 steps are done, so 30 more blocks run past the end of the ramp. The value must
    // stop on the target and not overshoot it.
    for (int i = 0; i < 30; ++i)
        processSilence (filter);
    EXPECT_DOUBLE_EQ (filter.getFrequency(), 3000.0);

    // A reset returns to the not-yet-processing state: the next change jumps.
    filter.reset();
    filter.setFrequency (500.0);
    processSilence (filter);
    EXPECT_DOUBLE_EQ (filter.getFrequency(), 500.0);
}

TEST (MultiChannelFilter, GainGlideOfAnEqualiserBandLastsItsSmoothingTime)
{
    Biquad band;
    band.setSmoothingTime (0.28);
    band.setSampleRate (44100.0);
    band.setMode (StaticBiquadSubType::peak);
    // This first block ends the state in which changes jump. Without it the gain below would
    // arrive at once and there would be no glide to time.
    processSilence (band);

    band.setGain (4.0);
    const int steps = band.getRampLength();
    // The ramp is 192 steps here, about 0.279 s in blocks of 64 samples. After 191 of them the
    // gain must still be short of 4, and the last step must land on it.
    for (int i = 0; i < steps - 1; ++i)
        processSilence (band);
    EXPECT_LT (band.getGain(), 4.0);
    processSilence (band);
    EXPECT_DOUBLE_EQ (band.getGain(), 4.0);
}

// Frequency maps linearly from 20..20000 Hz to 0..1. 10010 Hz is the middle, 0.5; a modulation of
// 0.5 makes it 0.25, and 20 + 0.25 * 19980 = 5015 Hz. In the second row the offset of 1 pushes the
// value past the top, so it is held at 20000 Hz. A modulation of 1 with no offset changes nothing.
TEST (MultiChannelFilter, ModulationMapsTheNormalisedFrequency)
{
    const struct
    {
        double frequency, modulation, offset, expected;
    } cases[] = { { 10010.0, 0.5, 0.0, 5015.0 }, { 1000.0, 1.0, 1.0, 20000.0 }, { 1000.0, 1.0, 0.0, 1000.0 } };

    for (const auto& c : cases)
    {
        Biquad filter;
        filter.setSampleRate (44100.0);
        filter.setMode (StaticBiquadSubType::lowPass);
        filter.setFrequency (c.frequency);
        juce::AudioBuffer<float> buffer (2, 8);
        buffer.clear();
        FilterBlock block (buffer, 0, 8);
        // Modulation travels with the block and not through a setter, so it is set on the block
        // before the call. As this is the first block, the modulated frequency is reached at once.
        block.frequencyModulation = c.modulation;
        block.frequencyOffset = c.offset;
        filter.process (block);
        EXPECT_NEAR (filter.getFrequency(), c.expected, 1e-6);
    }
}

TEST (MultiChannelFilter, AChannelCountChangeClearsTheStateAndMonoRunsOneChannel)
{
    Biquad filter;
    filter.setSampleRate (44100.0);
    filter.setMode (StaticBiquadSubType::lowPass);
    filter.setFrequency (200.0);

    juce::AudioBuffer<float> stereo (2, 64);
    stereo.clear();
    // An impulse into a 200 Hz low-pass leaves a tail that outlasts the 64 samples, so the filter
    // still holds energy when the mono block arrives.
    stereo.setSample (0, 0, 1.0f);
    FilterBlock block (stereo, 0, 64);
    filter.process (block);

    juce::AudioBuffer<float> mono (1, 64);
    mono.clear();
    FilterBlock monoBlock (mono, 0, 64);
    // The filter takes its channel count from the block. Going from two to one clears the state,
    // so silence in must give exact silence out; any state left over would show as a non-zero
    // sample.
    filter.process (monoBlock);
    EXPECT_EQ (filter.getNumChannels(), 1);
    EXPECT_EQ (mono.getMagnitude (0, 0, 64), 0.0f) << "the ringing of the stereo block is gone";
}

TEST (MultiChannelFilter, ChannelsPastSixteenPassUnchangedAndKeepTheStateOfTheFirst)
{
    OnePole filter;
    filter.setSampleRate (44100.0);
    filter.setMode (0);
    // The request for 20 is cut to 16, yet the blocks below carry 20 channels. If that difference
    // were taken as a new channel count at each block, the state would be cleared every time and
    // the step response would start over.
    filter.setNumChannels (20);

    juce::AudioBuffer<float> buffer (20, 64);
    float previousEnd = 0.0f;
    for (int blockIndex = 0; blockIndex < 2; ++blockIndex)
    {
        // Processing works in place, so the ones have to be written again before each block.
        for (int ch = 0; ch < 20; ++ch)
            for (int i = 0; i < 64; ++i)
                buffer.setSample (ch, i, 1.0f);

        FilterBlock block (buffer, 0, 64);
        filter.process (block);
        EXPECT_EQ (filter.getNumChannels(), 16);

        for (int ch = 16; ch < 20; ++ch)
            EXPECT_EQ (buffer.getMagnitude (ch, 0, 64), 1.0f) << ch;

        // The second block goes on from the first: the step response keeps rising.
        EXPECT_GT (buffer.getSample (15, 0), previousEnd);
        previousEnd = buffer.getSample (15, 63);
    }
    EXPECT_GT (previousEnd, 0.99f);
}

TEST (MultiChannelFilter, SmoothingAndChannelChangesClearTheStateAtTheNextBlock)
{
    for (bool changeSmoothing : { true, false })
    {
        OnePole filter;
        filter.setSampleRate (48000.0);
        filter.setMode (0);
        filter.setFrequency (1000.0);

        juce::AudioBuffer<float> step (1, 64);
        // Feeds a block of ones and returns the first output sample. From a cleared state that
        // sample depends on the coefficients alone, which makes it a probe for whether any state
        // was carried over.
        auto runBlock = [&]
        {
            for (int i = 0; i < 64; ++i)
                step.setSample (0, i, 1.0f);
            FilterBlock block (step, 0, 64);
            filter.process (block);
            return step.getSample (0, 0);
        };

        const float first = runBlock();
        EXPECT_GT (runBlock(), first);

        if (changeSmoothing)
            filter.setSmoothingTime (0.1);
        else
            filter.setNumChannels (1);

        EXPECT_FLOAT_EQ (runBlock(), first) << "the next block starts from a cleared state";
        if (changeSmoothing)
        {
            // 48000 * 0.1 / 64 = 75 steps, so the new smoothing time has taken effect as well.
            EXPECT_EQ (filter.getRampLength(), 75);
        }
    }
}

// One thread calls the setters and the display getter without pause while the other processes
// blocks and frames. The assertion covers finite output; a data race as such is reported by a tool
// such as ThreadSanitizer when the test runs under it.
TEST (MultiChannelFilter, SettersOnAnotherThreadDoNotRaceTheAudioThread)
{
    Biquad filter;
    filter.setSampleRate (48000.0);
    filter.setMode (StaticBiquadSubType::peak);

    std::atomic<bool> done{ false };
    std::thread control (
        [&]
        {
            for (int i = 0; !done.load(); ++i)
            {
                filter.setFrequency (100.0 + (i % 50) * 100.0);
                filter.setQ (0.5 + (i % 5));
                filter.setGain (1.0 + (i % 3));
                filter.setMode (i % 6);
                // Changing the smoothing time also clears the state, so it is done on every 97th
                // pass and leaves room for glides in between. The values cycle through 0, 0.01 and
                // 0.02 s, so a ramp of no steps is included.
                if (i % 97 == 0)
                    filter.setSmoothingTime ((i % 3) * 0.01);
                (void) filter.getDisplayCoefficients();
            }
        });

    juce::AudioBuffer<float> buffer (2, 32);
    for (int n = 0; n < 3000; ++n)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 32; ++i)
                buffer.setSample (ch, i, (i % 2) == 0 ? 0.5f : -0.5f);
        FilterBlock block (buffer, 0, 32);
        filter.process (block);
        float frame[2] = { 0.25f, -0.25f };
        filter.processFrame (frame, 2);
        ASSERT_TRUE (std::isfinite (buffer.getSample (0, 31)));
    }

    // The flag has to be set before the join, since the control loop ends on nothing else.
    done = true;
    control.join();
}

TEST (MultiChannelFilter, FrameProcessingUpdatesCoefficientsEvery64Frames)
{
    Biquad filter;
    filter.setSampleRate (44100.0);
    filter.setMode (StaticBiquadSubType::lowPass);
    float frame[2] = { 0.0f, 0.0f };
    // The first frame takes up the starting frequency and opens a period of 64 frames. The change
    // after it therefore glides, and has to wait for the next period.
    filter.processFrame (frame, 2);
    filter.setFrequency (2000.0);

    // These 63 frames complete the first period with the frequency still at 1000 Hz. The frame
    // after them opens the second period and takes one of the 20 steps: 1000 + 1000 / 20 = 1050
    // Hz.
    for (int i = 0; i < 63; ++i)
        filter.processFrame (frame, 2);
    EXPECT_DOUBLE_EQ (filter.getFrequency(), 1000.0);
    filter.processFrame (frame, 2);
    EXPECT_NEAR (filter.getFrequency(), 1050.0, 1e-9);
}

TEST (MultiChannelFilter, ProcessingAndGlidesAllocateNothing)
{
    Biquad filter;
    filter.setSmoothingTime (0.28);
    filter.setSampleRate (48000.0);
    filter.setMode (StaticBiquadSubType::lowShelf);
    juce::AudioBuffer<float> buffer (2, 64);
    buffer.clear();

    // The counter starts after the filter and the buffer are set up, so their own allocations stay
    // out of the count.
    test::ScopedAllocationCounter allocations;
    for (int i = 0; i < 300; ++i)
    {
        // Both targets change on every pass, while a ramp lasts 210 steps here, so a new glide
        // keeps starting before the last one has ended.
        filter.setGain (1.0 + (i % 7));
        filter.setFrequency (100.0 * (1 + i % 13));
        FilterBlock block (buffer, 0, 64);
        filter.process (block);
        float frame[2] = { 0.1f, 0.2f };
        filter.processFrame (frame, 2);
    }
    EXPECT_EQ (allocations.getCount(), 0u);
}

TEST (MultiChannelFilter, DisplayRecordDrawsTheTargets)
{
    Biquad filter;
    filter.setSampleRate (44100.0);
    const auto butterworth = juce::IIRCoefficients::makeLowPass (44100.0, 1000.0);
    // No block has been processed, so the record must be worked out from the targets and not from
    // the gliding values. A fresh filter matches a 1000 Hz low-pass with the default Q of JUCE.
    auto record = filter.getDisplayCoefficients();
    EXPECT_EQ (record.numStages, 1);
    EXPECT_FLOAT_EQ (record.coefficients.coefficients[0], butterworth.coefficients[0]);

    filter.setMode (StaticBiquadSubType::peak);
    filter.setFrequency (440.0);
    filter.setGain (2.0);
    filter.setQ (3.0);
    const auto peak = juce::IIRCoefficients::makePeakFilter (44100.0, 440.0, 3.0, 2.0f);
    record = filter.getDisplayCoefficients();
    for (int i = 0; i < 5; ++i)
        EXPECT_FLOAT_EQ (record.coefficients.coefficients[i], peak.coefficients[i]);
}

TEST (OnePole, CoefficientsAndStepResponses)
{
    for (int mode : { 0, 1, 2 })
    {
        OnePole filter;
        filter.setSampleRate (44100.0);
        filter.setMode (mode);
        filter.setFrequency (1000.0);

        juce::AudioBuffer<float> step (1, 4096);
        for (int i = 0; i < 4096; ++i)
            step.setSample (0, i, 1.0f);
        FilterBlock block (step, 0, 4096);
        filter.process (block);

        // The coefficient is 1 - exp(-2 * pi * 1000 / 44100) = 0.1328. A step from rest gives this
        // as the first low-pass sample, and the high-pass gives the remainder, 0.8672. Later the
        // low-pass settles at 1 and the high-pass at 0.
        EXPECT_FLOAT_EQ (filter.getSubType().getInputCoefficient(), 0.13279150921095517f);
        const float first = step.getSample (0, 0);
        const float last = step.getSample (0, 4095);
        if (mode == 0)
        {
            EXPECT_NEAR (first, 0.1328f, 1e-4f);
            EXPECT_NEAR (last, 1.0f, 1e-5f);
        }
        else if (mode == 1)
        {
            EXPECT_NEAR (first, 0.8672f, 1e-4f);
            EXPECT_NEAR (last, 0.0f, 1e-5f);
        }
        else
        {
            EXPECT_EQ (first, 1.0f) << "a mode outside LP and HP passes audio";
            EXPECT_EQ (last, 1.0f);
        }
    }
}

TEST (OnePole, ZeroSampleRateKeepsThePreviousCoefficientsAndTheDisplayCurveCrossesAtTheCutoff)
{
    SimpleOnePoleSubType onePole;
    onePole.setCoefficients (44100.0, 1000.0, 1.0, 1.0);
    const float a = onePole.getInputCoefficient();
    // A rate of 0 would mean a division by zero, so the call must leave the coefficient alone. The
    // different cutoff makes sure that an update would be noticed.
    onePole.setCoefficients (0.0, 5000.0, 1.0, 1.0);
    EXPECT_EQ (onePole.getInputCoefficient(), a);

    for (int mode : { 0, 1 })
    {
        const auto record = SimpleOnePoleSubType::makeDisplayCoefficients (mode, 44100.0, 1000.0, 1.0, 1.0);
        ASSERT_NE (record.customFunction, nullptr);
        // The first coefficient of the record holds the cutoff in the unit that the curve
        // functions take. Evaluated there, the low-pass gives 0.7071 and the high-pass one minus
        // that, 0.2929.
        const double w = record.coefficients.coefficients[0];
        const double expected = mode == 0 ? 1.0 / std::sqrt (2.0) : 1.0 - 1.0 / std::sqrt (2.0);
        EXPECT_NEAR (record.getMagnitude (w), expected, 1e-6);

        // At the cutoff a low-pass lags a quarter turn's half, a high-pass leads by as much.
        const double quarter = juce::MathConstants<double>::pi / 4.0;
        EXPECT_NEAR (record.getPhase (w), mode == 0 ? -quarter : quarter, 1e-6);
    }
}

// Outside LP and HP the samples pass and the state is held, so the filter resumes where it left;
// blocks and frames alike.
TEST (OnePole, AModeOutsideLowAndHighPassHoldsTheStateAndTheDisplaySquaresInFloat)
{
    for (const bool frames : { false, true })
        for (const int mode : { 0, 1 })
        {
            // Both filters get the same input, except that one makes a detour through mode 7. Its
            // detour has a block of its own, so a state that moved during it would make the final
            // blocks differ.
            SimpleOnePoleSubType moved, held;
            for (auto* f : { &moved, &held })
            {
                f->setMode (mode);
                f->setCoefficients (48000.0, 300.0, 1.0, 1.0);
            }

            auto runBlock = [frames] (SimpleOnePoleSubType& f, float value)
            {
                juce::AudioBuffer<float> b (1, 64);
                for (int i = 0; i < 64; ++i)
                    b.setSample (0, i, value * std::sin (0.1f * (float) i));
                if (frames)
                    for (int i = 0; i < 64; ++i)
                        f.processFrame (b.getWritePointer (0, i), 1);
                else
                    f.processSamples (b, 0, 64);
                return b;
            };

            runBlock (moved, 1.0f);
            runBlock (held, 1.0f);
            moved.setMode (7);
            const auto passed = runBlock (moved, 0.5f);
            for (int i = 0; i < 64; ++i)
                ASSERT_EQ (passed.getSample (0, i), 0.5f * std::sin (0.1f * (float) i)) << "mode 7 passes";
            moved.setMode (mode);

            const auto a = runBlock (moved, 1.0f), b = runBlock (held, 1.0f);
            for (int i = 0; i < 64; ++i)
                ASSERT_EQ (a.getSample (0, i), b.getSample (0, i))
                    << (frames ? "frames" : "blocks") << ", mode " << mode << ", sample " << i;
        }

    const auto record = SimpleOnePoleSubType::makeDisplayCoefficients (0, 44100.0, 1234.5, 1.0, 1.0);
    // Kept as a float so that the square below is rounded to float before it is widened. Squaring
    // in double would differ in the last bits, and the comparison is exact.
    const float c0 = record.coefficients.coefficients[0];
    for (const double w : { 0.001, 0.0279, 0.3 })
        EXPECT_EQ (record.getMagnitude (w), (double) c0 / std::sqrt ((double) (c0 * c0) + w * w)) << w;
}

// Two one-poles in one walk give the samples and states of running them one after the other,
// for every pair of modes and for paired and unpaired channels.
TEST (OnePole, ACascadeGivesTheSamplesOfBothFiltersInTurn)
{
    // An odd length leaves samples over for a walk that takes them in groups of two, four or more.
    constexpr int numSamples = 67;

    for (int modeA : { 0, 1, 2 })
        for (int modeB : { 0, 1, 2 })
            for (int nc : { 1, 2, 3 })
            {
                SimpleOnePoleSubType a1, b1, a2, b2;
                a1.setMode (modeA);
                a2.setMode (modeA);
                b1.setMode (modeB);
                b2.setMode (modeB);
                // The cutoffs lie far apart, 20 Hz and 8 kHz, so a mix-up between the coefficients
                // or states of the two filters would show clearly.
                a1.setCoefficients (48000.0, 20.0, 1.0, 0.0);
                a2.setCoefficients (48000.0, 20.0, 1.0, 0.0);
                b1.setCoefficients (48000.0, 8000.0, 1.0, 0.0);
                b2.setCoefficients (48000.0, 8000.0, 1.0, 0.0);
                juce::AudioBuffer<float> together (nc, numSamples), apart (nc, numSamples);
                float worst = 0.0f;

                for (int block = 0; block < 4; ++block)
                {
                    for (int c = 0; c < nc; ++c)
                        for (int i = 0; i < numSamples; ++i)
                        {
                            // The phase runs on across the blocks, each channel has its own
                            // frequency, and the offset of 0.3 adds DC. Swapped channels or a
                            // state lost between blocks would therefore change the samples.
                            const float x =
                                std::sin (0.05f * (float) (block * numSamples + i) * (float) (c + 1)) + 0.3f;
                            together.setSample (c, i, x);
                            apart.setSample (c, i, x);
                        }

                    SimpleOnePoleSubType::processCascade (a1, b1, together.getArrayOfWritePointers(), nc, numSamples);
                    a2.processSamples (apart, 0, numSamples);
                    b2.processSamples (apart, 0, numSamples);

                    for (int c = 0; c < nc; ++c)
                        for (int i = 0; i < numSamples; ++i)
                            worst = std::max (worst, std::abs (together.getSample (c, i) - apart.getSample (c, i)));
                }

                // The states are compared as well, because a wrong state after the last block
                // would not yet have reached any sample.
                for (int c = 0; c < nc; ++c)
                    worst = std::max ({ worst, std::abs (a1.getStates()[c] - a2.getStates()[c]),
                                        std::abs (b1.getStates()[c] - b2.getStates()[c]) });

                EXPECT_EQ (worst, 0.0f) << "modes " << modeA << " and " << modeB << ", " << nc << " channels";
            }
}

} // namespace
} // namespace vezu
