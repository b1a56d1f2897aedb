// The product's script modules in process over the embedded blocks: the front interface, the
// five script effects with the networks they restore, and the audio through them.

#include "FrontendTestSupport.h"

#include "processors/core/ProcessorIterator.h"
#include "processors/effects/EffectProcessorChain.h"
#include "scripting/processor/JavascriptMasterEffect.h"
#include "scripting/processor/JavascriptMidiProcessor.h"
#include "support/radedodade/TestNodes.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{

using namespace vezu;

// Used to test membership, so the order of the names does not matter.
const juce::StringArray scriptEffectIds{ "Preamp", "UltraEqs", "PowerAmp", "CabMic", "Boost" };

// The pointers belong to the processor's module tree and are good for as long as that processor
// lives. The order is the iterator's.
std::vector<JavascriptMasterEffect*> getScriptEffects (FrontendProcessor& p)
{
    std::vector<JavascriptMasterEffect*> effects;
    ProcessorIterator<JavascriptMasterEffect> it (&p.getRootChain());

    while (auto* e = it.getNextProcessor())
        effects.push_back (e);

    return effects;
}

// Takes both channels together from sample "from" to the end, so a start-up phase can be left out.
// "from" must be smaller than the buffer's length, or the division is by zero. The sum is kept in
// double because many small squares are added.
float rms (const juce::AudioBuffer<float>& b, int from)
{
    double sum = 0.0;

    for (int c = 0; c < 2; ++c)
        for (int i = from; i < b.getNumSamples(); ++i)
            sum += (double) b.getSample (c, i) * b.getSample (c, i);

    return (float) std::sqrt (sum / (2.0 * (b.getNumSamples() - from)));
}

/** A second of a -40 dBFS 440 Hz sine through the product in 64-sample host blocks. */
juce::AudioBuffer<float> renderSine (FrontendProcessor& p)
{
    // 64 * 750 = 48000 samples, which is one second at the rate prepared below.
    constexpr int blockSize = 64, numBlocks = 750;
    p.prepareToPlay (48000.0, blockSize);

    juce::AudioBuffer<float> out (2, blockSize * numBlocks);
    // -40 dB is a factor of 0.01.
    const auto amplitude = juce::Decibels::decibelsToGain (-40.0f);

    for (int b = 0; b < numBlocks; ++b)
    {
        juce::AudioBuffer<float> block (2, blockSize);

        for (int i = 0; i < blockSize; ++i)
        {
            // The phase comes from the sample's place in the whole second, not in the block, so
            // the sine runs on across block borders without clicks.
            const auto s = amplitude * std::sin (juce::MathConstants<float>::twoPi * 440.0f *
                                                 (float) (b * blockSize + i) / 48000.0f);
            block.setSample (0, i, s);
            block.setSample (1, i, s);
        }

        juce::MidiBuffer midi;
        p.processBlock (block, midi);

        // The block was processed in place, so it now holds the product's output and goes to its
        // own position in the full-length buffer.
        for (int c = 0; c < 2; ++c)
            out.copyFrom (c, b * blockSize, block, c, 0, blockSize);
    }

    return out;
}

} // namespace

TEST (ScriptModules, EveryModuleIsBuiltAndNothingIsReported)
{
    test::ScopedSettingsFolder settings;
    auto p = test::createProductProcessor();

    juce::StringArray ids;
    auto* fx = p->getRootChain().getEffectChain();
    ASSERT_NE (fx, nullptr);

    for (int i = 0; i < fx->getHandler()->getNumProcessors(); ++i)
        ids.add (fx->getHandler()->getProcessor (i)->getId());

    // An index past the end of a JUCE string array gives an empty string, so a chain that is too
    // short fails the name checks below without crashing.
    EXPECT_EQ (ids.size(), 18);
    EXPECT_EQ (ids[3], "Preamp");
    EXPECT_EQ (ids[16], "Output");

    // The missing modules are printed on failure, so the message says which one could not be
    // built.
    EXPECT_TRUE (p->getUnbuiltModules().isEmpty()) << p->getUnbuiltModules().joinIntoString ("\n");
    // A module that fails must not open a window inside the host either.
    EXPECT_EQ (juce::TopLevelWindow::getNumTopLevelWindows(), 0);
}

