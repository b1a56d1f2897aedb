// The analyse nodes in a network: the audio passes unchanged, blocks reach the nodes' display
// buffers with the property object each asks for, a one-channel block never reads a second
// channel, and the oscilloscope follows note-ons. The analyser effect in the module tree.

#include "radedodade/core/DspNetwork.h"
#include "radedodade/core/NodePropertyRegistry.h"
#include "radedodade/core/PropertyIds.h"
#include "radedodade/core/WrapperNode.h"
#include "radedodade/nodes/analyse/AnalyserNodes.h"
#include "processors/effects/EffectProcessorChain.h"
#include "runtime/events/VezuEvent.h"
#include "support/ModuleHostFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace radedodade::analyse
{
namespace
{

constexpr int blockSize = 64;

const char* networkXml = R"(
<Network ID="analysers">
  <Node ID="analysers" FactoryPath="container.chain">
    <Nodes>
      <Node ID="fft1" FactoryPath="analyse.fft"/>
      <Node ID="osc1" FactoryPath="analyse.oscilloscope"/>
      <Node ID="gon1" FactoryPath="analyse.goniometer"/>
      <Node ID="frame" FactoryPath="container.frame2_block">
        <Nodes>
          <Node ID="fft2" FactoryPath="analyse.fft"/>
          <Node ID="osc2" FactoryPath="analyse.oscilloscope"/>
          <Node ID="gon2" FactoryPath="analyse.goniometer"/>
        </Nodes>
      </Node>
    </Nodes>
  </Node>
</Network>)";

const char* monoNetworkXml = R"(
<Network ID="analysers">
  <Node ID="analysers" FactoryPath="container.chain">
    <Nodes>
      <Node ID="fft1" FactoryPath="analyse.fft"/>
      <Node ID="osc1" FactoryPath="analyse.oscilloscope"/>
      <Node ID="gon1" FactoryPath="analyse.goniometer"/>
    </Nodes>
  </Node>
</Network>)";

struct AnalyserNodeTest : public ::testing::Test
{
    explicit AnalyserNodeTest (int numChannels = 2)
        : network (juce::ValueTree::fromXml (numChannels == 1 ? monoNetworkXml : networkXml))
    {
        network.setNumChannels (numChannels);
        network.prepareToPlay (44100.0, blockSize);
    }

    vezu::SimpleRingBuffer& bufferOf (const juce::String& id)
    {
        auto* node = dynamic_cast<WrapperNode*> (network.getNodeWithId (id));
        EXPECT_NE (node, nullptr) << id;
        // The wrapper's only base is its slot provider.
        auto* provider = static_cast<data::pimpl::provider_base*> (node->getWrappedObject());
        auto* slot = dynamic_cast<data::pimpl::dynamic_base*> (provider->getDataHandler());
        return *dynamic_cast<vezu::SimpleRingBuffer*> (slot->getOwnData());
    }

    /** A sine on the left, a quieter one of another frequency on the right. */
    void fill (int numChannels)
    {
        for (int c = 0; c < numChannels; ++c)
            for (int i = 0; i < blockSize; ++i)
                channels[(size_t) c][(size_t) i] = (c == 0 ? 0.5f : 0.25f) * (float) std::sin ((c + 1) * 0.1 * i);
    }

    void processBlock (int numChannels)
    {
        float* data[] = { channels[0].data(), channels[1].data() };
        ProcessDataDyn d{ data, nullptr, blockSize, 0, numChannels };
        ASSERT_TRUE (network.process (d));
    }

    NodePropertyRegistry::Holder registry;
    DspNetwork network;
    std::vector<std::vector<float>> channels{ std::vector<float> (blockSize), std::vector<float> (blockSize) };
};

