// The ladder, Moog, ring-modulator, phase all-pass and Linkwitz-Riley filter types: their
// coefficients, their sample recurrences, their responses against the transfer functions those
// recurrences stand for, their display curves, and their stability at the ends of the ranges.
#include "dsp/filters/LadderSubType.h"
#include "dsp/filters/LinkwitzRiley.h"
#include "dsp/filters/MoogFilterSubType.h"
#include "dsp/filters/MultiChannelFilter.h"
#include "dsp/filters/PhaseAllpassSubType.h"
#include "dsp/filters/RingmodFilterSubType.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <random>
#include <vector>

namespace vezu
{
namespace
{

using Complex = std::complex<double>;

// Sets up one channel and leaves the gain alone. Tests that need more channels call setNumChannels
// afterwards.
template <class SubType>
void prepare (MultiChannelFilter<SubType>& f, double sampleRate, double frequency, double q, int mode = 0)
{
    f.setMode (mode);
    f.setSampleRate (sampleRate);
    f.setNumChannels (1);
    f.setFrequency (frequency);
    f.setQ (q);
}

/** The filter's output for an input, in one block. */
template <class SubType> std::vector<float> run (MultiChannelFilter<SubType>& f, std::vector<float> samples)
{
    // The buffer only refers to the vector's memory, so process writes straight into samples. That
    // vector is a by-value copy, which leaves the caller's input as it was. The filter's state
    // carries on into the next run.
    float* channels[] = { samples.data() };
    juce::AudioBuffer<float> view (channels, 1, static_cast<int> (samples.size()));
    FilterBlock block (view, 0, view.getNumSamples());
    f.process (block);
    return samples;
}

// The length must be at least 1, since the first sample is written without a check.
std::vector<float> filterTypesImpulse (int length)
{
    std::vector<float> x (static_cast<size_t> (length), 0.0f);
    x[0] = 1.0f;
    return x;
}

// The generator is rebuilt on each call, so equal length and seed give equal samples. Tests rely
// on this when they call noise twice to feed two filters the same signal.
std::vector<float> noise (int length, unsigned seed = 7)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> d (-1.0f, 1.0f);
    std::vector<float> x (static_cast<size_t> (length));
    for (auto& v : x)
        v = d (rng);
    return x;
}

// Evaluates the Fourier sum of the response at one frequency, so the frequency need not fall on a
// transform bin. The result is only as good as the response is long: what rings on after its last
// sample is missing. At 0 Hz it is the plain sum of the samples.
double magnitudeAt (const std::vector<float>& impulseResponse, double frequency, double sampleRate)
{
    Complex sum = 0.0;
    const double w = 2.0 * M_PI * frequency / sampleRate;
    for (size_t n = 0; n < impulseResponse.size(); ++n)
        sum += static_cast<double> (impulseResponse[n]) * std::polar (1.0, -w * static_cast<double> (n));
    return std::abs (sum);
}

TEST (FilterTypes, CoefficientsFollowTheirFormulas)
{
    struct Case
    {
        const char* what;
        std::function<double()> value;
        double expected;
    };

    // The cutoff is 2 pi f / sr with a ceiling of 0.8: 1000 Hz gives 0.1425, while 10000 Hz would
    // give 1.425 and is held. The resonance is Q / 2 kept within 0.3 to 4, so Q 0.3 gives 0.3
    // instead of 0.15 and Q 9.999 gives 4 instead of 4.9995.
    auto ladder = [] (double sr, double f, double q, bool wantCutoff)
    {
        LadderSubType s;
        s.setCoefficients (sr, f, q, 1.0);
        return static_cast<double> (wantCutoff ? s.getCutoff() : s.getResonance());
    };
    // The normalised cutoff is f over half the rate, at most 0.92: 20000 Hz at 32000 Hz would be
    // 1.25 and is held. The value behind getOneMinusF carries a further factor of 1.16, so at
    // 20000 Hz and 44100 Hz it is 1 - 1.0522, below zero.
    auto moog = [] (double sr, double f, double q)
    {
        MoogFilterSubType s;
        s.setCoefficients (sr, f, q, 1.0);
        return s;
    };
    // The mix runs linearly over the Q range as (Q - 0.3) / 9.6, so Q 5.1 gives 4.8 / 9.6 = 0.5.
    auto ring = [] (double sr, double f, double q)
    {
        RingmodFilterSubType s;
        s.setCoefficients (sr, f, q, 1.0);
        return s;
    };
    // The feedback is (Q - 0.3) * 0.99 / 9.6 with a ceiling of 0.99. Q 5.1 gives 0.495; Q 9.999
    // would give 1.0002 and is held.
    auto allpassFeedback = [] (double q)
    {
        PhaseAllpassSubType s;
        s.setCoefficients (44100.0, 1000.0, q, 1.0);
        return static_cast<double> (s.getFeedback (15));
    };
    const auto lr = LinkwitzRiley::makeCoefficients (44100.0, 1000.0);

    const Case cases[] = {
        { "ladder cutoff 1000 Hz", [&] { return ladder (44100.0, 1000.0, 1.0, true); }, 0.14247585833072662 },
        { "ladder cutoff 10000 Hz is limited", [&] { return ladder (44100.0, 10000.0, 1.0, true); }, 0.8 },
        { "ladder resonance Q 0.3 is raised", [&] { return ladder (44100.0, 1000.0, 0.3, false); }, 0.3 },
        { "ladder resonance Q 1", [&] { return ladder (44100.0, 1000.0, 1.0, false); }, 0.5 },
        { "ladder resonance Q 9.999 is limited", [&] { return ladder (44100.0, 1000.0, 9.999, false); }, 4.0 },
        { "moog constructed cutoff", [] { return MoogFilterSubType().getNormalisedCutoff(); }, 0.9070294784580499 },
        { "moog 1 - f at 20000 Hz", [&] { return moog (44100.0, 20000.0, 1.0).getOneMinusF(); }, -0.05215419501133778 },
        { "moog resonance Q 1", [&] { return moog (44100.0, 1000.0, 1.0).getResonance(); }, 0.5 },
        { "moog resonance Q 9.999 is limited", [&] { return moog (44100.0, 1000.0, 9.999).getResonance(); }, 4.0 },
        { "moog feedback", [&] { return moog (44100.0, 1000.0, 2.0).getFeedback(); },
          1.0 * (1.0 - 0.15 * std::pow (1.16 * 1000.0 / 22050.0, 2.0)) },
        { "moog cutoff above 0.46 of a low rate is limited",
          [&] { return moog (32000.0, 20000.0, 1.0).getNormalisedCutoff(); }, 0.92 },
        { "ring increment", [&] { return ring (44100.0, 1000.0, 1.0).getPhaseIncrement(); }, 0.14247585730565954 },
        { "ring mix Q 0.3", [&] { return (double) ring (44100.0, 1000.0, 0.3).getMix(); }, 0.0 },
        { "ring mix Q 9.9", [&] { return (double) ring (44100.0, 1000.0, 9.9).getMix(); }, 1.0 },
        { "ring mix Q 5.1", [&] { return (double) ring (44100.0, 1000.0, 5.1).getMix(); }, 0.5 },
        { "allpass delay",
          []
          {
              PhaseAllpassSubType s;
              s.setCoefficients (44100.0, 1000.0, 1.0, 1.0);
              return (double) s.getDelay (0);
          },
          1000.0 / 22050.0 },
        { "allpass feedback Q 0.3", [&] { return allpassFeedback (0.3); }, 0.0 },
        { "allpass feedback Q 5.1", [&] { return allpassFeedback (5.1); }, 0.495 },
        { "allpass feedback Q 9.9", [&] { return allpassFeedback (9.9); }, 0.99 },
        { "allpass feedback Q 9.999 stays below 1", [&] { return allpassFeedback (9.999); }, 0.99 },
    };

    for (const auto& c : cases)
    {
        const double v = c.value();
        // The relative part allows for values held as floats; the small absolute part is needed
        // where the expected value is 0, as for the mix at Q 0.3.
        EXPECT_NEAR (v, c.expected, std::abs (c.expected) * 1e-6 + 1e-9) << c.what;
    }

    // The crossover is designed in 64-bit arithmetic.
    const std::pair<double, double> crossover[] = {
        { lr.b1, -3.598192818969337 },
        { lr.b2, 4.871772697390141 },
        { lr.b3, -2.9415672592774 },
        { lr.b4, 0.6683265296879235 },
        { lr.lowPass[0], 2.1196801958009167e-05 },
        { lr.lowPass[2], 6.0 * 2.1196801958009167e-05 },
        { lr.highPass[0], 0.8174912065828001 },
        { lr.highPass[1], -4.0 * 0.8174912065828001 },
    };
    // A relative 1e-12 is far below float precision, so a design that passes through a float
    // anywhere fails here.
    for (const auto& [value, expected] : crossover)
        EXPECT_NEAR (value, expected, std::abs (expected) * 1e-12);
}

// The input is noise, which drives the feedback paths throughout instead of letting them die away.
// The expected outputs are computed first, then each filter is run from a new state on the same
// samples.
TEST (FilterTypes, ImpulseResponsesFollowTheRecurrences)
{
    constexpr double sr = 44100.0, f0 = 1000.0, q = 3.0;
    constexpr int length = 256;
    const auto x = noise (length);

    // Each recurrence written out once more, from the coefficient formulas.
    std::vector<float> expectedLadder, expectedMoog, expectedRing, expectedAllpass;
    {
        // The resonance is written as its result: Q 3 halves to 1.5, inside the limits, and g is
        // about 0.1425, below its ceiling.
        const float g = static_cast<float> (f0) * 6.2831855f / static_cast<float> (sr), r = 1.5f;
        float s0 = 0, s1 = 0, s2 = 0, s3 = 0;
        for (float in : x)
        {
            // The feedback takes s3 from the previous sample, because s3 is updated last. The
            // later stages take the value their predecessor has just got, so the order of these
            // four lines is part of the filter.
            s0 = (in - s3 * r - s0) * g + s0;
            s1 = (s0 - s1) * g + s1;
            s2 = (s1 - s2) * g + s2;
            s3 = (s2 - s3) * g + s3;
            expectedLadder.push_back (2.0f * s3);
        }
    }
    {
        const double f = 1.16 * f0 / (0.5 * sr), f4 = f * f * f * f, fb = 1.5 * (1.0 - 0.15 * f * f);
        double in[4] = {}, out[4] = {};
        for (float sample : x)
        {
            // The input and the fed-back output of the previous sample are scaled once, ahead of
            // the four stages, by a factor that cancels the stages' own gain at 0 Hz.
            double t = (sample - out[3] * fb) * 0.35013 * f4;
            for (int s = 0; s < 4; ++s)
            {
                // in[s] still holds this stage's previous input here; it is replaced only
                // afterwards, and t then carries the output to the next stage.
                out[s] = t + 0.3 * in[s] + (1.0 - f) * out[s];
                in[s] = t;
                t = out[s];
            }
            expectedMoog.push_back (2.0f * static_cast<float> (out[3]));
        }
    }
    {
        // The phase starts at 0, so the first output is just the dry part. The mix is 2.7 / 9.6 =
        // 0.28125.
        const double increment = 2.0 * M_PI * f0 / sr;
        const float mix = (3.0f - 0.3f) / 9.6f;
        for (int n = 0; n < length; ++n)
        {
            const float m = static_cast<float> (std::sin (increment * n)) * mix;
            expectedRing.push_back (m * x[(size_t) n] + (1.0f - mix) * x[(size_t) n]);
        }
    }
    {
        // With these settings delay is 0.04535 and a is 0.9547 / 1.0454 = 0.9132; the feedback is
        // 2.7 * 0.99 / 9.6 = 0.2784.
        const float delay = static_cast<float> (f0 / (0.5 * sr)), a = (1.0f - delay) / (1.0f + delay);
        const float fb = static_cast<float> ((q - 0.3) * 0.99 / 9.6);
        float z[6] = {}, last = 0.0f;
        for (float in : x)
        {
            float u = in + fb * last;
            for (auto& s : z)
            {
                // One state per stage makes a first-order all-pass, (z^-1 - a) / (1 - a z^-1). y
                // must be taken from the old state before the next line renews it.
                const float y = s - a * u;
                s = a * y + u;
                u = y;
            }
            // Kept for the next sample, so the feedback loop always contains one sample of delay.
            last = u;
            // The dry input is added without the feedback, and this sum never enters the loop.
            expectedAllpass.push_back (in + u);
        }
    }

    // Takes over a newly made filter, so no state from another run is present. The tolerance is
    // relative for large samples and absolute near zero, since the filters may round in another
    // order than the loops above.
    auto compare = [&] (auto filter, const std::vector<float>& expected, const char* what)
    {
        prepare (*filter, sr, f0, q);
        const auto y = run (*filter, x);
        for (size_t n = 0; n < y.size(); ++n)
            ASSERT_NEAR (y[n], expected[n], 1e-5f + 1e-5f * std::abs (expected[n])) << what << " sample " << n;
    };

    compare (std::make_unique<MultiChannelFilter<LadderSubType>>(), expectedLadder, "ladder");
    compare (std::make_unique<MultiChannelFilter<MoogFilterSubType>>(), expectedMoog, "moog");
    compare (std::make_unique<MultiChannelFilter<RingmodFilterSubType>>(), expectedRing, "ring_mod");
    compare (std::make_unique<MultiChannelFilter<PhaseAllpassSubType>>(), expectedAllpass, "allpass");

    // Frames give the same samples as a block.
    MultiChannelFilter<LadderSubType> frames;
    // A filter of its own is used because the one in compare has already moved on from its
    // starting state.
    prepare (frames, sr, f0, q);
    for (size_t n = 0; n < x.size(); ++n)
    {
        float v = x[n];
        frames.processFrame (&v, 1);
        ASSERT_NEAR (v, expectedLadder[n], 1e-5f + 1e-5f * std::abs (expectedLadder[n])) << "ladder frame " << n;
    }
}

// Transfer functions of the recurrences (z = e^jw) and the analog Linkwitz-Riley magnitudes.
double ladderMagnitude (double f, double sr, double f0, double q)
{
    // The ceiling of 0.8 on g is not modelled, so the cutoff given here must stay below about
    // 0.127 of the rate.
    const double g = static_cast<float> (f0) * 6.2831855f / static_cast<float> (sr);
    const double r = std::clamp (0.5 * q, 0.3, 4.0);
    const Complex zi = std::polar (1.0, -2.0 * M_PI * f / sr);
    const Complex stage = g / (1.0 - (1.0 - g) * zi);
    const Complex h4 = std::pow (stage, 4);
    // The extra zi in the loop is the one-sample delay of the feedback. At 0 Hz h4 is 1, so Q 1
    // gives 2 / (1 + 0.5) = 1.333.
    return std::abs (2.0 * h4 / (1.0 + r * zi * h4));
}

double moogMagnitude (double f, double sr, double f0, double q)
{
    // The cutoff limit is left out here too, so f0 must stay below 0.46 of the rate.
    const double k = 1.16 * f0 / (0.5 * sr), fb = std::min (0.5 * q, 4.0) * (1.0 - 0.15 * k * k);
    const double c = 0.35013 * k * k * k * k;
    const Complex zi = std::polar (1.0, -2.0 * M_PI * f / sr);
    const Complex h4 = std::pow ((1.0 + 0.3 * zi) / (1.0 - (1.0 - k) * zi), 4);
    // At 0 Hz the k^4 in c cancels the one in h4, leaving 0.35013 * 1.3^4, almost exactly 1, and
    // so an output of about 2 / (1 + fb) at any cutoff.
    return std::abs (2.0 * c * h4 / (1.0 + c * fb * zi * h4));
}

double linkwitzRileyMagnitude (int mode, double f, double sr, double f0)
{
    // The tangents carry the frequency warping of the bilinear transform. At the cutoff x4 is 1
    // and both the low-pass and the high-pass give 0.5, which is -6 dB. Any other mode counts as
    // the all-pass here, so a mode outside the three must not be passed.
    const double x4 = std::pow (std::tan (M_PI * f / sr) / std::tan (M_PI * f0 / sr), 4);
    return mode == LinkwitzRiley::lowPass ? 1.0 / (1.0 + x4) : mode == LinkwitzRiley::highPass ? x4 / (1.0 + x4) : 1.0;
}

TEST (FilterTypes, ResponsesMatchTheirTransferFunctions)
{
    struct Case
    {
        const char* type;
        int mode;
        double sampleRate, cutoff, q, frequency;
    };

    const Case cases[] = {
        { "ladder", 0, 44100.0, 1000.0, 1.0, 0.0 },
        { "ladder", 0, 44100.0, 1000.0, 1.0, 1000.0 },
        { "ladder", 0, 44100.0, 1000.0, 1.0, 8000.0 },
        { "ladder", 0, 48000.0, 300.0, 6.0, 320.0 },
        { "moog", 0, 44100.0, 1000.0, 1.0, 0.0 },
        { "moog", 2, 44100.0, 1000.0, 1.0, 1000.0 },
        { "moog", 1, 48000.0, 2500.0, 5.0, 2000.0 },
        { "moog", 0, 96000.0, 5000.0, 1.0, 30000.0 },
        { "linkwitzriley", 0, 44100.0, 1000.0, 1.0, 0.0 },
        { "linkwitzriley", 0, 44100.0, 1000.0, 1.0, 1000.0 },
        { "linkwitzriley", 0, 48000.0, 200.0, 1.0, 2000.0 },
        { "linkwitzriley", 1, 44100.0, 1000.0, 1.0, 1000.0 },
        { "linkwitzriley", 1, 48000.0, 2000.0, 1.0, 200.0 },
        { "linkwitzriley", 1, 48000.0, 2000.0, 1.0, 15000.0 },
        { "linkwitzriley", 2, 44100.0, 1000.0, 1.0, 100.0 },
        { "linkwitzriley", 2, 44100.0, 1000.0, 1.0, 1000.0 },
        { "linkwitzriley", 2, 44100.0, 1000.0, 1.0, 17000.0 },
        // At the highest frequency of a 40 kHz rate every stage is a one-sample delay: x + x[-6].
        { "allpass", 0, 40000.0, 20000.0, 0.3, 0.0 },
        { "allpass", 0, 40000.0, 20000.0, 0.3, 40000.0 / 12.0 },
        { "allpass", 0, 40000.0, 20000.0, 0.3, 40000.0 / 6.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.type) + " mode " + juce::String (c.mode) + " at " + juce::String (c.frequency) +
                      " Hz");
        // Long enough for the responses of these cases to die away to within the tolerance; a case
        // with a lower cutoff or higher resonance may need more samples.
        const int length = 16384;
        std::vector<float> y;
        double expected = 0.0;
        const juce::String type (c.type);

        if (type == "ladder")
        {
            auto f = std::make_unique<MultiChannelFilter<LadderSubType>>();
            prepare (*f, c.sampleRate, c.cutoff, c.q, c.mode);
            y = run (*f, filterTypesImpulse (length));
            expected = ladderMagnitude (c.frequency, c.sampleRate, c.cutoff, c.q);
        }
        else if (type == "moog")
        {
            auto f = std::make_unique<MultiChannelFilter<MoogFilterSubType>>();
            prepare (*f, c.sampleRate, c.cutoff, c.q, c.mode);
            y = run (*f, filterTypesImpulse (length));
            expected = moogMagnitude (c.frequency, c.sampleRate, c.cutoff, c.q);
        }
        else if (type == "linkwitzriley")
        {
            auto f = std::make_unique<MultiChannelFilter<LinkwitzRiley>>();
            prepare (*f, c.sampleRate, c.cutoff, c.q, c.mode);
            y = run (*f, filterTypesImpulse (length));
            expected = linkwitzRileyMagnitude (c.mode, c.frequency, c.sampleRate, c.cutoff);
        }
        else
        {
            auto f = std::make_unique<MultiChannelFilter<PhaseAllpassSubType>>();
            prepare (*f, c.sampleRate, c.cutoff, c.q, c.mode);
            y = run (*f, filterTypesImpulse (length));
            // Holds just for the all-pass rows above: a delay of 1 makes a = 0, and Q 0.3 makes
            // the feedback 0. Then |1 + e^(-6jw)| = 2 |cos 3w|, which is 2 at 0 Hz, 0 at a twelfth
            // of the rate and 2 again at a sixth. Rows with other settings need another formula.
            expected = std::abs (2.0 * std::cos (3.0 * 2.0 * M_PI * c.frequency / c.sampleRate));
        }

        // The error bound is absolute for magnitudes up to 1, so that a null can be compared, and
        // relative above.
        EXPECT_NEAR (magnitudeAt (y, c.frequency, c.sampleRate), expected, 1e-3 * std::max (expected, 1.0));
    }
}

