// The equaliser's biquad types against the analytic responses of their analog prototypes.
#include "dsp/filters/MultiChannelFilter.h"
#include "dsp/filters/StaticBiquadSubType.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

namespace vezu
{
namespace
{

using Complex = std::complex<double>;

// Analog prototypes (normalised to the cutoff), mapped to the digital domain by the bilinear
// transform with the cutoff pre-warped: s = j tan(pi f / sr) / tan(pi f0 / sr).
Complex prototype (int mode, Complex s, double q, double gain)
{
    const double a = std::sqrt (gain); // shelf and peak amplitude per half
    const double sqrtA = std::sqrt (a);
    const double butterworthQ = 1.0 / std::sqrt (2.0);

    // At the cutoff s is j, so s * s + 1 vanishes and the middle terms decide the level: resoLow
    // gives a magnitude of q, peak gives a * a = gain, and both Butterworth types give 0.707, or
    // -3 dB. The shelves reach a * a = gain at their own end of the spectrum and 1 at the other.
    // The plain low and high pass do not use q.
    switch (mode)
    {
    case StaticBiquadSubType::lowPass:
        return 1.0 / (s * s + s / butterworthQ + 1.0);
    case StaticBiquadSubType::highPass:
        return s * s / (s * s + s / butterworthQ + 1.0);
    case StaticBiquadSubType::lowShelf:
        return a * (s * s + sqrtA / q * s + a) / (a * s * s + sqrtA / q * s + 1.0);
    case StaticBiquadSubType::highShelf:
        return a * (a * s * s + sqrtA / q * s + 1.0) / (s * s + sqrtA / q * s + a);
    case StaticBiquadSubType::peak:
        return (s * s + s * (a / q) + 1.0) / (s * s + s / (a * q) + 1.0);
    case StaticBiquadSubType::resoLow:
        return 1.0 / (s * s + s / q + 1.0);
    default:
        return 1.0;
    }
}

double analyticDecibels (int mode, double f, double f0, double q, double gain, double sr)
{
    // The ratio is 1 at f == f0, which puts the cutoff exactly where the prototype has it. Both
    // frequencies must stay below sr / 2, where the tangent has its pole.
    const Complex s (0.0, std::tan (M_PI * f / sr) / std::tan (M_PI * f0 / sr));
    return 20.0 * std::log10 (std::abs (prototype (mode, s, q, gain)));
}

// One bin of a Fourier transform at a freely chosen frequency, summed straight from the
// definition. The response must have died away by the end of the vector, or the cut-off tail shows
// up as an error.
double measuredDecibels (const std::vector<float>& impulseResponse, double f, double sr)
{
    Complex sum = 0.0;
    const double w = 2.0 * M_PI * f / sr;
    for (size_t n = 0; n < impulseResponse.size(); ++n)
        sum += static_cast<double> (impulseResponse[n]) * std::polar (1.0, -w * static_cast<double> (n));
    return 20.0 * std::log10 (std::abs (sum));
}

// One filter setting. The gain matters to the shelves and the peak, and q to all types but lowPass
// and highPass.
struct ResponseCase
{
    int mode;
    double frequency;
    double q;
    double gainDecibels;
    double sampleRate;
};

class BiquadResponse : public ::testing::TestWithParam<ResponseCase>
{
};

TEST_P (BiquadResponse, ImpulseMatchesTheAnalyticResponseWithinATenthOfADecibel)
{
    const auto c = GetParam();
    // The filter takes a linear gain: 6 dB becomes about 1.995.
    const double gain = std::pow (10.0, c.gainDecibels / 20.0);

    MultiChannelFilter<StaticBiquadSubType> filter;
    filter.setSampleRate (c.sampleRate);
    filter.setMode (c.mode);
    filter.setFrequency (c.frequency);
    filter.setQ (c.q);
    filter.setGain (gain);

    // 65536 samples are about 1.5 s at 44.1 kHz, which leaves the lowest bands time to ring out.
    const int length = 1 << 16;
    juce::AudioBuffer<float> buffer (2, length);
    buffer.clear();
    // A single 1 at sample 0 makes the output the impulse response itself. Both channels get one,
    // so a fault in either channel's state shows.
    buffer.setSample (0, 0, 1.0f);
    buffer.setSample (1, 0, 1.0f);

    // Rendered in 64-sample blocks, 1024 of them, so the response is right only if the state
    // survives from one call to the next.
    for (int start = 0; start < length; start += 64)
    {
        FilterBlock block (buffer, start, 64);
        filter.process (block);
    }

    for (int ch = 0; ch < 2; ++ch)
    {
        const std::vector<float> ir (buffer.getReadPointer (ch), buffer.getReadPointer (ch) + length);
        // Steps of 12 % are roughly a sixth of an octave and give 61 points from 20 Hz up. 20 kHz
        // is below half of the lowest sample rate used.
        for (double f = 20.0; f <= 20000.0; f *= 1.12)
        {
            const double expected = analyticDecibels (c.mode, f, c.frequency, c.q, gain, c.sampleRate);
            if (expected < -60.0)
                continue; // deep in the stop band the float filter's noise floor decides
            EXPECT_NEAR (measuredDecibels (ir, f, c.sampleRate), expected, 0.1)
                << StaticBiquadSubType::getModeNames()[c.mode] << " at " << f << " Hz, channel " << ch;
        }
    }
}

// The cases mix boosts and cuts, narrow and wide bands and three sample rates. The high pass has a
// q of 9.999, which the analytic curve ignores, so a filter that used it would show a large peak
// at 200 Hz.
INSTANTIATE_TEST_SUITE_P (EqualiserBandTypes, BiquadResponse,
                          ::testing::Values (ResponseCase{ StaticBiquadSubType::lowPass, 1000.0, 1.0, 0.0, 44100.0 },
                                             ResponseCase{ StaticBiquadSubType::lowPass, 8000.0, 1.0, 0.0, 48000.0 },
                                             ResponseCase{ StaticBiquadSubType::highPass, 200.0, 9.999, 0.0, 44100.0 },
                                             ResponseCase{ StaticBiquadSubType::lowShelf, 82.73, 1.81, 6.0, 44100.0 },
                                             ResponseCase{ StaticBiquadSubType::lowShelf, 500.0, 0.7, -12.0, 48000.0 },
                                             ResponseCase{ StaticBiquadSubType::highShelf, 1868.0, 1.21, 9.0, 44100.0 },
                                             ResponseCase{ StaticBiquadSubType::highShelf, 6000.0, 0.5, -18.0,
                                                           96000.0 },
                                             ResponseCase{ StaticBiquadSubType::peak, 200.44, 0.62, 7.78, 44100.0 },
                                             ResponseCase{ StaticBiquadSubType::peak, 3000.0, 4.0, -15.0, 48000.0 },
                                             ResponseCase{ StaticBiquadSubType::resoLow, 2500.0, 5.0, 0.0, 44100.0 },
                                             ResponseCase{ StaticBiquadSubType::resoLow, 150.0, 0.3, 0.0, 48000.0 }));

TEST (BiquadModes, HighPassIgnoresQAndUnknownModesKeepThePreviousCoefficients)
{
    // Applies the steps in order and then returns the impulse response. A silent block after each
    // step puts its settings to use before the next one replaces them, and silence leaves no
    // ringing behind to mix with the impulse.
    auto render = [] (std::initializer_list<std::pair<int, double>> steps)
    {
        MultiChannelFilter<StaticBiquadSubType> filter;
        filter.setSampleRate (44100.0);
        filter.setFrequency (700.0);
        for (const auto& [mode, q] : steps)
        {
            filter.setMode (mode);
            filter.setQ (q);
            juce::AudioBuffer<float> warm (1, 64);
            warm.clear();
            FilterBlock block (warm, 0, 64);
            filter.process (block);
        }
        juce::AudioBuffer<float> buffer (1, 256);
        buffer.clear();
        buffer.setSample (0, 0, 1.0f);
        FilterBlock block (buffer, 0, 256);
        filter.process (block);
        return std::vector<float> (buffer.getReadPointer (0), buffer.getReadPointer (0) + 256);
    };

    EXPECT_EQ (render ({ { StaticBiquadSubType::highPass, 0.3 } }),
               render ({ { StaticBiquadSubType::highPass, 9.999 } }));
    // 6 stands for a mode the filter does not know. Switching to it after the peak must give the
    // same samples as never switching.
    EXPECT_EQ (render ({ { StaticBiquadSubType::peak, 2.0 }, { 6, 2.0 } }),
               render ({ { StaticBiquadSubType::peak, 2.0 } }));
}

TEST (BiquadModes, ChangingTheModeClearsTheStateAndTheSameModeKeepsIt)
{
    // The first block's impulse leaves energy in the filter's state. The second block is silent,
    // so whatever comes out of it is that state ringing on, and the returned magnitude is 0 if the
    // switch cleared it.
    auto ringAfterSwitch = [] (int first, int second)
    {
        MultiChannelFilter<StaticBiquadSubType> filter;
        filter.setSampleRate (44100.0);
        filter.setMode (first);
        filter.setFrequency (300.0);
        // At a gain of 1 a peak band passes its input and would leave nothing to ring, so the
        // second expectation needs a real boost.
        filter.setGain (4.0);
        juce::AudioBuffer<float> buffer (1, 64);
        buffer.clear();
        buffer.setSample (0, 0, 1.0f);
        FilterBlock block (buffer, 0, 64);
        filter.process (block);
        filter.setMode (second);
        // The block refers to this buffer and is used again below, so clearing the samples is
        // enough to feed it silence.
        buffer.clear();
        filter.process (block);
        return buffer.getMagnitude (0, 0, 64);
    };

    EXPECT_EQ (ringAfterSwitch (StaticBiquadSubType::lowPass, StaticBiquadSubType::peak), 0.0f);
    EXPECT_GT (ringAfterSwitch (StaticBiquadSubType::peak, StaticBiquadSubType::peak), 0.0f);
}

// With neither a mode nor coefficients set, the samples must pass as they are. The ramp rises by
// 0.25 per sample, which float holds exactly: 15 * 0.25 = 3.75 and 7 * 0.25 = 1.75.
TEST (BiquadModes, PassesAudioUnchangedUntilTheFirstCoefficients)
{
    StaticBiquadSubType biquad;
    juce::AudioBuffer<float> buffer (2, 16);
    for (int i = 0; i < 16; ++i)
        buffer.setSample (0, i, 0.25f * static_cast<float> (i));
    buffer.copyFrom (1, 0, buffer, 0, 0, 16);
    biquad.processSamples (buffer, 0, 16);
    EXPECT_EQ (buffer.getSample (0, 15), 3.75f);
    EXPECT_EQ (buffer.getSample (1, 7), 1.75f);
}

// A band at 0 dB: its input to the bit, and a state left by a gain before rings out as the frame
// path rings it.
TEST (BiquadModes, AFlatBandPassesItsInputToTheBitAndAnEarlierStateStillRingsOut)
{
    for (const int mode :
         { (int) StaticBiquadSubType::lowShelf, (int) StaticBiquadSubType::highShelf, (int) StaticBiquadSubType::peak })
    {
        // Two filters with equal settings: one takes whole blocks, the other single frames. They
        // must get the same calls in the same order, or their states drift apart.
        StaticBiquadSubType blocks, frames;
        // A fixed seed gives the same noise on every run, so a failure can be repeated.
        juce::Random random (7);
        juce::AudioBuffer<float> buffer (2, 256), expected (2, 256);

        auto noise = [&]
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 256; ++i)
                    buffer.setSample (ch, i, random.nextFloat() * 2.0f - 1.0f);
        };

