// The polyphonic filter: attributes and their banks, the switch between the summed-signal
// filter and the voice filters when a chain changes, both renders, the display's coefficient
// source and restore fallbacks.

#include "EffectTestRoot.h"

#include "modules/effects/EffectModuleTypes.h"
#include "modules/effects/PolyFilterEffect.h"
#include "processors/factory/ProcessorCreators.h"
#include "processors/modulators/TestModulators.h"
#include "radedodade/data/FilterBase.h"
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

using PolyFilterEffectP = PolyFilterEffect;

constexpr int polyFilterEffectBlockSize = 64;
constexpr double polyFilterEffectSampleRate = 44100.0;

float rms (const juce::AudioSampleBuffer& b, int channel, int start, int num)
{
    return b.getRMSLevel (channel, start, num);
}

// The tests share two buffers and the host, while each test builds its own effects. The helpers
// follow the order an effect chain uses: event, voice start, then block renders.
struct PolyFilterEffectTest : public ::testing::Test
{
    // Mode 0 at 500 Hz is the low pass the render tests listen through. prepareToPlay is left to
    // the caller, so modulators can be added before it.
    std::unique_ptr<PolyFilterEffectP> makeEffect (int numVoices = 4)
    {
        auto fx = std::make_unique<PolyFilterEffectP> (mc.host(), "Filter", numVoices);
        fx->setAttribute (PolyFilterEffectP::Mode, 0.0f, juce::dontSendNotification);
        fx->setAttribute (PolyFilterEffectP::Frequency, 500.0f, juce::dontSendNotification);
        return fx;
    }

    static void startVoice (PolyFilterEffectP& fx, int voice)
    {
        const VezuEvent noteOn (VezuEvent::Type::NoteOn, 60, 100, 1);
        // The effect hears of the event first, then the voice is started with the same event.
        fx.receiveEvent (noteOn);
        fx.startVoice (voice, noteOn);
    }

    /** One block as the effect chain renders it: the voice (a 1 kHz sine) on its own, then
        the summed signal (the voice's output) into block; the voice's output stays in voice. */
    void renderBlock (PolyFilterEffectP& fx, juce::int64 offset, bool withVoice)
    {
        fx.preRenderRange (0, polyFilterEffectBlockSize);
        // The voice buffer is refilled for each block because renderVoice works in place. The
        // offset counts samples, so the sine continues from one call to the next.
        fillSine (voice, 0, 0.5f, offset);
        fillSine (voice, 1, 0.5f, offset);

        // Without the voice the sine still reaches the summed signal. That makes it audible
        // whether the summed-signal filter is running after the voice has stopped.
        if (withVoice)
            fx.renderVoice (0, voice, 0, polyFilterEffectBlockSize);

        for (int c = 0; c < 2; ++c)
            block.copyFrom (c, 0, voice, c, 0, polyFilterEffectBlockSize);

        fx.renderBufferRange (block, 0, polyFilterEffectBlockSize);
    }

    // This is 0.5 / sqrt (2). One block holds about 1.45 periods of the 1 kHz sine, so a block's
    // RMS moves a little around this value with the phase; the tolerances of the tests allow for
    // that.
    static constexpr float inputLevel = 0.35355339f; // the sine's RMS

    // Both buffers are members, allocated before a test body runs, so renderBlock adds no
    // allocation of its own while an allocation counter is active.
    juce::AudioSampleBuffer block{ 2, polyFilterEffectBlockSize }, voice{ 2, polyFilterEffectBlockSize };
    RootChainHost mc{ 16 };
};

