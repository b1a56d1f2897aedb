// The routing family's signal nodes: the matrix's channel routing and its stored text, mid/side,
// the selector, and send / receive over their cable (its "Connection" list, the check of both
// ends' specs, feedback paths, and what happens when one end goes).

#include "radedodade/core/DspNetwork.h"
#include "radedodade/core/InterpretedNode.h"
#include "radedodade/core/NodePropertyRegistry.h"
#include "radedodade/core/Parameter.h"
#include "radedodade/core/PropertyIds.h"
#include "radedodade/nodes/routing/ChannelNodes.h"
#include "radedodade/nodes/routing/RoutingMatrix.h"
#include "radedodade/nodes/routing/SendReceive.h"
#include "support/AllocationCounter.h"
#include "support/radedodade/NodeTestKit.h"
#include "support/radedodade/TestNodes.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace radedodade::routing
{
namespace
{

using testing::makeNetwork;
using testing::makeNode;

// The defaults match what RoutingNetwork::build prepares a two-channel network with, so a spec
// from here that changes one argument differs from such a network in that one value. A block size
// of 1 puts a cable into frame mode, as the peak value test below relies on.
PrepareSpecs signalRoutingSpecs (int numChannels, int blockSize = 8, double sampleRate = 44100.0,
                                 PolyHandler* h = nullptr)
{
    PrepareSpecs ps;
    ps.sampleRate = sampleRate;
    ps.blockSize = blockSize;
    ps.numChannels = numChannels;
    ps.voiceIndex = h;
    return ps;
}

/** Channels of samples; by default channel c holds c + 1 everywhere. */
struct SignalRoutingBlock
{
    // Each channel gets its own value, so a result shows which inputs arrived: 3 on an output can
    // be 1 + 2, channels 0 and 1 summed.
    SignalRoutingBlock (int numChannels, int numSamples) : buffer (numChannels, numSamples)
    {
        for (int c = 0; c < numChannels; ++c)
            fill (c, (float) (c + 1));
    }

    void fill (int c, float v)
    {
        juce::FloatVectorOperations::fill (buffer.getWritePointer (c), v, buffer.getNumSamples());
    }

    void fillAll (float v)
    {
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            fill (c, v);
    }

    // Builds the view anew on each call and hands out a reference to the member, so the block has
    // to outlive whatever uses it. The nodes work in place: after process() the buffer holds the
    // output and the input is gone. The const_cast removes the constness of the pointer array that
    // the buffer returns, not of the samples.
    ProcessDataDyn& data()
    {
        d = { const_cast<float**> (buffer.getArrayOfWritePointers()), nullptr, buffer.getNumSamples(), 0,
              buffer.getNumChannels() };
        return d;
    }

    float at (int c, int i = 0) const { return buffer.getSample (c, i); }

    /** Every sample of the channel equals v. */
    bool channelIs (int c, float v) const
    {
        // Compares exactly, without a tolerance, so expected values must be ones that float
        // arithmetic hits exactly, such as 1.5 or 0.25. A NaN differs from every v and fails too.
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (buffer.getSample (c, i) != v)
                return false;
        return true;
    }

    juce::AudioBuffer<float> buffer;
    ProcessDataDyn d;
};

// Builds the tree that the matrix restores its tables from. A channel the vectors do not reach
// gets -1, which routes nowhere: (2, { 1, 0 }, {}) stores Channel0 = 1, Channel1 = 0 and -1 for
// both sends.
juce::ValueTree matrixTree (int numChannels, std::vector<int> targets, std::vector<int> sendTargets)
{
    juce::ValueTree v (vezu::RoutableProcessor::MatrixData::typeId);
    v.setProperty ("NumSourceChannels", numChannels, nullptr);

    for (int i = 0; i < numChannels; ++i)
    {
        v.setProperty ("Channel" + juce::String (i), i < (int) targets.size() ? targets[(size_t) i] : -1, nullptr);
        v.setProperty ("Send" + juce::String (i), i < (int) sendTargets.size() ? sendTargets[(size_t) i] : -1, nullptr);
    }

    return v;
}

//==============================================================================
TEST (RoutingMatrix, RoutesBlocksAndFramesOfOneToEightChannelsByItsTablesAndPassesWiderBlocks)
{
    struct Case
    {
        const char* what;
        // The two counts differ in the last case alone, where the tables know four channels but
        // the block brings two.
        int preparedChannels, blockChannels;
        std::vector<int> targets, sendTargets;
        std::vector<float> expected; // input channel c holds c + 1
    };

    // Outputs are sums of what is routed to them. Targets (0, 0) give 1 + 2 = 3 on the left and
    // leave the right at 0, and a target and a send that both name channel 0 give 1 + 1 = 2. In
    // the last case channel 0 goes to 3 and 2, both outside the two-channel block, so output 0 is
    // silent while channel 1 keeps its 2. From nine channels on the tables are stored but not
    // applied, so the reversed table still gives the input back.
    const Case cases[] = {
        { "targets (1, 0) swap", 2, 2, { 1, 0 }, {}, { 2.0f, 1.0f } },
        { "targets (0, 0) sum into L", 2, 2, { 0, 0 }, {}, { 3.0f, 0.0f } },
        { "nothing routed is silence", 2, 2, { -1, -1 }, {}, { 0.0f, 0.0f } },
        { "target and send on one channel arrive twice", 1, 1, { 0 }, { 0 }, { 2.0f } },
        { "a send feeds a second output", 2, 2, { 0, -1 }, { 1, -1 }, { 1.0f, 1.0f } },
        { "eight channels reversed", 8, 8, { 7, 6, 5, 4, 3, 2, 1, 0 }, {}, { 8, 7, 6, 5, 4, 3, 2, 1 } },
        { "nine channels pass unchanged", 9, 9, { 8, 7, 6, 5, 4, 3, 2, 1, 0 }, {}, { 1, 2, 3, 4, 5, 6, 7, 8, 9 } },
        { "sixteen channels pass unchanged",
          16,
          16,
          { -1, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 0 },
          {},
          { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16 } },
        { "a target beyond the block's channels is ignored", 4, 2, { 3, 1 }, { 2, -1 }, { 0.0f, 2.0f } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        dynamic_matrix m;
        m.prepare (signalRoutingSpecs (c.preparedChannels));
        m.getMatrix().restoreFromValueTree (matrixTree (c.preparedChannels, c.targets, c.sendTargets));

        SignalRoutingBlock b (c.blockChannels, 8);
        m.process (b.data());

        for (int ch = 0; ch < c.blockChannels; ++ch)
            EXPECT_TRUE (b.channelIs (ch, c.expected[(size_t) ch])) << "channel " << ch << ": " << b.at (ch);

        // The source meters saw the input, the destination meters the output.
        EXPECT_FLOAT_EQ (m.getMatrix().getGainValue (0, true), 1.0f);
        EXPECT_FLOAT_EQ (m.getMatrix().getGainValue (0, false), c.expected[0]);

        // Frames exist here for one and two channels, so wider cases stop at the block check. The
        // same matrix object is used again with the same input values, and both paths have to
        // agree. With one channel the second float is neither passed nor compared.
        if (c.blockChannels <= 2)
        {
            float frame[2] = { 1.0f, 2.0f };

            if (c.blockChannels == 1)
                m.processFrame (*reinterpret_cast<MonoFrame*> (frame));
            else
                m.processFrame (*reinterpret_cast<StereoFrame*> (frame));

            for (int ch = 0; ch < c.blockChannels; ++ch)
                EXPECT_EQ (frame[ch], c.expected[(size_t) ch]) << "frame channel " << ch;
        }
    }
}

TEST (RoutingMatrix, KeepsItsRoutingInEmbeddedDataAndIgnoresTextThatHoldsNone)
{
    // Declared before the networks, so it is destroyed after them.
    NodePropertyRegistry::Holder registry;
    // Lives outside the inner scope because the stored routing must survive the network that wrote
    // it.
    juce::ValueTree saved;

    {
        DspNetwork network (makeNetwork ("net", { makeNode ("m", "routing.matrix") }));
        network.setNumChannels (2);
        network.prepareToPlay (44100.0, 8);

        auto* node = network.getNodeWithId ("m");
        ASSERT_NE (node, nullptr);
        EXPECT_EQ (node->getNodeDescription(), "A dynamic routing matrix for any arbitrary channel routing");

        // The wrapped object comes back without a type. The static_cast holds because the node was
        // built from "routing.matrix"; with another path it would read foreign memory.
        auto* m = static_cast<dynamic_matrix*> (dynamic_cast<InterpretedNode*> (node)->getWrappedObject());
        m->getMatrix().restoreFromValueTree (matrixTree (2, { 1, 0 }, {}));
        // Channel 0 already goes to 1 at this point, so this repeats a standing route. The checks
        // below still find the targets 1 and 0.
        m->getMatrix().addConnection (0, 1);

        EXPECT_TRUE (node->getNodeProperty (PropertyIds::EmbeddedData).toString().isNotEmpty());
        // A deep copy, taken before the unreadable text is set, so it keeps the good routing
        // whatever happens to the live tree afterwards.
        saved = network.getValueTree().createCopy();

        // Unreadable text set from outside leaves the live routing alone.
        node->setNodeProperty (PropertyIds::EmbeddedData, "garbage");
        EXPECT_EQ (m->getTarget (0), 1);
        EXPECT_EQ (m->getTarget (1), 0);
    }

    // Loads a tree into a new network and returns the first sample of each output channel. The
    // input is 1 and 2, so { 2, 1 } means the swap was restored and { 1, 2 } means each channel
    // goes straight through.
    auto run = [] (const juce::ValueTree& tree)
    {
        DspNetwork network (tree);
        network.setNumChannels (2);
        network.prepareToPlay (44100.0, 8);
        SignalRoutingBlock b (2, 8);
        network.process (b.data());
        return std::vector<float>{ b.at (0), b.at (1) };
    };

    EXPECT_EQ (run (saved), (std::vector<float>{ 2.0f, 1.0f }));

    // Text that is no stored matrix: the default routing.
    for (auto* text : { "garbage", "12.AAAA", "" })
    {
        SCOPED_TRACE (text);
        // Each text goes into its own copy, so no round sees the text of the one before and the
        // saved tree keeps its routing.
        auto tree = saved.createCopy();
        // Walks from the network to its root node, to that node's child list, to the matrix as the
        // first child, and there to the property whose ID is EmbeddedData.
        auto property = tree.getChild (0)
                            .getChildWithName (PropertyIds::Nodes)
                            .getChild (0)
                            .getChildWithName (PropertyIds::Properties)
                            .getChildWithProperty (PropertyIds::ID, PropertyIds::EmbeddedData.toString());
        // Stops here if the path above no longer fits the tree's layout. Without this the text
        // would land nowhere and the check below would judge the saved routing instead.
        ASSERT_TRUE (property.isValid());
        property.setProperty (PropertyIds::Value, text, nullptr);

        // Without usable text the swap must not come back, which tells this result apart from the
        // saved one.
        EXPECT_EQ (run (tree), (std::vector<float>{ 1.0f, 2.0f }));
    }
}

//==============================================================================
TEST (MidSide, EncodeThenDecodeGivesTheStereoInputBackAndOtherCountsPass)
{
    ms_encode e;
    ms_decode d;

    // Two waves of different frequency and level, so that mid and side both carry signal and an
    // exchange of the two channels would show.
    SignalRoutingBlock b (2, 64);
    for (int i = 0; i < 64; ++i)
    {
        b.buffer.setSample (0, i, std::sin (0.1f * (float) i));
        b.buffer.setSample (1, i, 0.3f * std::cos (0.37f * (float) i));
    }

    // The copy constructor duplicates the samples, which is needed because process() overwrites
    // the block that both the formulas and the round trip are compared against.
    juce::AudioBuffer<float> input (b.buffer);
    e.process (b.data());
    EXPECT_FLOAT_EQ (b.at (0, 5), (input.getSample (0, 5) + input.getSample (1, 5)) * 0.5f);
    EXPECT_FLOAT_EQ (b.at (1, 5), (input.getSample (0, 5) - input.getSample (1, 5)) * 0.5f);
    // Decoding has to add and subtract without another factor, as the encoder has already halved:
    // (L + R) / 2 + (L - R) / 2 = L. Rounding on the way is why the comparison below allows a
    // small difference.
    d.process (b.data());

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 64; ++i)
            EXPECT_NEAR (b.at (c, i), input.getSample (c, i), 1.0e-6f);

    // In numbers: mid is (0.25 - 0.5) / 2 = -0.125 and side is (0.25 + 0.5) / 2 = 0.375. Their sum
    // gives 0.25 back and their difference -0.5.
    StereoFrame f{ 0.25f, -0.5f };
    e.processFrame (f);
    d.processFrame (f);
    EXPECT_NEAR (f[0], 0.25f, 1.0e-7f);
    EXPECT_NEAR (f[1], -0.5f, 1.0e-7f);

    for (int n : { 1, 3, 4 })
    {
        SignalRoutingBlock other (n, 8);
        e.process (other.data());
        d.process (other.data());

        for (int c = 0; c < n; ++c)
            EXPECT_TRUE (other.channelIs (c, (float) (c + 1))) << n << " channels";
    }

    // Compared exactly, because a mono frame must come out untouched; even scaling it down and up
    // again could change the last bit.
    MonoFrame m{ 0.7f };
    e.processFrame (m);
    EXPECT_EQ (m[0], 0.7f);
}

//==============================================================================
TEST (Selector, MovesAndClearsChannelsAsItsParametersSay)
{
    // With selectOutput off, num channels starting at index are copied to the front. With it on,
    // the front channels are copied to the range starting at index. clear silences what lies
    // outside the destination range, the source channels included.
    struct Case
    {
        const char* what;
        int channels;
        double index, num;
        bool selectOutput, clear;
        std::vector<float> expected; // input channel c holds c + 1
    };

    // Copies run upwards in place. With output selection at index 1 and two channels, channel 0
    // overwrites channel 1, and channel 1, now holding 1, is then copied to channel 2, hence { 1,
    // 1, 1 }. At index 2 with one channel and clearing, the 1 moves to channel 2 and its source
    // becomes 0. Ranges that reach past the block are cut: asking for 16 channels from index 1 of
    // 2 moves channel 1 alone.
    const Case cases[] = {
        { "index 0 copies nothing", 4, 0, 2, false, false, { 1, 2, 3, 4 } },
        { "index 0 clears from NumChannels on", 4, 0, 2, false, true, { 1, 2, 0, 0 } },
        { "channels 2 and 3 to the front", 4, 2, 2, false, false, { 3, 4, 3, 4 } },
        { "channels 2 and 3 to the front, the rest cleared", 4, 2, 2, false, true, { 3, 4, 0, 0 } },
        { "output selection carries the copy on", 3, 1, 2, true, false, { 1, 1, 1 } },
        { "output selection clears outside its range", 4, 2, 1, true, true, { 0, 0, 1, 0 } },
        { "more channels than the block has", 2, 1, 16, false, false, { 2, 2 } },
        { "an index beyond the block moves nothing", 2, 16, 1, false, false, { 1, 2 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);

        for (bool frames : { false, true })
        {
            // A StereoFrame holds two values, so the cases with three or four channels run as
            // blocks only.
            if (frames && c.channels > 2)
                continue;

            // A new selector for each pass, so neither settings nor state carry over from the
            // block pass to the frame pass.
            selector<1> s;
            s.prepare (signalRoutingSpecs (c.channels));
            // The setters take doubles, as parameters do, so the two switches are passed as 1.0
            // and 0.0.
            s.setChannelIndex (c.index);
            s.setNumChannels (c.num);
            s.setSelectOutput (c.selectOutput ? 1.0 : 0.0);
            s.setClearOtherChannels (c.clear ? 1.0 : 0.0);

            SignalRoutingBlock b (c.channels, 8);

            if (frames)
            {
                float f[2] = { 1.0f, 2.0f };
                s.processFrame (*reinterpret_cast<StereoFrame*> (f));
                for (int ch = 0; ch < c.channels; ++ch)
                    EXPECT_EQ (f[ch], c.expected[(size_t) ch]) << "frame " << ch;
            }
            else
            {
                s.process (b.data());
                for (int ch = 0; ch < c.channels; ++ch)
                    EXPECT_TRUE (b.channelIs (ch, c.expected[(size_t) ch])) << "channel " << ch << ": " << b.at (ch);
            }
        }
    }
}

TEST (Selector, ChannelSettersRoundHalvesToEvenWithinZeroToSixteen)
{
    selector<256> s;
    // 2.5 is the value that tells the rounding modes apart: halves to even gives 2, halves upwards
    // would give 3. 3.5 gives 4 in both. 20 and -1 check the limits at either end.
    const std::pair<double, int> cases[] = { { 2.5, 2 }, { 3.5, 4 }, { 20.0, 16 }, { -1.0, 0 }, { 0.4, 0 } };

    for (auto [value, expected] : cases)
    {
        s.setChannelIndex (value);
        s.setNumChannels (value);
        EXPECT_EQ (s.getChannelIndex(), expected) << value;
        EXPECT_EQ (s.getNumChannelsToMove(), expected) << value;
    }
}

//==============================================================================
// Send and receive objects without a network.

TEST (BlockCable, GrowsNeverShrinksAndWrapsBlocksAroundItsRing)
{
    // Capacity counts the samples of all channels together: 2 x 512 = 1024, with channel 1
    // starting 512 samples after channel 0.
    cable::dynamic_cable<1> c;
    c.prepare (signalRoutingSpecs (2, 512));

    // A reference, not a copy, so the checks after the next prepare() see the cable's new state.
    const auto& v = c.getFirstVoice();
    EXPECT_EQ (v.capacity, 1024u);
    EXPECT_EQ (v.channels[1], v.channels[0] + 512);

    // Pointers of channels the cable does not have must be null and not left over from another
    // layout, so that a reader can tell them from valid ones.
    for (int k = 2; k < 16; ++k)
        EXPECT_EQ (v.channels[(size_t) k], nullptr);

    // Preparing for less keeps the memory at 1024 and lowers just the length in use.
    c.prepare (signalRoutingSpecs (2, 256));
    EXPECT_EQ (v.capacity, 1024u);
    EXPECT_EQ (v.length, 256);

    // A ring of 8: two blocks of 5 wrap; a receive reading 5 then 5 sees them in order.
    c.prepare (signalRoutingSpecs (1, 8));
    // The positions checked below count from 0, so whatever the earlier prepare calls left behind
    // is cleared first.
    c.reset();
    receive1 r;
    c.connect (r);
    r.setFeedback (1.0);

    for (float value : { 1.0f, 2.0f })
    {
        SignalRoutingBlock in (1, 5);
        in.fillAll (value);
        c.writeBlock (in.data());
        // The first block ends at 5. The second fills 5, 6, 7, 0 and 1 and ends at 10 - 8 = 2.
        EXPECT_EQ (c.getFirstVoice().writePosition, value == 1.0f ? 5 : 2);

        SignalRoutingBlock out (1, 5);
        // A receive adds to what is already in its block, so the block is silenced first. With a
        // feedback of 1 the result is then exactly what the cable delivered.
        out.fillAll (0.0f);
        r.process (out.data());
        EXPECT_TRUE (out.channelIs (0, value));
    }

    c.disconnect (r);
    EXPECT_FALSE (r.isConnected());
}

TEST (BlockCable, InFrameModeTheEditorsPeakValuesAreTheFirstTwoFrameValuesOnlyForTwoChannels)
{
    struct Case
    {
        int numChannels;
        float left, right;
    };

    // Two channels show values 0 and 1; any other count shows value 0 twice, as block mode does.
    const Case cases[] = { { 1, 0.5f, 0.5f }, { 2, 0.5f, -0.25f }, { 3, 0.5f, 0.5f }, { 16, 0.5f, 0.5f } };
    // The twelve values not listed are 0, and the array is long enough for the widest case, so
    // writeFrame() never reads past its end. The four given values all differ, so a peak taken
    // from the wrong place shows.
    const std::array<float, 16> frame{ 0.5f, -0.25f, 0.75f, 0.125f };

    for (const auto& c : cases)
    {
        cable::dynamic_cable<1> cable;
        // The block size of 1 is what selects frame mode; the assertion below guards that.
        cable.prepare (signalRoutingSpecs (c.numChannels, 1));
        ASSERT_TRUE (cable.isFrameMode());
        cable.writeFrame (frame.data(), c.numChannels);

        const auto [left, right] = cable.getPeakValues();
        EXPECT_EQ (left, c.left) << c.numChannels;
        EXPECT_EQ (right, c.right) << c.numChannels;
    }
}

// The editors show a send's cable colour on both ends; a receive that reads its idle cable has
// none (transparent).
TEST (Receive, ShowsTheColourOfTheCableItReadsAndNoneWhileIdle)
{
    send1 s;
    receive1 r;
    EXPECT_EQ (s.getColour(), 0u) << "a new cable has no colour";
    EXPECT_EQ (r.getColour(), 0u);

    s.getDynamicCable().setColour (0xff336699);
    EXPECT_EQ (s.getColour(), 0xff336699u);
    EXPECT_EQ (r.getColour(), 0u) << "not connected yet";

    s.getDynamicCable().connect (r);
    EXPECT_EQ (r.getColour(), 0xff336699u);

    // The colour changes while the receive stays connected, so a value stored at connect time
    // would still be the old one.
    s.getDynamicCable().setColour (0x80ff0000);
    EXPECT_EQ (r.getColour(), 0x80ff0000u) << "read from the cable, not copied";

    s.getDynamicCable().disconnect (r);
    EXPECT_EQ (r.getColour(), 0u);
}

TEST (Receive, FeedbackIsLimitedAndAddsOnlyToChannelsItsCableHas)
{
    receive1 r;

    // The first pair names its type because the element type of the list is deduced from it; the
    // bare braces after it could not supply one.
    for (auto [value, expected] : { std::pair<double, float>{ -0.3, 0.0f }, { 1.7, 1.0f }, { 0.25, 0.25f } })
    {
        r.setFeedback (value);
        EXPECT_EQ (r.getFeedbackValue(), expected) << value;
    }

    // Unconnected, and connected to a cable that was never prepared: nothing is added.
    SignalRoutingBlock b (2, 8);
    // Feedback is still 0.25 from the loop above, so the unchanged block comes from the missing
    // signal and not from a gain of zero.
    r.prepare (signalRoutingSpecs (2));
    r.process (b.data());
    EXPECT_TRUE (b.channelIs (0, 1.0f) && b.channelIs (1, 2.0f));

    cable::dynamic_cable<1> c;
    c.connect (r);
    r.process (b.data());
    EXPECT_TRUE (b.channelIs (0, 1.0f) && b.channelIs (1, 2.0f));

    // A cable of two channels read by a receive of four.
    c.prepare (signalRoutingSpecs (2));
    // Each channel the cable has gains 0.5 x 4 = 2, so 1 and 2 become 3 and 4. Channels 2 and 3
    // held 3 and 4 from the start and must stay so, since the cable has nothing for them.
    SignalRoutingBlock sent (2, 8);
    sent.fillAll (4.0f);
    c.writeBlock (sent.data());
    r.setFeedback (0.5);
    r.prepare (signalRoutingSpecs (4));

    SignalRoutingBlock wide (4, 8);
    r.process (wide.data());
    EXPECT_TRUE (wide.channelIs (0, 3.0f) && wide.channelIs (1, 4.0f));
    EXPECT_TRUE (wide.channelIs (2, 3.0f) && wide.channelIs (3, 4.0f));

    float frame[2] = { 0.0f, 0.0f };
    // Now a one-channel cable in frame mode. writeFrame() is offered two values, but the 9 belongs
    // to a channel the cable lacks, so frame[1] stays 0 while frame[0] becomes 0.5 x 2 = 1.
    c.prepare (signalRoutingSpecs (1, 1));
    // The temporary array lives until the end of this statement, so the pointer is valid for this
    // call and no longer.
    c.writeFrame (std::array<float, 2>{ 2.0f, 9.0f }.data(), 2);
    r.processFrame (*reinterpret_cast<StereoFrame*> (frame));
    EXPECT_EQ (frame[0], 1.0f);
    EXPECT_EQ (frame[1], 0.0f);
}

TEST (Receive, VoicesOfAPolyphonicPairKeepTheirOwnBlocks)
{
    // Both ends are prepared with this one handler, which is how they agree on the current voice.
    // It is declared first and so outlives them.
    PolyHandler handler (true);
    cable::dynamic_cable<256> c;
    receive256 r;
    c.prepare (signalRoutingSpecs (1, 4, 44100.0, &handler));
    r.prepare (signalRoutingSpecs (1, 4, 44100.0, &handler));
    c.connect (r);
    r.setFeedback (1.0);

    {
        // While this object lives, voice 3 is the current one and the write goes to that voice's
        // ring. The braces end its life before the loop below selects voices for reading.
        PolyHandler::ScopedVoiceSetter voice (handler, 3);
        SignalRoutingBlock b (1, 4);
        b.fillAll (0.5f);
        c.writeBlock (b.data());
    }

    // Voice 3 finds its own 0.5. Voice 5 was never written, so its block must stay silent even
    // though the same cable holds data for another voice.
    for (auto [voice, expected] : { std::pair<int, float>{ 3, 0.5f }, { 5, 0.0f } })
    {
        PolyHandler::ScopedVoiceSetter vs (handler, voice);
        SignalRoutingBlock out (1, 4);
        out.fillAll (0.0f);
        r.process (out.data());
        EXPECT_TRUE (out.channelIs (0, expected)) << "voice " << voice;
    }
}

//==============================================================================
// Send and receive nodes in networks.

juce::ValueTree sendNode (const juce::String& id, const juce::String& connection)
{
    // The connection is a list of receive ids separated by ";", for example "a;b". It is stored in
    // the tree before a network exists, so the links come about when the network is built and not
    // through connect().
    auto t = makeNode (id, "routing.send");
    juce::ValueTree p (PropertyIds::Property);
    p.setProperty (PropertyIds::ID, PropertyIds::Connection.toString(), nullptr);
    p.setProperty (PropertyIds::Value, connection, nullptr);
    t.getOrCreateChildWithName (PropertyIds::Properties, nullptr).appendChild (p, nullptr);
    return t;
}

juce::ValueTree receiveNode (const juce::String& id, double feedback)
{
    // Spells out the range 0 to 1 along with the value, and the node takes its feedback from this
    // parameter when it is built.
    auto t = makeNode (id, "routing.receive");
    juce::ValueTree p (PropertyIds::Parameter);
    p.setProperty (PropertyIds::ID, "Feedback", nullptr);
    p.setProperty (PropertyIds::MinValue, 0.0, nullptr);
    p.setProperty (PropertyIds::MaxValue, 1.0, nullptr);
    p.setProperty (PropertyIds::Value, feedback, nullptr);
    t.getOrCreateChildWithName (PropertyIds::Parameters, nullptr).appendChild (p, nullptr);
    return t;
}

send1& sendOf (NodeBase* n)
{
    // Needs an existing routing.send node of a monophonic network. A null node or one that is no
    // WrapperNode would be dereferenced as null, and the untyped object is taken for a send1
    // without a check.
    return *static_cast<send1*> (dynamic_cast<WrapperNode*> (n)->getWrappedObject());
}

receive1& receiveOf (NodeBase* n)
{
    // The same conditions as for sendOf(), with a routing.receive node.
    return *static_cast<receive1*> (dynamic_cast<WrapperNode*> (n)->getWrappedObject());
}

struct RoutingNetwork : public ::testing::Test
{
    // The order of the children is the order of processing. When this returns, the stored
    // connections are made and their specs compared: tests read getSource() and the send's error
    // directly after it. The caller owns the network.
    std::unique_ptr<DspNetwork> build (juce::Array<juce::ValueTree> children, int blockSize = 8)
    {
        auto n = std::make_unique<DspNetwork> (makeNetwork ("net", children));
        n->setNumChannels (2);
        n->prepareToPlay (44100.0, blockSize);
        return n;
    }

    // A fixture member outlives the networks, which are locals of the test bodies.
    NodePropertyRegistry::Holder registry;
};

TEST_F (RoutingNetwork, TheFamilyBuildsItsSignalNodesForBothKindsOfNetwork)
{
    struct Case
    {
        const char* path;
        const char* description;
        bool routingNode;
    };

    const Case cases[] = {
        { "routing.matrix", "A dynamic routing matrix for any arbitrary channel routing", false },
        { "routing.send", "Send the signal to one or more targets", true },
        { "routing.receive", "A signal target for a send node with adjustable feedback", true },
        { "routing.ms_encode", "A MS encoder (`L-R -> M-S`)", false },
        { "routing.ms_decode", "A MS decoder (`M-S -> L-R`)", false },
        { "routing.selector", "A dynamic router of the first channel (pair)", false },
    };

    testing::MonoAndPolyNetworks networks;

    for (auto* network : networks.both())
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.path) + networks.kindOf (network));
            auto* node = networks.build (*network, c.path);
            ASSERT_NE (dynamic_cast<InterpretedNode*> (node), nullptr);
            EXPECT_EQ (node->getNodeDescription(), c.description);

            // The registry knows nodes by the part after the dot: "routing.send" is looked up as
            // "send".
            const auto id = juce::String (c.path).fromFirstOccurrenceOf (".", false, false);
            EXPECT_EQ (NodePropertyRegistry::nodeHasProperty (id, PropertyIds::IsRoutingNode), c.routingNode);

            // Send, receive and selector become polyphonic in the polyphonic network. The matrix
            // and the two mid/side nodes stay monophonic there too.
            const bool hasPolyVersion = c.routingNode || id == "selector";
            EXPECT_EQ (node->isPolyphonic(), network == &networks.poly && hasPolyVersion);
        }
    }
}

