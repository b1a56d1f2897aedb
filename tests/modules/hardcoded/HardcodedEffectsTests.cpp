/*
 * Runs the hardcoded master and polyphonic effect modules with small networks compiled into the
 * test. TestLibrary wraps the node types as named entries, and ScopedTestLibrary installs it as
 * the project's library, which the fixture does before it builds its host. A module then loads a
 * network by name with setEffect, and the tests render constant blocks through renderMasterBlock
 * or renderVoice and compare samples with gains worked out by hand. Change and error messages
 * arrive later, so Broadcasts has to be pumped before they are read.
 */
#include "modules/hardcoded/HardcodedEffects.h"

#include "processors/effects/EffectProcessorChain.h"
#include "processors/factory/FactoryTypes.h"
#include "processors/factory/ProcessorCreators.h"
#include "radedodade/core/NetworkError.h"
#include "runtime/containers/FilterDataObject.h"
#include "runtime/converters/ValueToTextConverter.h"
#include "support/AllocationCounter.h"
#include "support/ModuleHostFixtures.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <thread>

namespace vezu
{
namespace
{

using radedodade::OpaqueNode;
using radedodade::ParameterRange;

/** A compiled gain: "Gain +/-" in dB (default -6.0206, half the amplitude) and a "Freq" that
    does nothing. Any channel count. */
template <int NV> struct GainNode
{
    static constexpr int NumVoices = NV;
    static juce::Identifier getNodeTypeId() { return "gain"; }

    // The specs are kept because process needs their voice index to tell which voice it is
    // rendering.
    void prepare (radedodade::PrepareSpecs s) { specs = s; }
    void reset() {}

    void process (radedodade::ProcessDataDyn& d)
    {
        // The polyphonic form scales each voice by its index + 1 on top of the gain.
        auto g = (float) gain;

        // Outside a voice the index can be negative; jmax then treats it as voice 0 and the factor
        // stays 1. Voice 3 at the default gain gets 0.5 x 4 = 2, so an input of 0.5 comes out as
        // 1.
        if constexpr (NV > 1)
            if (specs.voiceIndex != nullptr)
                g *= (float) (juce::jmax (0, specs.voiceIndex->getVoiceIndex()) + 1);

        // The loop follows the block's channel count, so the same node serves the two-channel
        // "gain" and the four-channel "gain4".
        for (int c = 0; c < d.numChannels; ++c)
            juce::FloatVectorOperations::multiply (d.channels[c], g, d.numSamples);
    }

    void handleVezuEvent (VezuEvent&) { ++numEvents; }

    // With -100 dB as the floor, the bottom of the parameter's range is a gain of exactly 0, not
    // just a very small one.
    void setGain (double dB) { gain = juce::Decibels::decibelsToGain (dB, -100.0); }
    void setFreq (double) {}

    void createParameters (radedodade::ParameterDataList& list)
    {
        // The setter is bound to this instance. The default of -6.0206 dB is a factor of 0.5,
        // which the expected samples below build on.
        list.add (radedodade::createParameterData<&GainNode::setGain> (*this, 0, "Gain +/-",
                                                                       ParameterRange (-100.0, 0.0), -6.0206));
        list.add (radedodade::createParameterData<&GainNode::setFreq> (*this, 1, "Freq", ParameterRange (20.0, 20000.0),
                                                                       1000.0));
    }

    radedodade::PrepareSpecs specs;
    double gain = 1.0;
    int numEvents = 0;
};

/** The gain with its range inverted: the knob runs from 0 dB down to -100 dB. */
struct InvertedGainNode : public GainNode<1>
{
    static juce::Identifier getNodeTypeId() { return "invertedgain"; }

    void createParameters (radedodade::ParameterDataList& list)
    {
        // The setter belongs to GainNode<1>, hence the cast to the base. The range has the same
        // ends as the plain gain's; the last argument inverts it.
        list.add (radedodade::createParameterData<&GainNode<1>::setGain> (
            static_cast<GainNode<1>&> (*this), 0, "Gain +/-", ParameterRange (-100.0, 0.0, 0.0, 1.0, true), -6.0206));
    }
};

/** A gain that glides to each new value over a second ("Gain" in dB, default 0); a reset puts
    it at its target. */
struct GlidingGainNode
{
    static juce::Identifier getNodeTypeId() { return "glidinggain"; }

    // The glide takes one second, or 44100 samples at the tests' rate, so a new value is far from
    // reached within a block of 512.
    void prepare (radedodade::PrepareSpecs s) { gain.reset (s.sampleRate, 1.0); }
    void reset() { gain.setCurrentAndTargetValue (gain.getTargetValue()); }

    void process (radedodade::ProcessDataDyn& d)
    {
        for (int i = 0; i < d.numSamples; ++i)
        {
            // The next value is taken once per sample and shared by the channels. Taken inside the
            // channel loop, a stereo block would glide twice as fast and differ between left and
            // right.
            const auto g = gain.getNextValue();

            for (int c = 0; c < d.numChannels; ++c)
                d.channels[c][i] *= g;
        }
    }

    // Sets the target alone; the current value follows in process or jumps there in reset.
    void setGain (double dB) { gain.setTargetValue ((float) juce::Decibels::decibelsToGain (dB, -100.0)); }

    void createParameters (radedodade::ParameterDataList& list)
    {
        list.add (radedodade::createParameterData<&GlidingGainNode::setGain> (*this, 0, "Gain",
                                                                              ParameterRange (-100.0, 0.0), 0.0));
    }

