// The band-limited oscillator: level, offset and period of each shape, the pulse width, and the
// saw's aliasing against a naive saw.

#include "runtime/math/PolyBlep.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace vezu
{
namespace
{
// Renders the oscillator to float buffers at one fixed rate and judges the samples by mean, peaks,
// rising crossings and the power of single frequencies. Most shape tests create a new oscillator
// for each render, so a buffer starts at the initial phase and doesn't depend on earlier ones. At
// 100 Hz a cycle is exactly 480 samples, and 48000 samples are one second, so whole cycles are
// averaged and frequencies in whole Hz fall on exact bins. The setters and getters are checked
// directly on an oscillator.
constexpr double rate = 48000.0;

// Reads the value before advancing, so the first sample belongs to the phase the oscillator has on
// entry. The oscillator is left numSamples steps further on.
std::vector<float> render (mf::PolyBLEP& osc, int numSamples)
{
    std::vector<float> out ((size_t) numSamples);

    for (auto& v : out)
    {
        v = osc.getValue();
        osc.advance();
    }

    return out;
}

std::vector<float> render (int waveform, double pulseWidth, double hz, int numSamples)
{
    mf::PolyBLEP osc (rate, hz);
    osc.setWaveform (waveform);
    osc.setPulseWidth (pulseWidth);
    return render (osc, numSamples);
}

// Sums in double to keep rounding small over 48000 floats. The buffer must not be empty, as the
// sum is divided by its size.
double mean (const std::vector<float>& x)
{
    double sum = 0.0;

    for (auto v : x)
        sum += v;

    return sum / (double) x.size();
}

// Samples of the rising crossings of level, with hysteresis so the corrections at an edge count
// once.
std::vector<int> risingCrossings (const std::vector<float>& x, double level)
{
    std::vector<int> at;
    // A crossing counts once the signal has been more than 0.1 under the level and then rises more
    // than 0.1 over it. A render that starts on the level isn't armed yet, so its first rise is
    // missed, which is why 100 cycles are only asked for at least 99 crossings.
    bool armed = false;

    for (size_t i = 0; i < x.size(); ++i)
    {
        if (x[i] < level - 0.1)
            armed = true;
        else if (armed && x[i] > level + 0.1)
        {
            armed = false;
            at.push_back ((int) i);
        }
    }

    return at;
}

// Power of an integer-Hz component over one second (exact bin, no leakage).
double binPower (const std::vector<float>& x, double hz)
{
    double re = 0.0, im = 0.0;

    for (size_t i = 0; i < x.size(); ++i)
    {
        const double w = 2.0 * M_PI * hz * (double) i / rate;
        re += x[i] * std::cos (w);
        im += x[i] * std::sin (w);
    }

    const double n = (double) x.size();
    // A sine of amplitude A sums to A n / 2 over whole cycles, so the factor 4 / n² returns A
    // squared, not the mean power.
    return (re * re + im * im) * 4.0 / (n * n);
}

TEST (PolyBlep, EachShapeHasItsOffsetPeaksAndPeriod)
{
    struct Case
    {
        int waveform;
        double pulseWidth, dc, maximum, minimum;
    };

    // The offsets follow from the pulse width: the rectangle at 0.25 averages 2 * 0.25 - 1 = -0.5,
    // the triangular pulse at 0.5 averages 0.5 - 1 = -0.5.
    const Case cases[] = {
        { mf::PolyBLEP::Sine, 0.5, 0.0, 1.0, -1.0 },           { mf::PolyBLEP::Triangle, 0.5, 0.0, 1.0, -1.0 },
        { mf::PolyBLEP::Rectangle, 0.25, -0.5, 1.0, -1.0 },    { mf::PolyBLEP::Sawtooth, 0.5, 0.0, 1.0, -1.0 },
        { mf::PolyBLEP::ModifiedSquare, 0.5, 0.0, 1.0, -1.0 }, { mf::PolyBLEP::TriangularPulse, 0.5, -0.5, 1.0, -1.0 },
        { mf::PolyBLEP::TrapezoidFixed, 0.5, 0.0, 1.0, -1.0 }, { mf::PolyBLEP::TrapezoidVariable, 0.8, 0.0, 1.0, -1.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.waveform);
        const auto x = render (c.waveform, c.pulseWidth, 100.0, 48000);

        EXPECT_NEAR (mean (x), c.dc, 0.01);
        EXPECT_NEAR (*std::max_element (x.begin(), x.end()), c.maximum, 0.02);
        EXPECT_NEAR (*std::min_element (x.begin(), x.end()), c.minimum, 0.02);

        const auto crossings = risingCrossings (x, c.dc);
        ASSERT_GE (crossings.size(), 99u);

        for (size_t i = 1; i < crossings.size(); ++i)
            EXPECT_EQ (crossings[i] - crossings[i - 1], 480);

        // One cycle is 480 samples: the next cycle repeats it.
        for (size_t i = 0; i < 480; i += 7)
            EXPECT_NEAR (x[i], x[i + 480], 1.0e-4);
    }
}

TEST (PolyBlep, ShapesStartAtTheirRisingCrossing)
{
    EXPECT_NEAR (render (mf::PolyBLEP::Sine, 0.5, 100.0, 1)[0], 0.0f, 1.0e-6);
    EXPECT_NEAR (render (mf::PolyBLEP::Triangle, 0.5, 100.0, 1)[0], 0.0f, 1.0e-6);
    EXPECT_NEAR (render (mf::PolyBLEP::TrapezoidFixed, 0.5, 100.0, 1)[0], 0.0f, 1.0e-6);
    // A step at phase 0 is met halfway.
    EXPECT_NEAR (render (mf::PolyBLEP::Sawtooth, 0.5, 100.0, 1)[0], 0.0f, 1.0e-6);
    EXPECT_NEAR (render (mf::PolyBLEP::Rectangle, 0.5, 100.0, 1)[0], 0.0f, 1.0e-6);
}

TEST (PolyBlep, PulseWidthSetsTheRectangleOffsetAndIsLimited)
{
    for (double pw : { 0.0, 0.1, 0.25, 0.5, 0.75, 1.0 })
    {
        SCOPED_TRACE (pw);
        EXPECT_NEAR (mean (render (mf::PolyBLEP::Rectangle, pw, 100.0, 48000)), 2.0 * pw - 1.0, 0.01);
        // The triangular pulse spends 1 - pw of the cycle at -1, the rest averages 0.
        EXPECT_NEAR (mean (render (mf::PolyBLEP::TriangularPulse, pw, 100.0, 48000)), pw - 1.0, 0.01);
    }

    mf::PolyBLEP osc (rate, 100.0);
    EXPECT_EQ (osc.getPulseWidth(), 0.5);

    // Values beyond 0 and 1 are limited to the nearer end. Not a number falls back to 0.5, and
    // since 0.3 was stored just before it, this can't be the earlier value left in place.
    const std::pair<double, double> limits[] = { { 1.5, 1.0 }, { -0.2, 0.0 }, { 0.3, 0.3 }, { NAN, 0.5 } };

    for (auto [in, stored] : limits)
    {
        osc.setPulseWidth (in);
        EXPECT_EQ (osc.getPulseWidth(), stored) << in;
    }
}

TEST (PolyBlep, VariableTrapezoidRunsFromTriangleToSquare)
{
    const auto triangle = render (mf::PolyBLEP::Triangle, 0.5, 100.0, 960);
    const auto narrow = render (mf::PolyBLEP::TrapezoidVariable, 0.0, 100.0, 960);

    for (size_t i = 0; i < triangle.size(); ++i)
        ASSERT_NEAR (narrow[i], triangle[i], 1.0e-5) << i;

    const auto square = render (mf::PolyBLEP::TrapezoidVariable, 1.0, 100.0, 48000);
    double meanAbs = 0.0;

    for (auto v : square)
        meanAbs += std::abs (v);

    // A pure square has magnitude 1 throughout; the margin of 0.01 leaves room for the few samples
    // on its edges.
    EXPECT_GT (meanAbs / 48000.0, 0.99);
    EXPECT_NEAR (mean (square), 0.0, 0.01);
}

TEST (PolyBlep, UnknownWaveformsAreIgnored)
{
    mf::PolyBLEP osc (rate, 440.0);
    // The default shape is the sawtooth, so an ignored number shows as the sawtooth staying
    // selected.
    EXPECT_EQ (osc.getWaveform(), mf::PolyBLEP::Sawtooth);

    for (int w : { -1, 1, 3, 15, 100 })
    {
        osc.setWaveform (w);
        EXPECT_EQ (osc.getWaveform(), mf::PolyBLEP::Sawtooth) << w;
    }

    osc.setWaveform (mf::PolyBLEP::Sine);
    EXPECT_EQ (osc.getWaveform(), mf::PolyBLEP::Sine);
}

TEST (PolyBlep, IncrementsPhaseAndSampleRate)
{
    mf::PolyBLEP osc (44100.0, 441.0);
    EXPECT_DOUBLE_EQ (osc.getBaseIncrement(), 0.01);
    EXPECT_DOUBLE_EQ (osc.getIncrement(), 0.01);

    // 0.9 + 0.25 = 1.15 wraps to 0.15, and the negative phase set below wraps upwards to 0.75.
    osc.setIncrement (0.25);
    osc.setPhase (0.9);
    osc.advance();
    EXPECT_NEAR (osc.getPhase(), 0.15, 1.0e-12);

    osc.setPhase (-0.25);
    EXPECT_NEAR (osc.getPhase(), 0.75, 1.0e-12);

    osc.setSampleRate (48000.0);
    osc.setFrequency (480.0);
    EXPECT_DOUBLE_EQ (osc.getSampleRate(), 48000.0);
    // 480 / 48000 = 0.01; with the former rate of 44100 it would be about 0.0109.
    EXPECT_DOUBLE_EQ (osc.getIncrement(), 0.01);
}

TEST (PolyBlep, NoiseStaysInRangeAndDiffersBetweenOscillators)
{
    const auto a = render (mf::PolyBLEP::WhiteNoise, 0.5, 440.0, 48000);
    const auto b = render (mf::PolyBLEP::WhiteNoise, 0.5, 440.0, 48000);

    double power = 0.0;

    for (auto v : a)
    {
        ASSERT_GE (v, -1.0f);
        ASSERT_LE (v, 1.0f);
        power += (double) v * v;
    }

    EXPECT_NEAR (mean (a), 0.0, 0.02);
    // Values spread evenly over -1 to 1 have a mean square of 1/3, so this checks the distribution
    // as well as the level.
    EXPECT_NEAR (power / 48000.0, 1.0 / 3.0, 0.02);
    EXPECT_NE (a, b);
}

TEST (PolyBlep, SawAliasesFarLessThanANaiveSaw)
{
    const double f = 1234.0;
    const auto blep = render (mf::PolyBLEP::Sawtooth, 0.5, f, 48000);

    std::vector<float> naive (blep.size());
    double phase = 0.0;

    for (auto& v : naive)
    {
        v = (float) (2.0 * phase - 1.0);
        phase += f / rate;
        phase -= std::floor (phase);
    }

    // Harmonics above the Nyquist frequency fold back to 48000 - k f.
    double aliasBlep = 0.0, aliasNaive = 0.0;

    // Harmonic 19 lies at 23446 Hz, under the limit of 24000; harmonic 20 at 24680 is the first to
    // fold, to 23320 Hz. The last is 38, which folds to 1108 Hz. Each folded bin lies 126 Hz
    // beside a true harmonic, so the saw's own partials don't count as aliasing.
    for (int k = 20; k * f < rate; ++k)
    {
        aliasBlep += binPower (blep, rate - k * f);
        aliasNaive += binPower (naive, rate - k * f);
    }

    EXPECT_LT (aliasBlep, aliasNaive * 0.05);

    // The fundamental keeps the saw's amplitude 2 / pi.
    EXPECT_NEAR (std::sqrt (binPower (blep, f)), 2.0 / M_PI, 0.01);
}

} // namespace
} // namespace vezu
