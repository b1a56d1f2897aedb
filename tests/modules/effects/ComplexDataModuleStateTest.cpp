// Modules that own complex data keep it in their state: the audio-file properties of a
// convolution, the data counts of a script effect (a stand-in with the script effect's data
// base), and the embedded effect chain that holds both, restored without its audio pool.

#include "support/TestPaths.h"
#include "../../processors/synth/AudioRoadTestModules.h"
#include "modules/effects/ConvolutionEffect.h"
#include "modules/effects/EffectModuleTypes.h"
#include "processors/data/ProcessorWithExternalData.h"
#include "processors/factory/ProcessorCreators.h"
#include "support/ModuleHostFixtures.h"

#include <gtest/gtest.h>

namespace vezu::test
{
namespace
{

/** The script effect's state as far as its data objects go; its script is not run here. */
class ScriptEffectStandIn final : public MasterEffectProcessor, public ProcessorWithDynamicExternalData
{
public:
    ScriptEffectStandIn (ModuleHost* mc, const juce::String& id)
        : MasterEffectProcessor (mc, id), ProcessorWithDynamicExternalData (mc)
    {
        // Runs in the body, once both bases have been built.
        completeModulationChains();
    }

    juce::Identifier getType() const override { return "ScriptFX"; }
    juce::String getDescription() const override { return "script effect stand-in"; }
    float getAttribute (int) const override { return 0.0f; }
    bool hasTail() const override { return false; }
    void processEffectRange (juce::AudioSampleBuffer&, int, int) override {}

    // The counts go as properties into the tree the effect base has made, so one node carries both
    // the module's state and its data counts.
    juce::ValueTree exportAsValueTree() const override
    {
        auto v = MasterEffectProcessor::exportAsValueTree();
        saveComplexDataCounts (v);
        return v;
    }

    // Reads in the order the export writes: the effect's own state first, then the counts, which
    // set how many data objects exist.
    void restoreFromValueTree (const juce::ValueTree& v) override
    {
        MasterEffectProcessor::restoreFromValueTree (v);
        restoreComplexDataCounts (v);
    }

protected:
    void applyAttribute (int, float) override {}
};

// Stands in for the audio pool: a reference under the project folder resolves to 2048 stereo
// samples at 44.1 kHz, any other fails. The rate equals the one the effects are prepared with, so
// response lengths can be compared with sample ranges without resampling.
bool knownFile (const juce::String& ref, juce::AudioBuffer<float>& samples, double& rate)
{
    if (!ref.startsWith ("{PROJECT_FOLDER}"))
        return false;

    samples.setSize (2, 2048);
    // Resizing an AudioBuffer does not by itself clear it, so the silence around the impulse is
    // written explicitly.
    samples.clear();
    samples.setSample (0, 0, 1.0f);
    rate = 44100.0;
    return true;
}

struct ComplexDataModuleStateTest : public ::testing::Test
{
    // The embedded chain creates its children by type name, so "ScriptFX" has to be known before a
    // test restores it.
    ComplexDataModuleStateTest()
    {
        registerEffectModuleTypes();
        ProcessorCreators::add ("ScriptFX",
                                [] (const ProcessorCreationArgs& a) -> Processor*
                                { return new ScriptEffectStandIn (a.mainController, a.id); });
    }

    ~ComplexDataModuleStateTest() override { ProcessorCreators::remove ("ScriptFX"); }

    // The loader is set before the effect is handed out, so a restore in a test finds its file at
    // once.
    std::unique_ptr<ConvolutionEffect> convolution()
    {
        auto fx = std::make_unique<ConvolutionEffect> (mc.host(), "Cab");
        fx->setImpulseResponseLoader (knownFile);
        fx->prepareToPlay (44100.0, 64);
        return fx;
    }