        // The copy comes first because processSamples() overwrites the buffer. Afterwards buffer
        // holds the block path's output and expected the frame path's.
        auto run = [&]
        {
            expected.makeCopyOf (buffer);
            for (int i = 0; i < 256; ++i)
            {
                float frame[2] = { expected.getSample (0, i), expected.getSample (1, i) };
                frames.processFrame (frame, 2);
                expected.setSample (0, i, frame[0]);
                expected.setSample (1, i, frame[1]);
            }
            blocks.processSamples (buffer, 0, 256);
        };

        for (auto* f : { &blocks, &frames })
        {
            f->setMode (mode);
            f->reset (2);
            f->setCoefficients (48000.0, 700.0, 0.8, 1.0);
        }

        noise();
        // A copy with its own samples, taken before run() filters the buffer in place.
        juce::AudioBuffer<float> input (buffer);
        run();

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 256; ++i)
                ASSERT_EQ (buffer.getSample (ch, i), input.getSample (ch, i)) << mode;

        // The gain of 4 filters and fills the state. The gain of 1 then makes the band flat while
        // that state is still ringing, which is the case where passing the input straight through
        // would be wrong.
        for (const double gain : { 4.0, 1.0 })
        {
            for (auto* f : { &blocks, &frames })
                f->setCoefficients (48000.0, 700.0, 0.8, gain);

            noise();
            const juce::AudioBuffer<float> in (buffer);
            run();

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 256; ++i)
                    ASSERT_EQ (buffer.getSample (ch, i), expected.getSample (ch, i)) << mode << " gain " << gain;

