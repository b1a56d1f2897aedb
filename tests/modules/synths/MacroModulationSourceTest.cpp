// The macro modulation source: each of its eight chains drives its macro control with the first
// value of every block times 127, sends nothing while that value stays, and leaves the macro
// alone while the chain is bypassed or empty.

#include "engine/KillStateHandler.h"
#include "modules/synths/MacroModulationSource.h"
#include "modules/synths/SynthModuleTypes.h"
#include "processors/factory/ProcessorCreators.h"
#include "processors/modulators/TestModulators.h"
#include "processors/synth/AudioRoadTestModules.h"
#include "support/ModuleHostFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace vezu::test
{
namespace
{

/** A time-variant modulator whose block starts at its value and then falls away, so that only
    the first sample can explain the macro. */
class FallingModulator final : public TestTimeVariantModulator
{
public:
    FallingModulator (ModuleHost* mc, float v) : TestTimeVariantModulator (mc, "falling", Modulation::GainMode, v) {}

    // With a value of 0.5 and 16 samples the block runs from 0.5 down to 0.03125 and averages
    // about 0.27, so a macro driven by the last sample or the mean would miss the expected 63.5.
    void calculateBlock (int startSample, int numSamples) override
    {
        auto* out = getCalculatedValues() + startSample;

        for (int i = 0; i < numSamples; ++i)
            out[i] = value * (1.0f - (float) i / (float) numSamples);
    }
};

// A source inside a root chain, with a modulator on its first macro chain only; the other seven
// stay empty and serve as the untouched case.
struct MacroModulationSourceTest : public ::testing::Test
{
    MacroModulationSourceTest()
    {
        source = new MacroModulationSource (mc.host(), "macros", 4);
        mc.root().getHandler()->add (source, nullptr);
        modulator = new FallingModulator (mc.host(), 0.5f);
        source->getMacroChain (0)->getHandler()->add (modulator, nullptr);
        // Comes after the modulator is added, so that the modulator is prepared together with the
        // source.
        source->prepareToPlay (1000.0, 16);
        mc.getKillStateHandler().tick();
    }

    void render (int numBlocks = 1)
    {
        for (int i = 0; i < numBlocks; ++i)
        {
            VezuEventList events;
            juce::AudioSampleBuffer out (2, 16);
            out.clear();
            source->renderNextBlock (out, events);
        }
    }

    // Reads the macro control of the root chain, on its scale of 0 to 127, and not the value the
    // source remembers.
    float macro (int index) { return mc.root().getMacroControlData (index)->getCurrentValue(); }

    RootChainHost mc;
    MacroModulationSource* source = nullptr;
    FallingModulator* modulator = nullptr;
};

TEST_F (MacroModulationSourceTest, EightMacroChainsAfterTheFourOfASoundGenerator)
{
    EXPECT_EQ (source->getNumChildProcessors(), 12);
    EXPECT_EQ (source->getNumInternalChains(), 12);
    // Macro chain n is child 4 + n, while the ids count from 1: child 11 is macro chain 7 with the
    // id "Macro 8". One index further gives null in both lookups.
    EXPECT_EQ (source->getChildProcessor (4), source->getMacroChain (0));
    EXPECT_EQ (source->getChildProcessor (11)->getId(), "Macro 8");
    EXPECT_EQ (source->getChildProcessor (12), nullptr);
    EXPECT_EQ (source->getMacroChain (8), nullptr);
    EXPECT_EQ (source->getNumActiveVoices(), 0);
    ASSERT_EQ (source->getNumSounds(), 1);
    EXPECT_NE (dynamic_cast<MacroModulationSourceSound*> (source->getSound (0).get()), nullptr);

    // The factory can create only registered types, so this has to come before the call to create.
    registerSynthModuleTypes();
    std::unique_ptr<Processor> made (ProcessorCreators::create ("MacroModulationSource", { mc.host(), "made", 4 }));
    ASSERT_NE (made, nullptr);
    EXPECT_EQ (made->getName(), "Macro Modulation Source");
}

TEST_F (MacroModulationSourceTest, AMacroFollowsTheFirstValueOfEachBlockAndOnlyChanges)
{
    // Past the modulator's intensity ramp.
    render (8);
    EXPECT_NEAR (macro (0), 127.0f * 0.5f, 1e-3f);
    // The source remembers the chain's value before scaling: 0.5 here, where the macro holds 63.5.
    EXPECT_NEAR (source->getLastMacroValue (0), 0.5f, 1e-6f);
    EXPECT_EQ (macro (1), 0.0f) << "an empty chain leaves its macro alone";

    // A value that stays sends nothing: a value set meanwhile is kept.
    mc.root().getMacroControlData (0)->setValue (10.0f);
    render();
    // The chain still gives 0.5, and the source compares with what it sent last, not with what the
    // macro holds now, so the 10 stays.
    EXPECT_EQ (macro (0), 10.0f);

    modulator->value = 0.25f;
    render();
    EXPECT_NEAR (macro (0), 127.0f * 0.25f, 1e-3f);

    // Bypassed, the chain freezes its macro.
    source->getMacroChain (0)->setBypassed (true, juce::dontSendNotification);
    // Changed during the bypass, so that the macro would move to 127 if the chain were still
    // followed.
    modulator->value = 1.0f;
    render (2);
    EXPECT_NEAR (macro (0), 127.0f * 0.25f, 1e-3f);

    source->getMacroChain (0)->setBypassed (false, juce::dontSendNotification);
    // One block is enough after the bypass: the changed value is sent at once.
    render();
    EXPECT_NEAR (macro (0), 127.0f, 1e-3f);
}

TEST_F (MacroModulationSourceTest, TheMacrosMoveWithTheHostParameterFeedbackFlagClearedAndPutBack)
{
    auto* host = mc.host();
    EXPECT_TRUE (host->isHostParameterFeedbackEnabled()) << "true from the start";

    auto* recorder = new HostFeedbackRecorder (host, "Rec");
    mc.root().getEffectChain()->getHandler()->add (recorder, nullptr);
    // Connects macro 0 to the recorder, which can then note the flag at the moment the macro moves
    // it.
    mc.root().getMacroControlData (0)->addParameter (recorder, 0, "Gain", {}, { 0.0, 1.0 });

    for (const bool before : { true, false })
    {
        recorder->seen.clear();
        host->setHostParameterFeedback (before);
        // The two passes need different values, because a value that stays sends nothing and the
        // recorder would see no call in the second one.
        modulator->value = before ? 0.5f : 0.25f;
        render (8);

        // Guards the count below, which would also be 0 if the recorder had not been called at
        // all.
        ASSERT_FALSE (recorder->seen.empty()) << before;
        EXPECT_EQ (std::count (recorder->seen.begin(), recorder->seen.end(), true), 0) << before;
        // Starting from false as well shows that the earlier state is restored, rather than the
        // flag simply being set to true.
        EXPECT_EQ (host->isHostParameterFeedbackEnabled(), before) << "put back as it was";
    }

    host->setHostParameterFeedback (true);
    mc.root().getMacroControlData (0)->removeParameter (0, dispatch::dontSendNotification);
}

} // namespace
} // namespace vezu::test