TEST_F (PolyFilterEffectTest, AttributesReadBackClampedAndReachTheSummedSignalBank)
{
    struct Write
    {
        int index;
        float value, expected;
    };

    // Mode drops its fraction (3.7 gives 3) and ends at 18. The limit has to come before the
    // conversion to int, since converting 1.0e20 directly is undefined in C++. Quality takes 300
    // down to 256, keeps 512, and lifts zero and negative values to 256.
    const Write writes[] = {
        { PolyFilterEffectP::Gain, -6.0f, -6.0f },
        { PolyFilterEffectP::Frequency, 1200.0f, 1200.0f },
        { PolyFilterEffectP::Q, 4.5f, 4.5f },
        { PolyFilterEffectP::Mode, 3.7f, 3.0f },
        { PolyFilterEffectP::Mode, 1.0e20f, 18.0f }, // outside the table, no overflow
        { PolyFilterEffectP::Quality, 300.0f, 256.0f },
        { PolyFilterEffectP::Quality, 512.0f, 512.0f },
        { PolyFilterEffectP::Quality, 0.0f, 256.0f },
        { PolyFilterEffectP::Quality, -64.0f, 256.0f },
        { PolyFilterEffectP::BipolarIntensity, 0.4f, 0.4f },
        { PolyFilterEffectP::BipolarIntensity, 2.0f, 1.0f },
        { PolyFilterEffectP::BipolarIntensity, -3.0f, -1.0f },
    };

    for (const auto& w : writes)
    {
        PolyFilterEffectP fx (mc.host(), "Filter", 4);
        fx.setAttribute (w.index, w.value, juce::dontSendNotification);
        EXPECT_EQ (fx.getAttribute (w.index), w.expected) << w.index << " " << w.value;
    }

    // The array follows the attribute indices and serves both checks: a new effect starts with
    // exactly its declared defaults. A new attribute needs an entry here and a name in the list
    // below.
    const float defaults[] = { 0.0f, 20000.0f, 1.0f, 6.0f, 256.0f, 0.0f };
    PolyFilterEffectP fx (mc.host(), "Filter", 4);

    for (int i = 0; i < PolyFilterEffectP::numParameters; ++i)
    {
        EXPECT_EQ (fx.getDefaultValue (i), defaults[i]) << i;
        EXPECT_EQ (fx.getAttribute (i), defaults[i]) << i;
        // These names are also the property names in a saved state, as the restore test shows, so
        // renaming one would make older states fall back to its default.
        EXPECT_EQ (fx.getIdentifierForParameterIndex (i).toString(),
                   juce::StringArray ({ "Gain", "Frequency", "Q", "Mode", "Quality", "BipolarIntensity" })[i]);
    }

    // An index outside the attributes answers 1 in both calls, while a child index past the four
    // chains gives null.
    EXPECT_EQ (fx.getAttribute (9), 1.0f);
    EXPECT_EQ (fx.getDefaultValue (9), 1.0f);
    EXPECT_EQ (fx.getType().toString(), "PolyphonicFilter");
    EXPECT_EQ (fx.getNumChildProcessors(), 4);
    EXPECT_EQ (fx.getChildProcessor (3)->getId(), "Q Modulation");
    EXPECT_EQ (fx.getChildProcessor (4), nullptr);

    // The banks take gain as a factor; -100 dB and below is silence.
    struct GainCase
    {
        float dB, factor;
    };

    // The factor is 10 to the power of dB / 20: -6 dB gives about 0.501 and 12 dB about 3.98. At
    // -100 dB the plain formula would give 0.00001, but the bank gets exactly 0.
    for (const auto& c : { GainCase{ -6.0f, std::pow (10.0f, -0.3f) }, GainCase{ 12.0f, std::pow (10.0f, 0.6f) },
                           GainCase{ -100.0f, 0.0f }, GainCase{ -140.0f, 0.0f } })
    {
        fx.setAttribute (PolyFilterEffectP::Gain, c.dB, juce::dontSendNotification);
        EXPECT_NEAR (fx.getMonophonicBank().getGain(), c.factor, 1.0e-5f) << c.dB;
    }

    fx.setAttribute (PolyFilterEffectP::Frequency, 800.0f, juce::dontSendNotification);
    fx.setAttribute (PolyFilterEffectP::Q, 2.0f, juce::dontSendNotification);
    fx.setAttribute (PolyFilterEffectP::Mode, 4.0f, juce::dontSendNotification);
    // The reference stays bound to the bank inside fx, so the checks after the next setAttribute
    // read the new state without fetching it again.
    const auto& mono = fx.getMonophonicBank();
    EXPECT_EQ (mono.getFrequency(), 800.0);
    EXPECT_EQ (mono.getQ(), 2.0);
    EXPECT_EQ (mono.getMode(), 4);

    // Mode 11 is stored and keeps the biquad of mode 4.
    fx.setAttribute (PolyFilterEffectP::Mode, 11.0f, juce::dontSendNotification);
    // getMode reports the stored number, getKind and getSubMode the filter chosen for it. The two
    // can differ, so a display or test must ask for the one it means.
    EXPECT_EQ (mono.getMode(), 11);
    EXPECT_EQ (mono.getKind(), 4);
    EXPECT_EQ (mono.getSubMode(), 4);

    // While the effect filters the summed signal, the voice bank is left as it was built.
    EXPECT_FALSE (fx.isPolyphonic());
    // These are still the start values, 20000 Hz and mode 6, although fx has been set to 800 Hz
    // and mode 11. Writes go to the bank in use.
    EXPECT_EQ (fx.getPolyphonicBank().getFrequency(), 20000.0);
    EXPECT_EQ (fx.getPolyphonicBank().getMode(), 6);
}

