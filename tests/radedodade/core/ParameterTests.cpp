// Node parameters: the value road to the target, the script methods and the range operations.

#include "support/radedodade/TestNodes.h"

#include <gtest/gtest.h>

#include <thread>

namespace radedodade::testing
{
namespace
{

// Keeps each value that reaches the target, in order of arrival, so a test can check both how many
// calls came and what they carried.
struct Counter : public parameter::dynamic_base
{
    void call (double v) override
    {
        // The base still gets the value, so this override adds the recording to the base's own
        // handling and does not replace it.
        dynamic_base::call (v);
        values.add (v);
    }

    juce::Array<double> values;
};

// Fixture with a network of one gain node whose "Gain" parameter is stored at 0.5 in a range of 0
// to 2. The tests reach it through the script road (call) or directly through parameter, and
// compare three places: the node's member, the target and the tree.
struct ParameterTest : public ::testing::Test
{
    ParameterTest()
    {
        auto gain = makeNode ("gain", "core.gain");
        juce::ValueTree p (PropertyIds::Parameter);
        p.setProperty (PropertyIds::ID, "Gain", nullptr);
        p.setProperty (PropertyIds::Value, 0.5, nullptr);
        p.setProperty (PropertyIds::MinValue, 0.0, nullptr);
        p.setProperty (PropertyIds::MaxValue, 2.0, nullptr);
        // The parameter tree has to be complete before the network is built from it, because the
        // node picks up 0.5 at creation. The first test relies on that without setting a value
        // itself.
        gain.getOrCreateChildWithName (PropertyIds::Parameters, nullptr).appendChild (p, nullptr);

        network = new DspNetwork (makeNetwork ("net", { gain }));
        node = dynamic_cast<StandInGain*> (network->getNodeWithId ("gain"));
        parameter = node->getParameterFromName ("Gain");
    }

    // Takes the road of a script call: the name is looked up for its slot and argument count, the
    // count is compared with what the test passes, and the method runs by slot. The checks are
    // EXPECT because gtest's ASSERT macros need a function that returns void.
    juce::var call (const juce::Identifier& method, juce::Array<juce::var> args = {})
    {
        int slot = -1, numArgs = -1;
        EXPECT_TRUE (parameter->findFunction (method, slot, numArgs)) << method.toString();
        EXPECT_EQ (numArgs, args.size());
        return parameter->callFunction (slot, args.getRawDataPointer(), args.size());
    }

    // A ValueTree is a handle to shared data, so setting a property on the returned copy changes
    // the parameter's own tree.
    juce::ValueTree tree() const { return parameter->getTreeData(); }

