// One node object of any node type behind one fixed record: storage for the object, a table of
// plain function pointers that drive it, its sorted parameter descriptions, its description
// text and a few capability flags. Nothing in the record depends on the node type; a type fills
// it once with create<T>, and from then on every caller works through the record.
//
// What a node type T provides (everything but process is optional; a missing operation becomes
// a function that does nothing):
//
//     static juce::Identifier getNodeTypeId();            // the name after the family, "gain"
//     static constexpr int NumVoices = 1;               // 256: the polyphonic variant
//     juce::String getDescription() const;              // static or member
//     void prepare (PrepareSpecs specs);                // message thread; may throw radedodade::Error
//     void reset();
//     void process (ProcessDataDyn& data);              // a template over the data type works too
//     void processFrame (MonoFrame& frame);             // one channel
//     void processFrame (StereoFrame& frame);           // two channels
//     void handleVezuEvent (vezu::VezuEvent& e);
//     bool isProcessingVezuEvent() const;               // wants note events
//     void initialise (NodeBase* wrapperNode);          // once, after the wrapper node exists
//     void createParameters (ParameterDataList& list);  // see createParameterData below
//     void setExternalData (const diza::ExternalData& d, int index);
//     void connectToRuntimeTarget (bool add, const vezu::runtime_target::connection& c);
//     bool handleModulation (double& value);           // modulation nodes: true when value is new
//     bool isNormalisedModulation() const;              // modulation output runs 0 ... 1
//     parameter::dynamic_base_holder* getParameterHolder(); // cable nodes: their output
//     static juce::Component* createExtraComponent (void* object, vezu::PooledUIUpdater* u);
//
// Parameter setters are members taking a double; createParameterData<&T::setGain> (*this, ...)
// builds a description that calls one. The audio entries of the table (events, reset, process,
// frames, modulation) are never null, also in an empty record, so an owner may call them
// without a check.

#pragma once

#include "control/RuntimeTargets.h"
#include "radedodade/core/ModulationProperties.h"
#include "radedodade/core/ParameterData.h"
#include "radedodade/core/ProcessingTypes.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>

namespace vezu
{
class VezuEvent;
class PooledUIUpdater;
} // namespace vezu

namespace diza
{
struct ExternalData;
class ExternalDataHolder;
} // namespace diza

namespace juce
{
class Component;
}