TEST (FilterTypes, RingModulatorMultipliesEveryChannelByOneSine)
{
    auto f = std::make_unique<MultiChannelFilter<RingmodFilterSubType>>();
    // Q 9.9 gives a mix of 1, so the dry part vanishes and the output is the sine times the input.
    prepare (*f, 44100.0, 1000.0, 9.9);
    f->setNumChannels (2);

    juce::AudioBuffer<float> b (2, 64);
    for (int i = 0; i < 64; ++i)
    {
        b.setSample (0, i, 1.0f);
        b.setSample (1, i, -0.5f);
    }
    FilterBlock block (b, 0, 64);
    f->process (block);

    EXPECT_EQ (b.getSample (0, 0), 0.0f) << "sin 0 at the first sample after a reset";
    for (int i = 0; i < 64; ++i)
    {
        // Both channels must see the same phase at the same sample; one that advanced per channel
        // would put the second channel off the first.
        const float m = static_cast<float> (std::sin (0.14247585730565954 * i));
        ASSERT_FLOAT_EQ (b.getSample (0, i), m) << i;
        ASSERT_FLOAT_EQ (b.getSample (1, i), -0.5f * m) << i;
    }

    // Q 0.3 leaves the signal as it is.
    f->setQ (0.3);
    f->reset();
    std::vector<float> x = noise (64);
    EXPECT_EQ (run (*f, x), x);

    // A part mix adds the wet product m x and the dry one (1 - mix) x, each rounded on its own.
    for (const double q : { 2.0, 5.1, 8.0 })
    {
        RingmodFilterSubType ring;
        ring.setCoefficients (44100.0, 1000.0, q, 1.0);
        const float mix = ring.getMix();
        juce::AudioBuffer<float> n (1, 256);
        const auto input = noise (256);
        for (int i = 0; i < 256; ++i)
            n.setSample (0, i, input[(size_t) i]);
        ring.processSamples (n, 0, 256);

        // The phase is summed step by step as a double. Computing increment * i instead would
        // round differently and could break the exact comparison below.
        double phase = 0.0;
        for (int i = 0; i < 256; ++i)
        {
            const float m = static_cast<float> (std::sin (phase)) * mix;
            phase += ring.getPhaseIncrement();
            const float xi = input[(size_t) i];
            ASSERT_EQ (n.getSample (0, i), m * xi + (1.0f - mix) * xi) << "Q " << q << ", sample " << i;
        }
    }
}

