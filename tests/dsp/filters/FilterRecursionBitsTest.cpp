// The biquad and the state-variable equaliser give the bits of their written recursion, with every
// product and sum rounded on its own, on every processor: blocks, channel pairs, the cascade and
// frames alike.
#include "dsp/filters/StateVariableEqKernels.h"
#include "dsp/filters/StaticBiquadSubType.h"
#include "runtime/math/ProcessorFeatures.h"

#include <gtest/gtest.h>

#include <vector>

namespace vezu
{
namespace
{

// One transposed direct form II step as the biquad states it.
struct ReferenceBiquad
{
    // Keeps a pointer into k rather than a copy, so the coefficients object must outlive the last
    // call of step.
    explicit ReferenceBiquad (const juce::IIRCoefficients& k) : c (k.coefficients) {}

    // The state stays in 64 bits between samples and just the returned value is rounded to float,
    // so a filter that keeps float state or rounds earlier gives other bits.
    float step (float input)
    {
        // Widening the input first makes every product below a double one, although the
        // coefficients are floats.
        const double x = input;
        const double y = c[0] * x + s1;
        // This line must run before the next one: it reads the s2 of the previous sample, which
        // the next line overwrites.
        s1 = c[1] * x - c[3] * y + s2;
        s2 = c[2] * x - c[4] * y;
        return static_cast<float> (y);
    }

