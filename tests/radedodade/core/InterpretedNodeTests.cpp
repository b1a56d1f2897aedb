/*
 * Checks the record that holds a node object of any type, and the three node wrappers that run
 * such an object inside a network. The first tests drive the record alone, through its storage,
 * destruction, failed construction, parameter order and data objects. The fixture tests append a
 * tree to a network, create a wrapper around a counting object and then reach through the wrapper
 * to read what arrived there. Together they pin down how bypass, events, resets, frames and
 * modulation output differ between the wrapper kinds. Some counters are static and outlive a test,
 * so the tests that read them set them to zero first.
 */
#include "radedodade/core/DspNetwork.h"
#include "radedodade/core/InterpretedNode.h"
#include "radedodade/core/NodeFactory.h"
#include "radedodade/core/NodePropertyRegistry.h"
#include "radedodade/core/PropertyIds.h"
#include "runtime/containers/ExternalDataHolder.h"
#include "runtime/events/VezuEvent.h"
#include "support/radedodade/TestNodes.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <type_traits>

namespace radedodade
{
namespace
{

using testing::makeNodeTree;

struct Calls
{
    int prepare = 0, reset = 0, process = 0, mono = 0, stereo = 0, event = 0, init = 0;
    // Starts at a value that is neither the parameter's default of -12 nor the -6 sent by a test,
    // so a gain that was never set cannot pass for one that was.
    double gain = -1.0;
};

/** A node type that counts what reaches it; its modulation answer is set by the test. */
struct CountingNode
{
    static juce::Identifier getNodeTypeId() { return "counting"; }
    juce::String getDescription() const { return "Counts its calls"; }

    void prepare (PrepareSpecs) { ++calls.prepare; }
    void reset() { ++calls.reset; }
    void process (ProcessDataDyn&) { ++calls.process; }
    void processFrame (MonoFrame&) { ++calls.mono; }
    void processFrame (StereoFrame&) { ++calls.stereo; }
    void handleVezuEvent (vezu::VezuEvent&) { ++calls.event; }
    bool isProcessingVezuEvent() const { return true; }
    void initialise (NodeBase*) { ++calls.init; }

    // Writes the value whatever the result is. A wrapper that ignored the result would therefore
    // still have a value to send, which is what lets the tests notice it.
    int handleModulation (double& v)
    {
        v = modValue;
        return modResult;
    }

    parameter::dynamic_base_holder* getParameterHolder() { return &output; }

    void setGain (double v) { calls.gain = v; }
    void setSmoothing (double) {}
    void setResetValue (double) {}

    // Listed out of order on purpose: the record sorts by index.
    void createParameters (ParameterDataList& list)
    {
        list.add (createParameterData<&CountingNode::setResetValue> (*this, 2, "ResetValue"));
        // The only parameter with a range and default of its own. A test reads -100 back from the
        // tree as the minimum and finds -12 in `calls.gain` as soon as the node exists.
        list.add (createParameterData<&CountingNode::setGain> (*this, 0, "Gain", ParameterRange (-100.0, 0.0), -12.0));
        list.add (createParameterData<&CountingNode::setSmoothing> (*this, 1, "Smoothing"));
    }