    // Declared before the network, so it is destroyed after the network reference has been let go.
    ScopedTestFactories factories;
    DspNetwork::Ptr network;
    // Plain pointers to objects reached through the network; they keep nothing alive and are to be
    // used while network is held.
    StandInGain* node = nullptr;
    Parameter* parameter = nullptr;
};

TEST_F (ParameterTest, InstallingATargetReadsTheRangeAndSendsTheStoredValueOnce)
{
    ASSERT_NE (parameter, nullptr);
    EXPECT_EQ (node->gain, 0.5f);

    auto* counter = new Counter();
    parameter->setDynamicParameter (counter);
    // Comparing the whole list also rules out a second send of the same value.
    EXPECT_EQ (counter->values, juce::Array<double> ({ 0.5 }));
    // Counter sets no range of its own, so 2.0 can only have come from the tree's "MaxValue".
    EXPECT_EQ (counter->getRange().range.end, 2.0);

    // Without "Value" nothing is sent, and a parameter without target reads 0.
    juce::ValueTree bare (PropertyIds::Parameter);
    bare.setProperty (PropertyIds::ID, "Bare", nullptr);
    // This tree has an ID and nothing else: no value to send and no range to read.
    Parameter::Ptr p (new Parameter (node, bare));
    auto* silent = new Counter();
    EXPECT_EQ (p->getValue(), 0.0);
    p->setDynamicParameter (silent);
    EXPECT_TRUE (silent->values.isEmpty());
}

// The two setters differ in what they write: the async one changes the target and leaves the tree
// at 0.5, the sync one changes both. getValue follows the target, hence 1.5 while the tree still
// says 0.5.
TEST_F (ParameterTest, SetValueAsyncChangesTheObjectButNotTheTree)
{
    call ("setValueAsync", { 1.5 });
    EXPECT_EQ (node->gain, 1.5f);
    EXPECT_EQ ((double) tree()[PropertyIds::Value], 0.5);
    EXPECT_EQ ((double) call ("getValue"), 1.5);

    // Preparing sends the current value again, not the tree's older one.
    network->setNumChannels (2);
    network->prepareToPlay (48000.0, 64);
    EXPECT_EQ (node->gain, 1.5f);

    // From here on target and tree agree, so the second prepareToPlay would expose a leftover 1.5
    // that was sent again.
    call ("setValueSync", { 0.25 });
    EXPECT_EQ (node->gain, 0.25f);
    EXPECT_EQ ((double) tree()[PropertyIds::Value], 0.25);
    EXPECT_EQ (call ("getId").toString(), "Gain");
    network->prepareToPlay (44100.0, 64);
    EXPECT_EQ (node->gain, 0.25f);
}

TEST_F (ParameterTest, TheSettersAnswerUndefined)
{
    // The object is reference counted and owned by the var in the table below, so it needs no
    // delete.
    auto* o = new juce::DynamicObject();
    o->setProperty (PropertyIds::MaxValue, 2.0);

    const std::pair<const char*, juce::Array<juce::var>> calls[] = {
        { "setValueAsync", { 0.75 } },
        { "setValueSync", { 0.25 } },
        { "setRangeProperty", { juce::var ("MaxValue"), juce::var (4.0) } },
        { "setRangeFromObject", { juce::var (o) } },
    };

    for (const auto& [method, args] : calls)
    {
        const auto result = call (method, args);
        // Undefined and void are two different types of juce::var, and a default constructed var
        // is void. Both checks together tell a deliberate undefined from an empty result.
        EXPECT_TRUE (result.isUndefined()) << method;
        EXPECT_FALSE (result.isVoid()) << method;
    }
}

TEST_F (ParameterTest, RangeChangesReachTheTargetAtOnceAndOnlyRangeIdsAreWritten)
{
    auto* counter = new Counter();
    parameter->setDynamicParameter (counter);

    call ("setRangeProperty", { juce::var ("MinValue"), juce::var (0.1) });
    EXPECT_EQ (counter->getRange().range.start, 0.1);
    // Still the one value from installing the target: a new range is passed on without sending the
    // value again.
    EXPECT_EQ (counter->values.size(), 1);

    // Ids that setRangeProperty ignores. "Inverted" is among them although setRangeFromObject does
    // read it, and "Value" must not become a back door to the value, which stays 0.5 and not 7.
    for (auto* ignored : { "MidPoint", "Value", "Inverted" })
        call ("setRangeProperty", { juce::var (ignored), juce::var (7.0) });

    EXPECT_EQ ((double) tree()[PropertyIds::Value], 0.5);
    EXPECT_FALSE (tree().hasProperty ("MidPoint"));
    EXPECT_FALSE (tree().hasProperty (PropertyIds::Inverted));

    auto* o = new juce::DynamicObject();
    o->setProperty (PropertyIds::MinValue, 1.0);
    o->setProperty (PropertyIds::MaxValue, 5.0);
    // The tree has no flag for inversion; it is stored as swapped limits. 1 to 5 inverted is
    // written as MinValue 5 and MaxValue 1, and getRangeObject turns that back into 1, 5 and a
    // true flag.
    o->setProperty (PropertyIds::Inverted, true);
    call ("setRangeFromObject", { juce::var (o) });
    EXPECT_EQ ((double) tree()[PropertyIds::MinValue], 5.0);
    EXPECT_EQ ((double) tree()[PropertyIds::MaxValue], 1.0);
    EXPECT_TRUE (counter->getRange().inverted);

    const auto range = call ("getRangeObject");
    EXPECT_EQ ((double) range[PropertyIds::MinValue], 1.0);
    EXPECT_EQ ((double) range[PropertyIds::MaxValue], 5.0);
    EXPECT_TRUE ((bool) range[PropertyIds::Inverted]);

    // Anything that is not an object writes the unit range.
    call ("setRangeFromObject", { 3 });
    EXPECT_EQ ((double) tree()[PropertyIds::MinValue], 0.0);
    EXPECT_EQ ((double) tree()[PropertyIds::MaxValue], 1.0);
    EXPECT_EQ ((double) tree()[PropertyIds::SkewFactor], 1.0);
    // The name is still offered as a script constant, although setting it as a range property does
    // nothing.
    EXPECT_EQ (parameter->getConstantIndex ("MidPoint"), 2);
}

TEST_F (ParameterTest, SetValueSyncIsOneUndoableChangeWhileUndoIsOn)
{
    network->setEnableUndoManager (true);
    auto* um = network->getUndoManager();
    ASSERT_NE (um, nullptr);
    // Starts a fresh transaction, so the undo below takes back the value change alone and nothing
    // done earlier.
    um->beginNewTransaction();

    parameter->setValueProperty (0.75);
    um->beginNewTransaction();
    EXPECT_EQ (node->gain, 0.75f);

    // Undo works on the tree, and the restored 0.5 must travel on to the node as any other tree
    // change does.
    um->undo();
    EXPECT_EQ ((double) tree()[PropertyIds::Value], 0.5);
    EXPECT_EQ (node->gain, 0.5f);

    network->setEnableUndoManager (false);
    // Without undo the same setter still writes the tree.
    parameter->setValueProperty (0.8);
    EXPECT_EQ ((double) tree()[PropertyIds::Value], 0.8);
}

TEST_F (ParameterTest, ForwardingMarksTheCallingThreadAndPutsAnotherThreadsMarkerBack)
{
    // Reads the marker while the call is running, since the marker of the calling thread is gone
    // again once forwardToDynamicTarget has returned.
    struct ThreadRecorder : public parameter::dynamic_base
    {
        explicit ThreadRecorder (DspNetwork& n) : network (n) {}
        void call (double) override { seen = network.getParameterThread(); }
        DspNetwork& network;
        juce::Thread::ThreadID seen = nullptr;
    };

    auto* recorder = new ThreadRecorder (*network);
    parameter->setDynamicParameter (recorder);

    juce::Thread::ThreadID other = nullptr;
    // Supplies a thread id that differs from this thread's. The join makes the write to other
    // visible before it is read; the thread itself need not live on.
    std::thread ([&] { other = juce::Thread::getCurrentThreadId(); }).join();
    network->setParameterThread (other);

    parameter->forwardToDynamicTarget (0.1);
    EXPECT_EQ (recorder->seen, juce::Thread::getCurrentThreadId());
    EXPECT_EQ (network->getParameterThread(), other);
}

TEST_F (ParameterTest, RemovingTheTreeRemovesItsConnectionRecordUnlessTheNodeIsMoving)
{
    auto rootParameters = network->getRootNode()->getParameterTree();
    juce::ValueTree source (PropertyIds::Parameter);
    source.setProperty (PropertyIds::ID, "Macro", nullptr);
    // The record sits under the source parameter and names its target by node id and parameter id.
    // It is therefore no part of the gain node's tree, and removing the target has to find it from
    // the other side.
    auto connections = source.getOrCreateChildWithName (PropertyIds::Connections, nullptr);
    juce::ValueTree record (PropertyIds::Connection);
    record.setProperty (PropertyIds::NodeId, "gain", nullptr);
    record.setProperty (PropertyIds::ParameterId, "Gain", nullptr);
    connections.appendChild (record, nullptr);
    rootParameters.appendChild (source, nullptr);

    EXPECT_EQ (parameter->getConnectionSourceTree (false), juce::ValueTree());
    // Comparing ValueTrees checks for the same shared data, so this is the very record added above
    // and not an equal copy.
    EXPECT_EQ (parameter->getConnectionSourceTree (true), record);

    auto parameters = node->getParameterTree();

    {
        // While the guard lives, the removal counts as one half of a move and the record has to
        // survive it.
        NodeBase::ScopedMoveGuard guard (*node);
        parameters.removeChild (tree(), nullptr);
    }

    EXPECT_EQ (connections.getNumChildren(), 1);

    // Putting the tree back gives the second removal the same starting point, this time without
    // the guard.
    parameters.appendChild (tree(), nullptr);
    parameters.removeChild (tree(), nullptr);
    EXPECT_EQ (connections.getNumChildren(), 0);
}

TEST_F (ParameterTest, AddConnectionFromWithoutAnObjectRemovesTheRecord)
{
    juce::ValueTree source (PropertyIds::Parameter);
    auto connections = source.getOrCreateChildWithName (PropertyIds::Connections, nullptr);
    juce::ValueTree record (PropertyIds::Connection);
    record.setProperty (PropertyIds::NodeId, "gain", nullptr);
    record.setProperty (PropertyIds::ParameterId, "Gain", nullptr);
    connections.appendChild (record, nullptr);
    network->getRootNode()->getParameterTree().appendChild (source, nullptr);
    tree().setProperty (PropertyIds::Automated, true, nullptr);

    // An object naming the parameter's own node and id: the call answers void and leaves the
    // existing record alone.
    auto* self = new juce::DynamicObject();
    self->setProperty (PropertyIds::ID, "gain");
    self->setProperty (PropertyIds::ParameterId, "Gain");
    EXPECT_TRUE (call ("addConnectionFrom", { juce::var (self) }).isVoid());
    EXPECT_EQ (connections.getNumChildren(), 1);

    // A plain string is no object, even when it spells a node id, so this is a request to
    // disconnect. It takes out the record and clears the automated state set above.
    call ("addConnectionFrom", { "gain" });
    EXPECT_EQ (connections.getNumChildren(), 0);
    EXPECT_FALSE (parameter->isAutomated());
}

} // namespace
} // namespace radedodade::testing