    const float* c;
    double s1 = 0.0, s2 = 0.0;
};

// The fixed seed makes a failure repeatable. One generator fills the channels one after another,
// so they carry different samples and a mix-up of channels shows; nextFloat lies in 0 to 1 and is
// stretched to -1 to 1.
juce::AudioBuffer<float> noise (int channels, int length, int seed)
{
    juce::Random random (seed);
    juce::AudioBuffer<float> b (channels, length);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < length; ++i)
            b.setSample (ch, i, random.nextFloat() * 2.0f - 1.0f);
    return b;
}

TEST (FilterRecursionBits, TheBiquadGivesItsUnfusedRecursionInBlocksCascadesAndFrames)
{
    struct Band
    {
        int mode;
        double frequency, q, gain;
    };
    // Each row is two bands run in series, with different modes, so swapping their order or
    // sharing their state changes the result.
    const Band bands[][2] = {
        { { StaticBiquadSubType::peak, 150.0, 0.9, 2.0 }, { StaticBiquadSubType::highShelf, 2500.0, 0.7, 0.5 } },
        { { StaticBiquadSubType::lowPass, 40.0, 1.0, 1.0 }, { StaticBiquadSubType::resoLow, 9000.0, 6.0, 1.0 } },
        { { StaticBiquadSubType::lowShelf, 80.0, 0.3, 4.0 }, { StaticBiquadSubType::highPass, 60.0, 1.0, 1.0 } }
    };
    // 2048 is 32 whole blocks of 64, so the loop below needs no short last block, and state has to
    // carry over 31 block borders.
    constexpr int length = 2048, block = 64;

    for (const auto& pair : bands)
        for (int numChannels : { 1, 2, 3, 4 })
        {
            // Each path owns both of its filters, because processing moves their state and the
            // paths run over the same stretch in turn.
            StaticBiquadSubType blocks[2], cascade[2], frames[2];
            std::vector<std::vector<ReferenceBiquad>> reference (2);

            for (int b = 0; b < 2; ++b)
                for (auto* f : { &blocks[b], &cascade[b], &frames[b] })
                {
                    f->setMode (pair[b].mode);
                    f->reset (numChannels);
                    f->setCoefficients (48000.0, pair[b].frequency, pair[b].q, pair[b].gain);
                    // The reference takes its coefficients from one path after they are set; the
                    // other two were given the same arguments and are held to the same numbers.
                    // Each channel gets its own zeroed state.
                    if (f == &blocks[b])
                        reference[(size_t) b].assign ((size_t) numChannels, ReferenceBiquad (f->getCoefficients()));
                }

            auto input = noise (numChannels, length, 7 + numChannels);
            juce::AudioBuffer<float> byBlocks (input), byCascade (input), byFrames (input);

            for (int start = 0; start < length; start += block)
            {
                // The second band reads what the first has just written to the buffer, so the two
                // calls must stay in this order.
                blocks[0].processSamples (byBlocks, start, block);
                blocks[1].processSamples (byBlocks, start, block);
                StaticBiquadSubType::processCascade (cascade[0], cascade[1], byCascade, start, block);

                for (int i = start; i < start + block; ++i)
                {
                    // Sized for the largest channel count of the loop, 4; a larger count there
                    // needs a larger array.
                    float frame[4];
                    for (int ch = 0; ch < numChannels; ++ch)
                        frame[ch] = byFrames.getSample (ch, i);
                    frames[0].processFrame (frame, numChannels);
                    frames[1].processFrame (frame, numChannels);
                    for (int ch = 0; ch < numChannels; ++ch)
                        byFrames.setSample (ch, i, frame[ch]);
                }
            }

            for (int ch = 0; ch < numChannels; ++ch)
                for (int i = 0; i < length; ++i)
                {
                    auto& refs = reference;
                    // The inner call is the first band. Its result reaches the second as a float,
                    // so a cascade that passed the 64-bit value straight on would not match.
                    const float expected =
                        refs[1][(size_t) ch].step (refs[0][(size_t) ch].step (input.getSample (ch, i)));
                    const auto where = ::testing::Message()
                                       << "modes " << pair[0].mode << "/" << pair[1].mode << ", " << numChannels
                                       << " channels, channel " << ch << ", sample " << i;
                    // Exact equality with no tolerance: one differing last bit fails, and the
                    // first mismatch ends the test.
                    ASSERT_EQ (byBlocks.getSample (ch, i), expected) << "blocks, " << where;
                    ASSERT_EQ (byCascade.getSample (ch, i), expected) << "cascade, " << where;
                    ASSERT_EQ (byFrames.getSample (ch, i), expected) << "frames, " << where;
                }
        }
}

// The equaliser's recursion as stated, in 64-bit arithmetic.
double referenceEqStep (const svfeq::Coefficients& k, double& s1, double& s2, double x)
{
    const double d = x - s2;
    const double b = k[3] * s1 + k[4] * d;
    const double l = s2 + k[4] * s1 + k[5] * d;
    // Both updates come after b and l, which need the old s1 and s2.
    s1 = 2.0 * b - s1;
    s2 = 2.0 * l - s2;
    return k[0] * x + k[1] * b + k[2] * l;
}

TEST (FilterRecursionBits, TheEqualiserKernelsGiveTheStatedRecursionOnEveryPath)
{
    // Mixes and integrator coefficients of a low-pass, a peak and a shelf, and one of no filter.
    const svfeq::Coefficients cases[] = { { 0.0, 0.0, 1.0, 0.9412, 0.0305, 0.00099 },
                                          { 1.0, 1.7321, 0.0, 0.6180, 0.2361, 0.0902 },
                                          { 1.0, 0.4142, 3.0, 0.9876, 0.0111, 0.000125 },
                                          { 1.0, 0.0, 0.0, 1.0, 0.0, 0.0 } };
    constexpr int length = 1024;
    const bool avx2 = processor::hasAvx2Fma();

    // The last case passes the input through: from zero state b = 1 * 0 + 0 * d = 0 and l = 0, so
    // both states stay 0 and the output is 1 * x.
    for (const auto& k : cases)
    {
        auto input = noise (2, length, 3);
        std::vector<float> expectedL (length), expectedR (length);
        double l1 = 0.0, l2 = 0.0, r1 = 0.0, r2 = 0.0;
        for (int i = 0; i < length; ++i)
        {
            expectedL[(size_t) i] = (float) referenceEqStep (k, l1, l2, input.getSample (0, i));
            expectedR[(size_t) i] = (float) referenceEqStep (k, r1, r2, input.getSample (1, i));
        }

        using Pair = void (*) (const svfeq::Coefficients&, double&, double&, double&, double&, float*, float*, int);
        using One = void (*) (const svfeq::Coefficients&, double&, double&, float*, int);
        using Step = double (*) (const svfeq::Coefficients&, double&, double&, double);
        struct Path
        {
            const char* name;
            Pair pair;
            One one;
            Step step;
        };
        // The base kernels run on every machine. The AVX2 ones are added just when the processor
        // reports support, since their instructions would otherwise stop the program.
        std::vector<Path> paths{ { "base", svfeq::runPair, svfeq::runOne, svfeq::step } };
        if (avx2)
            paths.push_back ({ "avx2", svfeq::avx2::runPair, svfeq::avx2::runOne, svfeq::avx2::step });

        for (const auto& path : paths)
        {
            // The kernels write over their input, so each gets its own copy and the original stays
            // for the step loop.
            juce::AudioBuffer<float> pair (input), one (input);
            double a1 = 0.0, a2 = 0.0, b1 = 0.0, b2 = 0.0;
            path.pair (k, a1, a2, b1, b2, pair.getWritePointer (0), pair.getWritePointer (1), length);
            double c1 = 0.0, c2 = 0.0;
            path.one (k, c1, c2, one.getWritePointer (0), length);
            double f1 = 0.0, f2 = 0.0;

            for (int i = 0; i < length; ++i)
            {
                // The single step returns a double; rounding it to float here puts it on the same
                // footing as the samples in the buffers.
                const float frame = (float) path.step (k, f1, f2, input.getSample (0, i));
                ASSERT_EQ (pair.getSample (0, i), expectedL[(size_t) i]) << path.name << " pair, sample " << i;
                ASSERT_EQ (pair.getSample (1, i), expectedR[(size_t) i]) << path.name << " pair, sample " << i;
                ASSERT_EQ (one.getSample (0, i), expectedL[(size_t) i]) << path.name << " one, sample " << i;
                ASSERT_EQ (frame, expectedL[(size_t) i]) << path.name << " step, sample " << i;
            }
        }
    }
}

} // namespace
} // namespace vezu
