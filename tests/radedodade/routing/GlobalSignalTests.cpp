// Global signal slots and the global routing nodes: the buffer laid out by the send node's
// specs and the status texts receivers get, writes and reads that stay inside each channel's
// part, and send, receive and cable nodes in networks that share one main controller.

#include "radedodade/core/DspNetwork.h"
#include "radedodade/core/DspNetworkHolder.h"
#include "radedodade/core/NodePropertyRegistry.h"
#include "radedodade/core/PropertyIds.h"
#include "radedodade/routing/GlobalRoutingNodes.h"
#include "runtime/events/VezuEvent.h"
#include "support/ModuleHostFixtures.h"
#include "support/radedodade/NodeTestKit.h"
#include "support/radedodade/TestNodes.h"

#include <gtest/gtest.h>

#include <vector>

namespace radedodade::routing
{
namespace
{

using Manager = GlobalRoutingManager;
using testing::makeNodeTree;
using testing::TestNode;

// The fourth member stays null here; the polyphonic test fills it with its network's poly handler.
// Nothing made by this helper therefore brings voices into play.
PrepareSpecs specs (double sampleRate, int blockSize, int numChannels)
{
    return { sampleRate, blockSize, numChannels, nullptr };
}

/** numChannels channels of numSamples samples, each sample channel * 1000 + index. */
struct Block : testing::ChannelBlock
{
    // Sample 10 of channel 1 is 1010, so a value found in the wrong channel or at the wrong index
    // shows in the number itself. The ramp values are whole numbers far below 2^24, which float
    // holds exactly, so exact compares work. Without the ramp the block is zero, which suits a
    // read target because the receive node adds to what a block already holds.
    Block (int numChannels, int numSamples, bool ramp = true)
        : ChannelBlock (numChannels, numSamples, [ramp] (int c, int i) { return ramp ? (float) (c * 1000 + i) : 0.0f; })
    {
    }
};

// Each case registers the receiver twice, before and after the send node. The first call shows
// that a receiver may wait on a slot nobody sends to, the second reads the status that follows
// from comparing the two specs.
TEST (GlobalSignals, SpecsLayTheBufferOutAndGiveReceiversTheirStatus)
{
    struct Case
    {
        // Printed by SCOPED_TRACE, so a failed check inside the shared loop can be traced to its
        // case.
        const char* what;
        PrepareSpecs send, receive;
        // The buffer size is the send block size times the channels laid out, and channel n starts
        // at n times the block size. For 16 channels of 64 samples that is 1024 samples, with the
        // last channel at 15 * 64 = 960.
        int bufferSize, numLaidOut, lastChannelOffset;
        const char* status;
    };

    // A receive block may be shorter than the send block but not longer: 256 against 512 gives an
    // empty status, 1024 against 512 a mismatch. When several specs differ, one text is reported
    // and the block size comes first. Twenty channels get the same layout as sixteen, and a block
    // size of 1 leaves no buffer at all, without an error status.
    const Case cases[] = {
        { "stereo 512", specs (44100, 512, 2), specs (44100, 512, 2), 1024, 2, 512, "" },
        { "receive reads halves", specs (44100, 512, 2), specs (44100, 256, 2), 1024, 2, 512, "" },
        { "receive block too long", specs (44100, 512, 2), specs (44100, 1024, 2), 1024, 2, 512,
          "**Blocksize mismatch**:  \n`1024` (expected: `512`)" },
        { "channels", specs (44100, 512, 2), specs (44100, 512, 1), 1024, 2, 512,
          "**Channel amount mismatch**:  \n`1` (expected: `2`)" },
        { "sample rate", specs (44100, 512, 2), specs (48000, 512, 2), 1024, 2, 512,
          "**Samplerate mismatch**:  \n`48000` (expected: `44100`)" },
        { "all three: the block size counts", specs (44100, 512, 2), specs (48000, 1024, 1), 1024, 2, 512,
          "**Blocksize mismatch**:  \n`1024` (expected: `512`)" },
        { "mono", specs (48000, 64, 1), specs (48000, 64, 1), 64, 1, 0, "" },
        { "sixteen channels", specs (48000, 64, 16), specs (48000, 64, 16), 1024, 16, 960, "" },
        { "more than sixteen: sixteen laid out", specs (48000, 64, 20), specs (48000, 64, 20), 1024, 16, 960, "" },
        { "frame block size keeps no buffer", specs (48000, 1, 2), specs (48000, 1, 2), 0, 0, -1, "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Manager::Signal::Ptr s = new Manager::Signal ("s");
        TestNode sender (nullptr, makeNodeTree ("send")), receiver (nullptr, makeNodeTree ("receive"));

        // The return value is the status text the receive node would show. No send node has given
        // specs yet, so there is nothing to compare with, whatever c.receive holds.
        EXPECT_EQ (s->addReceiveNode (&receiver, c.receive), "Unconnected");
        EXPECT_EQ (s->setSendNode (&sender, c.send), "");
        EXPECT_EQ (s->getBufferSize(), c.bufferSize);
        EXPECT_EQ (s->getNumLaidOutChannels(), c.numLaidOut);
        // With no channels laid out this asks for channel -1, and the next line for channel 0.
        // Both give -1, so an offset has to be checked before it is used as an index.
        EXPECT_EQ (s->getChannelOffset (c.numLaidOut - 1), c.lastChannelOffset);
        EXPECT_EQ (s->getChannelOffset (c.numLaidOut), -1);
        EXPECT_EQ (s->addReceiveNode (&receiver, c.receive), c.status);
        // The same receiver was added twice and counts once; the second call renews its entry.
        EXPECT_EQ (s->getNumReceiveNodes(), 1);
        EXPECT_TRUE (s->isConnected());
    }
}

// Follows one slot through its owners: taken by the first node, refused to the second, prepared
// again by the first, then released and taken over.
TEST (GlobalSignals, OneSendNodeAndABufferThatOnlyGrows)
{
    Manager::Signal::Ptr s = new Manager::Signal ("s");
    TestNode first (nullptr, makeNodeTree ("a")), second (nullptr, makeNodeTree ("b"));

    EXPECT_EQ (s->setSendNode (&first, specs (44100, 512, 2)), "");
    EXPECT_EQ (s->setSendNode (&second, specs (44100, 1024, 8)), "Slot already has a send node");
    // A refused node must leave the specs alone. Had its 1024 samples been stored, receivers would
    // be checked against a block length that the owner never writes.
    EXPECT_EQ (s->getSpecs().blockSize, 512);

    // The first node prepared again: 4 channels grow the buffer, 1 channel keeps it.
    EXPECT_EQ (s->setSendNode (&first, specs (44100, 512, 4)), "");
    // 4 channels * 512 samples = 2048.
    EXPECT_EQ (s->getBufferSize(), 2048);
    EXPECT_EQ (s->setSendNode (&first, specs (44100, 512, 1)), "");
    // One channel of 512 samples needs a quarter of this. The size reported is that of the buffer
    // kept, not of the part in use.
    EXPECT_EQ (s->getBufferSize(), 2048);

    // Once the first leaves, the second may take the slot; with nobody left it can go.
    s->removeSendNode (&second);
    // Removing a node that does not hold the slot has no effect, so a refused node can unregister
    // without pushing out the owner.
    EXPECT_TRUE (s->hasSendNode());
    s->removeSendNode (&first);
    EXPECT_FALSE (s->hasSendNode());
    // The result tells whether the slot may be dropped: true with no node on it, false two lines
    // further down, where the second node has taken it.
    EXPECT_TRUE (s->cleanup());
    EXPECT_EQ (s->setSendNode (&second, specs (44100, 256, 2)), "");
    EXPECT_FALSE (s->cleanup());
}

// Uses negative samples in one channel, since a plain maximum would not find their peak.
TEST (GlobalSignals, TheMeterPeakIsTheLargestMagnitudeAlsoBelowZero)
{
    Manager::Signal::Ptr s = new Manager::Signal ("s");
    TestNode sender (nullptr, makeNodeTree ("a"));
    s->setSendNode (&sender, specs (44100, 4, 2));

    // Channel 0 runs -0.25, -0.5, -0.75, -1.0. The largest signed value would be -0.25, while the
    // largest magnitude is 1.0 and comes from the last sample, so the scan has to reach the end of
    // the block.
    testing::ChannelBlock block (2, 4, [] (int c, int i) { return c == 0 ? -0.25f * (float) (i + 1) : 0.1f; });
    s->push (&sender, block.d, 1.0f);
    EXPECT_FLOAT_EQ (s->getPeak (0), 1.0f);
    EXPECT_FLOAT_EQ (s->getPeak (1), 0.1f);
}

// Run under ASan: any write or read past a channel's part shows.
TEST (GlobalSignals, WritesAndReadsStayInsideEachChannelsPart)
{
    Manager::Signal::Ptr s = new Manager::Signal ("s");
    TestNode sender (nullptr, makeNodeTree ("a")), refused (nullptr, makeNodeTree ("b"));
    s->setSendNode (&sender, specs (44100, 512, 2));
    // Refused because the slot is taken. The layout stays at 2 channels of 512, far smaller than
    // the 8 channels of 4096 that this node goes on to push.
    s->setSendNode (&refused, specs (44100, 4096, 8));

    Block written (2, 512);
    // The gain is applied while writing, so the peak is measured after it: the last sample of
    // channel 1 is 1511 and gives 755.5.
    s->push (&sender, written.d, 0.5f);
    EXPECT_FLOAT_EQ (s->getPeak (1), (1000.0f + 511.0f) * 0.5f);

    // The refused node's longer, wider block changes nothing.
    Block wide (8, 4096);
    s->push (&refused, wide.d, 1.0f);

    // A whole block comes back from the start, whatever the offset.
    {
        Block out (2, 512, false);
        // The read gain of 2 undoes the write gain of 0.5, which brings the ramp back unchanged. A
        // read as long as the signal's block returns offset 0, so the 77 neither shifts this read
        // nor carries over to the next.
        EXPECT_EQ (s->pull (out.d, 2.0f, 77), 0);
        EXPECT_EQ (out.data[1][3], 1003.0f);
        EXPECT_EQ (out.data[0][511], 511.0f);
    }

    // 200-sample reads wrap inside the 512 samples of each channel.
    {
        // The reader keeps its own position: pull takes the offset and returns the next one. Three
        // reads of 200 go from 0 to 200 to 400, and 600 wraps to 88.
        int offset = 0;
        std::vector<int> offsets;
        Block out (2, 200, false);

        for (int i = 0; i < 3; ++i)
        {
            // Each read starts from a zero block, so the checks after the loop see the third read
            // alone.
            for (auto& c : out.data)
                std::fill (c.begin(), c.end(), 0.0f);

            offset = s->pull (out.d, 2.0f, offset);
            offsets.push_back (offset);
        }

        EXPECT_EQ (offsets, (std::vector<int>{ 200, 400, 88 }));
        // The third read starts at sample 400. Its first 112 samples are 400 to 511, then index
        // 112 is sample 0 again and index 199 is sample 199 - 112 = 87. Wrapping over the whole
        // buffer instead of one channel would bring the other channel's samples in here.
        EXPECT_EQ (out.data[1][0], 1400.0f * 0.5f * 2.0f);
        EXPECT_EQ (out.data[1][111], 1511.0f);
        EXPECT_EQ (out.data[1][112], 1000.0f); // wrapped to the start of channel 1
        EXPECT_EQ (out.data[0][199], 87.0f);
    }

    // An offset from an event far past the block, and a block wider and longer than the signal.
    {
        Block out (4, 2048, false);
        // 1 << 27 is a multiple of 512 and so is 2048, so the expected offset works out to 0. The
        // two zero checks cover a channel the signal does not have and an index past its 512
        // samples; a read that wrapped on would leave 88 * 0.5 = 44 at index 600.
        EXPECT_EQ (s->pull (out.d, 1.0f, 1 << 27), (int) (((1 << 27) % 512 + 2048) % 512));
        EXPECT_EQ (out.data[2][0], 0.0f);
        EXPECT_EQ (out.data[0][600], 0.0f);
    }

    // Receiver specs that do not fit read nothing and keep the offset.
    {
        Block out (2, 1024, false);
        // The optional last argument gives pull the receiver's specs to check against the
        // sender's. On a mismatch the offset comes back as it was passed, here 5.
        const auto tooLong = specs (44100, 1024, 2);
        EXPECT_EQ (s->pull (out.d, 1.0f, 5, &tooLong), 5);
        EXPECT_EQ (out.data[1][10], 0.0f);
    }

    // Clears the stored samples and the meter peaks too, which stood at 755.5 for channel 1.
    s->clear();
    Block out (2, 512, false);
    s->pull (out.d, 1.0f, 0);
    EXPECT_EQ (out.data[1][100], 0.0f);
    EXPECT_EQ (s->getPeak (1), 0.0f);
}

// Builds a manager directly, without a main controller, and looks at how slots are made, listed
// and dropped.
TEST (GlobalSlots, CablesAndSignalsHaveSeparateIdsAndGoWhenUnused)
{
    Manager::Ptr m = new Manager();
    auto cable = m->getSlotBase ("x", Manager::SlotType::Cable);
    auto signal = m->getSlotBase ("x", Manager::SlotType::Signal);

    ASSERT_NE (cable, nullptr);
    ASSERT_NE (signal, nullptr);
    EXPECT_NE (cable, signal);
    // Asking again for an id of the same type gives the slot that exists, which is how separate
    // nodes come to share one. An empty id gives null instead of a slot.
    EXPECT_EQ (m->getSlotBase ("x", Manager::SlotType::Signal), signal);
    EXPECT_NE (dynamic_cast<Manager::Signal*> (signal.get()), nullptr);
    EXPECT_EQ (m->getSlotBase ("", Manager::SlotType::Signal), nullptr);

    // Creates "y" as a signal and nothing else, so the cable list still holds just "x".
    m->getSignal ("y");
    EXPECT_EQ (m->getIdList (Manager::SlotType::Signal).joinIntoString ("|"), "x|y");
    EXPECT_EQ (m->getIdList (Manager::SlotType::Cable).joinIntoString ("|"), "x");

    // A signal stays while a send node or a receive node is on it.
    TestNode node (nullptr, makeNodeTree ("n"));
    // Being registered is enough to hold the slot; empty specs and the missing send node do not
    // matter.
    dynamic_cast<Manager::Signal*> (signal.get())->addReceiveNode (&node, {});
    // Sweeps the given type alone: signal "y" has no node and goes, signal "x" is held by its
    // receiver, and cable "x" stays although nothing is connected to it.
    m->removeUnconnectedSlots (Manager::SlotType::Signal);
    EXPECT_EQ (m->getIdList (Manager::SlotType::Signal).joinIntoString ("|"), "x");
    EXPECT_EQ (m->getIdList (Manager::SlotType::Cable).joinIntoString ("|"), "x");
    ASSERT_EQ (signal->getTargetList().size(), 0); // a plain node is no selectable target
}

// Covers targets that are not nodes: they attach through a connection object, and one call of its
// send function reaches those attached at that moment.
TEST (GlobalCables, RuntimeTargetsGetTheCableThroughItsConnection)
{
    struct Compiled final : Manager::Cable::RuntimeValueTarget
    {
        void onValue (const double& v) override { last = v; }
        // Starts at a value the test never sends, so a target that received nothing can be told
        // from one that received something.
        double last = -1.0;
    };

    Manager::Cable::Ptr cable = new Manager::Cable ("abc");
    // The hash follows from the id's characters: 97 * 31 * 31 + 98 * 31 + 99 = 96354.
    EXPECT_EQ (cable->getRuntimeHash(), 96354);
    EXPECT_FALSE (cable->isConnected());

    cable->sendValue (nullptr, 0.25);
    auto c = cable->createConnection();
    Compiled a, b, d;

    // A disconnect before any connect makes the runtime target and reports that nothing was removed.
    EXPECT_FALSE (c.disconnect (&a));
    EXPECT_EQ (cable->getOrCreateRuntimeTarget().getTargetId(), "RuntimeTargets (0)");

    // The last entry connects a second time. It returns false and adds nothing, so the count below
    // is 3 and not 4.
    const std::pair<Compiled*, bool> connects[] = { { &a, true }, { &b, true }, { &d, true }, { &a, false } };

    for (auto [t, appended] : connects)
        EXPECT_EQ (c.connect (t), appended);

    EXPECT_TRUE (cable->isConnected());
    EXPECT_EQ (cable->getOrCreateRuntimeTarget().getTargetId(), "RuntimeTargets (3)");

    // The caller needs just the connection: it yields both the function and the source pointer to
    // pass as its first argument.
    Manager::Cable::getSendValueFunction (c) (c.source, 0.75);
    EXPECT_EQ (a.last, 0.75);
    EXPECT_EQ (d.last, 0.75);

    EXPECT_TRUE (c.disconnect (&b));
    EXPECT_FALSE (c.disconnect (&b));
    Manager::Cable::getSendValueFunction (c) (c.source, 0.5);
    // b was disconnected before 0.5 was sent and keeps the 0.75 from the call before.
    EXPECT_EQ (b.last, 0.75);
    EXPECT_EQ (c.getType(), 2);
}

//==============================================================================
// The nodes, in networks of two holders that share one main controller.

struct Holder final : public DspNetwork::Holder
{
    explicit Holder (vezu::MainController& c) : mc (c) {}
    // Networks find the routing manager through this controller. Two holders that return the same
    // one let their networks meet in the same slots.
    vezu::MainController* getHolderMainController() override { return &mc; }
    vezu::MainController& mc;
};

// Member order matters: the holders are built from mc.controller(), so mc has to come before them,
// and since members are destroyed in reverse, the holders go before the host they refer to.
struct GlobalNodes : public ::testing::Test
{
    NodePropertyRegistry::Holder registry;
    vezu::test::BareModuleHost mc;
    Holder sendHolder{ *mc.controller() }, receiveHolder{ *mc.controller() };

    // The slot id is stored as the node's "Connection" property in its tree, so a node is already
    // connected when it is built and needs no later call.
    static juce::ValueTree nodeTree (const juce::String& id, const juce::String& path, const juce::String& slot)
    {
        auto t = makeNodeTree (id, path);
        juce::ValueTree props (PropertyIds::Properties);
        juce::ValueTree p (PropertyIds::Property);
        p.setProperty (PropertyIds::ID, "Connection", nullptr);
        p.setProperty (PropertyIds::Value, slot, nullptr);
        props.appendChild (p, nullptr);
        t.appendChild (props, nullptr);
        return t;
    }

    // Appending the tree to the root's node list is what adds the node; the tests then look it up
    // by id. Channels and block size are set afterwards, and the prepare call is what hands these
    // specs to the signal. The holder keeps the network, so the returned pointer is not to be
    // deleted.
    DspNetwork* network (Holder& h, const juce::String& id, juce::ValueTree node, int blockSize = 512)
    {
        auto* n = h.getOrCreate (id);
        auto rootNodes = n->getRootNode()->getValueTree().getOrCreateChildWithName (PropertyIds::Nodes, nullptr);
        rootNodes.appendChild (node, nullptr);
        n->setNumChannels (2);
        n->prepareToPlay (44100.0, blockSize);
        return n;
    }

    // Makes the manager if there is none yet, so a test that needs its absence must not call this
    // too early.
    Manager::Ptr manager() { return Manager::getOrCreate (mc.controller()); }
};

TEST_F (GlobalNodes, ANetworkLinksTheRoutingManagerAtTheFirstRunAfterItExists)
{
    auto* n = sendHolder.getOrCreate ("plain");
    ASSERT_NE (n, nullptr);
    // The link waits in this queue. Its exact length is left open, since other functions may wait
    // there as well.
    const auto queued = n->getNumPendingPostInitFunctions();
    ASSERT_GT (queued, 0);

    // No manager yet: the link stays empty and keeps waiting.
    n->runPostInitFunctions();
    EXPECT_EQ (n->getGlobalRoutingLink(), nullptr);
    EXPECT_EQ (n->getNumPendingPostInitFunctions(), queued);

    auto m = manager();
    // Creating the manager does not reach into existing networks; the link appears when the queue
    // is run again, and then just one function leaves it.
    EXPECT_EQ (n->getGlobalRoutingLink(), nullptr);
    n->runPostInitFunctions();
    EXPECT_EQ (n->getGlobalRoutingLink(), m.get());
    EXPECT_EQ (n->getNumPendingPostInitFunctions(), queued - 1);
}

TEST_F (GlobalNodes, ASendInOneNetworkReachesAReceiveInAnother)
{
    // The send network is built first, so the receiver finds the sender's specs and its status is
    // empty instead of "Unconnected".
    auto* sendNet = network (sendHolder, "a", nodeTree ("send", "routing.global_send", "bus"));
    auto* receiveNet = network (receiveHolder, "b", nodeTree ("receive", "routing.global_receive", "bus"));

    auto* send = dynamic_cast<GlobalSendNode*> (sendNet->getNodeWithId ("send"));
    auto* receive = dynamic_cast<GlobalReceiveNode<1>*> (receiveNet->getNodeWithId ("receive"));
    ASSERT_NE (send, nullptr);
    ASSERT_NE (receive, nullptr);
    EXPECT_EQ (send->getNodeDescription(), "Send the signal anywhere in VEZU!");
    EXPECT_EQ (receive->getStatusText(), "");
    EXPECT_EQ (send->getTargetId(), "a.send (Node)");
    EXPECT_EQ (send->getSignal(), manager()->getSignal ("bus"));
    EXPECT_EQ (send->getSignal()->getBufferSize(), 1024);
    // Both routing nodes count as targets, unlike the plain test node in the slot test.
    EXPECT_EQ (manager()->getSignal ("bus")->getTargetList().size(), 2);

    // The two values multiply: the send node scales by 0.5 on writing, the receive node by 0.25 on
    // reading.
    send->getParameterFromName ("Value")->setValueProperty (0.5);
    receive->getParameterFromName ("Value")->setValueProperty (0.25);

    Block in (2, 512);
    // Has to run before the receiving network, which reads whatever the signal holds at that
    // moment.
    ASSERT_TRUE (sendNet->process (in.d));
    EXPECT_EQ (in.data[1][10], 1010.0f); // the send's own audio passes

    Block out (2, 512);
    ASSERT_TRUE (receiveNet->process (out.d));
    // The received signal is added to the audio already in the block: 1010 + 126.25 = 1136.25.
    EXPECT_FLOAT_EQ (out.data[1][10], 1010.0f + 1010.0f * 0.5f * 0.25f);
    EXPECT_FLOAT_EQ (out.data[0][511], 511.0f + 511.0f * 0.5f * 0.25f);

    // A second send node on the slot is refused and writes nothing.
    Holder third (*mc.controller());
    auto* otherNet = network (third, "c", nodeTree ("send2", "routing.global_send", "bus"));
    auto* other = dynamic_cast<GlobalSendNode*> (otherNet->getNodeWithId ("send2"));
    EXPECT_EQ (other->getStatusText(), "Slot already has a send node");
    Block loud (2, 512);
    otherNet->process (loud.d);

    Block again (2, 512, false);
    receiveNet->process (again.d);
    // Reading does not use up the signal, so the first sender's block comes back once more, here
    // into a zero block: 126.25.
    EXPECT_FLOAT_EQ (again.data[1][10], 1010.0f * 0.5f * 0.25f);

    // Unconnecting the receive node; the slot stays for the send nodes.
    receive->setNodeProperty ("Connection", "");
    EXPECT_EQ (receive->getStatusText(), "Unconnected");
    EXPECT_EQ (receive->getSignal(), nullptr);
    EXPECT_TRUE (manager()->getIdList (Manager::SlotType::Signal).contains ("bus"));
    EXPECT_EQ (receive->getValueTree()[PropertyIds::NodeColour], juce::var ((juce::int64) 0));
}

TEST_F (GlobalNodes, AReceiveAtALongerBlockAddsNothingAndShortBlocksReadInTurn)
{
    auto* sendNet = network (sendHolder, "a", nodeTree ("send", "routing.global_send", "bus"));
    auto* longNet = network (receiveHolder, "b", nodeTree ("receive", "routing.global_receive", "bus"), 1024);
    auto* receive = dynamic_cast<GlobalRoutingNodeBase*> (longNet->getNodeWithId ("receive"));
    EXPECT_EQ (receive->getStatusText(), "**Blocksize mismatch**:  \n`1024` (expected: `512`)");

    Block in (2, 512);
    sendNet->process (in.d);
    Block out (2, 1024, false);
    longNet->process (out.d);
    EXPECT_EQ (out.data[0][5], 0.0f);

    // The same receive node run in 64-sample blocks reads each eighth in turn.
    longNet->prepareToPlay (44100.0, 64);
    EXPECT_EQ (receive->getStatusText(), "");

    for (int i = 0; i < 9; ++i)
    {
        Block part (2, 64, false);
        longNet->process (part.d);
        // 512 / 64 gives 8 reads, starting at 1000, 1064 and so on up to 1448; the ninth is back
        // at 1000. Both "Value" parameters are untouched, and the samples arrive at their original
        // level.
        EXPECT_EQ (part.data[1][0], 1000.0f + (float) ((i % 8) * 64)) << i;
    }
}

TEST_F (GlobalNodes, PolyphonicReceiveStartsAVoiceAtItsNoteOn)
{
    juce::ValueTree tree (PropertyIds::Network);
    DspNetwork poly (tree, &receiveHolder, true);
    auto nodeData = nodeTree ("r", "routing.global_receive", "bus");
    poly.getValueTree().appendChild (nodeData, nullptr);
    // A polyphonic network builds the 256-voice form of the node where the other tests get the
    // form for 1; with the wrong form the cast gives null.
    auto* node = dynamic_cast<GlobalReceiveNode<256>*> (poly.buildNodeFromTree (true, nodeData, true));
    ASSERT_NE (node, nullptr);
    EXPECT_TRUE (node->isPolyphonic());

    node->prepare ({ 44100.0, 64, 2, poly.getPolyHandler() });

    // No host module: the event's timestamp counts at the node's rate.
    vezu::VezuEvent on (vezu::VezuEvent::Type::NoteOn, 60, 100, 1);
    // The timestamp of 64 becomes the read offset of 64 samples, so a voice starts reading where
    // its note falls. reset() takes it back to 0.
    on.setTimeStamp (64);
    node->handleVezuEvent (on);
    EXPECT_EQ (node->getReadOffset(), 64);
    node->reset();
    EXPECT_EQ (node->getReadOffset(), 0);
}

TEST_F (GlobalNodes, CableNodesShareAValueButDoNotHearTheirOwn)
{
    auto* netA = network (sendHolder, "a", nodeTree ("c1", "routing.global_cable", "k"));
    auto* netB = network (receiveHolder, "b", nodeTree ("c2", "routing.global_cable", "k"));
    auto* c1 = dynamic_cast<GlobalCableNode*> (netA->getNodeWithId ("c1"));
    auto* c2 = dynamic_cast<GlobalCableNode*> (netB->getNodeWithId ("c2"));
    ASSERT_NE (c1, nullptr);
    ASSERT_NE (c2, nullptr);
    // Compares the cable objects, not their values: the two networks hold one and the same cable.
    EXPECT_EQ (c1->getCable(), c2->getCable());
    EXPECT_TRUE (NodePropertyRegistry::nodeHasProperty ("global_cable", PropertyIds::IsControlNode));

    // The change goes out through the other node's output. The node it came from is left out, as
    // the check on c1 shows, so it does not feed itself.
    c1->getParameterFromName ("Value")->setValueProperty (0.3);
    EXPECT_DOUBLE_EQ (c2->getParameterHolder()->getDisplayValue(), 0.3);
    EXPECT_NE (c1->getParameterHolder()->getDisplayValue(), 0.3);

    // A node moved to a new cable gives it its own "Value" (c2's is still its default); moved
    // onto a used one it takes that one's.
    c2->setNodeProperty ("Connection", "fresh");
    EXPECT_DOUBLE_EQ (manager()->getCable ("fresh")->getLastValue(), 1.0);
    c1->setNodeProperty ("Connection", "fresh");
    EXPECT_DOUBLE_EQ (c1->getParameterHolder()->getDisplayValue(), 1.0);
    EXPECT_DOUBLE_EQ (manager()->getCable ("fresh")->getLastValue(), 1.0);
    // Both nodes have moved away, and the unused cable has gone without a call to remove it.
    EXPECT_FALSE (manager()->getIdList (Manager::SlotType::Cable).contains ("k"));
}

} // namespace
} // namespace radedodade::routing
