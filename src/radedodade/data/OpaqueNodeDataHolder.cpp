/*
 * Stands between a compiled node and the data objects it works on. The constructor fills a flat
 * list of slots kind by kind, binds them and hands the node their first records; after that,
 * setExternalData passes changed records on. The getters turn a kind and an index back into a
 * position in that list, so they rely on its order and on the counts staying as they were at
 * construction. The flag handingInitialData separates the two phases: while it is set, records
 * reported to the holder are dropped.
 */
#include "radedodade/data/OpaqueNodeDataHolder.h"

#include "radedodade/core/DspNetwork.h"
#include "radedodade/core/DspNetworkHolder.h"
#include "radedodade/data/DynamicSlotTypes.h"

namespace radedodade
{

namespace
{
std::unique_ptr<data::pimpl::dynamic_base> createSlot (diza::ExternalData::DataType t, data::base& holder, int index)
{
    using DataType = diza::ExternalData::DataType;

    switch (t)
    {
    case DataType::Table:
        return std::make_unique<data::pimpl::dynamicT<vezu::SampleLookupTable>> (holder, index);
    case DataType::SliderPack:
        return std::make_unique<data::dynamic::sliderpack> (holder, index);
    case DataType::AudioFile:
        return std::make_unique<data::dynamic::audiofile> (holder, index);
    case DataType::Filter:
        return std::make_unique<data::pimpl::dynamicT<vezu::FilterDataObject>> (holder, index);
    case DataType::DisplayBuffer:
        return std::make_unique<data::dynamic::displaybuffer> (holder, index);
    // The constructor calls into whatever it gets from here, so only the five kinds above may
    // reach this function with a count.
    case DataType::numDataTypes:
    case DataType::ConstantLookup:
    default:
        return nullptr;
    }
}
} // namespace

OpaqueNodeDataHolder::OpaqueNodeDataHolder (Target t, NodeBase* wrapperNode)
    : target (std::move (t)), wrapper (wrapperNode)
{
    diza::ExternalData::forEachType (
        [this] (DataType type)
        {
            for (int i = 0; i < target.numDataObjects[(size_t) type]; ++i)
                slots.push_back (createSlot (type, *this, i));
        });

    // The host stays null without a wrapper node, a network or a data holder that supports forced
    // updates; the slots work the same, but no forced update arrives to be passed on.
    if (auto* network = wrapperNode != nullptr ? wrapperNode->getRootNetwork() : nullptr)
        hostHolder = dynamic_cast<diza::ExternalDataHolderWithForcedUpdate*> (network->getExternalDataHolder());

    if (auto* h = hostHolder.get())
        h->addForcedUpdateListener (this);

    int j = 0;

    for (auto& s : slots)
    {
        // A record reported to this holder during binding is dropped by the flag, so the node gets
        // it once, from the call below.
        s->bindToNode (wrapperNode);

        if (auto* d = s->getLinkedData())
        {
            // Held until the node has taken the record, so that no other holder of this lock
            // touches the object in between.
            const vezu::SimpleReadWriteLock::ScopedWriteLock wl (d->getDataLock());
            lastData = diza::ExternalData (d);

            if (target.setExternalData)
                target.setExternalData (lastData, j);
        }

        ++j;
    }

    handingInitialData = false;
}

OpaqueNodeDataHolder::~OpaqueNodeDataHolder()
{
    if (auto* h = hostHolder.get())
        h->removeForcedUpdateListener (this);

    // Slots tell their holder nothing on the way out; the node must not hear of them any more.
    handingInitialData = true;
    // Cleared here rather than by the member destructors, so the slots go while the holder they
    // refer to is still whole.
    slots.clear();
}

int OpaqueNodeDataHolder::getNumDataObjects (DataType t) const
{
    const auto i = static_cast<int> (t);
    return juce::isPositiveAndBelow (i, 5) ? target.numDataObjects[(size_t) i] : 0;
}

data::pimpl::dynamic_base* OpaqueNodeDataHolder::getSlotFor (DataType t, int index) const
{
    const int type = static_cast<int> (t);

    if (!juce::isPositiveAndBelow (type, 5) || index < 0 || index >= target.numDataObjects[(size_t) type])
        return nullptr;

    // Skips the slots of all lower kinds. With counts 1, 2, 0, 0, 1, kind value 4 and index 0 give
    // 0 + 1 + 2 + 0 + 0 = 3, the last of four slots.
    int position = index;

    for (int i = 0; i < type; ++i)
        position += target.numDataObjects[(size_t) i];

    return getSlot (position);
}

data::pimpl::dynamic_base* OpaqueNodeDataHolder::getSlot (int position) const
{
    return juce::isPositiveAndBelow (position, slots.size()) ? slots[(size_t) position].get() : nullptr;
}

vezu::Table* OpaqueNodeDataHolder::getTable (int index)
{
    // The slot is asked for its own object 0, since the index was already used up in choosing the
    // slot.
    auto* s = getSlotFor (DataType::Table, index);
    return s != nullptr ? s->getTable (0) : nullptr;
}

vezu::SliderPackData* OpaqueNodeDataHolder::getSliderPack (int index)
{
    auto* s = getSlotFor (DataType::SliderPack, index);
    return s != nullptr ? s->getSliderPack (0) : nullptr;
}

vezu::MultiChannelAudioBuffer* OpaqueNodeDataHolder::getAudioFile (int index)
{
    auto* s = getSlotFor (DataType::AudioFile, index);
    return s != nullptr ? s->getAudioFile (0) : nullptr;
}

vezu::FilterDataObject* OpaqueNodeDataHolder::getFilterData (int index)
{
    auto* s = getSlotFor (DataType::Filter, index);
    return s != nullptr ? s->getFilterData (0) : nullptr;
}

vezu::SimpleRingBuffer* OpaqueNodeDataHolder::getDisplayBuffer (int index)
{
    auto* s = getSlotFor (DataType::DisplayBuffer, index);
    return s != nullptr ? s->getDisplayBuffer (0) : nullptr;
}

void OpaqueNodeDataHolder::setExternalData (const diza::ExternalData& d, int index)
{
    if (handingInitialData)
        return;

    lastData = d;

    if (target.setExternalData)
        target.setExternalData (d, index);

    // The cast gives null for other kinds and for a record without an object, so only ring buffers
    // are refreshed, after the node has received them.
    if (auto* rb = dynamic_cast<vezu::SimpleRingBuffer*> (d.obj))
        rb->refreshPropertyObject();
}

void OpaqueNodeDataHolder::onForcedUpdate (DataType t, int index)
{
    sendForcedUpdate (this, t, index);
}

namespace
{
std::atomic<OpaqueNodeDataHolder::EditorFactory> installedHolderEditorFactory{ nullptr };
} // namespace

void OpaqueNodeDataHolder::setEditorFactory (EditorFactory f) noexcept
{
    installedHolderEditorFactory.store (f);
}

juce::Component* OpaqueNodeDataHolder::createEditor (OpaqueNodeDataHolder* holder, vezu::PooledUIUpdater* updater,
                                                     bool withDragSource)
{
    // Loaded once, so the null check and the call use the same function even if another is
    // installed meanwhile.
    auto f = installedHolderEditorFactory.load();
    return f != nullptr && holder != nullptr ? f (holder, updater, withDragSource) : nullptr;
}

} // namespace radedodade
