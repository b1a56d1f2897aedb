// The "math.neural" node: runs a neural network of the main controller on the signal, one model
// step per sample and channel. The node property "Model" names the network; the node finds it
// in the main controller's holder (an empty one is made for a new id) and takes it through its
// runtime connection (type 3, matched by the hash of the id), also when the host module offers
// its runtime targets again.
//
// The node runs a private copy with one model instance per channel (and per voice in the
// 256-voice variant). The copy's instances are replaced on the message thread while the audio
// thread may be running them: the copy's lock makes the step skip for that moment, and the old
// instances are deleted outside the lock, never by the audio thread.
#pragma once

#include "control/RuntimeTargets.h"
#include "neural/NeuralNetwork.h"
#include "radedodade/core/InterpretedNode.h"
#include "radedodade/core/NodeProperty.h"
#include "radedodade/core/PerVoiceData.h"
#include "radedodade/core/ProcessingTypes.h"
#include "runtime/realtime/LockfreeAsyncUpdater.h"

#include <atomic>
#include <functional>
#include <memory>

namespace juce
{
class Component;
}

namespace vezu
{
class PooledUIUpdater;
class VezuEvent;
} // namespace vezu

namespace radedodade
{
class NodeBase;
}

namespace radedodade::math
{

/** What the node's display reads, for both voice counts. */
class neural_base : public mothernode
{
public:
    class display;

    /** Set by the interface layer: builds the display of the connected network. */
    using DisplayFactory = juce::Component* (*) (neural_base* object, vezu::PooledUIUpdater* updater);
    static DisplayFactory displayFactory;

    static juce::Component* createDisplay (neural_base* object, vezu::PooledUIUpdater* updater)
    {
        return displayFactory != nullptr ? displayFactory (object, updater) : nullptr;
    }

    /** Message thread. */
    virtual vezu::NeuralNetwork* getConnectedNetwork() const noexcept = 0;

    /** The node the object belongs to (null before initialise). Message thread. */
    virtual NodeBase* getNode() const noexcept = 0;

    /** How often the console was told that the model's output was silenced for not being finite
        numbers (once per run of such blocks that a 30 ms tick sees). Message thread. */
    int getNumNonFiniteReports() const noexcept { return numNonFiniteReports; }

protected:
    /** Writes the console line on the message thread; the audio thread only triggers it. */
    struct NonFiniteReporter final : public vezu::LockfreeAsyncUpdater
    {
        explicit NonFiniteReporter (std::function<void()> f) : report (std::move (f)) {}
        void handleAsyncUpdate() override { report(); }
        std::function<void()> report;
    };

    int numNonFiniteReports = 0;
};

template <int NV>
class neural final
    : public neural_base,
      public polyphonic_base,
      public vezu::runtime_target::indexable_target<vezu::runtime_target::indexers::dynamic,
                                                    vezu::NeuralNetwork::sourceType, vezu::NeuralNetwork*>
{
public:
    static constexpr int NumVoices = NV;
    static constexpr bool isPolyphonic() { return NV > 1; }
    static juce::Identifier getNodeTypeId();
    static const char* getDescription()
    {
        return "Runs a per-sample inference on the first channel of the signal using a neural network";
    }

    static juce::Component* createExtraComponent (void* object, vezu::PooledUIUpdater* updater)
    {
        return createDisplay (static_cast<neural*> (object), updater);
    }

    neural();
    ~neural() override;

    /** Binds "Model" and selects the network it names. Message thread. */
    void initialise (NodeBase* node);

    /** Message thread. Specs without channels, rate or block size change nothing. */
    void prepare (PrepareSpecs specs);
    void reset();
    void handleVezuEvent (vezu::VezuEvent&) noexcept {}

    void process (ProcessDataDyn& data) noexcept;
    void processFrame (MonoFrame& frame) noexcept { processValues (frame.data(), 1); }
    void processFrame (StereoFrame& frame) noexcept { processValues (frame.data(), 2); }

    /** The target's handler (connectToRuntimeTarget) takes or drops a network offered under
        type 3 whose id hashes to the node's index; the node then builds its private copy again.
        Message thread. The value a source hands over is not used: the network is the source. */
    void onValue (vezu::NeuralNetwork* const&) override {}
    void onConnectionChange() override;

    /** The network "Model" names (none for an empty id). Message thread. */
    void selectModel (const juce::String& networkId);

    vezu::NeuralNetwork* getConnectedNetwork() const noexcept override { return connected.get(); }
    NodeBase* getNode() const noexcept override { return parentNode; }
    vezu::NeuralNetwork* getPrivateCopy() const noexcept { return copy.get(); }

    /** Instances the copy gets: the channel count, times 256 in the 256-voice variant. */
    static int numInstancesFor (int numChannels) noexcept { return numChannels * NV; }

private:
    /** The copy gets fresh clones of the connected network's model; then all are reset. */
    void rebuildCopy();

    /** The first instance of the voice being rendered. */
    int firstInstance() const noexcept;

    void processValues (float* values, int numValues) noexcept;
    void reportNonFiniteOutput() noexcept;

    NodeBase* parentNode = nullptr;
    NodePropertyT<juce::String> model{ "Model", juce::String() };

    // Holds the connected network while the target's record points at it.
    vezu::NeuralNetwork::Ptr connected;

    // Made once; only its instances are replaced, so the audio thread's pointer stays valid.
    vezu::NeuralNetwork::Ptr copy{ new vezu::NeuralNetwork ("neural", nullptr) };
    std::atomic<int> numCopies{ 0 }, numChannels{ 0 };
    PerVoiceData<int, NV> voices;
    PrepareSpecs lastSpecs;

    // Made by initialise, before the node is processed.
    std::unique_ptr<NonFiniteReporter> nonFiniteReporter;
};

/** The node that holds the neural object. Its box in the graph starts from 128 × 100 whatever
    its display asks for. */
template <int NV> class NeuralNode final : public InterpretedNode
{
public:
    using InterpretedNode::InterpretedNode;

    static NodeBase* createNode (DspNetwork* n, juce::ValueTree d)
    {
        return createInterpretedNode<NeuralNode, neural<NV>> (n, d);
    }

    juce::Rectangle<int> getPositionInCanvas (juce::Point<int> topLeft) const override
    {
        return getBoundsToDisplay ({ topLeft.x, topLeft.y, 128, 100 });
    }
};

} // namespace radedodade::math
