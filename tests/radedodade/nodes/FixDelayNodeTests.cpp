// core.fix_delay: delay times at the prepared rate, the network's prepare sequence, fades,
// channels without a line, and no allocation on the audio path.

#include "radedodade/core/DspNetwork.h"
#include "radedodade/core/InterpretedNode.h"
#include "radedodade/core/NodePropertyRegistry.h"
#include "radedodade/core/Parameter.h"
#include "radedodade/core/PropertyIds.h"
#include "radedodade/nodes/core/FixDelay.h"
#include "support/AllocationCounter.h"
#include "support/radedodade/NodeTestKit.h"
#include "support/radedodade/TestNodes.h"

#include <gtest/gtest.h>

#include <vector>

namespace radedodade::core
{
namespace
{

PrepareSpecs specs (double sampleRate, int numChannels, int blockSize = 64)
{
    PrepareSpecs ps;
    ps.sampleRate = sampleRate;
    ps.blockSize = blockSize;
    ps.numChannels = numChannels;
    return ps;
}

/** Channels of samples with an impulse at sample 0 of each, processed in blocks. */
struct Signal
{
    // Writes sample 0 of each channel without a check, so numSamples must be at least 1.
    Signal (int numChannels, int numSamples)
        : data ((size_t) numChannels, std::vector<float> ((size_t) numSamples, 0.0f))
    {
        for (auto& c : data)
            c[0] = 1.0f;
    }

    // Hands p pointers into data, so the processor works in place and its output replaces the
    // input. The last block is shorter when blockSize doesn't divide the length. Channel 0 sets
    // the length, so there must be at least one channel.
    template <typename Processor> void processInBlocks (Processor&& p, int blockSize)
    {
        const int n = (int) data[0].size();

        for (int start = 0; start < n; start += blockSize)
        {
            std::vector<float*> pointers;
            for (auto& c : data)
                pointers.push_back (c.data() + start);

            ProcessDataDyn d;
            d.channels = pointers.data();
            d.numChannels = (int) pointers.size();
            d.numSamples = juce::jmin (blockSize, n - start);
            p (d);
        }
    }

    // Compares with exactly 0.0f, so even a tiny residue from a fade or a neighbouring sample
    // would show up as an extra position.
    std::vector<int> nonZero (int channel) const
    {
        std::vector<int> positions;
        for (size_t i = 0; i < data[(size_t) channel].size(); ++i)
            if (data[(size_t) channel][i] != 0.0f)
                positions.push_back ((int) i);
        return positions;
    }