TEST_F (RoutingNetwork, AReceiveAfterItsSendAddsThisBlockAndOneBeforeItTheLastOne)
{
    // The send writes 1 and 2 to the cable and passes them on, and the receive adds half of each:
    // 1 + 0.5 = 1.5 and 2 + 1 = 3.
    auto after = build ({ sendNode ("s", "r"), receiveNode ("r", 0.5) });
    SignalRoutingBlock b (2, 8);
    after->process (b.data());
    EXPECT_TRUE (b.channelIs (0, 1.5f) && b.channelIs (1, 3.0f));

    auto before = build ({ receiveNode ("r", 1.0), sendNode ("s", "r") });
    // The cable starts empty, so the first block stays 1 and the send stores it. After that the
    // input is 0 and the receive adds the stored 1, which the send stores again. With a feedback
    // of 1 the value neither grows nor fades.
    const std::pair<float, float> blocks[] = { { 1.0f, 1.0f }, { 0.0f, 1.0f }, { 0.0f, 1.0f } };

    // The feedback path: each block gets the previous output once more.
    for (auto [input, expected] : blocks)
    {
        SignalRoutingBlock fb (2, 8);
        fb.fillAll (input);
        before->process (fb.data());
        EXPECT_TRUE (fb.channelIs (0, expected)) << fb.at (0);
    }

    EXPECT_EQ (after->getErrorHandler().getNumErrors(), 0);
}

