// What every module that runs one compiled network shares: choosing the network by name from the
// project's library, its parameters as the module's attributes, the data objects it declares,
// the module's modulation chains mapped onto its modulated parameters, its runtime targets and
// its state.
//
// Threads: the network is exchanged on the thread that loads it (message, scripting or loading
// thread) while the audio is held by a suspension ticket and the module's write lock; the audio
// thread only try-reads that lock and leaves its audio untouched when a writer holds it. The old
// network goes after the lock is released, on the loading thread.
#pragma once

#include "processors/data/ProcessorWithExternalData.h"
#include "processors/effects/HotswappableProcessor.h"
#include "processors/effects/ProcessorFilterStatistics.h"
#include "processors/modulators/ExtraModulatorRuntimeTargetSource.h"
#include "processors/modulators/ModulationQueries.h"
#include "radedodade/core/NetworkBlock.h"
#include "radedodade/core/OpaqueNode.h"
#include "radedodade/core/PolyHandler.h"
#include "radedodade/factory/CompiledLibrary.h"
#include "runtime/threading/SimpleReadWriteLock.h"
#include "runtime/updaters/LambdaBroadcaster.h"

#include <array>
#include <atomic>
#include <memory>

namespace vezu
{

class MainController;

/** The modulation chains of a hardcoded module as the network's modulated parameters see them. */
class HardcodedModulationHost : public ModulatorChain::ExtraModulatorRuntimeTargetSource
{
public:
    /** Unused slots bypass their chain; used ones combine gain and offset modulators (the gain
        ones around 0.5 for a pan parameter) and take the parameter's value as the chain's base
        and its text converter for the chain's values. Message thread. */
    void onModulationPropertiesChanged (const radedodade::modulation::ParameterProperties& record,
                                        const InitDataFunction& getInitData) override;

    /** Audio thread: the block through the node, cut into chunks of the record's modulation block
        size while modulation is on, each with the modulated parameters set from their chains'
        values at its first sample. Allocation-free. */
    void process (radedodade::OpaqueNode& node, const radedodade::modulation::ParameterProperties& record,
                  radedodade::ProcessDataDyn& data, int startSample) noexcept;

    /** The knob query of the chain that drives the parameter, or null. */
    ModulationDisplayValue::QueryFunction::Ptr
    getChainOutputQuery (const radedodade::modulation::ParameterProperties& record, int parameterIndex) const;

    /** The value a modulated parameter gets from a 0 ... 1 chain value. */
    static double mapModulationValue (const juce::NormalisableRange<double>& range, double v) noexcept;

private:
    void sendParameterValues (radedodade::OpaqueNode& node, const radedodade::modulation::ParameterProperties& record,
                              int samplePosition) noexcept;
};

/** The last value of every network parameter: room for 16 in place, one heap block beyond. */
class ParameterValueStorage
{
public:
    static constexpr int numInline = 16;

    /** Zeroes the values. Never on the audio thread (may allocate past 16). */
    void resize (int newSize);

    int size() const noexcept { return numValues; }
    bool usesHeap() const noexcept { return numValues > numInline; }

    /** 0 outside the values. */
    float operator[] (int index) const noexcept
    {
        return juce::isPositiveAndBelow (index, numValues) ? data()[index] : 0.0f;
    }

    void set (int index, float value) noexcept
    {
        if (juce::isPositiveAndBelow (index, numValues))
            data()[index] = value;
    }

    void swapWith (ParameterValueStorage& other) noexcept;

private:
    float* data() noexcept { return usesHeap() ? heap.get() : inlineValues.data(); }
    const float* data() const noexcept { return usesHeap() ? heap.get() : inlineValues.data(); }

