// The polyphonic waveshaper: attributes, the drive and compensation of each mode against the
// worked formula, the drive chain, when the DC filter runs, oversampling per voice, one-channel
// voices, the display curve, allocation-free voices and restore fallbacks.

#include "EffectTestRoot.h"

#include "modules/effects/EffectModuleTypes.h"
#include "modules/effects/PolyshapeFX.h"
#include "processors/factory/ProcessorCreators.h"
#include "processors/modulators/TestModulators.h"
#include "support/AllocationCounter.h"
#include "support/MessageLoop.h"
#include "support/ModuleHostFixtures.h"

#include <gtest/gtest.h>
#include <cmath>
#include <functional>
#include <limits>

namespace vezu::test
{
namespace
{

using PolyshapeFXP = PolyshapeFX;

constexpr int polyshapeFXBlockSize = 64;
constexpr double polyshapeFXSampleRate = 44100.0;

// Each test makes its own effects with make, starts the voices it needs with start, and sends
// buffers through render.
struct PolyshapeFXTest : public ::testing::Test
{
    // The settings are applied in list order and the effect is prepared last, so it is returned
    // ready to play. An empty list leaves the start values: 0 dB, mode 1, no oversampling and no
    // bias.
    std::unique_ptr<PolyshapeFX> make (std::initializer_list<std::pair<int, float>> settings, int numVoices = 4)
    {
        auto fx = std::make_unique<PolyshapeFX> (mc.host(), "Polyshape", numVoices);
        for (const auto& [index, value] : settings)
            fx->setAttribute (index, value, juce::dontSendNotification);
        fx->prepareToPlay (polyshapeFXSampleRate, polyshapeFXBlockSize);
        return fx;
    }

    static void start (PolyshapeFX& fx, int voice)
    {
        const VezuEvent noteOn (VezuEvent::Type::NoteOn, 60, 100, 1);
        fx.receiveEvent (noteOn);
        fx.startVoice (voice, noteOn);
    }

    /** The voice's signal through the effect, block by block. */
    static void render (PolyshapeFX& fx, int voice, juce::AudioSampleBuffer& b)
    {
        for (int s = 0; s < b.getNumSamples(); s += polyshapeFXBlockSize)
        {
            // The last block may be shorter: 4410 samples are 68 full blocks and one of 58.
            const int n = juce::jmin (polyshapeFXBlockSize, b.getNumSamples() - s);
            fx.preRenderRange (0, n);
            // The view points into b at sample s without copying, so the effect writes its result
            // straight into the caller's buffer and is given a range that begins at 0.
            juce::AudioSampleBuffer view (b.getArrayOfWritePointers(), b.getNumChannels(), s, n);
            fx.renderVoice (voice, view, 0, n);
        }
    }

    // Channel 0 runs from one value to the other. The remaining channels start at the same value
    // and move by the same distance the opposite way: from -0.45 to 0.45 they go from -0.45 to
    // -1.35, which also tests inputs beyond one. numSamples must be at least 2 because of the
    // division.
    static juce::AudioSampleBuffer ramp (int numChannels, int numSamples, float from, float to)
    {
        juce::AudioSampleBuffer b (numChannels, numSamples);
        for (int c = 0; c < numChannels; ++c)
            for (int i = 0; i < numSamples; ++i)
                b.setSample (c, i, from + (to - from) * (float) i / (float) (numSamples - 1) * (c == 0 ? 1.0f : -1.0f));
        return b;
    }

