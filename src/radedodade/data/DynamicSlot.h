// Data slots: how a node gets the complex data object it works on.
//
// A slot owns one data object of its kind (its own data) and hands either that or an object of
// the module that hosts the network to the node's data receiver (data::base). The choice lives in
// the node's tree, so it is saved, undoable and editable while audio runs:
//
//   Node / "ComplexData" / "Tables" (the kind's plural name) / "Table" (one per slot, in order)
//       "Index"         -1: own data; 0 or more: the host's object of the kind at that index
//       "EmbeddedData"  the own object's text form (-1 or "-1": none)
//
// A node constructs its slots as members, with itself (its data::base) and the slot's position
// among its slots of the kind; the own object is handed over at once. Once the node is in its
// network it calls bindToNode (message or scripting thread), which creates or reads the slot
// tree and follows it from then on. Every hand-over runs under the object's write lock.
//
// Slots of one forced-update holder follow each other: when one slot's "Index" or
// "EmbeddedData" changes, the other slots of that kind with an index of 0 or more look theirs up
// again. The holder is the node's data receiver when it is one (a compiled node's holder), else
// the network's host when that is one.
#pragma once

#include "radedodade/data/DataBase.h"
#include "runtime/valuetree/ValueTreeListeners.h"

#include <type_traits>

namespace radedodade
{
class NodeBase;
}

namespace radedodade::data::pimpl
{

/** Hands the record and the slot index to the node's receiver; a display ring buffer then
    makes the property object the node asked for as it took the buffer. Call under the object's
    write lock. The node summaries call this step setExternalDisplayBuffer and forwardExternalData. */
void setExternalDisplayBuffer (data::base& node, const diza::ExternalData& d, int index);

/** Base of every data slot. */
struct base
{
    virtual ~base();

    /** Binds the slot to its node once the node is in a network (default: nothing). */
    virtual void bindToNode (NodeBase* node);