TEST_F (RoutingNetwork, ConnectionTextListsTheReceivesSortedWithTheNewestLast)
{
    // stored is in the tree before the network is built; connect and disconnect are then called on
    // the live cable in that order. expected is the resulting text, connected the receives that
    // really read this send.
    struct Case
    {
        const char* what;
        const char* stored;
        std::vector<const char*> connect, disconnect;
        const char* expected;
        std::vector<const char*> connected;
    };

    // The third case shows the order: "b" is connected, then "a" is put behind it, giving "b;a"
    // where a full sort would give "a;b". With "x;a" the unknown x stays in the text, so the
    // connection list and the live links differ on purpose. "A" finds no receive because the case
    // of letters counts.
    const Case cases[] = {
        { "empty, blank and repeated entries are dropped", "a;b;;a; ", {}, {}, "a;b", { "a", "b" } },
        { "a new receive goes last", "b;a", { "c" }, {}, "a;b;c", { "a", "b", "c" } },
        { "sorted except for the last one", "", { "b", "a" }, {}, "b;a", { "a", "b" } },
        { "connecting again changes nothing", "a", { "a" }, {}, "a", { "a" } },
        { "disconnecting removes the id", "a;b;c", {}, { "b" }, "a;c", { "a", "c" } },
        { "ids without a receive stay", "x;a", {}, {}, "a;x", { "a" } },
        { "ids match exactly", "A", {}, {}, "A", {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // All three receives exist in every case, whether named or not, so a wrong link to one
        // that is not listed would show.
        auto network = build (
            { sendNode ("s", c.stored), receiveNode ("a", 1.0), receiveNode ("b", 1.0), receiveNode ("c", 1.0) });
        auto& cable = sendOf (network->getNodeWithId ("s")).getDynamicCable();

        for (auto* id : c.connect)
            cable.connect (receiveOf (network->getNodeWithId (id)));

        for (auto* id : c.disconnect)
            cable.disconnect (receiveOf (network->getNodeWithId (id)));

        EXPECT_EQ (network->getNodeWithId ("s")->getNodeProperty (PropertyIds::Connection).toString(), c.expected);

        juce::StringArray connected;
        // Checks the live link apart from the text by comparing the cable's address. The ids are
        // collected in the order a, b, c, and the array comparison respects order, so the
        // connected lists in the cases must use it too.
        for (auto* id : { "a", "b", "c" })
            if (receiveOf (network->getNodeWithId (id)).getSource() == &cable)
                connected.add (id);

        juce::StringArray expectedConnected;
        for (auto* id : c.connected)
            expectedConnected.add (id);

        EXPECT_EQ (connected, expectedConnected);
    }
}

TEST_F (RoutingNetwork, ConnectingAReceiveTakesItFromTheSendItReadBefore)
{
    auto network = build ({ sendNode ("s1", "r"), sendNode ("s2", ""), receiveNode ("r", 1.0) });
    auto* s1 = network->getNodeWithId ("s1");
    auto* s2 = network->getNodeWithId ("s2");
    auto& r = receiveOf (network->getNodeWithId ("r"));
    ASSERT_EQ (r.getSource(), &sendOf (s1).getCable());

    // No disconnect comes first: connecting must also take "r" out of the first send's text, or
    // the tree would name one receive under two sends.
    sendOf (s2).getDynamicCable().connect (r);
    EXPECT_EQ (r.getSource(), &sendOf (s2).getCable());
    EXPECT_EQ (s1->getNodeProperty (PropertyIds::Connection).toString(), "");
    EXPECT_EQ (s2->getNodeProperty (PropertyIds::Connection).toString(), "r");
}

TEST_F (RoutingNetwork, ASpecMismatchIsAnErrorOfTheSendUntilBothEndsAgree)
{
    struct Case
    {
        const char* what;
        PrepareSpecs receiveSide;
        Error expected;
    };

    // An error holds its code, then the send's value, then the receive's. One mismatch is reported
    // at a time: with all three values different the channels win. 44100.7 against 44100 is still
    // a mismatch, and since the error drops the fraction it shows 44100 twice.
    const Case cases[] = {
        { "agreeing ends", signalRoutingSpecs (2, 8, 44100.0), {} },
        { "channels", signalRoutingSpecs (1, 8, 44100.0), { Error::ChannelMismatch, 2, 1 } },
        { "sample rate", signalRoutingSpecs (2, 8, 48000.0), { Error::SampleRateMismatch, 44100, 48000 } },
        { "block size", signalRoutingSpecs (2, 32, 44100.0), { Error::BlockSizeMismatch, 8, 32 } },
        { "channels come first", signalRoutingSpecs (1, 32, 48000.0), { Error::ChannelMismatch, 2, 1 } },
        { "the rate is compared as whole numbers",
          signalRoutingSpecs (2, 8, 44100.7),
          { Error::SampleRateMismatch, 44100, 44100 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto network = build ({ sendNode ("s", "r"), receiveNode ("r", 1.0) });
        auto* send = network->getNodeWithId ("s");
        auto* receive = network->getNodeWithId ("r");
        auto& errors = network->getErrorHandler();

        // The cases are written before any network exists, so the copy gets the handler of this
        // round's network here.
        auto s = c.receiveSide;
        s.voiceIndex = network->getPolyHandler();
        // Preparing with wrong specs must not throw. The mismatch comes to light in the queued
        // check, which the next line runs.
        EXPECT_NO_THROW (receive->prepare (s));
        EXPECT_NO_THROW (network->runPostInitFunctions());
        EXPECT_EQ (errors.getErrorForNode (send), c.expected);

        // The queued check stays until the ends agree, and then clears the send's error.
        EXPECT_NO_THROW (network->runPostInitFunctions());
        EXPECT_EQ (errors.getErrorForNode (send), c.expected);

        // Brings the receive back to the network's own specs. The next run of the queue then finds
        // both ends equal, clears the error and drops the check.
        receive->prepare (network->getCurrentSpecs());
        network->runPostInitFunctions();
        EXPECT_EQ (errors.getErrorForNode (send).code, 0);
        EXPECT_EQ (network->getNumPendingPostInitFunctions(), 0);
    }
}

TEST_F (RoutingNetwork, AReceiveInsideAFixedBlockReportsTheBlockSizeOnTheSendAndTheNetworkGoesOn)
{
    // The container prepares its children for 32 samples while the send outside works with 64, so
    // the two ends cannot agree as long as the receive sits in there.
    auto fix = makeNode ("fix", "container.fix32_block");
    fix.getOrCreateChildWithName (PropertyIds::Nodes, nullptr).appendChild (receiveNode ("r", 1.0), nullptr);
    auto network = build ({ sendNode ("s", "r"), fix }, 64);

    EXPECT_EQ (network->getErrorHandler().getErrorForNode (network->getNodeWithId ("s")),
               (Error{ Error::BlockSizeMismatch, 64, 32 }));

    SignalRoutingBlock b (2, 64);
    EXPECT_NO_THROW (network->process (b.data()));
    // The new rate reaches both ends alike, so the block size remains the difference and the error
    // has to survive the new preparation.
    EXPECT_NO_THROW (network->prepareToPlay (48000.0, 64));
    EXPECT_EQ (network->getErrorHandler().getErrorForNode (network->getNodeWithId ("s")).code, 4);
}

TEST_F (RoutingNetwork, APostInitFunctionThatThrowsIsAnErrorOfItsNodeAndStaysQueued)
{
    auto network = build ({ receiveNode ("r", 0.0) });
    auto* node = network->getNodeWithId ("r");
    int laterRuns = 0;

    // The return type is written out because the body has no return statement; it would otherwise
    // be deduced as void, while the queue wants a bool.
    network->addPostInitFunction ([]() -> bool { Error::throwError (Error::SampleRateMismatch, 1, 2); }, node);
    network->addPostInitFunction (
        [&laterRuns]
        {
            ++laterRuns;
            return true;
        });

    EXPECT_NO_THROW (network->runPostInitFunctions());
    EXPECT_EQ (network->getErrorHandler().getErrorForNode (node), (Error{ Error::SampleRateMismatch, 1, 2 }));
    // A function that throws must not keep those queued behind it from running. Returning true
    // removes a function, so the throwing one is the single entry left.
    EXPECT_EQ (laterRuns, 1);
    EXPECT_EQ (network->getNumPendingPostInitFunctions(), 1);

    // Without a node the root holds it.
    network->addPostInitFunction ([]() -> bool { Error::throwError (Error::ChannelMismatch, 3, 4); });
    EXPECT_NO_THROW (network->runPostInitFunctions());
    EXPECT_EQ (network->getErrorHandler().getErrorForNode (network->getRootNode()).code, Error::ChannelMismatch);
}

TEST_F (RoutingNetwork, ReceivesOfADeletedSendReadTheirIdleCable)
{
    auto network = build ({ sendNode ("s", "r"), receiveNode ("r", 1.0) });
    auto& r = receiveOf (network->getNodeWithId ("r"));
    ASSERT_TRUE (r.isConnected());

    // A ValueTree is a handle to shared data, so removing the child here changes the live
    // network's tree.
    auto root = network->getRootNode()->getValueTree().getChildWithName (PropertyIds::Nodes);
    root.removeChild (root.getChildWithProperty (PropertyIds::ID, "s"), nullptr);
    ASSERT_TRUE (network->deleteIfUnused ("s"));
    EXPECT_FALSE (r.isConnected());

    // Had the receive kept its link, a feedback of 1 could add the send's last signal. The input
    // has to come out as it went in.
    SignalRoutingBlock b (2, 8);
    network->process (b.data());
    EXPECT_TRUE (b.channelIs (0, 1.0f) && b.channelIs (1, 2.0f));
}

TEST_F (RoutingNetwork, ProcessingAllocatesNothing)
{
    auto matrix = makeNode ("m", "routing.matrix");
    auto network = build ({ sendNode ("s", "r"), receiveNode ("r", 0.5), matrix, makeNode ("e", "routing.ms_encode"),
                            makeNode ("sel", "routing.selector") });
    SignalRoutingBlock b (2, 8);

    // Starts counting after the network and the block are built and prepared, since those steps do
    // allocate. Repeated blocks also catch an allocation that happens later than the first call.
    vezu::test::ScopedAllocationCounter counter;
    for (int i = 0; i < 10; ++i)
        network->process (b.data());
    EXPECT_EQ (counter.getCount(), 0);
}

} // namespace
} // namespace radedodade::routing
