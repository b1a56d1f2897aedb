// The script master effect: its callbacks, the network it hosts, the channels its routing
// matrix connects, the processBlock road without a network, and its attributes.

#include "support/ModuleHostFixtures.h"
#include "support/ScopedTemporaryHome.h"

#include "scripting/interpreter/SyntaxTreeNodes.h"
#include "processors/effects/EffectProcessorChain.h"
#include "processors/synth/ModulatorSynthChain.h"
#include "scripting/processor/JavascriptMasterEffect.h"
#include "scripting/processor/JavascriptPolyphonicEffect.h"
#include "engine/debug/DebugLogger.h"
#include "support/radedodade/TestNodes.h"

namespace vezu::test
{
namespace
{
namespace rt = radedodade::testing;
namespace PropertyIds = radedodade::PropertyIds;

// The gain sits in a Parameters child with one Parameter entry. With the test factories installed
// it acts as a plain factor, so 0.5 halves a sample. The nested-node test further down installs no
// test factories and gives its gain in decibels instead.
juce::ValueTree makeGain (const juce::String& id, double gain)
{
    auto node = rt::makeNode (id, "core.gain");
    juce::ValueTree p (PropertyIds::Parameter);
    p.setProperty (PropertyIds::ID, "Gain", nullptr);
    p.setProperty (PropertyIds::Value, gain, nullptr);
    node.getOrCreateChildWithName (PropertyIds::Parameters, nullptr).appendChild (p, nullptr);
    return node;
}

// The members are destroyed in reverse order: first the effect, then the host whose controller it
// was given, then the node factories. Keep this order when adding members.
struct ScriptFx : ::testing::Test
{
    rt::ScopedTestFactories factories;
    HeadlessModuleHost mc;
    JavascriptMasterEffect fx{ mc.controller(), "FX" };

    /** Restores the networks as a module state would hold them. */
    void hostNetwork (juce::ValueTree network)
    {
        // A value tree can have only one parent, so the network passed in must not already belong
        // to another state.
        juce::ValueTree state ("Processor"), networks ("Networks");
        networks.appendChild (network, nullptr);
        state.appendChild (networks, nullptr);
        fx.restoreNetworks (state);
        // A failed ASSERT returns from this helper only; the calling test would carry on with a
        // null network.
        ASSERT_NE (fx.getActiveNetwork(), nullptr);
    }

