// core.peak and core.peak_unscaled: the measured value of blocks and frames, sent after every
// call, through the modulation node wrapper too.

#include "radedodade/core/DspNetwork.h"
#include "radedodade/core/InterpretedNode.h"
#include "radedodade/core/NodePropertyRegistry.h"
#include "radedodade/core/PolyHandler.h"
#include "radedodade/core/PropertyIds.h"
#include "radedodade/nodes/core/Peak.h"
#include "runtime/containers/SimpleRingBuffer.h"
#include "support/radedodade/TestNodes.h"

#include <gtest/gtest.h>

#include <vector>

namespace radedodade::core
{
namespace
{

// Takes the channels by value because the node works on raw pointers into them and the comparison
// below needs storage of its own. The result is the modulation value of this one call.
template <typename Node> double peakNodeProcessBlock (Node& n, std::vector<std::vector<float>> channels)
{
    std::vector<float*> pointers;
    for (auto& c : channels)
        pointers.push_back (c.data());

    ProcessDataDyn d;
    d.channels = pointers.data();
    d.numChannels = (int) pointers.size();
    // The first channel's length stands for all of them, so the channels of a case must be equally
    // long. An empty list gives 0 samples without touching channels[0].
    d.numSamples = channels.empty() ? 0 : (int) channels[0].size();

    // Copied after the pointers are collected; the vectors are not resized from here on, so the
    // pointers stay valid.
    const auto before = channels;
    n.process (d);
    EXPECT_EQ (channels, before) << "the audio passes unchanged";

    // Lies outside every expected result, so a node that returns true without writing fails in the
    // caller's comparison.
    double v = -99.0;
    EXPECT_TRUE (n.handleModulation (v));
    return v;
}

TEST (PeakNode, BlocksGiveTheLargestMagnitudeOrTheSignedLargerExcursion)
{
    struct Case
    {
        const char* what;
        std::vector<std::vector<float>> channels;
        double absolute;
        double signedValue;
    };

    const Case cases[] = {
        { "negative extreme", { { -0.8f, 0.1f, 0.5f } }, 0.8, -0.8 },
        { "a tie gives the positive one", { { -0.5f, 0.5f } }, 0.5, 0.5 },
        { "silence", { { 0.0f, 0.0f, 0.0f } }, 0.0, 0.0 },
        { "all channels count", { { 0.1f, 0.2f }, { -0.3f, 0.25f } }, 0.3, -0.3 },
        { "only positive", { { 0.2f, 0.7f } }, 0.7, 0.7 },
        { "only negative", { { -0.2f, -0.6f } }, 0.6, -0.6 },
        { "no channels", {}, 0.0, 0.0 },
    };

    for (const auto& c : cases)
    {
        // New nodes for each case, so that no value is carried over from the one before.
        peak p;
        peak_unscaled u;
        // The inputs are floats and the expected values doubles: 0.8f is about 1.2e-8 away from
        // 0.8, well within the tolerance.
        EXPECT_NEAR (peakNodeProcessBlock (p, c.channels), c.absolute, 1.0e-7) << c.what;
        EXPECT_NEAR (peakNodeProcessBlock (u, c.channels), c.signedValue, 1.0e-7) << c.what;
    }
}

TEST (PeakNode, FramesMeasureTheirValuesAndResetGivesZeroUntilTheNextCall)
{
    peak p;
    peak_unscaled u;

    // Quarters are exact in binary, which allows the comparisons without a tolerance. The larger
    // magnitude is in the second channel and negative, so the two nodes must differ in sign.
    StereoFrame f{ 0.25f, -0.75f };
    p.processFrame (f);
    u.processFrame (f);
    EXPECT_EQ (f[1], -0.75f);
    EXPECT_DOUBLE_EQ (p.getPeakValue(), 0.75);
    EXPECT_DOUBLE_EQ (u.getPeakValue(), -0.75);

    // Smaller than the 0.75 before it: a maximum held across calls would still read 0.75.
    MonoFrame m{ 0.5f };
    p.processFrame (m);
    EXPECT_DOUBLE_EQ (p.getPeakValue(), 0.5) << "each call replaces the value";

    p.reset();
    // Not 0, so the 0 checked below has to come from the node. A reset node still reports a value.
    double v = -1.0;
    EXPECT_TRUE (p.handleModulation (v));
    EXPECT_EQ (v, 0.0);

    EXPECT_TRUE (peak::isNormalisedModulation());
    EXPECT_FALSE (peak_unscaled::isNormalisedModulation());
    EXPECT_EQ (peak::getNodeTypeId().toString(), "peak");
    EXPECT_EQ (peak_unscaled::getNodeTypeId().toString(), "peak_unscaled");
}

TEST (PeakNode, APolyphonicNetworkShowsVoiceZeroOnly)
{
    PolyHandler poly (true);
    PolyHandler mono (false);

    peak p;
    PrepareSpecs ps{ 44100.0, 64, 1, &poly };
    p.prepare (ps);

    // The voice is set directly on the handler; the node must look it up at the time of the
    // question, not at prepare.
    poly.voiceIndex = 3;
    EXPECT_FALSE (p.shouldWriteDisplay());
    poly.voiceIndex = 0;
    EXPECT_TRUE (p.shouldWriteDisplay());

    // The second prepare replaces the handler. Voice 3 of a handler built with false no longer
    // holds the display back.
    ps.voiceIndex = &mono;
    p.prepare (ps);
    mono.voiceIndex = 3;
    EXPECT_TRUE (p.shouldWriteDisplay()) << "a handler without polyphony is not kept";
}

TEST (PeakNode, TheModulationWrapperSendsTheValueAfterEveryBlock)
{
    NodePropertyRegistry::Holder registry;
    DspNetwork network{ juce::ValueTree (PropertyIds::Network) };
    auto tree = testing::makeNodeTree ("peak1", "core.peak");
    network.getValueTree().appendChild (tree, nullptr);
    NodeBase::Ptr node = InterpretedModNode::create<peak> (&network, tree);
    node->prepare ({ 44100.0, 4, 1, nullptr });

    auto* output = dynamic_cast<ModulationSourceNode&> (*node).getParameterHolder();
    ASSERT_NE (output, nullptr);

    // The second 0.0 repeats the value before it, which shows that equal values are sent again.
    for (const float level : { 0.5f, 0.0f, 0.0f })
    {
        // Overwrites what the previous block sent; without it a block that sends nothing would
        // pass on the old value.
        output->setLastValue (-1.0);
        // For 0.5 the samples are 0, -0.5, 0.25, 0, so the magnitude comes from the negative one.
        float samples[4] = { 0.0f, -level, level * 0.5f, 0.0f };
        float* channels[] = { samples };
        ProcessDataDyn d{ channels, nullptr, 4, 0, 1 };
        node->process (d);
        EXPECT_DOUBLE_EQ (output->getDisplayValue(), (double) level) << "also when unchanged";
    }
}

TEST (PeakNode, TheDisplayBufferGetsTheValueOncePerSampleOfVoiceZero)
{
    // Counted: the bound node holds a reference.
    vezu::SimpleRingBuffer::Ptr buffer (new vezu::SimpleRingBuffer());
    auto& display = *buffer;
    display.setRingBufferSize (1, 1024);
    ASSERT_EQ (display.getNumSamples(), 1024);

    PolyHandler poly (true);
    peak p;
    p.prepare ({ 44100.0, 16, 1, &poly });
    p.setExternalData (diza::ExternalData (&display), 0);
    EXPECT_EQ (display.getPropertyTypeId(), 1000);

    // Bound, the node is the buffer's writer; its prepare leaves the buffer's shape and rate.
    EXPECT_EQ (display.getCurrentWriter(), static_cast<vezu::SimpleRingBuffer::WriterBase*> (&p));
    const auto rate = display.getSamplerate();
    // Rate and channel count both differ from the first prepare, so either would show if it
    // reached the buffer.
    p.prepare ({ 48000.0, 16, 2, &poly });
    EXPECT_EQ (display.getSamplerate(), rate) << "the peak's prepare does not prepare the buffer";
    EXPECT_EQ (display.getNumChannels(), 1);
    EXPECT_EQ (display.getNumSamples(), 1024);

    auto blockOf16 = [&]
    {
        // The remaining samples are 0. The peak of 0.5 therefore has to appear at index 15 of the
        // display, where the audio itself is silent.
        float samples[16] = { 0.0f, -0.5f };
        float* channels[] = { samples };
        ProcessDataDyn d{ channels, nullptr, 16, 0, 1 };
        p.process (d);
    };

    poly.voiceIndex = 0;
    blockOf16();
    EXPECT_EQ (display.getWriteIndex(), 16);
    EXPECT_FLOAT_EQ (display.getWriteBuffer().getSample (0, 15), 0.5f);

    poly.voiceIndex = 2;
    blockOf16();
    EXPECT_EQ (display.getWriteIndex(), 16) << "other voices leave the display alone";

    poly.voiceIndex = 0;
    // Two channels make one frame and advance the index by one, from 16 to 17.
    StereoFrame f{ 0.25f, 0.0f };
    p.processFrame (f);
    EXPECT_EQ (display.getWriteIndex(), 17);

    // Default-constructed data unbinds the node. Voice 0 is still set, so the voice rule is not
    // what stops the writing below.
    p.setExternalData (diza::ExternalData(), 0);
    EXPECT_EQ (display.getCurrentWriter(), nullptr) << "an unbound node writes no more";
    blockOf16();
    EXPECT_EQ (display.getWriteIndex(), 17) << "disconnected";
}

} // namespace
} // namespace radedodade::core
