// The tonal / transient / noise split: median lengths, parameters read from script objects,
// parts that add up to every input, and where tones and clicks land.

#include "runtime/fft/SpectralAnalysisBuffer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>

namespace vezu
{
namespace
{
using SAB = SpectralAnalysisBuffer;

// Calls f once for each index in ascending order and finishes before it returns. That order
// matters to noise, whose generator has state. Zero samples give one channel of length 0, which
// the "empty" case below relies on.
juce::AudioBuffer<float> signal (int numSamples, const std::function<float (int)>& f)
{
    juce::AudioBuffer<float> b (1, numSamples);

    for (int i = 0; i < numSamples; ++i)
        b.setSample (0, i, f (i));

    return b;
}

juce::AudioBuffer<float> sine (int numSamples, double hz, float gain = 0.5f)
{
    // The phase is computed from the index in double precision instead of being accumulated, so it
    // does not drift over long signals. The rate is fixed at 44100: 1000 Hz has 44.1 samples to a
    // period.
    return signal (numSamples, [=] (int i)
                   { return gain * (float) std::sin (juce::MathConstants<double>::twoPi * hz * i / 44100.0); });
}

juce::AudioBuffer<float> clicks (int numSamples, int period)
{
    // The first click falls on sample 100, so the period must be greater than 100 or there is no
    // click at all. A period of 4410 over 44100 samples gives ten clicks, from 100 to 39790.
    return signal (numSamples, [=] (int i) { return i % period == 100 ? 0.8f : 0.0f; });
}

juce::AudioBuffer<float> noise (int numSamples)
{
    // The fixed seed repeats the same noise on each run, though another standard library may turn
    // it into different normal values.
    std::mt19937 rng (3);
    std::normal_distribution<float> d (0.0f, 0.2f);
    // Capturing the local generator by reference works because signal has made all its calls by
    // the time it returns.
    return signal (numSamples, [&] (int) { return d (rng); });
}

// Sums from sample 0 in double, so squares of large or tiny floats neither overflow nor vanish.
// The energy of a middle section is the difference of two calls.
double energy (const juce::AudioBuffer<float>& b, int channel, int numSamples)
{
    double sum = 0.0;

    for (int i = 0; i < numSamples; ++i)
        sum += (double) b.getSample (channel, i) * (double) b.getSample (channel, i);

    return sum;
}

// Both passes hop by an eighth of their size. The same time resolution becomes 9 frames of 1024
// samples in the slow pass and 139 frames of 64 in the fast one, both about 0.2 s. Likewise 93
// bins of 5.4 Hz span about 500 Hz and 7 bins of 86 Hz about 600 Hz, as near as an odd length gets
// with such wide bins.
TEST (SpectralAnalysisBuffer, TheDefaultMedianLengthsAt44100)
{
    const SAB::Parameters p;
    const SAB s (p, 44100.0);

    EXPECT_EQ (s.getSlowAnalysis().getSize(), 8192);
    EXPECT_EQ (s.getSlowAnalysis().getHop(), 1024);
    EXPECT_EQ (s.getSlowAnalysis().getTimeMedianLength (p.timeResolution), 9);
    EXPECT_EQ (s.getSlowAnalysis().getFrequencyMedianLength (p.freqResolution), 93);
    EXPECT_EQ (s.getFastAnalysis().getSize(), 512);
    EXPECT_EQ (s.getFastAnalysis().getHop(), 64);
    EXPECT_EQ (s.getFastAnalysis().getTimeMedianLength (p.timeResolution), 139);
    EXPECT_EQ (s.getFastAnalysis().getFrequencyMedianLength (p.freqResolution), 7);

    // Lengths from hostile values stay odd, positive and convertible.
    for (double v : { -1.0, 0.0, std::nan (""), 1.0e300, (double) INFINITY })
    {
        // Converting NaN, infinity or 1e300 to an integer is undefined in C++, so the value has to
        // be limited before it is converted. An odd length gives the median one middle element.
        const auto length = s.getFastAnalysis().getTimeMedianLength (v);
        EXPECT_GE (length, 1) << v;
        EXPECT_EQ (length % 2, 1) << v;
    }
}

TEST (SpectralAnalysisBuffer, ParametersFromAScriptObject)
{
    struct Case
    {
        const char* json;
        int slowOrder, fastOrder;
        double slowUpper, slowLower, fastUpper, fastLower;
    };

    // Orders are limited: 20 becomes 15 for the slow pass and 2 becomes 5 for the fast one. A
    // threshold is an array of two numbers in either order, the larger becoming upper, and both
    // are limited to 0..1, so [1.5, -1] gives 1.0 and 0.0. A single number, three elements or a
    // string among them leaves both defaults in place, so half of a bad pair is not taken over.
    const Case cases[] = {
        { "{}", 13, 9, 0.8, 0.7, 0.85, 0.75 },
        { "{\"SlowFFTOrder\": 20, \"FastFFTOrder\": 2}", 15, 5, 0.8, 0.7, 0.85, 0.75 },
        { "{\"SlowTransientTreshold\": [0.3, 0.9]}", 13, 9, 0.9, 0.3, 0.85, 0.75 },
        { "{\"SlowTransientTreshold\": [1.5, -1], \"FastTransientTreshold\": [0.5, 0.25]}", 13, 9, 1.0, 0.0, 0.5,
          0.25 },
        { "{\"SlowTransientTreshold\": 0.5, \"FastTransientTreshold\": [0.1, 0.2, 0.3]}", 13, 9, 0.8, 0.7, 0.85, 0.75 },
        { "{\"FastTransientTreshold\": [\"a\", 0.2]}", 13, 9, 0.8, 0.7, 0.85, 0.75 },
    };

    for (const auto& c : cases)
    {
        // Parsed from text, so the values have the types that a JSON object from a script would
        // have.
        const auto p = SAB::Parameters::fromVar (juce::JSON::parse (c.json));
        EXPECT_EQ (p.slowFFTOrder, c.slowOrder) << c.json;
        EXPECT_EQ (p.fastFFTOrder, c.fastOrder) << c.json;
        EXPECT_EQ (p.slowThreshold.upper, c.slowUpper) << c.json;
        EXPECT_EQ (p.slowThreshold.lower, c.slowLower) << c.json;
        EXPECT_EQ (p.fastThreshold.upper, c.fastUpper) << c.json;
        EXPECT_EQ (p.fastThreshold.lower, c.fastLower) << c.json;
    }

    // The round trip through toVar and back, with values that have to survive it.
    SAB::Parameters p;
    p.calculateTransients = false;
    p.timeResolution = 0.5;
    p.slowThreshold = { 0.6, 0.4 };
    const auto back = SAB::Parameters::fromVar (p.toVar());
    EXPECT_FALSE (back.calculateTransients);
    EXPECT_EQ (back.timeResolution, 0.5);
    EXPECT_EQ (back.slowThreshold.upper, 0.6);
    EXPECT_EQ (back.slowThreshold.lower, 0.4);
    // Fixes the written form: upper comes first, then lower. fromVar accepts either order, so the
    // comparison above would not notice a swap.
    EXPECT_EQ (juce::JSON::toString (p.toVar()["SlowTransientTreshold"], true), "[0.6, 0.4]");
}

TEST (SpectralAnalysisBuffer, ThePartsAddUpToEveryInput)
{
    struct Case
    {
        const char* name;
        juce::AudioBuffer<float> input;
    };

    // Beside ordinary signals, these are inputs that break careless arithmetic. 50 samples are
    // fewer than either hop, 64 or 1024. The square of 1e30 does not fit in a float. 1e-40 lies
    // below the smallest normal float, so dividing by such a peak would overflow.
    Case cases[] = {
        { "noise", noise (30000) },
        { "sine", sine (30000, 1000.0) },
        { "clicks", clicks (30000, 2205) },
        { "silence", signal (20000, [] (int) { return 0.0f; }) },
        { "shorter than the hop", sine (50, 3000.0) },
        { "empty", signal (0, [] (int) { return 0.0f; }) },
        { "loud", signal (10000, [] (int i) { return i == 5000 ? 1.0e30f : 1.0e20f * (float) (i % 7); }) },
        { "subnormal", signal (10000, [] (int i) { return i == 10 ? 1.0e-40f : 0.0f; }) },
    };

    for (bool transients : { true, false })
        for (const auto& c : cases)
        {
            SAB::Parameters p;
            p.calculateTransients = transients;
            // A new object for each run, so no result carries over from the case before.
            SAB s (p, 44100.0);
            s.pushBlock (c.input);

            const int n = c.input.getNumSamples();
            const auto& tonal = s.getResult (0);
            const auto& trans = s.getResult (1);
            const auto& rest = s.getResult (2);

            for (const auto* r : { &tonal, &trans, &rest })
            {
                // The parts are at least as long as the input and a whole multiple of the slow
                // transform's size: 30000 samples need at least 4 * 8192 = 32768. The sum is
                // therefore compared over the first n samples only.
                ASSERT_EQ (r->getNumChannels(), 1) << c.name;
                ASSERT_GE (r->getNumSamples(), n) << c.name;
                EXPECT_EQ (r->getNumSamples() % s.getSlowAnalysis().getSize(), 0) << c.name;
            }

            // The limit is absolute for signals up to full scale and relative above it. A peak of
            // 1e30 allows an error of 1e25, while silence and the empty buffer still use a scale
            // of 1.
            const auto scale = juce::jmax (1.0f, c.input.getMagnitude (0, 0, n));
            int wrong = 0;

            for (int i = 0; i < n; ++i)
            {
                const auto sum = tonal.getSample (0, i) + trans.getSample (0, i) + rest.getSample (0, i);

                // Written as a negated <= so that a NaN in the sum counts as wrong; a plain >
                // would be false for NaN and let it pass.
                if (!(std::abs (sum - c.input.getSample (0, i)) <= 1.0e-5f * scale))
                    ++wrong;
            }

            EXPECT_EQ (wrong, 0) << c.name << (transients ? "" : " without transients");

            if (!transients)
            {
                // With transients off the second part still exists at full length, but it must be
                // exactly zero, including the samples past the end of the input.
                EXPECT_EQ (energy (trans, 0, trans.getNumSamples()), 0.0) << c.name;
            }
        }
}

TEST (SpectralAnalysisBuffer, ASteadyToneIsTonalAndAClickTrainTransient)
{
    const int n = 44100;
    const int skip = 8192; // the edges, where a frame sees part of the signal only
    SAB s (SAB::Parameters(), 44100.0);

    const auto tone = sine (n, 1000.0);
    s.pushBlock (tone);
    // The difference of the two prefixes is the energy of samples 8192 to 35907. The same section
    // of the input is the divisor, so the ratio is not affected by the edges.
    const auto tonal = energy (s.getResult (0), 0, n - skip) - energy (s.getResult (0), 0, skip);
    const auto total = energy (tone, 0, n - skip) - energy (tone, 0, skip);
    EXPECT_GT (tonal / total, 0.95);

    SAB t (SAB::Parameters(), 44100.0);
    const auto train = clicks (n, 4410);
    t.pushBlock (train);
    // The whole length is used here. The parts add up sample by sample, but their energies need
    // not add up to the input's, so the transient share is tested against the total and also
    // against each of the other parts.
    const double parts[] = { energy (t.getResult (0), 0, n), energy (t.getResult (1), 0, n),
                             energy (t.getResult (2), 0, n) };
    const auto clickTotal = energy (train, 0, n);
    EXPECT_GT (parts[1] / clickTotal, 0.5) << "tonal " << parts[0] << ", noise " << parts[2];
    EXPECT_GT (parts[1], parts[0]);
    EXPECT_GT (parts[1], parts[2]);

    // One noise frame per frame of the fast pass, one transform long.
    ASSERT_EQ ((int) t.getNoiseFrames().size(), t.getFastAnalysis().getNumFrames());
    // 512 is the fast transform's size at its default order of 9.
    EXPECT_EQ (t.getNoiseFrames().front().getNumSamples(), 512);
}

// Channel 0 is silent, channel 1 a sine with a peak of 0.95, and channel 2 a constant with one
// NaN. The channels share one object but must not affect each other.
TEST (SpectralAnalysisBuffer, ASilentChannelGivesThreeSilentPartsAndFullScaleIsKept)
{
    juce::AudioBuffer<float> input (3, 20000);
    input.clear();

    for (int i = 0; i < input.getNumSamples(); ++i)
    {
        input.setSample (1, i, 0.95f * (float) std::sin (0.05 * i));
        input.setSample (2, i, i == 300 ? std::numeric_limits<float>::quiet_NaN() : 0.5f);
    }

    SAB s (SAB::Parameters(), 48000.0);
    s.pushBlock (input);

    // The gain is kept per channel, and 0 marks one that is left out of the analysis. Silence has
    // to be handled apart from the others because scaling by the inverse of a zero peak would
    // produce NaN.
    EXPECT_EQ (s.getGains()[0], 0.0f);
    EXPECT_EQ (s.getGains()[1], 1.0f) << "a peak of 0.95 is not rescaled";
    EXPECT_EQ (s.getGains()[2], 0.0f) << "a channel holding NaN is not analysed";

    for (int part = 0; part < 3; ++part)
    {
        // Below, the samples of channels 1 and 2 are added before the test, since a NaN or
        // infinity in either makes the sum non-finite. Sample 300 is skipped, as the NaN was put
        // there.
        const auto& r = s.getResult (part);
        EXPECT_EQ (r.getMagnitude (0, 0, r.getNumSamples()), 0.0f) << part;

        // The NaN stays in its own channel and sample.
        for (int i = 0; i < r.getNumSamples(); ++i)
            if (i != 300 && !std::isfinite (r.getSample (1, i) + r.getSample (2, i)))
                FAIL() << part << " " << i;
    }
}
TEST (SpectralAnalysisBuffer, ReportsItsProgressWithinTheCallersStep)
{
    juce::AudioBuffer<float> input (2, 6000);

    // The second channel runs 100 samples ahead, so exchanged channels would show in the
    // comparison at the end.
    for (int i = 0; i < input.getNumSamples(); ++i)
        for (int c = 0; c < 2; ++c)
            input.setSample (c, i, 0.5f * (float) std::sin (0.03 * (i + 100 * c)));

    struct Case
    {
        bool transients;
        double rangeStart, rangeEnd, expected;
    };

    // The caller's own level stays as it was: the analysis ends at the top of the caller's range.
    const Case cases[] = { { true, 0.0, 1.0, 1.0 }, { false, 0.0, 1.0, 1.0 }, { true, 0.25, 0.5, 0.5 } };

    for (const auto& k : cases)
    {
        SCOPED_TRACE (juce::String ((int) k.transients) + " " + juce::String (k.rangeStart));
        // -1 lies outside all the ranges used, so the check after pushRange shows that pushing a
        // range writes its start at once.
        double value = -1.0;
        NestedProgress reporter (&value);
        reporter.pushRange (k.rangeStart, k.rangeEnd);
        EXPECT_DOUBLE_EQ (value, k.rangeStart);

        SAB::Parameters p;
        p.calculateTransients = k.transients;
        SAB s (p, 44100.0);
        s.setProgressReporter (&reporter);
        s.pushBlock (input);

        // Progress inside the analysis is mapped into the caller's range: with 0.25 to 0.5,
        // finishing means 0.5 and not 1.0. The end must also be reached when transients are off.
        EXPECT_DOUBLE_EQ (value, k.expected);
        // The range pushed above is still there, and the levels that the analysis pushed itself
        // must all be gone. One left behind would distort whatever the caller reports next.
        EXPECT_EQ (reporter.getDepth(), 1);
    }

    // Without a reporter nothing is reported and the parts are the same.
    SAB quiet (SAB::Parameters(), 44100.0), reported (SAB::Parameters(), 44100.0);
    double value = 0.0;
    NestedProgress reporter (&value);
    reported.setProgressReporter (&reporter);
    quiet.pushBlock (input);
    reported.pushBlock (input);

    // Exact equality: reporting must not change the arithmetic. The results are longer than the
    // input, so the loop stops at the input's length.
    for (int part = 0; part < 3; ++part)
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < input.getNumSamples(); ++i)
                ASSERT_EQ (quiet.getResult (part).getSample (c, i), reported.getResult (part).getSample (c, i));
}
} // namespace
} // namespace vezu