    RootChainHost mc{ 16 };
};

TEST_F (PolyshapeFXTest, AttributesReadBackInTheirUnits)
{
    const std::pair<int, float> writes[] = { { PolyshapeFXP::Drive, 12.0f }, { PolyshapeFXP::Drive, -150.0f },
                                             { PolyshapeFXP::Mode, 9.6f },   { PolyshapeFXP::Oversampling, 0.7f },
                                             { PolyshapeFXP::Bias, -0.2f },  { PolyshapeFXP::Mode, 99.0f } };
    // Entry i is the expected reading after write i. Drive stops at -100 dB, Mode loses its
    // fraction, Oversampling reads as a switch, and a mode as high as 99 is stored as it is.
    const float readBack[] = { 12.0f, -100.0f, 9.0f, 1.0f, -0.2f, 99.0f };

    for (size_t i = 0; i < std::size (writes); ++i)
    {
        PolyshapeFX fx (mc.host(), "Polyshape", 4);
        fx.setAttribute (writes[i].first, writes[i].second, juce::dontSendNotification);
        EXPECT_NEAR (fx.getAttribute (writes[i].first), readBack[i], 1.0e-4f) << i;
    }

    PolyshapeFX fx (mc.host(), "Polyshape", 4);
    // The value a new effect starts with and the declared default are separate here: Drive starts
    // at 0 dB but declares 1. The restore test depends on which of the two is used.
    const float starts[] = { 0.0f, 1.0f, 0.0f, 0.0f };
    const float defaults[] = { 1.0f, 1.0f, 0.0f, 0.0f };
    const char* names[] = { "Drive", "Mode", "Oversampling", "Bias" };

    for (int i = 0; i < PolyshapeFXP::numParameters; ++i)
    {
        EXPECT_FLOAT_EQ (fx.getAttribute (i), starts[i]) << i;
        EXPECT_FLOAT_EQ (fx.getDefaultValue (i), defaults[i]) << i;
        EXPECT_EQ (fx.getIdentifierForParameterIndex (i).toString(), names[i]);
    }

    ASSERT_EQ (fx.getNumChildProcessors(), 1);
    EXPECT_EQ (fx.getChildProcessor (0)->getId(), "Drive Modulation");
    // The names are looked up by mode number and compared letter by letter, spelling included.
    // Numbers without a curve of their own still hold a place, so later modes keep their index.
    EXPECT_EQ (PolyshapeFXP::getModeNames()[33], "Asymetrical Curve");
    EXPECT_EQ (PolyshapeFXP::getModeNames()[9], "TanCos");
    EXPECT_EQ (PolyshapeFXP::getModeNames()[3], "unused");

    registerEffectModuleTypes();
    for (const juce::Identifier& type :
         { PolyshapeFXP::getClassType(), juce::Identifier ("MidiMetronome"), juce::Identifier ("NoiseGrainPlayer") })
    {
        // The braces fill the arguments by position: controller, id, number of voices. Reordering
        // the fields of ProcessorCreationArgs would break this line.
        std::unique_ptr<Processor> p (ProcessorCreators::create (type, { mc.host(), "Made", 4 }));
        ASSERT_NE (p, nullptr) << type.toString();
        EXPECT_EQ (p->getType(), type);
    }
}

TEST_F (PolyshapeFXTest, EachModeDrivesShapesAndCompensatesAsTheFormulaSays)
{
    // y = f ((x + bias)(G + 1)) / (1 + 0.03162 G), or f (x G) / (...) in modes 4 and 9; G = D with
    // the chain empty. No bias: the DC filter stays off.
    struct Case
    {
        int mode;
        float db;
        std::function<float (float)> f;
    };

    // A worked case: mode 2 at 12 dB has G = 3.98, so x = 0.1 becomes atan (0.498) = 0.462,
    // divided by 1.126, about 0.41. Mode 3 has no curve of its own and passes the driven signal on
    // unchanged.
    const Case cases[] = {
        { 1, 0.0f, [] (float x) { return x; } },
        { 2, 0.0f, [] (float x) { return std::atan (x); } },
        { 2, 12.0f, [] (float x) { return std::atan (x); } },
        { 4, 0.0f, [] (float x) { return std::sin (x); } },
        { 5, 6.0f, [] (float x) { return std::asinh (x); } },
        { 9, 0.0f, [] (float x) { return std::atan (2.0f * x) * std::cos (x * 0.5f); } },
        { 9, 6.0f, [] (float x) { return std::atan (2.0f * x) * std::cos (x * 0.5f); } },
        { 10, 0.0f, [] (float x) { return 4.0f * std::pow (x / 4.0f, 3.0f) - 3.0f * x / 4.0f; } },
        { 11, 0.0f, [] (float x) { return 16.0f * std::pow (x, 5.0f) - 20.0f * std::pow (x, 3.0f) + 5.0f * x; } },
        { 3, 6.0f, [] (float x) { return x; } },
        { 32, 0.0f,
          [] (float x) { return x < 0.0f ? -std::min (-x, 511.0f / 512.0f) : std::min (x, 511.0f / 512.0f); } },
    };

    for (const auto& c : cases)
    {
        auto fx = make ({ { PolyshapeFXP::Mode, (float) c.mode }, { PolyshapeFXP::Drive, c.db } });
        start (*fx, 0);

        auto in = ramp (2, 256, -0.45f, 0.45f);
        // The input is kept because rendering overwrites b, and the expected values are computed
        // from the unprocessed samples.
        auto b = in;
        render (*fx, 0, b);

        const float g = std::pow (10.0f, c.db / 20.0f);
        // Modes 4 and 9 multiply by G alone, the others by G + 1, so at 0 dB the first group
        // enters its curve at x and the second at 2x.
        const bool plain = c.mode == 4 || c.mode == 9;

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 256; i += 5)
            {
                const float x = in.getSample (ch, i);
                const float expected = c.f (plain ? x * g : x * (g + 1.0f)) / (1.0f + 0.03162f * g);
                // The tolerance grows with the result. In mode 11 the right channel ends at x =
                // -1.35, which is doubled to -2.7 and comes out near -1857, where a fixed 0.002 is
                // out of reach for float.
                ASSERT_NEAR (b.getSample (ch, i), expected, 2.0e-3f * std::max (1.0f, std::abs (expected)))
                    << "mode " << c.mode << " at " << c.db << " dB, x " << x;
            }
    }