    juce::SmoothedValue<float> gain{ 1.0f };
};

/** A node whose prepare always fails. */
struct FailingNode
{
    static juce::Identifier getNodeTypeId() { return "failing"; }
    void prepare (radedodade::PrepareSpecs)
    {
        radedodade::Error::throwError (radedodade::Error::ChannelMismatch, 2, 1);
    }
    // Silences the block, so a sample that keeps its value proves that process was not called.
    void process (radedodade::ProcessDataDyn& d)
    {
        for (int c = 0; c < d.numChannels; ++c)
            juce::FloatVectorOperations::clear (d.channels[c], d.numSamples);
    }
};

/** Entries: "gain" (stereo, two tables, mono and poly forms), "gain4" (four channels, one
    table), "glidinggain" (stereo), "modgain" (stereo, "Gain +/-" driven by modulation slot 0), "invmodgain" (the same
    with the gain's range inverted), "failing", "sampled"
    (stereo, one audio file), and
    "script_fx1", a network carried as data that builds no node, and "tailless" (poly only, a
    network without a tail). */
struct TestLibrary : public radedodade::dll::StaticLibraryHostFactory
{
    // With empty set, the library exists but has no entries, which a module treats differently
    // from a name that a filled library lacks.
    explicit TestLibrary (bool empty = false)
    {
        if (empty)
            return;

        Entry gain;
        gain.id = "gain";
        // An entry holds functions that build the node into an OpaqueNode. An entry may fill the
        // monophonic form, the polyphonic one or both.
        gain.monophonic = [] (OpaqueNode* o) { withChannels<GainNode<1>> (o, 2); };
        gain.polyphonic = [] (OpaqueNode* o)
        {
            withChannels<GainNode<256>> (o, 2);
            // Lets a voice be suspended after long silence, which the test of the suspended voice
            // relies on.
            o->suspendOnSilence = true;
        };
        gain.numDataObjects[0] = 2;
        addEntry (gain);

        Entry gain4;
        gain4.id = "gain4";
        gain4.monophonic = [] (OpaqueNode* o) { withChannels<GainNode<1>> (o, 4); };
        gain4.numDataObjects[0] = 1;
        addEntry (gain4);

        Entry modgain;
        modgain.id = "modgain";
        modgain.monophonic = [] (OpaqueNode* o)
        {
            withChannels<GainNode<1>> (o, 2);
            // These two calls fill the network's modulation record, from which the module sets up
            // its chain 0. The second parameter has no entry, so its chain stays bypassed.
            o->modProperties.registerParameter (0, 2);
            o->modProperties.setConnected (0, true);
        };
        addEntry (modgain);

        Entry invmodgain;
        invmodgain.id = "invmodgain";
        invmodgain.monophonic = [] (OpaqueNode* o)
        {
            withChannels<InvertedGainNode> (o, 2);
            o->modProperties.registerParameter (0, 2);
            o->modProperties.setConnected (0, true);
        };
        addEntry (invmodgain);

        Entry gliding;
        gliding.id = "glidinggain";
        gliding.monophonic = [] (OpaqueNode* o) { withChannels<GlidingGainNode> (o, 2); };
        addEntry (gliding);

        Entry failing;
        failing.id = "failing";
        failing.monophonic = [] (OpaqueNode* o) { withChannels<FailingNode> (o, 2); };
        addEntry (failing);

        Entry sampled;
        sampled.id = "sampled";
        sampled.monophonic = [] (OpaqueNode* o) { withChannels<GainNode<1>> (o, 2); };
        sampled.numDataObjects[(int) diza::ExternalData::DataType::AudioFile] = 1;
        addEntry (sampled);

        // Neither build function is set; the entry has a name and data only, so a module can find
        // it but has nothing to create.
        Entry data;
        data.id = "script_fx1";
        data.networkData = "data";
        addEntry (data);

        Entry tailless;
        tailless.id = "tailless";
        tailless.polyphonic = [] (OpaqueNode* o)
        {
            withChannels<GainNode<256>> (o, 2);
            // Without a tail, the polyphonic module does not take over the end of its voices, as
            // the last of the polyphonic tests checks.
            o->hasTail = false;
        };
        addEntry (tailless);
    }

    // The node is created first, because its parameter list exists only then and the count is read
    // from it. The channel count set here is what the module compares with its routing.
    template <class T> static void withChannels (OpaqueNode* o, int numChannels)
    {
        o->create<T>();
        o->numChannels = numChannels;
        o->numParameters = o->getParameterList().size();
    }
};

/** Installs the test library as the project's for the test's lifetime. */
struct ScopedTestLibrary
{
    explicit ScopedTestLibrary (bool empty = false)
    {
        // The flag is captured by value, as the creator is called after this constructor has
        // returned. Installing replaces the creator that was there.
        radedodade::dll::setProjectLibraryCreator ([empty] { return std::make_unique<TestLibrary> (empty); });
    }

    // Leaves no creator installed, so the test library does not reach a later test. Scopes do not
    // stack: the end of an inner one does not bring back the outer one.
    ~ScopedTestLibrary() { radedodade::dll::setProjectLibraryCreator ({}); }
};

/** The last values of an effect's broadcasters. */
struct Broadcasts
{
    explicit Broadcasts (HardcodedSwappableEffect& fx)
    {
        // A change is kept as one string, such as "gain|1|1", so that a table row can state it
        // whole.
        fx.effectChangeBroadcaster.addListener (
            this,
            [] (Broadcasts& b, juce::String name, int slots, bool params)
            { b.changes.add (name + "|" + juce::String (slots) + "|" + (params ? "1" : "0")); },
            false);
        fx.errorBroadcaster.addListener (
            this, [] (Broadcasts& b, juce::String message) { b.errors.add (message); }, false);
    }

    // The broadcasters deliver at the ticks of the shared updater.
    void pump() { EXPECT_TRUE (vezu::test::pumpSharedTicks()); }

    juce::StringArray changes, errors;

    JUCE_DECLARE_WEAK_REFERENCEABLE (Broadcasts)
};

juce::StringArray attributeIds (const Processor& p)
{
    juce::StringArray ids;

    for (int i = 0; i < p.getNumParameters(); ++i)
        ids.add (p.getIdentifierForParameterIndex (i).toString());

    return ids;
}

// A constant signal makes the sample index unimportant: with a steady gain, an output divided by
// 0.5 is the gain wherever it is read.
juce::AudioSampleBuffer makeSignal (int numChannels, int numSamples, float value = 0.5f)
{
    juce::AudioSampleBuffer b (numChannels, numSamples);

    for (int c = 0; c < numChannels; ++c)
        juce::FloatVectorOperations::fill (b.getWritePointer (c), value, numSamples);

    return b;
}

class HardcodedEffectsTest : public ::testing::Test
{
protected:
    // The module is prepared before a network is loaded, so setEffect has a sample rate and block
    // size to prepare the network with. It stands in no chain, and the test owns it.
    std::unique_ptr<HardcodedMasterFX> makeMaster (const juce::String& id = "fx")
    {
        auto fx = std::make_unique<HardcodedMasterFX> (mc.controller(), id);
        fx->prepareToPlay (44100.0, 512);
        return fx;
    }

