// The broadcaster's sources on modules and the engine: module parameters (with the
// pseudo-parameters "Bypassed", "Enabled" and "Intensity"), routing matrices, EQ events,
// complex data, sample maps, the processing specifications and the non-realtime state.
//
// Each source hears its module side on the thread that side notifies on and hands the
// broadcaster an asynchronous message (the non-realtime source a synchronous one). Modules,
// sample maps and broadcasters are held weakly and checked before every use.
#pragma once

#include "modules/sampler/SampleMap.h"
#include "processors/core/Processor.h"
#include "processors/effects/ProcessorFilterStatistics.h"
#include "runtime/containers/ExternalDataHolder.h"
#include "runtime/updaters/ComplexDataUIUpdaterBase.h"
#include "runtime/updaters/PooledUIUpdater.h"
#include "runtime/updaters/SafeChangeBroadcaster.h"
#include "scripting/api/broadcasters/ScriptBroadcaster.h"

#include <atomic>

namespace vezu
{
class ComplexDataUIBase;
class MainController;
} // namespace vezu

namespace vezu::ScriptingObjects
{

/** Sends (module id, parameter id, value) when a watched attribute or the pseudo-parameter
    changes. Parameter ids are the names, or the indexes when attached with numbers. */
class ScriptBroadcaster::ModuleParameterListener final : public ListenerBase
{
public:
    class ProcessorListener;

    ModuleParameterListener (ScriptBroadcaster* b, const juce::Array<juce::WeakReference<Processor>>& modules,
                             const juce::Array<juce::uint16>& parameterIndexes, const juce::var& metadataValue,
                             const juce::Identifier& specialParameter, bool useIndexes);
    ~ModuleParameterListener() override;

    juce::Identifier getItemId() const override { return "ModuleParameter"; }
    juce::Array<juce::var> createChildArray() const override;
    int getNumInitialCalls() const override;
    juce::Array<juce::var> getInitialArgs (int index) const override;
    juce::Result callItem (TargetBase* target) override;

private:
    juce::OwnedArray<ProcessorListener> listeners;
};

class ScriptBroadcaster::ModuleParameterListener::ProcessorListener final : public Processor::AttributeListener,
                                                                            public Processor::BypassListener
{
public:
    ProcessorListener (ScriptBroadcaster* b, Processor* module, const juce::Array<juce::uint16>& parameterIndexes,
                       const juce::Identifier& specialParameter, bool useIndexes);
    ~ProcessorListener() override;

    /** The dispatch thread: compares with the value sent last (NaN always counts as changed). */
    void attributeChanged (Processor* p, int attributeIndex) override;
    void bypassStateChanged (Processor* p, bool isBypassed) override;
    void intensityChanged (float newIntensity);

    /** The special parameter's call (when set) first, then one per watched parameter; the
        current values, read on the calling thread. A watched parameter is named by its id in
        the form of the messages (name or index), or always by its name. */
    int getNumCalls() const;
    juce::Array<juce::var> getCall (int index, bool parameterNames) const;

    juce::var createChildObject() const;

private:
    void send (const juce::var& parameterId, double value);
    juce::var getSpecialCall() const;

    juce::WeakReference<ScriptBroadcaster> broadcaster;
    juce::WeakReference<Processor> module;

    // Written by the notifications, read by replays on the scripting thread.
    juce::HeapBlock<std::atomic<float>> lastValues;
    juce::Array<juce::var> parameterIds;
    juce::Array<juce::uint16> indexes;
    const juce::Identifier special;
    juce::var specialValue;
    bool listensToIntensity = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ProcessorListener)
};

//==============================================================================
/** Sends (module id, routing matrix object) when a module's routing matrix changes. */
class ScriptBroadcaster::RoutingMatrixListener final : public ListenerBase
{
public:
    RoutingMatrixListener (ScriptBroadcaster* b, const juce::Array<juce::WeakReference<Processor>>& modules,
                           const juce::var& metadataValue);
    ~RoutingMatrixListener() override;

    juce::Identifier getItemId() const override { return "RoutingMatrix"; }
    juce::Array<juce::var> createChildArray() const override;
    int getNumInitialCalls() const override { return matrixListeners.size(); }
    juce::Array<juce::var> getInitialArgs (int index) const override;

