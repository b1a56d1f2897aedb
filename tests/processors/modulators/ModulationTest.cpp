// The modulation bases: what a block of raw values does to its target in each mode, intensity
// ramps, stored state, held keys of monophonic envelopes, colours and the value texts.

#include "TestModulators.h"
#include "support/ModuleHostFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace vezu::test
{
namespace
{

// Renders short blocks through small test modulators on a bare host and compares the target
// samples with values worked out by hand. A test modulator delivers a fixed raw value; render
// turns it into a gain, a pitch factor or an offset according to mode, intensity and polarity, and
// applies it to the target in place. Because of that, targets are refilled before another render.
// Further tests cover the stored state, the monophonic handling of envelopes and the helpers that
// turn values into text.
struct ModulationTest : public ::testing::Test
{
    BareModuleHost mc;
};

TEST_F (ModulationTest, ConstructionDefaultsFollowTheMode)
{
    // Pitch starts with intensity 0, so a new pitch modulator does not detune anything. The
    // neutral value fits the way a mode is applied: 1 where values multiply, 0 for pan and offset,
    // which add.
    const struct
    {
        int mode;
        float intensity;
        bool bipolar;
        float neutral;
    } cases[] = {
        { Modulation::GainMode, 1.0f, false, 1.0f },   { Modulation::PitchMode, 0.0f, true, 1.0f },
        { Modulation::PanMode, 1.0f, true, 0.0f },     { Modulation::GlobalMode, 1.0f, false, 1.0f },
        { Modulation::OffsetMode, 1.0f, false, 0.0f }, { Modulation::CombinedMode, 1.0f, false, 1.0f },
    };

    for (const auto& c : cases)
    {
        TestVoiceStartModulator m (mc.host(), "m", 4, c.mode);
        EXPECT_EQ (c.intensity, m.getIntensity()) << c.mode;
        EXPECT_EQ (c.bipolar, m.isBipolar()) << c.mode;
        EXPECT_EQ (c.neutral, m.getNeutralValue()) << c.mode;
        // The mode is already in the broadcaster after construction, without a call to set it.
        EXPECT_EQ (c.mode, std::get<0> (m.modeBroadcaster.getLastValue()));
    }
}

TEST_F (ModulationTest, BlocksActOnTheirTargetByMode)
{
    // Gain scales by 1 - I + I * raw: at half intensity 0.5 + 0.125 = 0.625, and 0.8 * 0.625 =
    // 0.5. An origin moves the point that the target is drawn towards: 0.5 + (0.8 - 0.5) * 0.25 =
    // 0.575. Bipolar values are 2 * raw - 1, so raw 0 in the pitch mode is -1, one octave down or
    // a factor of 0.5. Pan adds 1 * 0.5 to 0.1. The bipolar global mode writes the raw value and
    // ignores both the intensity and the old target.
    const struct
    {
        const char* name;
        int mode;
        bool bipolar;
        float intensity, origin, raw, target, expected;
    } cases[] = {
        { "gain, full intensity", Modulation::GainMode, false, 1.0f, 0.0f, 0.25f, 0.8f, 0.2f },
        { "gain, half intensity", Modulation::GainMode, false, 0.5f, 0.0f, 0.25f, 0.8f, 0.5f },
        { "gain around origin 0.5", Modulation::GainMode, false, 1.0f, 0.5f, 0.25f, 0.8f, 0.575f },
        { "gain ignores bipolar", Modulation::GainMode, true, 1.0f, 0.0f, 0.25f, 0.8f, 0.2f },
        { "pitch up an octave", Modulation::PitchMode, true, 1.0f, 0.0f, 1.0f, 0.7f, 1.4f },
        { "pitch in the middle", Modulation::PitchMode, true, 1.0f, 0.0f, 0.5f, 0.7f, 0.7f },
        { "pitch down an octave", Modulation::PitchMode, true, 1.0f, 0.0f, 0.0f, 0.7f, 0.35f },
        { "pan adds the bipolar value", Modulation::PanMode, true, 0.5f, 0.0f, 1.0f, 0.1f, 0.6f },
        { "offset adds", Modulation::OffsetMode, false, 0.5f, 0.0f, 0.4f, 0.1f, 0.3f },
        { "global bipolar copies", Modulation::GlobalMode, true, 0.1f, 0.0f, 0.3f, 0.9f, 0.3f },
        { "global unipolar scales", Modulation::GlobalMode, false, 1.0f, 0.0f, 0.25f, 0.8f, 0.2f },
        { "combined leaves the target", Modulation::CombinedMode, false, 1.0f, 0.0f, 0.25f, 0.8f, 0.8f },
    };

    for (const auto& c : cases)
    {
        TestTimeVariantModulator m (mc.host(), "m", c.mode, c.raw);
        m.setBipolar (c.bipolar);
        // Without prepareToPlay there is no ramp to wait for: the full intensity is expected from
        // the first rendered sample.
        m.setIntensity (c.intensity);
        m.setScaleOrigin (c.origin);

        std::vector<float> target (5, c.target), scratch (5, 0.0f);
        // Starts at sample 1 and covers 4 samples, so sample 0 shows whether the start offset is
        // respected.
        m.render (target.data(), scratch.data(), 1, 4);

        EXPECT_EQ (c.target, target[0]) << c.name << ": the sample before the range";

        for (int i = 1; i < 5; ++i)
            EXPECT_NEAR (c.expected, target[(size_t) i], 1e-6f) << c.name;

        // The value kept for display is the modulated target, not the raw value.
        EXPECT_NEAR (c.expected, m.getLastChainValue(), 1e-6f) << c.name;
    }
}

TEST_F (ModulationTest, IntensityRampsOnTimeVariantModulatorsAndJumpsOnEnvelopes)
{
    TestTimeVariantModulator tv (mc.host(), "tv", Modulation::GainMode, 0.0f);
    tv.prepareToPlay (44100.0, 512);

    // Raw 0 in the gain mode gives 1 - I: the target shows the intensity directly.
    std::vector<float> target (2205), scratch (2205);
    std::fill (target.begin(), target.end(), 1.0f);
    // Lets the ramp that began with the prepare run out. Otherwise the next one would start from
    // an unfinished intensity and its step would differ.
    tv.render (target.data(), scratch.data(), 0, 2205);
    EXPECT_NEAR (0.0f, target.back(), 1e-6f) << "the prepare ramps to intensity 1";

    tv.setIntensity (0.0f);
    // The first render has multiplied the target down to 0 at its end, and gains on 0 would show
    // nothing.
    std::fill (target.begin(), target.end(), 1.0f);
    tv.render (target.data(), scratch.data(), 0, 2205);

    const float step = target[1] - target[0];
    EXPECT_NEAR (1.0f / 2205.0f, step, 1e-6f);
    EXPECT_NEAR (target[1000] - target[999], step, 1e-5f) << "equal steps";
    EXPECT_NEAR (1.0f, target.back(), 1e-4f) << "the new value after 2205 samples";

    TestEnvelope env (mc.host(), "env", 4, Modulation::GainMode, 0.0f);
    env.prepareToPlay (44100.0, 512);
    // Raw 0 again gives 1 - I = 0.75, and here the first sample has it already.
    env.setIntensity (0.25f);
    std::vector<float> voice (8, 1.0f), envScratch (8);
    env.render (0, voice.data(), envScratch.data(), 0, 8);
    EXPECT_FLOAT_EQ (0.75f, voice[0]) << "envelopes take the intensity at once";
    EXPECT_FLOAT_EQ (0.75f, voice[7]);
}

TEST_F (ModulationTest, StoredStateWritesAndReadsTheModulationProperties)
{
    // A gain modulator ignores the polarity, so it is not stored. The mode is left out as well,
    // because this modulator is not inside a combined chain.
    TestVoiceStartModulator gain (mc.host(), "gain", 4, Modulation::GainMode);
    EXPECT_FALSE (gain.exportAsValueTree().hasProperty ("Bipolar"));
    EXPECT_TRUE (gain.exportAsValueTree().hasProperty ("Intensity"));
    EXPECT_FALSE (gain.exportAsValueTree().hasProperty ("ModulationMode"));

    ModulatorChain combined (mc.host(), "c", 4, Modulation::CombinedMode, nullptr);
    auto* offset = new TestVoiceStartModulator (mc.host(), "offset", 4, Modulation::OffsetMode);
    combined.getHandler()->add (offset, nullptr);
    // Pins the stored number of OffsetMode. Renumbering the modes would change the meaning of
    // trees that are already stored.
    EXPECT_EQ (4, (int) offset->exportAsValueTree().getProperty ("ModulationMode"));

    // A stored mode is applied only inside a combined chain.
    auto stored = offset->exportAsValueTree();
    stored.setProperty ("ModulationMode", (int) Modulation::GainMode, nullptr);
    offset->restoreFromValueTree (stored);
    EXPECT_EQ (Modulation::GainMode, offset->getMode());

    // What a tree without the Bipolar property restores to. For the offset mode this is true,
    // although a newly built offset modulator is unipolar.
    const struct
    {
        int mode;
        bool bipolarAfterRestore;
    } defaults[] = { { Modulation::PanMode, true },
                     { Modulation::GlobalMode, false },
                     { Modulation::OffsetMode, true } };

    for (const auto& d : defaults)
    {
        TestVoiceStartModulator m (mc.host(), "m", 4, d.mode);
        // Set to the opposite first, so the expected value has to come from the restore and cannot
        // be left over.
        m.setBipolar (!d.bipolarAfterRestore);
        auto v = m.exportAsValueTree();
        v.removeProperty ("Bipolar", nullptr);
        v.setProperty ("Intensity", 0.3, nullptr);
        m.restoreFromValueTree (v);
        EXPECT_EQ (d.bipolarAfterRestore, m.isBipolar()) << d.mode;
        EXPECT_FLOAT_EQ (0.3f, m.getIntensity());
    }

    TestEnvelope env (mc.host(), "env", 4, Modulation::GainMode, 1.0f);
    auto e = env.exportAsValueTree();
    EXPECT_EQ (0.0, (double) e.getProperty ("Monophonic"));
    EXPECT_EQ (1.0, (double) e.getProperty ("Retrigger"));
    e.setProperty ("Monophonic", 1.0, nullptr);
    e.removeProperty ("Intensity", nullptr);
    // Moved away from 1, so that reading 1 below shows the default being applied and not an
    // untouched value.
    env.setIntensity (0.5f);
    env.restoreFromValueTree (e);
    EXPECT_EQ (1.0f, env.getAttribute (EnvelopeModulator::Monophonic));
    EXPECT_EQ (1.0f, env.getIntensity()) << "a missing intensity reads as 1";
}

TEST_F (ModulationTest, MonophonicEnvelopesCountHeldKeysOnce)
{
    TestEnvelope env (mc.host(), "env", 4, Modulation::GainMode, 1.0f);
    env.setAttribute (EnvelopeModulator::Monophonic, 1.0f, juce::dontSendNotification);
    EXPECT_EQ (1.0f, env.getAttribute (EnvelopeModulator::Monophonic));

    auto note = [] (VezuEvent::Type t, int n) { return VezuEvent (t, (uint8_t) n, 100, 1); };

    env.handleVezuEvent (note (VezuEvent::Type::NoteOn, 60));
    env.handleVezuEvent (note (VezuEvent::Type::NoteOn, 60));
    EXPECT_EQ (1, env.getHeldKeyCount()) << "a repeated key counts once";

    env.handleVezuEvent (note (VezuEvent::Type::NoteOn, 64));
    // Key 72 was never pressed, so 60 and 64 still count.
    env.handleVezuEvent (note (VezuEvent::Type::NoteOff, 72));
    EXPECT_EQ (2, env.getHeldKeyCount()) << "a key that is not held changes nothing";

    env.handleVezuEvent (note (VezuEvent::Type::NoteOff, 60));
    // The second release of 60 must not take away the count of 64, which is still held at this
    // point.
    env.handleVezuEvent (note (VezuEvent::Type::NoteOff, 60));
    env.handleVezuEvent (note (VezuEvent::Type::NoteOff, 64));
    EXPECT_EQ (0, env.getHeldKeyCount());

    TestEnvelope single (mc.host(), "single", 1, Modulation::GainMode, 1.0f);
    // The request to go polyphonic has no effect with a single voice.
    single.setAttribute (EnvelopeModulator::Monophonic, 0.0f, juce::dontSendNotification);
    EXPECT_EQ (1.0f, single.getAttribute (EnvelopeModulator::Monophonic)) << "one voice is always monophonic";
}

TEST_F (ModulationTest, MonophonicEnvelopesComputeOnceAndCopyForTheOtherVoices)
{
    TestEnvelope env (mc.host(), "env", 4, Modulation::PitchMode, 1.0f);
    // Needed because pitch modulators start with intensity 0, which would leave the target
    // unchanged either way.
    env.setIntensity (1.0f);
    env.prepareToPlay (44100.0, 16);
    env.setAttribute (EnvelopeModulator::Monophonic, 1.0f, juce::dontSendNotification);

    // Without a sound generator no voice is the first rendered one: the stored block (silence,
    // so an octave down with the bipolar pitch) is applied instead of computing.
    std::vector<float> voice (16, 1.0f), scratch (16);
    // The envelope's raw value is 1, so computing here would give a factor of 2. The 0.5 shows
    // that the stored block was used.
    env.render (1, voice.data(), scratch.data(), 0, 16);
    EXPECT_FLOAT_EQ (0.5f, voice[0]);

    TestEnvelope single (mc.host(), "single", 1, Modulation::PitchMode, 1.0f);
    single.setIntensity (1.0f);
    single.prepareToPlay (44100.0, 16);
    // The render above left 0.5 in the buffer; the factor of 2 is measured from 1.
    std::fill (voice.begin(), voice.end(), 1.0f);
    single.render (0, voice.data(), scratch.data(), 0, 16);
    EXPECT_FLOAT_EQ (2.0f, voice[15]) << "the only voice computes";
}

TEST_F (ModulationTest, ColoursReachChildModulesWithLessAlpha)
{
    ModulatorChain chain (mc.host(), "c", 4, Modulation::GainMode, nullptr);
    auto* child = new TestVoiceStartModulator (mc.host(), "child", 4, Modulation::GainMode);
    chain.getHandler()->add (child, nullptr);

    chain.setColour (juce::Colour (0xff102030));
    // The child gets 80 percent of the alpha, 0.8 * 255 = 204 or 0xcc, with the colour itself
    // unchanged. The chain keeps its full alpha.
    EXPECT_EQ (juce::Colour (0xcc102030), child->getColour());
    EXPECT_EQ (juce::Colour (0xff102030), chain.getColour());
}

TEST (ModulationHelpers, ValueTexts)
{
    // A gain of 0 has no finite decibel value, so the text stops at -100.
    EXPECT_EQ (juce::String ("-100.0 dB"), ModulationHelpers::getDecibelText (0.0f));
    EXPECT_EQ (juce::String ("-6.0 dB"), ModulationHelpers::getDecibelText (0.5f));
    EXPECT_EQ (juce::String ("12.00 st"), ModulationHelpers::getSemitoneText (1.0f));
    // 60 / 127 scales back to note 60, which is named C3 here. The 2.0 below gives 254, beyond the
    // MIDI notes, and so an empty text.
    EXPECT_EQ (juce::String ("C3"), ModulationHelpers::getNoteNameText (60.0f / 127.0f));
    EXPECT_EQ (juce::String (""), ModulationHelpers::getNoteNameText (2.0f));
    EXPECT_EQ (juce::String ("0"), ModulationHelpers::getPitchWheelText (0.5f));
    EXPECT_EQ (juce::String ("127"), ModulationHelpers::getMidiValueText (1.0f));
    EXPECT_EQ (juce::String ("0"), ModulationHelpers::getPitchWheelText (0.5f + 1.0f / 32768.0f))
        << "8192.5: halves round to even";
    // 8193.5 goes up to 8194, which is 2 above the centre of 8192. With the line before this
    // settles the rounding: always rounding halves up would give 1 there, and cutting off would
    // give 1 here.
    EXPECT_EQ (juce::String ("2"), ModulationHelpers::getPitchWheelText (0.5f + 3.0f / 32768.0f));
    EXPECT_FLOAT_EQ (2.0f, ModulationHelpers::semitonesToPitchFactor (12.0f));
    // Pan adds, 0.5 + 0.2, while gain multiplies, 0.5 * 0.2.
    EXPECT_FLOAT_EQ (0.7f, ModulationHelpers::combineByMode (Modulation::PanMode, 0.5f, 0.2f));
    EXPECT_FLOAT_EQ (0.1f, ModulationHelpers::combineByMode (Modulation::GainMode, 0.5f, 0.2f));

    // These slot numbers are not the Modulation mode numbers: offset is 3 here but 4 in a stored
    // tree. Both 5 and 0 mean no modulation, and the ten slots not listed are 0 too.
    const juce::uint8 modes[16] = { 1, 2, 3, 4, 5, 0 };
    const int expected[] = { Modulation::CombinedMode,
                             Modulation::GainMode,
                             Modulation::OffsetMode,
                             Modulation::PanMode,
                             ModulationHelpers::noNetworkModulation,
                             ModulationHelpers::noNetworkModulation };

    for (int i = 0; i < 6; ++i)
        EXPECT_EQ (expected[i], ModulationHelpers::getNetworkTargetMode (modes, i)) << i;

    // Index 16 is one past the last slot and has to give no modulation as well.
    EXPECT_EQ (ModulationHelpers::noNetworkModulation, ModulationHelpers::getNetworkTargetMode (modes, 16));
}

} // namespace
} // namespace vezu::test