namespace radedodade
{

class NodeBase;

/** A description of a parameter whose callback calls Setter (a member taking a double) on object. */
template <auto Setter, typename T>
ParameterData createParameterData (T& object, int index, const juce::String& name,
                                   const ParameterRange& range = ParameterRange (0.0, 1.0), double defaultValue = 0.0)
{
    ParameterData d (name, range);
    d.info.index = index;
    d.info.defaultValue = (float) defaultValue;
    d.callback.referTo (&object, [] (void* o, double v) { (static_cast<T*> (o)->*Setter) (v); });
    return d;
}

namespace opaque_detail
{
// clang-format off
template <typename T, typename = void> struct hasPrepare : std::false_type {};
template <typename T> struct hasPrepare<T, std::void_t<decltype (std::declval<T&>().prepare (std::declval<PrepareSpecs>()))>> : std::true_type {};
template <typename T, typename = void> struct hasReset : std::false_type {};
template <typename T> struct hasReset<T, std::void_t<decltype (std::declval<T&>().reset())>> : std::true_type {};
template <typename T, typename = void> struct hasMonoFrame : std::false_type {};
template <typename T> struct hasMonoFrame<T, std::void_t<decltype (std::declval<T&>().processFrame (std::declval<MonoFrame&>()))>> : std::true_type {};
template <typename T, typename = void> struct hasStereoFrame : std::false_type {};
template <typename T> struct hasStereoFrame<T, std::void_t<decltype (std::declval<T&>().processFrame (std::declval<StereoFrame&>()))>> : std::true_type {};
template <typename T, typename = void> struct hasEvent : std::false_type {};
template <typename T> struct hasEvent<T, std::void_t<decltype (std::declval<T&>().handleVezuEvent (std::declval<vezu::VezuEvent&>()))>> : std::true_type {};
template <typename T, typename = void> struct hasEventFlag : std::false_type {};
template <typename T> struct hasEventFlag<T, std::void_t<decltype (bool (std::declval<const T&>().isProcessingVezuEvent()))>> : std::true_type {};
template <typename T, typename = void> struct hasInitialise : std::false_type {};
template <typename T> struct hasInitialise<T, std::void_t<decltype (std::declval<T&>().initialise (std::declval<NodeBase*>()))>> : std::true_type {};
template <typename T, typename = void> struct hasParameters : std::false_type {};
template <typename T> struct hasParameters<T, std::void_t<decltype (std::declval<T&>().createParameters (std::declval<ParameterDataList&>()))>> : std::true_type {};
template <typename T, typename = void> struct hasExternalData : std::false_type {};
template <typename T> struct hasExternalData<T, std::void_t<decltype (std::declval<T&>().setExternalData (std::declval<const diza::ExternalData&>(), 0))>> : std::true_type {};
template <typename T, typename = void> struct hasRuntimeTarget : std::false_type {};
template <typename T> struct hasRuntimeTarget<T, std::void_t<decltype (std::declval<T&>().connectToRuntimeTarget (true, std::declval<const vezu::runtime_target::connection&>()))>> : std::true_type {};
template <typename T, typename = void> struct hasModulation : std::false_type {};
template <typename T> struct hasModulation<T, std::void_t<decltype (int (std::declval<T&>().handleModulation (std::declval<double&>())))>> : std::true_type {};
template <typename T, typename = void> struct hasNormalisedFlag : std::false_type {};
template <typename T> struct hasNormalisedFlag<T, std::void_t<decltype (bool (std::declval<const T&>().isNormalisedModulation()))>> : std::true_type {};
template <typename T, typename = void> struct hasDescription : std::false_type {};
template <typename T> struct hasDescription<T, std::void_t<decltype (juce::String (std::declval<const T&>().getDescription()))>> : std::true_type {};
template <typename T, typename = void> struct hasNumVoices : std::false_type {};
template <typename T> struct hasNumVoices<T, std::void_t<decltype (T::NumVoices)>> : std::true_type {};
template <typename T, typename = void> struct hasParameterHolder : std::false_type {};
template <typename T> struct hasParameterHolder<T, std::void_t<decltype (std::declval<T&>().getParameterHolder())>> : std::true_type {};
template <typename T, typename = void> struct hasExtraComponent : std::false_type {};
template <typename T> struct hasExtraComponent<T, std::void_t<decltype (T::createExtraComponent (std::declval<void*>(), std::declval<vezu::PooledUIUpdater*>()))>> : std::true_type {};
// clang-format on

template <typename T> constexpr int numVoicesOf()
{
    if constexpr (hasNumVoices<T>::value)
        return T::NumVoices;
    else
        return 1;
}
} // namespace opaque_detail

class OpaqueNode
{
public:
    using EventFunc = void (*) (void*, vezu::VezuEvent&);
    using VoidFunc = void (*) (void*);
    using PrepareFunc = void (*) (void*, PrepareSpecs*);
    using ProcessFunc = void (*) (void*, ProcessDataDyn&);
    using FrameFunc = void (*) (void*, float*);
    using InitFunc = void (*) (void*, NodeBase*);
    using ExternalDataFunc = void (*) (void*, const diza::ExternalData&, int);
    using RuntimeTargetFunc = void (*) (void*, bool, const vezu::runtime_target::connection&);
    using ModFunc = int (*) (void*, double&);

    /** Objects of this size or more live on the heap. */
    static constexpr int inlineLimit = 128;

    OpaqueNode();
    virtual ~OpaqueNode();

    //==============================================================================
    // Filling (the thread that builds the node, while it is not processed).

    /** Destroys what the record holds and fills it with a default-constructed T. When T's
        constructor throws, the record is left empty and the exception goes on. */
    template <typename T> void create();