    Calls calls;
    int modResult = 0;
    double modValue = 0.0;
    parameter::dynamic_base_holder output;
};

// Holds nothing but the array, so its size is exactly `Size` and a test can stand on either side
// of the inline limit.
template <int Size> struct SizedNode
{
    static juce::Identifier getNodeTypeId() { return "sized"; }
    void process (ProcessDataDyn&) {}
    char bytes[Size];
};

// The counts are static because a destroyed object cannot be asked. They are shared by every
// record that holds this type.
struct DestructionCounter
{
    static inline int constructed = 0, destroyed = 0;
    static juce::Identifier getNodeTypeId() { return "counter"; }
    DestructionCounter() { ++constructed; }
    ~DestructionCounter() { ++destroyed; }
    void process (ProcessDataDyn&) {}
};

struct ThrowingNode
{
    static juce::Identifier getNodeTypeId() { return "throwing"; }
    ThrowingNode() { throw std::runtime_error ("no"); }
    void process (ProcessDataDyn&) {}
    // Makes the object larger than what fits inline, so the failing construction takes the heap
    // path and the test can check that the block is given back.
    char bytes[200];
};

struct FailingPrepare
{
    static juce::Identifier getNodeTypeId() { return "failing"; }
    void prepare (PrepareSpecs) { Error::throwError (Error::IllegalPolyphony); }
    void process (ProcessDataDyn&) {}
};

class InterpretedNodeTest : public ::testing::Test
{
protected:
    // The object is a CountingNode whatever path the tree names, as no factory is asked here. The
    // tree is a shared handle, so a test that passes its own can watch the changes the node makes
    // to it. Every node made in one test lands in the same network, so several nodes need
    // different ids.
    template <typename Wrapper> NodeBase::Ptr make (juce::ValueTree tree = makeNodeTree ("n1", "core.counting"))
    {
        network.getValueTree().appendChild (tree, nullptr);
        return Wrapper::template create<CountingNode> (&network, tree);
    }

    // The dynamic_cast throws if the node is no wrapper, but the static_cast is unchecked. Call it
    // only for nodes whose object is a CountingNode.
    static CountingNode& objectOf (NodeBase& n)
    {
        return *static_cast<CountingNode*> (dynamic_cast<WrapperNode&> (n).getWrappedObject());
    }

