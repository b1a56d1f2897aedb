#include "neural/NeuralNetwork.h"

#include "neural/DynamicModel.h"
#include "neural/NAMModel.h"
#include "neural/TensorFlowModel.h"
#include "neural/layers/DenseLayers.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace vezu
{
NeuralNetwork::ModelBase* NeuralNetwork::ModelFactory::createModel (const juce::Identifier& modelId) const
{
    for (const auto& c : creators)
        if (c.first == modelId)
            return c.second();

    return defaultCreator();
}

NeuralNetwork::Holder::Holder()
{
    factory.defaultCreator = [] { return new EmptyModel(); };
}

NeuralNetwork::Ptr NeuralNetwork::Holder::getOrCreate (const juce::Identifier& networkId)
{
    for (auto* n : networks)
        if (n->getId() == networkId)
            return n;

    return networks.add (new NeuralNetwork (networkId, &factory));
}

juce::StringArray NeuralNetwork::Holder::getIdList() const
{
    juce::StringArray ids;

    for (auto* n : networks)
        ids.add (n->getId().toString());

    return ids;
}

NeuralNetwork::NeuralNetwork (const juce::Identifier& networkId, ModelFactory* f) : factory (f), id (networkId)
{
    if (factory != nullptr)
        instances.add (factory->createModel (id));
}

NeuralNetwork::~NeuralNetwork()
{
    SimpleReadWriteLock::ScopedWriteLock sl (lock);
    instances.clear();
}

juce::uint32 NeuralNetwork::hashOf (const juce::String& networkId) noexcept
{
    juce::uint32 h = 0;

    for (auto p = networkId.getCharPointer(); !p.isEmpty();)
        h = h * 31u + (juce::uint32) p.getAndAdvance();

    return h;
}

template <typename Fn> bool NeuralNetwork::withInstance (int instanceIndex, Fn&& fn) noexcept
{
    // One attempt only: a writer (or a reader counting itself in) makes this step a no-op,
    // except on the writer's own thread.
    SimpleReadWriteLock::ScopedTryReadLock sl (lock);

    if (!sl.holdsLock() && !lock.writeAccessIsLockedByCurrentThread())
        return false;

    if ((unsigned) instanceIndex >= (unsigned) instances.size())
        return false;

    auto* m = instances.getUnchecked (instanceIndex);
    return m != nullptr && fn (*m);
}

void NeuralNetwork::silenceIfNotFinite (ModelBase& model, float* output, int numValues) noexcept
{
    auto finite = true;

    for (int i = 0; i < numValues; ++i)
        finite = finite && std::isfinite (output[i]);

    if (finite)
        return;

    std::fill (output, output + numValues, 0.0f);
    // Not reset(): a NAM model's runs 16384 steps, a stall inside one audio callback.
    model.clearState();
    nonFiniteOutput.store (true, std::memory_order_release);
}

void NeuralNetwork::process (int instanceIndex, const float* input, float* output) noexcept
{
    withInstance (instanceIndex,
                  [&] (ModelBase& m)
                  {
                      m.process (input, output);
                      silenceIfNotFinite (m, output, m.getNumOutputs());
                      return true;
                  });
}

bool NeuralNetwork::processChecked (int instanceIndex, const float* input, int numInputs, float* output,
                                    int outputCapacity) noexcept
{
    return withInstance (instanceIndex,
                         [&] (ModelBase& m)
                         {
                             if (m.getNumInputs() > numInputs || m.getNumOutputs() > outputCapacity)
                                 return false;

                             m.process (input, output);
                             silenceIfNotFinite (m, output, m.getNumOutputs());
                             return true;
                         });
}

bool NeuralNetwork::processInPlace (int instanceIndex, float* samples, int numSamples) noexcept
{
    return withInstance (instanceIndex,
                         [&] (ModelBase& m)
                         {
                             // A model of other sizes would read the next samples and write past the one it
                             // was given.
                             if (m.getNumInputs() != 1 || m.getNumOutputs() != 1)
                                 return false;

                             for (int i = 0; i < numSamples; ++i)
                                 m.process (samples + i, samples + i);

                             silenceIfNotFinite (m, samples, numSamples);
                             return true;
                         });
}

bool NeuralNetwork::tryGetSizes (int& numInputs, int& numOutputs) noexcept
{
    SimpleReadWriteLock::ScopedTryReadLock sl (lock);

    if (!sl.holdsLock() && !lock.writeAccessIsLockedByCurrentThread())
        return false;

    auto* m = instances.getFirst();
    numInputs = m != nullptr ? m->getNumInputs() : 0;
    numOutputs = m != nullptr ? m->getNumOutputs() : 0;
    return true;
}

void NeuralNetwork::reset (int instanceIndex)
{
    // A reset writes the state that a step on another thread would be reading: it keeps the
    // steps out (they skip) rather than sharing the instance with them as a reader would.
    SimpleReadWriteLock::ScopedWriteLock sl (lock);

    if (instanceIndex == -1)
    {
        for (auto* m : instances)
            m->reset();
    }
    else if ((unsigned) instanceIndex < (unsigned) instances.size())
    {
        if (auto* m = instances.getUnchecked (instanceIndex))
            m->reset();
    }
}

int NeuralNetwork::getNumInputs()
{
    SimpleReadWriteLock::ScopedReadLock sl (lock);
    auto* m = instances.getFirst();
    return m != nullptr ? m->getNumInputs() : 0;
}

int NeuralNetwork::getNumOutputs()
{
    SimpleReadWriteLock::ScopedReadLock sl (lock);
    auto* m = instances.getFirst();
    return m != nullptr ? m->getNumOutputs() : 0;
}

juce::Result NeuralNetwork::replaceModel (std::unique_ptr<ModelBase> first)
{
    // What a clone throws leaves with the new instances freed and the old ones in place.
    juce::OwnedArray<ModelBase> newInstances;
    const auto count = juce::jmax (1, instances.size());
    newInstances.ensureStorageAllocated (count);
    newInstances.add (first.release());

    for (int i = 1; i < count; ++i)
        newInstances.add (newInstances.getFirst()->clone());

    swapInstances (newInstances);
    return juce::Result::ok();
}

void NeuralNetwork::swapInstances (juce::OwnedArray<ModelBase>& newInstances)
{
    {
        SimpleReadWriteLock::ScopedWriteLock sl (lock);
        instances.swapWith (newInstances);
    }

    // The old instances go outside the lock, last to first.
    while (!newInstances.isEmpty())
        newInstances.removeLast();
}

void NeuralNetwork::replaceInstancesWithClonesOf (NeuralNetwork* source, int numInstances)
{
    juce::OwnedArray<ModelBase> newInstances;

    if (source != nullptr && source != this)
    {
        SimpleReadWriteLock::ScopedReadLock sl (source->lock);

        if (auto* first = source->instances.getFirst())
        {
            newInstances.ensureStorageAllocated (numInstances);

            for (int i = 0; i < numInstances; ++i)
                newInstances.add (first->clone());
        }
    }

    swapInstances (newInstances);
}

juce::Result NeuralNetwork::build (const juce::var& layerDescriptions)
{
    return replaceModel (std::make_unique<DynamicModel> (layerDescriptions));
}

juce::Result NeuralNetwork::loadPytorchModel (const juce::var& document)
{
    const auto layersText = document.isObject() ? document["layers"].toString() : juce::String();
    const auto weightsText =
        document.isObject() ? juce::JSON::toString (document["weights"], false, 15) : juce::String();

    auto r = build (DynamicModel::createModelJSONFromText (layersText));
    return r.wasOk() ? loadWeights (weightsText) : r;
}

juce::Result NeuralNetwork::loadTensorFlowModel (const juce::var& document)
{
    return replaceModel (std::make_unique<TensorFlowModel> (document));
}

juce::Result NeuralNetwork::loadNAMModel (const juce::var& document)
{
    // A document without usable weights gives a model whose numbers are all zero: it replaces
    // the old one and is silent, as the model on its own is.
    return replaceModel (std::make_unique<NAMModel> (document));
}

void NeuralNetwork::clearModel()
{
    juce::OwnedArray<ModelBase> newInstances;

    for (int i = 0; i < instances.size(); ++i)
        newInstances.add (new EmptyModel());

    swapInstances (newInstances);
}

juce::Result NeuralNetwork::loadWeights (const juce::String& jsonText)
{
    auto result = juce::Result::ok();

    {
        SimpleReadWriteLock::ScopedWriteLock sl (lock);

        // Every instance loads, so that all keep one set of weights as far as they can, but
        // the first failure is what the caller hears of: the last instance's result alone
        // would report success while an earlier instance failed to load.
        // What an instance throws (the JSON library's errors) passes to the caller; every
        // instance reads the same text, so the first one throws before any other has loaded.
        for (auto* m : instances)
            if (const auto r = m->loadWeights (jsonText); result.wasOk())
                result = r;
    }

    reset (-1);
    return result;
}

juce::var NeuralNetwork::getModelJSON() const
{
    auto* first = instances.getFirst();

    if (auto* d = dynamic_cast<DynamicModel*> (first))
        return createLayerDescription (d->getLayerStack());
    if (auto* t = dynamic_cast<TensorFlowModel*> (first))
        return createLayerDescription (t->getLayerStack());

    return {};
}

NeuralNetwork::Ptr NeuralNetwork::clone (int numInstances) const
{
    Ptr copy (new NeuralNetwork (id, factory));
    copy->instances.clear();

    if (auto* first = instances.getFirst())
        for (int i = 0; i < numInstances; ++i)
            copy->instances.add (first->clone());

    return copy;
}

juce::var NeuralNetwork::createLayerDescription (const nn::LayerStack& stack)
{
    juce::Array<juce::var> result;

    for (int i = 0; i < stack.getNumLayers(); ++i)
    {
        auto* layer = stack.getLayer (i);
        DynamicModel::LayerDescription d;
        d.name = layer->getName();
        d.inputs = layer->getInputSize();
        d.outputs = layer->getOutputSize();

        if (dynamic_cast<nn::Dense*> (layer) != nullptr)
        {
            d.type = "Linear";
        }
        else if (auto* a = dynamic_cast<nn::ActivationLayer*> (layer))
        {
            d.isActivation = true;

            switch (a->getType())
            {
            case nn::Activation::tanh:
                d.type = "Tanh";
                break;
            case nn::Activation::relu:
                d.type = "ReLU";
                break;
            case nn::Activation::sigmoid:
                d.type = "Sigmoid";
                break;
            case nn::Activation::softmax:
            case nn::Activation::elu:
                d.isActivation = false;
                break;
            }
        }

        result.add (d.toVar());
    }

    return result;
}

} // namespace vezu
