// The harmonic filters: attributes and slider packs, tuning to a note's harmonics, the
// crossfaded band gains and the mix pack the audio thread writes, both channels of the output
// and restore fallbacks.

#include "EffectTestRoot.h"

#include "modules/effects/EffectModuleTypes.h"
#include "modules/effects/HarmonicFilter.h"
#include "processors/factory/ProcessorCreators.h"
#include "processors/modulators/TestModulators.h"
#include "runtime/containers/ComplexDataTypes.h"
#include "support/AllocationCounter.h"
#include "support/ModuleHostFixtures.h"

#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <memory>

namespace vezu::test
{
namespace
{

using H = BaseHarmonicFilter;

// Runs the monophonic and the polyphonic harmonic filter through the same checks, from their
// attributes down to the filter banks. The band count sizes the slider packs and the banks, a
// started note sets a bank's root frequency, and rendering blends the left and right packs by the
// crossfade into the band gains and the mix pack. The tests follow that order: band count first,
// then pack values, prepareToPlay(), a voice start and the render. Bank tuning and root frequency
// are also tested directly, without rendering.
constexpr int harmonicFilterBlockSize = 64;

struct HarmonicFilterTest : public ::testing::Test
{
    // Writes from slider 0 upwards and leaves sliders beyond the list as they are. The pack has to
    // have its size already, so callers set NumFilterBands first.
    static void setPack (SliderPackData& pack, std::initializer_list<float> values)
    {
        int i = 0;
        for (const float v : values)
            pack.setValue (i++, v, juce::dontSendNotification);
    }

    static VezuEvent noteOn (int note) { return VezuEvent (VezuEvent::Type::NoteOn, note, 100, 1); }

