// Neural networks that scripts load and DSP nodes run per sample. A network is named and shared
// by id through the holder; it owns one model instance per independent signal stream (all of
// one class and one set of weights), and guards the instance list with a spinning read-write
// lock: the audio thread processes with a single try and skips the step while a model is being
// swapped in, so it never waits.
#pragma once

#include "control/RuntimeTargets.h"
#include "runtime/threading/SimpleReadWriteLock.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <memory>
#include <utility>

namespace vezu
{

namespace nn
{
class LayerStack;
}

class NeuralNetwork : public juce::ReferenceCountedObject, public runtime_target::source_base
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<NeuralNetwork>;

    /** One model instance with its own state. Loading thread except where marked. */
    class ModelBase
    {
    public:
        virtual ~ModelBase() = default;

        /** Clears the state of this instance; may run the model (not on the audio thread then). */
        virtual void reset() noexcept = 0;

        /** Audio thread: clears the state without running a step. A model whose reset() runs
            steps to settle overrides it, so a non-finite output never stalls the callback. */
        virtual void clearState() noexcept { reset(); }

        /** Audio thread: one step, getNumInputs() values in, getNumOutputs() out; input and
            output may be the same address. Allocates nothing. */
        virtual void process (const float* input, float* output) noexcept = 0;

        virtual int getNumInputs() const noexcept = 0;
        virtual int getNumOutputs() const noexcept = 0;

        /** Same structure and weights, fresh state; owned by the caller. */
        virtual ModelBase* clone() const = 0;

        virtual juce::Result loadWeights (const juce::String& jsonText) = 0;
    };

    /** Makes the first instance of every new network. */
    struct ModelFactory
    {
        using Creator = std::function<ModelBase*()>;

        /** The creator registered for the id, else the default one; owned by the caller. */
        ModelBase* createModel (const juce::Identifier& id) const;

        Creator defaultCreator;
        juce::Array<std::pair<juce::Identifier, Creator>> creators;
    };

    /** All networks of one instance of the engine, by id. Message thread; never removes one. */
    class Holder
    {
    public:
        /** Starts with a factory whose default creator makes empty models. */
        Holder();

        /** The network registered under the id, or a new empty one, registered. Never null. */
        Ptr getOrCreate (const juce::Identifier& id);

        juce::StringArray getIdList() const;

        ModelFactory& getFactory() noexcept { return factory; }

    private:
        ModelFactory factory;
        juce::ReferenceCountedArray<NeuralNetwork> networks;

        // The networks point at the factory: the holder stays where it was made.
        JUCE_DECLARE_NON_COPYABLE (Holder)
    };

    /** The runtime-target type nodes accept networks under. */
    static constexpr int sourceType = 3;

    /** One instance from the factory; none without one (a private copy, see
        replaceInstancesWithClonesOf). */
    NeuralNetwork (const juce::Identifier& id, ModelFactory* factory);
    ~NeuralNetwork() override;

    const juce::Identifier& getId() const noexcept { return id; }

    /** The hash nodes find the network by: h × 31 + c over the id's code points. */
    juce::uint32 getSourceHash() const noexcept { return hashOf (id.toString()); }
    static juce::uint32 hashOf (const juce::String& networkId) noexcept;

    // The runtime source's own description names these getRuntimeHash and getType, and its
    // default record (this network, no functions) is the one offered; the network's summary
    // says getSourceType and makeConnection.
    int getRuntimeHash() const override { return (int) getSourceHash(); }
    int getType() const override { return sourceType; }

    /** The process calls below give zeros for a step or block whose outputs are not all finite
        numbers (weights that overflow give infinity), and the instance starts again from a
        clear state; this says, once, that it happened since the last call. Any thread. */
    bool takeNonFiniteOutputReport() noexcept { return nonFiniteOutput.exchange (false, std::memory_order_acq_rel); }

    /** Audio thread: one step of one instance. Does nothing for an index out of range, or while
        another thread holds the lock (the output then keeps its content). */
    void process (int instanceIndex, const float* input, float* output) noexcept;