namespace radedodade::testing
{
namespace
{

// The node has a stored "Gain" and no "Frequency", so the two descriptions take the two different
// roads through createFromDescription.
TEST_F (ParameterTest, DescriptionsSupplyTreesOnlyWhereTheNodeHasNone)
{
    // Receives the values through static functions with an untyped object pointer, the form that
    // the description's callback is bound to.
    struct Object
    {
        static void setFrequency (void* o, double v) { static_cast<Object*> (o)->frequency = v; }
        static void setGain (void* o, double v) { static_cast<Object*> (o)->gain = v; }
        double frequency = 0.0, gain = 0.0;
    } object;

    ParameterData frequency ("Frequency", ParameterRange (20.0, 20000.0));
    frequency.info.defaultValue = 440.0f;
    frequency.callback.referTo (&object, Object::setFrequency);
    frequency.setValueNames ({});

    ParameterData existing ("Gain", ParameterRange (0.0, 4.0));
    existing.info.defaultValue = 3.0f;
    existing.callback.referTo (&object, Object::setGain);
    existing.setValueNames ({ "Off", "On" });

    auto* f = Parameter::createFromDescription (*node, frequency);
    auto* g = Parameter::createFromDescription (*node, existing);

    EXPECT_EQ (object.frequency, 440.0);
    EXPECT_EQ ((double) f->getTreeData()[PropertyIds::MaxValue], 20000.0);
    EXPECT_EQ (node->getParameterFromName ("Frequency"), f);

    // The stored tree wins over the description's defaults.
    EXPECT_EQ (g->getTreeData(), tree());
    // The stored 0.5 is sent and not the described 3, and the maximum stays 2 and not 4. Value
    // names are the exception: they are taken from the description.
    EXPECT_EQ (object.gain, 0.5);
    EXPECT_EQ ((double) g->getTreeData()[PropertyIds::MaxValue], 2.0);
    EXPECT_EQ (g->valueNames, juce::StringArray ({ "Off", "On" }));
}

} // namespace
} // namespace radedodade::testing
