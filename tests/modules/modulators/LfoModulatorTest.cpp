// The LFO: attribute writes read back, blocks at a test rate checked at named samples (cycle
// changes, step means, fade-in, legato, tempo sync, host position), the display tables, the
// internal chains and the stored state.
//
// At 512 Hz and 1 Hz the position moves one table entry per sample, so sample k of a cycle
// reads entry k.

#include "modules/modulators/ControlModulators.h"
#include "modules/modulators/LfoModulator.h"
#include "modules/modulators/ModulatorModuleTypes.h"
#include "processors/factory/Constrainers.h"
#include "processors/modulators/ModulationQueries.h"
#include "runtime/converters/TempoSyncer.h"
#include "support/ModuleHostFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace vezu::test
{
namespace
{

constexpr double testRate = 512.0;

VezuEvent noteOn (int note = 60)
{
    return VezuEvent (VezuEvent::Type::NoteOn, (uint8_t) note, 100, 1);
}

VezuEvent noteOff (int note = 60)
{
    return VezuEvent (VezuEvent::Type::NoteOff, (uint8_t) note, 0, 1);
}

struct LfoModulatorTest : public ::testing::Test
{
    LfoModulatorTest() { prepare (lfo); }

    /** 1 Hz, no fade-in and no smoothing: the raw waveform. */
    static void prepare (LfoModulator& l)
    {
        l.prepareToPlay (testRate, 512);
        l.setAttribute (LfoModulator::Frequency, 1.0f, juce::dontSendNotification);
        l.setAttribute (LfoModulator::FadeIn, 0.0f, juce::dontSendNotification);
        l.setAttribute (LfoModulator::SmoothingTime, 0.0f, juce::dontSendNotification);
    }

    std::vector<float> run (int n, LfoModulator* other = nullptr)
    {
        auto& l = other != nullptr ? *other : lfo;
        std::vector<float> out;

        while ((int) out.size() < n)
        {
            const int num = juce::jmin (512, n - (int) out.size());
            std::vector<float> b ((size_t) num, -1.0f);
            l.referToScratch (b.data(), num);
            l.calculateBlock (0, num);
            out.insert (out.end(), b.begin(), b.end());
        }

        return out;
    }

    void set (int index, float value) { lfo.setAttribute (index, value, juce::dontSendNotification); }

    BareModuleHost mc;
    LfoModulator lfo{ mc.host(), "lfo", Modulation::GainMode };
};

TEST_F (LfoModulatorTest, AttributeWritesReadBack)
{
    LfoModulator fresh (mc.host(), "fresh", Modulation::GainMode);

    // The smoothing time reads 0 until prepared or set, although its default is 5.
    EXPECT_EQ (fresh.getAttribute (LfoModulator::SmoothingTime), 0.0f);
    EXPECT_EQ (fresh.getDefaultValue (LfoModulator::SmoothingTime), 5.0f);
    EXPECT_EQ (fresh.getAttribute (LfoModulator::Frequency), 3.0f);
    EXPECT_EQ (fresh.getAttribute (LfoModulator::NumSteps), 16.0f);
    EXPECT_EQ (fresh.getAttribute (LfoModulator::Legato), 1.0f);
    EXPECT_EQ (fresh.getAttribute (11), 0.0f);
    EXPECT_EQ (fresh.getDefaultValue (11), -1.0f);
    EXPECT_EQ (fresh.getParameterName (LfoModulator::WaveFormType), "WaveFormType");

    const struct
    {
        int index;
        float written, expected;
    } cases[] = {
        { LfoModulator::Frequency, 2.5f, 2.5f },
        { LfoModulator::FadeIn, 250.0f, 250.0f },
        { LfoModulator::WaveFormType, 3.9f, 3.0f },
        { LfoModulator::WaveFormType, 42.0f, 42.0f },
        // On at 0.5 for these two ...
        { LfoModulator::Legato, 0.5f, 1.0f },
        { LfoModulator::Legato, 0.49f, 0.0f },
        { LfoModulator::TempoSync, 0.5f, 1.0f },
        // ... while synced "Frequency" is the tempo index, truncated and never below 0.
        { LfoModulator::Frequency, 4.7f, 4.0f },
        { LfoModulator::Frequency, -3.0f, 0.0f },
        { LfoModulator::Frequency, 25.0f, 25.0f },
        { LfoModulator::TempoSync, 0.0f, 0.0f },
        { LfoModulator::SmoothingTime, 12.0f, 12.0f },
        { LfoModulator::NumSteps, 4.8f, 4.0f },
        { LfoModulator::NumSteps, 0.0f, 1.0f },
        { LfoModulator::NumSteps, -5.0f, 1.0f },
        // ... and only above 0.5 for these.
        { LfoModulator::LoopEnabled, 0.5f, 0.0f },
        { LfoModulator::LoopEnabled, 0.51f, 1.0f },
        { LfoModulator::PhaseOffset, 0.25f, 0.25f },
        { LfoModulator::SyncToMasterClock, 0.5f, 0.0f },
        { LfoModulator::SyncToMasterClock, 1.0f, 1.0f },
        { LfoModulator::IgnoreNoteOn, 0.5f, 0.0f },
        { LfoModulator::IgnoreNoteOn, 0.6f, 1.0f },
        { 11, 1.0f, 0.0f },
    };

    for (const auto& c : cases)
    {
        fresh.setAttribute (c.index, c.written, juce::dontSendNotification);
        EXPECT_EQ (fresh.getAttribute (c.index), c.expected) << c.index << " = " << c.written;
    }

    fresh.setAttribute (LfoModulator::TempoSync, 1.0f, juce::dontSendNotification);
    EXPECT_EQ (fresh.getDefaultValue (LfoModulator::Frequency), 8.0f);
}

TEST_F (LfoModulatorTest, WaveformsAtNamedSamples)
{
    const auto& t = LfoModulator::getSharedTables();

    const struct
    {
        int waveform, mode;
        bool bipolar;
        int sample;
        float expected;
    } cases[] = {
        // In the gain mode at full depth the output is the table value ...
        { LfoModulator::Sine, Modulation::GainMode, false, 0, 1.0f },
        { LfoModulator::Sine, Modulation::GainMode, false, 128, t.sine[128] },
        { LfoModulator::Sine, Modulation::GainMode, false, 256, 0.0f },
        { LfoModulator::Sine, Modulation::GainMode, false, 512 + 256, 0.0f },
        { LfoModulator::Triangle, Modulation::GainMode, false, 128, 0.5f },
        { LfoModulator::Saw, Modulation::GainMode, false, 100, 100.0f / 512.0f },
        { LfoModulator::Square, Modulation::GainMode, false, 255, 1.0f },
        { LfoModulator::Square, Modulation::GainMode, false, 256, 0.0f },
        // ... an unknown waveform plays the sine ...
        { 0, Modulation::GainMode, false, 256, 0.0f },
        { 99, Modulation::GainMode, false, 0, 1.0f },
        // ... unipolar pitch gives the inverted table value, bipolar the same at full depth.
        { LfoModulator::Sine, Modulation::PitchMode, false, 0, 0.0f },
        { LfoModulator::Saw, Modulation::PitchMode, false, 100, 1.0f - 100.0f / 512.0f },
        { LfoModulator::Saw, Modulation::PitchMode, true, 100, 1.0f - 100.0f / 512.0f },
        { LfoModulator::Saw, Modulation::GlobalMode, false, 100, 100.0f / 512.0f },
    };

    for (const auto& c : cases)
    {
        LfoModulator l (mc.host(), "l", c.mode);
        l.setBipolar (c.bipolar);
        prepare (l);
        l.setAttribute (LfoModulator::WaveFormType, (float) c.waveform, juce::dontSendNotification);
        l.handleVezuEvent (noteOn());

        const auto values = run (c.sample + 1, &l);
        EXPECT_NEAR (values[(size_t) c.sample], c.expected, 1.0e-5f)
            << "waveform " << c.waveform << " mode " << c.mode << " sample " << c.sample;
    }
}

TEST_F (LfoModulatorTest, RandomChangesWithTheCycleOneSampleBeforeTheWrap)
{
    set (LfoModulator::WaveFormType, LfoModulator::Random);
    lfo.handleVezuEvent (noteOn());
    const auto v = run (1024);

    // The cycle is taken from the next position: sample 511 already belongs to cycle 1.
    EXPECT_EQ (v[0], v[510]);
    EXPECT_NE (v[510], v[511]);
    EXPECT_EQ (v[511], v[1022]);
    EXPECT_NE (v[1022], v[1023]);

    // The first cycle after a restart holds the start value 1 (the gain mode's 0); later
    // cycles draw from [0, 1).
    EXPECT_EQ (v[0], 0.0f);

    for (size_t i = 511; i < v.size(); ++i)
    {
        EXPECT_GT (v[i], 0.0f);
        EXPECT_LE (v[i], 1.0f);
    }
}

TEST_F (LfoModulatorTest, StepsPlayOneSliderPerCycleWithAMeanAtEachChange)
{
    set (LfoModulator::WaveFormType, LfoModulator::Steps);
    set (LfoModulator::NumSteps, 4.0f);
    auto* steps = lfo.getStepData();
    const float sliders[] = { 0.2f, 0.4f, 0.6f, 0.8f };

    for (int i = 0; i < 4; ++i)
        steps->setValue (i, sliders[i], juce::dontSendNotification);

    lfo.handleVezuEvent (noteOn());
    auto v = run (5 * 512);

    EXPECT_NEAR (v[0], 0.2f, 1.0e-6f);
    EXPECT_NEAR (v[510], 0.2f, 1.0e-6f);
    EXPECT_NEAR (v[511], 0.3f, 1.0e-6f); // the mean of the two steps, for one sample
    EXPECT_NEAR (v[512], 0.4f, 1.0e-6f);
    EXPECT_NEAR (v[3 * 512], 0.8f, 1.0e-6f);
    EXPECT_NEAR (v[4 * 512 - 1], 0.5f, 1.0e-6f); // back to the first step
    EXPECT_NEAR (v[4 * 512], 0.2f, 1.0e-6f);

    // Without looping the last step is held once reached.
    set (LfoModulator::LoopEnabled, 0.0f);
    lfo.handleVezuEvent (noteOff());
    lfo.handleVezuEvent (noteOn());
    v = run (6 * 512);
    EXPECT_NEAR (v[3 * 512], 0.8f, 1.0e-6f);
    EXPECT_NEAR (v[5 * 512], 0.8f, 1.0e-6f);

    // The display shows the sliders as steps.
    const float* data = nullptr;
    int num = 0;
    float normalisation = 0.0f;
    lfo.getWaveformTableValues (0, data, num, normalisation);
    ASSERT_EQ (num, 512);
    EXPECT_FALSE (lfo.isWaveformInterpolated());
    EXPECT_FLOAT_EQ (data[0], 0.2f);
    EXPECT_FLOAT_EQ (data[127], 0.2f);
    EXPECT_FLOAT_EQ (data[128], 0.4f);
    EXPECT_FLOAT_EQ (data[511], 0.8f);
}

TEST_F (LfoModulatorTest, TheStepEditorsHighlightThePlayingStep)
{
    set (LfoModulator::WaveFormType, LfoModulator::Steps);
    set (LfoModulator::NumSteps, 4.0f);
    auto* steps = lfo.getStepData();

    // Each step highlights from its first sample on; a restart goes back to the first.
    const struct
    {
        int samples, index;
    } rows[] = { { 600, 1 }, { 512, 2 }, { 512, 3 }, { 512, 0 } };

    lfo.handleVezuEvent (noteOn());
    run (1);

    for (const auto& row : rows)
    {
        run (row.samples);
        EXPECT_EQ (steps->getHighlightedIndex(), row.index) << row.samples;
    }

    run (512);
    ASSERT_EQ (steps->getHighlightedIndex(), 1);
    lfo.handleVezuEvent (noteOff());
    lfo.handleVezuEvent (noteOn());
    EXPECT_EQ (steps->getHighlightedIndex(), 0);
}

TEST_F (LfoModulatorTest, CustomTableWithoutLoopingHoldsItsEnd)
{
    juce::Array<Table::CurvePoint> points;
    points.add ({ 0.0f, 0.0f, 0.5f });
    points.add ({ 1.0f, 0.7f, 0.5f });
    lfo.getCustomTable()->setPoints (points);
    set (LfoModulator::WaveFormType, LfoModulator::Custom);
    set (LfoModulator::LoopEnabled, 0.0f);
    lfo.handleVezuEvent (noteOn());

    const auto v = run (3 * 512);
    EXPECT_NEAR (v[0], 0.0f, 1.0e-6f);
    EXPECT_NEAR (v[511], 0.7f, 1.0e-5f);
    EXPECT_NEAR (v[600], 0.7f, 1.0e-5f);
    EXPECT_NEAR (v[3 * 512 - 1], 0.7f, 1.0e-5f);

    // Looping plays it again; the other waveforms cycle whatever the setting.
    set (LfoModulator::LoopEnabled, 1.0f);
    lfo.handleVezuEvent (noteOff());
    lfo.handleVezuEvent (noteOn());
    EXPECT_NEAR (run (513)[512], 0.0f, 1.0e-6f);
}

TEST_F (LfoModulatorTest, FadeInAfterEachRestart)
{
    lfo.prepareToPlay (1000.0, 512);
    set (LfoModulator::FadeIn, 100.0f);
    set (LfoModulator::WaveFormType, LfoModulator::Square);
    lfo.handleVezuEvent (noteOn());

    // The first sample has the base step of the curve that meets 1 after 100 samples.
    const float c = std::exp (-std::log (1.3f / 0.3f) / 100.0f);
    run (1);
    EXPECT_NEAR (lfo.getFadeInValue(), (1.0f - c) * 1.3f, 1.0e-6f);

    run (96);
    EXPECT_LT (lfo.getFadeInValue(), 0.999f);
    run (6);
    EXPECT_EQ (lfo.getFadeInValue(), 1.0f);

    // The square's upper half at full depth is 1; during the fade the gain mode stays nearer 1.
    lfo.handleVezuEvent (noteOff());
    lfo.handleVezuEvent (noteOn());
    const auto v = run (300);
    EXPECT_NEAR (v[0], 1.0f, 1.0e-6f);
    EXPECT_GT (v[260], 0.0f);

    // No fade-in: full depth from the first sample.
    set (LfoModulator::FadeIn, 0.0f);
    lfo.handleVezuEvent (noteOff());
    lfo.handleVezuEvent (noteOn());
    run (1);
    EXPECT_EQ (lfo.getFadeInValue(), 1.0f);
}

TEST_F (LfoModulatorTest, NoteOnsRestartUnlessLegatoOrIgnored)
{
    lfo.handleVezuEvent (noteOn (60));
    run (100);
    EXPECT_DOUBLE_EQ (lfo.getUptime(), 100.0);

    // Legato: a second held note does not restart, releasing one of two keeps going.
    lfo.handleVezuEvent (noteOn (62));
    EXPECT_DOUBLE_EQ (lfo.getUptime(), 100.0);
    lfo.handleVezuEvent (noteOff (60));
    EXPECT_EQ (lfo.getHeldKeyCount(), 1);
    lfo.handleVezuEvent (noteOff (62));
    lfo.handleVezuEvent (noteOff (62));
    EXPECT_EQ (lfo.getHeldKeyCount(), 0);

    lfo.handleVezuEvent (noteOn (60));
    EXPECT_DOUBLE_EQ (lfo.getUptime(), 0.0);

    // Without legato every note-on restarts.
    set (LfoModulator::Legato, 0.0f);
    run (50);
    lfo.handleVezuEvent (noteOn (64));
    EXPECT_DOUBLE_EQ (lfo.getUptime(), 0.0);

    // Ignoring note-ons restarts once when switched on, then never.
    run (50);
    set (LfoModulator::IgnoreNoteOn, 1.0f);
    EXPECT_DOUBLE_EQ (lfo.getUptime(), 0.0);
    run (50);
    lfo.handleVezuEvent (noteOn (65));
    EXPECT_DOUBLE_EQ (lfo.getUptime(), 50.0);

    // A phase offset starts a restart that far into the cycle.
    set (LfoModulator::IgnoreNoteOn, 0.0f);
    set (LfoModulator::PhaseOffset, 0.25f);
    lfo.handleVezuEvent (noteOn (66));
    EXPECT_DOUBLE_EQ (lfo.getUptime(), 128.0);

    // Bypassing forgets the held keys.
    lfo.setBypassed (true);
    EXPECT_EQ (lfo.getHeldKeyCount(), 0);
}

TEST_F (LfoModulatorTest, TempoSyncPlaysNoteValuesAtTheHostTempo)
{
    ASSERT_EQ (mc.host()->getBpm(), 120.0);

    set (LfoModulator::TempoSync, 1.0f);
    set (LfoModulator::Frequency, 4.7f);
    EXPECT_EQ (lfo.getTempoIndex(), 4);
    EXPECT_EQ (TempoSyncer::getTempoName (4), "1/4D");
    EXPECT_NEAR (lfo.getAngleDelta(), 1.0 / (0.5 * 1.5) / testRate * 512.0, 1.0e-6);

    // A negative index plays the first entry of the table.
    set (LfoModulator::Frequency, -2.0f);
    EXPECT_EQ (lfo.getTempoIndex(), 0);
    EXPECT_NEAR (lfo.getAngleDelta(), 1.0 / (0.5 * TempoSyncer::getTempoFactor (0)) / testRate * 512.0, 1.0e-6);

    // 19 and above play a quarter and show as invalid.
    set (LfoModulator::Frequency, 30.0f);
    EXPECT_NEAR (lfo.getAngleDelta(), 1.0 / 0.5 / testRate * 512.0, 1.0e-6);
    EXPECT_EQ (lfo.getTimeText (0.5f), "50% of Invalid");

    // Switching sync off changes nothing until the next recomputation: the quarter (2 Hz)
    // plays on until the tempo call takes the free 1 Hz.
    set (LfoModulator::Frequency, 5.0f);
    set (LfoModulator::TempoSync, 0.0f);
    EXPECT_NEAR (lfo.getAngleDelta(), 2.0 / testRate * 512.0, 1.0e-9);
    lfo.tempoChanged (120.0);
    EXPECT_NEAR (lfo.getAngleDelta(), 1.0 / testRate * 512.0, 1.0e-9);
    EXPECT_EQ (lfo.getTimeText (0.5f), "500 ms");
}

TEST_F (LfoModulatorTest, HostPositionSetsThePhase)
{
    set (LfoModulator::TempoSync, 1.0f);
    set (LfoModulator::Frequency, 5.0f); // "1/4": one cycle per quarter note

    // Only with both syncs on.
    lfo.transportJumped (1.25);
    EXPECT_DOUBLE_EQ (lfo.getUptime(), 0.0);

    set (LfoModulator::SyncToMasterClock, 1.0f);
    lfo.transportJumped (1.25);
    EXPECT_DOUBLE_EQ (lfo.getUptime(), 128.0);

    lfo.transportChanged (false, 3.5);
    EXPECT_DOUBLE_EQ (lfo.getUptime(), 128.0);
    lfo.transportChanged (true, 3.5);
    EXPECT_DOUBLE_EQ (lfo.getUptime(), 256.0);

    // The phase offset is not added.
    set (LfoModulator::PhaseOffset, 0.5f);
    lfo.transportJumped (2.0);
    EXPECT_DOUBLE_EQ (lfo.getUptime(), 0.0);
}

TEST_F (LfoModulatorTest, DisplayTables)
{
    const float* data = nullptr;
    int num = 0;
    float normalisation = 0.0f;
    const auto& t = LfoModulator::getSharedTables();

    lfo.getWaveformTableValues (0, data, num, normalisation);
    EXPECT_EQ (data, t.sine.data());
    EXPECT_EQ (num, 512);
    EXPECT_EQ (normalisation, 1.0f);
    EXPECT_TRUE (lfo.isWaveformInterpolated());
    EXPECT_EQ (lfo.transformWaveformValue (0.25f), -0.5f);

    // A quarter-cycle offset rotates the display by 128 entries; a negative one not at all.
    set (LfoModulator::PhaseOffset, 0.25f);
    EXPECT_TRUE (lfo.takeWaveformUpdate());
    lfo.getWaveformTableValues (0, data, num, normalisation);
    EXPECT_EQ (data[0], t.sine[128]);
    EXPECT_EQ (data[400], t.sine[(400 + 128) % 512]);

    set (LfoModulator::PhaseOffset, -0.25f);
    lfo.getWaveformTableValues (0, data, num, normalisation);
    EXPECT_EQ (data[5], t.sine[5]);

    set (LfoModulator::WaveFormType, LfoModulator::Random);
    lfo.getWaveformTableValues (0, data, num, normalisation);
    EXPECT_EQ (data, t.randomDisplay.data());
    EXPECT_FALSE (lfo.isWaveformInterpolated());
    EXPECT_EQ (t.randomDisplay[0], t.randomDisplay[31]);
}

TEST_F (LfoModulatorTest, InternalChainsAndTheirTexts)
{
    ASSERT_EQ (lfo.getNumChildProcessors(), 2);
    EXPECT_EQ (lfo.getNumInternalChains(), 2);
    EXPECT_EQ (lfo.getChildProcessor (0)->getId(), "LFO Intensity Mod");
    EXPECT_EQ (lfo.getChildProcessor (1)->getId(), "LFO Frequency Mod");
    EXPECT_EQ (lfo.getChildProcessor (2), nullptr);
    EXPECT_EQ (lfo.getChildProcessor (-1), nullptr);

    // Knobs of "Frequency" ask the frequency chain; the others have no query.
    EXPECT_NE (lfo.getChainOutputQuery (LfoModulator::Frequency), nullptr);
    EXPECT_EQ (lfo.getChainOutputQuery (LfoModulator::FadeIn), nullptr);

    // Global envelopes cannot go into either chain.
    for (int i = 0; i < 2; ++i)
    {
        auto* chain = dynamic_cast<ModulatorChain*> (lfo.getChildProcessor (i));
        auto* constrainer = chain->getFactoryType()->getConstrainer();
        ASSERT_NE (constrainer, nullptr);
        EXPECT_FALSE (constrainer->allowType ("GlobalEnvelopeModulator"));
        EXPECT_TRUE (constrainer->allowType ("GlobalTimeVariantModulator"));
        EXPECT_TRUE (constrainer->allowType ("LFO"));
    }

    // The intensity chain shows percent of the intensity, the frequency chain a period.
    lfo.setIntensity (0.5f);
    auto& intensity = dynamic_cast<ModulatorChain*> (lfo.getChildProcessor (0))->getModulatorHandler();
    auto& frequency = dynamic_cast<ModulatorChain*> (lfo.getChildProcessor (1))->getModulatorHandler();
    EXPECT_EQ (intensity.getTableValueConverter() (1.0f), "50%");
    EXPECT_EQ (frequency.getTableValueConverter() (0.5f), "500 ms");
    EXPECT_EQ (lfo.getCustomTable()->getXValueText (0.25f), "250 ms");

    // 0 Hz has no period.
    set (LfoModulator::Frequency, 0.0f);
    EXPECT_EQ (frequency.getTableValueConverter() (0.5f), "-");
}

TEST_F (LfoModulatorTest, StoredStateRoundTrips)
{
    set (LfoModulator::WaveFormType, LfoModulator::Saw);
    set (LfoModulator::Frequency, 2.0f);
    set (LfoModulator::FadeIn, 300.0f);
    set (LfoModulator::PhaseOffset, 0.125f);
    set (LfoModulator::LoopEnabled, 0.0f);
    set (LfoModulator::NumSteps, 6.0f);
    lfo.getStepData()->setValue (5, 0.3f, juce::dontSendNotification);

    auto state = lfo.exportAsValueTree();
    EXPECT_EQ ((double) state["WaveformType"], 3.0);
    EXPECT_FALSE (state.hasProperty ("WaveFormType"));
    EXPECT_FALSE (state.hasProperty ("NumSteps"));

    LfoModulator restored (mc.host(), "lfo", Modulation::GainMode);
    restored.restoreFromValueTree (state);

    for (int i = 0; i < LfoModulator::numParameters; ++i)
    {
        if (i != LfoModulator::SmoothingTime)
        {
            EXPECT_EQ (restored.getAttribute (i), lfo.getAttribute (i)) << i;
        }
    }

    EXPECT_FLOAT_EQ (restored.getStepData()->getValue (5), 0.3f);

    // Missing "LoopEnabled" keeps the current setting; missing "Frequency" is 0 Hz.
    state.removeProperty ("LoopEnabled", nullptr);
    state.removeProperty ("Frequency", nullptr);
    LfoModulator partial (mc.host(), "lfo", Modulation::GainMode);
    partial.restoreFromValueTree (state);
    EXPECT_EQ (partial.getAttribute (LfoModulator::LoopEnabled), 1.0f);
    EXPECT_EQ (partial.getAttribute (LfoModulator::Frequency), 0.0f);
}

TEST_F (LfoModulatorTest, IntensityChainScalesTheDepth)
{
    // Empty, the chain is neutral: the output is the raw waveform.
    set (LfoModulator::WaveFormType, LfoModulator::Square);
    lfo.handleVezuEvent (noteOn());
    auto v = run (300);
    EXPECT_NEAR (v[0], 1.0f, 1.0e-6f);
    EXPECT_NEAR (v[299], 0.0f, 1.0e-6f);

    // A member at 64 / 127 halves the depth in the gain mode: 0 becomes 1 - m.
    registerModulatorModuleTypes();
    auto* chain = dynamic_cast<ModulatorChain*> (lfo.getChildProcessor (LfoModulator::IntensityChain));
    auto* member = ProcessorCreators::create ("MidiController", { mc.host(), "depth", 1, Modulation::GainMode });
    ASSERT_NE (member, nullptr);
    chain->getHandler()->add (member, nullptr);
    member->setAttribute (ControlModulator::SmoothTime, 0.0f, juce::dontSendNotification);
    member->setAttribute (ControlModulator::DefaultValue, 64.0f, juce::dontSendNotification);

    // The chain ramps to a new member's level over the first block.
    run (512);

    const float m = 64.0f / 127.0f;
    lfo.handleVezuEvent (noteOff());
    lfo.handleVezuEvent (noteOn());
    v = run (300);
    EXPECT_NEAR (v[0], 1.0f, 1.0e-6f);
    EXPECT_NEAR (v[299], 1.0f - m, 1.0e-6f);
}

TEST (ModulatorChainTableTexts, TablesOfMembersShowTheChainsValues)
{
    BareModuleHost mc;
    ModulatorChain gain (mc.host(), "gain", 1, Modulation::GainMode, nullptr);
    ModulatorChain pitch (mc.host(), "pitch", 1, Modulation::PitchMode, nullptr);
    pitch.getModulatorHandler().setTableValueConverter (ModulationHelpers::getSemitoneText);

    auto* inGain = new ControlModulator (mc.host(), "a", Modulation::GainMode);
    auto* inPitch = new ControlModulator (mc.host(), "b", Modulation::PitchMode);
    inGain->setIntensity (0.5f);
    inPitch->setIntensity (0.5f);
    inPitch->setBipolar (true);
    gain.getHandler()->add (inGain, nullptr);
    pitch.getHandler()->add (inPitch, nullptr);

    // Gain: (1 - i) + i * x; bipolar pitch: (x - 0.5) * i * 2.
    EXPECT_EQ (inGain->getTable (0)->getYValueText (0.0f), "50%");
    EXPECT_EQ (inGain->getTable (0)->getYValueText (1.0f), "100%");
    EXPECT_EQ (inPitch->getTable (0)->getYValueText (1.0f), ModulationHelpers::getSemitoneText (0.5f));
    EXPECT_EQ (inPitch->getTable (0)->getYValueText (0.5f), ModulationHelpers::getSemitoneText (0.0f));

    // The text follows the intensity as it is now.
    inGain->setIntensity (1.0f);
    EXPECT_EQ (inGain->getTable (0)->getYValueText (0.0f), "0%");
}

} // namespace
} // namespace vezu::test
