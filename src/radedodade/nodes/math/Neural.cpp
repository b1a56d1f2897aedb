/*
 * Connects a node to the neural network its "Model" property names and runs clones of that
 * network's model on the signal. On the message thread, initialise and later property changes lead
 * to selectModel, which sets the index and offers the network to the target; onConnectionChange
 * then takes it and rebuilds the clones if the node was prepared. The audio thread reads only the
 * two atomic counts and the voice index to find its instances. When the counts do not match, the
 * signal passes unchanged.
 */
#include "radedodade/nodes/math/Neural.h"

#include "control/ModuleHost.h"
#include "neural/NeuralNetworksOf.h"
#include "radedodade/core/DspNetwork.h"
#include "radedodade/core/NodeBase.h"
#include "radedodade/core/NodePropertyRegistry.h"
#include "radedodade/core/PropertyIds.h"

namespace radedodade::math
{

neural_base::DisplayFactory neural_base::displayFactory = nullptr;

template <int NV> juce::Identifier neural<NV>::getNodeTypeId()
{
    static const juce::Identifier id ("neural");
    return id;
}

template <int NV> neural<NV>::neural() : polyphonic_base (getNodeTypeId())
{
    // The host module offers its runtime targets to the node when it is made and after a
    // recompilation; the handler keeps only the network the node's index names.
    NodePropertyRegistry::addNodeToProperty (getNodeTypeId(), PropertyIds::IsFixRuntimeTarget);
}

template <int NV> neural<NV>::~neural()
{
    // The callback captures this, so it is removed before the members it uses are destroyed.
    model.setAdditionalCallback ({});
    disconnectFromSource();
}

template <int NV> void neural<NV>::initialise (NodeBase* node)
{
    // Set before the callback is installed, because selectModel reaches the main controller
    // through it.
    parentNode = node;

    // Made once and kept when initialise runs again; its function reads parentNode when called, so
    // it follows a changed node.
    if (nonFiniteReporter == nullptr)
    {
        nonFiniteReporter = std::make_unique<NonFiniteReporter> (
            [this]
            {
                // Counted before the host is looked up, so the count rises even when there is no
                // console to write to.
                ++numNonFiniteReports;
                auto* network = parentNode != nullptr ? parentNode->getRootNetwork() : nullptr;

                if (auto* host = network != nullptr ? network->getModuleHost() : nullptr)
                    host->writeToConsole (parentNode->getId() + ": the neural network \"" + model.getValue() +
                                              "\" gave outputs that are not finite numbers (NaN or infinity): they "
                                              "were replaced by silence and the model started again",
                                          1);
            });
    }

    model.initialise (node);
    model.setAdditionalCallback ([this] (const juce::Identifier&, const juce::var& v) { selectModel (v.toString()); });

    // The stored name is selected directly, since it may never change and so never reach the
    // callback.
    if (model.getPropertyTree().isValid())
        selectModel (model.getValue());
}

template <int NV> void neural<NV>::selectModel (const juce::String& networkId)
{
    if (networkId.isEmpty())
    {
        // Offers the held network with false to drop it; without a connection there is nothing to
        // undo. The index keeps its last value.
        if (connected != nullptr)
            connectToRuntimeTarget (false, connected->createConnection());

        return;
    }

    auto* network = parentNode != nullptr ? parentNode->getRootNetwork() : nullptr;
    auto* mc = network != nullptr ? network->getMainController() : nullptr;

    // Without a node, root network or main controller no network can be looked up, and an existing
    // connection stays as it is.
    if (mc == nullptr)
        return;

    auto n = neuralNetworksOf (*mc).getOrCreate (networkId);
    // The index has to be set before connecting: the handler compares it with the offered
    // network's hash and would otherwise still match the previous one.
    indexer.setIndex (n->getRuntimeHash());

    connectToRuntimeTarget (true, n->createConnection());
}

template <int NV> void neural<NV>::onConnectionChange()
{
    // Null when no source is connected; the rebuild then asks for 0 instances and the signal
    // passes unchanged.
    connected = dynamic_cast<vezu::NeuralNetwork*> (getConnectedSource());

    // As prepared before; a node that was never prepared waits for its prepare.
    if (!lastSpecs.isEmpty())
    {
        rebuildCopy();
        reset();
    }
}

template <int NV> void neural<NV>::prepare (PrepareSpecs specs)
{
    if (specs.numChannels <= 0 || specs.sampleRate <= 0.0 || specs.blockSize <= 0)
        return;

    lastSpecs = specs;
    // Comes before reset, which asks voices for the current voice.
    voices.prepare (specs.voiceIndex);
    rebuildCopy();
    reset();
}

template <int NV> void neural<NV>::rebuildCopy()
{
    const auto channels = lastSpecs.numChannels;
    // Two channels need 2 instances with one voice and 512 with 256 voices.
    const auto count = connected != nullptr ? numInstancesFor (channels) : 0;

    // Steps skip while the instances change; the count follows, so a block that reads the new
    // count never runs instances of the old one (and the other way the index check holds).
    numCopies.store (0, std::memory_order_release);

    try
    {
        copy->replaceInstancesWithClonesOf (connected.get(), count);
    }
    catch (const std::exception&)
    {
        // Out of memory for the clones: the node passes the signal on unchanged.
        copy->replaceInstancesWithClonesOf (nullptr, 0);
    }

    numChannels.store (channels, std::memory_order_relaxed);
    // Publishes what the copy really holds, not the requested count: after a failed cloning this
    // is 0 and processing stays off.
    numCopies.store (copy->getNumInstances(), std::memory_order_release);
}

// Instances lie voice by voice, channels side by side: with two channels, voice 3 uses 6 and 7. A
// negative index is limited to voice 0.
template <int NV> int neural<NV>::firstInstance() const noexcept
{
    if constexpr (NV == 1)
        return 0;
    else
        return juce::jlimit (0, NV - 1, voices.getVoiceIndex()) * numChannels.load (std::memory_order_relaxed);
}

template <int NV> void neural<NV>::reset()
{
    if (numCopies.load (std::memory_order_acquire) == 0)
        return;

    const auto voice = voices.getVoiceIndex();

    // Inside a voice only that voice's instances start again, so the others keep sounding
    // undisturbed.
    if (NV == 1 || voice < 0)
    {
        copy->reset (-1);
        return;
    }

    const auto channels = numChannels.load (std::memory_order_relaxed);

    for (int c = 0; c < channels; ++c)
        copy->reset (firstInstance() + c);
}

template <int NV> void neural<NV>::process (ProcessDataDyn& data) noexcept
{
    const auto channels = numChannels.load (std::memory_order_relaxed);

    // The count is 0 during a rebuild or without a network, so it cannot match. The extra test
    // covers a node that was never prepared, where 0 would equal 0.
    if (numCopies.load (std::memory_order_acquire) != numInstancesFor (channels) || channels == 0)
        return;

    const auto first = firstInstance();

    // Channels beyond the prepared number have no instance and stay unchanged.
    for (int c = 0; c < juce::jmin (data.numChannels, channels); ++c)
        copy->processInPlace (first + c, data.channels[c], data.numSamples);

    reportNonFiniteOutput();
}

template <int NV> void neural<NV>::reportNonFiniteOutput() noexcept
{
    // The copy silenced the output already; the console hears of it on the message thread.
    if (copy->takeNonFiniteOutputReport() && nonFiniteReporter != nullptr)
        nonFiniteReporter->triggerAsyncUpdate();
}

template <int NV> void neural<NV>::processValues (float* values, int numValues) noexcept
{
    // A frame whose width differs from the prepared channel count passes unchanged; this also
    // makes numValues the right stride for the voice offset below.
    if (numCopies.load (std::memory_order_acquire) != numInstancesFor (numValues))
        return;

    const auto first = NV == 1 ? 0 : juce::jlimit (0, NV - 1, voices.getVoiceIndex()) * numValues;

    for (int c = 0; c < numValues; ++c)
        copy->processInPlace (first + c, values + c, 1);

    reportNonFiniteOutput();
}

// The member templates are defined in this source file, so only the voice counts instantiated here
// can be linked from elsewhere.
template class neural<1>;
template class neural<256>;

} // namespace radedodade::math