    // Declared before the host, so the library is installed when the host is built and removed
    // after the host has gone.
    ScopedTestLibrary library;
    test::BareModuleHost mc;
};

TEST_F (HardcodedEffectsTest, LoadingSwappingAndClearingFollowTheLibrary)
{
    struct Case
    {
        const char* action; // "set NAME", "clear", "swap"
        bool expectedResult;
        const char* expectedName;
        const char* expectedIds;
        int expectedTables;
        const char* expectedBroadcast; // last effect-change broadcast, "" for none
    };

    // The rows share one module and build on each other. Loading the network already in place
    // succeeds without a broadcast. After a failed load or a clear the name is gone, but the
    // parameter ids and the tables of the last network remain. "gain4" asks for one table, yet the
    // module keeps the two it has.
    const Case cases[] = {
        { "set No network", true, "No network", "", 0, "" },
        { "set gain", true, "gain", "Gain +/-,Freq", 2, "gain|1|1" },
        { "set gain", true, "gain", "Gain +/-,Freq", 2, "" },
        { "set gain4", true, "gain4", "Gain +/-,Freq", 2, "gain4|1|1" },
        { "set unlisted", false, "", "Gain +/-,Freq", 2, "|1|0" },
        { "set gain", true, "gain", "Gain +/-,Freq", 2, "gain|0|1" },
        { "swap", true, "gain4", "Gain +/-,Freq", 2, "gain4|1|1" },
        { "clear", false, "", "Gain +/-,Freq", 2, "|1|0" },
    };

    auto fx = makeMaster();
    auto other = makeMaster ("other");
    ASSERT_TRUE (other->setEffect ("gain4", false));

    Broadcasts b (*fx);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.action);
        // Emptied for each row, so that the last broadcast read below belongs to this action and
        // not to an earlier one.
        b.changes.clear();
        const juce::String action (c.action);

        bool result = false;

        if (action.startsWith ("set "))
            result = fx->setEffect (action.fromFirstOccurrenceOf ("set ", false, false), false);
        else if (action == "swap")
            result = fx->swap (other.get());
        else
        {
            // clearEffect has no result to compare, so the row checks that no node is left.
            fx->clearEffect();
            result = fx->hasNode();
        }

        b.pump();
        EXPECT_EQ (result, c.expectedResult);
        EXPECT_EQ (fx->getCurrentEffectId(), c.expectedName);
        EXPECT_EQ (attributeIds (*fx).joinIntoString (","), c.expectedIds);
        EXPECT_EQ (fx->getNumDataObjects (diza::ExternalData::DataType::Table), c.expectedTables);
        EXPECT_EQ (b.changes.isEmpty() ? juce::String() : b.changes[b.changes.size() - 1], c.expectedBroadcast);
    }

    // After the swap the other module has the network it was given.
    EXPECT_EQ (other->getCurrentEffectId(), "gain");
    EXPECT_TRUE (other->hasNode());
    // The list gives the entries in the order they were added, including those this module cannot
    // build, such as "script_fx1".
    EXPECT_EQ (other->getModuleList().joinIntoString (","),
               "gain,gain4,modgain,invmodgain,glidinggain,failing,sampled,script_fx1,tailless");

    // A polyphonic module swaps with no master effect.
    HardcodedPolyphonicFX poly (mc.controller(), "poly", 4);
    // Refused because the other module is no master effect, although both take networks from the
    // same library.
    EXPECT_FALSE (fx->swap (&poly));
}

// Loading a network drops the module's links to filters that have gone (those of a deleted or
// swapped-out network), so its filter graphs stop drawing them.
TEST_F (HardcodedEffectsTest, LoadingANetworkDropsTheFiltersThatHaveGone)
{
    struct Filter : public FilterDataObject::Broadcaster
    {
        FilterDataObject::CoefficientRecord getDisplayCoefficients() const override { return {}; }
    };

    auto fx = makeMaster();
    Filter kept;
    auto* filters = fx->getFilterData (0);
    ASSERT_NE (filters, nullptr);

    // Held by a pointer so that the test can delete this filter while the module still links to
    // it.
    auto gone = std::make_unique<Filter>();
    ASSERT_TRUE (filters->addFilter (gone.get()));
    ASSERT_TRUE (filters->addFilter (&kept));
    gone.reset();
    // Deleting a filter does not shorten the list; the dead link stays until the next load.
    ASSERT_EQ (filters->getNumFilters(), 2);

    ASSERT_TRUE (fx->setEffect ("gain", false));
    EXPECT_EQ (filters->getNumFilters(), 1);
    // The kept filter was second and moves up to index 0 when the dead link before it is removed.
    EXPECT_EQ (filters->indexOf (&kept), 0);
}

TEST_F (HardcodedEffectsTest, AnEmptyLibraryKeepsTheNameAndSendsNothing)
{
    // Replaces the fixture's library and has to come before the module is made, so that the module
    // meets the empty one.
    ScopedTestLibrary empty (true);
    auto fx = makeMaster();
    Broadcasts b (*fx);

    EXPECT_FALSE (fx->setEffect ("gain", false));
    b.pump();
    // A filled library that lacks a name clears the module's name; an empty one leaves the
    // requested name standing, so it is still there to be saved.
    EXPECT_EQ (fx->getCurrentEffectId(), "gain");
    EXPECT_TRUE (b.changes.isEmpty());
    EXPECT_TRUE (fx->getModuleList().isEmpty());
}

TEST_F (HardcodedEffectsTest, ANetworkCarriedAsDataLoadsNothingAndSaysWhy)
{
    auto fx = makeMaster();
    Broadcasts b (*fx);
    // A working network is loaded first, so the checks below also show that the failed load
    // removes it.
    ASSERT_TRUE (fx->setEffect ("gain", false));

    EXPECT_FALSE (fx->setEffect ("script_fx1", false));
    b.pump();
    EXPECT_FALSE (fx->hasNode());
    EXPECT_EQ (fx->getNumDataSlots(), 0);
    ASSERT_FALSE (b.errors.isEmpty());
    // The message has to name the network, so that a user can tell which one could not be loaded.
    EXPECT_TRUE (b.errors.joinIntoString ("\n").contains ("script_fx1"));

    // The audio passes untouched.
    auto signal = makeSignal (2, 512);
    fx->renderMasterBlock (signal);
    EXPECT_FLOAT_EQ (signal.getSample (0, 100), 0.5f);
}

TEST_F (HardcodedEffectsTest, TheCompiledGainHalvesTheSignalAndStillDoesAfterAStateRoundTrip)
{
    auto fx = makeMaster();
    ASSERT_TRUE (fx->setEffect ("gain", false));

    // Every parameter starts at its default, in the module and in the network.
    EXPECT_NEAR (fx->getAttribute (0), -6.0206f, 1e-4f);
    EXPECT_NEAR (fx->getAttribute (1), 1000.0f, 1e-3f);

    auto signal = makeSignal (2, 512);
    fx->renderMasterBlock (signal);
    // 0.5 x 10^(-6.0206 / 20) = 0.25. It holds from the first block, so the default reached the
    // network during the load, without a ramp.
    EXPECT_NEAR (signal.getSample (0, 200), 0.25f, 1e-4f);
    EXPECT_NEAR (signal.getSample (1, 511), 0.25f, 1e-4f);

    // "Freq" does not touch the audio, so it can carry a changed value through the state while the
    // expected level stays 0.25.
    fx->setAttribute (1, 440.0f, juce::dontSendNotification);
    const auto state = fx->exportAsValueTree();

    EXPECT_EQ (state["Type"].toString(), "Hardcoded Master FX");
    EXPECT_EQ (state["Network"].toString(), "gain");
    // The property name drops the " +/-" of the parameter's name, so a reader of the state must
    // look for "Gain".
    EXPECT_TRUE (state.hasProperty ("Gain"));
    EXPECT_FALSE (state.hasProperty ("Gain +/-"));
    EXPECT_NEAR ((double) state["Freq"], 440.0, 1e-6);
    // One child is written per table of the network. The network uses no filters, so no list for
    // them is written.
    EXPECT_EQ (state.getChildWithName ("Tables").getNumChildren(), 2);
    EXPECT_FALSE (state.getChildWithName ("Filters").isValid());

    auto restored = makeMaster ("restored");
    restored->restoreFromValueTree (state);
    EXPECT_EQ (restored->getCurrentEffectId(), "gain");
    EXPECT_NEAR (restored->getAttribute (1), 440.0f, 1e-3f);

    auto again = makeSignal (2, 512);
    restored->renderMasterBlock (again);
    EXPECT_NEAR (again.getSample (0, 300), 0.25f, 1e-4f);
}