    RootChainHost mc{ 16 };
};

TEST_F (HarmonicFilterTest, EveryChildIndexGivesTheCrossfadeChain)
{
    HarmonicMonophonicFilter mono (mc.host(), "Mono");
    HarmonicFilter poly (mc.host(), "Poly", 4);

    for (Processor* fx : { (Processor*) &mono, (Processor*) &poly })
    {
        const auto* chain = dynamic_cast<EffectProcessor&> (*fx).getModulationChain (H::CrossfadeChain);
        ASSERT_NE (chain, nullptr);
        EXPECT_EQ (chain->getId(), "X-Fade Modulation");
        EXPECT_EQ (fx->getNumChildProcessors(), 1);

        // The count is 1, but any index leads to the same chain, even 5 and -1. Callers therefore
        // cannot use a null result to find the end of the children.
        for (const int index : { 0, 1, 5, -1 })
        {
            // The const overload is a separate function, so it is called through a const pointer
            // as well.
            const auto* constFx = fx;
            EXPECT_EQ (fx->getChildProcessor (index), chain) << fx->getType().toString() << " " << index;
            EXPECT_EQ (constFx->getChildProcessor (index), chain) << fx->getType().toString() << " " << index;
        }
    }
}

TEST_F (HarmonicFilterTest, AttributesReadBackAndTheBandCountSizesThePacksAndBanks)
{
    struct Write
    {
        int index;
        float value, expected;
        int packSize; // -1: not checked
    };

    // NumFilterBands is a position in a table and not a count: 1 gives 1 band, 3 gives 4, 4 gives
    // 8 and 5 gives 16. Fractions are cut off, so 4.9 selects position 4 and a transpose of 3.7
    // becomes 3. A Q of zero or less is replaced by 12.
    const Write writes[] = {
        { H::NumFilterBands, 1.0f, 1.0f, 1 },     { H::NumFilterBands, 3.0f, 3.0f, 4 },
        { H::NumFilterBands, 5.0f, 5.0f, 16 },    { H::NumFilterBands, 4.9f, 4.0f, 8 },
        { H::QFactor, 5.0f, 5.0f, -1 },           { H::QFactor, 0.0f, 12.0f, -1 }, // no filter at Q 0
        { H::QFactor, -3.0f, 12.0f, -1 },         { H::Crossfade, 0.25f, 0.25f, -1 },
        { H::SemiToneTranspose, 3.7f, 3.0f, -1 }, { H::SemiToneTranspose, -12.0f, -12.0f, -1 },
    };

    for (const auto& w : writes)
    {
        // New filters for each row, so a pack size cannot be left over from the row before.
        HarmonicMonophonicFilter mono (mc.host(), "Mono");
        HarmonicFilter poly (mc.host(), "Poly", 4);

        for (Processor* fx : { (Processor*) &mono, (Processor*) &poly })
        {
            fx->setAttribute (w.index, w.value, juce::dontSendNotification);
            EXPECT_EQ (fx->getAttribute (w.index), w.expected) << fx->getType().toString() << " " << w.index;
        }

        if (w.packSize < 0)
            continue;

        for (H* fx : { (H*) &mono, (H*) &poly })
        {
            // The packs are reached through a second base class, which takes a dynamic_cast across
            // from the filter interface.
            for (int p = 0; p < H::numSliderPacks; ++p)
                EXPECT_EQ (dynamic_cast<ProcessorWithExternalData*> (fx)->getSliderPack (p)->getNumSliders(),
                           w.packSize);

            // Every bank has to follow the band count, not just the one in use, since any voice
            // may be started next.
            for (int b = 0; b < fx->getNumBankObjects(); ++b)
                ASSERT_EQ (fx->getBank (b).getBandLimit(), w.packSize) << b;
        }

        // Bank indices 0 to 3 belong to the voices, and index 4 takes voices outside that range.
        EXPECT_EQ (poly.getNumBankObjects(), 5) << "four voices and a spare";
    }

    HarmonicFilter fx (mc.host(), "Poly", 4);
    const float defaults[] = { 1.0f, 12.0f, 0.5f, 0.0f };

    for (int i = 0; i < H::numParameters; ++i)
    {
        EXPECT_EQ (fx.getAttribute (i), defaults[i]) << i;
        EXPECT_EQ (fx.getDefaultValue (i), 1.0f) << i;
        EXPECT_EQ (fx.getIdentifierForParameterIndex (i).toString(),
                   juce::StringArray ({ "NumFilterBands", "QFactor", "Crossfade", "SemiToneTranspose" })[i]);
    }

    // An index without a parameter reads as 1.
    EXPECT_EQ (fx.getAttribute (7), 1.0f);
    EXPECT_EQ (fx.getChildProcessor (0)->getId(), "X-Fade Modulation");
    EXPECT_TRUE (fx.hasTail());

    auto* left = fx.getSliderPack (H::LeftPack);
    EXPECT_EQ (left->getRange(), juce::Range<double> (-24.0, 24.0));
    EXPECT_EQ (left->getStepSize(), 0.1);
    EXPECT_EQ (left->getValue (0), 0.0f) << "a new filter is flat";

    // An index outside the table selects no bands: the gains stop changing, one filter stays.
    fx.setAttribute (H::NumFilterBands, 9.0f, juce::dontSendNotification);
    // The attribute keeps the unusable 9 and reads it back; only the bank falls back to a single
    // filter.
    EXPECT_EQ (fx.getAttribute (H::NumFilterBands), 9.0f);
    EXPECT_EQ (fx.getBank (0).getNumActiveBands(), 1);
}

// The number of bands is 0.4 * rate / root, rounded and then cut to the band limit; after that,
// harmonics at or above half the rate are dropped. At 96 kHz and 3 kHz this gives 12.8, so 13
// bands, the highest at 39 kHz and below 48 kHz. For a root of 22050 Hz at 44.1 kHz it gives 0.8,
// rounded to 1, but that one band is not below half the rate and goes as well.
TEST_F (HarmonicFilterTest, ARootRunsItsHarmonicsUpToFourTenthsOfTheRateAndBelowHalfOfIt)
{
    struct Case
    {
        double sampleRate, root;
        int bandLimit, expectedBands;
    };

    const Case cases[] = {
        { 44100.0, 1000.0, 16, 16 }, // 17.64 rounds to 18, limited to 16
        { 44100.0, 1000.0, 4, 4 },   // the band limit
        { 44100.0, 10000.0, 16, 2 }, // 1.764 rounds to 2
        { 44100.0, 14700.0, 16, 1 }, // 1.2
        { 48000.0, 11175.0, 16, 2 }, // 22350 Hz is below 24 kHz
        { 44100.0, 11175.0, 16, 1 }, // 1.58 rounds to 2, but 22350 Hz passes 22050 Hz
        { 44100.0, 110.0, 8, 8 },    // 160 wanted
        { 96000.0, 3000.0, 16, 13 }, // 12.8
        { 44100.0, 8820.0, 16, 2 },  // 2.0 exactly
        { 44100.0, 7056.0, 16, 2 },  // 2.5 ties to the even count
        { 44100.0, 22050.0, 16, 0 }, // a root at half the rate runs no filter
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.sampleRate) + " " + juce::String (c.root) + " " + juce::String (c.bandLimit));
        HarmonicFilterBank bank;
        bank.setSampleRate (c.sampleRate);
        bank.setNumBands (c.bandLimit);
        bank.setQ (12.0);
        bank.setRootFrequency (c.root);