TEST (FilterTypes, ThePhaseAllpassKeepsItsStateOverAResetAndProcessesItsChannels)
{
    auto f = std::make_unique<MultiChannelFilter<PhaseAllpassSubType>>();
    auto fresh = std::make_unique<MultiChannelFilter<PhaseAllpassSubType>>();
    prepare (*f, 44100.0, 800.0, 4.0);
    prepare (*fresh, 44100.0, 800.0, 4.0);
    // Leaves the stages and the feedback filled; the filter named fresh never sees this noise, so
    // a reset that cleared everything would make the two impulse responses equal.
    run (*f, noise (100));
    f->reset();
    EXPECT_NE (run (*f, filterTypesImpulse (16)), run (*fresh, filterTypesImpulse (16)));

    // Three channels after a change to three: exactly three are filtered.
    juce::AudioBuffer<float> b (4, 8);
    b.clear();
    for (int c = 0; c < 4; ++c)
        b.setSample (c, 0, 1.0f);
    f->setNumChannels (3);
    // The sub type is driven directly from here on, so its channel count and coefficients are set
    // on it by hand before it processes.
    f->getSubType().reset (3);
    f->getSubType().setCoefficients (44100.0, 800.0, 4.0, 1.0);
    f->getSubType().processSamples (b, 0, 8);
    // From a zero state the first output is 1 + a^6, here about 1.65, so an output of exactly 1
    // means the channel was passed over.
    for (int c = 0; c < 3; ++c)
        EXPECT_NE (b.getSample (c, 0), 1.0f) << c;
    EXPECT_EQ (b.getSample (3, 0), 1.0f);
    EXPECT_EQ (b.getSample (3, 1), 0.0f);
}

