// The waveshaper: attributes, the saturation factor and gain compensation of the modes, the
// default path, the linear modes, bit reduction, the latency-aligned dry path, oversampling
// changes during rendering, one-channel views, the display curve and restore fallbacks.

#include "EffectTestRoot.h"

#include "modules/effects/EffectModuleTypes.h"
#include "modules/effects/ShapeFX.h"
#include "modules/effects/ShaperModes.h"
#include "processors/factory/ProcessorCreators.h"
#include "support/AllocationCounter.h"
#include "support/MessageLoop.h"
#include "support/ModuleHostFixtures.h"

#include <gtest/gtest.h>
#include <atomic>
#include <cmath>
#include <thread>
#include <utility>
#include <vector>

namespace vezu::test
{
namespace
{

using ShapeFXS = ShapeFX;

// Positions in the tests are counted at this rate: 44100 samples are one second, so a measurement
// from sample 22050 covers the second half of it.
constexpr double shapeFXSampleRate = 44100.0;
// Also the block length given to prepareToPlay. Calls to processEffectRange here stay at or below
// it, so a test that needs more samples has to go through render.
constexpr int shapeFXBlockSize = 64;

// Builds each effect from a short list of settings, feeds it known signals and compares the output
// with arithmetic worked out beside the test. The effects carry ramps, filter memory and delay
// lines from call to call, so a comparison of two settings takes two instances, and most
// measurements leave out the start of the output.
struct ShapeFXTest : public ::testing::Test
{
    // The settings are applied in list order and before prepareToPlay, so the effect is prepared
    // with them in place. Parameters left out keep their defaults. The caller owns the result and
    // must drop it before the host, which holds true for locals of a test.
    std::unique_ptr<ShapeFX> make (std::initializer_list<std::pair<int, float>> settings)
    {
        auto fx = std::make_unique<ShapeFX> (mc.host(), "Shaper");
        for (const auto& [index, value] : settings)
            fx->setAttribute (index, value, juce::dontSendNotification);
        fx->prepareToPlay (shapeFXSampleRate, shapeFXBlockSize);
        return fx;
    }

    /** The input run through the effect in blocks; both channels carry it unless a second is
        given. */
    static juce::AudioSampleBuffer render (ShapeFX& fx, const juce::AudioSampleBuffer& input)
    {
        // The effect writes in place, so it works on a copy and the caller's input stays intact as
        // the reference.
        juce::AudioSampleBuffer b;
        b.makeCopyOf (input);

        // The last block may be shorter: 44100 samples give 689 blocks of 64 and one of 4. The
        // state of the effect carries over from block to block, and also from one render call to
        // the next on the same instance.
        for (int start = 0; start < b.getNumSamples(); start += shapeFXBlockSize)
            fx.processEffectRange (b, start, juce::jmin (shapeFXBlockSize, b.getNumSamples() - start));

        return b;
    }

    // All channels start at phase 0 and are identical, so a difference between output channels
    // comes from the effect.
    static juce::AudioSampleBuffer sine (int numSamples, float amplitude, double frequency = 1000.0,
                                         int numChannels = 2)
    {
        juce::AudioSampleBuffer b (numChannels, numSamples);
        for (int c = 0; c < numChannels; ++c)
            fillSine (b, c, amplitude, 0, frequency, shapeFXSampleRate);
        return b;
    }

    // Samples before start are left out so that ramps and filters can settle. The divisor is the
    // number of samples left, so start has to lie below the buffer's length. The sum is kept in
    // double because tens of thousands of small squares would lose precision in float.
    static double rms (const juce::AudioSampleBuffer& b, int channel, int start)
    {
        double sum = 0.0;
        for (int i = start; i < b.getNumSamples(); ++i)
            sum += (double) b.getSample (channel, i) * b.getSample (channel, i);
        return std::sqrt (sum / (b.getNumSamples() - start));
    }