        ASSERT_EQ (bank.getNumActiveBands(), c.expectedBands);

        for (int i = 0; i < c.expectedBands; ++i)
        {
            const auto& f = bank.getFilter (i);
            // Filter 0 is the root itself, so filter i sits at i + 1 times the root.
            EXPECT_NEAR (f.frequency, c.root * (i + 1), 1.0e-2) << i;
            // The tangent climbs steeply towards half the rate, to about 9.2 for 22350 Hz at 48
            // kHz. The allowed error therefore grows with the value, and a small absolute part
            // covers values near zero.
            EXPECT_NEAR (f.g, std::tan (juce::MathConstants<double>::pi * c.root * (i + 1) / c.sampleRate),
                         1.0e-3 * std::abs (f.g) + 1.0e-6)
                << i;
            EXPECT_EQ (f.q, 12.0f) << i;
        }
    }

    // Tuned through the module: a note's root, at the rate it was prepared with.
    HarmonicMonophonicFilter fx (mc.host(), "Mono");
    // Position 5 stands for 16 bands. A root of 440 Hz would have room for 40, so the limit
    // decides, and the last filter, index 15, is the 16th harmonic at 7040 Hz.
    fx.setAttribute (H::NumFilterBands, 5.0f, juce::dontSendNotification);
    fx.prepareToPlay (44100.0, harmonicFilterBlockSize);
    fx.startMonophonicVoice (noteOn (69));
    EXPECT_EQ (fx.getBank (0).getRootFrequency(), 440.0);
    EXPECT_EQ (fx.getBank (0).getNumActiveBands(), 16);
    EXPECT_NEAR (fx.getBank (0).getFilter (15).frequency, 16.0 * 440.0, 1.0e-2);
}