    /** The same under the name node wrappers use. */
    void initialise (NodeBase* node) { bindToNode (node); }
};

/** Node wrappers that carry a data slot for the node they wrap. */
struct provider_base
{
    virtual ~provider_base();
    virtual base* getDataHandler() = 0;
};

class dynamic_base : public base,
                     public diza::ExternalDataHolder,
                     public diza::ExternalDataHolderWithForcedUpdate::ForcedUpdateListener,
                     public vezu::ComplexDataUIUpdaterBase::EventListener
{
public:
    using DataType = diza::ExternalData::DataType;
    using EventType = vezu::ComplexDataUIUpdaterBase::EventType;

    ~dynamic_base() override;

    void bindToNode (NodeBase* node) override;

    /** The own object (never null once constructed). */
    virtual vezu::ComplexDataUIBase* getOwnData() = 0;

    /** The same under the name node wrappers use. */
    vezu::ComplexDataUIBase* getInternalData() { return getOwnData(); }

    /** The object handed to the node now: own or external. */
    vezu::ComplexDataUIBase* getLinkedData() const { return linkedData.get(); }

    bool isUsingOwnData() { return getLinkedData() == getOwnData(); }

    DataType getDataType() const noexcept { return dataType; }
    int getSlotIndex() const noexcept { return index; }
    NodeBase* getOwnerNode() const;

    /** Invalid before bindToNode (and for a negative slot index). */
    juce::ValueTree getSlotTree() const { return slotTree; }

    /** "Index" of the slot tree as an integer; 0 without a tree or property. */
    int readIndexProperty() const;

    /** Editors register here to hear which object the slot uses (old, new). */
    vezu::ComplexDataUIBase::SourceNotifier& getSourceAnnouncer() noexcept { return sourceAnnouncer; }

    /** Picks the object for the external index again; hands it over when it differs. */
    void relink (int externalIndex);

    /** Hands the linked object to the node under its write lock, then announces it. The data
        slots' own description names it so; the node editors' summary calls it connectDataSlot. */
    void handDataToNode();

    /** The text of the last "EmbeddedData" that could not be loaded (empty when all loaded). */
    juce::String getLastEmbeddedDataError() const { return lastEmbeddedDataError; }

    //==============================================================================
    // As a holder of exactly one object, whatever the index.

    int getNumDataObjects (DataType t) const override { return t == dataType ? 1 : 0; }
    vezu::Table* getTable (int) override;
    vezu::SliderPackData* getSliderPack (int) override;
    vezu::MultiChannelAudioBuffer* getAudioFile (int) override;
    vezu::FilterDataObject* getFilterData (int) override;
    vezu::SimpleRingBuffer* getDisplayBuffer (int) override;
    bool providesSharedData() const override { return true; }

    void onForcedUpdate (DataType t, int index) override;

    // The data slots' description calls this onDataEvent; the event listener's own name holds,
    // as the update events define the interface.
    void onComplexDataEvent (EventType t, juce::var value) override;

protected:
    dynamic_base (data::base& consumer, DataType t, int slotIndex);

    /** For the constructors of derived slots, once the own object exists: links it, hands it over. */
    void linkOwnData();

    /** The undo manager for tree writes: the network's while undo is on and not undoing. */
    juce::UndoManager* getTreeUndoManager() const;

    virtual void onSlotPropertyChange (const juce::Identifier& id, const juce::var& newValue);

    data::base& consumer;

private:
    vezu::ComplexDataUIBase* chooseData (int externalIndex);
    void switchTo (vezu::ComplexDataUIBase* d);
    void listenTo (vezu::ComplexDataUIBase& d);
    diza::ExternalDataHolder* getNetworkDataHolder() const;
    void reportEmbeddedDataError (const juce::String& text);

    juce::WeakReference<NodeBase> ownerNode;
    juce::WeakReference<vezu::ComplexDataUIBase> linkedData;
    // The object the node was last handed (its record may still point there).
    juce::WeakReference<vezu::ComplexDataUIBase> handedData;
    vezu::ComplexDataUIBase::SourceNotifier sourceAnnouncer;
    juce::WeakReference<diza::ExternalDataHolderWithForcedUpdate> forceUpdateHolder;
    const DataType dataType;
    const int index;
    juce::ValueTree slotTree;

    // One each: the listener drops a change equal to the last value it saw of any property.
    vezu::valuetree::PropertyListener slotTreeListener;
    juce::String lastEmbeddedDataError;

    JUCE_DECLARE_WEAK_REFERENCEABLE (dynamic_base)
};

/** The kind of a data object class. */
template <class T> constexpr diza::ExternalData::DataType dataTypeOf()
{
    using DataType = diza::ExternalData::DataType;

    if constexpr (std::is_base_of_v<vezu::SliderPackData, T>)
        return DataType::SliderPack;
    else if constexpr (std::is_base_of_v<vezu::Table, T>)
        return DataType::Table;
    else if constexpr (std::is_base_of_v<vezu::MultiChannelAudioBuffer, T>)
        return DataType::AudioFile;
    else if constexpr (std::is_base_of_v<vezu::FilterDataObject, T>)
        return DataType::Filter;
    else if constexpr (std::is_base_of_v<vezu::SimpleRingBuffer, T>)
        return DataType::DisplayBuffer;
    else
        return DataType::numDataTypes;
}

/** The slot with its own object of class T (SampleLookupTable, SliderPackData,
    MultiChannelAudioBuffer, FilterDataObject or SimpleRingBuffer). */
template <class T> class dynamicT : public dynamic_base
{
public:
    using DataClass = T;

    dynamicT (data::base& consumer, int slotIndex = 0);
    ~dynamicT() override;

    vezu::ComplexDataUIBase* getOwnData() override { return internalData.get(); }
    T* getOwnObject() const noexcept { return internalData.get(); }

protected:
    juce::ReferenceCountedObjectPtr<T> internalData;

private:
    JUCE_DECLARE_WEAK_REFERENCEABLE (dynamicT)
};

extern template class dynamicT<vezu::SampleLookupTable>;
extern template class dynamicT<vezu::SliderPackData>;
extern template class dynamicT<vezu::MultiChannelAudioBuffer>;
extern template class dynamicT<vezu::FilterDataObject>;
extern template class dynamicT<vezu::SimpleRingBuffer>;

using table = dynamicT<vezu::SampleLookupTable>;
using filter = dynamicT<vezu::FilterDataObject>;

} // namespace radedodade::data::pimpl