    /** Any thread, never waits: process() when the instance reads at most numInputs values and
        writes at most outputCapacity; false when it did not run (the output keeps its content).
        For callers whose buffers were sized for an earlier model of the network. */
    bool processChecked (int instanceIndex, const float* input, int numInputs, float* output,
                         int outputCapacity) noexcept;

    /** Audio thread, never waits: runs the instance over the samples in place, one step each,
        when its model takes one value and gives one; false when it did not run. */
    bool processInPlace (int instanceIndex, float* samples, int numSamples) noexcept;

    /** Any thread, never waits: the sizes of instance 0; false while another thread holds the lock. */
    bool tryGetSizes (int& numInputs, int& numOutputs) noexcept;

    /** Resets one instance, or all for -1. Steps on other threads skip meanwhile; not from
        a thread inside process(). */
    void reset (int instanceIndex);

    int getNumInputs();
    int getNumOutputs();
    int getNumInstances() const noexcept { return instances.size(); }

    /** Instance i, for inspection; null out of range. Not while another thread loads. */
    ModelBase* getInstance (int index) const noexcept { return instances[index]; }

    /** The model loaders replace every instance (at least one) by the new model and clones of
        it. What making the model throws (its description's errors, the JSON library's) passes
        to the caller and leaves the network as it was. */
    juce::Result build (const juce::var& layerDescriptions);
    juce::Result loadPytorchModel (const juce::var& document);
    juce::Result loadTensorFlowModel (const juce::var& document);
    juce::Result loadNAMModel (const juce::var& document);

    /** Every instance becomes an empty model; the count stays. */
    void clearModel();

    /** Every instance loads the weights, then all are reset. The first failure, if any; what
        loading throws passes to the caller. */
    juce::Result loadWeights (const juce::String& jsonText);

    /** The layer descriptions of instance 0 for a dense or TensorFlow model, else void. */
    juce::var getModelJSON() const;

    /** Message thread: the instances become numInstances clones of the source's instance 0 (none
        without a source or an instance there), swapped in under the write lock, the old ones
        deleted outside it: a step on another thread never meets a deleted instance. The source
        is read under its read lock, so a load into it meanwhile is no hazard either. */
    void replaceInstancesWithClonesOf (NeuralNetwork* source, int numInstances);

    /** An unregistered network of the same id with numInstances clones of instance 0. */
    Ptr clone (int numInstances) const;

    /** The description array (see DynamicModel) of a stack's layers. */
    static juce::var createLayerDescription (const nn::LayerStack& stack);

private:
    /** Clones the first model for the other instances and swaps them in. */
    juce::Result replaceModel (std::unique_ptr<ModelBase> first);

    /** Swaps the instances in under the write lock; the old ones go outside it, last first. */
    void swapInstances (juce::OwnedArray<ModelBase>& newInstances);

    /** Audio thread: fn (model) under one try of the read lock; false when the list is changing
        or holds no model at that index, else what fn returns. */
    template <typename Fn> bool withInstance (int instanceIndex, Fn&& fn) noexcept;

    /** Audio thread: zeros for outputs that are not all finite, and a cleared state for the model
        that gave them (its state would carry them on). */
    void silenceIfNotFinite (ModelBase& model, float* output, int numValues) noexcept;

    ModelFactory* factory;
    SimpleReadWriteLock lock;
    juce::Identifier id;
    juce::OwnedArray<ModelBase> instances;
    std::atomic<bool> nonFiniteOutput{ false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NeuralNetwork)
};

/** The model of a network that has none: no inputs, no outputs, processing does nothing. */
class EmptyModel final : public NeuralNetwork::ModelBase
{
public:
    void reset() noexcept override {}
    void process (const float*, float*) noexcept override {}
    int getNumInputs() const noexcept override { return 0; }
    int getNumOutputs() const noexcept override { return 0; }
    ModelBase* clone() const override { return new EmptyModel(); }
    juce::Result loadWeights (const juce::String&) override
    {
        return juce::Result::fail ("network is not initialised");
    }
};

} // namespace vezu