TEST_F (HarmonicFilterTest, TheRootFollowsTheNoteBothTransposesAndTheDetune)
{
    struct Case
    {
        int note, eventTranspose, moduleTranspose, coarse, fine;
        double expected;
    };

    // The root is 440 * 2^(n / 12), where n is the note minus 69 plus both transposes, the coarse
    // detune and the fine detune in hundredths. Coarse 1 and fine 50 make 1.5 semitones. In the
    // third row the transposes cancel, which leaves 60 - 69 = -9.
    const Case cases[] = {
        { 69, 0, 0, 0, 0, 440.0 },
        { 69, 0, 12, 0, 0, 880.0 },
        { 60, 2, -2, 0, 0, 440.0 * std::pow (2.0, -9.0 / 12.0) },
        { 69, 0, 0, 1, 50, 440.0 * std::pow (2.0, 1.5 / 12.0) },
        { 69, 0, 0, 0, -100, 440.0 * std::pow (2.0, -1.0 / 12.0) },
        // 120 + 12 as eight bits is -124.
        { 100, 120, 12, 0, 0, 440.0 * std::pow (2.0, (100.0 - 124.0 - 69.0) / 12.0) },
    };

    for (const auto& c : cases)
    {
        auto e = noteOn (c.note);
        e.setTransposeAmount (c.eventTranspose);
        e.setCoarseDetune (c.coarse);
        e.setFineDetune (c.fine);
        // The two transposes are added first and the sum is kept in eight bits: 132 wraps to 132 -
        // 256 = -124. Note 100 then ends up 93 semitones below A4, at about 2 Hz.
        EXPECT_NEAR (H::getRootFrequency (e, c.moduleTranspose), c.expected, 1.0e-9 * c.expected)
            << c.note << " " << c.eventTranspose << " " << c.moduleTranspose;
    }

    // A voice outside the voice banks plays on the spare one; a transpose set later is heard
    // from the next note on.
    HarmonicFilter fx (mc.host(), "Poly", 2);
    fx.prepareToPlay (44100.0, harmonicFilterBlockSize);
    fx.startVoice (7, noteOn (69));
    EXPECT_EQ (fx.getBank (2).getRootFrequency(), 440.0);
    EXPECT_EQ (&fx.getBankForVoice (7), &fx.getBankForVoice (-1));

    fx.setAttribute (H::SemiToneTranspose, 12.0f, juce::dontSendNotification);
    // Setting the transpose leaves a sounding bank alone; only the next startVoice() calculates a
    // root with it, here 880 Hz in bank 1.
    EXPECT_EQ (fx.getBank (2).getRootFrequency(), 440.0);
    fx.startVoice (1, noteOn (69));
    EXPECT_EQ (fx.getBank (1).getRootFrequency(), 880.0);
}