    // Declared before the network so that it is constructed first and destroyed last, and is there
    // for the network's whole life.
    NodePropertyRegistry::Holder registry;
    DspNetwork network{ juce::ValueTree (PropertyIds::Network) };
};

//==============================================================================
TEST (OpaqueNode, SmallObjectsLiveInlineAndLargeOnesInAPaddedHeapBlockBothAligned)
{
    OpaqueNode small, large;
    // 127 bytes still fit inline, and 128 is the first size that goes to the heap.
    small.create<SizedNode<127>>();
    large.create<SizedNode<128>>();

    EXPECT_TRUE (small.isStoredInline());
    EXPECT_EQ (small.getHeapBlockSize(), 0u);
    EXPECT_FALSE (large.isStoredInline());
    // 128 bytes for the object and 16 of padding, which leaves room to start the object on a
    // multiple of 16 wherever the block itself begins.
    EXPECT_EQ (large.getHeapBlockSize(), 144u);

    for (auto* o : { &small, &large })
        EXPECT_EQ (reinterpret_cast<uintptr_t> (o->getObjectPtr()) % 16, 0u);

    // The same size again keeps the area and what is in it.
    auto* before = large.getObjectPtr();
    // An equal address alone could also come from freeing the block and getting the same one back,
    // so a marked byte is checked as well.
    static_cast<char*> (before)[5] = 42;
    large.allocateObjectSize (128);
    EXPECT_EQ (large.getObjectPtr(), before);
    EXPECT_EQ (static_cast<char*> (large.getObjectPtr())[5], 42);
}

TEST (OpaqueNode, CreatingAgainDestroysThePreviousObjectExactlyOnce)
{
    DestructionCounter::constructed = DestructionCounter::destroyed = 0;

    {
        OpaqueNode o;
        o.create<DestructionCounter>();
        o.create<DestructionCounter>();
        EXPECT_EQ (DestructionCounter::constructed, 2);
        EXPECT_EQ (DestructionCounter::destroyed, 1);

        // The new type has a different destructor, so the old object must be destroyed through the
        // entry stored for its own type before that entry is replaced. A second create of the same
        // type would not show a mix-up here.
        o.create<CountingNode>();
        EXPECT_EQ (DestructionCounter::destroyed, 2);
        EXPECT_EQ (o.numParameters, 3);
    }

    // Leaving the scope destroys the CountingNode. A count of 3 would mean that the last
    // DestructionCounter had been destroyed twice.
    EXPECT_EQ (DestructionCounter::destroyed, 2);
}

TEST (OpaqueNode, AnEmptyRecordAnswersEveryAudioEntryWithoutAnObject)
{
    OpaqueNode o;
    ProcessDataDyn block;
    MonoFrame mono{};
    StereoFrame stereo{};
    vezu::VezuEvent e;
    double v = 3.0;

    // Never filled, and emptied again after a fill: no entry may be null.
    for (int round = 0; round < 2; ++round)
    {
        o.process (block);
        o.processMonoFrame (mono);
        o.processStereoFrame (stereo);
        o.reset();
        o.handleVezuEvent (e);
        EXPECT_FALSE (o.handleModulation (v));
        o.prepare ({});

        // Filling the record puts CountingNode's functions into its entries. Emptying it must
        // replace them again, or the calls of the second round would run on an object that no
        // longer exists.
        o.create<CountingNode>();
        o.callDestructor();
        EXPECT_EQ (o.getObjectPtr(), nullptr);
        EXPECT_EQ (o.getParameterList().size(), 0);
    }
}

TEST (OpaqueNode, AThrowingConstructorLeavesAnEmptyRecordAndNoStorage)
{
    OpaqueNode o;
    // Begins with a living object, so the test also shows that a failed create does not bring the
    // previous one back: it is gone, and the record is empty.
    o.create<CountingNode>();

    EXPECT_THROW (o.create<ThrowingNode>(), std::runtime_error);
    EXPECT_TRUE (o.isEmpty());
    EXPECT_EQ (o.getObjectPtr(), nullptr);
    EXPECT_EQ (o.getHeapBlockSize(), 0u);

    ProcessDataDyn block;
    // The entries have to be callable after the failure too, just as in a record that was never
    // filled.
    o.process (block);
}

TEST (OpaqueNode, ParametersAreSortedByIndexThenName)
{
    OpaqueNode o;
    o.create<CountingNode>();

    ParameterDataList copy;
    o.createParameters (copy);
    ASSERT_EQ (copy.size(), 3);
    EXPECT_EQ (copy[0].info.getId(), "Gain");
    EXPECT_EQ (copy[1].info.getId(), "Smoothing");
    EXPECT_EQ (copy[2].info.getId(), "ResetValue");

    ParameterDataList tied;
    tied.add (ParameterData ("b"));
    tied.add (ParameterData ("a"));
    // Gives both entries index 0, so only the name can decide. "b" was added first, and "a" must
    // still come out in front.
    tied.getReference (0).info.index = tied.getReference (1).info.index = 0;
    o.setParameterList (tied);
    EXPECT_EQ (o.getParameterList()[0].info.getId(), "a");
    // Setting a list replaces the count along with the entries: 3 from CountingNode becomes 2.
    EXPECT_EQ (o.numParameters, 2);
}

// The single wrapper holds the object and passes initialise on to the opaque node but adds no
// parameters; the bypass wrapper built on it adds the opaque node's, also around the
// modulation wrapper.
TEST (OpaqueNode, TheSingleWrapperInitialisesAndTheBypassWrapperAddsTheParameters)
{
    static_assert (std::is_base_of_v<SingleWrapper<OpaqueNode>, bypass::simple<OpaqueNode>>);

    SingleWrapper<OpaqueNode> single;
    single.obj.create<CountingNode>();
    // Null is fine for this object because its initialise only counts the call and never looks at
    // the node.
    single.initialise (nullptr);
    EXPECT_EQ (static_cast<CountingNode*> (single.obj.getObjectPtr())->calls.init, 1);

    ParameterDataList none;
    single.createParameters (none);
    EXPECT_TRUE (none.isEmpty());

    bypass::simple<OpaqueNode> plain;
    bypass::simple<wrap::mod<parameter::dynamic_base_holder, OpaqueNode>> modulated;
    plain.obj.create<CountingNode>();
    // One level deeper than the plain case: the bypass wrapper holds the modulation wrapper, and
    // that one holds the opaque node.
    modulated.obj.obj.create<CountingNode>();
    EXPECT_FALSE (plain.bypassed.load());

    ParameterDataList fromPlain, fromModulated;
    plain.createParameters (fromPlain);
    modulated.createParameters (fromModulated);

    for (auto* l : { &fromPlain, &fromModulated })
    {
        ASSERT_EQ (l->size(), 3);
        EXPECT_EQ ((*l)[0].info.getId(), "Gain");
        EXPECT_EQ ((*l)[2].info.getId(), "ResetValue");
    }
}

// Keeps kind and index in the order of arrival, so one comparison covers which objects were handed
// over, their numbers and their sequence.
struct DataRecorder
{
    static juce::Identifier getNodeTypeId() { return "data"; }
    void process (ProcessDataDyn&) {}
    void setExternalData (const diza::ExternalData& d, int index) { received.push_back ({ d.dataType, index }); }

