// What the container tests share: an offset node whose order against core.gain is audible, tree
// builders for nodes with parameters and for containers, a block of constant channels (also run
// on a thread of its own, as the audio thread runs them), and a fixture with the stand-in
// families.

#pragma once

#include "support/radedodade/TestNodes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace radedodade;
using namespace radedodade::testing;

namespace containertests
{

/** Adds its "Offset" parameter to every sample: with core.gain it makes the order audible. */
struct OffsetNode : public NodeBase
{
    OffsetNode (DspNetwork* n, juce::ValueTree d) : NodeBase (n, d)
    {
        addTreeParameters (*this, d, this,
                           [] (void* obj, double v) { static_cast<OffsetNode*> (obj)->offset.store ((float) v); });
    }

    void process (ProcessDataDyn& d) override
    {
        for (int c = 0; c < d.numChannels; ++c)
            juce::FloatVectorOperations::add (d.channels[c], offset.load(), d.numSamples);
    }

    void processFrame (FrameView& f) override
    {
        for (auto& s : f)
            s += offset.load();
    }

    void reset() override {}

    std::atomic<float> offset{ 0.0f };
};

struct MathFactory : public NodeFactory
{
    explicit MathFactory (DspNetwork* n) : NodeFactory (n)
    {
        Items::add (
            monoNodes,
            { [] (DspNetwork* net, juce::ValueTree d) -> NodeBase* { return new OffsetNode (net, d); }, "offset" });
    }

    juce::Identifier getId() const override { return "math"; }
};

inline juce::ValueTree withParameter (juce::ValueTree node, const juce::String& id, double value,
                                      double maxValue = 10.0)
{
    juce::ValueTree p (PropertyIds::Parameter);
    p.setProperty (PropertyIds::ID, id, nullptr);
    p.setProperty (PropertyIds::MinValue, 0.0, nullptr);
    p.setProperty (PropertyIds::MaxValue, maxValue, nullptr);
    p.setProperty (PropertyIds::Value, value, nullptr);
    node.getOrCreateChildWithName (PropertyIds::Parameters, nullptr).appendChild (p, nullptr);
    return node;
}

inline juce::ValueTree gain (const juce::String& id, double g)
{
    return withParameter (makeNode (id, "core.gain"), "Gain", g);
}

inline juce::ValueTree offset (const juce::String& id, double o)
{
    return withParameter (makeNode (id, "math.offset"), "Offset", o);
}

inline juce::ValueTree container (const juce::String& id, const juce::String& type,
                                  juce::Array<juce::ValueTree> children)
{
    auto t = makeNode (id, "container." + type);
    auto list = t.getOrCreateChildWithName (PropertyIds::Nodes, nullptr);

    for (auto& c : children)
        list.appendChild (c, nullptr);

    return t;
}

inline juce::ValueTree bypassed (juce::ValueTree t)
{
    t.setProperty (PropertyIds::Bypassed, true, nullptr);
    return t;
}

/** A block of constant channels (channel c holds c + 1), processed through the network. */
struct Block
{
    Block (int numChannels, int numSamples) : buffer (numChannels, numSamples)
    {
        for (int c = 0; c < numChannels; ++c)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (c), (float) (c + 1), numSamples);
    }

    ProcessDataDyn data()
    {
        return { const_cast<float**> (buffer.getArrayOfWritePointers()), nullptr, buffer.getNumSamples(), 0,
                 buffer.getNumChannels() };
    }

    void run (DspNetwork& n)
    {
        auto d = data();
        n.process (d);
    }

    float at (int channel, int sample = 0) const { return buffer.getSample (channel, sample); }

    juce::AudioBuffer<float> buffer;
};

/** Blocks of the given size run through the network on a thread of their own, as the audio
    thread would run them, until stop (or the end of the object). */
class BlocksOnAnAudioThread
{
public:
    BlocksOnAnAudioThread (DspNetwork& n, int numChannels, int numSamples)
        : thread (
              [this, &n, numChannels, numSamples]
              {
                  while (!stopped.load())
                  {
                      Block b (numChannels, numSamples);
                      b.run (n);
                  }
              })
    {
    }

    ~BlocksOnAnAudioThread() { stop(); }

    void stop()
    {
        stopped = true;

        if (thread.joinable())
            thread.join();
    }

private:
    std::atomic<bool> stopped{ false };
    std::thread thread;
};

class ContainerTest : public ::testing::Test
{
protected:
    ContainerTest()
    {
        NodeFactory::registerFamily ("math", [] (DspNetwork* n) { return std::make_unique<MathFactory> (n); });
    }

    ~ContainerTest() override { NodeFactory::unregisterFamily ("math"); }

    std::unique_ptr<DspNetwork> build (juce::Array<juce::ValueTree> children, int numChannels = 2, int blockSize = 64,
                                       double sampleRate = 44100.0, bool polyphonic = false)
    {
        auto n = std::make_unique<DspNetwork> (makeNetwork ("net", children), nullptr, polyphonic);
        n->setNumChannels (numChannels);
        n->prepareToPlay (sampleRate, blockSize);
        return n;
    }

    ScopedTestFactories factories;
};

} // namespace containertests

using namespace containertests;