TEST_F (HarmonicFilterTest, TheCrossfadeBlendsThePacksIntoTheGainsAndTheMixPack)
{
    struct Case
    {
        float crossfade;
        float expected[4];
    };

    // Each gain is left + (right - left) * crossfade. At 0.25 the first band is 6 - 12 * 0.25 = 3
    // dB and the third is 24 * 0.25 = 6 dB.
    const Case cases[] = {
        { 0.0f, { 6.0f, -3.0f, 0.0f, 12.0f } },
        { 1.0f, { -6.0f, 9.0f, 24.0f, 0.0f } },
        { 0.25f, { 3.0f, 0.0f, 6.0f, 9.0f } },
    };

    for (const auto& c : cases)
    {
        HarmonicMonophonicFilter fx (mc.host(), "Mono");
        // Position 3 gives four sliders, matching the four pack values below.
        fx.setAttribute (H::NumFilterBands, 3.0f, juce::dontSendNotification);
        setPack (*fx.getSliderPack (H::LeftPack), { 6.0f, -3.0f, 0.0f, 12.0f });
        setPack (*fx.getSliderPack (H::RightPack), { -6.0f, 9.0f, 24.0f, 0.0f });
        fx.setAttribute (H::Crossfade, c.crossfade, juce::dontSendNotification);
        fx.prepareToPlay (44100.0, harmonicFilterBlockSize);
        fx.startMonophonicVoice (noteOn (45));

        juce::AudioSampleBuffer b (2, harmonicFilterBlockSize);
        // Only the left channel is filled, because the filter takes its input from there and
        // overwrites the right one.
        fillSine (b, 0, 0.1f);
        fx.renderBufferRange (b, 0, harmonicFilterBlockSize);

        for (int i = 0; i < 4; ++i)
        {
            // The gain reached in the filter and the value shown in the mix pack are compared with
            // the same number, so the display cannot drift away from the sound.
            EXPECT_NEAR (fx.getBank (0).getFilter (i).gainDb, c.expected[i], 1.0e-5f) << c.crossfade << " " << i;
            EXPECT_NEAR (fx.getSliderPack (H::MixPack)->getValue (i), c.expected[i], 1.0e-5f)
                << c.crossfade << " " << i;
        }
    }

    // A modulator on the crossfade chain: the stored crossfade follows it, and so does the
    // state, written by renders that neither allocate nor wait for the packs.
    HarmonicMonophonicFilter fx (mc.host(), "Mono");
    fx.setAttribute (H::NumFilterBands, 3.0f, juce::dontSendNotification);
    setPack (*fx.getSliderPack (H::LeftPack), { 6.0f, -3.0f, 0.0f, 12.0f });
    setPack (*fx.getSliderPack (H::RightPack), { -6.0f, 9.0f, 24.0f, 0.0f });
    auto* lfo = new TestTimeVariantModulator (mc.host(), "LFO", Modulation::GainMode, 0.75f);
    fx.getModulationChain (H::CrossfadeChain)->getHandler()->add (lfo, nullptr);
    fx.prepareToPlay (44100.0, harmonicFilterBlockSize);
    fx.startMonophonicVoice (noteOn (45));

    auto* mix = fx.getSliderPack (H::MixPack);
    juce::AudioSampleBuffer b (2, harmonicFilterBlockSize);
    fillSine (b, 0, 0.1f);

    {
        // The counter lives in its own block, so it covers the renders and ends before the state
        // is exported further down.
        ScopedAllocationCounter allocations;
        lfo->value = 0.5f;

        // The modulator's intensity glides in first.
        for (int i = 0; i < 200; ++i)
            fx.renderBufferRange (b, 0, harmonicFilterBlockSize);

        EXPECT_EQ (allocations.getCount(), 0);
        EXPECT_EQ (allocations.getFreeCount(), 0);
    }

    EXPECT_NEAR (fx.getAttribute (H::Crossfade), 0.5f, 1.0e-6f);
    EXPECT_NEAR ((float) fx.exportAsValueTree().getProperty ("CrossfadeValue"), 0.5f, 1.0e-6f);
    // Slider 2 runs from 0 to 24 dB, so the half-way crossfade shows 12.
    EXPECT_NEAR (mix->getValue (2), 12.0f, 1.0e-5f);
    // The change is still pending after the renders: they only queue it, and displays are told
    // later.
    EXPECT_EQ (mix->getUpdater().getPendingType(), ComplexDataUIUpdaterBase::EventType::ValueChange)
        << "displays hear of the new mix through the updater";

    // Only the last started voice of the polyphonic filter shows its blend.
    HarmonicFilter poly (mc.host(), "Poly", 4);
    poly.setAttribute (H::NumFilterBands, 2.0f, juce::dontSendNotification);
    setPack (*poly.getSliderPack (H::LeftPack), { 6.0f, -3.0f });
    setPack (*poly.getSliderPack (H::RightPack), { -6.0f, 9.0f });
    auto* velocity = new TestVoiceStartModulator (mc.host(), "Velocity", 4, Modulation::GainMode);
    poly.getModulationChain (H::CrossfadeChain)->getHandler()->add (velocity, nullptr);
    poly.prepareToPlay (44100.0, harmonicFilterBlockSize);

    // The modulator's start value has to be set before the voice starts. Voice 0 begins at 1 and
    // voice 1 at 0.
    velocity->startWith (0, 1.0f);
    poly.startVoice (0, noteOn (45));
    velocity->startWith (1, 0.0f);
    poly.startVoice (1, noteOn (57));

    // Voice 0 is rendered last on purpose. If the display followed the last rendered voice, the
    // mix pack would end at -6 and not at the 6 of voice 1, which was started last.
    for (const int voice : { 1, 0 })
    {
        poly.preRenderRange (0, harmonicFilterBlockSize);
        poly.renderVoice (voice, b, 0, harmonicFilterBlockSize);
    }

    // The chain's output stands for the crossfade itself and is not multiplied by the default of
    // 0.5. Voice 1 therefore shows the left pack's 6 dB, and voice 0 plays the right pack's -6 dB.
    EXPECT_EQ (poly.getAttribute (H::Crossfade), 0.0f);
    EXPECT_NEAR (poly.getSliderPack (H::MixPack)->getValue (0), 6.0f, 1.0e-5f);
    EXPECT_NEAR (poly.getBank (0).getFilter (0).gainDb, -6.0f, 1.0e-5f) << "voice 0 at its own crossfade";
}