TEST_F (HardcodedEffectsTest, TheSpacedTypeCreatesTheModuleAndExportWritesIt)
{
    registerHardcodedModuleTypes();

    EffectProcessorChainFactoryType factory (1, nullptr);

    struct Case
    {
        const char* type;
        bool known;
    };

    // The unspaced spelling is what getName returns, but it is not a type: the factory gives -1
    // for it and the creator returns null.
    for (const auto& c : { Case{ "Hardcoded Master FX", true }, Case{ "HardcodedMasterFX", false } })
    {
        SCOPED_TRACE (c.type);
        EXPECT_EQ (factory.getProcessorTypeIndex (c.type) != -1, c.known);

        ProcessorCreationArgs args;
        args.mainController = mc.host();
        args.id = "made";
        std::unique_ptr<Processor> p (ProcessorCreators::create (c.type, args));
        ASSERT_EQ (dynamic_cast<HardcodedMasterFX*> (p.get()) != nullptr, c.known);

        if (p != nullptr)
        {
            EXPECT_EQ (p->exportAsValueTree()["Type"].toString(), c.type);
            EXPECT_EQ (p->getName(), "HardcodedMasterFX");
        }
    }
}

TEST_F (HardcodedEffectsTest, ParameterPropertiesDescribeTheRanges)
{
    auto fx = makeMaster();
    EXPECT_EQ (fx->getParameterProperties().size(), 0);
    ASSERT_TRUE (fx->setEffect ("gain", false));

    const auto props = fx->getParameterProperties();
    ASSERT_EQ (props.size(), 2);
    EXPECT_EQ (props[0]["text"].toString(), "Gain +/-");
    // The middle of 20 to 20000 is (20 + 20000) / 2 = 10010, so the range is linear, without a
    // skew.
    EXPECT_DOUBLE_EQ ((double) props[1]["middlePosition"], 10010.0);
    EXPECT_DOUBLE_EQ ((double) props[1]["min"], 20.0);
    EXPECT_DOUBLE_EQ ((double) props[1]["max"], 20000.0);
    EXPECT_NEAR ((double) props[0]["defaultValue"], -6.0206, 1e-4);
}

TEST_F (HardcodedEffectsTest, ARestoredNetworkTheLibraryLacksKeepsItsValuesForTheExport)
{
    juce::ValueTree state ("Processor");
    state.setProperty ("Type", "HardcodedMasterFX", nullptr);
    state.setProperty ("ID", "fx", nullptr);
    state.setProperty ("Network", "elsewhere", nullptr);
    state.setProperty ("Drive", 0.75, nullptr);
    juce::ValueTree tables ("Tables");
    juce::ValueTree t ("Table");
    // The module has no network to read this string into, so it only has to hand it back character
    // for character.
    t.setProperty ("EmbeddedData", "24...ACAAAAAAAAAAA", nullptr);
    tables.appendChild (t, nullptr);
    state.appendChild (tables, nullptr);

    auto fx = makeMaster();
    Broadcasts b (*fx);
    fx->restoreFromValueTree (state);
    b.pump();

    EXPECT_FALSE (fx->hasNode());
    EXPECT_TRUE (b.errors.joinIntoString ("\n").contains ("elsewhere"));

    const auto exported = fx->exportAsValueTree();
    EXPECT_EQ (exported["Network"].toString(), "elsewhere");
    // The module has no parameter "Drive", so the value comes from the kept state. Without it,
    // saving a project on a system that lacks the network would lose the user's settings.
    EXPECT_DOUBLE_EQ ((double) exported["Drive"], 0.75);
    EXPECT_EQ (exported.getChildWithName ("Tables").getChild (0)["EmbeddedData"].toString(), "24...ACAAAAAAAAAAA");

    // Loading a network of this library drops what was kept.
    ASSERT_TRUE (fx->setEffect ("gain", false));
    EXPECT_FALSE (fx->exportAsValueTree().hasProperty ("Drive"));
}

TEST_F (HardcodedEffectsTest, APrepareErrorIsBroadcastAndTheNetworkSkipped)
{
    auto fx = makeMaster();
    Broadcasts b (*fx);
    // The load itself succeeds, because the network was found and created; the failure in prepare
    // is reported through the error broadcaster instead.
    ASSERT_TRUE (fx->setEffect ("failing", false));
    b.pump();

    ASSERT_FALSE (b.errors.isEmpty());
    EXPECT_TRUE (b.errors[b.errors.size() - 1].isNotEmpty());

    // The failing network would clear the block: it is not run.
    auto signal = makeSignal (2, 512);
    fx->renderMasterBlock (signal);
    EXPECT_FLOAT_EQ (signal.getSample (0, 10), 0.5f);

    // A network that prepares clears the message.
    ASSERT_TRUE (fx->setEffect ("gain", false));
    b.pump();
    EXPECT_EQ (b.errors[b.errors.size() - 1], "");
}

TEST_F (HardcodedEffectsTest, AModulatedParameterTakesItsValueFromItsChain)
{
    auto fx = makeMaster();
    ASSERT_TRUE (fx->setEffect ("modgain", false));

    // The attribute sets the chain's base value; the block's chain value reaches the network.
    fx->setAttribute (0, -12.0412f, juce::dontSendNotification);
    EXPECT_NEAR (fx->getAttribute (0), -12.0412f, 1e-4f);

    const auto* chain = fx->getModulationChain (0);
    ASSERT_NE (chain, nullptr);
    EXPECT_FALSE (chain->isBypassed());
    EXPECT_EQ (chain->getMode(), Modulation::CombinedMode);
    EXPECT_TRUE (fx->getModulationChain (1)->isBypassed());
    EXPECT_NEAR (chain->getBaseValue(), (float) ((-12.0412 + 100.0) / 100.0), 1e-4f);

    // The chain ramps to its base value over the first block; the second block has it.
    for (int block = 0; block < 2; ++block)
    {
        auto signal = makeSignal (2, 512);
        // The chain values of the block are computed here first and then used by
        // renderMasterBlock, so the two calls stay in this order.
        fx->renderBufferRange (signal, 0, 512);
        fx->renderMasterBlock (signal);

        if (block == 1)
        {
            EXPECT_NEAR (signal.getSample (0, 100), 0.125f, 1e-3f);
        }
    }
    // A chain that drives a parameter offers its output for reading; the bypassed second one
    // offers none.
    EXPECT_NE (fx->getChainOutputQuery (0), nullptr);
    EXPECT_EQ (fx->getChainOutputQuery (1), nullptr);
}