    /** Room for an object of the size: inline below inlineLimit, else a zero-filled heap block
        of size + 16 bytes; the object address is a multiple of 16. The same size again keeps the
        object area and its contents. */
    void allocateObjectSize (int size);

    /** Destroys the object (when one was constructed), releases its storage and the parameter
        list; the audio entries fall back to functions that do nothing. */
    void callDestructor();

    /** Sorts by index (equal indexes by name) and stores copies. */
    void setParameterList (ParameterDataList& list);

    /** Appends copies of the stored descriptions, in stored order. */
    void createParameters (ParameterDataList& list) const;
    const ParameterDataList& getParameterList() const noexcept { return parameters; }

    //==============================================================================
    // Forwarding. The audio entries run on the audio thread and never allocate.

    void process (ProcessDataDyn& data) noexcept { processFunc (getObjectPtr(), data); }

    /** One channel goes to the mono entry, two to the stereo entry; other counts do nothing. */
    void processFrame (FrameView& data) noexcept
    {
        if (data.numChannels == 1)
            monoFrameFunc (getObjectPtr(), data.data);
        else if (data.numChannels == 2)
            stereoFrameFunc (getObjectPtr(), data.data);
    }

    void processMonoFrame (MonoFrame& f) noexcept { monoFrameFunc (getObjectPtr(), f.data()); }
    void processStereoFrame (StereoFrame& f) noexcept { stereoFrameFunc (getObjectPtr(), f.data()); }
    void reset() noexcept { resetFunc (getObjectPtr()); }
    void handleVezuEvent (vezu::VezuEvent& e) noexcept { eventFunc (getObjectPtr(), e); }

    /** True when the object wrote a new modulation value. */
    bool handleModulation (double& value) noexcept { return modFunc (getObjectPtr(), value) > 0; }

    /** With a prepare entry: prepare with a copy of the specs, then reset. Without one: nothing.
        A radedodade::Error the object throws goes on to the caller. */
    void prepare (PrepareSpecs specs);

    void initialise (NodeBase* node);
    void setExternalData (const diza::ExternalData& data, int index);
    void connectToRuntimeTarget (bool add, const vezu::runtime_target::connection& c);

    /** Hands the holder's data objects to the object, numbered across the kinds, tables first. */
    void initExternalData (diza::ExternalDataHolder& holder);

    //==============================================================================
    void* getObjectPtr() const noexcept { return object.ptr; }
    OpaqueNode& getOpaqueNode() noexcept { return *this; }
    const OpaqueNode& getOpaqueNode() const noexcept { return *this; }
    bool isEmpty() const noexcept { return destructFunc == nullptr; }
    bool isStoredInline() const noexcept { return object.ptr != nullptr && object.heap == nullptr; }

    /** The heap block's size in bytes (the object's size + 16), 0 for inline objects. */
    size_t getHeapBlockSize() const noexcept { return object.heap != nullptr ? (size_t) object.size + 16 : 0; }
    modulation::ParameterProperties* getModulationProperties() noexcept { return &modProperties; }

    /** Forgets which parameters are modulated and how (the destructor call does it too). */
    void clearCapabilityInfo() noexcept { modProperties.reset(); }

    //==============================================================================
    // The members are named as the holder's own description names them (the network core owns
    // it): exposedObject, isPoly, isProcessingVezuEvent and the ...Func entries; the node set-up's
    // summary says editorObject, isPolyphonic, processesEvents, destruct and handleVezuEvent.
    modulation::ParameterProperties modProperties;
    juce::String description;

    /** Where editors and extra displays should see the object when that is not its start. */
    void* exposedObject = nullptr;

private:
    struct ObjectStorage
    {
        void* ptr = nullptr;
        int64_t size = 0;
        alignas (16) uint8_t smallObject[inlineLimit + 16] = {};
        uint8_t* heap = nullptr;
    };

    ObjectStorage object;
    void releaseStorage() noexcept;
    void setDefaultEntries() noexcept;

public:
    bool isPoly = false;
    bool hasPolyVersion = false;
    bool hasTail = true;
    bool suspendOnSilence = false;