TEST (FilterTypes, LinkwitzRileyOutsideItsModesIsSilent)
{
    auto f = std::make_unique<MultiChannelFilter<LinkwitzRiley>>();
    // Modes 0 to 2 are the low-pass, high-pass and all-pass, so 3 is the first index past them.
    prepare (*f, 44100.0, 1000.0, 1.0, 3);
    for (float v : run (*f, noise (64)))
        ASSERT_EQ (v, 0.0f);
}

TEST (FilterTypes, MoogAudioDoesNotDependOnTheMode)
{
    auto a = std::make_unique<MultiChannelFilter<MoogFilterSubType>>();
    auto b = std::make_unique<MultiChannelFilter<MoogFilterSubType>>();
    prepare (*a, 44100.0, 1500.0, 4.0, 0);
    prepare (*b, 44100.0, 1500.0, 4.0, 2);
    // Exact equality is fair because both filters start alike and both noise calls return the same
    // samples.
    EXPECT_EQ (run (*a, noise (512)), run (*b, noise (512)));
}

TEST (FilterTypes, ModeNamesAndDisplayCurves)
{
    struct Case
    {
        const char* type;
        juce::StringArray modeNames;
        std::function<FilterDisplayCoefficients (int)> display;
        std::vector<FilterDisplayKind> kinds; // by mode index; one past them draws the Butterworth
    };

    constexpr double sr = 44100.0, f = 1200.0, q = 2.0, g = 1.5;
    using K = FilterDisplayKind;
    const Case cases[] = {
        { "ladder",
          LadderSubType::getModeNames(),
          [] (int m) { return LadderSubType::makeDisplayCoefficients (m, sr, f, q, g); },
          { K::lowPassTwoStages } },
        { "moog",
          MoogFilterSubType::getModeNames(),
          [] (int m) { return MoogFilterSubType::makeDisplayCoefficients (m, sr, f, q, g); },
          { K::butterworthLowPass, K::lowPass, K::lowPassTwoStages } },
        { "ring_mod",
          RingmodFilterSubType::getModeNames(),
          [] (int m) { return RingmodFilterSubType::makeDisplayCoefficients (m, sr, f, q, g); },
          { K::allPass } },
        { "allpass",
          PhaseAllpassSubType::getModeNames(),
          [] (int m) { return PhaseAllpassSubType::makeDisplayCoefficients (m, sr, f, q, g); },
          { K::allPass } },
        { "linkwitzriley",
          LinkwitzRiley::getModeNames(),
          [] (int m) { return LinkwitzRiley::makeDisplayCoefficients (m, sr, f, q, g); },
          { K::butterworthLowPass, K::highPass, K::allPass } },
    };
    // Matched to the cases by position, so a type added to one array needs its entry at the same
    // place in the other.
    const juce::StringArray names[] = {
        { "LP24" }, { "One Pole", "Two Poles", "Four Poles" }, { "RingMod" }, { "All Pass" }, { "LP", "HP", "AP" }
    };

    for (size_t i = 0; i < std::size (cases); ++i)
    {
        const auto& c = cases[i];
        EXPECT_EQ (c.modeNames, names[i]) << c.type;
        auto kinds = c.kinds;
        // Adds one mode past the type's last, so the loop also checks the fallback curve.
        kinds.push_back (K::butterworthLowPass);
        for (int m = 0; m < (int) kinds.size(); ++m)
        {
            const auto expected = makeDisplayCoefficients (kinds[(size_t) m], sr, f, q, g);
            const auto actual = c.display (m);
            EXPECT_EQ (actual.numStages, expected.numStages) << c.type << " mode " << m;
            for (int k = 0; k < 5; ++k)
                EXPECT_EQ (actual.coefficients.coefficients[k], expected.coefficients.coefficients[k])
                    << c.type << " mode " << m;
        }
    }

    // These strings are compared literally, so renaming an identifier in a filter class fails
    // here.
    EXPECT_EQ (LadderSubType::getStaticId().toString(), "ladder");
    EXPECT_EQ (MoogFilterSubType::getStaticId().toString(), "moog");
    EXPECT_EQ (RingmodFilterSubType::getStaticId().toString(), "ring_mod");
    EXPECT_EQ (PhaseAllpassSubType::getStaticId().toString(), "allpass");
    EXPECT_EQ (LinkwitzRiley::getStaticId().toString(), "linkwitzriley");
}

