#include "radedodade/data/DynamicSlot.h"
#include "radedodade/data/SlotEditorFactory.h"

#include "control/ModuleHost.h"
#include "radedodade/core/DspNetwork.h"
#include "radedodade/core/DspNetworkHolder.h"
#include "radedodade/core/PropertyIds.h"

#include <functional>
#include <optional>
#include <stdexcept>

namespace radedodade::data::pimpl
{

namespace
{
// Stored networks write "-1" for "no data"; a fresh slot tree holds the integer -1.
juce::String embeddedText (const juce::var& v)
{
    const auto text = v.isVoid() ? juce::String() : v.toString();
    return text == "-1" ? juce::String() : text;
}

vezu::ModuleHost* getHostOf (NodeBase* n)
{
    if (n == nullptr)
        return nullptr;

    auto* network = n->getRootNetwork();
    return network != nullptr ? network->getModuleHost() : nullptr;
}
} // namespace

base::~base() = default;
void base::bindToNode (NodeBase*) {}

provider_base::~provider_base() = default;

//==============================================================================
dynamic_base::dynamic_base (data::base& c, DataType t, int slotIndex) : consumer (c), dataType (t), index (slotIndex) {}

dynamic_base::~dynamic_base()
{
    if (auto* h = forceUpdateHolder.get())
        h->removeForcedUpdateListener (this);

    slotTreeListener.stopListening();

    if (auto* d = linkedData.get())
        d->getUpdater().removeEventListener (this);
}

NodeBase* dynamic_base::getOwnerNode() const
{
    return ownerNode.get();
}

void dynamic_base::linkOwnData()
{
    switchTo (getOwnData());
    handDataToNode();
}

diza::ExternalDataHolder* dynamic_base::getNetworkDataHolder() const
{
    auto* n = ownerNode.get();
    auto* network = n != nullptr ? n->getRootNetwork() : nullptr;
    return network != nullptr ? network->getExternalDataHolder() : nullptr;
}

juce::UndoManager* dynamic_base::getTreeUndoManager() const
{
    auto* n = ownerNode.get();
    return n != nullptr ? n->getUndoManager() : nullptr;
}

int dynamic_base::readIndexProperty() const
{
    if (!slotTree.isValid() || !slotTree.hasProperty (PropertyIds::Index))
        return 0;

    return static_cast<int> (slotTree[PropertyIds::Index]);
}

vezu::ComplexDataUIBase* dynamic_base::chooseData (int externalIndex)
{
    // Negative indexes other than -1 name nothing either: on-demand holders must not be asked.
    if (externalIndex >= 0 && ownerNode.get() != nullptr)
        if (auto* h = getNetworkDataHolder())
            if (auto* d = h->getComplexBaseType (dataType, externalIndex))
                return d;

    return getOwnData();
}

void dynamic_base::switchTo (vezu::ComplexDataUIBase* d)
{
    auto* old = linkedData.get();

    // The slot keeps listening to its own object once it is bound.
    if (old != nullptr && old != d && (old != getOwnData() || ownerNode.get() == nullptr))
        old->getUpdater().removeEventListener (this);

    linkedData = d;

    if (d != nullptr)
        listenTo (*d);
}

void dynamic_base::listenTo (vezu::ComplexDataUIBase& d)
{
    // A shared object with every listener slot taken still serves the node; the slot then only
    // misses its change events.
    try
    {
        d.getUpdater().addEventListener (this);
    }
    catch (const std::length_error&)
    {
    }
}

void dynamic_base::bindToNode (NodeBase* node)
{
    ownerNode = node;

    if (node == nullptr)
        return;

    auto* um = getTreeUndoManager();

    // The node's own holder comes first: a compiled node's holder is the only forced-update
    // holder, and it passes its host's updates on to its slots. Asking only the network's
    // holder (a module, never one) would leave the slots of a compiled node deaf to each other.
    if (auto* h = dynamic_cast<diza::ExternalDataHolderWithForcedUpdate*> (&consumer))
        forceUpdateHolder = h;
    else
        forceUpdateHolder = dynamic_cast<diza::ExternalDataHolderWithForcedUpdate*> (getNetworkDataHolder());

    if (auto* h = forceUpdateHolder.get())
        h->addForcedUpdateListener (this);

    auto complexData = node->getValueTree().getOrCreateChildWithName (PropertyIds::ComplexData, um);
    const auto typeName = diza::ExternalData::getDataTypeName (dataType, false);
    auto group = complexData.getOrCreateChildWithName (typeName + "s", um);

    if (index >= 0)
    {
        while (group.getNumChildren() <= index)
        {
            juce::ValueTree slot (typeName);
            slot.setProperty (PropertyIds::Index, -1, nullptr);
            slot.setProperty (PropertyIds::EmbeddedData, -1, nullptr);
            group.appendChild (slot, um);
        }
    }

    slotTree = group.getChild (index);

    auto callback = [this] (const juce::Identifier& id, const juce::var& v) { onSlotPropertyChange (id, v); };
    // Both properties often hold -1: a repeat is dropped per property only.
    slotTreeListener.keepLastValuePerProperty (true);
    slotTreeListener.setCallback (slotTree, { PropertyIds::Index, PropertyIds::EmbeddedData },
                                  vezu::valuetree::DeliveryMode::Synchronous, callback);

    if (auto* host = getHostOf (node))
        getOwnData()->setGlobalUIUpdater (host->getGlobalUIUpdater());

    listenTo (*getOwnData());

    switchTo (chooseData (readIndexProperty()));
    handDataToNode();
}

void dynamic_base::onSlotPropertyChange (const juce::Identifier& id, const juce::var& newValue)
{
    if (id == PropertyIds::Index)
    {
        auto* d = chooseData (static_cast<int> (newValue));

        if (d != linkedData.get())
        {
            switchTo (d);
            handDataToNode();
        }
    }
    else if (id == PropertyIds::EmbeddedData)
    {
        const auto text = embeddedText (newValue);

        if (readIndexProperty() == -1)
        {
            auto* own = getOwnData();

            if (embeddedText (own->toBase64String()) != text)
            {
                // Stored networks are outside input: a text that does not load leaves the own
                // object as it was.
                if (!own->fromBase64String (text) && text.isNotEmpty())
                    reportEmbeddedDataError (text);
                else
                    lastEmbeddedDataError = {};
            }
        }
    }
    else
    {
        return;
    }

    if (auto* h = forceUpdateHolder.get())
        h->sendForcedUpdate (this, dataType, readIndexProperty());
}

void dynamic_base::reportEmbeddedDataError (const juce::String& text)
{
    lastEmbeddedDataError = text;

    auto* n = ownerNode.get();

    if (auto* host = getHostOf (n))
        host->writeToConsole (n->getId() + ": the embedded " + diza::ExternalData::getDataTypeName (dataType, false) +
                                  " data can't be loaded; the node keeps its data",
                              1);
}

void dynamic_base::onForcedUpdate (DataType t, int)
{
    const int i = readIndexProperty();

    if (i != -1 && t == dataType)
        relink (i);
}

void dynamic_base::relink (int externalIndex)
{
    auto* d = chooseData (externalIndex);

    if (d == linkedData.get())
        return;

    switchTo (d);
    handDataToNode();
}

void dynamic_base::onComplexDataEvent (EventType t, juce::var)
{
    if (t != EventType::ContentChanged && t != EventType::SourceRedirected)
        return;

    auto* own = getOwnData();

    if (linkedData.get() == own && ownerNode.get() != nullptr && slotTree.isValid())
        slotTree.setProperty (PropertyIds::EmbeddedData, own->toBase64String(), getTreeUndoManager());

    handDataToNode();
}

void setExternalDisplayBuffer (data::base& node, const diza::ExternalData& d, int index)
{
    node.setExternalData (d, index);

    // The node asked for its kind of property object (a spectrum, say) as it took the buffer.
    if (auto* rb = dynamic_cast<vezu::SimpleRingBuffer*> (d.obj))
        rb->refreshPropertyObject();
}

void dynamic_base::handDataToNode()
{
    auto* d = linkedData.get();

    if (d == nullptr)
        return;

    // Without a live node no undo manager: the one of a controller that went may be gone too.
    // The updater stays, as an object takes only its first one.
    if (auto* host = getHostOf (ownerNode.get()))
    {
        d->setGlobalUIUpdater (host->getGlobalUIUpdater());
        d->setUndoManager (host->getControlUndoManager());
    }
    else
    {
        d->setUndoManager (nullptr);
    }

    {
        // A node may still read the object it had under that object's lock, so the record is
        // replaced under both write locks, taken in address order: two switches between the same
        // objects never wait for each other.
        auto* previous = handedData.get();
        auto* first = previous != nullptr && std::less<vezu::ComplexDataUIBase*>() (previous, d) ? previous : d;
        auto* second = first == d ? previous : d;

        const vezu::SimpleReadWriteLock::ScopedWriteLock wl (first->getDataLock());
        std::optional<vezu::SimpleReadWriteLock::ScopedWriteLock> wl2;

        if (second != nullptr && second != first)
            wl2.emplace (second->getDataLock());

        setExternalDisplayBuffer (consumer, diza::ExternalData (d), index);
        handedData = d;
    }

    sourceAnnouncer.setSource (d);
}

vezu::Table* dynamic_base::getTable (int)
{
    return dynamic_cast<vezu::Table*> (linkedData.get());
}

vezu::SliderPackData* dynamic_base::getSliderPack (int)
{
    return dynamic_cast<vezu::SliderPackData*> (linkedData.get());
}

vezu::MultiChannelAudioBuffer* dynamic_base::getAudioFile (int)
{
    return dynamic_cast<vezu::MultiChannelAudioBuffer*> (linkedData.get());
}

vezu::FilterDataObject* dynamic_base::getFilterData (int)
{
    return dynamic_cast<vezu::FilterDataObject*> (linkedData.get());
}

vezu::SimpleRingBuffer* dynamic_base::getDisplayBuffer (int)
{
    return dynamic_cast<vezu::SimpleRingBuffer*> (linkedData.get());
}

//==============================================================================
template <class T> dynamicT<T>::dynamicT (data::base& c, int slotIndex) : dynamic_base (c, dataTypeOf<T>(), slotIndex)
{
    internalData = new T();
    linkOwnData();
}

template <class T> dynamicT<T>::~dynamicT()
{
    // The base unregisters from the objects before the own one goes.
    if (auto* d = getLinkedData(); d != nullptr && d != internalData.get())
        internalData->getUpdater().removeEventListener (this);
}

template class dynamicT<vezu::SampleLookupTable>;
template class dynamicT<vezu::SliderPackData>;
template class dynamicT<vezu::MultiChannelAudioBuffer>;
template class dynamicT<vezu::FilterDataObject>;
template class dynamicT<vezu::SimpleRingBuffer>;

} // namespace radedodade::data::pimpl

//==============================================================================
namespace radedodade::data::pimpl
{

namespace
{
std::atomic<slot_editor_factory::Function> installedSlotEditorFactory{ nullptr };
} // namespace

void slot_editor_factory::set (Function f) noexcept
{
    installedSlotEditorFactory.store (f);
}

juce::Component* slot_editor_factory::create (dynamic_base* slot, vezu::PooledUIUpdater* updater, bool withDragSource)
{
    auto f = installedSlotEditorFactory.load();
    return f != nullptr && slot != nullptr ? f (slot, updater, withDragSource) : nullptr;
}

} // namespace radedodade::data::pimpl