TEST_F (PolyFilterEffectTest, AVoiceModulatorInAnyChainSwitchesToTheVoiceBankWithTheCurrentValues)
{
    auto fx = makeEffect();
    fx->setAttribute (PolyFilterEffectP::Q, 3.0f, juce::dontSendNotification);
    fx->setAttribute (PolyFilterEffectP::Gain, -6.0f, juce::dontSendNotification);

    // This reference is read throughout the test, before and after the switches, so the effect
    // must keep the same bank object and only change its settings.
    const auto& poly = fx->getPolyphonicBank();
    auto* qChain = fx->getModulationChain (PolyFilterEffectP::ResonanceChain);

    // A time-variant modulator is the same for every voice: still one filter.
    auto* lfo = new TestTimeVariantModulator (mc.host(), "LFO", Modulation::GainMode, 1.0f);
    qChain->getHandler()->add (lfo, nullptr);
    EXPECT_FALSE (fx->isPolyphonic());
    EXPECT_EQ (poly.getMode(), 6);

    auto* envelope = new TestEnvelope (mc.host(), "Envelope", 4, Modulation::GainMode, 1.0f);
    qChain->getHandler()->add (envelope, nullptr);
    ASSERT_TRUE (fx->isPolyphonic());
    // The values were written while the effect was monophonic and did not reach this bank then.
    // The switch itself has to copy frequency, Q, gain and mode, or voices would start with the
    // open 20 kHz filter.
    EXPECT_EQ (poly.getFrequency(), 500.0);
    EXPECT_EQ (poly.getQ(), 3.0);
    EXPECT_NEAR (poly.getGain(), std::pow (10.0f, -0.3f), 1.0e-5f);
    EXPECT_EQ (poly.getMode(), 0);
    // Kind is not the mode number: mode 0 is of kind 4 here, and mode 7 below is of kind 2.
    EXPECT_EQ (poly.getKind(), 4);

    // Polyphonic, the voice bank follows every change.
    fx->setAttribute (PolyFilterEffectP::Frequency, 900.0f, juce::dontSendNotification);
    fx->setAttribute (PolyFilterEffectP::Mode, 7.0f, juce::dontSendNotification);
    EXPECT_EQ (poly.getFrequency(), 900.0);
    EXPECT_EQ (poly.getKind(), 2);

    // Taking the envelope out leaves just the LFO in the chain, which is not enough to stay
    // polyphonic. The pointer is not used after this call.
    qChain->getHandler()->remove (envelope);
    EXPECT_FALSE (fx->isPolyphonic());
    fx->setAttribute (PolyFilterEffectP::Frequency, 300.0f, juce::dontSendNotification);
    // Back in the monophonic state the voice bank keeps its last 900 Hz while the summed-signal
    // bank takes the new 300 Hz. The old value is replaced at the next switch, which the loop
    // below relies on.
    EXPECT_EQ (poly.getFrequency(), 900.0);
    EXPECT_EQ (fx->getMonophonicBank().getFrequency(), 300.0);

    // Every chain counts; a bypassed modulator does not.
    for (int chain :
         { PolyFilterEffectP::FrequencyChain, PolyFilterEffectP::GainChain, PolyFilterEffectP::BipolarFrequencyChain })
    {
        // The bipolar chain is given an offset modulator, the two others a gain modulator. The
        // rule for switching is the same for both sorts.
        auto* start = new TestVoiceStartModulator (
            mc.host(), "Velocity", 4,
            chain == PolyFilterEffectP::BipolarFrequencyChain ? Modulation::OffsetMode : Modulation::GainMode);
        auto* handler = fx->getModulationChain (chain)->getHandler();
        handler->add (start, nullptr);
        EXPECT_TRUE (fx->isPolyphonic()) << chain;
        // 300 Hz was written while the effect was monophonic, so finding it here shows again that
        // the switch copies the current values.
        EXPECT_EQ (poly.getFrequency(), 300.0) << chain;

        // The synchronous notification makes the bypass take effect before the call returns; the
        // next line already expects the effect to be monophonic.
        start->setBypassed (true, juce::sendNotificationSync);
        EXPECT_FALSE (fx->isPolyphonic()) << chain;
        // The chain is emptied again, so the next one starts from a monophonic effect and is
        // tested by itself.
        handler->remove (start);
    }
}