    std::vector<std::pair<diza::ExternalData::DataType, int>> received;
};

/** Two tables and one audio file. */
struct TwoTablesOneFile : public diza::ExternalDataHolder
{
    using T = diza::ExternalData::DataType;

    int getNumDataObjects (DataType t) const override { return t == T::Table ? 2 : t == T::AudioFile ? 1 : 0; }
    // An index outside the two tables gives null. The holder keeps ownership of what it returns,
    // so it has to outlive the use of these pointers.
    vezu::Table* getTable (int i) override { return juce::isPositiveAndBelow (i, 2) ? tables[i].get() : nullptr; }
    vezu::SliderPackData* getSliderPack (int) override { return nullptr; }
    vezu::MultiChannelAudioBuffer* getAudioFile (int i) override { return i == 0 ? file.get() : nullptr; }
    vezu::FilterDataObject* getFilterData (int) override { return nullptr; }
    vezu::SimpleRingBuffer* getDisplayBuffer (int) override { return nullptr; }

    template <typename O> static std::unique_ptr<O> make (T t)
    {
        // The cast gives null if the created object is not of the asked type, and the test asserts
        // on that before it uses the holder.
        return std::unique_ptr<O> (dynamic_cast<O*> (diza::ExternalData::create (t)));
    }

    std::unique_ptr<vezu::Table> tables[2] = { make<vezu::Table> (T::Table), make<vezu::Table> (T::Table) };
    std::unique_ptr<vezu::MultiChannelAudioBuffer> file = make<vezu::MultiChannelAudioBuffer> (T::AudioFile);
};

TEST (OpaqueNode, DataObjectsAreNumberedAcrossTheKindsTablesFirst)
{
    TwoTablesOneFile holder;
    ASSERT_NE (holder.tables[1], nullptr);
    ASSERT_NE (holder.file, nullptr);

    OpaqueNode o;
    o.create<DataRecorder>();
    o.initExternalData (holder);

    using T = diza::ExternalData::DataType;
    // The audio file is number 0 within its own kind but arrives as 2, because the two tables have
    // already taken 0 and 1.
    const std::vector<std::pair<T, int>> expected{ { T::Table, 0 }, { T::Table, 1 }, { T::AudioFile, 2 } };
    EXPECT_EQ (static_cast<DataRecorder*> (o.getObjectPtr())->received, expected);
}

//==============================================================================
TEST_F (InterpretedNodeTest, AStoredListMissingAParameterIsReportedOnceAndCompleted)
{
    auto tree = makeNodeTree ("gain1", "core.counting");
    juce::ValueTree parameters (PropertyIds::Parameters);

    // Stores ids only, and two of the three the object describes, so that ResetValue is the one
    // missing.
    for (auto* id : { "Gain", "Smoothing" })
        parameters.appendChild (juce::ValueTree (PropertyIds::Parameter, { { PropertyIds::ID, id } }), nullptr);

    tree.appendChild (parameters, nullptr);

    auto node = make<InterpretedNode> (tree);

    EXPECT_EQ (network.getErrorHandler().getErrorForNode (node.get()).code, (int) Error::InitialisationError);
    // The first list comes from the stored tree and the second from the object's descriptions. The
    // text is compared whole, including the trailing commas and double spaces, so any change to
    // the wording has to be made here too.
    EXPECT_EQ (network.getErrorHandler().getErrorMessageForNode (node.get()),
               "gain1 - Error when loading gain1: Wrong parameter list in XML data:  \n> `Gain`, `Smoothing`,   \n"
               "Expected parameter list:  \n> `Gain`, `Smoothing`, `ResetValue`, ");

    // This handle shares its data with the node's tree, so the child that was added is visible
    // here. The mismatch is reported but does not stop the node from loading with all three
    // parameters.
    ASSERT_EQ (parameters.getNumChildren(), 3);
    EXPECT_EQ (parameters.getChild (2)[PropertyIds::ID].toString(), "ResetValue");
    EXPECT_EQ (node->getNumParameters(), 3);
}

TEST_F (InterpretedNodeTest, WithoutStoredParametersEachDescriptionGetsATreeAndItsCallback)
{
    auto node = make<InterpretedNode>();
    auto parameters = node->getParameterTree();

    EXPECT_EQ (network.getErrorHandler().getNumErrors(), 0);
    ASSERT_EQ (parameters.getNumChildren(), 3);
    EXPECT_EQ (parameters.getChild (0)[PropertyIds::ID].toString(), "Gain");
    EXPECT_EQ ((double) parameters.getChild (0)[PropertyIds::MinValue], -100.0);

    // Creating the node has already sent the default through the callback, before anybody moves
    // the parameter.
    EXPECT_EQ (objectOf (*node).calls.gain, -12.0);
    node->getParameterFromName ("Gain")->forwardToDynamicTarget (-6.0);
    EXPECT_EQ (objectOf (*node).calls.gain, -6.0);
    EXPECT_EQ (node->getNodeDescription(), "Counts its calls");
    EXPECT_EQ (objectOf (*node).calls.init, 1);
}

TEST_F (InterpretedNodeTest, EachWrapperForwardsCallsAsItsKindRequires)
{
    enum Kind
    {
        Plain,
        Mod,
        Cable
    };

    enum Call
    {
        Block,
        MonoFrameCall,
        StereoFrameCall,
        TwoChannelFrame,
        Event,
        Reset
    };

    struct Case
    {
        Kind kind;
        bool bypassed;
        Call call;
        // A pointer to member lets each row name the counter it is about, so a single check after
        // the switch serves every kind of call.
        int Calls::*counter;
        int expectedCalls;
        // Compared for the Mod rows only.
        bool sendsModulation;
    };

    // A bypassed Plain or Mod node holds back blocks, frames and resets but still passes events.
    // Mod also sends its value after each call that reaches the object, so an event sends even
    // while bypassed. Cable ignores the bypass for blocks, takes a two-channel frame as a mono one
    // and does not pass a reset on.
    const Case cases[] = {
        { Plain, false, Block, &Calls::process, 1, false },
        { Plain, true, Block, &Calls::process, 0, false },
        { Plain, false, TwoChannelFrame, &Calls::stereo, 1, false },
        { Plain, true, MonoFrameCall, &Calls::mono, 0, false },
        { Plain, true, Event, &Calls::event, 1, false },
        { Plain, true, Reset, &Calls::reset, 0, false },
        { Plain, false, Reset, &Calls::reset, 1, false },
        { Mod, false, Block, &Calls::process, 1, true },
        { Mod, true, Block, &Calls::process, 0, false },
        { Mod, false, StereoFrameCall, &Calls::stereo, 1, true },
        { Mod, true, Event, &Calls::event, 1, true },
        { Mod, false, Reset, &Calls::reset, 1, true },
        { Mod, true, Reset, &Calls::reset, 0, false },
        { Cable, true, Block, &Calls::process, 1, false },
        { Cable, false, TwoChannelFrame, &Calls::mono, 1, false },
        { Cable, false, Event, &Calls::event, 1, false },
        { Cable, false, Reset, &Calls::reset, 0, false },
    };

    int caseIndex = 0;

    for (const auto& c : cases)
    {
        // The increment happens inside the trace, so the first row is traced as 0 while its node
        // is called "n1".
        SCOPED_TRACE (caseIndex++);
        auto tree = makeNodeTree ("n" + juce::String (caseIndex), "core.counting");
        auto node = c.kind == Plain ? make<InterpretedNode> (tree)
                    : c.kind == Mod ? make<InterpretedModNode> (tree)
                                    : make<InterpretedCableNode> (tree);

        auto& object = objectOf (*node);
        // Each object is ready to report a change, so whether a value goes out depends on the
        // wrapper and the bypass state alone.
        object.modResult = 1;
        object.modValue = 0.25;
        node->setBypassed (c.bypassed);

        auto* source = dynamic_cast<ModulationSourceNode*> (node.get());
        auto* output = source != nullptr ? source->getParameterHolder() : nullptr;

        // The mark is written after setBypassed, so a value sent by the switch itself would be
        // overwritten, and what is read at the end comes from the one call under test.
        if (output != nullptr)
            output->setLastValue (-1.0);

        float left = 0.0f, right = 0.0f;
        float* channels[] = { &left, &right };
        // One sample on two channels.
        ProcessDataDyn block{ channels, nullptr, 1, 0, 2 };
        float frameData[2] = {};
        // Its channel count is a run-time value, so the wrapper has to choose the fixed-size
        // frame: the Plain row expects the stereo function and the Cable row the mono one.
        FrameView frame{ frameData, 2 };
        MonoFrame mono{};
        StereoFrame stereo{};
        vezu::VezuEvent e;

        switch (c.call)
        {
        case Block:
            node->process (block);
            break;
        case MonoFrameCall:
            node->processMonoFrame (mono);
            break;
        case StereoFrameCall:
            node->processStereoFrame (stereo);
            break;
        case TwoChannelFrame:
            node->processFrame (frame);
            break;
        case Event:
            node->handleVezuEvent (e);
            break;
        case Reset:
            node->reset();
            break;
        }

        EXPECT_EQ (object.calls.*(c.counter), c.expectedCalls);

        if (c.kind == Mod)
        {
            // 0.25 has an exact binary form, so comparing for equality is sound. -1 is the mark
            // set before the call and means that nothing was sent.
            EXPECT_EQ (output->getDisplayValue(), c.sendsModulation ? 0.25 : -1.0);
        }

        EXPECT_TRUE (node->isProcessingVezuEvent());
    }
}

TEST_F (InterpretedNodeTest, AModNodeWhoseObjectReportsNothingNeverSends)
{
    auto node = make<InterpretedModNode>();
    auto& source = dynamic_cast<ModulationSourceNode&> (*node);
    source.getParameterHolder()->setLastValue (-1.0);
    objectOf (*node).modValue = 0.5;

    // 1 is the result that sends in the table above. -1 is tried besides 0 because a plain test
    // for non-zero would let it through. The object writes 0.5 in both cases, so that value
    // showing up would mean the result was ignored.
    for (int result : { 0, -1 })
    {
        objectOf (*node).modResult = result;
        ProcessDataDyn block;
        node->process (block);
        EXPECT_EQ (source.getParameterHolder()->getDisplayValue(), -1.0);
    }
}

TEST_F (InterpretedNodeTest, AModNodeSwitchedInAndOutOfItsBypassIsNeitherResetNorSends)
{
    auto node = make<InterpretedModNode>();
    auto& source = dynamic_cast<ModulationSourceNode&> (*node);
    auto& object = objectOf (*node);
    object.modResult = 1;
    object.modValue = 0.25;

    // Not prepared yet: nothing to reset.
    node->setBypassed (true);
    node->setBypassed (false);
    EXPECT_EQ (object.calls.reset, 0);

    PrepareSpecs ps;
    ps.sampleRate = 44100.0;
    ps.blockSize = 64;
    ps.numChannels = 2;
    node->prepare (ps);
    // Taken after prepare, which may reset the object itself, so only the switches below are
    // measured.
    const auto resets = object.calls.reset;

    // Prepared: the switch only stops processing; the output keeps what it had.
    for (const bool bypass : { true, true, false, false })
    {
        // Marked afresh before each switch. The object still reports 0.25 as changed, so a switch
        // that asked it would replace the mark.
        source.getParameterHolder()->setLastValue (-1.0);
        node->setBypassed (bypass);
        EXPECT_EQ (source.getParameterHolder()->getDisplayValue(), -1.0) << bypass;
    }

    EXPECT_EQ (object.calls.reset, resets);
}

TEST_F (InterpretedNodeTest, ACableNodeReachesItsObjectsOutputHolder)
{
    auto node = make<InterpretedCableNode>();
    auto& cable = dynamic_cast<InterpretedCableNode&> (*node);
    EXPECT_EQ (cable.getParameterHolder(), &objectOf (*node).output);

    // The holder is looked up through this function on each call. Without one the answer is null,
    // so callers must be ready for that.
    cable.parameterHolderFunction = nullptr;
    EXPECT_EQ (cable.getParameterHolder(), nullptr);
}

TEST_F (InterpretedNodeTest, PrepareErrorsBecomeTheNodesErrorAndClearOnTheNextPrepare)
{
    auto tree = makeNodeTree ("f", "core.failing");
    network.getValueTree().appendChild (tree, nullptr);
    NodeBase::Ptr node = InterpretedNode::create<FailingPrepare> (&network, tree);

    // The exception thrown by the object does not leave the node's prepare. It ends up in the
    // network's error handler under this node, with the code it was thrown with.
    node->prepare ({ 44100.0, 512, 2, nullptr });
    EXPECT_EQ (network.getErrorHandler().getErrorForNode (node.get()).code, (int) Error::IllegalPolyphony);

    auto& o = dynamic_cast<InterpretedNode&> (*node).getOpaqueNode();
    // Takes away the entry that throws, so the next prepare succeeds and must remove the error
    // left by the one before.
    o.prepareFunc = nullptr;
    node->prepare ({ 44100.0, 512, 2, nullptr });
    EXPECT_EQ (network.getErrorHandler().getNumErrors(), 0);
}

TEST_F (InterpretedNodeTest, ANodeWhoseObjectCannotBeBuiltLeavesNothingBehind)
{
    auto tree = makeNodeTree ("t", "core.throwing");
    // The exception passes through create to the caller, unlike a failure in prepare, which is
    // filed as an error of the node.
    EXPECT_THROW (InterpretedNode::create<ThrowingNode> (&network, tree), std::runtime_error);
}

/** The three kinds of the counting type as a "core" family, for networks built from trees. */
struct CountingFamily : public NodeFactory
{
    explicit CountingFamily (DspNetwork* n) : NodeFactory (n)
    {
        // All three creators wrap the same type, whose own id is "counting", so the second entry
        // gives each kind a name. A tree asks for the modulation kind with "core.mod", for
        // example.
        Items::add (monoNodes, { InterpretedNode::create<CountingNode>, "plain" });
        Items::add (monoNodes, { InterpretedModNode::create<CountingNode>, "mod" });
        Items::add (monoNodes, { InterpretedCableNode::create<CountingNode>, "cable" });
    }