    RootChainHost mc;
};

TEST_F (ComplexDataModuleStateTest, AudioFileModulesRoundTripTheirFileAndRanges)
{
    struct Case
    {
        const char* name;
        int min, max, loopStart, loopEnd;
        juce::Range<int> range, loop;
    };

    // Out-of-range values are clamped, not refused. A max of 50 below a min of 100 gives the empty
    // range 100 to 100, an end of 99999 stops at the file's 2048 samples, and the empty loop 15 to
    // 15 opens to the whole range 10 to 20.
    const Case cases[] = {
        { "whole file", 0, 2048, 0, 2048, { 0, 2048 }, { 0, 2048 } },
        { "range and loop inside", 100, 1000, 200, 300, { 100, 1000 }, { 200, 300 } },
        { "max below min", 100, 50, 0, 0, { 100, 100 }, { 100, 100 } },
        { "beyond the file", 0, 99999, 500, 99999, { 0, 2048 }, { 500, 2048 } },
        { "empty loop", 10, 20, 15, 15, { 10, 20 }, { 10, 20 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto fx = convolution();
        // Starting from a real export keeps the remaining properties valid, so a case differs in
        // its file and ranges alone.
        auto state = fx->exportAsValueTree();
        state.setProperty ("FileName", "{PROJECT_FOLDER}Amp/TUBE.wav", nullptr);
        state.setProperty ("min", c.min, nullptr);
        state.setProperty ("max", c.max, nullptr);
        state.setProperty ("loopStart", c.loopStart, nullptr);
        state.setProperty ("loopEnd", c.loopEnd, nullptr);
        fx->restoreFromValueTree (state);

        EXPECT_EQ (fx->getSampleRange(), c.range);
        EXPECT_EQ (fx->getImpulseLength(), c.range.getLength());

        const auto saved = fx->exportAsValueTree();
        EXPECT_EQ (saved["FileName"].toString(), "{PROJECT_FOLDER}Amp/TUBE.wav");
        EXPECT_EQ (juce::Range<int> (saved["min"], saved["max"]), c.range);
        EXPECT_EQ (juce::Range<int> (saved["loopStart"], saved["loopEnd"]), c.loop);

        // The state saved after clamping must be a fixed point: restored into a second effect and
        // exported again, it gives the same five properties.
        auto copy = convolution();
        copy->restoreFromValueTree (saved);
        EXPECT_EQ (copy->getFileName(), fx->getFileName());
        EXPECT_EQ (copy->getSampleRange(), fx->getSampleRange());

        for (auto* id : { "FileName", "min", "max", "loopStart", "loopEnd" })
            EXPECT_EQ (copy->exportAsValueTree()[id], saved[id]) << id;
    }
}

TEST_F (ComplexDataModuleStateTest, TheAudioFileIsTheModulesComplexDataObject)
{
    auto fx = convolution();
    EXPECT_EQ (fx->getNumDataObjects (diza::ExternalData::DataType::AudioFile), 1);

    // An edit through the shared object (an editor, a script) rebuilds the response.
    auto* file = fx->getAudioFile (0);
    ASSERT_NE (file, nullptr);
    EXPECT_TRUE (file->fromBase64String ("{PROJECT_FOLDER}Room/SWEEP.wav"));
    EXPECT_EQ (fx->getFileName(), "{PROJECT_FOLDER}Room/SWEEP.wav");
    EXPECT_EQ (fx->getImpulseLength(), 2048);

    // Setting the range on the shared object is enough; the effect follows without a call of its
    // own.
    file->setRange ({ 0, 512 });
    EXPECT_EQ (fx->getImpulseLength(), 512);

    // The reference lacks the project folder prefix, so the loader refuses it. A failed load also
    // drops the previous response instead of keeping it.
    EXPECT_FALSE (fx->loadFile ("/nowhere.wav"));
    EXPECT_EQ (fx->getImpulseLength(), 0);
}

TEST_F (ComplexDataModuleStateTest, ScriptEffectsRestoreAndSaveTheirDataCounts)
{
    const auto state = juce::ValueTree::fromXml (
        R"(<Processor Type="ScriptFX" ID="UltraEqs" Bypassed="0" NumFilters="3" NumDisplayBuffers="1"/>)");

    ScriptEffectStandIn fx (mc.host(), "UltraEqs");
    fx.restoreFromValueTree (state);
    EXPECT_EQ (fx.getNumDataObjects (diza::ExternalData::DataType::FilterCoefficients), 3);
    EXPECT_EQ (fx.getNumDataObjects (diza::ExternalData::DataType::DisplayBuffer), 1);
    EXPECT_EQ (fx.getNumDataObjects (diza::ExternalData::DataType::Table), 0);

    const auto saved = fx.exportAsValueTree();
    EXPECT_EQ (static_cast<int> (saved["NumFilters"]), 3);
    EXPECT_EQ (static_cast<int> (saved["NumDisplayBuffers"]), 1);

    // A count of zero is left out of the state rather than written as 0.
    for (auto* absent : { "NumTables", "NumSliderPacks", "NumAudioFiles" })
        EXPECT_FALSE (saved.hasProperty (absent)) << absent;
}

TEST_F (ComplexDataModuleStateTest, TheEmbeddedEffectChainExportsWhatItRestored)
{
    const auto file = juce::File (VEZU_TEST_DATA_DIR).getChildFile ("../../../product/ModuleTree.xml");
    const auto project = juce::ValueTree::fromXml (file.loadFileAsString());
    // A missing or malformed file gives an invalid tree; stopping here names the path instead of
    // failing later on empty children.
    ASSERT_TRUE (project.isValid()) << file.getFullPathName();

    const auto fxTree = project.getChildWithName ("ChildProcessors").getChildWithProperty ("ID", "FX");
    ASSERT_TRUE (fxTree.isValid());

    auto& root = mc.root();
    root.prepareToPlay (44100.0, 512);
    // No loader is set here, so the convolutions get no samples; their file names and ranges must
    // survive all the same.
    root.getEffectChain()->restoreFromValueTree (fxTree);
    const auto exported = root.getEffectChain()->exportAsValueTree();

    const auto before = fxTree.getChildWithName ("ChildProcessors");
    const auto after = exported.getChildWithName ("ChildProcessors");
    ASSERT_EQ (after.getNumChildren(), before.getNumChildren());

    const juce::Identifier keptProperties[] = { "Type", "ID",         "Bypassed",          "FileName", "min",
                                                "max",  "NumFilters", "NumDisplayBuffers", "Band0",    "DryGain" };

    // Children are compared by position, so a changed order of effects fails as well as a lost
    // one.
    for (int i = 0; i < before.getNumChildren(); ++i)
    {
        const auto b = before.getChild (i);
        const auto a = after.getChild (i);
        SCOPED_TRACE (b["ID"].toString());

        for (const auto& id : keptProperties)
        {
            // Checked in both directions: a property the source lacks must not appear in the
            // export either.
            EXPECT_EQ (a.hasProperty (id), b.hasProperty (id)) << id.toString();

            if (!b.hasProperty (id))
                continue;

            const auto text = b[id].toString();

            // A value may be written as different text after its trip through a float, so plain
            // numbers are compared by value and everything else as exact text.
            if (text.containsOnly ("-0123456789."))
                EXPECT_NEAR (static_cast<double> (a[id]), text.getDoubleValue(), 1e-5) << id.toString();
            else
                EXPECT_EQ (a[id].toString(), text) << id.toString();
        }
    }
}

} // namespace
} // namespace vezu::test