struct Peaks
{
    float overall = 0.0f;    // over half a second of noise and a second of silence after it
    float afterInput = 0.0f; // over the first 4096 samples of the silence
    float end = 0.0f;        // over the last 4096
};

// Runs half a second of noise followed by a second of silence through a new filter. At 44100 Hz
// that is 22050 samples of noise and 44100 of silence.
template <class SubType> Peaks peaks (double sr, double f0, double q, int mode)
{
    auto filter = std::make_unique<MultiChannelFilter<SubType>>();
    prepare (*filter, sr, f0, q, mode);
    const auto length = static_cast<size_t> (0.5 * sr);
    auto x = noise (static_cast<int> (length), 3);
    x.resize (3 * length, 0.0f);
    const auto y = run (*filter, x);

    Peaks p;
    for (size_t n = 0; n < y.size(); ++n)
    {
        // A NaN compares false with everything, so std::max would drop it and hide a broken
        // filter. Turning it into infinity makes it fail the limit on the overall peak.
        const float v = std::isfinite (y[n]) ? std::abs (y[n]) : INFINITY;
        p.overall = std::max (p.overall, v);
        if (n >= length && n < length + 4096)
            p.afterInput = std::max (p.afterInput, v);
        // Even at the lowest rate tested, 22050 Hz, the silence is 22050 samples long, so this
        // window and the one before it do not overlap.
        if (n + 4096 >= y.size())
            p.end = std::max (p.end, v);
    }
    return p;
}

