// The state-variable filter and equaliser types: damping, the all-pass, the equaliser's gain and
// mix coefficients, its glide, and its responses against the analog prototypes.
#include "dsp/filters/MultiChannelFilter.h"
#include "dsp/filters/StateVariableEqSubType.h"
#include "dsp/filters/StateVariableFilterSubType.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

namespace vezu
{
namespace
{

using Complex = std::complex<double>;
using Svf = MultiChannelFilter<StateVariableFilterSubType>;
using SvfEq = MultiChannelFilter<StateVariableEqSubType>;

// Evaluates the Fourier sum of the impulse response at the single frequency f and returns its
// magnitude, 1 meaning unity gain. The response must have died away within the vector, or the
// missing tail falsifies the result.
double stateVariableFilterMagnitudeAt (const std::vector<float>& impulseResponse, double f, double sr)
{
    Complex sum = 0.0;
    const double w = juce::MathConstants<double>::twoPi * f / sr;
    for (size_t n = 0; n < impulseResponse.size(); ++n)
        sum += static_cast<double> (impulseResponse[n]) * std::polar (1.0, -w * static_cast<double> (n));
    return std::abs (sum);
}

// Sends a unit impulse through the filter as one mono block and returns the output. The result is
// the true impulse response only if the filter's state is clear and its coefficients have settled
// when it is called.
template <class Filter> std::vector<float> blockImpulseResponse (Filter& filter, int length)
{
    juce::AudioBuffer<float> buffer (1, length);
    buffer.clear();
    buffer.setSample (0, 0, 1.0f);
    FilterBlock block (buffer, 0, length);
    filter.process (block);
    return { buffer.getReadPointer (0), buffer.getReadPointer (0) + length };
}

const double testFrequencies[] = { 40.0, 150.0, 500.0, 999.0, 2500.0, 7000.0, 15000.0 };

// The expected values follow k = 1 - 0.099 * q: a Q of 1 gives 0.901 and 0.3 gives 0.9703. At
// 9.999, the upper limit of the filter frame, k is still just above zero at 0.0101.
TEST (StateVariableFilter, DampingFollowsQ)
{
    const struct
    {
        double q;
        float k;
    } cases[] = { { 0.3, 0.970300018787384f }, { 1.0, 0.9010000228881836f }, { 9.999, 0.01009899377822876f } };

    for (const auto& c : cases)
    {
        StateVariableFilterSubType svf;
        svf.setMode (StateVariableFilterSubType::lowPass);
        svf.setCoefficients (44100.0, 1000.0, c.q, 1.0);
        EXPECT_FLOAT_EQ (svf.getDamping(), c.k) << c.q;
    }
}

// An all-pass changes phase only, so its magnitude is 1 at every frequency whatever the Q. That
// makes it a sharp check on the mix of the outputs, and it is made on the block path and the frame
// path separately.
TEST (StateVariableFilter, AllpassKeepsUnitMagnitudeInBlocksAndFrames)
{
    for (double q : { 0.5, 1.0, 4.0 })
    {
        Svf blockFilter, frameFilter;
        for (auto* f : { &blockFilter, &frameFilter })
        {
            f->setSampleRate (44100.0);
            f->setMode (StateVariableFilterSubType::allPass);
            f->setFrequency (1000.0);
            f->setQ (q);
        }

        const auto fromBlock = blockImpulseResponse (blockFilter, 8192);
        std::vector<float> fromFrames (8192, 0.0f);
        fromFrames[0] = 1.0f;
        // Each element serves as a frame of one channel and is overwritten with its output, which
        // turns the impulse into the response.
        for (auto& x : fromFrames)
            frameFilter.processFrame (&x, 1);

        for (double f : testFrequencies)
        {
            EXPECT_NEAR (stateVariableFilterMagnitudeAt (fromBlock, f, 44100.0), 1.0, 1e-3)
                << "block, q " << q << ", " << f << " Hz";
            EXPECT_NEAR (stateVariableFilterMagnitudeAt (fromFrames, f, 44100.0), 1.0, 1e-3)
                << "frames, q " << q << ", " << f << " Hz";
        }
    }
}

TEST (StateVariableFilter, ModesShapeTheSpectrumAndUnknownModesPassAudio)
{
    // Both frequencies lie far from the cutoff. There the band-pass has faded out on both sides
    // and the notch has returned to unity, so those rows have equal values.
    const struct
    {
        int mode;
        double low, high; // magnitudes at 40 Hz and 15 kHz, cutoff 1 kHz
    } cases[] = { { StateVariableFilterSubType::lowPass, 1.0, 0.0 },
                  { StateVariableFilterSubType::highPass, 0.0, 1.0 },
                  { StateVariableFilterSubType::bandPass, 0.0, 0.0 },
                  { StateVariableFilterSubType::notch, 1.0, 1.0 },
                  { 5, 1.0, 1.0 } };

    for (const auto& c : cases)
    {
        Svf filter;
        filter.setSampleRate (44100.0);
        filter.setMode (c.mode);
        const auto ir = blockImpulseResponse (filter, 8192);
        EXPECT_NEAR (stateVariableFilterMagnitudeAt (ir, 40.0, 44100.0), c.low, 0.05) << c.mode;
        EXPECT_NEAR (stateVariableFilterMagnitudeAt (ir, 15000.0, 44100.0), c.high, 0.05) << c.mode;
        if (c.mode == 5)
        {
            // The notch row has the same two magnitudes, so they alone do not prove that audio
            // passes. The first sample coming out as exactly 1 is the stronger check.
            EXPECT_EQ (ir[0], 1.0f);
        }
    }
}

TEST (StateVariableEq, GainBecomesTheShelfAmplitude)
{
    const struct
    {
        // The amplitude is the square root of the linear gain. A gain of 0 is raised to 0.00001
        // first, which gives 0.00316 and keeps the amplitude above zero.
        double gain, a;
    } cases[] = { { 0.0, 0.0031622776601683794 }, { 1.0, 1.0 }, { 2.0, std::sqrt (2.0) } };

    for (const auto& c : cases)
    {
        StateVariableEqSubType eq;
        eq.setMode (StateVariableEqSubType::lowShelf);
        eq.setCoefficients (44100.0, 1000.0, 1.0, c.gain);
        EXPECT_NEAR (eq.getGainA(), c.a, 1e-12) << c.gain;
        if (c.gain == 2.0)
        {
            // With a gain of 2, A squared is 2, so the coefficient comes to 2 - 1 = 1.
            EXPECT_NEAR (eq.getTargetCoefficients()[2], 1.0, 1e-12) << "low shelf m2 = A^2 - 1";
        }
    }

    // A mode outside the list keeps the mix of the one before and only recomputes the rest.
    StateVariableEqSubType eq;
    eq.setMode (StateVariableEqSubType::highShelf);
    // The shelf has to be computed before the mode changes, since its mix values are the ones
    // expected to survive.
    eq.setCoefficients (44100.0, 1000.0, 1.0, 2.0);
    const auto shelf = eq.getTargetCoefficients();
    eq.setMode (5);
    eq.setCoefficients (44100.0, 3000.0, 1.0, 2.0);
    const auto next = eq.getTargetCoefficients();
    // The first three entries are the mix and stay as they were. The fourth depends on the cutoff,
    // so moving from 1000 to 3000 Hz must change it.
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ (next[i], shelf[i]) << i;
    EXPECT_NE (next[3], shelf[3]);
}

TEST (StateVariableEq, ANewEqualiserFadesInFromSilence)
{
    SvfEq eq;
    eq.setSampleRate (44100.0);
    eq.setMode (StateVariableEqSubType::highShelf);
    eq.setGain (2.0);

    juce::AudioBuffer<float> ones (1, 1024);
    for (int i = 0; i < 1024; ++i)
        ones.setSample (0, i, 1.0f);
    FilterBlock block (ones, 0, 1024);
    eq.process (block);

    // The coefficients in use start at zero, so the first sample is close to silence. They close
    // in by 1 % per sample: about 63 % of the way after 100 samples, over 99 % after 600, and all
    // but complete at 1023.
    EXPECT_LT (std::abs (ones.getSample (0, 0)), 0.05f);
    EXPECT_GT (ones.getSample (0, 1023), 0.9f) << "a high shelf passes DC unchanged once glided";
    EXPECT_LT (ones.getSample (0, 100), ones.getSample (0, 600));
}

// The coefficients in use take 1 % of the way to their targets per sample at every rate: the
// first frame of a fresh equaliser runs on a hundredth of each.
TEST (StateVariableEq, TheGlideIsOnePercentPerSampleAtEveryRate)
{
    for (const double rate : { 22050.0, 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        SCOPED_TRACE (rate);
        StateVariableEqSubType eq;
        eq.setMode (StateVariableEqSubType::peak);
        eq.reset (1);
        // This sets the targets; the values in use move towards them during processing, so the
        // single frame below takes exactly one step of the glide.
        eq.setCoefficients (rate, 900.0, 0.7, 2.5);

        const auto t = eq.getTargetCoefficients();
        const double f = 1.0 - 0.99;
        // From cleared states an input of 1 gives b = a2 and l = a3.
        const double expected = f * t[0] + (f * t[1]) * (f * t[4]) + (f * t[2]) * (f * t[5]);

        float frame[1] = { 1.0f };
        eq.processFrame (frame, 1);
        EXPECT_NEAR (frame[0], expected, 1.0e-6 * std::abs (expected));
    }
}

// Blocks, gliding or settled, in channel pairs or alone, give every channel the bits that one
// frame at a time gives it.
TEST (StateVariableEq, BlocksGiveTheBitsOfFrames)
{
    // Three channels make one pair and one left alone, so both ways through the block code are
    // taken. The length is 192 blocks of 64.
    constexpr int numChannels = 3, length = 12288;
    StateVariableEqSubType blocks, frames;
    for (auto* eq : { &blocks, &frames })
    {
        eq->setMode (StateVariableEqSubType::peak);
        eq->reset (numChannels);
        eq->setCoefficients (48000.0, 900.0, 0.7, 2.5);
    }

    // The fixed seed gives the same noise in every run, so a mismatch can be reproduced.
    juce::Random random (11);
    juce::AudioBuffer<float> buffer (numChannels, length);
    for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < length; ++i)
            buffer.setSample (c, i, random.nextFloat() - 0.5f);
    // A copy of the input taken before any processing; the frame path overwrites it in place while
    // the block path does the same to the original.
    juce::AudioBuffer<float> expected (buffer);

    // The first blocks glide in from silence, the ones after 4096 to a new gain; each glide
    // settles within about 4000 samples.
    for (int start = 0; start < length; start += 64)
    {
        // 4096 is a multiple of 64, so a block starts exactly there. Both filters get the new
        // targets before that block, which keeps their glides in step sample for sample.
        if (start == 4096)
            for (auto* eq : { &blocks, &frames })
                eq->setCoefficients (48000.0, 900.0, 0.7, 0.4);

        blocks.processSamples (buffer, start, 64);
        for (int i = start; i < start + 64; ++i)
        {
            float frame[numChannels];
            for (int c = 0; c < numChannels; ++c)
                frame[c] = expected.getSample (c, i);
            frames.processFrame (frame, numChannels);
            for (int c = 0; c < numChannels; ++c)
                expected.setSample (c, i, frame[c]);
        }
    }

    for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < length; ++i)
            ASSERT_EQ (buffer.getSample (c, i), expected.getSample (c, i)) << "channel " << c << ", sample " << i;
}

// Analog prototypes of the equaliser, normalised to the cutoff (shelves to the shifted one).
Complex eqPrototype (int mode, Complex s, double q, double a)
{
    // Here a is the square root of the gain, so a shelf or peak reaches a * a, the full gain. For
    // 6 dB, a is 1.413 and sqrtA is 1.189.
    const double sqrtA = std::sqrt (a);
    switch (mode)
    {
    case StateVariableEqSubType::lowPass:
        return 1.0 / (s * s + s / q + 1.0);
    case StateVariableEqSubType::highPass:
        return s * s / (s * s + s / q + 1.0);
    case StateVariableEqSubType::lowShelf:
        // Scaling s moves the corner down by sqrtA for a boost, at 6 dB from 1200 to about 1010 Hz
        // before warping. At s = 0 the result is a * a, and far above the corner it tends to 1.
        // The high shelf mirrors this, moving the corner up.
        s *= sqrtA;
        return (s * s + s * (a / q) + a * a) / (s * s + s / q + 1.0);
    case StateVariableEqSubType::highShelf:
        s /= sqrtA;
        return (a * a * s * s + s * (a / q) + 1.0) / (s * s + s / q + 1.0);
    case StateVariableEqSubType::peak:
        return (s * s + s * (a / q) + 1.0) / (s * s + s / (a * q) + 1.0);
    default:
        return 1.0;
    }
}

TEST (StateVariableEq, GlidedResponsesMatchTheAnalogPrototypes)
{
    constexpr double sr = 44100.0;
    // Counts the points really compared, so that the skip below cannot empty the test unnoticed.
    // Five modes, two gains and seven frequencies give at most 70.
    int checked = 0;

    for (int mode = 0; mode < StateVariableEqSubType::numModes; ++mode)
    {
        for (double gainDb : { -9.0, 6.0 })
        {
            const double f0 = 1200.0, q = 0.8, gain = std::pow (10.0, gainDb / 20.0);
            SvfEq eq;
            eq.setSampleRate (sr);
            eq.setMode (mode);
            eq.setFrequency (f0);
            eq.setQ (q);
            eq.setGain (gain);

            // Let the coefficients glide to their targets, then measure from a cleared state.
            juce::AudioBuffer<float> silence (1, 4096);
            silence.clear();
            FilterBlock glide (silence, 0, 4096);
            eq.process (glide);
            // Clears the signal state but has to leave the glided coefficients in place. If they
            // started from zero again, the impulse would meet a filter that is still fading in.
            eq.reset();
            const auto ir = blockImpulseResponse (eq, 16384);

            for (double f : testFrequencies)
            {
                // The bilinear transform bends the frequency axis by a tangent, so the prototype
                // is evaluated at the bent frequency relative to the bent cutoff. At f = f0 this
                // gives s = j, the corner of the prototype, and the comparison holds up to 15 kHz.
                const Complex s (0.0, std::tan (juce::MathConstants<double>::pi * f / sr) /
                                          std::tan (juce::MathConstants<double>::pi * f0 / sr));
                const double expected = 20.0 * std::log10 (std::abs (eqPrototype (mode, s, q, std::sqrt (gain))));
                const double measured = 20.0 * std::log10 (stateVariableFilterMagnitudeAt (ir, f, sr));
                if (expected < -60.0)
                    continue; // deep in the stop band the float output carries no 0.1 dB detail
                ++checked;
                EXPECT_NEAR (measured, expected, 0.1) << "mode " << mode << ", " << gainDb << " dB, " << f << " Hz";
            }
        }
    }
    EXPECT_GT (checked, 60);
}

} // namespace
} // namespace vezu
