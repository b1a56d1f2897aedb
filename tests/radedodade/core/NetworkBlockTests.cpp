// Hosted-network blocks cut into chunks for modulation, and the voice list that routes events.

#include "radedodade/core/NetworkBlock.h"
#include "support/radedodade/TestNodes.h"

#include <gtest/gtest.h>

#include <vector>

namespace radedodade::testing
{
namespace
{

// Builds a network with one recorder and a root parameter open to external modulation. `connected`
// adds a single empty connection, which is enough for the parameter to count as connected.
juce::ValueTree modulatedNetwork (int modulationBlockSize, bool connected)
{
    auto t = makeNetwork ("net", { makeNode ("rec", "core.recorder") });
    t.setProperty (PropertyIds::ModulationBlockSize, modulationBlockSize, nullptr);

    juce::ValueTree p (PropertyIds::Parameter);
    p.setProperty (PropertyIds::ID, "Mod", nullptr);
    p.setProperty (PropertyIds::ExternalModulation, "Gain", nullptr);

    if (connected)
        p.getOrCreateChildWithName (PropertyIds::Connections, nullptr)
            .appendChild (juce::ValueTree (PropertyIds::Connection), nullptr);

    t.getChild (0).getOrCreateChildWithName (PropertyIds::Parameters, nullptr).appendChild (p, nullptr);
    return t;
}

struct NetworkBlockTest : public ::testing::Test
{
    // Has to exist before a network is built from a tree that names "core.recorder", so it is a
    // member and set up ahead of each test body.
    ScopedTestFactories factories;
};

TEST_F (NetworkBlockTest, AChunkLengthOf32CutsA100SampleBlockAndEventsArriveRelativeToTheirChunk)
{
    TestHolder holder;
    auto state = juce::ValueTree ("Processor");
    juce::ValueTree list ("Networks");
    list.appendChild (modulatedNetwork (32, true), nullptr);
    state.appendChild (list, nullptr);
    holder.restoreNetworks (state);

    auto* n = holder.getActiveNetwork();
    n->setNumChannels (2);
    n->prepareToPlay (48000.0, 512);
    // The host asked for 512, but with a connected parameter the network is prepared for the chunk
    // length it will really be given.
    EXPECT_EQ (n->getCurrentSpecs().blockSize, 32);

    auto* rec = dynamic_cast<Recorder*> (n->getNodeWithId ("rec"));
    ASSERT_NE (rec, nullptr);

    juce::AudioBuffer<float> b (2, 100);
    vezu::VezuEvent events[2] = { vezu::VezuEvent (vezu::VezuEvent::Type::NoteOn, 60, 100, 1),
                                  vezu::VezuEvent (vezu::VezuEvent::Type::NoteOff, 60, 0, 1) };
    events[0].setTimeStamp (40);
    events[1].setTimeStamp (99);

    NetworkBlock block (*n, events, 2, b.getArrayOfWritePointers(), 2, 0, 100);
    block.process (nullptr);

    // 100 samples make three chunks of 32 and a rest of 4. The event at 40 falls into chunk 1, at
    // 40 - 32 = 8, and the one at 99 into chunk 3, at 99 - 96 = 3.
    EXPECT_EQ (rec->blockSizes, (std::vector<int>{ 32, 32, 32, 4 }));
    ASSERT_EQ (rec->events.size(), 2u);
    EXPECT_EQ (rec->events[0].block, 1);
    EXPECT_EQ (rec->events[0].timestamp, 8);
    EXPECT_EQ (rec->events[1].block, 3);
    EXPECT_EQ (rec->events[1].timestamp, 3);

    // The module's events keep their own timestamps.
    EXPECT_EQ (events[0].getTimeStamp(), 40);
}

TEST_F (NetworkBlockTest, WithoutConnectionsTheBlockIsProcessedWhole)
{
    // The chunk length of 32 is stored here too. Without a connection it has no effect, neither on
    // the prepared size nor on the processing.
    DspNetwork n (modulatedNetwork (32, false));
    n.setNumChannels (1);
    n.prepareToPlay (48000.0, 512);
    EXPECT_EQ (n.getCurrentSpecs().blockSize, 512);

    juce::AudioBuffer<float> b (1, 100);
    NetworkBlock block (n, nullptr, 0, b.getArrayOfWritePointers(), 1, 0, 100);
    block.process (nullptr);

    EXPECT_EQ (dynamic_cast<Recorder*> (n.getNodeWithId ("rec"))->blockSizes, (std::vector<int>{ 100 }));
}

TEST_F (NetworkBlockTest, ConnectingAModulatedParameterPreparesWithTheModulationBlockSize)
{
    DspNetwork n (modulatedNetwork (64, false));
    n.setNumChannels (2);
    n.prepareToPlay (48000.0, 512);
    EXPECT_EQ (n.getRootNode()->getLastSpecs().blockSize, 512);

    auto connections = n.getRootNode()
                           ->getValueTree()
                           .getChildWithName (PropertyIds::Parameters)
                           .getChild (0)
                           .getOrCreateChildWithName (PropertyIds::Connections, nullptr);
    // The network follows the change in the tree during this call: the root has been prepared
    // again with 64 by the time it returns. Creating the empty list above did not connect anything
    // yet.
    connections.appendChild (juce::ValueTree (PropertyIds::Connection), nullptr);
    EXPECT_EQ (n.getRootNode()->getLastSpecs().blockSize, 64);

    connections.removeAllChildren (nullptr);
    EXPECT_EQ (n.getRootNode()->getLastSpecs().blockSize, 512);
}

TEST_F (NetworkBlockTest, VoicesRouteNoteOffsByIdAndControllersByChannel)
{
    DspNetwork n (makeNetwork ("net", { makeNode ("rec", "core.recorder") }), nullptr, true);
    auto* rec = dynamic_cast<Recorder*> (n.getNodeWithId ("rec"));
    auto& handler = *n.getPolyHandler();
    VoiceDataStack voices;

    vezu::VezuEvent on1 (vezu::VezuEvent::Type::NoteOn, 60, 100, 1), on2 (vezu::VezuEvent::Type::NoteOn, 64, 100, 2);
    on1.setEventId (11);
    on2.setEventId (12);
    voices.startVoice (n, handler, 3, on1);
    voices.startVoice (n, handler, 5, on2);
    // Each start resets the recorder once. Afterwards the handler is back at -1, which means
    // outside any voice, so later calls do not run as the voice started last.
    EXPECT_EQ (rec->numResets, 2);
    EXPECT_EQ (handler.getVoiceIndex(), -1);

    rec->handled.clear();
    vezu::VezuEvent off (vezu::VezuEvent::Type::NoteOff, 64, 0, 2);
    off.setEventId (12);
    voices.handleVezuEvent (n, handler, off);
    // Same note and channel as before, with an id that no voice has. It reaches nobody, so the id
    // alone decides where a note-off goes.
    off.setEventId (99);
    voices.handleVezuEvent (n, handler, off);
    ASSERT_EQ (rec->handled.size(), 1u);
    EXPECT_EQ (rec->handled[0].voice, 5);

    rec->handled.clear();
    // Sent on channel 2, where only voice 5 was started, so voice 3 must not see it.
    vezu::VezuEvent bend (vezu::VezuEvent::Type::PitchBend, 0, 64, 2);
    voices.handleVezuEvent (n, handler, bend);
    ASSERT_EQ (rec->handled.size(), 1u);
    EXPECT_EQ (rec->handled[0].voice, 5);

    rec->handled.clear();
    // Sent on channel 1 but meant for both voices, the one on channel 2 included. Each receives it
    // as a note-off carrying the id of its own note, the first being 11.
    vezu::VezuEvent allOff (vezu::VezuEvent::Type::AllNotesOff, 0, 0, 1);
    voices.handleVezuEvent (n, handler, allOff);
    ASSERT_EQ (rec->handled.size(), 2u);
    EXPECT_TRUE (rec->handled[0].event.isNoteOff());
    EXPECT_EQ (rec->handled[0].event.getEventId(), 11);

    // Without voices a controller reaches the network once, outside any voice.
    VoiceDataStack none;
    rec->handled.clear();
    none.handleVezuEvent (n, handler, bend);
    ASSERT_EQ (rec->handled.size(), 1u);
    EXPECT_EQ (rec->handled[0].voice, -1);
}

TEST_F (NetworkBlockTest, The256thVoiceIsNotTracked)
{
    DspNetwork n (makeNetwork ("net"));
    VoiceDataStack voices;
    vezu::VezuEvent on (vezu::VezuEvent::Type::NoteOn, 60, 100, 1);

    // The start of voice 255 finds the list full and is not added, so the count stays at 255.
    for (int i = 0; i < 256; ++i)
        voices.startVoice (n, *n.getPolyHandler(), i, on);

    EXPECT_EQ (voices.getNumVoices(), 255);
}

TEST_F (NetworkBlockTest, AnEndedVoiceLeavesItsPlaceToTheLastOne)
{
    DspNetwork n (makeNetwork ("net"));
    vezu::VezuEvent on (vezu::VezuEvent::Type::NoteOn, 60, 100, 1);

    struct Case
    {
        int removed;
        std::vector<int> expected;
    };

    // The last voice fills the gap: without 3, the list 3, 5, 7 becomes 7, 5. Order is therefore
    // not kept after a removal, and nothing may rely on it. Removing the last one moves nothing,
    // and the unknown 9 leaves the list as it was.
    for (const auto& c : { Case{ 3, { 7, 5 } }, Case{ 5, { 3, 7 } }, Case{ 7, { 3, 5 } }, Case{ 9, { 3, 5, 7 } } })
    {
        VoiceDataStack voices;

        for (int v : { 3, 5, 7 })
            voices.startVoice (n, *n.getPolyHandler(), v, on);

        voices.removeVoice (c.removed);

        std::vector<int> left;

        for (int i = 0; i < voices.getNumVoices(); ++i)
            left.push_back (voices.voices[i].voiceIndex);

        EXPECT_EQ (left, c.expected) << "removed " << c.removed;
        // Reads the slot just past the end of the list, which after a successful removal is the
        // one the last voice has left.
        EXPECT_EQ (voices.voices[voices.getNumVoices()].voiceIndex, 0) << "the slot left is cleared";
    }
}

} // namespace
} // namespace radedodade::testing