// The record an extra modulation node connects to is a runtime source: the node reads one slot
// per modulation chain of the module.
TEST_F (HardcodedEffectsTest, TheExtraModulationRecordIsASourceWithASlotPerChain)
{
    auto fx = makeMaster();
    ASSERT_TRUE (fx->setEffect ("modgain", false));

    // The module hands out its connection records one by one. They are collected first, and the
    // loop then picks the one that can be read as a source.
    std::vector<runtime_target::connection> offered;
    fx->connectRuntimeTargets ([&] (bool, const runtime_target::connection& c) { offered.push_back (c); }, true);

    runtime_target::source_base* source = nullptr;

    for (const auto& c : offered)
        if (auto* s = runtime_target::source_base::fromConnection (c, 5, 5000))
            source = s;

    ASSERT_NE (source, nullptr);

    struct Reader : public runtime_target::typed_target<radedodade::modulation::SignalSource>
    {
        // Takes the reader off the source before it goes, so the source keeps no link to a dead
        // target even if a check ends the test early.
        ~Reader() override { disconnectFromSource(); }
        void onValue (const radedodade::modulation::SignalSource& t) override { table = t; }
        radedodade::modulation::SignalSource table;
    } reader;

    reader.connectToSource (true, source);
    // The network has two parameters and the module a chain for each, so slots 0 and 1 are filled
    // even though the second chain is bypassed. Slot 2 has no chain.
    EXPECT_FALSE (reader.table.slots[0].isEmpty());
    EXPECT_FALSE (reader.table.slots[1].isEmpty());
    EXPECT_TRUE (reader.table.slots[2].isEmpty());
    // Connecting to the record also registers with the source of the chain behind it; the count
    // must return to 0 on disconnecting.
    EXPECT_EQ (fx->getModulationChain (0)->getRuntimeTargetSource().getConnectionCount(), 1);

    reader.connectToSource (false, source);
    EXPECT_EQ (fx->getModulationChain (0)->getRuntimeTargetSource().getConnectionCount(), 0);
}

// A chain value maps onto the parameter's range from its start to its end; an inverted range
// changes only which way its knob turns.
TEST_F (HardcodedEffectsTest, ChainValuesMapOntoTheRangeAndItsInversionPlaysNoPart)
{
    struct Case
    {
        const char* network;
        float attribute;    // set first: the chain's base value follows it
        float chainValue;   // then set as the chain's base value, or -1 to keep the attribute's
        float expectedBase; // the chain's base value
        float output;       // the network's output for an input of 0.5
    };

    // The range runs from -100 to 0 dB. A chain value of 1 is 0 dB and leaves 0.5; 0 is -100 dB
    // and silences; 0.939794 is -6.0206 dB and gives 0.25. The plain and the inverted network must
    // agree where they share a row.
    const Case cases[] = {
        { "modgain", -12.0412f, -1.0f, 0.879588f, 0.125f },
        { "invmodgain", -12.0412f, -1.0f, 0.879588f, 0.125f },
        { "modgain", -50.0f, 1.0f, 1.0f, 0.5f },
        { "invmodgain", -50.0f, 1.0f, 1.0f, 0.5f },
        { "invmodgain", -50.0f, 0.0f, 0.0f, 0.0f },
        { "invmodgain", -50.0f, 0.939794f, 0.939794f, 0.25f },
    };

    for (const auto& c : cases)
    {
        const auto where =
            juce::String (c.network) + " " + juce::String (c.attribute) + " / " + juce::String (c.chainValue);
        // A new module for each row, so no chain value or ramp carries over from the row before.
        auto fx = makeMaster();
        ASSERT_TRUE (fx->setEffect (c.network, false)) << where;
        fx->setAttribute (0, c.attribute, juce::dontSendNotification);

        auto* chain = fx->getModulationChain (0);
        ASSERT_NE (chain, nullptr) << where;

        // Overrides the base value the attribute has just set, so it has to come second. The rows
        // with -1 skip it and test the attribute's own mapping.
        if (c.chainValue >= 0.0f)
            chain->setBaseValue (c.chainValue);

        EXPECT_NEAR (chain->getBaseValue(), c.expectedBase, 1e-4f) << where;

        // The chain ramps to its base value over the first block; the second block has it.
        juce::AudioSampleBuffer signal;

        for (int block = 0; block < 2; ++block)
        {
            signal = makeSignal (2, 512);
            fx->renderBufferRange (signal, 0, 512);
            fx->renderMasterBlock (signal);
        }

        EXPECT_NEAR (signal.getSample (0, 100), c.output, 1e-3f) << where;
    }
}

TEST (HardcodedParameterText, ValueNamesWinOverTheModeAndOnlyTheSixModesConvert)
{
    struct Case
    {
        const char* names;
        int mode;
        double value;
        const char* text;
        bool active;
    };

    // In the first row the mode is set too, yet the names win and the value 1 picks the second of
    // them. Modes 0 and 7 lie outside the six: the converter is inactive but still returns the
    // plain number as text.
    const Case cases[]{
        { "Low;Mid;High", 6, 1.0, "Mid", true },
        { "", 1, 440.0, "440 Hz", true },
        { "", 2, 250.0, "250ms", true },
        { "", 4, 0.0, "C", true },
        { "", 5, 0.25, "25%", true },
        { "", 6, -12.0, "-12.0 dB", true },
        { "", 0, 0.5, "0.5", false },
        { "", 7, 3.0, "3", false },
    };

    for (const auto& c : cases)
    {
        radedodade::ParameterData p ("Parameter");
        p.info.mode = (uint8_t) c.mode;

        if (juce::String (c.names).isNotEmpty())
            p.setValueNames (juce::StringArray::fromTokens (c.names, ";", ""));

        const auto converter = p.getValueToTextConverter();
        EXPECT_EQ (converter.active, c.active) << c.names << " " << c.mode;
        EXPECT_EQ (converter.getTextForValue (c.value), c.text) << c.names << " " << c.mode;
        EXPECT_DOUBLE_EQ (converter.stepSize, 0.01);
        EXPECT_EQ (converter.suffix, "");
    }
}