            // Guards the comparison above: both paths could agree by doing nothing. The first
            // sample must differ from the input, at a gain of 1 through the ringing alone.
            EXPECT_NE (buffer.getSample (0, 0), in.getSample (0, 0)) << mode << " gain " << gain;
        }
    }
}

// Two bands in one pass give the bits of one band's pass after the other's, on channel pairs and
// an odd last channel, while either band is still uncomputed, flat with nothing left to ring out,
// ringing out, or filtering.
TEST (BiquadModes, TwoBandsInOnePassGiveTheBitsOfTwoPasses)
{
    // Three channels make one pair plus a single one left over.
    constexpr int numChannels = 3, block = 64;
    StaticBiquadSubType cascade[2], passes[2];
    for (auto* f : { &cascade[0], &cascade[1], &passes[0], &passes[1] })
    {
        f->setMode (StaticBiquadSubType::peak);
        f->reset (numChannels);
    }

    juce::Random random (5);
    juce::AudioBuffer<float> buffer (numChannels, block);

    // Gains per block for the first and second band; 0 leaves a band uncomputed.
    const double gains[][2] = { { 0.0, 2.0 }, { 2.0, 0.0 }, { 1.0, 1.0 },  { 3.0, 1.0 },
                                { 1.0, 0.5 }, { 1.0, 1.0 }, { 0.25, 4.0 }, { 2.0, 1.0 } };

    // The states run on from block to block, so the order of the rows matters. Block one has the
    // first band uncomputed; in block two the second gets no new coefficients and keeps its gain
    // of 2; block three flattens both while they still ring. Later rows let one band go flat while
    // the other filters.
    for (const auto& g : gains)
    {
        for (int band = 0; band < 2; ++band)
            if (g[band] > 0.0)
                for (auto* f : { &cascade[band], &passes[band] })
                    f->setCoefficients (48000.0, band == 0 ? 150.0 : 2500.0, 0.9, g[band]);

        for (int ch = 0; ch < numChannels; ++ch)
            for (int i = 0; i < block; ++i)
                buffer.setSample (ch, i, random.nextFloat() * 2.0f - 1.0f);

        // Taken before processCascade() changes the buffer, so both sides start from the same
        // noise.
        juce::AudioBuffer<float> expected (buffer);
        StaticBiquadSubType::processCascade (cascade[0], cascade[1], buffer, 0, block);
        // The first band goes first, as in the cascade. The other order would round differently
        // and miss the exact match.
        passes[0].processSamples (expected, 0, block);
        passes[1].processSamples (expected, 0, block);

        for (int ch = 0; ch < numChannels; ++ch)
            for (int i = 0; i < block; ++i)
                ASSERT_EQ (buffer.getSample (ch, i), expected.getSample (ch, i))
                    << "gains " << g[0] << ", " << g[1] << ", channel " << ch << ", sample " << i;
    }
}

} // namespace
} // namespace vezu