    juce::Identifier getId() const override { return "core"; }
};

TEST_F (InterpretedNodeTest, SerialContainersHandEveryCallToBypassedChildrenWhichDecideForThemselves)
{
    // Must come before the networks below are constructed, since they build their children from
    // "core." paths.
    NodeFactory::registerFamily ("core", [] (DspNetwork* n) { return std::make_unique<CountingFamily> (n); });

    struct Expected
    {
        const char* id;
        int process, event;
    };

    // An interpreted node takes events also while bypassed; a cable node always processes.
    const Expected expected[] = { { "plain", 0, 1 }, { "mod", 0, 1 }, { "cable", 1, 1 } };

    for (auto* type : { "chain", "soft_bypass", "modchain" })
    {
        SCOPED_TRACE (type);
        auto inner = testing::makeNode ("inner", juce::String ("container.") + type);
        auto list = inner.getOrCreateChildWithName (PropertyIds::Nodes, nullptr);

        for (auto& e : expected)
        {
            auto child = testing::makeNode (e.id, juce::String ("core.") + e.id);
            // Stored in the tree, so the child is bypassed from the moment it is built rather than
            // switched later.
            child.setProperty (PropertyIds::Bypassed, true, nullptr);
            list.appendChild (child, nullptr);
        }

        DspNetwork n (testing::makeNetwork ("net", { inner }));
        n.setNumChannels (1);
        n.prepareToPlay (44100.0, 16);

        for (auto& e : expected)
        {
            auto* node = n.getNodeWithId (e.id);
            ASSERT_NE (node, nullptr) << e.id;
            ASSERT_TRUE (node->isBypassed()) << e.id;
            // Cleared after preparing, so only the block and the event that follow are counted.
            objectOf (*node).calls = {};
        }

        juce::AudioBuffer<float> buffer (1, 16);
        buffer.clear();
        ProcessDataDyn block{ const_cast<float**> (buffer.getArrayOfWritePointers()), nullptr, 16, 0, 1 };
        n.process (block);

        vezu::VezuEvent event;
        // Handed straight to the root and not placed in the block, so the event count depends only
        // on how containers pass events down.
        n.getRootNode()->handleVezuEvent (event);

        for (auto& e : expected)
        {
            const auto& calls = objectOf (*n.getNodeWithId (e.id)).calls;
            EXPECT_EQ (calls.process, e.process) << e.id;
            EXPECT_EQ (calls.event, e.event) << e.id;
        }
    }

    NodeFactory::unregisterFamily ("core");
}

// Lives outside the test because the member functions of a local class cannot use the local
// variables of the function around it.
int numDisplaysBuilt = 0;

TEST_F (InterpretedNodeTest, ExtraDisplayIsMeasuredOnce)
{
    numDisplaysBuilt = 0; // counts this run's builds only, also when the test repeats
    struct WithDisplay : public CountingNode
    {
        static juce::Component* createExtraComponent (void*, vezu::PooledUIUpdater*)
        {
            ++numDisplaysBuilt;
            auto* c = new juce::Component();
            c->setSize (100, 40);
            return c;
        }
    };

    auto tree = makeNodeTree ("d", "core.display");
    NodeBase::Ptr node = InterpretedNode::create<WithDisplay> (&network, tree);

    // The component is 100 by 40 and the bounds are 50 high, so the node adds 10 to the height and
    // leaves the width. The second request must get the same answer without building the component
    // again.
    EXPECT_EQ (node->getExtraComponentBounds(), juce::Rectangle<int> (0, 0, 100, 50));
    EXPECT_EQ (node->getExtraComponentBounds(), juce::Rectangle<int> (0, 0, 100, 50));
    EXPECT_EQ (numDisplaysBuilt, 1);

    NodeBase::Ptr plain = make<InterpretedNode>();
    // CountingNode has no createExtraComponent, and a node without one reports empty bounds.
    EXPECT_TRUE (plain->getExtraComponentBounds().isEmpty());
}

} // namespace
} // namespace radedodade