    static juce::AudioBuffer<float> ramp (int numChannels, int numSamples)
    {
        // Each sample is (c + 1) * 0.01 * (i + 1), so sample 10 of channel 1 is 2 * 0.01 * 11 =
        // 0.22. No sample is zero and the channels differ at every index, which makes a swapped,
        // muted or scaled channel visible.
        juce::AudioBuffer<float> b (numChannels, numSamples);

        for (int c = 0; c < numChannels; ++c)
            for (int i = 0; i < numSamples; ++i)
                b.setSample (c, i, (float) (c + 1) * 0.01f * (float) (i + 1));

        return b;
    }
};
} // namespace

TEST_F (ScriptFx, CallbacksAndTheEmptyScriptRoundTrip)
{
    // The order matters: a callback is addressed by its index, and the control callback index
    // below has to point at the last name of this list.
    const juce::StringArray names{ "onInit", "prepareToPlay", "processBlock", "onControl" };
    ASSERT_EQ (fx.getNumSnippets(), 4);

    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (fx.getSnippet (i)->getCallbackName().toString(), names[i]);

    EXPECT_EQ (fx.getControlCallbackIndex(), 3);
    EXPECT_EQ (fx.getMatrix().getNumAllowedConnections(), 16);

    // The state of an effect without a script or network has no "Networks" child.
    const auto state = fx.exportAsValueTree();
    EXPECT_FALSE (state.getChildWithName ("Networks").isValid());
    // The state's text starts with the second callback: an untouched onInit contributes no code of
    // its own to the joined script.
    EXPECT_TRUE (state["Script"].toString().startsWith (" function prepareToPlay(sampleRate, blockSize)"));

    JavascriptMasterEffect copy (mc.controller(), "FX");
    copy.restoreFromValueTree (state);
    // Comparing the XML text covers each property and child at once, and their order as well. The
    // copy has the same id as the fixture's effect, so the id cannot cause a difference.
    EXPECT_EQ (copy.exportAsValueTree().toXmlString(), state.toXmlString());
}

TEST_F (ScriptFx, AThirdRoutedChannelPreparesTheNetworkAgainForThreeChannels)
{
    hostNetwork (rt::makeNetwork ("net", { rt::makeNode ("rec", "core.recorder") }));
    // Four channels on both sides give the matrix room for the connection from 2 to 2 that is
    // added later; the connected count still starts at two.
    fx.getMatrix().setNumSourceChannels (4);
    fx.getMatrix().setNumDestinationChannels (4);
    fx.prepareToPlay (48000.0, 64);

    auto* root = fx.getActiveNetwork()->getRootNode();
    EXPECT_EQ (fx.getNumConnectedChannels(), 2);
    EXPECT_EQ (root->getLastSpecs().numChannels, 2);

    // Nothing calls prepareToPlay after this line. Adding the connection has to prepare the
    // network by itself, with the 48000 Hz kept from the earlier call.
    ASSERT_TRUE (fx.getMatrix().addConnection (2, 2));
    EXPECT_EQ (fx.getNumConnectedChannels(), 3);
    EXPECT_EQ (fx.getActiveNetwork()->getCurrentSpecs().numChannels, 3);
    // The specs are checked on the network and on its root node, as the new channel count must
    // also arrive at the nodes and not stop at the network.
    EXPECT_EQ (root->getLastSpecs().numChannels, 3);
    EXPECT_DOUBLE_EQ (root->getLastSpecs().sampleRate, 48000.0);

    // The three channels go through the network as one block.
    auto* recorder = dynamic_cast<rt::Recorder*> (fx.getActiveNetwork()->getNodeWithId ("rec"));
    ASSERT_NE (recorder, nullptr);
    // The buffer has four channels although only three are connected; the recorder must still see
    // a single block of the full 64 samples.
    auto buffer = ramp (4, 64);
    fx.renderMasterBlock (buffer);
    ASSERT_EQ (recorder->blockSizes.size(), 1u);
    EXPECT_EQ (recorder->blockSizes[0], 64);
}

TEST_F (ScriptFx, BlocksGoThroughTheNetworkForEveryChannelCount)
{
    // One hosted network serves all three rounds, so each round also shows that it can be prepared
    // again for another channel count.
    hostNetwork (rt::makeNetwork ("net", { makeGain ("g", 0.5) }));

    for (const int numConnected : { 1, 2, 3 })
    {
        SCOPED_TRACE (numConnected);
        fx.getMatrix().setNumSourceChannels (4);
        fx.getMatrix().setNumDestinationChannels (4);
        // This drops the default connections in the first round and those of the previous round
        // later, so that exactly numConnected channels are routed.
        fx.getMatrix().clearAllConnections();

        for (int c = 0; c < numConnected; ++c)
            fx.getMatrix().addConnection (c, c);

        fx.prepareToPlay (48000.0, 64);

        auto buffer = ramp (4, 64);
        // Rendering works in place, so the expected values need a second, untouched ramp.
        const auto original = ramp (4, 64);
        fx.renderMasterBlock (buffer);

        // With two connected channels, channel 1 goes from 0.22 to 0.11 at sample 10, while
        // channel 2 keeps its 0.33. Unconnected channels must come out unchanged, not silent.
        for (int c = 0; c < 4; ++c)
            EXPECT_FLOAT_EQ (buffer.getSample (c, 10), original.getSample (c, 10) * (c < numConnected ? 0.5f : 1.0f))
                << c;
    }
}

TEST_F (ScriptFx, WithoutANetworkProcessBlockRunsAndAnEmptyOnePassesTheAudio)
{
    // The block size given here is what the later compilation hands to the script's prepareToPlay,
    // so this call has to come before compileScript.
    fx.prepareToPlay (48000.0, 64);

    auto buffer = ramp (2, 64);
    const auto original = ramp (2, 64);
    fx.renderMasterBlock (buffer);

    // The comparison is exact: an empty processBlock may not even round the samples.
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ (buffer.getSample (1, i), original.getSample (1, i));

    ASSERT_TRUE (
        fx.splitScriptIntoCallbacks ("var blocks = 0; var prepared = 0;\n"
                                     "function prepareToPlay(sampleRate, blockSize) { prepared = blockSize; }\n"
                                     "function processBlock(channels) { blocks += channels.length; }\n"
                                     "function onControl(number, value) {}\n"));
    fx.compileScript();
    ASSERT_TRUE (fx.wasLastCompileOk()) << fx.getLastResult().getErrorMessage();

    // The compilation prepared the module again, which ran the script's prepareToPlay.
    EXPECT_EQ ((int) fx.getScriptEngine()->evaluate ("prepared"), 64);

    // The script adds the number of channels for each call, so one stereo block takes the counter
    // from 0 to 2.
    fx.renderMasterBlock (buffer);
    EXPECT_EQ ((int) fx.getScriptEngine()->evaluate ("blocks"), 2);

    // A network takes over: processBlock is no longer called.
    hostNetwork (rt::makeNetwork ("net", { makeGain ("g", 1.0) }));
    // The network was restored after the last preparation, so it is prepared before it gets a
    // block. If processBlock still ran in the render below, the counter would read 4.
    fx.prepareToPlay (48000.0, 64);
    fx.renderMasterBlock (buffer);
    EXPECT_EQ ((int) fx.getScriptEngine()->evaluate ("blocks"), 2);
}

TEST_F (ScriptFx, AScriptBlockThatStartsInsideTheBufferIsLoggedWithItsStart)
{
    ScopedTemporaryHome home;
    fx.prepareToPlay (48000.0, 64);
    ASSERT_TRUE (fx.splitScriptIntoCallbacks ("function prepareToPlay(sampleRate, blockSize) {}\n"
                                              "var runs = 0; function processBlock(channels) { runs++; }\n"
                                              "function onControl(number, value) {}\n"));
    fx.compileScript();
    ASSERT_TRUE (fx.wasLastCompileOk()) << fx.getLastResult().getErrorMessage();

    auto& logger = mc.host()->getDebugLogger();
    // Logging starts after the compilation, so that the log covers the two ranges rendered below.
    logger.startLogging();

    auto buffer = ramp (2, 64);
    // The two ranges share one buffer of 64 samples: 0 to 15, then 16 to 63. The script runs for
    // both, and the late start leads to a log entry but does not skip the callback.
    fx.processEffectRange (buffer, 0, 16);
    fx.processEffectRange (buffer, 16, 48);
    EXPECT_EQ ((int) fx.getScriptEngine()->evaluate ("runs"), 2);
    EXPECT_TRUE (logger.isLogging());
    // The entries have to be written out before the file is read, or the text could lack the
    // assertion looked for below.
    logger.flush();
    const auto text = logger.getLogFile().loadFileAsString();
    logger.stopLogging();

    // Only the part that did not start at 0.
    EXPECT_EQ (text.indexOf ("### Assertion"), text.lastIndexOf ("### Assertion")) << text;
    // The comparison above would also hold for a log without any assertion, where both searches
    // give -1; this line proves that there is one. The 16.000 is the start of the second range,
    // not its length of 48.
    EXPECT_TRUE (text.contains ("ScriptFXRendering`  \n- AdditionalInfo: **16.000**")) << text;
}

TEST_F (ScriptFx, WithoutTheStandardRenderingEachChannelIsCheckedForBurstsBeforeTheScriptGetsIt)
{
    ScopedTemporaryHome home;
    fx.getMatrix().setNumSourceChannels (4);
    fx.getMatrix().setNumDestinationChannels (4);
    // The script is compiled once for all rounds, which lets its run counter add up across them.
    fx.prepareToPlay (48000.0, 64);
    ASSERT_TRUE (fx.splitScriptIntoCallbacks ("function prepareToPlay(sampleRate, blockSize) {}\n"
                                              "var runs = 0; function processBlock(channels) { runs++; }\n"
                                              "function onControl(number, value) {}\n"));
    fx.compileScript();
    ASSERT_TRUE (fx.wasLastCompileOk()) << fx.getLastResult().getErrorMessage();

    auto& logger = mc.host()->getDebugLogger();

    // Two channels take the standard rendering, which checks nothing here; one and three do.
    for (const int numConnected : { 1, 2, 3 })
    {
        SCOPED_TRACE (numConnected);
        fx.getMatrix().clearAllConnections();

        for (int c = 0; c < numConnected; ++c)
            fx.getMatrix().addConnection (c, c);

        fx.prepareToPlay (48000.0, 64);
        // Each round needs a log text of its own: the location written with one channel would
        // otherwise still be found with two, where none is expected.
        logger.startLogging();

        auto buffer = ramp (4, 64);
        // The click is on channel 0 with one connection and on channel 2 with three. The report
        // names the first ClickLeft and the second ClickRight, so it also shows that the check
        // reaches past the first two channels.
        buffer.setSample (numConnected - 1, 10, 40.0f); // a click far beyond full scale on the last connected channel
        fx.renderMasterBlock (buffer);

        logger.flush();
        const auto text = logger.getLogFile().loadFileAsString();
        logger.stopLogging();

        // Two channels are the exception in both expectations below: neither the location nor a
        // click may be in that log.
        const bool checked = numConnected != 2;
        EXPECT_EQ (text.contains ("- Location: `FX::ScriptFXRendering`"), checked) << text;
        EXPECT_EQ (text.contains (numConnected == 1 ? "### ClickLeft" : "### ClickRight"), checked) << text;
    }

    // One run for each channel count: a click that was found does not keep the block from the
    // script.
    EXPECT_EQ ((int) fx.getScriptEngine()->evaluate ("runs"), 3);
}

TEST_F (ScriptFx, ACallbackIsNamedByItsNameAndShowsNoShareOfTheBlockAfterItRan)
{
    fx.prepareToPlay (48000.0, 64);
    // The loop of 2000 sines makes the run long enough that a measured time could hardly be
    // exactly zero.
    ASSERT_TRUE (fx.splitScriptIntoCallbacks ("var sum = 0;\n"
                                              "function prepareToPlay(sampleRate, blockSize) {}\n"
                                              "function processBlock(channels)\n"
                                              "{ for (i = 0; i < 2000; i++) sum += Math.sin(i); }\n"
                                              "function onControl(number, value) {}\n"));
    fx.compileScript();
    ASSERT_TRUE (fx.wasLastCompileOk()) << fx.getLastResult().getErrorMessage();

    // The callback object is looked up after the compilation, in the root object of the engine
    // that ran the script.
    auto* callback = fx.getScriptEngine()->getRootObject()->getSpecialData().findCallback ("processBlock");
    ASSERT_NE (callback, nullptr);
    EXPECT_EQ (callback->getDebugValue(), "0.00%");
    EXPECT_EQ (callback->getObjectTypeName().toString(), "processBlock");
    EXPECT_EQ (callback->getDebugName(), "processBlock()");
    EXPECT_EQ (callback->getDebugDataType(), "Callback");

    // Runs are not timed on the audio thread: the share stays zero.
    auto buffer = ramp (2, 64);
    fx.renderMasterBlock (buffer);
    EXPECT_EQ (callback->getDebugValue(), "0.00%");
    // The text above has two decimals and would hide a tiny share, so the raw time is compared
    // with exactly zero as well.
    EXPECT_EQ (callback->lastExecutionTime, 0.0);
}

TEST_F (ScriptFx, ANetworkThatKeepsItsControlsLeavesTheAttributesToTheInterface)
{
    // The interface gets one control and the network two parameters. The differing names and
    // counts show which of the two answers a call.
    ASSERT_TRUE (fx.splitScriptIntoCallbacks ("var k = Content.addKnob(\"Knob1\", 0, 0);\n"
                                              "function prepareToPlay(sampleRate, blockSize) {}\n"
                                              "function processBlock(channels) {}\n"
                                              "function onControl(number, value) {}\n"));
    fx.compileScript();

    auto network = rt::makeNetwork ("net", { makeGain ("g", 1.0) });
    // The first child of the network tree is its root node. Value trees are shared handles, so the
    // parameters added through root below end up in network too.
    auto root = network.getChild (0);
    auto parameters = root.getOrCreateChildWithName (PropertyIds::Parameters, nullptr);

    for (auto* id : { "A", "B" })
    {
        juce::ValueTree p (PropertyIds::Parameter);
        p.setProperty (PropertyIds::ID, id, nullptr);
        p.setProperty (PropertyIds::Value, 0.0, nullptr);
        parameters.appendChild (p, nullptr);
    }

    hostNetwork (network);
    fx.getActiveNetwork()->setForwardControlsToParameters (false);
    // The network's parameter A stays at 0.0, so an attribute of 0.3 can only come from the knob.
    fx.getContent()->getComponentByIndex (0)->setValue (0.3);

    EXPECT_FLOAT_EQ (fx.getAttribute (0), 0.3f);
    EXPECT_EQ (fx.getIdentifierForParameterIndex (0).toString(), "Knob1");
    // Only the value and the name of an index follow the interface while forwarding is off. The
    // parameter count and the lookup by name still answer from the network, with A at 0 and B at
    // 1.
    EXPECT_EQ (fx.getNumParameters(), 2);
    EXPECT_EQ (fx.getParameterIndexForIdentifier ("B"), 1);

    // Forwarding makes the network's parameters the attributes.
    fx.getActiveNetwork()->setForwardControlsToParameters (true);
    EXPECT_EQ (fx.getIdentifierForParameterIndex (1).toString(), "B");
}

TEST_F (ScriptFx, TheNetworkGetsTheBlocksEventsAndOffersItsModulationHost)
{
    hostNetwork (rt::makeNetwork ("net", { rt::makeNode ("rec", "core.recorder") }));
    fx.prepareToPlay (48000.0, 64);
    auto* recorder = dynamic_cast<rt::Recorder*> (fx.getActiveNetwork()->getNodeWithId ("rec"));
    ASSERT_NE (recorder, nullptr);

    VezuEventList events;
    VezuEvent on (VezuEvent::Type::NoteOn, 60, 100, 1), cc (VezuEvent::Type::Controller, 1, 64, 1);
    // The timestamps are positions inside the block of 64, and the recorder has to get them
    // unchanged and in this order.
    on.setTimeStamp (3);
    cc.setTimeStamp (40);
    events.addEvent (on);
    events.addEvent (cc);
    // The effect gets the list by pointer, so the list has to stay alive while the range below is
    // processed.
    fx.setSharedBuffers (nullptr, &events);

    auto buffer = ramp (2, 64);
    fx.processEffectRange (buffer, 0, 64);
    ASSERT_EQ (recorder->events.size(), 2u);
    EXPECT_EQ (recorder->events[0].timestamp, 3);
    EXPECT_EQ (recorder->events[1].timestamp, 40);

    // No parameter is driven by a modulation chain: no knob query, and one runtime offer.
    EXPECT_EQ (fx.getChainOutputQuery (0), nullptr);
    // Only offers with this type and hash are counted, so connections of another kind do not
    // disturb the result, while a second matching one would.
    int offers = 0;
    fx.connectRuntimeTargets ([&] (bool, const runtime_target::connection& c)
                              { offers += c.getType() == 5 && c.getHash() == 5000 ? 1 : 0; },
                              true);
    EXPECT_EQ (offers, 1);
}

TEST_F (ScriptFx, TheEndOfAFadeToBypassedAndSwitchingTheEffectBackOnResetTheNetwork)
{
    hostNetwork (rt::makeNetwork ("net", { rt::makeNode ("rec", "core.recorder") }));
    fx.prepareToPlay (48000.0, 64);
    auto* recorder = dynamic_cast<rt::Recorder*> (fx.getActiveNetwork()->getNodeWithId ("rec"));
    ASSERT_NE (recorder, nullptr);
    // Preparing may already have reset the node, so the checks below count from here and not from
    // zero.
    const auto resets = recorder->numResets;

    // The fade only moves on while blocks are rendered. The limit of 1000 blocks ends the loop if
    // the state is never reached, and the result then is false.
    auto renderUntil = [&] (int state)
    {
        for (int i = 0; i < 1000 && fx.getSoftBypassState() != state; ++i)
        {
            auto buffer = ramp (2, 64);
            fx.renderMasterBlock (buffer);
        }

        return fx.getSoftBypassState() == state;
    };

    fx.setBypassed (true);
    // Switching off only starts the fade; the network still has to sound during it, so nothing is
    // reset yet.
    EXPECT_EQ (recorder->numResets, resets);
    ASSERT_TRUE (renderUntil (MasterEffectProcessor::Bypassed));
    const auto stopped = recorder->numResets;
    EXPECT_EQ (stopped, resets + 1) << "the fade to bypassed ended";
    fx.setBypassed (false);
    // Switching back on resets at once, before any block is rendered. With the reset at the end of
    // the fade that makes two.
    EXPECT_EQ (recorder->numResets, stopped + 1);
    ASSERT_TRUE (renderUntil (MasterEffectProcessor::Active));

    // Already on, as a restore sets every switch again, or still fading out: the network keeps
    // what it holds.
    fx.setBypassed (false);
    fx.setBypassed (true);
    // One block starts the fade without ending it; a finished fade would have added a reset and
    // failed the last check.
    auto buffer = ramp (2, 64);
    fx.renderMasterBlock (buffer);
    fx.setBypassed (false);
    EXPECT_EQ (recorder->numResets, stopped + 1);
}

TEST_F (ScriptFx, ABlockAfterAContainerWasPreparedAgainFadesInsteadOfStepping)
{
    // The recorder counts the blocks that the network really processed, which tells a block faded
    // out by the effect from one that was played.
    hostNetwork (rt::makeNetwork ("net", { makeGain ("g", 0.5), rt::makeNode ("rec", "core.recorder") }));
    fx.prepareToPlay (48000.0, 64);
    auto* recorder = dynamic_cast<rt::Recorder*> (fx.getActiveNetwork()->getNodeWithId ("rec"));
    auto* root = dynamic_cast<radedodade::NodeContainer*> (fx.getActiveNetwork()->getRootNode());
    ASSERT_NE (recorder, nullptr);
    ASSERT_NE (root, nullptr);

    auto buffer = ramp (2, 64);
    fx.renderMasterBlock (buffer);
    ASSERT_EQ (recorder->blockSizes.size(), 1u);
    // This is 0.01 * 64 * 0.5 = 0.32, the level that the next output has to continue from.
    const auto last = buffer.getSample (0, 63);

    // A rebuild between two blocks (an oversampling switch) cleared what the nodes held.
    root->prepareAgain();
    // The buffer holds the last output after a render, so each block starts from a fresh ramp.
    buffer = ramp (2, 64);
    fx.renderMasterBlock (buffer);
    EXPECT_EQ (recorder->blockSizes.size(), 1u) << "the block after the rebuild fades out";
    // The faded block starts within 0.016 of the 0.32 and ends within 0.016 of silence. Played
    // normally, its first sample would be 0.01 * 0.5 = 0.005, an audible step.
    EXPECT_NEAR (buffer.getSample (0, 0), last, std::abs (last) * 0.05f);
    EXPECT_NEAR (buffer.getSample (0, 63), 0.0f, std::abs (last) * 0.05f);

    buffer = ramp (2, 64);
    fx.renderMasterBlock (buffer);
    EXPECT_EQ (recorder->blockSizes.size(), 2u) << "then the network plays again";

    // The host's own prepare comes with its own fade: the next block plays.
    fx.prepareToPlay (48000.0, 64);
    buffer = ramp (2, 64);
    fx.renderMasterBlock (buffer);
    EXPECT_EQ (recorder->blockSizes.size(), 3u);
}

} // namespace vezu::test