    std::array<float, numInline> inlineValues{};
    std::unique_ptr<float[]> heap;
    int heapSize = 0;
    int numValues = 0;
};

class HardcodedSwappableEffect : public HotswappableProcessor,
                                 public ProcessorWithDynamicExternalData,
                                 public ProcessorWithCustomFilterStatistics,
                                 public RuntimeTargetHolder
{
public:
    static constexpr int maxChannels = 16;

    // A network's data objects come from the on-demand getters getTable ... getDisplayBuffer:
    // the base's own description names them so; the effect slot's summary calls them
    // getComplexDataObject.

    HardcodedSwappableEffect (MainController* mc, bool isPolyphonic);
    ~HardcodedSwappableEffect() override;

    // HotswappableProcessor (never on the audio thread) -----------------------------------------

    /** Loads the library's network of that name; false when no network is loaded afterwards
        (an unlisted name, or a listed one the library cannot build). The current name changes
        nothing. */
    bool setEffect (const juce::String& name, bool synchronously) override;

    /** Exchanges the networks, parameters and data of two hardcoded modules of the same kind. */
    bool swap (HotswappableProcessor* other) override;

    juce::StringArray getModuleList() const override;
    Processor* getAsProcessor() override { return dynamic_cast<Processor*> (this); }
    const Processor* getAsProcessor() const override { return dynamic_cast<const Processor*> (this); }
    Processor* getCurrentEffect() override { return getAsProcessor(); }
    const Processor* getCurrentEffect() const override { return getAsProcessor(); }
    juce::String getCurrentEffectId() const override { return currentEffect; }
    void releaseCompiledNetwork() override { releaseNetworkResources(); }

    /** One object per network parameter: "text", "min", "max", "stepSize", "middlePosition",
        "defaultValue". */
    juce::var getParameterProperties() const override;

    // What the concrete modules provide ------------------------------------------------------------

    // The hardcoded modules' own description names it getModulationChainList; the effect slot's
    // description calls it getModulationChains. The hardcoded base is theirs, so their name holds.
    virtual const juce::OwnedArray<ModulatorChain::BufferedChain>* getModulationChainList() const { return nullptr; }
    virtual int getNumFixedParameters() const { return 0; }

    /** Collects the routed destination channels; true when their number is the network's. */
    virtual bool checkHardcodedChannelCount();

    virtual int getModulationChainIndex (int slot) const { return slot; }

    /** The chain at that index of getModulationChainList, or null. */
    virtual ModulatorChain* getModulationChainAt (int chainIndex) const;

    /** Hands the block straight to the network. Audio thread, under the read lock; false when
        the network was skipped. */
    virtual bool processOpaqueNode (radedodade::ProcessDataDyn& d);

    /** The processor's attribute ids, which the network's parameter names replace. */
    virtual juce::Array<juce::Identifier>& getAttributeIdList() = 0;

    /** Prepares and resets the node for the module's rate, block size and channels. A node that
        throws is reported in the result and skipped until the next prepare. */
    virtual juce::Result prepareOpaqueNode (radedodade::OpaqueNode* n);

    // Attributes --------------------------------------------------------------------------------

    void setHardcodedAttribute (int index, float value);
    float getHardcodedAttribute (int index) const;

    ModulatorChain::ExtraModulatorRuntimeTargetSource::ParameterInitData
    getParameterInitData (int parameterIndex) const;

    // State -------------------------------------------------------------------------------------

    /** "Network", one property per parameter (the name without separators) and the tables,
        slider packs and audio files. A network the library lacks keeps what was restored. */
    void writeHardcodedData (juce::ValueTree& v) const;
    void restoreHardcodedData (const juce::ValueTree& v);

    /** The key a parameter's value is stored under: its name without space, tab, newline, "/",
        "-", "+", "." and ",". */
    static juce::Identifier getSanitizedParameterId (const juce::String& name);

    // Runtime targets -----------------------------------------------------------------------------

    void connectToRuntimeTargets (Processor* owner) override;
    void disconnectAllRuntimeTargets (Processor* owner) override;

    /** The pitch chain of the module when it is a sound generator, else of its parent one. The
        hardcoded modules' own description names it so; the effect slot's calls it
        findModulationChain, and gives way. */
    static Processor* getPitchModulationChain (Processor* module);

    // Broadcasters (delivered asynchronously) ----------------------------------------------------

    /** The last prepare or load message; empty when everything is fine. */
    LambdaBroadcaster<juce::String> errorBroadcaster;

    /** (name, data slots changed, network has parameters) after every change of the network. */
    LambdaBroadcaster<juce::String, int, bool> effectChangeBroadcaster;

    // Inspection ------------------------------------------------------------------------------------

    bool hasNode() const noexcept { return node != nullptr; }
    int getNumChannelsToRender() const noexcept { return numChannels; }
    bool doesChannelCountMatch() const noexcept { return channelCountMatches; }
    int getNumDataSlots() const noexcept { return listeners.size(); }
    const radedodade::modulation::ParameterProperties& getModulationInfo() const noexcept { return modulationInfo; }
    radedodade::PolyHandler& getPolyHandler() noexcept { return polyHandler; }
    SimpleReadWriteLock& getNetworkLock() const noexcept { return lock; }
    const ParameterValueStorage& getParameterValues() const noexcept { return parameterValues; }

    /** The main controller's global routing manager as the last prepare found it (or null). */
    const juce::ReferenceCountedObject* getGlobalRoutingData() const noexcept { return globalRoutingData; }

protected:
    Processor* getProcessorForFilterStatistics() override { return getAsProcessor(); }

    /** Audio thread, under the read lock: the channel pointers of the buffer at channelIndexes;
        false (nothing to render) when the buffer lacks one of them. */
    bool fillChannelPointers (float** pointers, juce::AudioSampleBuffer& buffer) const noexcept;

    /** Every module's destructor calls this first. */
    void releaseNetworkResources();

    /** The audio thread only ever tries the read lock: it never waits for a writer. */
    using ReadLock = SimpleReadWriteLock::ScopedTryReadLock;

    /** Audio thread: whether the node may be used under this try of the read lock: the lock is
        held, or this thread is its writer, or it is off. */
    bool mayUseNode (const ReadLock& sl) const noexcept
    {
        return sl.holdsLock() || lock.writeAccessIsLockedByCurrentThread() || !lock.isEnabled();
    }

    /** Audio thread: whether a network is loaded, read under a try of the read lock (false while
        a writer exchanges it). */
    bool hasNodeForAudio() const noexcept
    {
        ReadLock sl (lock);
        return mayUseNode (sl) && node != nullptr;
    }

    /** Whether the render paths may run the node: loaded, prepared without error, channels match. */
    bool canRenderNode() const noexcept
    {
        return node != nullptr && channelCountMatches && !prepareFailed.load (std::memory_order_relaxed);
    }

    /** The runtime offer of a module: the main controller's sources, the pitch chain's, then the
        modulation host. Nothing while the main controller shuts down. */
    void offerRuntimeTargets (HardcodedModulationHost& host, const RuntimeTargetCallback& callback, bool connect);

    /** Updates the modulation host's chains from the loaded network. */
    void updateModulationTargets (HardcodedModulationHost& host);

    /** How the node reaches the processor's runtime connections. */
    static RuntimeTargetCallback makeCallback (radedodade::OpaqueNode* n);

    mutable SimpleReadWriteLock lock;
    std::unique_ptr<radedodade::OpaqueNode> node;
    radedodade::modulation::ParameterProperties modulationInfo;
    radedodade::PolyHandler polyHandler;
    diza::Types::DllBoundaryTempoSyncer tempoSyncer;

    // Rewritten under the write lock; the audio thread reads them outside it too (bypass fades).
    std::array<int, maxChannels> channelIndexes{};
    std::atomic<int> numChannels{ 0 };
    std::atomic<bool> channelCountMatches{ false };
    std::atomic<bool> prepareFailed{ false };

    /** Looked up at every prepare; the manager lives as long as the main controller. */
    juce::ReferenceCountedObject* globalRoutingData = nullptr;

    /** Sets globalRoutingData from the main controller. */
    void updateGlobalRoutingData();

    /** Prepares and resets the node with the processor's rate; nothing before the processor has
        a rate and a block size. An error is reported and marks the node as not to be run. */
    juce::Result prepareNode (radedodade::OpaqueNode* n, int blockSize, int numChannelsToPrepare);

    /** prepareOpaqueNode under the write lock (the audio thread skips its blocks meanwhile); the
        error text, empty when the node prepared, goes to the error listeners. */
    void prepareNodeAndReport();

    /** The channel list of the modules whose network makes one signal: one channel, channel 0. */
    bool useOneChannel();

private:
    struct DataWithListener;

    void rebuildAttributeIds();
    void storeParameterDefaults();
    void connectNode (radedodade::OpaqueNode* n, bool add);

    MainController* mainController;
    std::unique_ptr<radedodade::dll::FactoryBase> factory;
    juce::OwnedArray<DataWithListener> listeners;

    juce::String currentEffect{ "No network" };
    int numParameterValues = 0;
    ParameterValueStorage parameterValues;

    // A restored state whose network the library lacks, written back unchanged on export.
    juce::ValueTree unresolvedState;

    JUCE_DECLARE_NON_COPYABLE (HardcodedSwappableEffect)
};

} // namespace vezu