TEST_F (PolyFilterEffectTest, TheSummedSignalIsFilteredUntilThirtyTwoRendersAfterTheLastVoice)
{
    auto fx = makeEffect();
    // Preparing comes after the settings and before the first render, which runs without a voice
    // to show the state before any note.
    fx->prepareToPlay (polyFilterEffectSampleRate, polyFilterEffectBlockSize);

    // Before any voice: nothing is filtered.
    renderBlock (*fx, 0, false);
    EXPECT_NEAR (rms (block, 0, 0, polyFilterEffectBlockSize), inputLevel, 0.02f);

    startVoice (*fx, 0);

    {
        // The counter spans the forty block renders but neither prepareToPlay nor the voice start,
        // so those may allocate and rendering may not.
        ScopedAllocationCounter allocations;

        // The offset starts at one block because block 0 has been rendered above. Forty blocks are
        // about 58 ms, enough for the filter to settle before the level is read.
        for (int b = 0; b < 40; ++b)
            renderBlock (*fx, (b + 1) * polyFilterEffectBlockSize, true);

        EXPECT_EQ (allocations.getCount(), 0);
        EXPECT_EQ (allocations.getFreeCount(), 0);
    }

    // The voice passes unchanged, the sum is the one that is filtered: 1 kHz an octave above
    // a 500 Hz low pass is about 12 dB down.
    EXPECT_NEAR (rms (voice, 0, 0, polyFilterEffectBlockSize), inputLevel, 0.05f);
    // 12 dB down is a factor of about 0.25, or 0.088 here; the bound of 0.3 x 0.354 = 0.106 leaves
    // some room.
    EXPECT_LT (rms (block, 0, 0, polyFilterEffectBlockSize), inputLevel * 0.3f);
    EXPECT_TRUE (fx->isMonophonicBankActive());

    // The voice stops rendering: 32 summed renders after its last one (the render of its own
    // block is the first) filter, then the filter stops.
    for (int b = 0; b < PolyFilterEffectP::monophonicRenders - 2; ++b)
    {
        renderBlock (*fx, (41 + b) * polyFilterEffectBlockSize, false);
        ASSERT_TRUE (fx->isMonophonicBankActive()) << b;
    }

    renderBlock (*fx, 80 * polyFilterEffectBlockSize, false);
    EXPECT_FALSE (fx->isMonophonicBankActive());
    // One more render is needed to hear the result: with the filter stopped, the sine comes
    // through at its full level.
    renderBlock (*fx, 81 * polyFilterEffectBlockSize, false);
    EXPECT_NEAR (rms (block, 0, 0, polyFilterEffectBlockSize), inputLevel, 0.02f);
}

