// analyse.specs: what it keeps of its specs and of each block's peaks, within its 16 channels,
// without allocating, and the float literals its display writes.

#include "radedodade/core/DspNetwork.h"
#include "radedodade/core/PolyHandler.h"
#include "radedodade/nodes/analyse/SpecNode.h"
#include "support/AllocationCounter.h"
#include "support/radedodade/TestNodes.h"

#include <gtest/gtest.h>

#include <vector>

namespace radedodade::analyse
{
namespace
{

struct SpecNodeTest : public ::testing::Test
{
    // The node is built by the network from its tree and found by its ID. The cast gives null for
    // a missing node or another type, which is why tests check the pointer before they use it.
    SpecNodeTest()
    {
        network = std::make_unique<DspNetwork> (
            testing::makeNetwork ("net", { testing::makeNode ("specs1", "analyse.specs") }));
        node = dynamic_cast<SpecNode*> (network->getNodeWithId ("specs1"));
    }

    std::unique_ptr<DspNetwork> network;
    // Not owned: it points into the network and is valid as long as that lives.
    SpecNode* node = nullptr;
};

TEST_F (SpecNodeTest, ANeverPreparedNodeShowsZerosAndAnEmptyList)
{
    ASSERT_NE (node, nullptr);
    const auto s = node->getSnapshot();
    EXPECT_EQ (s.numChannels, 0);
    EXPECT_EQ (s.blockSize, 0);
    EXPECT_EQ (s.sampleRate, 0.0);
    EXPECT_FALSE (s.midi);
    EXPECT_FALSE (s.polyphony);
    EXPECT_EQ (SpecNode::formatPeaks (s), "[  ]");
    // The position is taken out by withPosition, so only the size counts.
    EXPECT_EQ (node->getPositionInCanvas ({ 5, 7 }).withPosition (0, 0).getWidth(), 256);
}

TEST_F (SpecNodeTest, BlocksAndFramesLeaveTheirSignedPeaksWithinSixteenChannelsWithoutAllocating)
{
    ASSERT_NE (node, nullptr);

    PolyHandler poly (true);
    PrepareSpecs ps;
    ps.sampleRate = 44100.0;
    ps.blockSize = 32;
    // Four channels more than the node keeps.
    ps.numChannels = 20;
    ps.voiceIndex = &poly;
    node->prepare (ps);

    // 20 channels: channel c holds c / 10 with a sample of -(c / 5) in the middle.
    std::vector<std::vector<float>> data (20, std::vector<float> (32));
    std::vector<float*> pointers;

    for (size_t c = 0; c < data.size(); ++c)
    {
        std::fill (data[c].begin(), data[c].end(), (float) c / 10.0f);
        // Twice the size of the other samples and negative: channel 5 holds 0.5 and once -1, so
        // its peak must be -1 with the sign kept.
        data[c][16] = -(float) c / 5.0f;
        pointers.push_back (data[c].data());
    }

    ProcessDataDyn d;
    d.channels = pointers.data();
    d.numChannels = 20;
    d.numSamples = 32;

    {
        // Covers the process call only; the set-up above allocates freely.
        const vezu::test::ScopedAllocationCounter allocations;
        node->process (d);
        EXPECT_EQ (allocations.getCount(), 0);
    }

    auto s = node->getSnapshot();
    // The count is limited to the 16 channels kept. Channels 16 to 19 are processed but leave no
    // peak.
    EXPECT_EQ (s.numChannels, SpecNode::maxChannels);
    EXPECT_TRUE (s.polyphony);
    EXPECT_EQ (s.blockSize, 32);

    for (int c = 0; c < SpecNode::maxChannels; ++c)
        EXPECT_FLOAT_EQ (s.peaks[(size_t) c], -(float) c / 5.0f) << c;

    float frame[2] = { 0.5f, -1.0f };
    FrameView f;
    f.data = frame;
    f.numChannels = 2;
    node->processFrame (f);
    s = node->getSnapshot();
    // The snapshot is a copy, so cutting it to two channels shortens the text without changing the
    // node. The node itself still counts the 16 from prepare.
    s.numChannels = 2;
    EXPECT_EQ (SpecNode::formatPeaks (s), "[ 0.5f, -1.f ]");

    // Clears the peaks, so the values of the frame are gone.
    node->reset();
    s = node->getSnapshot();
    s.numChannels = 2;
    EXPECT_EQ (SpecNode::formatPeaks (s), "[ 0.f, 0.f ]");
}

TEST_F (SpecNodeTest, APolyphonicHostsVoiceCountIsShownOnlyWhileItCountsAndThePreparationIsPolyphonic)
{
    // Stands in for a host that has three voices sounding at any time.
    struct Counter : public diza::Types::VoiceResetter
    {
        void onVoiceReset (bool, int) override {}
        int getNumActiveVoices() const override { return 3; }
    } counter;

    struct Case
    {
        bool polyphonic, withCounter;
        int expected;
    };

    // -1 means that there is no count to show. It takes both a polyphonic handler and a counter to
    // get 3.
    const Case cases[] = { { true, true, 3 }, { true, false, -1 }, { false, true, -1 } };

    for (const auto& c : cases)
    {
        PolyHandler poly (c.polyphonic);
        poly.voiceResetter = c.withCounter ? &counter : nullptr;

        PrepareSpecs ps;
        ps.sampleRate = 44100.0;
        ps.blockSize = 32;
        ps.numChannels = 2;
        ps.voiceIndex = &poly;
        // The same node is prepared again for each case, so the second must not keep the 3 of the
        // first. No block is needed for the count.
        node->prepare (ps);

        EXPECT_EQ (node->getSnapshot().numActiveVoices, c.expected) << c.polyphonic << c.withCounter;
    }
}

TEST (SpecNodeLiterals, FloatsAreWrittenAsNodeCodeLiterals)
{
    // Whole numbers keep their point but lose the zero after it: 12 becomes 12.f, while 0.25 keeps
    // its digits.
    const std::pair<float, const char*> cases[] = { { 0.5f, "0.5f" }, { 1.0f, "1.f" },    { -1.0f, "-1.f" },
                                                    { 0.0f, "0.f" },  { 0.25f, "0.25f" }, { 12.0f, "12.f" } };

    for (const auto& [v, text] : cases)
        EXPECT_EQ (SpecNode::toFloatLiteral (v), text) << v;
}

} // namespace
} // namespace radedodade::analyse