TEST (ScriptModules, TheInterfaceCompilesOnceOnTheConstructingThreadAndIsTheFrontInterface)
{
    test::ScopedSettingsFolder settings;
    auto p = test::createProductProcessor();
    auto* ui = test::findInterfaceScript (*p);
    ASSERT_NE (ui, nullptr);

    // The product's own script is tested here, not a replaced one, so the count covers everything
    // done while the processor was constructed.
    EXPECT_EQ (ui->getNumCompilations(), 1);
    EXPECT_EQ (ui->getLastCompileThread(), juce::Thread::getCurrentThreadId());
    EXPECT_TRUE (ui->wasLastCompileOk()) << ui->getLastResult().getErrorMessage();
    EXPECT_TRUE (ui->isFrontInterface());
    EXPECT_EQ (ui->getContent()->getContentWidth(), 1000);
    EXPECT_EQ (ui->getContent()->getContentHeight(), 600);

    // The plug-in state keeps the front interface's entry.
    juce::ValueTree parent ("State");
    // The export adds its entry below the parent it is given, which is why an empty tree is made
    // first.
    ModuleStateTree::exportInterfaceData (p->getRootChain(), parent);
    EXPECT_EQ (parent.getChildWithName ("InterfaceData").getNumChildren(), 1);
}

TEST (ScriptModules, TheEqualiserNetworkBuildsItsThreeFilterNodes)
{
    // script_fx1: three svf_eq bands, each in a soft bypass.
    test::ScopedSettingsFolder settings;
    auto p = test::createProductProcessor();
    // Taken directly after construction, so that messages from building the networks can be
    // printed beside a failing error count.
    const auto console = test::drainConsole (*p).joinIntoString ("\n");
    int numEqualisers = 0;

    for (auto* e : getScriptEffects (*p))
    {
        auto* network = e->getActiveNetwork();
        ASSERT_NE (network, nullptr);

        // The equaliser is recognised by a node path in its network's tree, not by the name of its
        // effect. The count after the loop shows that the search matched exactly one network.
        if (!network->getValueTree().toXmlString().contains ("filters.svf_eq"))
            continue;

        ++numEqualisers;
        EXPECT_EQ (network->getErrorHandler().getNumErrors(), 0) << network->getId() << "\n" << console;
    }

    EXPECT_EQ (numEqualisers, 1);
}

TEST (ScriptModules, TheScriptEffectsRunTheirNetworksOnceEveryNodeCanBeBuiltAndPassAudioUntouchedOtherwise)
{
    test::ScopedSettingsFolder settings;
    auto p = test::createProductProcessor();
    const auto console = test::drainConsole (*p).joinIntoString ("\n");
    const auto effects = getScriptEffects (*p);
    // A fatal check: with an effect missing, the loop below would pass without having tested it.
    ASSERT_EQ (effects.size(), 5u);

    p->prepareToPlay (48000.0, 512);
    int numRunning = 0;

    for (auto* e : effects)
    {
        SCOPED_TRACE (e->getId().toStdString());
        EXPECT_TRUE (scriptEffectIds.contains (e->getId()));
        EXPECT_TRUE (e->wasLastCompileOk()) << e->getLastResult().getErrorMessage();

        auto* network = e->getActiveNetwork();
        ASSERT_NE (network, nullptr);
        EXPECT_EQ (e->getNumNetworks(), 1);

        // A network with an error stays silent (a root no family knows is reported on the
        // console too). The others run (the product bypasses some effects: they are switched on).
        const bool runs = network->getErrorHandler().getNumErrors() == 0;
        // Counted over all effects because a single network may have errors here; the test asks
        // for at least one that runs.
        numRunning += runs ? 1 : 0;

        if (runs)
            e->setBypassed (false);
        else
            EXPECT_TRUE (console.contains (network->getId() + ": ")) << network->getId();

        // Four channels of noise between -0.5 and 0.5, wider than a stereo pair, so channels
        // beyond the first two are looked at as well. The fixed seed repeats the same noise for
        // each effect.
        juce::AudioBuffer<float> buffer (4, 512), original (4, 512);
        juce::Random r (3);

        for (int c = 0; c < 4; ++c)
            for (int i = 0; i < 512; ++i)
                buffer.setSample (c, i, r.nextFloat() - 0.5f);

        // Rendering overwrites its input, so the comparison needs a copy made beforehand.
        original.makeCopyOf (buffer);
        e->renderMasterBlock (buffer);
        int numChanged = 0;

        for (int c = 0; c < 4; ++c)
        {
            for (int i = 0; i < 512; ++i)
            {
                // Infinity and NaN would both count as changed samples, so without this check a
                // broken network could pass as a running one.
                ASSERT_TRUE (std::isfinite (buffer.getSample (c, i)));
                numChanged += buffer.getSample (c, i) != original.getSample (c, i) ? 1 : 0;

                if (!runs)
                {
                    // The comparison is exact: a network that does not run has to leave the
                    // samples alone, without even a rounding difference.
                    ASSERT_EQ (buffer.getSample (c, i), original.getSample (c, i)) << c << " " << i;
                }
            }
        }

        if (runs)
        {
            // One changed sample is enough. This shows that the network took part, not that it
            // sounds right.
            EXPECT_GT (numChanged, 0);
        }
    }

    // The gain and saturation network of the last effect has every node it needs.
    EXPECT_GE (numRunning, 1);
    EXPECT_EQ (juce::TopLevelWindow::getNumTopLevelWindows(), 0);
}