// The network's record drives the module's chains: each used slot's chain combines gain and
// offset modulators (around 0.5 for a pan parameter) and shows its values as the parameter's.
TEST_F (HardcodedEffectsTest, DrivingChainsCombineTheirModulatorsAndShowTheParametersText)
{
    auto fx = makeMaster();
    ASSERT_TRUE (fx->setEffect ("modgain", false));
    // The getter returns a const reference, while this test feeds records to the host directly
    // instead of loading another network for each mode.
    auto& host = const_cast<HardcodedModulationHost&> (fx->getModulationHost());
    auto* chain = fx->getModulationChain (0);
    auto* unused = fx->getModulationChain (1);
    ASSERT_NE (chain, nullptr);
    ASSERT_NE (unused, nullptr);

    struct Case
    {
        int mode;
        bool withConverter;
        float origin;
        const char* textAtHalf;
    };

    const auto decibels = ValueToTextConverter::createForMode ("Decibel");

    // The value -25 lies at (-25 + 100) / 100 = 0.75 of the range, and a chain value of 0.5 is
    // -50. Without a converter the text is the bare number with two decimals. Mode 4 is the one
    // that scales around 0.5.
    for (const auto& c : { Case{ 1, true, 0.0f, "-50.0 dB" }, Case{ 2, true, 0.0f, "-50.0 dB" },
                           Case{ 3, false, 0.0f, "-50.00" }, Case{ 4, true, 0.5f, "-50.0 dB" } })
    {
        radedodade::modulation::ParameterProperties record;
        record.registerParameter (0, c.mode);
        record.setConnected (0, true);

        // The same host takes one record after another, so each call must fully replace the setup
        // of the mode before it.
        host.onModulationPropertiesChanged (record,
                                            [&] (int)
                                            {
                                                ModulatorChain::ExtraModulatorRuntimeTargetSource::ParameterInitData d;
                                                d.range = { -100.0, 0.0 };
                                                d.value = -25.0;

                                                if (c.withConverter)
                                                    d.converter = [decibels] (double v)
                                                    { return decibels.getTextForValue (v); };

                                                return d;
                                            });

        EXPECT_FALSE (chain->isBypassed()) << c.mode;
        EXPECT_EQ (chain->getMode(), Modulation::CombinedMode) << c.mode;
        EXPECT_FLOAT_EQ (chain->getScaleOrigin(), c.origin) << c.mode;
        EXPECT_FLOAT_EQ (chain->getBaseValue(), 0.75f) << c.mode;
        auto* h = dynamic_cast<ModulatorChain::ModulatorChainHandler*> (chain->getHandler());
        ASSERT_NE (h, nullptr);
        EXPECT_EQ (h->getTableValueConverter() (0.5f), c.textAtHalf) << c.mode;
        EXPECT_TRUE (unused->isBypassed()) << c.mode;
    }
}

TEST_F (HardcodedEffectsTest, FourRoutedChannelsGoThroughAFourChannelNetworkWithoutAllocating)
{
    auto fx = makeMaster();
    auto& m = fx->getMatrix();
    m.setNumSourceChannels (4);
    m.setNumDestinationChannels (4);

    // Channels 2 and 3 need their own connections; the network runs only if the number of routed
    // channels equals its own four.
    for (int c = 0; c < 4; ++c)
        m.addConnection (c, c);

    ASSERT_TRUE (fx->setEffect ("gain4", false));
    EXPECT_EQ (fx->getNumChannelsToRender(), 4);
    EXPECT_TRUE (fx->doesChannelCountMatch());

    auto signal = makeSignal (4, 512);

    {
        // The inner scope holds nothing but the render call, so neither making the signal nor the
        // checks after the block are counted.
        test::ScopedAllocationCounter allocations;
        fx->renderMasterBlock (signal);
        EXPECT_EQ (allocations.getCount(), 0);
        EXPECT_EQ (allocations.getFreeCount(), 0);
    }

    for (int c = 0; c < 4; ++c)
        EXPECT_NEAR (signal.getSample (c, 100), 0.25f, 1e-4f) << c;

    // Two routed channels no longer match the network: the block passes untouched.
    m.removeConnection (3, 3);
    m.removeConnection (2, 2);
    EXPECT_FALSE (fx->doesChannelCountMatch());
    auto untouched = makeSignal (4, 512);
    fx->renderMasterBlock (untouched);
    EXPECT_FLOAT_EQ (untouched.getSample (0, 100), 0.5f);
}

TEST_F (HardcodedEffectsTest, PolyphonicVoicesRenderSeparatelyAndTheStackHolds255)
{
    // 256 voices match the polyphonic form of the node, GainNode<256>.
    HardcodedPolyphonicFX fx (mc.controller(), "poly", 256);
    fx.prepareToPlay (44100.0, 256);
    ASSERT_TRUE (fx.setEffect ("gain", false));
    EXPECT_TRUE (fx.doesChannelCountMatch());

    VezuEvent on (VezuEvent::Type::NoteOn, 60, 100, 1);
    fx.startVoice (0, on);
    fx.startVoice (3, on);
    EXPECT_EQ (fx.getNumActiveVoices(), 2);

    auto v0 = makeSignal (2, 256);
    auto v3 = makeSignal (2, 256);

    {
        test::ScopedAllocationCounter allocations;
        fx.renderVoice (0, v0, 0, 256);
        fx.renderVoice (3, v3, 0, 256);
        EXPECT_EQ (allocations.getCount(), 0);
    }

    // Voice 0 has the factor 1 and gives 0.5 x 0.5 = 0.25; voice 3 has the factor 4 and gives 1.
    // Equal results would mean that the voice index did not reach the network.
    EXPECT_NEAR (v0.getSample (0, 10), 0.25f, 1e-4f);
    EXPECT_NEAR (v3.getSample (1, 10), 1.0f, 1e-4f);

    fx.resetVoice (0);
    EXPECT_EQ (fx.getNumActiveVoices(), 1);

    // The 300 starts reach all 256 voices, and 44 of them twice, yet the stack stops at 255 and
    // drops the rest instead of overflowing.
    for (int i = 0; i < 300; ++i)
        fx.startVoice (i % 256, on);

    EXPECT_EQ (fx.getNumActiveVoices(), 255);

    fx.onVoiceReset (true, -1);
    EXPECT_EQ (fx.getNumActiveVoices(), 0);

    // One routed channel against a stereo network: the voice passes untouched.
    fx.getMatrix().removeConnection (1, 1);
    EXPECT_FALSE (fx.doesChannelCountMatch());
    auto mono = makeSignal (2, 256);
    fx.renderVoice (0, mono, 0, 256);
    EXPECT_FLOAT_EQ (mono.getSample (0, 10), 0.5f);
}