    // Each effect is constructed on this host. As a fixture member it outlives the effects that a
    // test body holds in local variables.
    RootChainHost mc{ 16 };
};

TEST_F (ShapeFXTest, AttributesAreStoredAsTheirUnitsSay)
{
    // A value written to one parameter and the value expected back, which differs where the setter
    // clamps or truncates.
    struct Write
    {
        int index;
        float value, readBack;
    };

    // Both filter frequencies have a floor of 20 Hz, so 5 and -4 read back as 20. Gain stops at
    // -100 dB. Mode drops its fraction, 3.7 becoming 3, but has no upper limit: 40 is kept
    // although no shaper exists for it.
    const Write writes[] = {
        { ShapeFXS::BiasLeft, -0.3f, -0.3f },   { ShapeFXS::BiasRight, 2.0f, 2.0f },
        { ShapeFXS::HighPass, 5.0f, 20.0f },    { ShapeFXS::HighPass, 300.0f, 300.0f },
        { ShapeFXS::LowPass, -4.0f, 20.0f },    { ShapeFXS::LowPass, 8000.0f, 8000.0f },
        { ShapeFXS::Mode, 3.7f, 3.0f },         { ShapeFXS::Mode, 40.0f, 40.0f },
        { ShapeFXS::Oversampling, 4.0f, 4.0f }, { ShapeFXS::Gain, 12.0f, 12.0f },
        { ShapeFXS::Gain, -100.0f, -100.0f },   { ShapeFXS::Gain, -250.0f, -100.0f },
        { ShapeFXS::Reduce, 8.0f, 8.0f },       { ShapeFXS::Autogain, 0.0f, 0.0f },
        { ShapeFXS::LimitInput, 0.0f, 0.0f },   { ShapeFXS::Drive, 7.5f, 7.5f },
        { ShapeFXS::Mix, 0.25f, 0.25f },        { ShapeFXS::BypassFilters, 1.0f, 1.0f },
    };

    for (const auto& w : writes)
    {
        // A fresh effect for each write keeps an earlier value of the same parameter from hiding a
        // write that had no effect.
        ShapeFX fx (mc.host(), "Shaper");
        fx.setAttribute (w.index, w.value, juce::dontSendNotification);
        EXPECT_NEAR (fx.getAttribute (w.index), w.readBack, 1.0e-4f) << w.index << " " << w.value;
    }

    ShapeFX fx (mc.host(), "Shaper");
    // In index order, as are the names below. The loop runs to numParameters and indexes both
    // arrays, so a new parameter needs an entry in each of them or the loop reads past their end.
    const float defaults[] = { 0.0f, 0.0f, 20.0f, 20000.0f, 1.0f, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 1.0f, 0.0f };
    const char* names[] = { "BiasLeft", "BiasRight", "HighPass",   "LowPass", "Mode", "Oversampling", "Gain",
                            "Reduce",   "Autogain",  "LimitInput", "Drive",   "Mix",  "BypassFilters" };

    for (int i = 0; i < ShapeFXS::numParameters; ++i)
    {
        EXPECT_FLOAT_EQ (fx.getAttribute (i), defaults[i]) << i;
        EXPECT_FLOAT_EQ (fx.getDefaultValue (i), defaults[i]) << i;
        EXPECT_EQ (fx.getIdentifierForParameterIndex (i).toString(), names[i]);
    }

    // An index one past the last parameter answers 0.
    EXPECT_EQ (fx.getAttribute (ShapeFXS::numParameters), 0.0f);
    EXPECT_EQ (fx.getNumChildProcessors(), 0);
    EXPECT_EQ (fx.getDescription(), "A general purpose waveshaper effect. ");

    const auto& modes = ShapeFXS::getModeNames();
    ASSERT_EQ (modes.size(), 34);
    // The arguments 0 and 9 are a start and a count, so this joins the names 0 to 8.
    EXPECT_EQ (modes.joinIntoString (",", 0, 9), "unused,Linear,Atan,Tanh,Sin,Asinh,Saturate,Square,SquareRoot");
    EXPECT_EQ (modes[32], "Curve");
    EXPECT_EQ (modes[33], "unused");
    // 34 is the first index past the list of names and -1 lies before it. Both give a null
    // pointer, so a caller with an unchecked mode has to test the result.
    EXPECT_EQ (fx.getShaper (34), nullptr);
    EXPECT_EQ (fx.getShaper (-1), nullptr);

    // Both module types are in the catalogue.
    registerEffectModuleTypes();
    // Runs after the registration above, since the catalogue is asked for both types by name.
    for (const juce::Identifier& type : { ShapeFXS::getClassType(), juce::Identifier ("Saturator") })
    {
        // The raw pointer from create is taken over at once, so the module is freed even if an
        // assertion leaves the test early.
        std::unique_ptr<Processor> p (ProcessorCreators::create (type, { mc.host(), "Made", 4 }));
        ASSERT_NE (p, nullptr) << type.toString();
        EXPECT_EQ (p->getType(), type);
    }
}

TEST_F (ShapeFXTest, SaturateModeTakesItsFactorFromTheGain)
{
    // c = min (dB x 0.99 / 60, 0.999), k = 2c / (1 - c): 60 dB gives 198, 0 dB a straight line.
    const std::pair<float, float> factors[] = {
        { 60.0f, 198.0f },   { 0.0f, 0.0f },   { 30.0f, 0.99f / (1.0f - 0.495f) },
        { 120.0f, 1998.0f }, { -20.0f, 0.0f }, { -100.0f, 0.0f }
    };

    for (const auto& [db, k] : factors)
    {
        auto fx = make ({ { ShapeFXS::Mode, 6.0f }, { ShapeFXS::Gain, db } });
        // The tolerance is relative, about 0.02 at 198, plus a small absolute part for the cases
        // where k is 0.
        EXPECT_NEAR (fx->getSaturator().getSaturationFactor(), k, k * 1.0e-4f + 1.0e-6f) << db;
    }

    // With k = 0 the curve (1 + k) x / (1 + k |x|) reduces to x, so the shaper must return its
    // input for either sign.
    auto fx = make ({ { ShapeFXS::Mode, 6.0f }, { ShapeFXS::Gain, 0.0f } });
    for (const float x : { -0.9f, -0.2f, 0.0f, 0.4f, 1.0f })
        EXPECT_FLOAT_EQ (fx->getShaper (shaping::SaturateMode)->getSingleValue (x), x);
}

TEST_F (ShapeFXTest, TheCompensationIsSixtyFourOverTheCurvesSum)
{
    // Recomputes the sum independently of the effect: 128 points from 0 to the gain, both ends
    // included. The straight line at gain 1 sums to 128 / 2 = 64 and so gives a compensation of 1;
    // at 20 dB the gain is 10, the sum 640 and the result 0.1. The parameter is a plain function
    // pointer, so the lambdas passed in cannot capture anything.
    auto expected = [] (float (*f) (float), float gain)
    {
        float sum = 0.0f;
        for (int i = 0; i < 128; ++i)
            sum += std::abs (f ((float) i / 127.0f * gain));
        return 64.0f / sum;
    };

    struct Case
    {
        int mode;
        float db, compensation;
    };

    // 12 dB as a factor: 10 to the power 12 / 20, about 3.98.
    const float g12 = std::pow (10.0f, 0.6f);
    // The saturating row carries its constants as literals: 60 dB is a gain of 1000 and, by the
    // previous test, a factor of 198, hence 199 x / (1 + 198 x). The last row has a sum of 0,
    // where 64 / 0 would be infinite; the effect answers 0 there instead.
    const Case cases[] = {
        { 1, 0.0f, 1.0f },
        { 1, 20.0f, 0.1f },
        { 2, 0.0f, expected ([] (float x) { return std::atan (x); }, 1.0f) },
        { 3, 12.0f, expected ([] (float x) { return std::tanh (x); }, g12) },
        { 4, 0.0f, expected ([] (float x) { return std::sin (x); }, 1.0f) },
        { 5, 12.0f, expected ([] (float x) { return std::asinh (x); }, g12) },
        { 7, 0.0f, expected ([] (float x) { return x * x; }, 1.0f) },
        { 8, 0.0f, expected ([] (float x) { return std::sqrt (x); }, 1.0f) },
        { 6, 60.0f, expected ([] (float x) { return 199.0f * x / (1.0f + 198.0f * x); }, 1000.0f) },
        { 32, 0.0f, 1.0f },                    // the rising line
        { 20, 6.0f, std::pow (10.0f, -0.3f) }, // unused modes are linear
        { 40, 12.0f, 1.0f },                   // no shaper: nothing to compensate
        { 1, -100.0f, 0.0f }                   // the curve is 0: the wet path is silent
    };

    for (const auto& c : cases)
    {
        auto fx = make ({ { ShapeFXS::Mode, (float) c.mode }, { ShapeFXS::Gain, c.db } });
        // Relative tolerance of 0.2 percent, with an absolute part so that the expected 0 can be
        // compared as well.
        EXPECT_NEAR (fx->getCompensationGain(), c.compensation, c.compensation * 2.0e-3f + 1.0e-6f)
            << c.mode << " at " << c.db << " dB";
    }

    // Without Autogain the factor is exactly 1, even for a curve and a gain that would otherwise
    // need compensation.
    auto off = make ({ { ShapeFXS::Mode, 3.0f }, { ShapeFXS::Gain, 12.0f }, { ShapeFXS::Autogain, 0.0f } });
    EXPECT_EQ (off->getCompensationGain(), 1.0f);
}

TEST_F (ShapeFXTest, TheDefaultsPassASineAfterTheLimitersLookAhead)
{
    // -6 dBFS at 1 kHz: the filters at 20 Hz, 20 kHz and 30 Hz leave it within 0.1 dB.
    auto fx = make ({});
    // One second of signal. The level is taken from its second half, which holds 500 whole periods
    // of 1 kHz and lies well past the start-up of the filters.
    const auto in = sine (44100, 0.5f);
    const auto out = render (*fx, in);

    for (int c = 0; c < 2; ++c)
    {
        const double ratio = rms (out, c, 22050) / rms (in, c, 22050);
        // Equal levels give a ratio of 1 and so 0 dB. Comparing levels and not samples leaves the
        // phase shift of the filters and the delay out of the result.
        EXPECT_NEAR (20.0 * std::log10 (ratio), 0.0, 0.1) << c;
    }

    // Without the filters the wet path is the input one sample late (0.03 ms at 44.1 kHz).
    auto bare = make ({ { ShapeFXS::BypassFilters, 1.0f } });
    const auto delayed = render (*bare, in);

    // Starts after 100 ms, past the ramps at the beginning. LimitInput is still on by default
    // here, and its look-ahead is the one sample of delay in the index i - 1.
    for (int i = 4410; i < 44100; ++i)
        ASSERT_NEAR (delayed.getSample (0, i), in.getSample (0, i - 1), 1.0e-5f) << i;
}

TEST_F (ShapeFXTest, UnusedModesPassTheSignalLikeTheLinearOne)
{
    const auto in = sine (4096, 0.8f, 440.0);
    // Mode is left at its default of 1, the linear mode, which makes this output the reference.
    auto linear = make ({ { ShapeFXS::Gain, 6.0f } });
    const auto reference = render (*linear, in);

    // 0 and 33 are the names listed as unused at either end of the table; the loop adds the range
    // between SquareRoot at 8 and Curve at 32.
    std::vector<int> modes = { 0, 33 };
    for (int m = 9; m <= 31; ++m)
        modes.push_back (m);

    for (const int m : modes)
    {
        auto fx = make ({ { ShapeFXS::Mode, (float) m }, { ShapeFXS::Gain, 6.0f } });
        const auto out = render (*fx, in);

        // Exact equality is intended: an unused mode has to give the same samples as the linear
        // one, compensation included, so rounding has no room to differ.
        for (int i = 0; i < out.getNumSamples(); ++i)
            ASSERT_EQ (out.getSample (0, i), reference.getSample (0, i)) << m << " " << i;
    }

    // A mode beyond the table shapes nothing either.
    auto beyond = make ({ { ShapeFXS::Mode, 50.0f }, { ShapeFXS::Gain, 6.0f }, { ShapeFXS::Autogain, 0.0f } });
    // Autogain is off on both sides because the compensation differs by itself: at 6 dB the linear
    // mode gets about 0.5, while a mode without a shaper gets 1.
    auto plain = make ({ { ShapeFXS::Gain, 6.0f }, { ShapeFXS::Autogain, 0.0f } });
    const auto a = render (*beyond, in), b = render (*plain, in);
    for (int i = 0; i < a.getNumSamples(); ++i)
        ASSERT_EQ (a.getSample (1, i), b.getSample (1, i)) << i;
}

TEST_F (ShapeFXTest, BitReductionQuantisesOnTheCompensatedGrid)
{
    // Reduce 15 leaves two steps per unit: y = ceil (2x) / 2 - 1/4.
    auto fx = make ({ { ShapeFXS::Reduce, 15.0f }, { ShapeFXS::BypassFilters, 1.0f }, { ShapeFXS::LimitInput, 0.0f } });
    juce::AudioSampleBuffer b (2, 8);
    const float inputs[] = { 0.1f, 0.45f, 0.55f, 0.9f, -0.1f, -0.45f, -0.6f, 0.0f };
    // Worked through the formula: 0.55 gives ceil (1.1) = 2, so 1 - 0.25 = 0.75; -0.6 gives ceil
    // (-1.2) = -1, so -0.5 - 0.25 = -0.75. The levels lie a quarter off zero, so an input of 0
    // comes out as -0.25 and not as silence.
    const float outputs[] = { 0.25f, 0.25f, 0.75f, 0.75f, -0.25f, -0.25f, -0.75f, -0.25f };

    // The drive ramps up from 0 over 40 ms: let it settle on a constant first.
    juce::AudioSampleBuffer settle (2, 44100);
    fillConstant (settle, 0, 0.3f);
    fillConstant (settle, 1, 0.3f);
    render (*fx, settle);

    for (int i = 0; i < 8; ++i)
        for (int c = 0; c < 2; ++c)
            b.setSample (c, i, inputs[i]);

    // Must use the instance that rendered the constant, since a new one would start its ramp again
    // and scale these eight samples down.
    fx->processEffectRange (b, 0, 8);

    for (int i = 0; i < 8; ++i)
        EXPECT_NEAR (b.getSample (0, i), outputs[i], 1.0e-3f) << inputs[i];

    // Reduce 0 leaves the signal as the linear path gives it.
    auto plain = make ({ { ShapeFXS::BypassFilters, 1.0f }, { ShapeFXS::LimitInput, 0.0f } });
    // The second instance has a drive ramp of its own and needs the same settling before its
    // sample is measured.
    render (*plain, settle);
    b.clear();
    // The value lies far from the levels of the grid above, so a leftover quantisation would show
    // at once.
    b.setSample (0, 0, 0.123456f);
    plain->processEffectRange (b, 0, 8);
    EXPECT_NEAR (b.getSample (0, 0), 0.123456f, 1.0e-6f);
}

TEST_F (ShapeFXTest, ACompensationOfZeroSilencesTheWetPathWithoutNaN)
{
    // Gain at -100 dB: the curve sums to 0, the compensation is 0, and the bit reduction would
    // divide by it.
    for (const float os : { 1.0f, 4.0f })
    {
        // Run with and without oversampling, because the wet path takes a different route in each.
        // The bias adds an offset on the left, so the signal is not merely symmetric around 0 when
        // it meets the zero compensation.
        auto fx = make ({ { ShapeFXS::Gain, -100.0f },
                          { ShapeFXS::Reduce, 8.0f },
                          { ShapeFXS::BiasLeft, 0.3f },
                          { ShapeFXS::Oversampling, os } });
        const auto out = render (*fx, sine (8192, 0.5f));

        // Checked from the very first sample: a single NaN would otherwise stay in the filters'
        // memory and spoil what follows.
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < out.getNumSamples(); ++i)
                ASSERT_TRUE (std::isfinite (out.getSample (c, i))) << os << " " << c << " " << i;

        // The arguments are a start and a length, so this is the second half, after the ramps. Mix
        // is at its default of 1, so no dry signal covers the wet path.
        EXPECT_LT (out.getMagnitude (4096, 4096), 1.0e-6f) << os;
    }
}

TEST_F (ShapeFXTest, TheDryPathWaitsForTheOversamplersLatency)
{
    const auto in = sine (8192, 0.5f, 300.0);

    // Without oversampling the dry path is the input itself.
    auto dry = make ({ { ShapeFXS::Mix, 0.0f } });
    EXPECT_EQ (dry->getOversamplingLatency(), 0);
    const auto same = render (*dry, in);
    for (int i = 0; i < same.getNumSamples(); ++i)
        ASSERT_EQ (same.getSample (0, i), in.getSample (0, i)) << i;

    for (const float os : { 2.0f, 4.0f, 8.0f })
    {
        auto fx = make ({ { ShapeFXS::Mix, 0.0f }, { ShapeFXS::Oversampling, os } });
        // Read from the effect because it depends on the factor; the test fixes only that it is
        // positive and that the dry signal is late by just this amount.
        const int latency = fx->getOversamplingLatency();
        EXPECT_GT (latency, 0) << os;

        // Past the delay line's first fade the dry path is the input, latency samples late.
        const auto out = render (*fx, in);
        // The start at 2048 also keeps i - latency from going negative, which holds as long as the
        // latency stays below 2048 samples.
        for (int i = 2048; i < out.getNumSamples(); ++i)
            ASSERT_NEAR (out.getSample (1, i), in.getSample (1, i - latency), 1.0e-6f) << os << " " << i;
    }

    // Setting the same factor again changes nothing; 1 takes the delay away again.
    auto fx = make ({ { ShapeFXS::Oversampling, 4.0f } });
    // From here the factor changes on an effect that is already prepared, so the latency has to
    // follow the attribute without another prepareToPlay.
    const int latency = fx->getOversamplingLatency();
    fx->setAttribute (ShapeFXS::Oversampling, 4.0f, juce::dontSendNotification);
    EXPECT_EQ (fx->getOversamplingLatency(), latency);
    fx->setAttribute (ShapeFXS::Oversampling, 1.0f, juce::dontSendNotification);
    EXPECT_EQ (fx->getOversamplingLatency(), 0);
}

TEST_F (ShapeFXTest, OversamplingShapesTheWetPathAtTheHigherRate)
{
    // Tanh at 12 dB, wet only: the oversampled output follows the plain one, later by the
    // oversampler's latency and without the plain one's aliases.
    const auto in = sine (16384, 0.5f, 200.0);
    auto plain = make ({ { ShapeFXS::Mode, 3.0f }, { ShapeFXS::Gain, 12.0f } });
    auto over = make ({ { ShapeFXS::Mode, 3.0f }, { ShapeFXS::Gain, 12.0f }, { ShapeFXS::Oversampling, 4.0f } });
    const int latency = over->getOversamplingLatency();

    const auto a = render (*plain, in), b = render (*over, in);
    // The squared error is divided by the energy of the plain output, which makes the limit
    // independent of level: 0.01 is an error 20 dB below the signal.
    double difference = 0.0, level = 0.0;
    for (int i = 8192; i < 16384; ++i)
    {
        // The oversampled output at i belongs to the plain output at i - latency. Without the
        // shift the delay alone would count as an error.
        difference += std::pow ((double) b.getSample (0, i) - a.getSample (0, i - latency), 2.0);
        level += std::pow ((double) a.getSample (0, i), 2.0);
    }

    // Two silent outputs would have no difference at all, so the level is checked before it serves
    // as a divisor.
    EXPECT_GT (level, 0.0);
    EXPECT_LT (difference / level, 0.01) << "latency " << latency;
}

TEST_F (ShapeFXTest, ChangingOversamplingWhileRenderingAllocatesNothingOnTheAudioThread)
{
    auto fx = make ({ { ShapeFXS::Mode, 3.0f }, { ShapeFXS::Gain, 12.0f }, { ShapeFXS::Reduce, 6.0f } });

    std::atomic<bool> done{ false };
    // The counts start at -1, so a thread that never reported its result cannot pass for one that
    // counted 0.
    std::atomic<int> blocks{ 0 }, allocations{ -1 }, frees{ -1 };
    std::atomic<bool> finite{ true };

    std::thread audio (
        [&]
        {
            // Created before the counter starts, so its own allocation is not counted. Locals are
            // destroyed in reverse order, so it is also freed only after the counter has ended.
            juce::AudioSampleBuffer b (2, shapeFXBlockSize);
            ScopedAllocationCounter counter;
            juce::int64 offset = 0;

            // Goes on until the changes are over and at least 200 blocks are done. If the main
            // thread finishes first, the remaining blocks are still rendered; if it is slow, the
            // rendering lasts as long as the changes do.
            while (!done.load() || blocks.load() < 200)
            {
                fillSine (b, 0, 0.5f, offset);
                fillSine (b, 1, 0.5f, offset);
                // Moves the phase on by a block so that the sine continues without a jump at the
                // block borders.
                offset += shapeFXBlockSize;
                fx->processEffectRange (b, 0, shapeFXBlockSize);

                if (!std::isfinite (b.getMagnitude (0, shapeFXBlockSize)))
                    finite = false;

                ++blocks;
            }

            // Read while the counter is still in scope and handed over through atomics, because
            // the expectations run on the main thread.
            allocations = counter.getCount();
            frees = counter.getFreeCount();
        });

    // 60 rounds of 5 make 300 changes. Neighbouring factors differ, also from 16 back to 2 between
    // rounds, so no call repeats the factor already set and falls through without work.
    for (int round = 0; round < 60; ++round)
    {
        for (const float os : { 2.0f, 1.0f, 8.0f, 4.0f, 16.0f })
            fx->setAttribute (ShapeFXS::Oversampling, os, juce::dontSendNotification);
    }

    done = true;
    // The join comes before the expectations, so the counts are final, and before fx is destroyed,
    // which the thread uses by reference.
    audio.join();

    EXPECT_EQ (allocations.load(), 0);
    EXPECT_EQ (frees.load(), 0);
    EXPECT_TRUE (finite.load());
    EXPECT_GE (blocks.load(), 200);
}

TEST_F (ShapeFXTest, AOneChannelViewIsShapedLikeTheLeftOfTwo)
{
    // Mix at 0.7 with oversampling puts both the shaped signal and the delayed dry signal into the
    // output, so the one-channel case is tested on both paths.
    auto stereo = make ({ { ShapeFXS::Mode, 2.0f },
                          { ShapeFXS::Gain, 9.0f },
                          { ShapeFXS::Oversampling, 2.0f },
                          { ShapeFXS::Mix, 0.7f } });
    // A second instance with the same settings: reusing the first would start from the delay and
    // filter contents left by the other render.
    auto mono = make ({ { ShapeFXS::Mode, 2.0f },
                        { ShapeFXS::Gain, 9.0f },
                        { ShapeFXS::Oversampling, 2.0f },
                        { ShapeFXS::Mix, 0.7f } });

    const auto two = render (*stereo, sine (4096, 0.6f, 500.0));
    const auto one = render (*mono, sine (4096, 0.6f, 500.0, 1));

    ASSERT_EQ (one.getNumChannels(), 1);
    // Exact equality shows that the left channel does not depend on whether a second one is
    // present.
    for (int i = 0; i < one.getNumSamples(); ++i)
        ASSERT_EQ (one.getSample (0, i), two.getSample (0, i)) << i;
}

TEST_F (ShapeFXTest, TheDisplayCurveFollowsTheTable)
{
    auto fx = make ({ { ShapeFXS::Mode, 32.0f }, { ShapeFXS::Gain, 6.0f } });
    auto* table = fx->getCurveTable();
    ASSERT_NE (table, nullptr);
    // Drops an update still pending from the setup, so that the one awaited below stems from the
    // new points.
    fx->takeWaveformUpdate();

    juce::Array<Table::CurvePoint> points;
    points.add ({ 0.0f, 0.0f, 0.5f });
    points.add ({ 0.5f, 0.9f, 0.5f });
    points.add ({ 1.0f, 1.0f, 0.5f });
    table->setPoints (points);
    // The update arrives through the message loop, so the loop is pumped until the flag shows up;
    // reading the values right after setPoints could still give the old curve.
    EXPECT_TRUE (pumpUntil ([&] { return fx->takeWaveformUpdate(); }));

    const float* data = nullptr;
    int n = 0;
    float normalisation = 0.0f;
    // Yields a pointer to values that the test does not own, their number and the normalisation,
    // which is the compensation gain.
    fx->getWaveformTableValues (0, data, n, normalisation);
    ASSERT_EQ (n, 512);
    EXPECT_EQ (normalisation, fx->getCompensationGain());

    // From -g to g x 255/256 through the new curve: 1.8 u up to the knee, then 0.9 + 0.2 (u - 0.5).
    const float g = std::pow (10.0f, 0.3f);
    // The expected curve for positive input. Past 1 the table holds its last value, so u = 1.2
    // gives 0.9 + 0.2 x 0.5 = 1.
    auto curve = [] (float u) { return u <= 0.5f ? 1.8f * u : 0.9f + 0.2f * (juce::jmin (u, 1.0f) - 0.5f); };

    // With g about 1.995 the points fall on the clipped negative side (0 and 100), on zero (256),
    // on the steep part (280 and 300) and on the clipped positive side (400 and 511). Index 300,
    // for example, is x = 0.172 x 1.995 = 0.343 and so 0.617.
    for (const int i : { 0, 100, 256, 280, 300, 400, 511 })
    {
        const float x = ((float) i / 512.0f * 2.0f - 1.0f) * g;
        // The table describes only positive input; negative input is mirrored through the origin.
        EXPECT_NEAR (data[i], x < 0.0f ? -curve (-x) : curve (x), 2.0e-3f) << i;
    }
}

TEST_F (ShapeFXTest, MissingOrBrokenPropertiesRestoreAsDefaults)
{
    auto source = make ({ { ShapeFXS::Mode, 5.0f },
                          { ShapeFXS::Gain, 9.0f },
                          { ShapeFXS::LowPass, 5000.0f },
                          { ShapeFXS::Drive, 4.0f },
                          { ShapeFXS::Oversampling, 4.0f },
                          { ShapeFXS::BiasRight, 0.2f } });

    // Differs from the rising line of a new table, so an equal table in the copy must have come
    // from the state.
    juce::Array<Table::CurvePoint> points;
    points.add ({ 0.0f, 0.1f, 0.5f });
    points.add ({ 1.0f, 0.6f, 0.5f });
    source->getCurveTable()->setPoints (points);

    const auto state = source->exportAsValueTree();
    // The state holds the gain in decibels, as the attribute does, and not as a factor.
    EXPECT_EQ ((double) state.getProperty ("Gain"), 9.0);
    EXPECT_TRUE (state.hasProperty ("Curve"));

    auto copy = make ({});
    copy->restoreFromValueTree (state);
    for (int i = 0; i < ShapeFXS::numParameters; ++i)
        EXPECT_NEAR (copy->getAttribute (i), source->getAttribute (i), 1.0e-4f) << i;
    EXPECT_EQ (copy->getCurveTable()->toBase64String(), source->getCurveTable()->toBase64String());
    // The restore reaches an effect that is already prepared, so the factor from the state has to
    // take effect and not merely be stored.
    EXPECT_EQ (copy->getOversamplingLatency(), source->getOversamplingLatency());

    // A state without "LowPass" keeps 20000 Hz, one with text or infinity takes the default too.
    auto broken = state.createCopy();
    broken.removeProperty ("LowPass", nullptr);
    broken.setProperty ("Mode", "tanh", nullptr);
    broken.setProperty ("Mix", std::numeric_limits<double>::infinity(), nullptr);
    broken.removeProperty ("Autogain", nullptr);

    // Mix and Autogain start away from their defaults, so reading 1 afterwards proves that the
    // restore wrote the default and did not just leave the old value alone.
    auto restored = make ({ { ShapeFXS::Mix, 0.3f }, { ShapeFXS::Autogain, 0.0f } });
    restored->restoreFromValueTree (broken);
    EXPECT_EQ (restored->getAttribute (ShapeFXS::LowPass), 20000.0f);
    EXPECT_EQ (restored->getAttribute (ShapeFXS::Mode), 1.0f);
    EXPECT_EQ (restored->getAttribute (ShapeFXS::Mix), 1.0f);
    EXPECT_EQ (restored->getAttribute (ShapeFXS::Autogain), 1.0f);
    // The intact properties are still taken over: a broken neighbour does not reject the whole
    // state.
    EXPECT_EQ (restored->getAttribute (ShapeFXS::Drive), 4.0f);
}

} // namespace
} // namespace vezu::test