    EventFunc eventFunc = nullptr;
    VoidFunc destructFunc = nullptr;
    PrepareFunc prepareFunc = nullptr;
    VoidFunc resetFunc = nullptr;
    ProcessFunc processFunc = nullptr;
    FrameFunc monoFrameFunc = nullptr;
    FrameFunc stereoFrameFunc = nullptr;
    InitFunc initFunc = nullptr;
    ExternalDataFunc externalDataFunc = nullptr;
    RuntimeTargetFunc runtimeTargetFunc = nullptr;
    ModFunc modFunc = nullptr;

private:
    ParameterDataList parameters;

public:
    bool isProcessingVezuEvent = false;
    bool isNormalisedModulation = false;
    int numChannels = -1;
    int numParameters = 0;
    int numDataObjects[5] = {};

private:
    JUCE_DECLARE_NON_COPYABLE (OpaqueNode)
};

//==============================================================================
template <typename T> void OpaqueNode::create()
{
    using namespace opaque_detail;

    callDestructor();
    allocateObjectSize ((int) sizeof (T));

    static_assert (alignof (T) <= 16, "node objects are aligned to 16 bytes");

    // clang-format off
    processFunc = [] (void* o, ProcessDataDyn& d) { static_cast<T*> (o)->process (d); };

    if constexpr (hasPrepare<T>::value) prepareFunc = [] (void* o, PrepareSpecs* s) { static_cast<T*> (o)->prepare (*s); };
    else prepareFunc = nullptr;
    if constexpr (hasReset<T>::value) resetFunc = [] (void* o) { static_cast<T*> (o)->reset(); };
    if constexpr (hasMonoFrame<T>::value) monoFrameFunc = [] (void* o, float* f) { static_cast<T*> (o)->processFrame (*reinterpret_cast<MonoFrame*> (f)); };
    if constexpr (hasStereoFrame<T>::value) stereoFrameFunc = [] (void* o, float* f) { static_cast<T*> (o)->processFrame (*reinterpret_cast<StereoFrame*> (f)); };
    if constexpr (hasEvent<T>::value) eventFunc = [] (void* o, vezu::VezuEvent& e) { static_cast<T*> (o)->handleVezuEvent (e); };
    if constexpr (hasInitialise<T>::value) initFunc = [] (void* o, NodeBase* n) { static_cast<T*> (o)->initialise (n); };
    else initFunc = nullptr;
    if constexpr (hasExternalData<T>::value) externalDataFunc = [] (void* o, const diza::ExternalData& d, int i) { static_cast<T*> (o)->setExternalData (d, i); };
    else externalDataFunc = nullptr;
    if constexpr (hasRuntimeTarget<T>::value) runtimeTargetFunc = [] (void* o, bool add, const vezu::runtime_target::connection& c) { static_cast<T*> (o)->connectToRuntimeTarget (add, c); };
    else runtimeTargetFunc = nullptr;
    if constexpr (hasModulation<T>::value) modFunc = [] (void* o, double& v) { return (int) static_cast<T*> (o)->handleModulation (v); };
    // clang-format on

    try
    {
        new (object.ptr) T();
    }
    catch (...)
    {
        // Nothing was built: the record goes back to empty and keeps no storage.
        releaseStorage();
        setDefaultEntries();
        throw;
    }

    destructFunc = [] (void* o) { static_cast<T*> (o)->~T(); };

    auto& typed = *static_cast<T*> (object.ptr);

    isPoly = numVoicesOf<T>() > 1;
    numChannels = -1;

    if constexpr (hasDescription<T>::value)
        description = typed.getDescription();
    else
        description = {};

    if constexpr (hasEventFlag<T>::value)
        isProcessingVezuEvent = typed.isProcessingVezuEvent();
    else
        isProcessingVezuEvent = false;

    if constexpr (hasNormalisedFlag<T>::value)
        isNormalisedModulation = typed.isNormalisedModulation();
    else
        isNormalisedModulation = false;

    ParameterDataList list;

    if constexpr (hasParameters<T>::value)
        typed.createParameters (list);

    setParameterList (list);
}

} // namespace radedodade