    class MatrixListener final : public SafeChangeListener
    {
    public:
        MatrixListener (ScriptBroadcaster* b, Processor* module);
        ~MatrixListener() override;

        /** Message thread. */
        void changeListenerCallback (SafeChangeBroadcaster*) override;
        juce::Array<juce::var> getCall() const;

        juce::WeakReference<ScriptBroadcaster> broadcaster;
        juce::var processorId;
        juce::var matrix;
        juce::WeakReference<Processor> module;
    };

private:
    juce::OwnedArray<MatrixListener> matrixListeners;
};

//==============================================================================
/** Sends (event type, value) for the accepted band and spectrum events of EQ modules. */
class ScriptBroadcaster::EqListener final : public ListenerBase
{
public:
    EqListener (ScriptBroadcaster* b, const juce::Array<ProcessorFilterStatistics::Ptr>& statistics,
                const juce::StringArray& eventTypes, const juce::var& metadataValue);
    ~EqListener() override;

    static juce::StringArray getKnownEventTypes()
    {
        return { "BandAdded", "BandRemoved", "BandSelected", "FFTEnabled" };
    }

    juce::Identifier getItemId() const override { return "EqListener"; }
    juce::Array<juce::var> createChildArray() const override { return {}; }
    juce::Result callItem (TargetBase*) override { return juce::Result::ok(); }

    class InternalListener
    {
    public:
        InternalListener (ScriptBroadcaster* b, ProcessorFilterStatistics* s, const juce::StringArray& types);
        ~InternalListener();

        void onEvent (const juce::String& type, const juce::var& value);

    private:
        ProcessorFilterStatistics::Ptr statistics;
        juce::WeakReference<ScriptBroadcaster> broadcaster;
        const juce::StringArray wanted;

        JUCE_DECLARE_WEAK_REFERENCEABLE (InternalListener)
    };

private:
    juce::OwnedArray<InternalListener> internalListeners;
};

//==============================================================================
/** Sends (module id, index, value) for the events of complex data objects: in display mode
    the display position, in content mode the object's content as Base64 text. */
class ScriptBroadcaster::ComplexDataListener final : public ListenerBase
{
public:
    using DataType = diza::ExternalData::DataType;

    ComplexDataListener (ScriptBroadcaster* b, const juce::Array<juce::WeakReference<Processor>>& modules,
                         DataType type, bool displayMode, const juce::Array<int>& indexes,
                         const juce::String& typeAndEvent, const juce::var& metadataValue);
    ~ComplexDataListener() override;

    /** The type number of a name; the empty name gives type 5, which has no name, and any unknown
        name reads as "Table". */
    static DataType getDataTypeForName (const juce::String& name);

    juce::Identifier getItemId() const override { return itemId; }
    juce::Array<juce::var> createChildArray() const override;
    int getNumInitialCalls() const override { return items.size(); }
    juce::Array<juce::var> getInitialArgs (int index) const override;

    class Item;

private:
    juce::OwnedArray<Item> items;
    const juce::Identifier itemId;
};

/** An event may come on any thread, the audio thread too: the item only marks it. Its timer
    hands the mark to the scripting thread, which makes the value (the Base64 content above
    all) and sends. */
class ScriptBroadcaster::ComplexDataListener::Item final : public ComplexDataUIUpdaterBase::EventListener,
                                                           private PooledUIUpdater::SimpleTimer
{
public:
    Item (ScriptBroadcaster* b, ComplexDataUIBase* data, bool displayMode, const juce::String& processorId, int index,
          const juce::String& typeName);
    ~Item() override;

    void onComplexDataEvent (ComplexDataUIUpdaterBase::EventType t, juce::var value) override;

    /** (module id, index, display position or Base64 content): the position of the last
        event, or the one the data object keeps. */
    juce::Array<juce::var> getCurrentValues (bool ofLastEvent = false) const;
    juce::var createChildObject() const;

private:
    void timerCallback() override;
    void queueSend();
    juce::var getValue (bool ofLastEvent) const;

    juce::WeakReference<ScriptBroadcaster> broadcaster;
    juce::ReferenceCountedObjectPtr<ComplexDataUIBase> data;
    const bool display;
    const juce::String processorId, typeName;
    const int index;
    MainController* mc = nullptr;

    std::atomic<bool> pending{ false };
    std::atomic<double> displayValue{ 0.0 };
    std::shared_ptr<std::atomic<bool>> alive = std::make_shared<std::atomic<bool>> (true);

    JUCE_DECLARE_WEAK_REFERENCEABLE (Item)
};