TEST_F (PolyFilterEffectTest, PolyphonicVoicesAreFilteredOneByOneAndTheSumIsLeftAlone)
{
    auto fx = makeEffect();
    // The envelope is added before prepareToPlay, so the chain is prepared together with its
    // modulator. It sits in the resonance chain but makes the whole filter run per voice.
    fx->getModulationChain (PolyFilterEffectP::ResonanceChain)
        ->getHandler()
        ->add (new TestEnvelope (mc.host(), "Envelope", 4, Modulation::GainMode, 1.0f), nullptr);
    fx->prepareToPlay (polyFilterEffectSampleRate, polyFilterEffectBlockSize);
    ASSERT_TRUE (fx->isPolyphonic());

    startVoice (*fx, 1);
    // The sum is allocated outside the counted scope below.
    juce::AudioSampleBuffer sum (2, polyFilterEffectBlockSize);

    {
        ScopedAllocationCounter allocations;

        for (int b = 0; b < 40; ++b)
        {
            fx->preRenderRange (0, polyFilterEffectBlockSize);
            fillSine (voice, 0, 0.5f, b * polyFilterEffectBlockSize);
            fillSine (voice, 1, 0.5f, b * polyFilterEffectBlockSize);
            // The loop is written out here because renderBlock is tied to voice 0, while this test
            // uses voice 1.
            fx->renderVoice (1, voice, 0, polyFilterEffectBlockSize);

            for (int c = 0; c < 2; ++c)
                sum.copyFrom (c, 0, voice, c, 0, polyFilterEffectBlockSize);

            // The summed render is still called in the polyphonic state and has to do nothing. If
            // it filtered as well, the signal would pass two low passes and differ from the voice.
            fx->renderBufferRange (sum, 0, polyFilterEffectBlockSize);
        }

        EXPECT_EQ (allocations.getCount(), 0);
        EXPECT_EQ (allocations.getFreeCount(), 0);
    }

    EXPECT_LT (rms (voice, 0, 0, polyFilterEffectBlockSize), inputLevel * 0.3f);
    EXPECT_LT (rms (voice, 1, 0, polyFilterEffectBlockSize), inputLevel * 0.3f);

    // The comparison is exact because an untouched sum is a plain copy of the filtered voice; even
    // a filter that is fully open would alter some samples.
    for (int i = 0; i < polyFilterEffectBlockSize; ++i)
        ASSERT_EQ (sum.getSample (0, i), voice.getSample (0, i)) << i;
}

TEST_F (PolyFilterEffectTest, TheBipolarChainMovesTheFrequencyOnlyWithIntensityAndWhileOn)
{
    // The low pass at 500 Hz with a bipolar chain value of 1: an intensity of 0.5 opens it to
    // about 10 kHz, which lets the 1 kHz sine through.
    struct Case
    {
        float intensity;
        bool bypassed;
        bool opens;
    };

    // The first case has a working chain but no intensity, the second an intensity but a bypassed
    // chain. Only with both does the frequency move.
    const Case cases[] = { { 0.0f, false, false }, { 0.5f, true, false }, { 0.5f, false, true } };

    for (const auto& c : cases)
    {
        auto fx = makeEffect();
        fx->setAttribute (PolyFilterEffectP::BipolarIntensity, c.intensity, juce::dontSendNotification);
        auto* chain = fx->getModulationChain (PolyFilterEffectP::BipolarFrequencyChain);
        // The modulator gives a constant 1 in offset mode, so the shift of the frequency depends
        // on the intensity alone.
        chain->getHandler()->add (new TestTimeVariantModulator (mc.host(), "LFO", Modulation::OffsetMode, 1.0f),
                                  nullptr);
        chain->setBypassed (c.bypassed);
        fx->prepareToPlay (polyFilterEffectSampleRate, polyFilterEffectBlockSize);
        startVoice (*fx, 0);

        for (int b = 0; b < 40; ++b)
            renderBlock (*fx, b * polyFilterEffectBlockSize, true);

        const float level = rms (block, 0, 0, polyFilterEffectBlockSize);
        SCOPED_TRACE (juce::String (c.intensity) + (c.bypassed ? " bypassed" : ""));

        if (c.opens)
        {
            // The two bounds are far apart, 0.283 for the open filter and 0.106 for the closed
            // one, so a small change in the filter does not turn one result into the other.
            EXPECT_GT (level, inputLevel * 0.8f);
        }
        else
        {
            EXPECT_LT (level, inputLevel * 0.3f);
        }
    }
}