TEST (HardcodedMasterChain, ACompiledGainInTheMasterChainHalvesTheSignalBeforeAndAfterARoundTrip)
{
    ScopedTestLibrary library;
    test::RootChainHost mc (16);
    auto& root = mc.root();
    root.prepareToPlay (44100.0, 512);

    auto* fx = new HardcodedMasterFX (mc.controller(), "Compiled");
    root.getEffectChain()->getHandler()->add (fx, nullptr);
    // The root was prepared before the module joined it, so it is prepared again to pass the rate
    // and block size on.
    root.prepareToPlay (44100.0, 512);
    ASSERT_TRUE (fx->setEffect ("gain", false));

    const auto renderedLevel = [&root]
    {
        juce::AudioSampleBuffer buffer (2, 512);
        VezuEventList events;
        float level = 0.0f;

        // The chain's first block may fade in; the third is steady.
        for (int block = 0; block < 3; ++block)
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 512; ++i)
                    buffer.setSample (c, i, 0.5f * std::sin ((float) i * 0.05f));

            // Measured before rendering, because the root writes its output into the same buffer.
            const auto in = buffer.getMagnitude (0, 0, 512);
            root.renderNextBlock (buffer, events);
            level = buffer.getMagnitude (0, 0, 512) / in;
        }

        return level;
    };

    const auto before = renderedLevel();
    EXPECT_NEAR (before, 0.5f, 0.01f);

    const auto state = fx->exportAsValueTree();
    // Unloads the network but leaves the module in the chain. The level of 1 shows that the
    // halving came from the network.
    fx->setEffect ({}, false);
    EXPECT_NEAR (renderedLevel(), 1.0f, 0.01f);

    fx->restoreFromValueTree (state);
    EXPECT_EQ (fx->getCurrentEffectId(), "gain");
    EXPECT_NEAR (renderedLevel(), before, 1e-4f);
}

TEST (HardcodedMasterChain, ResettingTheRootChainReleasesTheNetworkBeforeTheModuleIsDeleted)
{
    ScopedTestLibrary library;
    test::RootChainHost mc (16);
    auto& root = mc.root();
    root.prepareToPlay (44100.0, 512);

    auto* fx = new HardcodedMasterFX (mc.controller(), "Compiled");
    root.getEffectChain()->getHandler()->add (fx, nullptr);
    ASSERT_TRUE (fx->setEffect ("gain", true));
    ASSERT_TRUE (fx->hasNode());
    ASSERT_EQ (fx->getNumDataObjects (diza::ExternalData::DataType::Table), 2);

    // Shows whether the module still exists once the chain has let go of it, without relying on
    // the raw pointer.
    const juce::WeakReference<Processor> module (fx);

    // Off the message thread, as a preset load resets the tree.
    test::runOnOtherThread ([&root] { root.resetRootChain(); });

    // The chain let go of the module, whose deletion waits for the message thread.
    EXPECT_EQ (root.getEffectChain()->getHandler()->getNumProcessors(), 0);
    ASSERT_NE (module.get(), nullptr);
    // The module can still be read here, since its deletion is pending. The network must be gone
    // already, so it is released by the reset and not by the module's destructor.
    EXPECT_FALSE (fx->hasNode());

    // The released network's data lists go with it.
    EXPECT_EQ (fx->getNumDataObjects (diza::ExternalData::DataType::Table), 0);
}

TEST (HardcodedParameterValues, SixteenValuesLiveInPlaceAndMoreInOneHeapBlock)
{
    struct Case
    {
        int size;
        bool heap;
    };

    for (const auto c : { Case{ 0, false }, Case{ 2, false }, Case{ 16, false }, Case{ 17, true }, Case{ 40, true } })
    {
        SCOPED_TRACE (c.size);
        ParameterValueStorage values;
        // Starts from a used heap block, so the resize below has old values to clear and, for 16
        // or fewer, has to return to the storage in place.
        values.resize (40);
        values.set (3, 1.0f);
        values.resize (c.size);

        EXPECT_EQ (values.size(), c.size);
        EXPECT_EQ (values.usesHeap(), c.heap);
        // For sizes up to 3 this index lies past the end, and such a read gives 0 as well.
        EXPECT_EQ (values[3], 0.0f); // zeroed by the resize
        EXPECT_EQ (values[c.size], 0.0f);

        // For size 0 the index is -1, which is outside the storage just like the write after it.
        values.set (c.size - 1, 2.0f);
        values.set (c.size, 5.0f); // past the end: ignored

        ParameterValueStorage other;
        other.resize (1);
        other.set (0, 7.0f);
        // One side is small and in place while the other may be on the heap, so the swap has to
        // exchange sizes and values across both kinds of storage.
        values.swapWith (other);

        EXPECT_EQ (values.size(), 1);
        EXPECT_EQ (values[0], 7.0f);
        EXPECT_EQ (other.size(), c.size);

        if (c.size > 0)
        {
            EXPECT_EQ (other[c.size - 1], 2.0f);
        }
    }
}

TEST_F (HardcodedEffectsTest, PrepareLooksUpTheGlobalRoutingDataAndAudioFileSlotsLoadFromThePool)
{
    auto fx = makeMaster();
    EXPECT_EQ (fx->getGlobalRoutingData(), nullptr);
    EXPECT_TRUE (fx->getParameterValues().size() == 0);

    struct Routing : public juce::ReferenceCountedObject
    {
    };

    // The test holds its own reference, so the object lives until the host has been told to forget
    // it at the end.
    juce::ReferenceCountedObjectPtr<juce::ReferenceCountedObject> routing (new Routing());
    mc.host()->setGlobalRoutingObject (routing.get());
    // The lookup happens in prepareToPlay, so a routing object set later is not seen until the
    // module is prepared again.
    fx->prepareToPlay (44100.0, 512);
    EXPECT_EQ (fx->getGlobalRoutingData(), routing.get());

    ASSERT_TRUE (fx->setEffect ("sampled", false));
    // The network has two parameters, well within the sixteen values that are stored in place.
    EXPECT_FALSE (fx->getParameterValues().usesHeap());
    ASSERT_EQ (fx->getNumDataObjects (diza::ExternalData::DataType::AudioFile), 1);

    auto* af = fx->getAudioFile (0);
    ASSERT_NE (af, nullptr);
    EXPECT_NE (af->getProvider(), nullptr);
    const auto providers = af->getAvailableXYZProviders();
    EXPECT_TRUE (providers.contains ("SampleMap"));
    EXPECT_TRUE (providers.contains ("SFZ"));

    mc.host()->setGlobalRoutingObject (nullptr);
}