TEST (ScriptModules, EachScriptEffectExportsRestoresAndExportsAgainIdentically)
{
    test::ScopedSettingsFolder settings;
    auto p = test::createProductProcessor();

    for (auto* e : getScriptEffects (*p))
    {
        SCOPED_TRACE (e->getId().toStdString());
        const auto first = e->exportAsValueTree();

        EXPECT_TRUE (first.getChildWithName ("Networks").isValid());
        // The routing matrix is expected as the last child, so a new child has to be exported
        // ahead of it.
        EXPECT_EQ (first.getChild (first.getNumChildren() - 1).getType().toString(), "RoutingMatrix");
        EXPECT_TRUE (first["Script"].toString().contains ("function processBlock(channels)"));

        // The effect is restored from its own export while it is in use, so this also covers
        // replacing networks that already exist.
        e->restoreFromValueTree (first);
        const auto second = e->exportAsValueTree();
        // Comparing the XML text finds lost properties and changed child order alike.
        EXPECT_EQ (first.toXmlString(), second.toXmlString());
    }
}

TEST (ScriptModules, AStandInNetworkInThePreampHalvesTheProductsOutput)
{
    namespace rt = radedodade::testing;
    namespace PropertyIds = radedodade::PropertyIds;
    // Comes before any product is made, since the networks are built from the registered factories
    // during construction.
    rt::ScopedTestFactories factories;
    test::ScopedSettingsFolder settings;

    // The test family's "core" stands in for the real one, so the other script effects' networks
    // would play without the nodes it lacks: they are bypassed, and only the preamp's network,
    // a stand-in restored through its holder's state, is under test.
    auto renderWithPreamp = [] (juce::Array<juce::ValueTree> nodes)
    {
        // Each call makes a product of its own, so the second rendering starts without tails or
        // settings from the first.
        auto p = test::createProductProcessor();
        JavascriptMasterEffect* preamp = nullptr;

        for (auto* e : getScriptEffects (*p))
        {
            if (e->getId() == "Preamp")
                preamp = e;
            else
                e->setBypassed (true);
        }

        // GoogleTest's fatal checks can't be used in a function that returns a value. A level is
        // never negative, so -1 reports the failure and the checks after the calls catch it.
        if (preamp == nullptr)
            return -1.0f;

        // Builds the part of an effect's state that holds its networks: a Networks child with one
        // network below it.
        juce::ValueTree state ("Processor");
        juce::ValueTree networks ("Networks");
        networks.appendChild (rt::makeNetwork ("standin", nodes), nullptr);
        state.appendChild (networks, nullptr);
        preamp->restoreNetworks (state);

        if (preamp->getActiveNetwork() == nullptr || preamp->getActiveNetwork()->getErrorHandler().getNumErrors() != 0)
            return -1.0f;

        // The level is measured from sample 24000, the second half of the second, after fades and
        // smoothing at the start have had time to settle.
        return rms (renderSine (*p), 24000);
    };

    auto gain = rt::makeNode ("half", "core.gain");
    auto parameter = gain.getOrCreateChildWithName (PropertyIds::Parameters, nullptr);
    juce::ValueTree gainParameter (PropertyIds::Parameter);
    gainParameter.setProperty (PropertyIds::ID, "Gain", nullptr);
    gainParameter.setProperty (PropertyIds::Value, 0.5, nullptr);
    parameter.appendChild (gainParameter, nullptr);

    // An empty network gives the reference level, so everything else in the product is in both
    // measurements and cancels out in the ratio.
    const auto before = renderWithPreamp ({});
    const auto after = renderWithPreamp ({ gain });

    // Guards the division below: a silent product, or the -1 of a failed setup, stops the test
    // here.
    ASSERT_GT (before, 1.0e-4f);
    ASSERT_GE (after, 0.0f);
    // With a gain of 0.5 the level should halve, within 0.01. The ratio relies on the rest of the
    // chain being close to linear at this low input level.
    EXPECT_NEAR (after / before, 0.5f, 0.01f);
}