TEST_F (PolyFilterEffectTest, TheFilterDataObjectDrawsTheSummedSignalFilterThroughTheCoefficientQuery)
{
    auto fx = makeEffect();
    fx->setAttribute (PolyFilterEffectP::Q, 2.0f, juce::dontSendNotification);
    fx->prepareToPlay (polyFilterEffectSampleRate, polyFilterEffectBlockSize);

    auto* data = fx->getFilterData (0);
    ASSERT_NE (data, nullptr);
    EXPECT_EQ (data->getNumFilters(), 1);
    // Preparing alone does not fill the record. It stays empty until refreshCoefficients is called
    // on the data object, so a display must cope with zero stages.
    EXPECT_EQ (fx->getFilterCoefficients().numStages, 0) << "no record before the first refresh";

    // Listed as filter nodes list themselves: the filter part holds the module's data object.
    auto* asFilter = dynamic_cast<radedodade::data::filter_base*> (fx.get());
    ASSERT_NE (asFilter, nullptr);
    EXPECT_EQ (asFilter->getFilterDataObject(), data);

    startVoice (*fx, 0);
    renderBlock (*fx, 0, true);
    data->refreshCoefficients();

    const auto record = fx->getFilterCoefficients();
    // The arguments repeat the settings of fx: mode 0, 500 Hz, Q 2 and a gain factor of 1, which
    // is the 0 dB the effect starts with.
    const auto expected = FilterBank::makeDisplayCoefficients (0, polyFilterEffectSampleRate, 500.0, 2.0, 1.0);
    EXPECT_EQ (record.numStages, 1);

    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR (record.coefficients.coefficients[i], expected.coefficients[i], 1.0e-5f) << i;

    // A filter effect without a data object answers an empty record.
    FilterEffect bare (mc.host(), 0);
    const auto empty = bare.getFilterCoefficients();
    EXPECT_TRUE (empty.isOff());
    EXPECT_EQ (empty.numStages, 0);

    // The module leaves the data object's list when it goes.
    FilterDataObject::Ptr kept (data);
    // The smart pointer taken above keeps the data object alive after the effect is gone; data by
    // itself would dangle. Refreshing afterwards must not reach the destroyed module, hence the
    // empty list.
    fx.reset();
    kept->refreshCoefficients();
    EXPECT_EQ (kept->getNumFilters(), 0);
}

TEST_F (PolyFilterEffectTest, RestoreGivesEachMissingOrBrokenPropertyItsDefault)
{
    registerEffectModuleTypes();

    auto saved = makeEffect();
    // Together with the 500 Hz and mode 0 from makeEffect, all six attributes now differ from
    // their defaults. A property lost on the way therefore shows up in the comparison below.
    saved->setAttribute (PolyFilterEffectP::Gain, -3.0f, juce::dontSendNotification);
    saved->setAttribute (PolyFilterEffectP::Q, 2.5f, juce::dontSendNotification);
    saved->setAttribute (PolyFilterEffectP::Quality, 1024.0f, juce::dontSendNotification);
    saved->setAttribute (PolyFilterEffectP::BipolarIntensity, -0.5f, juce::dontSendNotification);
    const auto state = saved->exportAsValueTree();

    ProcessorCreationArgs args;
    args.mainController = mc.host();
    args.id = "Filter";
    args.numVoices = 4;
    std::unique_ptr<Processor> restored (ProcessorCreators::create ("PolyphonicFilter", args));
    ASSERT_NE (dynamic_cast<PolyFilterEffectP*> (restored.get()), nullptr);
    // All six attributes go out through the exported state and back in through an effect made by
    // the factory, with the number of voices passed in the arguments.
    restored->restoreFromValueTree (state);

    for (int i = 0; i < PolyFilterEffectP::numParameters; ++i)
        EXPECT_EQ (restored->getAttribute (i), saved->getAttribute (i)) << i;

    auto broken = state.createCopy();
    broken.removeProperty ("Frequency", nullptr);
    broken.setProperty ("Q", "sharp", nullptr);
    // Infinity has no int value, so the restore has to catch it before converting it to a mode;
    // the expected result is the default, mode 6, not the end of the range at 18.
    broken.setProperty ("Mode", std::numeric_limits<double>::infinity(), nullptr);
    broken.removeProperty ("Quality", nullptr);

    PolyFilterEffectP fx (mc.host(), "Filter", 4);
    // Starting from 100 Hz shows that the missing property is written with its default of 20000 Hz
    // rather than left at the previous value.
    fx.setAttribute (PolyFilterEffectP::Frequency, 100.0f, juce::dontSendNotification);
    fx.restoreFromValueTree (broken);
    EXPECT_EQ (fx.getAttribute (PolyFilterEffectP::Frequency), 20000.0f) << "a state without a frequency stays open";
    EXPECT_EQ (fx.getMonophonicBank().getFrequency(), 20000.0);
    EXPECT_EQ (fx.getAttribute (PolyFilterEffectP::Q), 1.0f);
    EXPECT_EQ (fx.getAttribute (PolyFilterEffectP::Mode), 6.0f);
    EXPECT_EQ (fx.getAttribute (PolyFilterEffectP::Quality), 256.0f);
    // The gain is intact in the damaged state, so it has to arrive unchanged: broken neighbours do
    // not discard the valid properties.
    EXPECT_EQ (fx.getAttribute (PolyFilterEffectP::Gain), -3.0f);
}

} // namespace
} // namespace vezu::test