    // At 0 dB: doubled before the curve, divided by 1.03162 after.
    auto fx = make ({});
    start (*fx, 0);
    juce::AudioSampleBuffer b (2, polyshapeFXBlockSize);
    fillConstant (b, 0, 0.25f);
    fillConstant (b, 1, -0.1f);
    render (*fx, 0, b);
    EXPECT_NEAR (b.getSample (0, 10), 0.5f / 1.03162f, 1.0e-5f);
    EXPECT_NEAR (b.getSample (1, 10), -0.2f / 1.03162f, 1.0e-5f);
}

TEST_F (PolyshapeFXTest, TheChainScalesTheDriveAboveUnity)
{
    // A voice-start value of 0 leaves G at 1 whatever the drive; 0.5 halves D - 1.
    const float d = std::pow (10.0f, 0.9f);

    // D is 10 to the power of 0.9, or 7.94. A chain value of 0.5 gives G = 1 + 6.94 x 0.5 = 4.47,
    // and an input of 0.1 becomes 0.547 / 1.141, about 0.479.
    for (const float chainValue : { 0.0f, 0.5f, 1.0f })
    {
        auto fx = make ({ { PolyshapeFXP::Drive, 18.0f } });
        auto* m = new TestVoiceStartModulator (mc.host(), "Start", 4, Modulation::GainMode, chainValue);
        fx->getModulationChain (PolyshapeFXP::DriveModulation)->getHandler()->add (m, nullptr);
        // make has already prepared the effect, but the modulator was added after that, so
        // everything is prepared once more with the modulator in place.
        fx->prepareToPlay (polyshapeFXSampleRate, polyshapeFXBlockSize);

        // The modulator gets its value for voice 1 before the effect starts that voice, as the
        // effect's chain reads it for the drive.
        m->startWith (1, chainValue);
        fx->startVoice (1, VezuEvent (VezuEvent::Type::NoteOn, 60, 100, 1));

        juce::AudioSampleBuffer b (2, polyshapeFXBlockSize);
        fillConstant (b, 0, 0.1f);
        fillConstant (b, 1, 0.1f);
        render (*fx, 1, b);

        const float g = 1.0f + (d - 1.0f) * chainValue;
        EXPECT_NEAR (b.getSample (0, 20), 0.1f * (g + 1.0f) / (1.0f + 0.03162f * g), 1.0e-4f) << chainValue;
    }
}

TEST_F (PolyshapeFXTest, OnlyABiasOrTheAsymmetricalCurveRunsTheDCFilter)
{
    // A constant input: without the filter it stays as the curve gives it; the 20 Hz high-pass
    // takes it towards 0 (c = e^(-2 pi 20 / 44100) per sample).
    struct Case
    {
        int mode;
        float bias;
        bool filtered;
    };

    // The filter depends on the bias being non-zero, with either sign, and on mode 33, which needs
    // no bias for it. Mode 32 is next to it in number but runs without the filter.
    const Case cases[] = { { 1, 0.0f, false }, { 2, 0.0f, false }, { 32, 0.0f, false },
                           { 1, 0.1f, true },  { 4, -0.1f, true }, { 33, 0.0f, true } };

    for (const auto& c : cases)
    {
        auto fx = make ({ { PolyshapeFXP::Mode, (float) c.mode }, { PolyshapeFXP::Bias, c.bias } });
        start (*fx, 0);

        juce::AudioSampleBuffer b (2, 4410);
        fillConstant (b, 0, 0.2f);
        fillConstant (b, 1, 0.2f);
        render (*fx, 0, b);

        const float first = b.getSample (0, 0), last = b.getSample (0, 4409);
        if (c.filtered)
        {
            // After 100 ms the step has fallen to e^(-2 pi 20 x 0.1) = 0.0000035 of itself.
            EXPECT_LT (std::abs (last), 1.0e-3f) << c.mode << " " << c.bias;
            // The high-pass lets the jump at the first sample through. Checking it shows that the
            // small last value is a decay and not an output that was silent from the start.
            EXPECT_GT (std::abs (first), 0.05f) << c.mode << " " << c.bias;
        }
        else
        {
            // With a constant input and no filter there is no memory in the path, so the first and
            // last samples are identical. The check for a non-zero value keeps a silent output
            // from passing.
            EXPECT_EQ (last, first) << c.mode;
            EXPECT_NE (last, 0.0f) << c.mode;
        }
    }
}

TEST_F (PolyshapeFXTest, OversamplingRunsPerVoiceAndAOneChannelVoiceStaysInItsBuffer)
{
    // Linear at 0 dB: the oversampled voice is the plain one, later by the oversampler's latency.
    auto plain = make ({});
    // Both effects have the same settings apart from the oversampling, and both use voice 2, so
    // state kept per voice is tested away from voice 0.
    auto over = make ({ { PolyshapeFXP::Oversampling, 1.0f } });
    start (*plain, 2);
    start (*over, 2);

    juce::AudioSampleBuffer a (2, 2048), b (2, 2048);
    fillSine (a, 0, 0.3f, 0, 300.0);
    fillSine (a, 1, 0.3f, 0, 300.0);
    b.makeCopyOf (a);
    render (*plain, 2, a);
    render (*over, 2, b);

    // The latency is taken from an oversampler built here rather than written as a number. The
    // second argument is an exponent, so 2 means four times the rate. The settings have to match
    // those inside the effect, or the delay compared below is not the right one.
    juce::dsp::Oversampling<float> reference (2, 2, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, false);
    const int latency = juce::roundToInt (reference.getLatencyInSamples());
    const auto fraction = reference.getLatencyInSamples() - (float) latency;

    double difference = 0.0, level = 0.0;
    // The first half is left out: the oversampling filters settle there, and the delayed index
    // stays above zero.
    for (int i = 1024; i < 2048; ++i)
    {
        const float shifted =
            a.getSample (0, i - latency) + fraction * (a.getSample (0, i - latency) - a.getSample (0, i - latency - 1));
        difference += std::pow ((double) b.getSample (0, i) - shifted, 2.0);
        level += std::pow ((double) a.getSample (0, i), 2.0);
    }

    // The limit is a ratio of energies: 0.01 means the difference is at least 20 dB below the
    // signal.
    EXPECT_LT (difference / level, 0.01);

    // A voice buffer of one channel: the same as the left of two, and nothing beyond it.
    auto stereo = make ({ { PolyshapeFXP::Mode, 2.0f },
                          { PolyshapeFXP::Drive, 6.0f },
                          { PolyshapeFXP::Bias, 0.1f },
                          { PolyshapeFXP::Oversampling, 1.0f } });
    auto mono = make ({ { PolyshapeFXP::Mode, 2.0f },
                        { PolyshapeFXP::Drive, 6.0f },
                        { PolyshapeFXP::Bias, 0.1f },
                        { PolyshapeFXP::Oversampling, 1.0f } });
    start (*stereo, 0);
    start (*mono, 0);

    juce::AudioSampleBuffer two (2, 512), one (1, 512);
    fillSine (two, 0, 0.5f, 0, 500.0);
    // The right channel is quieter than the left, so a filter or oversampler state shared between
    // the channels would make the stereo result differ from the one-channel one.
    fillSine (two, 1, 0.2f, 0, 500.0);
    fillSine (one, 0, 0.5f, 0, 500.0);
    render (*stereo, 0, two);
    render (*mono, 0, one);

    for (int i = 0; i < 512; ++i)
        ASSERT_EQ (one.getSample (0, i), two.getSample (0, i)) << i;
}

TEST_F (PolyshapeFXTest, VoicesRenderWithoutAllocating)
{
    // These settings join the parts that could need memory while rendering: mode 33 with its curve
    // table, the DC filter, which the bias alone would switch on too, and the oversampling, for
    // sixteen voices.
    auto fx = make ({ { PolyshapeFXP::Mode, 33.0f },
                      { PolyshapeFXP::Drive, 9.0f },
                      { PolyshapeFXP::Bias, 0.05f },
                      { PolyshapeFXP::Oversampling, 1.0f } },
                    16);

    // All sixteen voices are started before the counter exists, so the cost of starting them is
    // not part of the test.
    for (int v = 0; v < 16; ++v)
        start (*fx, v);

    juce::AudioSampleBuffer b (2, polyshapeFXBlockSize);
    fillSine (b, 0, 0.5f);
    fillSine (b, 1, 0.5f);

    // A voice index past the synth's voices is ignored.
    ScopedAllocationCounter allocations;
    for (int round = 0; round < 8; ++round)
        for (int v = 0; v < 18; ++v)
        {
            fx->preRenderRange (0, polyshapeFXBlockSize);
            // The loop goes up to index 17 with 16 voices, so two calls per round are out of
            // range. One buffer passes through all calls and is shaped again and again, which is
            // why it is checked for finite values at the end.
            fx->renderVoice (v, b, 0, polyshapeFXBlockSize);
            // The drive moves between 0, 4 and 8 dB while the counter runs, so changing the
            // attribute during playback must not allocate either.
            fx->setAttribute (PolyshapeFXP::Drive, (float) (round % 3) * 4.0f, juce::dontSendNotification);
        }

    EXPECT_EQ (allocations.getCount(), 0);
    EXPECT_EQ (allocations.getFreeCount(), 0);
    EXPECT_TRUE (std::isfinite (b.getMagnitude (0, polyshapeFXBlockSize)));
}

TEST_F (PolyshapeFXTest, TheDisplayCurveNormalisesTheAtanAndAsinhModes)
{
    // The second member is a plain function pointer; the lambdas convert to it because they
    // capture nothing. It gives the expected normalisation for the largest input a of the curve.
    for (const auto& [mode, norm] :
         { std::pair<int, float (*) (float)>{ 2, [] (float a) { return 1.0f / std::atan (a); } },
           { 5, [] (float a) { return 1.0f / std::asinh (a); } },
           { 4, [] (float) { return 1.0f; } } })
    {
        auto fx = make ({ { PolyshapeFXP::Mode, (float) mode }, { PolyshapeFXP::Drive, 12.0f } });
        const float* data = nullptr;
        int n = 0;
        float normalisation = 0.0f;
        // The three references are filled by the call. The data pointer leads to the effect's own
        // curve, so it is read while fx exists.
        fx->getWaveformTableValues (0, data, n, normalisation);

        // An empty chain shows 1: a = D.
        const float a = std::pow (10.0f, 0.6f);
        // A fatal check, because the reads at index 256 below need the full length. The 512 points
        // run from -a in steps of 2a / 512, so index 0 is -a and index 256 is the middle, 0.
        ASSERT_EQ (n, 512);
        EXPECT_NEAR (normalisation, norm (a), 1.0e-5f) << mode;
        EXPECT_NEAR (data[0], fx->getShaper (mode)->getSingleValue (-a), 1.0e-6f) << mode;
        EXPECT_NEAR (data[256], 0.0f, 1.0e-6f) << mode;

        if (mode != 4)
        {
            // For atan and asinh the first point times the normalisation is -1, since both curves
            // are odd. Mode 4 is left out: it is a sine with no normalisation, and sin (-3.98) is
            // about 0.74.
            EXPECT_NEAR (data[0] * normalisation, -1.0f, 1.0e-5f) << mode;
        }
    }

    // The 50 ms timer flags the curve for the displays.
    auto fx = make ({});
    // Taking the update also clears it, so a flag left from the setup cannot satisfy the next
    // check. The timer needs the message loop, which pumpUntil runs while it waits.
    fx->takeWaveformUpdate();
    EXPECT_TRUE (pumpUntil ([&] { return fx->takeWaveformUpdate(); }));
}

TEST_F (PolyshapeFXTest, MissingOrBrokenPropertiesRestoreAsStartValuesAndTheBiasStays)
{
    auto source = make ({ { PolyshapeFXP::Mode, 11.0f },
                          { PolyshapeFXP::Drive, 7.0f },
                          { PolyshapeFXP::Oversampling, 1.0f },
                          { PolyshapeFXP::Bias, 0.3f } });

    juce::Array<Table::CurvePoint> points;
    points.add ({ 0.0f, 0.2f, 0.5f });
    points.add ({ 1.0f, 0.9f, 0.5f });
    // The curve is changed so that the state carries something a new effect does not have; its
    // text form is compared after the restore.
    source->getCurveTable (1)->setPoints (points);

    const auto state = source->exportAsValueTree();
    EXPECT_FALSE (state.hasProperty ("Bias"));
    // The property name is written with one m. Saved states depend on that spelling.
    EXPECT_TRUE (state.hasProperty ("AsymetricalCurve"));

    auto copy = make ({ { PolyshapeFXP::Bias, -0.4f } });
    copy->restoreFromValueTree (state);
    for (const int i : { PolyshapeFXP::Drive, PolyshapeFXP::Mode, PolyshapeFXP::Oversampling })
        EXPECT_NEAR (copy->getAttribute (i), source->getAttribute (i), 1.0e-4f) << i;
    // The bias is not part of the state, so the copy keeps its own -0.4 and does not take the
    // source's 0.3. The two values differ so that the cases can be told apart.
    EXPECT_EQ (copy->getAttribute (PolyshapeFXP::Bias), -0.4f);
    EXPECT_EQ (copy->getCurveTable (1)->toBase64String(), source->getCurveTable (1)->toBase64String());

    // A state without "Mode" keeps mode 1; text and infinity take the start value as well, which
    // for "Drive" is 0 dB (not its declared default, 1 dB).
    auto broken = state.createCopy();
    broken.removeProperty ("Mode", nullptr);
    broken.setProperty ("Oversampling", "on", nullptr);
    broken.setProperty ("Drive", std::numeric_limits<double>::infinity(), nullptr);

    // The effect starts in mode 5 with oversampling on, so the expected mode 1 and 0 can only come
    // from the restore writing the start values over them.
    auto restored = make ({ { PolyshapeFXP::Mode, 5.0f }, { PolyshapeFXP::Oversampling, 1.0f } });
    restored->restoreFromValueTree (broken);
    EXPECT_EQ (restored->getAttribute (PolyshapeFXP::Mode), 1.0f);
    EXPECT_EQ (restored->getAttribute (PolyshapeFXP::Oversampling), 0.0f);
    EXPECT_NEAR (restored->getAttribute (PolyshapeFXP::Drive), 0.0f, 1.0e-4f);

    // Here just the drive is missing and the rest of the state is intact. An absent property and
    // an unusable one must lead to the same 0 dB.
    auto withoutDrive = state.createCopy();
    withoutDrive.removeProperty ("Drive", nullptr);
    restored->restoreFromValueTree (withoutDrive);
    EXPECT_NEAR (restored->getAttribute (PolyshapeFXP::Drive), 0.0f, 1.0e-4f);
}

} // namespace
} // namespace vezu::test