TEST_F (HarmonicFilterTest, TheLeftInputBecomesBothOutputChannelsAndOneChannelStaysOne)
{
    // Both filters get identical settings, so any difference between their outputs comes from the
    // number of channels. A crossfade of 0 uses the left pack alone, which is why the right one is
    // not filled.
    auto configure = [] (HarmonicMonophonicFilter& fx)
    {
        fx.setAttribute (H::NumFilterBands, 3.0f, juce::dontSendNotification);
        fx.setAttribute (H::Crossfade, 0.0f, juce::dontSendNotification);
        setPack (*fx.getSliderPack (H::LeftPack), { 12.0f, -12.0f, 6.0f, 3.0f });
        fx.prepareToPlay (44100.0, harmonicFilterBlockSize);
        fx.startMonophonicVoice (noteOn (57));
    };

    HarmonicMonophonicFilter stereo (mc.host(), "Stereo"), mono (mc.host(), "Mono");
    configure (stereo);
    configure (mono);

    juce::AudioSampleBuffer two (2, harmonicFilterBlockSize), one (1, harmonicFilterBlockSize),
        input (1, harmonicFilterBlockSize);
    double inSum = 0.0, outSum = 0.0;

    for (int block = 0; block < 50; ++block)
    {
        // Note 57 has its root at 220 Hz, so the sine sits in the centre of the first band, the
        // one with +12 dB.
        fillSine (input, 0, 0.2f, block * harmonicFilterBlockSize, 220.0);
        two.copyFrom (0, 0, input, 0, 0, harmonicFilterBlockSize);
        // The right input is a constant that does not belong in the output; if the filter mixed it
        // in or left it there, the comparisons below would fail.
        fillConstant (two, 1, 0.9f);
        one.copyFrom (0, 0, input, 0, 0, harmonicFilterBlockSize);

        stereo.renderBufferRange (two, 0, harmonicFilterBlockSize);
        mono.renderBufferRange (one, 0, harmonicFilterBlockSize);

        for (int i = 0; i < harmonicFilterBlockSize; ++i)
        {
            ASSERT_EQ (two.getSample (1, i), two.getSample (0, i)) << block << " " << i;
            ASSERT_EQ (one.getSample (0, i), two.getSample (0, i)) << block << " " << i;
        }

        // Settled (the band of Q 12 is narrow): +12 dB on the 220 Hz root.
        if (block >= 40)
        {
            // A block of 64 samples holds just a third of a period, so one RMS value depends on
            // the phase. Ten blocks are added up, a little over three periods.
            inSum += input.getRMSLevel (0, 0, harmonicFilterBlockSize);
            outSum += two.getRMSLevel (0, 0, harmonicFilterBlockSize);
        }
    }

    // +12 dB is a factor of 3.98. The bound of 3 leaves room for the remaining build-up and for
    // the pull of the -12 dB band at 440 Hz.
    EXPECT_GT (outSum / inSum, 3.0);
}