TEST (FilterTypes, EveryTypeStaysStableAtTheEndsOfItsRanges)
{
    // At 22050 and 32000 Hz the cutoff of 20000 Hz lies above half the rate, so these rows
    // exercise the limits the filters put on it.
    for (double sr : { 22050.0, 32000.0, 44100.0, 48000.0, 96000.0 })
        for (double f0 : { 20.0, 20000.0 })
            for (double q : { 0.3, 9.999 })
            {
                SCOPED_TRACE (juce::String (sr) + " Hz rate, " + juce::String (f0) + " Hz, Q " + juce::String (q));
                // The order must match that of names below, which labels the failures.
                Peaks results[] = {
                    peaks<LadderSubType> (sr, f0, q, 0),        peaks<MoogFilterSubType> (sr, f0, q, 0),
                    peaks<RingmodFilterSubType> (sr, f0, q, 0), peaks<PhaseAllpassSubType> (sr, f0, q, 0),
                    peaks<LinkwitzRiley> (sr, f0, q, 0),        peaks<LinkwitzRiley> (sr, f0, q, 1),
                    peaks<LinkwitzRiley> (sr, f0, q, 2),
                };
                const char* names[] = { "ladder", "moog", "ring_mod", "allpass", "lr LP", "lr HP", "lr AP" };

                // Without input the output decays, or at the highest resonance of a low
                // cutoff nearly holds its level; it never grows.
                for (size_t i = 0; i < std::size (results); ++i)
                {
                    // The limit is loose on purpose of scale and chiefly catches runaway or
                    // non-finite output. It is needed beside the next check, which two infinite
                    // peaks would pass.
                    EXPECT_LT (results[i].overall, 1.0e5f) << names[i];
                    EXPECT_LE (results[i].end, 1.01f * results[i].afterInput) << names[i];
                }
            }
}

TEST (FilterTypes, ThePhaseAllpassFeedbackDecaysAtTheTopOfTheQRange)
{
    // At its old feedback of 1.0002 the loop grew without bound after one impulse.
    for (double q : { 9.9, 9.95, 9.999, 50.0 })
    {
        // Unlimited, the formula would give 0.9952 for Q 9.95 and 5.125 for Q 50; every Q in the
        // list has to end at 0.99.
        auto f = std::make_unique<MultiChannelFilter<PhaseAllpassSubType>>();
        prepare (*f, 44100.0, 3000.0, q);
        const auto y = run (*f, filterTypesImpulse (88200));
        EXPECT_FLOAT_EQ (f->getSubType().getFeedback (0), 0.99f) << q;

        float early = 0.0f, late = 0.0f;
        for (size_t n = 0; n < 4096; ++n)
        {
            // Compares the first 4096 samples with the last 4096 of two seconds, the latter read
            // backwards from the end. The bound asks for a fall of at least 60 dB.
            early = std::max (early, std::abs (y[n]));
            late = std::max (late, std::abs (y[y.size() - 1 - n]));
        }
        EXPECT_LT (late, 1e-3f * early) << q;
    }
}

} // namespace
} // namespace vezu