TEST_F (HardcodedEffectsTest, APolyphonicBlockHandedStraightToTheNetworkSkipsASuspendedVoice)
{
    HardcodedPolyphonicFX fx (mc.controller(), "poly", 4);
    fx.prepareToPlay (44100.0, 64);
    ASSERT_TRUE (fx.setEffect ("gain", false));

    auto run = [&fx] (int voice, float level, bool& result)
    {
        auto b = makeSignal (2, 64, level);
        float* channels[2] = { b.getWritePointer (0), b.getWritePointer (1) };
        radedodade::ProcessDataDyn d{ channels, nullptr, 64, 0, 2 };
        // Makes this voice the current one for the call. The node reads its factor from it, and
        // the module uses it to decide whether the voice is suspended or sounding.
        radedodade::PolyHandler::ScopedVoiceSetter svs (fx.getPolyHandler(), voice);
        result = fx.processOpaqueNode (d);
        return b.getSample (0, 10);
    };

    bool sounding = false;

    // Voice 1 (gain x 2) is not started: it sounds while its output does.
    EXPECT_NEAR (run (1, 0.5f, sounding), 0.5f, 1e-4f);
    EXPECT_TRUE (sounding);
    // Silence in gives silence out, and as the voice is not in the stack, that alone ends it.
    EXPECT_EQ (run (1, 0.0f, sounding), 0.0f);
    EXPECT_FALSE (sounding);

    // Started, it sounds while it is in the stack, silent or not.
    VezuEvent on (VezuEvent::Type::NoteOn, 60, 100, 1);
    fx.startVoice (1, on);
    run (1, 0.0f, sounding);
    EXPECT_TRUE (sounding);

    // Long silent, it is suspended through its own rendering: the block passes untouched.
    for (int i = 0; i < fx.getSilenceLimit() + 2; ++i)
    {
        // A new silent block each time; the loop goes two past the limit so that the voice is
        // surely suspended afterwards.
        auto silent = makeSignal (2, 64, 0.0f);
        fx.renderVoice (1, silent, 0, 64);
    }

    ASSERT_TRUE (fx.isVoiceSuspended (1));
    EXPECT_EQ (run (1, 0.5f, sounding), 0.5f);
    EXPECT_TRUE (sounding);
}

TEST_F (HardcodedEffectsTest, APolyphonicVoiceUpdatesTheMatrixPeaksWithOrWithoutANetwork)
{
    // The cast gives both list elements the same type, which the braced list needs to be deduced.
    for (const char* effect : { "gain", (const char*) nullptr })
    {
        SCOPED_TRACE (effect != nullptr ? effect : "no network");
        HardcodedPolyphonicFX fx (mc.controller(), "poly", 4);
        fx.prepareToPlay (44100.0, 64);

        if (effect != nullptr)
        {
            ASSERT_TRUE (fx.setEffect (effect, false));
        }

        auto& m = fx.getMatrix();
        m.setPeakFactors (1.0f, 1.0f);
        // The peaks are wanted only while something displays them, so the counter is raised before
        // rendering and lowered again at the end.
        m.increaseDisplayCounter (0, true);
        ASSERT_TRUE (m.isDisplayEnabled());

        auto b = makeSignal (2, 64, 0.5f);
        fx.renderVoice (0, b, 0, 64);
        EXPECT_GT (m.getGainValue (0, true), 0.0f);
        m.increaseDisplayCounter (0, false);
    }
}

TEST_F (HardcodedEffectsTest, PolyphonicVoicesWaitForTheNetworkOnlyWhenItHasATail)
{
    // A voice end is managed only by a network with a tail: the module without a network and the
    // one with "tailless" both leave it to others.
    const struct
    {
        const char* effect;
        bool managesVoiceEnd;
    } cases[] = { { nullptr, false }, { "gain", true }, { "tailless", false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.effect != nullptr ? c.effect : "no network");
        HardcodedPolyphonicFX fx (mc.controller(), "poly", 4);
        fx.prepareToPlay (44100.0, 64);

        if (c.effect != nullptr)
        {
            ASSERT_TRUE (fx.setEffect (c.effect, false));
        }

        // Asked through the interface that a voice's owner sees, not through the module's own
        // type.
        const diza::Types::VoiceResetter& resetter = fx;
        EXPECT_EQ (resetter.managesVoiceEnd(), c.managesVoiceEnd);
    }
}

// The start afresh behind a preset switch's fade-in (the first block after the duck clears every
// effect) finds the network held by another thread: the first block that gets it resets it, so
// the new gain does not glide in from the old one behind the fade-in.
TEST_F (HardcodedEffectsTest, ABlockThatGetsTheNetworkAfterAHeldStartAfreshStartsFromTheNewValues)
{
    auto fx = makeMaster();
    ASSERT_TRUE (fx->setEffect ("glidinggain", false));

    auto signal = makeSignal (2, 512);
    fx->renderMasterBlock (signal);
    EXPECT_NEAR (signal.getSample (0, 511), 0.5f, 1e-4f);

    // The new value is in place; the fade-in block clears while a writer holds the network.
    fx->setAttribute (0, -24.0f, juce::dontSendNotification);
    {
        // The first event tells the test that the writer has the lock, the second tells the writer
        // to let go. Without the first, the clear could run before the lock is taken and the case
        // would not be tested.
        juce::WaitableEvent writerIn, releaseWriter;
        std::thread writer (
            [&]
            {
                SimpleReadWriteLock::ScopedWriteLock sl (fx->getNetworkLock());
                writerIn.signal();
                releaseWriter.wait();
            });
        writerIn.wait();

        // The network cannot be reset now because the writer holds it, so the module has to
        // remember the reset for a later block.
        fx->clearAudioState();
        auto held = makeSignal (2, 512);
        fx->renderMasterBlock (held);
        // The writer uses both events by reference, so it is released and joined before they leave
        // the scope.
        releaseWriter.signal();
        writer.join();
    }

    auto after = makeSignal (2, 512);
    fx->renderMasterBlock (after);
    // -24 dB is a factor of 0.063, so the first sample should be 0.032. Had the reset been
    // forgotten, the one-second glide would still be near the old gain and the sample near 0.5.
    EXPECT_NEAR (after.getSample (0, 0), 0.5f * juce::Decibels::decibelsToGain (-24.0f), 1e-4f)
        << "the gain glided from the old value";
}

TEST (HardcodedMasterFXIcon, IsAVectorPathInTheUnitBoxThatTheModuleShows)
{
    const auto p = HardcodedMasterFX::getIconPath();
    EXPECT_FALSE (p.isEmpty());
    // The path has to fit between 0 and 1 in both directions, so whoever draws it can scale it to
    // a target size without measuring it.
    EXPECT_TRUE (juce::Rectangle<float> (0.0f, 0.0f, 1.0f, 1.0f).contains (p.getBounds()));

    test::BareModuleHost host;
    HardcodedMasterFX fx (host.controller(), "fx");
    EXPECT_EQ (fx.getSpecialSymbol().getBounds(), p.getBounds());
}

} // namespace
} // namespace vezu