    std::vector<std::vector<float>> data;
};

TEST (FixDelayNode, DescribesItsTwoParameters)
{
    fix_delay d;
    ParameterDataList list;
    d.createParameters (list);
    ASSERT_EQ (list.size(), 2);

    EXPECT_EQ (list[0].info.getId(), "DelayTime");
    EXPECT_EQ (list[0].info.min, 0.0f);
    EXPECT_EQ (list[0].info.max, 1000.0f);
    EXPECT_FLOAT_EQ (list[0].info.interval, 0.1f);
    EXPECT_NEAR (list[0].info.skew, 0.30103f, 1.0e-5f);
    EXPECT_EQ (list[0].info.defaultValue, 100.0f);

    EXPECT_EQ (list[1].info.getId(), "FadeTime");
    EXPECT_EQ (list[1].info.max, 1024.0f);
    EXPECT_EQ (list[1].info.interval, 1.0f);
    EXPECT_EQ (list[1].info.defaultValue, 512.0f);
    EXPECT_EQ (fix_delay::getNodeTypeId().toString(), "fix_delay");
}

TEST (FixDelayNode, TheDelayIsTheTruncatedTimeAtTheRateAndAtMostOneShortOfTheLine)
{
    struct Case
    {
        double sampleRate;
        double milliseconds;
        int samples;
    };

    // The product is cut, not rounded: 0.1 ms at 48000 Hz is 4.8 samples and gives 4. 1000 ms at
    // 96000 Hz would be 96000 samples and stops at 65535, and a negative time gives 0.
    const Case cases[] = { { 44100.0, 10.0, 441 }, { 44100.0, 100.0, 4410 }, { 48000.0, 0.0, 0 },
                           { 44100.0, 0.01, 0 },   { 48000.0, 0.1, 4 },      { 96000.0, 1000.0, 65535 },
                           { 44100.0, -5.0, 0 } };

    for (const auto& c : cases)
    {
        fix_delay d;
        // Set before prepare, while the sample rate is unknown, so the node has to keep the
        // milliseconds and convert them once prepare supplies the rate.
        d.setDelayTime (c.milliseconds);
        d.prepare (specs (c.sampleRate, 1));
        d.reset();

        ASSERT_EQ (d.getNumLines(), 1);
        EXPECT_EQ (d.getLine (0)->getDelaySamples(), c.samples) << c.sampleRate << " Hz, " << c.milliseconds << " ms";
    }
}

TEST (FixDelayNode, ThroughTheNetworksPrepareAnImpulseComesOutAtTheDelayAlone)
{
    // Declared before the network, so it is destroyed after it.
    NodePropertyRegistry::Holder registry;
    DspNetwork network{ juce::ValueTree (PropertyIds::Network) };
    auto tree = testing::makeNodeTree ("delay1", "core.fix_delay");
    network.getValueTree().appendChild (tree, nullptr);
    NodeBase::Ptr node = InterpretedNode::create<fix_delay> (&network, tree);

    ASSERT_NE (node->getParameterFromName ("DelayTime"), nullptr);
    EXPECT_EQ (node->getNodeDescription(), "a non-interpolating delay line");

    // prepare, then reset, then the stored parameter values once more.
    node->prepare (specs (44100.0, 2, 512));

    // The static_cast isn't checked at run time, so its type must match the one given to
    // InterpretedNode::create above.
    auto& object = *static_cast<fix_delay*> (dynamic_cast<WrapperNode&> (*node).getWrappedObject());
    ASSERT_EQ (object.getNumLines(), 2);
    // New lines start with a fade of 1024 samples, so 512 shows that the stored "FadeTime" was
    // applied after prepare had made the lines.
    EXPECT_EQ (object.getLine (0)->getFadeLength(), 512);

    Signal s (2, 8192);
    s.processInBlocks ([&] (ProcessDataDyn& d) { node->process (d); }, 512);

    for (int c = 0; c < 2; ++c)
    {
        // The default 100 ms at 44100 Hz is 4410 samples, which falls inside the ninth block of
        // 512. A single position also proves that no dry impulse is left at sample 0.
        EXPECT_EQ (s.nonZero (c), std::vector<int> ({ 4410 })) << c;
        EXPECT_EQ (s.data[(size_t) c][4410], 1.0f);
    }
}

TEST (FixDelayNode, APrepareWithoutTheResetFadesNewLinesInFromNoDelay)
{
    fix_delay d;
    d.setDelayTime (10.0);
    d.prepare (specs (44100.0, 1));

    Signal s (1, 2048);
    s.processInBlocks ([&] (ProcessDataDyn& data) { d.process (data); }, 64);

    // Sample 0 comes from the old position with full weight, then from the new one.
    EXPECT_EQ (s.nonZero (0), std::vector<int> ({ 0, 441 }));
    EXPECT_EQ (s.data[0][0], 1.0f);
    // At sample 441 the old position reads the input there, which is 0, while the new one reads
    // the impulse. The fade of 1024 samples is still running, so the impulse has a weight of 441 /
    // 1024, about 0.43.
    EXPECT_FLOAT_EQ (s.data[0][441], 441.0f / 1024.0f);
}

TEST (FixDelayNode, ADelayChangeFadesOverFadeTimeOrJumpsWithoutOne)
{
    for (const int fade : { 0, 512 })
    {
        fix_delay d;
        d.setDelayTime (10.0);
        d.prepare (specs (44100.0, 1));
        d.reset();
        // Follows prepare because the fade time goes to lines that exist; set earlier, it would
        // reach none.
        d.setFadeTimeSamples (fade);

        std::vector<float> out;
        // Each input sample holds its own index, so an output value tells which position was read:
        // with a delay of 441, output 1000 is 559.
        std::vector<float> in (4000);
        for (size_t i = 0; i < in.size(); ++i)
            in[i] = (float) i;

        // A run-in of 1000 samples puts real input behind both read positions, since the longer
        // delay first reads sample 1000 - 882 = 118.
        for (size_t i = 0; i < 1000; ++i)
        {
            MonoFrame f{ in[i] };
            d.processFrame (f);
            out.push_back (f[0]);
        }

        d.setDelayTime (20.0); // 882 samples

        for (size_t i = 1000; i < in.size(); ++i)
        {
            MonoFrame f{ in[i] };
            d.processFrame (f);
            out.push_back (f[0]);
        }

        for (size_t i = 1000; i < 1000 + 600; ++i)
        {
            // Without a fade the new position counts fully at once, and the test for 0 also avoids
            // 0 / 0 at i = 1000. With 512, sample 1256 has t = 0.5 and expects halfway between 815
            // and 374, which is 594.5.
            const float t = fade == 0 ? 1.0f : juce::jmin (1.0f, (float) (i - 1000) / (float) fade);
            const float expected = (1.0f - t) * in[i - 441] + t * in[i - 882];
            ASSERT_NEAR (out[i], expected, 1.0e-2f) << "fade " << fade << " at " << i;
        }
    }
}

TEST (FixDelayNode, ChannelsWithoutALinePassUnchanged)
{
    // With 0 the node is never prepared and has no line at all; with 1 the second channel of the
    // signal is the one without a line.
    for (const int preparedChannels : { 0, 1 })
    {
        fix_delay d;
        testing::applyDefaultParameters (d);

        if (preparedChannels > 0)
        {
            d.prepare (specs (44100.0, preparedChannels));
            d.reset();
        }

        Signal s (2, 256);
        s.processInBlocks ([&] (ProcessDataDyn& data) { d.process (data); }, 64);

        EXPECT_EQ (s.nonZero (1), std::vector<int> ({ 0 })) << preparedChannels;
        // The default delay of 4410 samples is longer than the 256 processed, so a channel with a
        // line stays silent throughout, while one without a line keeps its impulse.
        EXPECT_EQ (s.nonZero (0), preparedChannels > 0 ? std::vector<int>() : std::vector<int> ({ 0 }));

        StereoFrame f{ 0.5f, 0.25f };
        d.processFrame (f);
        EXPECT_EQ (f[1], 0.25f);
        if (preparedChannels == 0)
        {
            EXPECT_EQ (f[0], 0.5f);
        }
    }
}

TEST (FixDelayNode, FramesAndBlocksAgreeAndTheSameChannelCountKeepsTheLines)
{
    fix_delay byBlock, byFrame;

    for (auto* d : { &byBlock, &byFrame })
    {
        testing::applyDefaultParameters (*d); // the fade time reaches no line yet
        d->setDelayTime (1.0);
        d->prepare (specs (48000.0, 2));
        EXPECT_EQ (d->getLine (0)->getFadeLength(), 1024);
        d->setFadeTimeSamples (16);
        d->reset();
    }

    const auto* firstLine = byBlock.getLine (0);
    byBlock.prepare (specs (48000.0, 2));
    // The same address means that preparing again for two channels kept the line, and with it the
    // fade of 16 checked next.
    EXPECT_EQ (byBlock.getLine (0), firstLine);
    EXPECT_EQ (byBlock.getLine (0)->getFadeLength(), 16);
    byBlock.prepare (specs (48000.0, 3));
    EXPECT_EQ (byBlock.getNumLines(), 3);
    byBlock.prepare (specs (48000.0, 2));
    EXPECT_EQ (byBlock.getLine (0)->getFadeLength(), 1024) << "new lines";
    // Going to three channels and back made new lines with a fade of 1024. Without setting 16
    // again, byBlock would fade longer than byFrame and the final comparison would fail.
    byBlock.setFadeTimeSamples (16);
    byBlock.reset();

    Signal a (2, 512), b (2, 512);
    for (size_t i = 0; i < 512; ++i)
    {
        // The two channels carry different signals, so swapped or shared lines would show in the
        // comparison.
        a.data[0][i] = b.data[0][i] = std::sin ((float) i * 0.1f);
        a.data[1][i] = b.data[1][i] = std::cos ((float) i * 0.07f);
    }

    int n = 0;
    a.processInBlocks (
        [&] (ProcessDataDyn& d)
        {
            // The third block begins at sample 2 * 64 = 128, the index at which the frame loop
            // below makes the same change. Both nodes must start their fade on the same sample for
            // the results to be equal.
            if (++n == 3)
                byBlock.setDelayTime (2.0);
            byBlock.process (d);
        },
        64);

    for (size_t i = 0; i < 512; ++i)
    {
        if (i == 128)
            byFrame.setDelayTime (2.0);

        StereoFrame f{ b.data[0][i], b.data[1][i] };
        byFrame.processFrame (f);
        b.data[0][i] = f[0];
        b.data[1][i] = f[1];
    }

    EXPECT_EQ (a.data, b.data);
}

TEST (FixDelayNode, ProcessingAllocatesNothing)
{
    fix_delay d;
    testing::applyDefaultParameters (d);
    d.prepare (specs (48000.0, 2));
    d.reset();

    Signal s (2, 1024);
    // Built by hand ahead of the counter, because Signal::processInBlocks fills a new pointer
    // vector for each block and those allocations would be counted.
    std::vector<float*> pointers{ s.data[0].data(), s.data[1].data() };
    ProcessDataDyn data;
    data.channels = pointers.data();
    data.numChannels = 2;
    data.numSamples = 1024;

    vezu::test::ScopedAllocationCounter allocations;

    // The delay change belongs to the measured part, so starting a fade and running it must not
    // allocate either.
    d.setDelayTime (5.0);
    d.process (data);
    StereoFrame f{};
    d.processFrame (f);

    EXPECT_EQ (allocations.getCount(), 0);
    EXPECT_EQ (allocations.getFreeCount(), 0);
}

} // namespace
} // namespace radedodade::core