TEST_F (HarmonicFilterTest, RestoreKeepsTheSavedBandsAndGivesMissingNumbersTheirDefaults)
{
    // The creators below look the filters up by type name, so the types have to be registered
    // first.
    registerEffectModuleTypes();

    HarmonicFilter saved (mc.host(), "Poly", 4);
    saved.setAttribute (H::NumFilterBands, 3.0f, juce::dontSendNotification);
    saved.setAttribute (H::QFactor, 7.0f, juce::dontSendNotification);
    saved.setAttribute (H::SemiToneTranspose, -5.0f, juce::dontSendNotification);
    setPack (*saved.getSliderPack (H::LeftPack), { 1.0f, 2.0f, 3.0f, 4.0f });
    setPack (*saved.getSliderPack (H::RightPack), { -1.0f, -2.0f, -3.0f, -4.0f });
    saved.setAttribute (H::Crossfade, 0.75f, juce::dontSendNotification);

    const auto state = saved.exportAsValueTree();
    // The tree spells this property with a small t, unlike the parameter's own name
    // SemiToneTranspose. Property names are case-sensitive, so a changed spelling would make saved
    // states lose their transpose.
    EXPECT_EQ ((float) state.getProperty ("SemitoneTranspose"), -5.0f);
    EXPECT_EQ ((float) state.getProperty ("NumFilterBands"), 3.0f);

    ProcessorCreationArgs args;
    args.mainController = mc.host();
    args.id = "Poly";
    args.numVoices = 4;

    // One state, saved by the polyphonic filter, has to fit both types, as they share parameters
    // and packs.
    for (const char* type : { "HarmonicFilter", "HarmonicFilterMono" })
    {
        std::unique_ptr<Processor> restored (ProcessorCreators::create (type, args));
        ASSERT_NE (dynamic_cast<H*> (restored.get()), nullptr) << type;
        restored->restoreFromValueTree (state);

        for (int i = 0; i < H::numParameters; ++i)
            EXPECT_EQ (restored->getAttribute (i), saved.getAttribute (i)) << type << " " << i;

        auto* holder = dynamic_cast<ProcessorWithExternalData*> (restored.get());
        EXPECT_EQ (holder->getSliderPack (H::RightPack)->getValue (3), -4.0f);
        // The mix is right without a note or a render: 2 + (-2 - 2) * 0.75 = -1.
        EXPECT_NEAR (holder->getSliderPack (H::MixPack)->getValue (1), -1.0f, 1.0e-5f);
    }

    // Copying a ValueTree object only shares its data, so a deep copy is needed to leave the saved
    // state unchanged.
    auto broken = state.createCopy();
    for (auto* property : { "NumFilterBands", "SemitoneTranspose", "LeftSliderPackData" })
        broken.removeProperty (property, nullptr);
    // Text and NaN are present in the tree but are not usable numbers, so they have to be replaced
    // just like missing properties.
    broken.setProperty ("QFactor", "narrow", nullptr);
    broken.setProperty ("CrossfadeValue", std::numeric_limits<double>::quiet_NaN(), nullptr);

    HarmonicFilter fx (mc.host(), "Poly", 4);
    // Starts from 16 bands and a transpose of 7, so the defaults found afterwards must have been
    // written by the restore.
    fx.setAttribute (H::NumFilterBands, 5.0f, juce::dontSendNotification);
    fx.setAttribute (H::SemiToneTranspose, 7.0f, juce::dontSendNotification);
    fx.restoreFromValueTree (broken);
    EXPECT_EQ (fx.getAttribute (H::NumFilterBands), 1.0f) << "one band, not none";
    // The pack's size follows the restored band count, even though its own data is missing from
    // the tree.
    EXPECT_EQ (fx.getSliderPack (H::LeftPack)->getNumSliders(), 1);
    EXPECT_EQ (fx.getAttribute (H::QFactor), 12.0f);
    EXPECT_EQ (fx.getAttribute (H::SemiToneTranspose), 0.0f);
    EXPECT_EQ (fx.getAttribute (H::Crossfade), 0.5f);
}

} // namespace
} // namespace vezu::test