TEST_F (AnalyserNodeTest, BlocksPassUnchangedAndReachTheBuffersOfTheBlockNodes)
{
    ASSERT_EQ (network.getErrorHandler().getNumErrors(), 0);

    fill (2);
    const auto before = channels;
    processBlock (2);
    EXPECT_EQ (channels, before);

    struct Case
    {
        const char* id;
        int type, numChannels, numSamples, written;
    };

    // The nodes in the frame container get no blocks, and their frames write nothing.
    const Case cases[] = {
        { "fft1", 3001, 1, 8192, blockSize }, { "osc1", 3002, 2, 8192, blockSize }, { "gon1", 3003, 2, 512, blockSize },
        { "fft2", 3001, 1, 8192, 0 },         { "osc2", 3002, 2, 8192, 0 },         { "gon2", 3003, 2, 512, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        auto& rb = bufferOf (c.id);
        EXPECT_EQ (rb.getPropertyTypeId(), c.type);
        EXPECT_EQ (rb.getPropertyObject()->getClassIndex(), c.type);
        EXPECT_EQ (rb.getNumChannels(), c.numChannels);
        EXPECT_EQ (rb.getNumSamples(), c.numSamples);
        EXPECT_EQ (rb.getNumAvailable(), c.written);
        EXPECT_EQ (rb.getSamplerate(), 44100.0);
    }

    // The oscilloscope keeps both channels (read oldest first, so the block comes last); the
    // spectrum only the first.
    juce::AudioSampleBuffer copy (2, 8192);
    bufferOf ("osc1").read (copy);

    for (int i = 0; i < blockSize; ++i)
    {
        ASSERT_EQ (copy.getSample (0, 8192 - blockSize + i), before[0][(size_t) i]) << i;
        ASSERT_EQ (copy.getSample (1, 8192 - blockSize + i), before[1][(size_t) i]) << i;
    }

    auto& spectrum = bufferOf ("fft1");
    EXPECT_EQ (spectrum.getWriteBuffer().getSample (0, 10), before[0][10]);

    // Reset starts the displays from silence.
    network.reset();
    EXPECT_EQ (bufferOf ("osc1").getNumAvailable(), 0);
    EXPECT_EQ (bufferOf ("osc1").getWriteBuffer().getSample (0, 10), 0.0f);
}

struct MonoAnalyserNodeTest : public AnalyserNodeTest
{
    MonoAnalyserNodeTest() : AnalyserNodeTest (1) {}
};

TEST_F (MonoAnalyserNodeTest, AOneChannelBlockFillsBothChannelsOfTheGoniometer)
{
    ASSERT_EQ (network.getErrorHandler().getNumErrors(), 0);
    EXPECT_EQ (bufferOf ("osc1").getNumChannels(), 1);
    ASSERT_EQ (bufferOf ("gon1").getNumChannels(), 2);

    // A second pointer that the block does not have would be read here.
    fill (1);
    channels[1].assign (blockSize, 99.0f);
    const auto before = channels;
    processBlock (1);
    EXPECT_EQ (channels, before);

    juce::AudioSampleBuffer copy (2, 512);
    bufferOf ("gon1").read (copy);

    for (int i = 0; i < blockSize; ++i)
    {
        ASSERT_EQ (copy.getSample (0, i), before[0][(size_t) i]) << i;
        ASSERT_EQ (copy.getSample (1, i), before[0][(size_t) i]) << i;
    }
}

TEST_F (AnalyserNodeTest, ANoteOnSetsTheOscilloscopeToOnePeriodOfTheNote)
{
    auto& rb = bufferOf ("osc1");
    vezu::VezuEvent a4 (vezu::VezuEvent::Type::NoteOn, 69, 100, 1);
    network.handleVezuEvent (a4);

    // 44100 / 440 = 100.227 samples: 200 samples wrap once, leaving the rest of the period.
    ASSERT_EQ (rb.getReadLength(), 100);

    std::vector<float> block (200, 0.5f);
    const float* data[] = { block.data(), block.data() };
    rb.write (data, 2, 200);
    EXPECT_NEAR (200.0 - rb.getCyclePosition(), 100.227, 1.0e-3);

    // The spectrum and the goniometer do not follow notes.
    vezu::VezuEvent off (vezu::VezuEvent::Type::NoteOff, 69, 0, 1);
    network.handleVezuEvent (off);
    EXPECT_EQ (rb.getReadLength(), 100);
    EXPECT_EQ (bufferOf ("fft1").getReadLength(), 8192);
}

TEST (AnalyserNodes, TheAsynchronousResizeNeedsAConnectedBuffer)
{
    analyse_base<Helpers::GonioMeter> node;
    node.resizeAsync (4096);
    node.handleUpdateNowIfNeeded(); // nothing to resize

    vezu::SimpleRingBuffer::Ptr rb = new vezu::SimpleRingBuffer();
    node.setExternalData (diza::ExternalData (rb.get()), 0);
    EXPECT_EQ (rb->getCurrentWriter(), &node);
    EXPECT_EQ (rb->getPropertyTypeId(), 3003);

    node.resizeAsync (4096);
    node.handleUpdateNowIfNeeded();
    EXPECT_EQ (rb->getNumSamples(), 4096);
    EXPECT_EQ (rb->getNumChannels(), 2);

    // Another kind of data drops the buffer, and the holder stops writing it.
    node.setExternalData ({}, 0);
    EXPECT_EQ (node.getRingBuffer(), nullptr);
    EXPECT_EQ (rb->getCurrentWriter(), nullptr);
}

} // namespace
} // namespace radedodade::analyse