namespace vezu::test
{
namespace
{

// Here the script builds the network itself and calls it from its own function. The hosted
// processBlock stays empty, so only run() changes the two buffers.
TEST (ScriptFxNetworkScript, AChainBuiltFromNestedNodesHalvesABufferThroughProcessBlock)
{
    HeadlessModuleHost mc;
    JavascriptMasterEffect fx{ mc.controller(), "FX" };

    // A gain of -6.0206 dB is a factor of 10^(-6.0206 / 20), about 0.5. Smoothing is set to 0 so
    // that the first sample already has the final gain; the check of left[0] relies on that.
    ASSERT_TRUE (fx.splitScriptIntoCallbacks (
        "const var n = Engine.createDspNetwork(\"fx\");\n"
        "const var chain = n.createFromJSON({ \"FactoryPath\": \"container.chain\", \"ID\": \"chain\",\n"
        "    \"Nodes\": [ { \"FactoryPath\": \"core.gain\", \"ID\": \"half\" } ] }, n);\n"
        "const var set = n.setParameterDataFromJSON({ \"half.Gain\": -6.0206, \"half.Smoothing\": 0 });\n"
        "const var left = Buffer.create(200);\n"
        "const var right = Buffer.create(200);\n"
        "function run() { for (i = 0; i < 200; i++) { left[i] = 1.0; right[i] = -1.0; }\n"
        "                 n.processBlock([left, right]); }\n"
        "function prepareToPlay(sampleRate, blockSize) { n.prepareToPlay(sampleRate, blockSize); }\n"
        "function processBlock(channels) {}\n"
        "function onControl(number, value) {}\n"));
    fx.compileScript();
    ASSERT_TRUE (fx.wasLastCompileOk()) << fx.getLastResult().getErrorMessage();

    auto* engine = fx.getScriptEngine();
    // The script keeps the result of setting the parameters, so an unknown node or parameter name
    // shows here and not only as a wrong level.
    EXPECT_TRUE ((bool) engine->evaluate ("set"));
    EXPECT_EQ ((int) engine->evaluate ("chain.getChildNodes(false).length"), 1);

    auto* network = fx.getActiveNetwork();
    ASSERT_NE (network, nullptr);
    auto* half = network->getNodeWithId ("half");
    ASSERT_NE (half, nullptr);
    EXPECT_DOUBLE_EQ (half->getParameterFromName ("Gain")->getValue(), -6.0206);
    // The node must sit below the chain and not directly in the network, even though it is found
    // there by its id.
    EXPECT_EQ (half->getParentNode(), network->getNodeWithId ("chain"));

    // The module's preparation gives the network its channels; the blocks are shorter than
    // the buffers.
    fx.prepareToPlay (44100.0, 64);
    engine->evaluate ("run()");

    // With 200 samples and blocks of 64, indexes 63 and 64 lie on both sides of the first block
    // border and 199 lies in the last, shorter part of 8. The right channel gives -0.5, hence the
    // absolute value.
    for (auto* sample : { "left[0]", "left[63]", "left[64]", "left[199]", "right[0]", "right[199]" })
        EXPECT_NEAR (std::abs ((double) engine->evaluate (sample)), 0.5, 1.0e-5) << sample;
}

TEST (ScriptFxFlags, BothScriptEffectsTakeTheirTailAndSilenceFlagsFromTheNetworkAndOnlyThePolyphonicOneSuspendsWithout)
{
    rt::ScopedTestFactories factories;
    HeadlessModuleHost mc;
    JavascriptMasterEffect master (mc.controller(), "Master");
    JavascriptPolyphonicEffect poly (mc.controller(), "Poly", 4);

    // Both references name the same object, once as the script that gets the network and once as
    // the effect that is asked for its flags.
    struct Case
    {
        const char* name;
        JavascriptProcessor& script;
        EffectProcessor& effect;
        bool suspendsWithoutNetwork;
    };

    const Case cases[] = { { "ScriptFX", master, master, false }, { "PolyScriptFX", poly, poly, true } };

    for (const auto& c : cases)
    {
        c.effect.prepareToPlay (48000.0, 64);
        EXPECT_FALSE (c.effect.hasTail()) << c.name << " without a network";
        EXPECT_EQ (c.effect.isSuspendableOnSilence(), c.suspendsWithoutNetwork) << c.name << " without a network";

        // The two flags always get opposite values, so reading one in place of the other would
        // fail in both rounds.
        for (const bool suspends : { true, false })
        {
            // The tree of the previous round already belongs to that round's state, so each round
            // builds a new network.
            auto network = rt::makeNetwork ("net", { makeGain ("g", 1.0) });
            network.setProperty (PropertyIds::SuspendOnSilence, suspends, nullptr);
            network.setProperty (PropertyIds::HasTail, !suspends, nullptr);

            juce::ValueTree state ("Processor"), networks ("Networks");
            networks.appendChild (network, nullptr);
            state.appendChild (networks, nullptr);
            c.script.restoreNetworks (state);
            c.effect.prepareToPlay (48000.0, 64);

            EXPECT_EQ (c.effect.isSuspendableOnSilence(), suspends) << c.name;
            EXPECT_EQ (c.effect.hasTail(), !suspends) << c.name;
        }
    }
}

TEST (ScriptFxTeardown, ReleasingTheScriptResourcesDeletesTheEngineAndLetsTheContentGo)
{
    rt::ScopedTestFactories factories;
    HeadlessModuleHost mc;
    JavascriptMasterEffect fx (mc.controller(), "FX");
    ASSERT_TRUE (fx.splitScriptIntoCallbacks ("Content.addButton(\"b\", 0, 0);\n"
                                              "function prepareToPlay(sampleRate, blockSize) {}\n"
                                              "function processBlock(channels) {}\n"
                                              "function onControl(number, value) {}\n"));
    fx.compileScript();
    ASSERT_TRUE (fx.wasLastCompileOk()) << fx.getLastResult().getErrorMessage();

    // The counted pointer keeps the content alive after the effect has let it go; without it the
    // last check would have no object to ask.
    const ScriptingApi::Content::Ptr shown (fx.getContent()); // as a view on screen would hold it
    ASSERT_EQ (shown->getNumComponents(), 1);

    fx.releaseScriptResources();
    EXPECT_EQ (fx.getScriptEngine(), nullptr);
    EXPECT_EQ (fx.getContent(), nullptr);
    // The content outlives the release, but it must be empty by then, so that a view still holding
    // it finds no component of the deleted engine.
    EXPECT_EQ (shown->getNumComponents(), 0) << "the components went with the script objects";
}

TEST (ScriptFxInAChain, AScriptEffectAddedToAnEffectChainCompilesItsScript)
{
    RootChainHost mc;
    auto& handler = *mc.root().getEffectChain()->getHandler();

    struct Case
    {
        const char* name;
        JavascriptProcessor* script;
        Processor* processor;
    };

    // The effects are allocated with new and never deleted here, as the chain takes them over when
    // they are added.
    auto* master = new JavascriptMasterEffect (mc.controller(), "Master");
    auto* poly = new JavascriptPolyphonicEffect (mc.controller(), "Poly", 4);
    const Case cases[] = { { "ScriptFX", master, master }, { "PolyScriptFX", poly, poly } };

    for (const auto& c : cases)
    {
        ASSERT_TRUE (c.script->splitScriptIntoCallbacks ("var ready = 42;\n"
                                                         "function prepareToPlay(sampleRate, blockSize) {}\n"
                                                         "function processBlock(channels) {}\n"
                                                         "function onControl(number, value) {}\n"))
            << c.name;
        // Splitting only stores the text. The variable does not exist before a compilation, so any
        // value but 42 is right here.
        EXPECT_NE ((int) c.script->getScriptEngine()->evaluate ("ready"), 42) << c.name;

        // Nothing in this test calls compileScript; adding the effect to the chain has to do it.
        handler.add (c.processor, nullptr);

        // The engine is asked for again and not kept from before, as the compilation may have
        // replaced it.
        ASSERT_NE (c.script->getScriptEngine(), nullptr) << c.name;
        EXPECT_TRUE (c.script->wasLastCompileOk()) << c.name << c.script->getLastResult().getErrorMessage();
        EXPECT_EQ ((int) c.script->getScriptEngine()->evaluate ("ready"), 42) << c.name;
    }
}

} // namespace
} // namespace vezu::test