//==============================================================================
/** Sends (event type, sampler id, data) for the wanted events of sample maps. */
class ScriptBroadcaster::SamplemapListener final : public ListenerBase
{
public:
    /** Kind 0 "SampleMapChanged", 1 "SamplesAddedOrRemoved", 2 a sample property, 3 invalid. */
    struct Event
    {
        int kind = 3;
        juce::String propertyId;
    };

    /** The script's event list: empty when any entry is unknown. */
    static juce::Array<Event> parseEventList (const juce::var& eventTypes);
    static Event parseEvent (const juce::var& entry);

    SamplemapListener (ScriptBroadcaster* b, const juce::Array<SampleMap*>& maps, const juce::Array<Event>& events,
                       const juce::var& metadataValue);
    ~SamplemapListener() override;

    juce::Identifier getItemId() const override { return "SampleMap"; }
    juce::Array<juce::var> createChildArray() const override;
    int getNumInitialCalls() const override;
    juce::Array<juce::var> getInitialArgs (int index) const override;
    juce::Result callItem (TargetBase* target) override;

    class SamplemapListenerItem final : public SampleMap::Listener, public juce::ReferenceCountedObject
    {
    public:
        SamplemapListenerItem (ScriptBroadcaster* b, SampleMap* map, const juce::Array<Event>& events);
        ~SamplemapListenerItem() override;

        void sampleMapWasChanged (const juce::String& referenceText) override;
        void samplePropertyWasChanged (const juce::var& sound, const juce::Identifier& id,
                                       const juce::var& newValue) override;
        void sampleAmountChanged() override;
        void sampleMapCleared() override;

        juce::Array<juce::var> getCall (int kind) const;
        void send (int kind, const juce::var& data);

        const juce::var eventNames[3]{ "SampleMapChanged", "SamplesAddedOrRemoved", "SampleChanged" };
        juce::var processorId;
        juce::WeakReference<SampleMap> sampleMap;
        bool wanted[3]{ false, false, false };
        juce::WeakReference<ScriptBroadcaster> broadcaster;
        juce::Array<juce::Identifier> watchedProperties;
        juce::Array<juce::var> propertyNumbers;
    };

private:
    juce::ReferenceCountedArray<SamplemapListenerItem> items;
};

//==============================================================================
/** Sends (sample rate, block size) whenever the engine is prepared. */
class ScriptBroadcaster::ProcessingSpecSource final : public ListenerBase
{
public:
    ProcessingSpecSource (ScriptBroadcaster* b, MainController* mc, const juce::var& metadataValue);
    ~ProcessingSpecSource() override;

    juce::Identifier getItemId() const override { return "ProcessingSpecs"; }
    juce::Array<juce::var> createChildArray() const override { return getLastValues(); }
    juce::Result callItem (TargetBase* target) override;

    /** Empty before the first report. */
    juce::Array<juce::var> getLastValues() const;

private:
    void onSpecs (double sampleRate, int blockSize);

    juce::WeakReference<ScriptBroadcaster> broadcaster;
    MainController* const mc;

    // Written on the preparing thread, read by replays.
    std::atomic<double> lastSampleRate{ 0.0 };
    std::atomic<int> lastBlockSize{ 0 };
    std::atomic<bool> hasValues{ false };

    JUCE_DECLARE_WEAK_REFERENCEABLE (ProcessingSpecSource)
};

/** Sends the non-realtime state, synchronously, whenever it is switched. */
class ScriptBroadcaster::NonRealtimeSource final : public ListenerBase
{
public:
    NonRealtimeSource (ScriptBroadcaster* b, MainController* mc, const juce::var& metadataValue);
    ~NonRealtimeSource() override;

    juce::Identifier getItemId() const override { return "NonRealtimeChangeEvent"; }
    juce::Array<juce::var> createChildArray() const override;
    juce::Result callItem (TargetBase* target) override;

private:
    juce::WeakReference<ScriptBroadcaster> broadcaster;
    MainController* const mc;

    JUCE_DECLARE_WEAK_REFERENCEABLE (NonRealtimeSource)
};

} // namespace vezu::ScriptingObjects
